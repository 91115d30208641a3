// A child process for the log handler tests: installs the program's message handler and logs
// what its arguments say, so each test gets a fresh process-wide log state.
//
//   logchild [step ...]
//     install            install customMessageHandler (the program's names are set first)
//     info TEXT          qInfo with TEXT, written through the debug stream without quotes
//     debug|warn|crit TEXT
//     fatal TEXT         qFatal; the process aborts
//     unknown TEXT       hand the handler a message type outside the known five
//     value TEXT         log the fixed text "File:" followed by TEXT as a quoted value
//     threads N M        N threads log M lines each, all at once
//     nested TEXT        qWarning TEXT from inside the handler's first folder creation
//     nested-direct TEXT the same, handing TEXT to the handler itself
//     atexit TEXT        log TEXT from a static object's destructor when the process ends
//     path               print the log file's full path on standard output
//     wait               wait for a line on standard input
//     sleep MS           wait

#include "loghandler.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Destroyed with the program's other statics, after main returns and after Qt's own statics that
// were made during the run.
struct LogAtExit
{
    QByteArray text;
    ~LogAtExit()
    {
        if (!text.isEmpty())
            qInfo("%s", text.constData());
    }
};
LogAtExit logAtExit;

QByteArray nestedText;
bool nestedDirect = false;

} // namespace

// Stands in for the C library's mkdir (the program exports it, so Qt's folder creation lands
// here): logs once while the handler, holding its lock, makes the log folder, then makes the
// folder for real. Qt's own logging keeps a message raised inside the handler away from it and
// prints it to standard error; the direct call reaches the handler regardless.
extern "C" int mkdir(const char *path, mode_t mode)
{
    if (!nestedText.isEmpty()) {
        const QByteArray text = std::exchange(nestedText, QByteArray());
        if (nestedDirect) {
            const QMessageLogContext context(nullptr, 0, nullptr, "default");
            customMessageHandler(QtWarningMsg, context, QString::fromUtf8(text));
        } else {
            qWarning("%s", text.constData());
        }
    }
    return static_cast<int>(syscall(SYS_mkdir, path, mode));
}

namespace {

void logLines(int thread, int count)
{
    for (int i = 0; i < count; ++i)
        qInfo().noquote() << QStringLiteral("thread %1 line %2 %3")
                                 .arg(thread)
                                 .arg(i)
                                 .arg(QString(64, QLatin1Char('a' + thread)));
}

} // namespace

int main(int argc, char *argv[])
{
    // The fatal step aborts on purpose; no core file for that.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);

    // Destroyed when main returns, before the statics, as in the program.
    QCoreApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Nivlen Controllers"));
    QCoreApplication::setApplicationName(QStringLiteral("Nivlen Configurator"));

    const QStringList args = [&] {
        QStringList list;
        for (int i = 1; i < argc; ++i)
            list << QString::fromLocal8Bit(argv[i]);
        return list;
    }();

    for (int i = 0; i < args.size(); ++i) {
        const QString &step = args.at(i);
        const QString next = i + 1 < args.size() ? args.at(i + 1) : QString();
        if (step == QLatin1String("install")) {
            qInstallMessageHandler(customMessageHandler);
        } else if (step == QLatin1String("info")) {
            qInfo().noquote() << next;
            ++i;
        } else if (step == QLatin1String("debug")) {
            qDebug().noquote() << next;
            ++i;
        } else if (step == QLatin1String("warn")) {
            qWarning().noquote() << next;
            ++i;
        } else if (step == QLatin1String("crit")) {
            qCritical().noquote() << next;
            ++i;
        } else if (step == QLatin1String("fatal")) {
            qFatal("%s", next.toUtf8().constData());
        } else if (step == QLatin1String("unknown")) {
            const QMessageLogContext context(nullptr, 0, nullptr, "default");
            customMessageHandler(static_cast<QtMsgType>(QtInfoMsg + 17), context, next);
            ++i;
        } else if (step == QLatin1String("value")) {
            qInfo() << "File:" << next;
            ++i;
        } else if (step == QLatin1String("threads")) {
            const int threadCount = next.toInt();
            const int lineCount = args.value(i + 2).toInt();
            i += 2;
            std::vector<std::unique_ptr<QThread>> threads;
            for (int t = 0; t < threadCount; ++t)
                threads.emplace_back(QThread::create(logLines, t, lineCount));
            for (auto &thread : threads)
                thread->start();
            for (auto &thread : threads)
                thread->wait();
        } else if (step == QLatin1String("nested") || step == QLatin1String("nested-direct")) {
            nestedText = next.toUtf8();
            nestedDirect = step == QLatin1String("nested-direct");
            ++i;
        } else if (step == QLatin1String("atexit")) {
            logAtExit.text = next.toUtf8();
            ++i;
        } else if (step == QLatin1String("path")) {
            std::printf("%s\n", logFilePath().toUtf8().constData());
            std::fflush(stdout);
        } else if (step == QLatin1String("wait")) {
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return 3;
        } else if (step == QLatin1String("sleep")) {
            QThread::msleep(next.toULong());
            ++i;
        } else {
            std::fprintf(stderr, "logchild: unknown step %s\n", step.toUtf8().constData());
            return 2;
        }
    }
    return 0;
}
