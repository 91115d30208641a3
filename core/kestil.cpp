#include "kestil.h"

#include "dfudetecter.h"
#include "midimanager.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(catKestil, "midi.kestil")

// Port names are searched in this order, so a spare pair wins over a master pair.
const QStringList kestilPortNames = {QStringLiteral("Kestil Spare"),
                                     QStringLiteral("Kestil Master"), QStringLiteral("Kestil")};

constexpr char sysExStart = char(0xF0);
constexpr char commandPayloadEnd = '<';
// A device frame: F0, a marker byte, the command byte, then at least one payload byte.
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

    auto *pump = new QTimer(this);
    pump->setInterval(pumpIntervalMs);
    connect(pump, &QTimer::timeout, this, &Kestil::processQueue);
    pump->start();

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
}

void Kestil::processQueue()
{
    while (!receivedMessages.isEmpty())
        processIncomingMessages();
    if (!commandQueue.isEmpty() && !waitingForReply)
        sendNextCommand();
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
}

void Kestil::processIncomingMessages()
{
    if (receivedMessages.isEmpty())
        return;
    const QByteArray message = receivedMessages.takeFirst();
    // Malformed frames and the other MIDI messages the link lets through are not ours.
    if (message.size() < minimumFrameSize || message.at(0) != sysExStart)
        return;

    const quint8 command = quint8(message.at(frameCommandIndex));
    if (command == lastCommand) {
        waitingForReply = false;
        if (replyTimer)
            replyTimer->stop();
        unacknowledgedSaves.removeOne(command);
        qCInfo(catKestil).noquote() << QStringLiteral("Expected command received: %1 (0x%2)")
                                           .arg(commandName(command), QString::number(command, 16));
    }
    handleDeviceMessage(command, message.mid(frameCommandIndex + 1));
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
}

void Kestil::onPingTimeout()
{
    constructAndSendCommand(EVENT_REFLASHER_PING_KESTIL_READY,
                            QByteArray(firmwareVersionReceived ? "0" : "1"));
    if (pingTimer)
        pingTimer->start(pingIntervalMs);
}
