/*
 * Runs the main window's firmware update flow: choosing and loading a firmware file, starting the
 * update, showing flash progress and reporting how it ended. loadFile accepts a .kbf package
 * unpacked by FileManager or a raw .bin image, hands it to the device object, and records the file
 * name and version for updateUX. onClick_updateDevice saves the serial number and date code and
 * sets restoreSerialPending before starting, and the refresh code reads these to put the serial
 * back afterwards. Result, abort and unavailability boxes are queued. A device in DFU mode without
 * a driver gets an offer to install the bundled one, and dfuUnavailableShown and
 * driverPromptActive stop those notices from repeating.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "filemanager.h"
#include "kestil.h"
#include "windriverinstaller.h"
#include "windriverplatform.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
const QString browseCaption = QStringLiteral("Open Binary");
// The filter only narrows the dialog. The chosen file's suffix decides how it is loaded.
const QString browseFilter =
    QStringLiteral("Kestil Binary File (*.kbf);;Raw Firmware Image (*.bin)");
const QString packageSuffix = QStringLiteral("kbf");
const QString rawImageSuffix = QStringLiteral("bin");
constexpr int percentScale = 100;
// Reasons are escaped before their newlines become this tag, so any markup inside a reason shows
// as plain text.
const QString lineBreak = QStringLiteral("<br>");

const QString notLoadedTitle = QStringLiteral("Firmware not loaded");
// %1 takes the escaped file name and %2 the escaped reason.
const QString notLoadedText =
    QStringLiteral("<p align='center'>The file %1 could not be loaded.<br>%2</p>");
const QString wrongSuffixReason =
    QStringLiteral("Only Kestil packages (.kbf) and raw firmware images (.bin) can be loaded.");
const QString unreadableReason = QStringLiteral("The file cannot be opened.");
const QString emptyImageReason = QStringLiteral("The file is empty.");
const QString emptyPackageReason = QStringLiteral("The package holds no firmware to write.");

const QString successTitle = QStringLiteral("Success");
const QString successText = QStringLiteral("Firmware update succeeded");
const QString failedTitle = QStringLiteral("Firmware update failed");
const QString flashFailedText = QStringLiteral(
    "<p align='center'>Firmware update failed! <br>Check for the recommended configuration on our "
    "website. <br>Resume your Kestil operation by plugging out/in the USB</p>");
const QString abortedText = QStringLiteral("<p align='center'>%1</p>");
const QString unavailableTitle = QStringLiteral("Firmware update unavailable");
const QString unavailableText =
    QStringLiteral("<p align='center'>The USB update system could not be started, so firmware "
                   "updates are disabled.<br>%1</p>");

const QString driverMissingTitle = QStringLiteral("Driver missing");
const QString driverMissingText = QStringLiteral(
    "<p align='center'>The Kestil is in update mode but the USB driver it needs is not installed, "
    "and the bundled driver could not be found.<br>Please reinstall the Configurator, then plug "
    "the Kestil back in.</p>");
const QString driverRequiredTitle = QStringLiteral("Driver required");
const QString driverRequiredText = QStringLiteral(
    "<p align='center'>The Kestil is in update mode but Windows has no driver for it yet, so the "
    "firmware cannot be updated.<br>Install it now?<br>Windows will ask you for administrator "
    "rights.</p>");
const QString driverInstalledTitle = QStringLiteral("Driver installed");
const QString driverInstalledText =
    QStringLiteral("<p align='center'>The driver has been installed.<br>If the Kestil is still "
                   "not detected, unplug it and plug it back in.</p>");
const QString driverRebootText =
    QStringLiteral("<p align='center'>The driver has been installed.<br>Please restart your "
                   "computer to complete the installation.</p>");
const QString driverFailedTitle = QStringLiteral("Driver installation failed");
const QString driverFailedText =
    QStringLiteral("<p align='center'>The driver could not be installed.<br>%1</p>");
} // namespace

void MainWindow::onClick_browseFile()
{
    const QString path =
        chooseFile(FileDialogKind::Open, browseCaption, lastDirectory, browseFilter);
    // Cancelling the dialog leaves both the last directory and the loaded file unchanged.
    if (path.isEmpty())
        return;
    lastDirectory = QFileInfo(path).absolutePath();
    loadFile(path);
}

// Loads a package or a raw image for the next update. A file that cannot be used is refused
// with its reason, and the file loaded before stays loaded.
bool MainWindow::loadFile(const QString &path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix();
    // Logs and shows the reason, then returns false, so every refusing branch can simply return
    // through it.
    const auto refuse = [&](const QString &reason) {
        qWarning() << "Firmware file not loaded:" << path << reason;
        popMessageBox(notLoadedTitle, notLoadedText.arg(escaped(info.fileName()), escaped(reason)),
                      QMessageBox::Warning, QMessageBox::Ok);
        return false;
    };

    int version = 0;
    // The comparison ignores case, so FIRMWARE.KBF also counts as a package.
    if (suffix.compare(packageSuffix, Qt::CaseInsensitive) == 0) {
        QJsonDocument manifest;
        FirmwarePackage package;
        QString reason;
        if (!FileManager::unmergeFiles(path, manifest, package, false, &reason))
            return refuse(reason);
        // Flashing nothing could still erase the device.
        if (package.totalSize() <= 0)
            return refuse(emptyPackageReason);
        // A missing or non-integer version field yields 0, which the refresh treats as unknown.
        // Raw images also keep version 0.
        version = manifest.object().value(QStringLiteral("version")).toInt(0);
        kestil->setDFUPackage(package);
    } else if (suffix.compare(rawImageSuffix, Qt::CaseInsensitive) == 0) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            qWarning() << "Cannot open file:" << path;
            return refuse(unreadableReason);
        }
        const QByteArray image = file.readAll();
        file.close();
        if (image.isEmpty())
            return refuse(emptyImageReason);
        kestil->setDFUBinary(image);
    } else {
        // Anything else (an Intel HEX text, say) would be written to the flash byte for byte.
        return refuse(wrongSuffixReason);
    }

    // These are set only after the data has been passed to the device object, so a refused file
    // never replaces the one loaded before.
    firmwareLoaded = true;
    loadedFileName = info.fileName();
    loadedFirmwareVersion = version;
    updateUX();
    return true;
}

void MainWindow::onClick_updateDevice()
{
    // Saved before the update starts, since flashing may erase them. updateUX writes them back
    // once the device reports a hardware version again.
    savedSerialNumber = kestilData->serialNumber;
    savedDateCode = kestilData->dateCode;
    restoreSerialPending = true;
    kestil->updateKestil(false);
}

void MainWindow::onDFUFlashProgress(int written, int total)
{
    // A zero or negative total gives no percentage, and the bar stays as it is.
    if (total <= 0)
        return;
    // The 64-bit product keeps written times 100 from overflowing on large images, and the bound
    // holds 0 to 100 even if written passes total. For example, 150000 of 300000 gives 50.
    const qint64 percent =
        qBound(qint64(0), qint64(written) * percentScale / total, qint64(percentScale));
    ui->progressBar->setValue(int(percent));
    ui->label_flashPercent->setText(QString::number(percent) + QLatin1Char('%'));
}

// The result, abort and unavailability boxes are posted, so that the device object and the
// detector finish their state change before a modal box opens.
void MainWindow::onDFUupdate(bool result)
{
    QMetaObject::invokeMethod(
        this,
        [this, result] {
            if (result)
                popMessageBox(successTitle, successText, QMessageBox::Information, QMessageBox::Ok);
            else
                popMessageBox(failedTitle, flashFailedText, QMessageBox::Warning, QMessageBox::Ok);
        },
        Qt::QueuedConnection);
}

void MainWindow::onUpdateFailed(QString reason)
{
    // An aborted update drops the pending restore, so the saved serial number is never written
    // afterwards.
    restoreSerialPending = false;
    // A reason's line breaks show as such.
    const QString text = abortedText.arg(escaped(reason).replace(QLatin1Char('\n'), lineBreak));
    QMetaObject::invokeMethod(
        this,
        [this, text] { popMessageBox(failedTitle, text, QMessageBox::Warning, QMessageBox::Ok); },
        Qt::QueuedConnection);
}

void MainWindow::onDFUUnavailable(QString reason)
{
    // Only the first report per window shows a box. Later reports return here without being
    // logged.
    if (dfuUnavailableShown)
        return;
    dfuUnavailableShown = true;
    qCritical() << "DFU support unavailable:" << reason;
    const QString text = unavailableText.arg(escaped(reason).replace(QLatin1Char('\n'), lineBreak));
    QMetaObject::invokeMethod(
        this,
        [this, text] {
            popMessageBox(unavailableTitle, text, QMessageBox::Warning, QMessageBox::Ok);
        },
        Qt::QueuedConnection);
}

// Offers to install the bundled driver for a device in DFU mode that has none. The question
// opens inside the report; a refusal lets the next report ask again.
void MainWindow::onDfuDriverMissing()
{
    // When driverPlatform is set it is used as supported, and the installer's own platform check
    // is skipped.
    const bool supported = driverPlatform || WinDriverInstaller::isSupportedPlatform();
    if (!supported || driverPromptActive)
        return;
    // Set before any box opens, so reports arriving while a modal box runs its event loop return
    // at once.
    driverPromptActive = true;
    WinDriverPlatform &platform = driverPlatform ? *driverPlatform : WinDriverPlatform::system();

    if (WinDriverInstaller::driverPackagePath(platform).isEmpty()) {
        qCritical() << "DFU driver missing and no bundled package to install";
        popMessageBox(driverMissingTitle, driverMissingText, QMessageBox::Warning, QMessageBox::Ok);
        // The flag stays set here, so the missing-package box appears only once.
        return;
    }
    if (popMessageBox(driverRequiredTitle, driverRequiredText, QMessageBox::Question,
                      QMessageBox::Yes | QMessageBox::No) != QMessageBox::Yes) {
        driverPromptActive = false;
        return;
    }

    QString error;
    // After success, reboot or failure the flag stays set and no further prompts appear. Only a
    // cancel, like a No above, lets the next report ask again.
    switch (WinDriverInstaller::installDriver(platform, error)) {
    case WinDriverInstaller::INSTALL_OK:
        popMessageBox(driverInstalledTitle, driverInstalledText, QMessageBox::Information,
                      QMessageBox::Ok);
        break;
    case WinDriverInstaller::INSTALL_OK_REBOOT:
        popMessageBox(driverInstalledTitle, driverRebootText, QMessageBox::Information,
                      QMessageBox::Ok);
        break;
    case WinDriverInstaller::INSTALL_CANCELLED:
        driverPromptActive = false;
        break;
    default:
        qCritical() << "DFU driver installation failed:" << error;
        popMessageBox(driverFailedTitle, driverFailedText.arg(escaped(error)), QMessageBox::Warning,
                      QMessageBox::Ok);
        break;
    }
}
