#include "kestil.h"

#include "dfudetecter.h"
#include "midimanager.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QTimer>

#include <algorithm>

namespace {
Q_LOGGING_CATEGORY(catKestil, "midi.kestil")

// Port names are searched in this order, so a spare pair wins over a master pair.
const QStringList kestilPortNames = {QStringLiteral("Kestil Spare"),
                                     QStringLiteral("Kestil Master"), QStringLiteral("Kestil")};

constexpr char sysExStart = char(0xF0);
constexpr char sysExEnd = char(0xF7);
constexpr char commandPayloadEnd = '<';
// A device frame: F0 41, the command byte, the payload, F7. F0 41 never occurs inside UTF-8 text
// (F0 opens a four-byte character whose next byte is 80 or above), so inside a message it can
// only start another frame.
const QByteArray frameStart = QByteArrayLiteral("\xF0\x41");
constexpr int minimumFrameSize = 4;
constexpr int frameCommandIndex = 2;
} // namespace

Kestil::Kestil(bool isVirtual, int version, QObject *parent)
    : QObject(parent), apiVersion(version), virtualDevice(isVirtual)
{
    data = new KestilData(this);

    if (virtualDevice) {
        data->pads = data->defaultPads;
        return;
    }

    midiManager = new MidiManager(kestilPortNames, this);

    dfuDetecter = new DFUdetecter(this);

    connect(midiManager, &MidiManager::midiMessageReceived, this, &Kestil::onMidiMessageReceived);
    connect(midiManager, &MidiManager::midiConnectionStatusChanged, this,
            &Kestil::onMidiConnectionStatusChanged);

    connect(dfuDetecter, &DFUdetecter::dfuStatusChange, this, &Kestil::onDfuStatusChanged);
    connect(dfuDetecter, &DFUdetecter::flashProgress, this, &Kestil::dfuFlashProgress);
    connect(dfuDetecter, &DFUdetecter::flashPhase, this, &Kestil::dfuFlashPhase);
    connect(dfuDetecter, &DFUdetecter::initializationFailed, this, &Kestil::dfuUnavailable);
    connect(dfuDetecter, &DFUdetecter::driverMissing, this, &Kestil::dfuDriverMissing);

    replyTimer = new QTimer(this);
    replyTimer->setInterval(replyTimeoutMs);
    connect(replyTimer, &QTimer::timeout, this, &Kestil::onExpectedMessageTimeout);
    pingTimer = new QTimer(this);
    pingTimer->setInterval(pingIntervalMs);
    connect(pingTimer, &QTimer::timeout, this, &Kestil::onPingTimeout);

    dfuWaitTimer = new QTimer(this);
    connect(dfuWaitTimer, &QTimer::timeout, this, &Kestil::onDfuWaitPoll);

    // Started by the first message or command; an idle program must not wake 200 times a second.
    pumpTimer = new QTimer(this);
    pumpTimer->setInterval(pumpIntervalMs);
    connect(pumpTimer, &QTimer::timeout, this, &Kestil::processQueue);

    // Started once the event loop runs; a failure arrives as dfuUnavailable.
    QMetaObject::invokeMethod(
        this, [this] { dfuDetecter->launch(); }, Qt::QueuedConnection);
}

Kestil::~Kestil()
{
    if (replyTimer && replyTimer->isActive())
        replyTimer->stop();
    if (pingTimer && pingTimer->isActive())
        pingTimer->stop();
    if (dfuDetecter)
        dfuDetecter->stop();
}

QString Kestil::commandName(quint8 command)
{
    const char *key = QMetaEnum::fromType<EVENT_LIST_V1>().valueToKey(command);
    return key ? QString::fromLatin1(key) : QString();
}

void Kestil::constructAndSendCommand(int command)
{
    commandQueue.append(QByteArray(1, char(command & 0xFF)));
    wakePump();
}

void Kestil::constructAndSendCommand(int command, const QVariant &payload)
{
    QByteArray bytes(1, char(command & 0xFF));
    switch (payload.typeId()) {
    case QMetaType::Int:
        bytes.append(QByteArray::number(payload.toInt()));
        break;
    case QMetaType::UInt:
        // The device reads the same 32 bits as a signed value.
        bytes.append(QByteArray::number(qint32(payload.toUInt())));
        break;
    case QMetaType::QByteArray:
        bytes.append(payload.toByteArray());
        break;
    case QMetaType::QString:
        bytes.append(payload.toString().toUtf8());
        break;
    default:
        qCCritical(catKestil) << "Unknown data format" << payload;
        break;
    }
    bytes.append(commandPayloadEnd);
    commandQueue.append(bytes);
    wakePump();
}

bool Kestil::pumpHasWork() const
{
    return !receivedMessages.isEmpty() || (!commandQueue.isEmpty() && !waitingForReply);
}

void Kestil::wakePump()
{
    if (!pumpTimer || pumpTimer->isActive() || !pumpHasWork())
        return;
    // A reply after a round trip is handled at once, yet two ticks never come closer than the
    // interval, so commands still leave at most one per interval.
    const qint64 sinceLastTick = lastPumpTick.isValid() ? lastPumpTick.elapsed() : pumpIntervalMs;
    pumpTimer->start(int(std::clamp<qint64>(pumpIntervalMs - sinceLastTick, 0, pumpIntervalMs)));
}

void Kestil::processQueue()
{
    lastPumpTick.start();
    while (!receivedMessages.isEmpty())
        processIncomingMessages();
    if (!commandQueue.isEmpty() && !waitingForReply)
        sendNextCommand();
    if (!pumpTimer)
        return;
    // Awaiting a reply with nothing received is no work: the reply, a time-out or a disconnect
    // wakes the pump again.
    if (!pumpHasWork())
        pumpTimer->stop();
    else if (!pumpTimer->isActive() || pumpTimer->interval() != pumpIntervalMs)
        pumpTimer->start(pumpIntervalMs);
}

void Kestil::sendNextCommand()
{
    if (commandQueue.isEmpty() || waitingForReply)
        return;
    QByteArray frame = commandQueue.takeFirst();
    if (frame.isEmpty())
        return;
    frame.prepend(sysExStart);
    lastCommand = quint8(frame.at(1));
    waitingForReply = true;

    if (midiManager)
        midiManager->sendMidiMessage(frame);

    // A timer still running from an earlier send keeps its remaining time.
    if (replyTimer && !replyTimer->isActive())
        replyTimer->start(replyTimeoutMs);
    if (pingTimer)
        pingTimer->start(pingIntervalMs);
    qCInfo(catKestil).noquote() << QStringLiteral("Command %1 (0x%2) sent")
                                       .arg(commandName(lastCommand),
                                            QString::number(lastCommand, 16));
}

void Kestil::onMidiMessageReceived(QByteArray message)
{
    receivedMessages.append(message);
    wakePump();
}

void Kestil::processIncomingMessages()
{
    if (receivedMessages.isEmpty())
        return;
    const QByteArray message = receivedMessages.takeFirst();
    // A frame starting inside a message cut the one before it short: only the frame from the
    // last start on is complete.
    const qsizetype start = message.lastIndexOf(frameStart);
    if (start > 0) {
        qCDebug(catKestil).noquote() << "Dropped the start of a frame cut short by the next:"
                                     << message.left(start).toHex(' ');
    }
    const QByteArray frame = start > 0 ? message.mid(start) : message;
    if (start < 0 || frame.size() < minimumFrameSize || frame.back() != sysExEnd) {
        // Notes and the other MIDI messages the link lets through are not ours, and not news.
        if (frame.startsWith(sysExStart))
            qCDebug(catKestil).noquote()
                << "Dropped a message that is no device frame:" << frame.toHex(' ');
        return;
    }

    // Whatever it says, the device is there.
    unansweredPings = 0;
    const quint8 command = quint8(frame.at(frameCommandIndex));
    const QByteArray payload = frame.mid(frameCommandIndex + 1);
    // A button reply is kept only as the answer to the request in flight: one that comes after
    // its time-out must neither release the queue nor be stored at another button's place.
    if (command == EVENT_GET_BUTTON && !isAwaitedButtonReply(payload))
        return;
    if (command == lastCommand) {
        waitingForReply = false;
        if (replyTimer)
            replyTimer->stop();
        unacknowledgedSaves.removeOne(command);
        qCInfo(catKestil).noquote() << QStringLiteral("Expected command received: %1 (0x%2)")
                                           .arg(commandName(command), QString::number(command, 16));
    }
    handleDeviceMessage(command, payload);
}

void Kestil::onExpectedMessageTimeout()
{
    qCWarning(catKestil) << "Timeout occurred, clearing command queue";
    waitingForReply = false;
    receivedMessages.clear();
    commandQueue.clear();
    if (replyTimer)
        replyTimer->stop();
    // The queue is empty now, so no read is running any more.
    clearReadPending();
    if (!unacknowledgedSaves.isEmpty()) {
        unacknowledgedSaves.clear();
        emit transferInterrupted();
    }

    // A device unplugged and plugged back between two port polls leaves the port names as they
    // were, so the link looks intact while nothing reaches the device: pings that go unanswered
    // tell. Closing the link lets the next poll connect to the device again.
    if (lastCommand != EVENT_REFLASHER_PING_KESTIL_READY || !midiManager || !midiManager->connected)
        return;
    if (++unansweredPings < unansweredPingsForLostLink)
        return;
    qCWarning(catKestil).noquote()
        << QStringLiteral("No reply to %1 pings in a row: the MIDI link is lost")
               .arg(unansweredPings);
    unansweredPings = 0;
    midiManager->dropConnection();
}

void Kestil::onPingTimeout()
{
    constructAndSendCommand(EVENT_REFLASHER_PING_KESTIL_READY,
                            QByteArray(firmwareVersionReceived ? "0" : "1"));
    if (pingTimer)
        pingTimer->start(pingIntervalMs);
}
