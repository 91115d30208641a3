#include "loghandler.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>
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
    QStringList pending;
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
    // tempPath() is empty when the temporary folder does not exist; the fallback would then be a
    // folder at the root of the file system.
    const QString temp = QDir::tempPath();
    if (temp.isEmpty())
        return QString();
    const QString fallback = temp + QStringLiteral("/NivlenConfigurator/logs");
    if (makeFolder(fallback))
        return fallback;
    return QString();
}

// Times are formatted by hand: QLocale, which QDateTime::toString uses, is already gone when a
// message arrives during static destruction at exit.
QString fileStamp(const QDateTime &now)
{
    const QDate d = now.date();
    const QTime t = now.time();
    char text[32];
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", d.year(), d.month(), d.day(),
                  t.hour(), t.minute(), t.second());
    return QString::fromLatin1(text);
}

QString lineStamp(const QTime &t)
{
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", t.hour(), t.minute(), t.second());
    return QString::fromLatin1(text);
}

bool openLogFile(QFile &file)
{
    // Once the application object is gone the program is ending: the folder lookup would read
    // application names that static destruction may already have freed.
    if (QCoreApplication::closingDown())
        return false;
    const QString folder = logFolder();
    if (folder.isEmpty())
        return false;
    file.setFileName(folder + QLatin1Char('/') + fileStamp(QDateTime::currentDateTime()) +
                     QStringLiteral(".txt"));
    // Append: two runs started within the same second share one name and must not truncate
    // each other's lines.
    return file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text);
}

QString logLine(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    // One arg() call for all fields: a chained arg() would read a "%2" inside the message text
    // as a place holder.
    return QStringLiteral("[%1][%2][%3]: %4 (%5:%6)\n")
        .arg(lineStamp(QTime::currentTime()), levelWord(type),
             QString::fromUtf8(context.category ? context.category : ""), msg,
             QString::fromUtf8(context.file ? context.file : ""), QString::number(context.line));
}

} // namespace

void customMessageHandler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
{
    LogState &s = state();
    {
        // One lock across the open check, the write and the flush: lines of the GUI, flash and
        // MIDI threads never interleave. Qt's logging keeps a message raised inside the handler
        // away from it; a direct call on the same thread still must not deadlock, so the lock is
        // recursive and the nested line waits for the outer one.
        std::lock_guard<std::recursive_mutex> lock(s.mutex);
        const QString line = logLine(type, context, msg);
        if (s.writing) {
            // Written by the outer call once its own line is out.
            s.pending.append(line);
        } else {
            s.writing = true;
            s.pending.append(line);
            if (s.logFile.isOpen() || openLogFile(s.logFile)) {
                while (!s.pending.isEmpty()) {
                    s.logFile.write(s.pending.takeFirst().toUtf8());
                    s.logFile.flush();
                }
            }
            s.pending.clear();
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
