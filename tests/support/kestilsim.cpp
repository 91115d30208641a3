/*
 * Runs one simulated device on virtual MIDI ports. RtMidi's thread hands input to inputCallback,
 * which records it and queues handleMessage onto the object's thread. handleMessage gives the
 * bytes to KestilSimDevice and sends, holds or delays its replies, and send records each outgoing
 * message. Every start and stop bumps generation, so delayed replies from an earlier run are
 * dropped. An obeyed DFU request stops the ports, writes the state file and polls it until the new
 * firmware has run, then restarts the device.
 */
#include "kestilsim.h"

#include "kestil.h"
#include "midimanager.h"

#include <QElapsedTimer>
#include <QFile>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTimer>

namespace {
qint64 processClockMs()
{
    // The clock starts on the first call, and the constructor makes that call, so it is running
    // before any simulator records an event.
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

constexpr unsigned int inputQueueLimit = 100;
constexpr int dfuWatchIntervalMs = 100;
const QByteArray dfuLine = QByteArrayLiteral("dfu=");
const QByteArray executedLine = QByteArrayLiteral("executed=");
} // namespace

KestilSim::KestilSim(const QString &name, QObject *parent)
    : QObject(parent), dfuGuard(Kestil::defaultDfuGuardPattern), deviceName(name),
      dfuWatch(new QTimer(this))
{
    processClockMs();
    dfuWatch->setInterval(dfuWatchIntervalMs);
    connect(dfuWatch, &QTimer::timeout, this, &KestilSim::checkFlashed);
}

KestilSim::~KestilSim()
{
    stop();
}

bool KestilSim::pickApi(RtMidi::Api *api, QString *error)
{
    QString reasons;
    for (RtMidi::Api candidate : MidiManager::apiOrder()) {
        try {
            RtMidiIn probe(candidate);
            *api = candidate;
            return true;
        } catch (const RtMidiError &e) {
            reasons += QString::fromStdString(e.getMessage()) + QLatin1Char('\n');
        }
    }
    if (error)
        *error = QStringLiteral("No MIDI system can be started:\n") + reasons;
    return false;
}

bool KestilSim::start(QString *error)
{
    if (isRunning())
        return true;
    RtMidi::Api api;
    if (!pickApi(&api, error))
        return false;
    try {
        const std::string client = deviceName.toStdString();
        // Both ports are built in locals and moved in only after both have opened, so a failure
        // leaves the simulator stopped.
        auto newIn = std::make_unique<RtMidiIn>(api, client, inputQueueLimit);
        // SysEx passes through; MIDI timing and active sensing messages are ignored.
        newIn->ignoreTypes(false, true, true);
        newIn->setCallback(&KestilSim::inputCallback, this);
        newIn->openVirtualPort("in");
        auto newOut = std::make_unique<RtMidiOut>(api, client);
        newOut->openVirtualPort("out");
        in = std::move(newIn);
        out = std::move(newOut);
    } catch (const RtMidiError &e) {
        if (error)
            *error = QString::fromStdString(e.getMessage());
        return false;
    }
    ++generation;
    return true;
}

void KestilSim::stop()
{
    // release() empties in, so isRunning turns false; ownership of the port passes to
    // MidiManager::deletePort.
    MidiManager::deletePort(in.release());
    MidiManager::deletePort(out.release());
    heldReplies.clear();
    ++generation;
}

void KestilSim::sendRaw(const QByteArray &bytes)
{
    send(bytes);
}

QList<KestilSim::Event> KestilSim::events() const
{
    QMutexLocker lock(&eventsMutex);
    return eventLog;
}

QList<QByteArray> KestilSim::receivedMessages() const
{
    QList<QByteArray> messages;
    for (const Event &e : events()) {
        if (e.kind == Event::Received)
            messages.append(e.bytes);
    }
    return messages;
}

void KestilSim::clearEvents()
{
    QMutexLocker lock(&eventsMutex);
    eventLog.clear();
}

void KestilSim::record(Event::Kind kind, const QByteArray &bytes)
{
    QMutexLocker lock(&eventsMutex);
    // Sequence and time are taken under the mutex, so events from RtMidi's thread and from the
    // owner's thread fall into one order.
    eventLog.append(Event{kind, processClockMs(), nextSequence++, bytes});
}

// RtMidi's thread: record at once, answer on the simulator's own thread.
void KestilSim::inputCallback(double timeStamp, std::vector<unsigned char> *message, void *userData)
{
    Q_UNUSED(timeStamp);
    auto *self = static_cast<KestilSim *>(userData);
    const QByteArray bytes(reinterpret_cast<const char *>(message->data()),
                           qsizetype(message->size()));
    self->record(Event::Received, bytes);
    QMetaObject::invokeMethod(
        self, [self, bytes] { self->handleMessage(bytes); }, Qt::QueuedConnection);
}

void KestilSim::handleMessage(const QByteArray &bytes)
{
    emit messageReceived(bytes);
    // A DFU frame never reaches the device logic and gets no reply, whatever its guard.
    if (handleDfuRequest(bytes))
        return;
    const QList<QByteArray> replies = logic.handleMessage(bytes);
    // Only the first match is held: holdRepliesTo is cleared, so a repeat of that message is
    // answered normally.
    if (!holdRepliesTo.isEmpty() && bytes == holdRepliesTo) {
        heldReplies = replies;
        holdRepliesTo.clear();
        return;
    }
    // This check runs before the current replies go out, so the held replies are sent first.
    if (!heldReplies.isEmpty() && bytes == releaseHeldOn) {
        for (const QByteArray &late : std::as_const(heldReplies))
            send(late);
        heldReplies.clear();
    }
    for (const QByteArray &reply : replies) {
        if (replyDelayMs > 0) {
            const int run = generation;
            QTimer::singleShot(replyDelayMs, this, [this, reply, run] {
                // A reply queued before a stop or a restart is dropped, because the generation has
                // moved on.
                if (run == generation)
                    send(reply);
            });
        } else {
            send(reply);
        }
    }
}

void KestilSim::send(const QByteArray &bytes)
{
    // Nothing is sent or recorded while the simulator is stopped, nor for an empty message.
    if (!out || bytes.isEmpty())
        return;
    record(Event::Sent, bytes);
    out->sendMessage(reinterpret_cast<const unsigned char *>(bytes.constData()),
                     size_t(bytes.size()));
}

// F0 41 10 and the four guard bytes: no reply. With the right guard the device reboots into its
// boot loader, leaving MIDI.
bool KestilSim::handleDfuRequest(const QByteArray &bytes)
{
    const KestilSimDevice::Frame frame = KestilSimDevice::parseFrame(bytes);
    if (!frame.valid || frame.command != Kestil::dfuRequestCommand)
        return false;
    const bool obeyed = frame.payload == dfuGuard;
    if (!obeyed) {
        ++dfuRequestsRefused;
        emit dfuRequested(false);
        return true;
    }
    ++dfuRequestsObeyed;
    stop();
    // Without a state file the watch never starts, so the device stays off MIDI.
    if (!dfuStateFile.isEmpty()) {
        QSaveFile file(dfuStateFile);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(dfuLine + dfuUsbIndex.toLatin1() + '\n');
            file.commit();
        }
        dfuWatch->start();
    }
    emit dfuRequested(true);
    return true;
}

// The stand-in library marks the state file once it has started the new firmware.
void KestilSim::checkFlashed()
{
    QFile file(dfuStateFile);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QList<QByteArray> lines = file.readAll().split('\n');
    file.close();
    // Any line starting with "executed=" counts, whatever follows it.
    for (const QByteArray &line : lines) {
        if (!line.startsWith(executedLine))
            continue;
        dfuWatch->stop();
        QFile::remove(dfuStateFile);
        // The version is set before start, so the restarted device reports the new firmware from
        // its first reply.
        logic.state.firmwareVersion = flashedFirmwareVersion;
        start();
        return;
    }
}
