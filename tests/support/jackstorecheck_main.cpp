// jack-store-check: fails, and says how to clear it, when JACK's machine-wide metadata store
// would make every JACK client hang. Run with no arguments; --client is its child's part.
#include "jackstore.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstring>

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], "--client") == 0) {
        JackStore::openClient();
        return 0;
    }
    QCoreApplication app(argc, argv);
    QString error;
    if (!JackStore::check(&error)) {
        QTextStream(stderr) << "jack-store-check: " << error << Qt::endl;
        return 1;
    }
    return 0;
}
