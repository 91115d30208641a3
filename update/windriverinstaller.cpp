/*
 * Finds the DFU boot loader among the present USB devices and tells whether it lacks a driver,
 * locates the bundled driver package, and installs it with pnputil as administrator. Each
 * operation that touches the system has a form taking a WinDriverPlatform, through which all
 * system access goes, and a form that passes WinDriverPlatform::system(), so tests can supply
 * their own platform. installDriver resolves the package first, then starts the tool, waits for it
 * and reads its exit code.
 */
#include "windriverinstaller.h"

#include "windriverplatform.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

namespace {

Q_LOGGING_CATEGORY(catDriver, "driverInstaller")

// The microcontroller's DFU boot loader, USB 0483:DF11.
const QString dfuIdPrefix = QStringLiteral("USB\\VID_0483&PID_DF11");
// Compared against the platform's status bits and problem code; only these two problem codes count
// as a missing driver.
constexpr std::uint32_t statusHasProblem = 0x400;
constexpr std::uint32_t problemNotConfigured = 1;
constexpr std::uint32_t problemFailedInstall = 28;

// Paths relative to the executable's folder, tried in this order; the first that exists is used.
const char *const candidatesInInstallation[] = {
    "/drivers/stm32_dfu/STM32Bootloader.inf",
    "/../drivers/stm32_dfu/STM32Bootloader.inf",
    "/../drivers/win/stm32_dfu/STM32Bootloader.inf",
};
// Searched only when the caller asks, which by default follows developerDriverSearch.
const char *const candidatesAboveAppFolder[] = {
    "/../../drivers/win/stm32_dfu/STM32Bootloader.inf",
    "/../../../drivers/win/stm32_dfu/STM32Bootloader.inf",
};

// Used only when the platform reports no Windows folder.
const QString defaultWindowsFolder = QStringLiteral("C:/Windows");
constexpr std::uint32_t errorCancelled = 1223;
// Two minutes before installDriver stops waiting for the tool.
constexpr std::uint32_t installWaitMs = 120000;
// What the exit code reads as when the system cannot tell it.
constexpr std::uint32_t unknownExitCode = 4294967295u;
constexpr std::uint32_t exitRebootNeeded = 3010;

} // namespace

bool WinDriverInstaller::isSupportedPlatform()
{
#ifdef _WIN32
    return true;
#else
    return false;
#endif
}

// Decided at build time by the KESTIL_DEV_DRIVER_SEARCH define.
bool WinDriverInstaller::developerDriverSearch()
{
#ifdef KESTIL_DEV_DRIVER_SEARCH
    return true;
#else
    return false;
#endif
}

int WinDriverInstaller::dfuDeviceState()
{
    return dfuDeviceState(WinDriverPlatform::system());
}

QString WinDriverInstaller::driverPackagePath()
{
    return driverPackagePath(WinDriverPlatform::system());
}

int WinDriverInstaller::installDriver(QString &errorText)
{
    return installDriver(WinDriverPlatform::system(), errorText);
}

int WinDriverInstaller::dfuDeviceState(WinDriverPlatform &platform)
{
    std::vector<std::wstring> ids;
    // A failed enumeration counts as no device, not as an error.
    if (!platform.presentUsbDeviceIds(ids))
        return DFU_NOT_PRESENT;

    QString dfuId;
    for (const std::wstring &id : ids) {
        const QString text = QString::fromStdWString(id);
        // A case-insensitive prefix match; only the first matching id is examined.
        if (text.startsWith(dfuIdPrefix, Qt::CaseInsensitive)) {
            dfuId = text;
            break;
        }
    }
    if (dfuId.isEmpty())
        return DFU_NOT_PRESENT;

    const WinDriverPlatform::DeviceStatus status = platform.deviceStatus(dfuId.toStdWString());
    using Query = WinDriverPlatform::DeviceStatus::Query;
    // Every failed query reads as DFU_NOT_PRESENT; only a locate failure is logged.
    if (status.query == Query::LocateFailed) {
        qCDebug(catDriver) << "CM_Locate_DevNodeW failed for" << dfuId << "result" << status.result;
        return DFU_NOT_PRESENT;
    }
    if (status.query != Query::Ok)
        return DFU_NOT_PRESENT;

    // Both the problem bit and one of the two codes are needed; a problem with any other code
    // reads as DFU_DRIVER_OK.
    if ((status.statusBits & statusHasProblem) && (status.problemCode == problemFailedInstall ||
                                                   status.problemCode == problemNotConfigured)) {
        qCDebug(catDriver) << "DFU device present without a driver, problem code"
                           << status.problemCode;
        return DFU_DRIVER_MISSING;
    }
    return DFU_DRIVER_OK;
}

QStringList WinDriverInstaller::driverPackageCandidates(const QString &appFolder,
                                                        bool searchAboveAppFolder)
{
    // The paths inside the installation always come first.
    QStringList candidates;
    for (const char *relative : candidatesInInstallation)
        candidates << appFolder + QLatin1String(relative);
    if (searchAboveAppFolder) {
        for (const char *relative : candidatesAboveAppFolder)
            candidates << appFolder + QLatin1String(relative);
    }
    return candidates;
}

QString WinDriverInstaller::driverPackagePath(WinDriverPlatform &platform)
{
    return driverPackagePath(platform, developerDriverSearch());
}

QString WinDriverInstaller::driverPackagePath(WinDriverPlatform &platform,
                                              bool searchAboveAppFolder)
{
    // Separators are normalised to '/' so the relative candidates join cleanly.
    const QString appFolder =
        QDir::fromNativeSeparators(QString::fromStdWString(platform.executableFolder()));
    const QStringList candidates = driverPackageCandidates(appFolder, searchAboveAppFolder);
    for (const QString &candidate : candidates) {
        // Example: with the folder C:/Kestil/bin, the candidate
        // "/../drivers/stm32_dfu/STM32Bootloader.inf" is returned as
        // C:\Kestil\drivers\stm32_dfu\STM32Bootloader.inf.
        if (QFileInfo::exists(candidate))
            return QDir::toNativeSeparators(
                QDir::cleanPath(QFileInfo(candidate).absoluteFilePath()));
    }
    qCWarning(catDriver) << "Bundled driver package not found, looked into" << candidates;
    // An empty result means that no candidate exists.
    return QString();
}

int WinDriverInstaller::installDriver(WinDriverPlatform &platform, QString &errorText)
{
    const QString package = driverPackagePath(platform);
    if (package.isEmpty()) {
        errorText = tr("The driver package was not found next to the application.");
        return INSTALL_NO_PACKAGE;
    }

    // The tool runs as administrator, so its folder comes from the system, never from the
    // environment.
    QString windowsFolder =
        QDir::fromNativeSeparators(QString::fromStdWString(platform.windowsFolder()));
    if (windowsFolder.isEmpty())
        windowsFolder = defaultWindowsFolder;
    // A 32-bit program reaches the 64-bit tool only through "sysnative".
    QString tool = windowsFolder + QStringLiteral("/sysnative/pnputil.exe");
    // Falls back to System32 when there is no sysnative folder, as in a 64-bit process.
    if (!QFileInfo::exists(tool))
        tool = windowsFolder + QStringLiteral("/System32/pnputil.exe");
    tool = QDir::toNativeSeparators(tool);
    // The package path is quoted so that spaces in it survive.
    const QString arguments = QStringLiteral("/add-driver \"%1\" /install").arg(package);

    qCInfo(catDriver) << "Installing driver:" << tool << arguments;

    WinDriverPlatform::ProcessHandle process = nullptr;
    std::uint32_t startError = 0;
    // startError is read only when the start fails.
    if (!platform.startElevated(tool.toStdWString(), arguments.toStdWString(), process,
                                startError)) {
        if (startError == errorCancelled) {
            qCInfo(catDriver) << "Driver installation cancelled by the user";
            errorText = tr("Installation cancelled.");
            return INSTALL_CANCELLED;
        }
        qCWarning(catDriver) << "ShellExecuteEx failed, error" << startError;
        errorText = tr("Could not start the driver installer (error %1).").arg(startError);
        return INSTALL_FAILED;
    }

    // Any wait result other than TimedOut goes on to read the exit code.
    if (platform.waitForExit(process, installWaitMs) == WinDriverPlatform::WaitResult::TimedOut) {
        qCWarning(catDriver) << "pnputil did not finish in time";
        // The tool keeps running; only our handle on it goes.
        platform.closeProcess(process);
        errorText = tr("The driver installer did not finish in time.");
        return INSTALL_FAILED;
    }

    std::uint32_t exitCode = unknownExitCode;
    // A failed read leaves unknownExitCode, which falls through to INSTALL_FAILED with that number
    // in the text.
    if (!platform.exitCode(process, exitCode))
        exitCode = unknownExitCode;
    // From here on the handle is closed on every path.
    platform.closeProcess(process);
    qCInfo(catDriver) << "pnputil exited with code" << exitCode;

    // errorText is left untouched on both successful outcomes.
    if (exitCode == 0)
        return INSTALL_OK;
    if (exitCode == exitRebootNeeded)
        return INSTALL_OK_REBOOT;
    errorText = tr("The driver installer reported the error %1.").arg(exitCode);
    return INSTALL_FAILED;
}
