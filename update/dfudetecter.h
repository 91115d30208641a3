#pragma once

#include "kestilrecords.h"

#include <QLoggingCategory>
#include <QObject>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(catDFU)

class CubeProgrammerController;
class QTimer;
class WinDriverPlatform;

// What the device object sees of the firmware update machinery: whether the microcontroller's
// DFU boot loader is present, being flashed, or has just been flashed. Starts the programming
// library, guards a running flash with a watchdog and watches for a DFU device without a driver.
// Everything runs on the GUI thread.
class DFUdetecter : public QObject
{
    Q_OBJECT

public:
    enum DFU_DEVICE_STATE {
        DISCONNECTED = 0,
        CONNECTED = 1,
        DFU_FLASHING = 2,
        DFU_FLASHING_COMPLETED = 3,
        DFU_FLASHING_FAILED = 4,
    };
    Q_ENUM(DFU_DEVICE_STATE)

    // A flash that reports neither progress nor a phase for this long is declared failed.
    static constexpr int flashWatchdogMs = 60000;
    static constexpr int driverCheckIntervalMs = 2000;
    // Consecutive checks that must find the device without a driver before it is reported.
    static constexpr int driverMissingChecks = 2;

    explicit DFUdetecter(QObject *parent = nullptr);

    bool launch();
    void launchUpdate(const FirmwarePackage &package, bool massErase);
    bool isDetected() const { return m_state != DISCONNECTED; }
    void stop();

    DFU_DEVICE_STATE state() const { return m_state; }
    bool isAvailable() const { return available; }

    void setState(DFU_DEVICE_STATE newState);
    void kickWatchdog();

    // Tests shorten the watchdog and put their own system under the driver check.
    void setWatchdogInterval(int ms) { watchdogIntervalMs = ms; }
    int watchdogInterval() const { return watchdogIntervalMs; }
    void setDriverPlatform(WinDriverPlatform *platform) { driverPlatform = platform; }

signals:
    void dfuStatusChange();
    void flashProgress(int written, int total);
    void flashPhase(QString phase);
    void initializationFailed(QString reason);
    void driverMissing();

private slots:
    void onDeviceAdded();
    void onDeviceRemoved();
    void onFlashComplete(bool success, QString errorMessage);
    void onFlashProgress(int written, int total);
    void onFlashPhase(QString phase);
    void onFlashWatchdog();
    void onDriverCheck();

private:
    // A flash ended (or was refused): the device, if still present, is to be reported again.
    void endFlash(DFU_DEVICE_STATE result);

    CubeProgrammerController *controller = nullptr;
    QTimer *watchdog = nullptr;
    QTimer *driverCheckTimer = nullptr;
    int missingCount = 0;
    bool missingReported = false;
    DFU_DEVICE_STATE m_state = DISCONNECTED;
    bool flashEnded = false;
    bool available = false;
    int watchdogIntervalMs = flashWatchdogMs;
    WinDriverPlatform *driverPlatform = nullptr;
};
