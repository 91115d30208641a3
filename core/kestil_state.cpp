/*
 * Tracks the device's connection state and drives its firmware update through DFU. MIDI link
 * events set the port type, DFU detector events and a polling timer re-run the update step, and
 * recomputeState folds the DFU detector state, any pending update wait and the port type into one
 * state, announced through connectionStatusChange. An update enters at updateKestil, which may ask
 * the device over MIDI to switch to DFU mode and then waits up to dfuWaitLimitMs for the DFU
 * device before flashing or aborting. updatePending, dfuRequested, updateForce and dfuWaitClock
 * are the shared update state; abortUpdate, stopDfuWait and the end of flashing reset it.
 */
#include "kestil.h"

#include "dfudetecter.h"
#include "midimanager.h"

#include <QLoggingCategory>
#include <QMetaEnum>
#include <QSettings>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(catKestil, "midi.kestil")

// Any link status above this means no device.
constexpr int lastConnectedStatus = 1;
// Length in bytes that a guard pattern from the setting must have to be used.
constexpr int dfuGuardPatternSize = 4;
// Bytes of a system-exclusive message must stay below this.
constexpr quint8 dataByteLimit = 0x80;

const QString masterMarker = QStringLiteral("MASTER");
const QString noPackage = QStringLiteral("No valid firmware package is loaded.");
const QString emptyPackage =
    QStringLiteral("The firmware package holds no data to write, so the device is left as it is.");
const QString dfuUnavailableMessage =
    QStringLiteral("USB/DFU support failed to start, so the firmware cannot be updated. Please "
                   "send the log file to support.");
const QString bootloaderRequired =
    QStringLiteral("This firmware package cannot be used to update from the version currently "
                   "on the device. A full image including the bootloader is required.");
const QString dfuTimeout =
    QStringLiteral("The Kestil did not appear in DFU mode within %1 seconds.\nIf the device is "
                   "showing DFU on screen, its USB driver is most likely not usable by this "
                   "computer.");
const QString notConnected =
    QStringLiteral("No Kestil is connected. Connect it over USB-B and try again.");

// The enum must be registered with Qt's meta-object system (Q_ENUM) for QMetaEnum::fromType to
// find its key names.
template <typename Enum> QString enumName(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(value));
}
} // namespace

// "KDFU": a placeholder until the device's value is supplied through the setting.
const QByteArray Kestil::defaultDfuGuardPattern = QByteArrayLiteral("\x4B\x44\x46\x55");
const QString Kestil::dfuGuardPatternSetting = QStringLiteral("dfuGuardPattern");

// Reads the setting on every call, so a changed value applies to the next DFU request without a
// restart; an empty or blank setting gives the default silently.
QByteArray Kestil::dfuGuardPattern()
{
    const QString text = QSettings().value(dfuGuardPatternSetting).toString().trimmed();
    if (text.isEmpty())
        return defaultDfuGuardPattern;
    const QByteArray bytes = QByteArray::fromHex(text.toLatin1());
    // Needs exactly eight characters decoding to four bytes, and the re-encoded bytes must match
    // the text, because fromHex skips characters that are not hex digits; for example "0A0B0C0D"
    // passes, while "0A0B0C" fails on length.
    bool usable = text.size() == 2 * dfuGuardPatternSize && bytes.size() == dfuGuardPatternSize &&
                  bytes.toHex().compare(text.toLatin1(), Qt::CaseInsensitive) == 0;
    // Every byte must also be a MIDI data byte, since the pattern travels inside a
    // system-exclusive message: "8A0B0C0D" is refused because 0x8A is not below 0x80.
    for (char byte : bytes)
        usable = usable && quint8(byte) < dataByteLimit;
    if (!usable) {
        qCWarning(catKestil) << "Ignoring the setting" << dfuGuardPatternSetting
                             << "(four bytes below 80 as eight hexadecimal digits expected):"
                             << text;
        return defaultDfuGuardPattern;
    }
    return bytes;
}

// Picks the state by priority: flashing, then DFU device present, then waiting for DFU, then the
// MIDI port type, else disconnected. forceSignal emits connectionStatusChange even when the state
// is unchanged, so listeners refresh after events that changed other data.
void Kestil::recomputeState(bool forceSignal)
{
    KESTIL_STATE next = DISCONNECTED;
    const DFUdetecter::DFU_DEVICE_STATE dfu =
        dfuDetecter ? dfuDetecter->state() : DFUdetecter::DISCONNECTED;
    if (dfu == DFUdetecter::DFU_FLASHING)
        next = DFU_FLASHING;
    else if (dfu == DFUdetecter::CONNECTED)
        next = DFU;
    else if (updatePending && dfuWaitClock.isValid())
        next = DFU_WAIT;
    else if (portType == MASTER || portType == SPARE)
        next = KESTIL_STATE(portType);

    const KESTIL_STATE previous = state;
    state = next;
    if (next != previous) {
        qCInfo(catKestil).noquote()
            << QStringLiteral("Kestil Port type: %1 (%2)").arg(enumName(next)).arg(int(next));
        emit connectionStatusChange();
    } else if (forceSignal) {
        emit connectionStatusChange();
    }
}

// A status above lastConnectedStatus counts as a disconnect and clears device data and every read
// flag; any other status counts as a connection whose port names decide the port type.
void Kestil::onMidiConnectionStatusChanged()
{
    qCDebug(catKestil) << "MIDI connexion status changed...";
    if (!midiManager)
        return;
    // Reset on every status change, so unanswered pings are counted afresh for each link.
    unansweredPings = 0;
    if (midiManager->connectionStatus > lastConnectedStatus) {
        qCDebug(catKestil) << "Disconnect event...";
        portType = DISCONNECTED;
        data->clearData();
        waitingForReply = false;
        firmwareVersionReceived = false;
        configReadPending = false;
        padReadPending = false;
        setlistReadPending = false;
        forgetCompleteReads();
        if (pingTimer)
            pingTimer->stop();
        // Commands still queued may leave now (into nothing, as before the disconnect).
        wakePump();
        // Emitted after the data is cleared, so listeners redraw the configuration, setlists and
        // pads from the emptied data.
        emit configurationChange();
        emit setlistListChange();
        emit padListChange();
        recomputeState(true);
        return;
    }

    // The names the link matched: an index read now may already point at another port.
    const QString inName = midiManager->connectedInPortName();
    const QString outName = midiManager->connectedOutPortName();
    // The stream puts one blank between items.
    qCInfo(catKestil) << "Midi In port name:" << inName << "connected";
    qCInfo(catKestil) << "Midi Out port name:" << outName << "connected";
    // MASTER only when both port names contain the marker, in any letter case; for example "Port
    // MASTER 1" with "Port 2" gives SPARE.
    portType = inName.contains(masterMarker, Qt::CaseInsensitive) &&
                       outName.contains(masterMarker, Qt::CaseInsensitive)
                   ? MASTER
                   : SPARE;
    // The device on the link may be another one, or hold other data than before.
    forgetCompleteReads();
    if (pingTimer)
        pingTimer->start(pingIntervalMs);

    // A pending update still inside its wait limit means the device came back on MIDI instead of
    // appearing in DFU mode; clearing dfuRequested lets the step send the DFU request again, after
    // the state has been recomputed for the new port.
    if (updatePending && dfuWaitClock.isValid() && dfuWaitClock.elapsed() <= dfuWaitLimitMs) {
        recomputeState(true);
        qCDebug(catKestil) << "Device back on MIDI mid-update — re-requesting DFU";
        dfuRequested = false;
        updateKestil(updateForce);
    } else {
        recomputeState(true);
    }
}

void Kestil::setDFUPackage(const FirmwarePackage &package)
{
    dfuPackage = package;
}

// Wraps a bare image as a valid one-segment package at bootloaderAddress, with version 0 and no
// extra segment data.
void Kestil::setDFUBinary(QByteArray image)
{
    FirmwarePackage package;
    package.version = 0;
    package.type = QStringLiteral("official");
    package.segments.append({bootloaderAddress, image, QByteArray(), QString()});
    package.valid = true;
    dfuPackage = package;
}

void Kestil::updateKestil(bool force)
{
    runUpdateStep(force);
}

// A nested call, for example from a slot reached through a signal emitted during the step, returns
// at once instead of running a second step inside the first.
void Kestil::runUpdateStep(bool force)
{
    if (updateStepRunning) {
        qCDebug(catKestil) << "updateKestil() re-entered — ignoring nested call";
        return;
    }
    updateStepRunning = true;
    updateKestilStep(force);
    updateStepRunning = false;
}

// Checks the package and the DFU support first, then either flashes, requests DFU mode, waits or
// aborts. Without force, only a SPARE port sends the DFU request; otherwise the update proceeds
// only if a DFU device is already present or a request is already outstanding.
void Kestil::updateKestilStep(bool force)
{
    if (!dfuPackage.valid) {
        abortUpdate(noPackage);
        return;
    }
    // Flashing nothing would still mass-erase the device when the versions ask for it.
    if (dfuPackage.totalSize() <= 0) {
        abortUpdate(emptyPackage);
        return;
    }
    if (!dfuDetecter || !dfuDetecter->isAvailable()) {
        abortUpdate(dfuUnavailableMessage);
        return;
    }
    // Set before any request, so the poll timer and DFU events keep driving the update until it
    // ends.
    updatePending = true;

    bool flash = false;
    if (portType == SPARE || force) {
        if (!dfuRequested) {
            dfuRequested = true;
            updateForce = force;
            if (!dfuWaitClock.isValid())
                dfuWaitClock.start();
            if (!dfuWaitTimer->isActive())
                dfuWaitTimer->start(dfuWaitPollMs);
            qCInfo(catKestil) << "Requesting DFU mode over MIDI";
            setDeviceInDFUMode();
            flash = dfuDetecter->state() == DFUdetecter::CONNECTED;
        } else {
            flash = dfuDetecter->state() == DFUdetecter::CONNECTED;
        }
    } else if (dfuDetecter->state() == DFUdetecter::CONNECTED) {
        flash = true;
    } else if (!dfuRequested) {
        abortUpdate(notConnected);
        return;
    }

    if (flash) {
        const int deviceVersion =
            lastFirmwareVersion != -1 ? lastFirmwareVersion : int(data->firmwareVersion);
        const bool deviceAbove = deviceVersion >= massEraseBoundaryVersion;
        const bool packageAbove = dfuPackage.version >= massEraseBoundaryVersion;
        // Version 0, as left by clearData, counts as unknown and forces a mass erase; otherwise
        // one happens only when the device and the package lie on different sides of
        // massEraseBoundaryVersion, for example a device at boundary minus one and a package at
        // the boundary.
        const bool massErase = deviceVersion == 0 || deviceAbove != packageAbove;
        if (massErase && !dfuPackage.hasBootloaderAt(bootloaderAddress)) {
            qCCritical(catKestil)
                << "Cross-boundary flash refused: BIN_MULTI image with bootloader segment "
                   "required. Use a full BIN_MULTI image to cross 6.0.0.";
            abortUpdate(bootloaderRequired);
            return;
        }
        // Stops the wait first, so the poll timer no longer re-runs the step during flashing;
        // updatePending stays set until onDfuStatusChanged sees completion or failure.
        stopDfuWait();
        dfuDetecter->launchUpdate(dfuPackage, massErase);
        return;
    }

    // Waiting for the DFU device.
    if (dfuWaitClock.isValid() && dfuWaitClock.elapsed() > dfuWaitLimitMs) {
        abortUpdate(dfuTimeout.arg(dfuWaitLimitMs / 1000));
        return;
    }
    if (!dfuWaitTimer->isActive())
        dfuWaitTimer->start(dfuWaitPollMs);
    qCDebug(catKestil).noquote()
        << QStringLiteral("Waiting for DFU mode (detected: %1, elapsed: %2 ms / %3 ms)")
               .arg(dfuDetecter->isDetected() ? 1 : 0)
               .arg(dfuWaitClock.isValid() ? dfuWaitClock.elapsed() : 0)
               .arg(dfuWaitLimitMs);
    // Not forced, since this runs on every poll and would otherwise signal each time even when
    // nothing changed.
    recomputeState(false);
}

// Clears the update state before emitting updateFailed, so a slot that starts a new update begins
// from a clean state.
void Kestil::abortUpdate(const QString &reason)
{
    qCCritical(catKestil) << "Firmware update aborted:" << reason;
    stopDfuWait();
    updateForce = false;
    updatePending = false;
    emit updateFailed(reason);
    recomputeState(true);
}

void Kestil::stopDfuWait()
{
    if (dfuWaitTimer)
        dfuWaitTimer->stop();
    dfuWaitClock.invalidate();
    dfuRequested = false;
}

// Timer slot: stops the wait once no update is pending, otherwise re-runs the step with the force
// flag stored when DFU was first requested.
void Kestil::onDfuWaitPoll()
{
    if (!updatePending) {
        stopDfuWait();
        return;
    }
    runUpdateStep(updateForce);
}

// Completion or failure ends the update and reports the result through dfuFlashingChange; any
// other state change only refreshes the state, and a DFU device appearing during a pending update
// continues it at once instead of waiting for the next poll.
void Kestil::onDfuStatusChanged()
{
    if (!dfuDetecter)
        return;
    const DFUdetecter::DFU_DEVICE_STATE s = dfuDetecter->state();
    qCDebug(catKestil) << "DFU status changed:" << enumName(s);
    if (s == DFUdetecter::DFU_FLASHING_COMPLETED || s == DFUdetecter::DFU_FLASHING_FAILED) {
        const bool completed = s == DFUdetecter::DFU_FLASHING_COMPLETED;
        qCDebug(catKestil).noquote()
            << (completed ? "Event = DFU_FLASHING_COMPLETED" : "Event = DFU_FLASHING_FAILED");
        stopDfuWait();
        updateForce = false;
        updatePending = false;
        emit dfuFlashingChange(completed);
        recomputeState(true);
        return;
    }
    recomputeState(true);
    if (s == DFUdetecter::CONNECTED && updatePending)
        updateKestil(updateForce);
}

// Goes straight to the link: the device acts on it without a reply, so it must not hold the
// command queue.
void Kestil::setDeviceInDFUMode()
{
    // Without a MIDI manager nothing is sent; the update then waits until a DFU device appears or
    // the limit passes.
    if (!midiManager)
        return;
    QByteArray request;
    // The message starts with the system-exclusive status byte, followed by the command byte and
    // the four guard bytes.
    request.append(char(0xF0));
    request.append(char(dfuRequestCommand));
    request.append(dfuGuardPattern());
    midiManager->sendMidiMessage(request);
}
