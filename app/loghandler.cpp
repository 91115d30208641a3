#include "loghandler.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cstdlib>
#include <mutex>

namespace {

// The file and its lock live in one heap object that is never destroyed, so a message logged
// during static destruction at exit still finds both alive.
struct LogState
{
    std::recursive_mutex mutex;
    QFile logFile;
    bool writing = false;
};

LogState &state()
{
    static LogState *s = new LogState;
    return *s;
}

QString levelWord(QtMsgType type)
{
    switch (type) {
    case QtDebugMsg:
        return QStringLiteral("DEBG");
    case QtInfoMsg:
        return QStringLiteral("INFO");
    case QtWarningMsg:
        return QStringLiteral("WARN");
    case QtCriticalMsg:
        return QStringLiteral("CRIT");
    case QtFatalMsg:
        return QStringLiteral("FATL");
    }
    return QString();
}

bool makeFolder(const QString &path)
{
    QDir dir(path);
    return dir.exists() || dir.mkpath(QStringLiteral("."));
}

QString logFolder()
{
    const QString data = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!data.isEmpty()) {
        const QString candidate = data + QStringLiteral("/logs");
        if (makeFolder(candidate))
            return candidate;
    }
    const QString fallback = QDir::tempPath() + QStringLiteral("/NivlenConfigurator/logs");
    if (makeFolder(fallback))
        return fallback;
    return QString();
}

bool openLogFile(QFile &file)
{
    const QString folder = logFolder();
    if (folder.isEmpty())
        return false;
    file.setFileName(folder + QLatin1Char('/')
                     + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"))
                     + QStringLiteral(".txt"));
    // Append: two runs started within the same second share one name and must not truncate
    // each other's lines.
    return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

} // namespace

void customMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    LogState &s = state();
    {
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        // A message raised while this thread is already writing (by the file code itself) is
        // dropped instead of recursing into the half-written line.
        if (!s.writing) {
            s.writing = true;
            if (s.logFile.isOpen() || openLogFile(s.logFile)) {
                const QString line = QStringLiteral("[%1][%2][%3]: %4 (%5:%6)\n")
                                         .arg(QTime::currentTime().toString(QStringLiteral("hh:mm:ss")),
                                              levelWord(type),
                                              QString::fromUtf8(context.category ? context.category : ""),
                                              msg,
                                              QString::fromUtf8(context.file ? context.file : ""))
                                         .arg(context.line);
                s.logFile.write(line.toUtf8());
                s.logFile.flush();
            }
            s.writing = false;
        }
    }
    if (type == QtFatalMsg)
        std::abort();
}

QString logFilePath()
{
    LogState &s = state();
    std::lock_guard<std::recursive_mutex> lock(s.mutex);
    return s.logFile.isOpen() ? QFileInfo(s.logFile).absoluteFilePath() : QString();
}
