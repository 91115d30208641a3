#ifndef KESTILSIM_H
#define KESTILSIM_H

#include "kestilsimdevice.h"

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>

#include <RtMidi.h>

class QTimer;

#include <memory>
#include <vector>

// A simulated Kestil on real MIDI ports: an input and an output port named after the device,
// opened through RtMidi on the same MIDI system the program picks. The device logic lives in
// KestilSimDevice; this class only moves bytes and keeps a time-stamped record of them.
class KestilSim : public QObject
{
    Q_OBJECT
public:
    struct Event
    {
        enum Kind { Received, Sent };
        Kind kind = Received;
        qint64 timeMs = 0;   // on one clock for the whole process
        qint64 sequence = 0; // order of all events of this simulator
        QByteArray bytes;
    };

    explicit KestilSim(const QString &name, QObject *parent = nullptr);
    ~KestilSim() override;

    // Plugs the device in: opens its ports. False with a reason when the ports cannot be made.
    bool start(QString *error = nullptr);
    // Unplugs it: its ports vanish from the system's list.
    void stop();
    bool isRunning() const { return in != nullptr; }
    QString name() const { return deviceName; }

    KestilSimDevice &device() { return logic; }

    // Sends bytes as they are (unsolicited messages, malformed frames, notes).
    void sendRaw(const QByteArray &bytes);

    QList<Event> events() const;
    QList<QByteArray> receivedMessages() const;
    void clearEvents();

    // Every reply waits this long before it is sent.
    int replyDelayMs = 0;
    // The replies to the next received message equal to holdRepliesTo are held back until the
    // device receives releaseHeldOn, and then go out just before that message's own replies: a
    // reply that comes late (past the program's time-out, say) at a point of the conversation
    // the test chooses.
    QByteArray holdRepliesTo;
    QByteArray releaseHeldOn;

    // The MIDI system the program uses here: the first compiled one that can be started.
    static bool pickApi(RtMidi::Api *api, QString *error = nullptr);

    // DFU mode. A request carrying dfuGuard makes the device leave MIDI; with a state file it
    // then shows as the DFU device dfuUsbIndex of the stand-in programming library, and once the
    // stand-in has run the new firmware it comes back on MIDI reporting flashedFirmwareVersion.
    void setDfuStateFile(const QString &path) { dfuStateFile = path; }
    QByteArray dfuGuard;
    QString dfuUsbIndex = QStringLiteral("KSIM0001");
    quint32 flashedFirmwareVersion = 0;
    int dfuRequestsObeyed = 0;
    int dfuRequestsRefused = 0;

signals:
    void messageReceived(QByteArray bytes);
    void dfuRequested(bool obeyed);

private:
    static void inputCallback(double timeStamp, std::vector<unsigned char> *message,
                              void *userData);
    void record(Event::Kind kind, const QByteArray &bytes);
    void handleMessage(const QByteArray &bytes);
    void send(const QByteArray &bytes);
    bool handleDfuRequest(const QByteArray &bytes);
    void checkFlashed();

    QString deviceName;
    KestilSimDevice logic;
    std::unique_ptr<RtMidiIn> in;
    std::unique_ptr<RtMidiOut> out;
    int generation = 0; // replies still waiting belong to the run that received their command
    QList<QByteArray> heldReplies;
    QString dfuStateFile;
    QTimer *dfuWatch = nullptr;

    mutable QMutex eventsMutex;
    QList<Event> eventLog;
    qint64 nextSequence = 0;
};

#endif // KESTILSIM_H
