#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

class WinDriverPlatform;

// Finds whether a DFU device lacks its Windows driver, where the shipped driver package lies,
// and installs it with administrator rights. Static functions only; every call asks the
// system afresh.
class WinDriverInstaller
{
    Q_DECLARE_TR_FUNCTIONS(WinDriverInstaller)

public:
    enum DFU_DRIVER_STATE {
        DFU_NOT_PRESENT = 0,
        DFU_DRIVER_OK = 1,
        DFU_DRIVER_MISSING = 2,
    };

    enum INSTALL_RESULT {
        INSTALL_OK = 0,
        INSTALL_OK_REBOOT = 1,
        INSTALL_NO_PACKAGE = 2,
        INSTALL_CANCELLED = 3,
        INSTALL_FAILED = 4,
    };

    // True only where a DFU device needs a driver installed (Windows).
    static bool isSupportedPlatform();
    static int dfuDeviceState();
    static QString driverPackagePath();
    // Fills `errorText` on failure; leaves it alone on INSTALL_OK and INSTALL_OK_REBOOT.
    static int installDriver(QString &errorText);

    // The same operations against a given platform.
    static int dfuDeviceState(WinDriverPlatform &platform);
    static QString driverPackagePath(WinDriverPlatform &platform);
    static QString driverPackagePath(WinDriverPlatform &platform, bool searchAboveAppFolder);
    static int installDriver(WinDriverPlatform &platform, QString &errorText);

    // The places looked into, in order. The folders above the application folder lie outside
    // an installation and may be writable by anyone, so they count only in developer builds.
    static QStringList driverPackageCandidates(const QString &appFolder, bool searchAboveAppFolder);
    static bool developerDriverSearch();
};
