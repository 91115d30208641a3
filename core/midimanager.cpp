/*
 * Keeps the program's MIDI link to the device through RtMidi. The constructor creates one input
 * and one output port object on the first MIDI system that starts, installs the callbacks and
 * starts a one-second poll. Each poll relists the ports, lifts the bans when the list changed, and
 * then either checks the open link's ports by full name or searches the device names and opens
 * both ports. Errors reported to the error callback are recorded there, and each operation calls
 * raiseRecordedError after every RtMidi call to turn the record into an exception that it catches
 * itself.
 */
#include "midimanager.h"

#include <QLoggingCategory>
#include <QScopedValueRollback>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
Q_LOGGING_CATEGORY(catMidi, "midi")

constexpr int pollIntervalMs = 1000;
// Milliseconds waited before and after a JACK port is closed.
constexpr unsigned long jackPortSettleMs = 50;
// Passed to RtMidiIn as its input queue size limit.
constexpr unsigned int inputQueueLimit = 100;
// RtMidi's own default client and port names.
const std::string inClientName = "RtMidi Input Client";
const std::string outClientName = "RtMidi Output Client";
const std::string inPortName = "RtMidi Input";
const std::string outPortName = "RtMidi Output";

// An outgoing system-exclusive message is framed as F0 41, its bytes after the caller's first,
// filler up to the minimum body, then F7.
constexpr unsigned char sysExStart = 0xF0;
constexpr unsigned char sysExEnd = 0xF7;
constexpr unsigned char deviceFrameMarker = 0x41;
constexpr unsigned char fillerByte = 0x55;
// The device reads four bytes before the closing F7.
constexpr int minimumFrameBody = 4;

// Compared with the high nibble of a message's first byte, so the channel does not matter.
constexpr unsigned char noteOff = 0x80;
constexpr unsigned char noteOn = 0x90;
constexpr unsigned char controlChange = 0xB0;

// Warnings go out at warning level; every other type goes out as critical.
void logFailure(QtMsgType type, const QString &line)
{
    if (type == QtWarningMsg)
        qCWarning(catMidi).noquote() << line;
    else
        qCCritical(catMidi).noquote() << line;
}
} // namespace

// The default opener only opens the port; setPortOpener replaces it.
MidiManager::MidiManager(const QStringList &names, QObject *parent)
    : QObject(parent), deviceNames(names),
      portOpener([](RtMidi &port, unsigned int index, const std::string &portName) {
          port.openPort(index, portName);
      })
{
    // When no MIDI system starts, both port pointers stay null; the setup methods and the poll
    // check for that and do nothing.
    createPorts();
    // Created without a parent and deleted by the destructor.
    pollTimer = new QTimer();
    pollTimer->setInterval(pollIntervalMs);
    setupMidiCallbacks();
    setupErrorCallbacks();
    connect(pollTimer, &QTimer::timeout, this, &MidiManager::portListChange);
    // The first search runs one interval after construction, unless sendMidiMessage polls sooner.
    pollTimer->start();
}

MidiManager::~MidiManager()
{
    // Stopped first so that no poll runs while the ports are torn down.
    pollTimer->stop();
    delete pollTimer;
    deletePort(rtMidiOut);
    deletePort(rtMidiIn);
}

namespace {

// RtMidi 5.0's JACK ports are torn down while the client's threads still run. Unregistering a
// port edits the client's port list while its notification thread may still walk that list for
// the graph change before (another port or client just went away): the walk then reads freed
// memory. And a process cycle that began just before the port was closed can touch the output's
// send buffer, which the destructor frees before it closes its client. So the graph settles
// before the port is closed, and a few cycles pass before the object goes. Closing the client
// itself is safe once its port is closed: libjack stops the notifications first.
template <typename Port> void settleAndDelete(Port *port)
{
    // A port that was never created has nothing to close.
    if (!port)
        return;
    // Only JACK needs the waits; on other systems the object is deleted at once.
    if (port->getCurrentApi() == RtMidi::UNIX_JACK) {
        QThread::msleep(jackPortSettleMs);
        try {
            port->closePort();
        } catch (const RtMidiError &) {
            // Closing only fails when there is nothing to close.
        }
        QThread::msleep(jackPortSettleMs);
    }
    delete port;
}

} // namespace

void MidiManager::deletePort(RtMidiOut *port)
{
    settleAndDelete(port);
}

void MidiManager::deletePort(RtMidiIn *port)
{
    settleAndDelete(port);
}

// Keeps RtMidi's compiled order and leaves the dummy system out, since it offers no ports.
std::vector<RtMidi::Api> MidiManager::apiOrder()
{
    std::vector<RtMidi::Api> compiled;
    RtMidi::getCompiledApi(compiled);
    std::vector<RtMidi::Api> order;
    for (RtMidi::Api api : compiled) {
        if (api != RtMidi::RTMIDI_DUMMY)
            order.push_back(api);
    }
    return order;
}

void MidiManager::setPortOpener(PortOpener opener)
{
    portOpener = std::move(opener);
}

// RtMidi's default system on Linux is ALSA, whose constructor throws where there is no sequencer;
// the next compiled system is tried instead. Both port objects always share one system.
void MidiManager::createPorts()
{
    for (RtMidi::Api api : apiOrder()) {
        try {
            // Both objects are built before either pointer is stored: if the output throws, the
            // unique_ptr frees the input and neither member is set.
            auto in = std::make_unique<RtMidiIn>(api, inClientName, inputQueueLimit);
            auto out = std::make_unique<RtMidiOut>(api, outClientName);
            rtMidiIn = in.release();
            rtMidiOut = out.release();
            qCInfo(catMidi) << "MIDI system in use:"
                            << QString::fromStdString(RtMidi::getApiDisplayName(api));
            return;
        } catch (const RtMidiError &e) {
            qCWarning(catMidi) << "RtMidi:" << QString::fromStdString(e.getMessage());
        }
    }
    qCCritical(catMidi) << "No MIDI system could be started; the Kestil cannot be reached.";
}

// The record is cleared before the throw, so the next operation starts without it.
void MidiManager::raiseRecordedError()
{
    if (!errorRecorded)
        return;
    errorRecorded = false;
    throw RtMidiError(recordedErrorText, recordedErrorType);
}

void MidiManager::setupMidiCallbacks()
{
    if (!rtMidiIn)
        return;
    try {
        // Clears a record left from an earlier call so it cannot fail this one.
        errorRecorded = false;
        rtMidiIn->setCallback(&MidiManager::midiInMessageCallback, this);
        raiseRecordedError();
        // System-exclusive messages pass; clock, time code and active sensing are dropped.
        rtMidiIn->ignoreTypes(false, true, true);
        raiseRecordedError();
        qCDebug(catMidi) << "MIDI input callback set up successfully.";
    } catch (const RtMidiError &e) {
        qCCritical(catMidi).noquote() << QString::fromStdString(e.getMessage());
    }
}

// Installed after the input callback: until then RtMidi throws its errors itself, and
// setupMidiCallbacks catches them the same way.
void MidiManager::setupErrorCallbacks()
{
    if (!rtMidiIn || !rtMidiOut)
        return;
    try {
        rtMidiIn->setErrorCallback(&MidiManager::midiErrorCallback, this);
        rtMidiOut->setErrorCallback(&MidiManager::midiErrorCallback, this);
        qCDebug(catMidi) << "MIDI error callbacks set up successfully.";
    } catch (const RtMidiError &e) {
        qCCritical(catMidi).noquote() << QString::fromStdString(e.getMessage());
    }
}

void MidiManager::getPortList()
{
    // Marks the listing so callback errors are deduplicated; the rollback resets the flag even
    // when an exception leaves.
    const QScopedValueRollback<bool> listing(listingPorts, true);
    try {
        errorRecorded = false;
        const unsigned int inCount = rtMidiIn->getPortCount();
        raiseRecordedError();
        const unsigned int outCount = rtMidiOut->getPortCount();
        raiseRecordedError();
        // Cleared only after both counts succeeded; a failing count keeps the previous names, a
        // failing name leaves the lists partly filled.
        inPortNames.clear();
        outPortNames.clear();
        for (unsigned int i = 0; i < inCount; ++i) {
            const std::string name = rtMidiIn->getPortName(i);
            raiseRecordedError();
            inPortNames.append(QString::fromStdString(name));
        }
        for (unsigned int i = 0; i < outCount; ++i) {
            const std::string name = rtMidiOut->getPortName(i);
            raiseRecordedError();
            outPortNames.append(QString::fromStdString(name));
        }
    } catch (const RtMidiError &e) {
        reportListingFailure(QtCriticalMsg, QString::fromStdString(e.getMessage()));
    }
}

// Device names are tried in list order, and the first name that appears, case-insensitively,
// inside any port name wins: with names A, B and ports "x B", "y A" the result is 1. Returns -1 on
// no match or on an error.
int MidiManager::findKestilPortIndex(RtMidi *port, const QString &direction, QString *fullName)
{
    const QScopedValueRollback<bool> listing(listingPorts, true);
    try {
        errorRecorded = false;
        const unsigned int count = port->getPortCount();
        raiseRecordedError();
        QStringList names;
        for (unsigned int i = 0; i < count; ++i) {
            const std::string name = port->getPortName(i);
            raiseRecordedError();
            names.append(QString::fromStdString(name));
        }
        for (const QString &deviceName : std::as_const(deviceNames)) {
            for (int i = 0; i < names.size(); ++i) {
                if (names.at(i).contains(deviceName, Qt::CaseInsensitive)) {
                    qCDebug(catMidi)
                        << qPrintable(direction + QStringLiteral(" port found:")) << names.at(i)
                        << ". Corresponding device name from list:" << deviceName;
                    // Set by both the input and the output search, so after checkKestilName it
                    // holds the output search's match.
                    matchedDeviceName = deviceName;
                    if (fullName)
                        *fullName = names.at(i);
                    return i;
                }
            }
        }
    } catch (const RtMidiError &e) {
        reportListingFailure(QtCriticalMsg, QString::fromStdString(e.getMessage()));
    }
    return -1;
}

// Exact match on the full name; errors propagate as exceptions, so it runs only inside
// connectToDevice's try.
int MidiManager::currentIndexOf(RtMidi *port, const QString &fullName)
{
    const unsigned int count = port->getPortCount();
    raiseRecordedError();
    for (unsigned int i = 0; i < count; ++i) {
        const std::string name = port->getPortName(i);
        raiseRecordedError();
        if (QString::fromStdString(name) == fullName)
            return int(i);
    }
    return -1;
}

void MidiManager::checkKestilName()
{
    // Both directions must match before anything is opened.
    inPortIndex = findKestilPortIndex(rtMidiIn, QStringLiteral("Input"), &inPortFullName);
    outPortIndex = findKestilPortIndex(rtMidiOut, QStringLiteral("Output"), &outPortFullName);
    if (inPortIndex != -1 && outPortIndex != -1) {
        qCDebug(catMidi) << "Attempt to connect to ports (in)" << inPortFullName << "and out"
                         << outPortFullName;
        connectToDevice();
    } else {
        disconnectFromDevice();
    }
}

void MidiManager::portListChange()
{
    if (!rtMidiIn || !rtMidiOut)
        return;
    // Saved before relisting so the new lists can be compared with the last poll's.
    previousInPortNames = inPortNames;
    previousOutPortNames = outPortNames;
    getPortList();
    // A changed list lifts every ban so failed ports get another try; while the list stays the
    // same a banned port is not retried each second.
    if (inPortNames != previousInPortNames || outPortNames != previousOutPortNames) {
        bannedInPorts.clear();
        bannedOutPorts.clear();
        qCInfo(catMidi) << "Midi port list changed";
    }
    if (connected) {
        if (!checkConnectedPortsStillPresent())
            disconnectFromDevice();
    } else {
        checkKestilName();
    }
    // Runs at the end of every poll, including those started by sendMidiMessage.
    finishPollReport();
}

// While listing, a line is logged only if neither this poll nor the previous one has it: a failure
// that repeats every second is logged on its first poll only. Outside a listing every line is
// logged.
void MidiManager::reportListingFailure(QtMsgType type, const QString &line)
{
    if (listingPorts) {
        const bool known = pollFailures.contains(line) || previousPollFailures.contains(line);
        if (!pollFailures.contains(line))
            pollFailures.append(line);
        if (known)
            return;
    }
    logFailure(type, line);
}

// Reports only transitions between failing and listing cleanly, then moves this poll's failures
// into the previous list.
void MidiManager::finishPollReport()
{
    if (!pollFailures.isEmpty() && previousPollFailures.isEmpty())
        qCWarning(catMidi) << "MIDI ports cannot be listed; the failure is logged again only "
                              "when it changes";
    else if (pollFailures.isEmpty() && !previousPollFailures.isEmpty())
        qCInfo(catMidi) << "MIDI ports can be opened again";
    previousPollFailures = pollFailures;
    pollFailures.clear();
}

bool MidiManager::checkConnectedPortsStillPresent()
{
    // An index of -1 means no port was matched.
    if (inPortIndex == -1 || outPortIndex == -1)
        return false;
    // Looked up in the names just listed by getPortList.
    const int in = inPortNames.indexOf(inPortFullName);
    const int out = outPortNames.indexOf(outPortFullName);
    if (in < 0 || out < 0)
        return false;
    // Other ports coming and going move ours; follow them by name.
    inPortIndex = in;
    outPortIndex = out;
    return inPortNames.at(in).contains(matchedDeviceName, Qt::CaseInsensitive) &&
           outPortNames.at(out).contains(matchedDeviceName, Qt::CaseInsensitive);
}

// Status values set here and in disconnectFromDevice: 0 connected, 1 connected while bans exist, 2
// disconnected without bans, 3 a skipped or failed attempt, or a disconnect with bans remaining.
void MidiManager::connectToDevice()
{
    if (connected)
        return;
    // Bans are keyed by the indices the search just found.
    if (bannedInPorts.contains(inPortIndex) || bannedOutPorts.contains(outPortIndex)) {
        connectionStatus = 3;
        qCWarning(catMidi) << "Port is banned. Skipping connection attempt.";
        return;
    }
    try {
        errorRecorded = false;
        // Re-found right before each open: opening our input adds a port to the output list.
        const int in = currentIndexOf(rtMidiIn, inPortFullName);
        // A vanished input neither bans nor changes the status; the next poll searches again.
        if (in < 0) {
            qCDebug(catMidi) << "Input port vanished before it could be opened:" << inPortFullName;
            return;
        }
        inPortIndex = in;
        // Opened under RtMidi's default port name, through the opener that tests can replace.
        portOpener(*rtMidiIn, unsigned(inPortIndex), inPortName);
        raiseRecordedError();
        const int out = currentIndexOf(rtMidiOut, outPortFullName);
        if (out < 0) {
            // Thrown instead of returning, so the input opened just before is closed and both
            // indices are banned.
            throw RtMidiError("Output port vanished before it could be opened: " +
                                  outPortFullName.toStdString(),
                              RtMidiError::INVALID_DEVICE);
        }
        outPortIndex = out;
        portOpener(*rtMidiOut, unsigned(outPortIndex), outPortName);
        raiseRecordedError();

        if (!bannedInPorts.isEmpty() || !bannedOutPorts.isEmpty()) {
            connectionStatus = 1;
            qCDebug(catMidi) << "Connexion status = connected with banned ports";
        } else {
            connectionStatus = 0;
            qCInfo(catMidi) << "Connexion status = connected";
        }
        connected = true;
        // Sent only after both ports opened.
        emit midiConnectionStatusChanged();
    } catch (const RtMidiError &e) {
        qCCritical(catMidi).noquote() << QString::fromStdString(e.getMessage());
        // A half-open link would otherwise keep the port busy while we report it closed.
        closeOpenPorts();
        // These bans last until the port list changes.
        bannedInPorts.insert(inPortIndex);
        bannedOutPorts.insert(outPortIndex);
        connectionStatus = 3;
    }
}

void MidiManager::closeOpenPorts()
{
    try {
        errorRecorded = false;
        // Closes only what is open, since the failure may have come before or between the opens.
        if (rtMidiIn->isPortOpen())
            rtMidiIn->closePort();
        raiseRecordedError();
        if (rtMidiOut->isPortOpen())
            rtMidiOut->closePort();
        raiseRecordedError();
    } catch (const RtMidiError &e) {
        qCCritical(catMidi).noquote() << QString::fromStdString(e.getMessage());
    }
}

// Does nothing unless connected; the state below is reset even when closing a port fails.
void MidiManager::disconnectFromDevice()
{
    if (!connected)
        return;
    try {
        errorRecorded = false;
        rtMidiIn->closePort();
        raiseRecordedError();
        rtMidiOut->closePort();
        raiseRecordedError();
    } catch (const RtMidiError &e) {
        qCCritical(catMidi).noquote() << QString::fromStdString(e.getMessage());
    }
    connectionStatus = (!bannedInPorts.isEmpty() || !bannedOutPorts.isEmpty()) ? 3 : 2;
    qCInfo(catMidi) << "Disconnected from" << matchedDeviceName;
    inPortIndex = -1;
    outPortIndex = -1;
    connected = false;
    matchedDeviceName.clear();
    inPortFullName.clear();
    outPortFullName.clear();
    emit midiConnectionStatusChanged();
}

void MidiManager::dropConnection()
{
    if (!connected)
        return;
    qCWarning(catMidi) << "Closing the link to" << matchedDeviceName
                       << "which no longer answers; the next poll looks for it again";
    disconnectFromDevice();
}

// Polls first, so a device that has gone since the last timer tick is dropped and one that has
// appeared is connected before the send; every message costs a full port listing.
void MidiManager::sendMidiMessage(const QByteArray &message)
{
    portListChange();
    if (!connected) {
        qCCritical(catMidi) << "Midi message not sent - no device connected";
        return;
    }
    if (message.isEmpty())
        return;

    QByteArray frame;
    // The high nibble selects the framing.
    const unsigned char kind = static_cast<unsigned char>(message.at(0)) & 0xF0;
    if (kind == noteOff || kind == noteOn || kind == controlChange) {
        // Note and controller messages are sent unchanged.
        frame = message;
    } else if (kind == sysExStart) {
        frame.append(char(sysExStart));
        frame.append(char(deviceFrameMarker));
        frame.append(message.mid(1));
        // For example F0 01 becomes F0 41 01, is padded with 55 to four bytes, and is sent as F0
        // 41 01 55 F7.
        while (frame.size() < minimumFrameBody)
            frame.append(char(fillerByte));
        frame.append(char(sysExEnd));
    } else {
        qCWarning(catMidi) << "Midi command not supported";
        return;
    }

    try {
        errorRecorded = false;
        rtMidiOut->sendMessage(reinterpret_cast<const unsigned char *>(frame.constData()),
                               size_t(frame.size()));
        raiseRecordedError();
        qCInfo(catMidi) << "Midi message sent:" << frame.toHex(' ');
    } catch (const RtMidiError &e) {
        qCCritical(catMidi).noquote() << QString::fromStdString(e.getMessage());
    }
}

// RtMidi's thread: touches no member, hands a copy of the bytes over.
void MidiManager::midiInMessageCallback(double timeStamp, std::vector<unsigned char> *message,
                                        void *userData)
{
    Q_UNUSED(timeStamp);
    // userData is the pointer given to setCallback.
    auto *self = static_cast<MidiManager *>(userData);
    if (!self || !message)
        return;
    // The copy owns its bytes, so nothing refers to RtMidi's vector after the callback returns.
    const QByteArray data(reinterpret_cast<const char *>(message->data()),
                          qsizetype(message->size()));
    emit self->midiMessageReceived(data);
}

void MidiManager::midiErrorCallback(RtMidiError::Type type, const std::string &errorText,
                                    void *userData)
{
    auto *self = static_cast<MidiManager *>(userData);
    // Errors from RtMidi's own threads, such as the input or JACK threads, must not touch the
    // listing state or the record.
    const bool ownThread = self && QThread::currentThread() == self->thread();
    const bool warning = type == RtMidiError::WARNING || type == RtMidiError::DEBUG_WARNING;
    const QString line =
        QStringLiteral("%1 \"%2\"")
            .arg(warning ? QLatin1String("RtMidi:") : QLatin1String("RtMidi error:"),
                 QString::fromStdString(errorText));
    const QtMsgType level = warning ? QtWarningMsg : QtCriticalMsg;
    // On the owner's thread the line goes through the per-poll deduplication.
    if (ownThread)
        self->reportListingFailure(level, line);
    else
        logFailure(level, line);
    // Warnings are logged but never fail an operation.
    if (warning)
        return;
    // Errors are only raised inside our own calls on the owner's thread; one raised elsewhere
    // has no operation to fail and is only logged.
    if (ownThread) {
        // Picked up by the next raiseRecordedError of the running operation.
        self->errorRecorded = true;
        self->recordedErrorType = type;
        self->recordedErrorText = errorText;
    }
}
