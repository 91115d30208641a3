#include "loghandler.h"
#include "mainwindow.h"

#include <QApplication>
#include <QDebug>
#include <QIcon>

int main(int argc, char *argv[])
{
    int result = 0;
    {
        QApplication app(argc, argv);
        app.setWindowIcon(QIcon(QStringLiteral(":/icons/nivlen.png")));
        // The spaced names name the log folder; the window later switches to the settings names.
        QCoreApplication::setOrganizationName(QStringLiteral("Nivlen Controllers"));
        QCoreApplication::setApplicationName(QStringLiteral("Nivlen Configurator"));
        qInstallMessageHandler(customMessageHandler);
        qInfo() << "Nivlen Configurator starting";
        qInfo() << "Log file:" << logFilePath();

        auto *window = new MainWindow;
        window->show();
        result = app.exec();
        delete window;
    }
    return result;
}
