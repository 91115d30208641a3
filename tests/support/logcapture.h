#ifndef LOGCAPTURE_H
#define LOGCAPTURE_H

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Records every log line of the process (any thread) while it lives, and still passes them on.
// Qt Test installs its own handler when the test run starts: create this one after that (in
// initTestCase), so it sits in front of it.
class LogCapture
{
public:
    LogCapture()
    {
        instance() = this;
        previous = qInstallMessageHandler(&LogCapture::handler);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous);
        instance() = nullptr;
    }

    // Lines whose text contains the given text.
    int count(const QString &text) const
    {
        QMutexLocker lock(&mutex);
        int n = 0;
        for (const QString &line : recorded) {
            if (line.contains(text))
                ++n;
        }
        return n;
    }
    QStringList lines() const
    {
        QMutexLocker lock(&mutex);
        return recorded;
    }
    // Lines logged as warnings or worse.
    QStringList warnings() const
    {
        QMutexLocker lock(&mutex);
        QStringList result;
        for (int i = 0; i < recorded.size(); ++i) {
            if (types.at(i) != QtDebugMsg && types.at(i) != QtInfoMsg)
                result.append(recorded.at(i));
        }
        return result;
    }
    void clear()
    {
        QMutexLocker lock(&mutex);
        recorded.clear();
        types.clear();
    }

private:
    static LogCapture *&instance()
    {
        static LogCapture *current = nullptr;
        return current;
    }
    static void handler(QtMsgType type, const QMessageLogContext &context, const QString &msg)
    {
        LogCapture *self = instance();
        if (!self)
            return;
        {
            QMutexLocker lock(&self->mutex);
            self->recorded.append(QString::fromLatin1(context.category ? context.category : "") +
                                  QLatin1String(": ") + msg);
            self->types.append(type);
        }
        if (self->previous)
            self->previous(type, context, msg);
    }

    mutable QMutex mutex;
    QStringList recorded;
    QList<QtMsgType> types;
    QtMessageHandler previous = nullptr;
};

#endif // LOGCAPTURE_H
