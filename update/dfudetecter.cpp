/*
 * Wraps a CubeProgrammerController and turns its signals into a single state, announced through
 * dfuStatusChange. launch initialises and starts the controller and, on Windows, a periodic driver
 * check; launchUpdate starts a flash and arms a single-shot watchdog that each progress or phase
 * signal restarts. endFlash stops the watchdog, sets the result state and sets flashEnded, so the
 * next device added or removed signal moves the state back to CONNECTED or DISCONNECTED.
 */
#include "dfudetecter.h"

#include "cubeprogrammercontroller.h"
#include "windriverinstaller.h"
#include "windriverplatform.h"

#include <QTimer>

Q_LOGGING_CATEGORY(catDFU, "dfuDetecter")

namespace {
const QString initFailedDefault = QStringLiteral("CubeProgrammer initialisation failed");
const QString flashTimedOut = QStringLiteral("Flash timed out");
} // namespace

// The controller and both timers are children, freed with this object.
DFUdetecter::DFUdetecter(QObject *parent)
    : QObject(parent), controller(new CubeProgrammerController(this)), watchdog(new QTimer(this)),
      driverCheckTimer(new QTimer(this))
{
    watchdog->setSingleShot(true);
    connect(watchdog, &QTimer::timeout, this, &DFUdetecter::onFlashWatchdog);
    // The timer is only configured here; launch starts it, and only on a supported platform.
    driverCheckTimer->setInterval(driverCheckIntervalMs);
    connect(driverCheckTimer, &QTimer::timeout, this, &DFUdetecter::onDriverCheck);

    connect(controller, &CubeProgrammerController::deviceAdded, this, &DFUdetecter::onDeviceAdded);
    connect(controller, &CubeProgrammerController::deviceRemoved, this,
            &DFUdetecter::onDeviceRemoved);
    connect(controller, &CubeProgrammerController::flashComplete, this,
            &DFUdetecter::onFlashComplete);
    connect(controller, &CubeProgrammerController::flashProgress, this,
            &DFUdetecter::onFlashProgress);
    connect(controller, &CubeProgrammerController::flashPhase, this, &DFUdetecter::onFlashPhase);
}

bool DFUdetecter::launch()
{
    if (controller->initialize()) {
        controller->start();
        available = true;
        if (WinDriverInstaller::isSupportedPlatform())
            driverCheckTimer->start();
        return true;
    }
    // Falls back to a fixed text when the controller left no message.
    const QString reason =
        controller->lastError.isEmpty() ? initFailedDefault : controller->lastError;
    qCCritical(catDFU) << "CubeProgrammerController failed to initialize:" << reason;
    available = false;
    emit initializationFailed(reason);
    return false;
}

void DFUdetecter::launchUpdate(const FirmwarePackage &package, bool massErase)
{
    if (!controller->startFlash(package, massErase)) {
        // The worker still lists a device that is present; forget it so the next poll reports
        // it again, or it stays unseen until it is replugged.
        endFlash(DFU_FLASHING_FAILED);
        return;
    }
    // The state is set before the watchdog is armed; each progress or phase signal from the flash
    // restarts it.
    setState(DFU_FLASHING);
    kickWatchdog();
}

void DFUdetecter::stop()
{
    driverCheckTimer->stop();
    controller->stop();
}

void DFUdetecter::setState(DFU_DEVICE_STATE newState)
{
    // Emitted on every call, even when the state does not change.
    deviceState = newState;
    emit dfuStatusChange();
}

void DFUdetecter::kickWatchdog()
{
    // Starting a running single-shot timer restarts it, so each call pushes the deadline a full
    // interval forward.
    watchdog->start(watchdogIntervalMs);
}

void DFUdetecter::endFlash(DFU_DEVICE_STATE result)
{
    watchdog->stop();
    flashEnded = true;
    setState(result);
    // The worker forgets its devices, so a device that is still attached is reported as added
    // again.
    controller->rearmDetection();
}

void DFUdetecter::onDeviceAdded()
{
    // After a flash, the next sighting replaces whatever result state was left; otherwise only
    // DISCONNECTED moves to CONNECTED, so a running flash's state is kept.
    if (flashEnded || deviceState == DISCONNECTED) {
        flashEnded = false;
        setState(CONNECTED);
    }
}

void DFUdetecter::onDeviceRemoved()
{
    // After a flash, a removal always ends in DISCONNECTED; otherwise only CONNECTED is moved, so
    // a running flash's state is kept.
    if (flashEnded) {
        flashEnded = false;
        setState(DISCONNECTED);
    } else if (deviceState == CONNECTED) {
        setState(DISCONNECTED);
    }
}

void DFUdetecter::onFlashComplete(bool success, QString errorMessage)
{
    Q_UNUSED(errorMessage); // the controller logged it; the owner learns only the outcome
    endFlash(success ? DFU_FLASHING_COMPLETED : DFU_FLASHING_FAILED);
}

void DFUdetecter::onFlashProgress(int written, int total)
{
    kickWatchdog();
    emit flashProgress(written, total);
}

void DFUdetecter::onFlashPhase(QString phase)
{
    kickWatchdog();
    emit flashPhase(phase);
}

void DFUdetecter::onFlashWatchdog()
{
    // A timer that fires after the flash has ended does nothing.
    if (deviceState != DFU_FLASHING)
        return;
    qCCritical(catDFU) << "Flash made no progress for" << watchdogIntervalMs
                       << "ms — declaring it failed";
    // On success the controller has already reported the failed flash through onFlashComplete.
    if (controller->abortFlash(flashTimedOut))
        return;
    // Reached when the controller had no flash running, so no flashComplete will come and this
    // ends the flash itself.
    endFlash(DFU_FLASHING_FAILED);
}

void DFUdetecter::onDriverCheck()
{
    // No check runs during a flash, so the counts carry over from before it.
    if (deviceState == DFU_FLASHING)
        return;
    // A platform set with setDriverPlatform takes the place of the system.
    const int driverState = driverPlatform ? WinDriverInstaller::dfuDeviceState(*driverPlatform)
                                           : WinDriverInstaller::dfuDeviceState();
    if (driverState != WinDriverInstaller::DFU_DRIVER_MISSING) {
        missingCount = 0;
        missingReported = false;
        return;
    }
    // The count stops at driverMissingChecks. Example with 2: the first missing check counts 1 and
    // returns, the second reaches 2 and emits, and later ones return until a check finds another
    // state.
    if (missingCount < driverMissingChecks)
        ++missingCount;
    if (missingCount < driverMissingChecks || missingReported)
        return;
    missingReported = true;
    qCWarning(catDFU) << "DFU device present but no driver is bound to it";
    emit driverMissing();
}
