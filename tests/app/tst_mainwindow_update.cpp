// The Update page of the real main window without a device: loading firmware files through the
// file dialog, the progress display, the posted result boxes and the missing-driver question,
// whose installer works on a fake platform (Linux needs no driver of its own).
#include "kestil.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "utils.h"
#include "windowfixture.h"
#include "windriverplatform.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// The address the single segment of every load, package or raw image, is expected to sit at.
constexpr quint32 imageAddress = 0x08000000;
// Title of the warning box that reports a refused file.
const QString notLoaded = QStringLiteral("Firmware not loaded");
// Refusal reason shared by every row whose suffix is neither .kbf nor .bin, case aside.
const QString onlyKbfAndBin =
    QStringLiteral("Only Kestil packages (.kbf) and raw firmware images (.bin) can be loaded.");

// Deterministic filler whose byte i is (i * 29 + seed) & 0xFF; with seed 3, byte 1 is 32 and byte
// 9 is 264 & 0xFF = 8, so different seeds tell an earlier load from a later one.
QByteArray image(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 29 + seed) & 0xFF);
    return bytes;
}

// A single-image package: manifest length, manifest, image. crc -1: the image's own.
QByteArray packageBytes(int version, const QByteArray &firmware, qint64 crc = -1)
{
    // The CRC goes in as a double because JSON numbers are doubles, and every quint32 fits one
    // exactly; passing 1234 gives a manifest that disagrees with the image.
    const QJsonObject manifest{{"version", version},
                               {"type", "official"},
                               {"crc", double(crc < 0 ? calculateCRC32(firmware) : quint32(crc))}};
    const QByteArray json = QJsonDocument(manifest).toJson(QJsonDocument::Compact);
    // Four-byte big-endian manifest length, then the compact JSON, then the raw image; a 50-byte
    // manifest gives the prefix 00 00 00 32.
    char length[4];
    qToBigEndian<qint32>(qint32(json.size()), length);
    return QByteArray(length, 4) + json + firmware;
}

// The expected text of a refusal box; the caller escapes the file name, while the reason is
// inserted untouched.
QString notLoadedText(const QString &escapedName, const QString &reason)
{
    return QStringLiteral("<p align='center'>The file %1 could not be loaded.<br>%2</p>")
        .arg(escapedName, reason);
}

// Stands in for the operating system under the driver installer.
class FakePlatform : public WinDriverPlatform
{
public:
    // The executable's folder, one answer per question; the last one repeats.
    QStringList folders;
    // What startElevated returns; false makes the installer fail to launch.
    bool startOk = true;
    // The error reported alongside a failed or successful start.
    std::uint32_t startError = 0;
    // The exit code every exitCode call hands back.
    std::uint32_t code = 0;
    // Counts startElevated calls, so a row can prove the installer was or was not launched.
    int starts = 0;

    // No USB devices are ever reported present, and each device status is default-constructed.
    bool presentUsbDeviceIds(std::vector<std::wstring> &) override { return false; }
    DeviceStatus deviceStatus(const std::wstring &) override { return {}; }
    std::wstring executableFolder() override
    {
        // takeFirst only while more than one folder is queued, so the last one repeats; an empty
        // list yields an empty path through value(0).
        const QString folder = folders.size() > 1 ? folders.takeFirst() : folders.value(0);
        return folder.toStdWString();
    }
    std::wstring windowsFolder() override { return L"C:/Windows"; }
    bool startElevated(const std::wstring &, const std::wstring &, ProcessHandle &process,
                       std::uint32_t &error) override
    {
        ++starts;
        // Any non-null handle will do, since the other process calls here ignore it.
        process = this;
        error = startError;
        return startOk;
    }
    // The installer exits at once, and its exit code is always readable.
    WaitResult waitForExit(ProcessHandle, std::uint32_t) override { return WaitResult::Exited; }
    bool exitCode(ProcessHandle, std::uint32_t &out) override
    {
        out = code;
        return true;
    }
    void closeProcess(ProcessHandle) override {}
};

// One value per row of driverFlow, each choosing how the fake platform and the question's answer
// behave.
enum class DriverCase {
    NoPackage,
    No,
    Installed,
    Reboot,
    Declined,
    ToolFailed,
    PackageGone,
    CannotStart
};

} // namespace

// Lets DriverCase be a QTest data column and be fetched with QFETCH.
Q_DECLARE_METATYPE(DriverCase)

class TestMainWindowUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadFile_data();
    void loadFile();
    void browseCancelledChangesNothing();
    void progress_data();
    void progress();
    void postedBoxes_data();
    void postedBoxes();
    void unavailableShownOncePerRun();
    void driverFlow_data();
    void driverFlow();
    void noDriverQuestionOffWindows();

private:
    // The shared temporary folder lives for the whole test case, so a later row with the same name
    // overwrites the file; a failed open or short write aborts the run at once.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = folder.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a test file");
        return path;
    }
    // Chooses the file in the Update page's file dialog.
    void browse(const QString &path)
    {
        // The answer is queued before the click so the fixture's file dialog can return it; with
        // nothing queued the dialog counts as cancelled.
        fixture->fileAnswers << path;
        QTest::mouseClick(ui->push_browse, Qt::LeftButton);
    }

    // Created once in initTestCase; its make and destroy give each test function and row a fresh
    // window.
    std::unique_ptr<WindowFixture> fixture;
    std::unique_ptr<LogCapture> log;
    QTemporaryDir folder;
    // Both pointers belong to the current window and are reset in init; ui is the window's own
    // form.
    MainWindow *window = nullptr;
    Ui::MainWindow *ui = nullptr;
};

// Runs once before all tests, so the fixture, the log capture and the file folder are shared by
// every row.
void TestMainWindowUpdate::initTestCase()
{
    fixture = std::make_unique<WindowFixture>();
    log = std::make_unique<LogCapture>();
    QVERIFY(folder.isValid());
}

void TestMainWindowUpdate::init()
{
    // A new window for every test function and data row, shown and exposed before anything is
    // emitted.
    window = fixture->make();
    ui = window->ui;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Whatever the window posted at start (nothing is expected) is shown by now.
    QTest::qWait(50);
    // Clearing after the wait leaves each test counting only the boxes, file requests and log
    // lines it caused itself.
    fixture->boxes.clear();
    fixture->fileRequests.clear();
    log->clear();
}

void TestMainWindowUpdate::cleanup()
{
    // Unused queued answers are dropped so they cannot answer a dialog in the next test.
    fixture->destroy();
    fixture->boxAnswers.clear();
    fixture->fileAnswers.clear();
}

void TestMainWindowUpdate::loadFile_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes"); // written unless the row says the file is missing
    QTest::addColumn<bool>("missing");
    QTest::addColumn<int>("version");    // of the load; -1: refused
    QTest::addColumn<QString>("reason"); // of the refusal's box

    // Every accepted row loads these same 4096 bytes, which is why the success check compares
    // against image(4096, 3).
    const QByteArray firmware = image(4096, 3);
    QTest::newRow("package") << "fw.kbf" << packageBytes(600, firmware) << false << 600 << "";
    QTest::newRow("package, upper-case suffix")
        << "FW.KBF" << packageBytes(610, firmware) << false << 610 << "";
    // A raw image carries no manifest, and its load reports version 0.
    QTest::newRow("raw image") << "fw.bin" << firmware << false << 0 << "";
    QTest::newRow("raw image, upper-case suffix") << "FW.Bin" << firmware << false << 0 << "";
    QTest::newRow("package with a bad CRC")
        << "bad.kbf" << packageBytes(600, firmware, 1234) << false << -1
        << "The firmware image is damaged: its CRC-32 does not match the manifest.";
    QTest::newRow("package with nothing to write")
        << "empty.kbf" << packageBytes(600, QByteArray()) << false << -1
        << "The package holds no firmware to write.";
    QTest::newRow("empty raw image")
        << "empty.bin" << QByteArray() << false << -1 << "The file is empty.";
    QTest::newRow("missing raw image")
        << "gone.bin" << QByteArray() << true << -1 << "The file cannot be opened.";
    QTest::newRow("missing package")
        << "gone.kbf" << QByteArray() << true << -1 << "The file cannot be opened.";
    QTest::newRow("Intel HEX") << "fw.hex" << QByteArray(":00000001FF\n") << false << -1
                               << onlyKbfAndBin;
    // The ampersand and angle brackets check that the box shows the name HTML-escaped, exactly as
    // typed.
    QTest::newRow("another suffix, name shown as typed")
        << "R&D <beta>.txt" << firmware << false << -1 << onlyKbfAndBin;
    QTest::newRow("no suffix") << "firmware" << firmware << false << -1 << onlyKbfAndBin;
}

void TestMainWindowUpdate::loadFile()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, missing);
    QFETCH(int, version);
    QFETCH(QString, reason);

    // An earlier load, which a refused file must leave in place.
    const QByteArray earlierImage = image(2048, 9);
    // Version 550 with 2048 bytes of seed 9, which differs in version, size and content from every
    // row's file.
    browse(write(QStringLiteral("earlier.kbf"), packageBytes(550, earlierImage)));
    QVERIFY(window->firmwareLoaded);
    QCOMPARE(fixture->boxes.size(), 0);

    // Missing rows only build the path; no row ever writes gone.bin or gone.kbf.
    const QString path = missing ? folder.filePath(name) : write(name, bytes);
    browse(path);

    // Accepted or refused, the held package ends with exactly one segment at imageAddress.
    const FirmwarePackage &held = window->kestil->dfuPackage;
    QCOMPARE(held.segments.size(), 1);
    QCOMPARE(held.segments.at(0).address, imageAddress);
    // A refusal gives one Ok-only warning box and one log line, and keeps the earlier file's name,
    // version and image in place.
    if (version < 0) {
        QCOMPARE(fixture->boxes.size(), 1);
        const WindowFixture::Box &box = fixture->boxes.first();
        QCOMPARE(box.title, notLoaded);
        QCOMPARE(box.text, notLoadedText(name.toHtmlEscaped(), reason));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(box.buttons, int(QMessageBox::Ok));
        QCOMPARE(log->count(QStringLiteral("Firmware file not loaded:")), 1);
        QCOMPARE(ui->label_filename->text(), QStringLiteral("earlier.kbf"));
        QCOMPARE(window->loadedFirmwareVersion, 550);
        QCOMPARE(held.version, 550);
        QCOMPARE(held.segments.at(0).data, earlierImage);
        return;
    }
    // An accepted file opens no box and shows its bare name, not its path.
    QCOMPARE(fixture->boxes.size(), 0);
    QCOMPARE(ui->label_filename->text(), name);
    QCOMPARE(window->loadedFirmwareVersion, version);
    QCOMPARE(held.version, version);
    QVERIFY(held.valid);
    QCOMPARE(held.segments.at(0).data, image(4096, 3));
    QCOMPARE(ui->label_versionLoaded->text(), QStringLiteral("Valid version loaded."));
}

void TestMainWindowUpdate::browseCancelledChangesNothing()
{
    // The dialog's starting folder before any file is chosen, checked against both the request and
    // the window afterwards.
    const QString start = window->lastDirectory;
    QTest::mouseClick(ui->push_browse, Qt::LeftButton); // no answer: cancelled
    // Exactly one open request, with the expected caption, start folder and a filter that lists
    // packages first.
    QCOMPARE(fixture->fileRequests.size(), 1);
    const WindowFixture::FileRequest &request = fixture->fileRequests.first();
    QCOMPARE(request.kind, MainWindow::FileDialogKind::Open);
    QCOMPARE(request.caption, QStringLiteral("Open Binary"));
    QCOMPARE(request.folder, start);
    QVERIFY(request.filter.startsWith(QStringLiteral("Kestil Binary File (*.kbf)")));
    QVERIFY(!window->firmwareLoaded);
    QCOMPARE(window->lastDirectory, start);
    QCOMPARE(ui->label_filename->text(), QString());

    // A file chosen moves the dialog's folder there, loaded or not.
    browse(write(QStringLiteral("notes.txt"), "x"));
    QCOMPARE(window->lastDirectory, folder.path());
}

void TestMainWindowUpdate::progress_data()
{
    QTest::addColumn<int>("written");
    QTest::addColumn<int>("total");
    // The shown value is written * 100 / total, truncated and capped: 2 of 3 gives 66, and 5000 of
    // 4096 would give 122 but shows 100.
    QTest::addColumn<int>("percent"); // -1: the earlier 10 stays
    QTest::newRow("1024 of 4096") << 1024 << 4096 << 25;
    QTest::newRow("rounded down") << 2 << 3 << 66;
    QTest::newRow("all of it") << 4096 << 4096 << 100;
    // A total of zero or less leaves the bar as it was rather than dividing by it.
    QTest::newRow("no total") << 5 << 0 << -1;
    QTest::newRow("negative total") << 5 << -1 << -1;
    QTest::newRow("past the total stays at 100") << 5000 << 4096 << 100;
}

void TestMainWindowUpdate::progress()
{
    QFETCH(int, written);
    QFETCH(int, total);
    QFETCH(int, percent);
    // 1 of 10 sets a known 10% first, so an ignored update shows up as an unchanged bar and label.
    emit window->kestil->dfuFlashProgress(1, 10);
    QCOMPARE(ui->progressBar->value(), 10);
    emit window->kestil->dfuFlashProgress(written, total);
    const int shown = percent < 0 ? 10 : percent;
    QCOMPARE(ui->progressBar->value(), shown);
    QCOMPARE(ui->label_flashPercent->text(), QString::number(shown) + QLatin1Char('%'));
}

void TestMainWindowUpdate::postedBoxes_data()
{
    QTest::addColumn<QString>("signal");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("icon");
    QTest::newRow("flash completed")
        << "completed"
        << "Success"
        << "Firmware update succeeded" << int(QMessageBox::Information);
    QTest::newRow("flash failed")
        << "failed"
        << "Firmware update failed"
        << "<p align='center'>Firmware update failed! <br>Check for the recommended configuration "
           "on our website. <br>Resume your Kestil operation by plugging out/in the USB</p>"
        << int(QMessageBox::Warning);
    // The reason holds markup characters, a quote and a newline; the box shows them escaped, and
    // the newline becomes a line break.
    QTest::newRow("update aborted, reason shown as typed")
        << "aborted"
        << "Firmware update failed"
        << "<p align='center'>No &lt;Kestil&gt; &amp; no &quot;DFU&quot;.<br>Plug it in.</p>"
        << int(QMessageBox::Warning);
}

void TestMainWindowUpdate::postedBoxes()
{
    QFETCH(QString, signal);
    QFETCH(QString, title);
    QFETCH(QString, text);
    QFETCH(int, icon);

    // Set beforehand so the last check can see whether the signal's handler cleared it.
    window->restoreSerialPending = true;
    if (signal == QLatin1String("completed"))
        emit window->kestil->dfuFlashingChange(true);
    else if (signal == QLatin1String("failed"))
        emit window->kestil->dfuFlashingChange(false);
    else
        emit window->kestil->updateFailed(QStringLiteral("No <Kestil> & no \"DFU\".\nPlug it in."));
    // Posted: the emitter finishes its state change before the box opens.
    QCOMPARE(fixture->boxes.size(), 0);
    // QTRY waits for the posted box, then a further wait proves no second box follows.
    QTRY_COMPARE(fixture->boxes.size(), 1);
    QTest::qWait(50);
    QCOMPARE(fixture->boxes.size(), 1);
    const WindowFixture::Box &box = fixture->boxes.first();
    QCOMPARE(box.title, title);
    QCOMPARE(box.text, text);
    QCOMPARE(int(box.icon), icon);
    QCOMPARE(box.buttons, int(QMessageBox::Ok));
    // Only an aborted update gives up the serial number restore; a failed flash keeps it.
    QCOMPARE(window->restoreSerialPending, signal != QLatin1String("aborted"));
}

void TestMainWindowUpdate::unavailableShownOncePerRun()
{
    // Both emits happen before the event loop runs, and only the first message reaches the box.
    emit window->kestil->dfuUnavailable(QStringLiteral("Could not load <CubeProgrammer>"));
    emit window->kestil->dfuUnavailable(QStringLiteral("again"));
    QCOMPARE(fixture->boxes.size(), 0);
    QTRY_COMPARE(fixture->boxes.size(), 1);
    QTest::qWait(50);
    // A report after the box was shown stays silent too, so the box and its log line appear once
    // per window.
    emit window->kestil->dfuUnavailable(QStringLiteral("later"));
    QTest::qWait(50);
    QCOMPARE(fixture->boxes.size(), 1);
    const WindowFixture::Box &box = fixture->boxes.first();
    QCOMPARE(box.title, QStringLiteral("Firmware update unavailable"));
    QCOMPARE(box.text, QStringLiteral("<p align='center'>The USB update system could not be "
                                      "started, so firmware updates are disabled.<br>Could not "
                                      "load &lt;CubeProgrammer&gt;</p>"));
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(log->count(QStringLiteral("DFU support unavailable:")), 1);
}

void TestMainWindowUpdate::driverFlow_data()
{
    // titles lists the boxes of the first report in order, and asksAgain tells whether a second
    // report asks again.
    QTest::addColumn<DriverCase>("driverCase");
    QTest::addColumn<QStringList>("titles"); // boxes of the first report
    QTest::addColumn<QString>("lastText");   // text of its last box
    QTest::addColumn<bool>("asksAgain");     // the second report asks again
    QTest::addColumn<QString>("logLine");

    const QString required = QStringLiteral("Driver required");
    const QString failed = QStringLiteral("Driver installation failed");
    const QString requiredText = QStringLiteral(
        "<p align='center'>The Kestil is in update mode but Windows has no driver for it yet, so "
        "the firmware cannot be updated.<br>Install it now?<br>Windows will ask you for "
        "administrator rights.</p>");
    // With no bundled package there is no question, only a single box, and nothing asks again
    // later.
    QTest::newRow("no driver package")
        << DriverCase::NoPackage << QStringList{"Driver missing"}
        << "<p align='center'>The Kestil is in update mode but the USB driver it needs is not "
           "installed, and the bundled driver could not be found.<br>Please reinstall the "
           "Configurator, then plug the Kestil back in.</p>"
        << false << "DFU driver missing and no bundled package to install";
    // Answering No installs nothing and leaves the question to be asked at the next report.
    QTest::newRow("No") << DriverCase::No << QStringList{required} << requiredText << true << "";
    QTest::newRow("installed")
        << DriverCase::Installed << QStringList{required, "Driver installed"}
        << "<p align='center'>The driver has been installed.<br>If the Kestil is still not "
           "detected, unplug it and plug it back in.</p>"
        << false << "";
    // The fake installer exits with 3010 for this row, and the box asks for a restart instead of a
    // replug.
    QTest::newRow("installed, restart needed")
        << DriverCase::Reboot << QStringList{required, "Driver installed"}
        << "<p align='center'>The driver has been installed.<br>Please restart your computer to "
           "complete the installation.</p>"
        << false << "";
    // The start fails with error 1223, which ends like No: no further box, and the next report
    // asks again.
    QTest::newRow("elevation declined")
        << DriverCase::Declined << QStringList{required} << requiredText << true << "";
    // The installer runs but exits with 5, which the failure box reports as the installer's error.
    QTest::newRow("the tool reports an error")
        << DriverCase::ToolFailed << QStringList{required, failed}
        << "<p align='center'>The driver could not be installed.<br>The driver installer "
           "reported the error 5.</p>"
        << false << "DFU driver installation failed:";
    // The package is found when the question is asked but is gone by the install, so the installer
    // is never started.
    QTest::newRow("the package gone before the install")
        << DriverCase::PackageGone << QStringList{required, failed}
        << "<p align='center'>The driver could not be installed.<br>The driver package was not "
           "found next to the application.</p>"
        << false << "DFU driver installation failed:";
    // The start fails with error 5, which the box reports as a launch failure rather than an exit
    // code.
    QTest::newRow("the tool cannot start")
        << DriverCase::CannotStart << QStringList{required, failed}
        << "<p align='center'>The driver could not be installed.<br>Could not start the driver "
           "installer (error 5).</p>"
        << false << "DFU driver installation failed:";
}

void TestMainWindowUpdate::driverFlow()
{
    QFETCH(DriverCase, driverCase);
    QFETCH(QStringList, titles);
    QFETCH(QString, lastText);
    QFETCH(bool, asksAgain);
    QFETCH(QString, logLine);

    // A fresh layout per row: app holds drivers/stm32_dfu with an empty STM32Bootloader.inf, and
    // elsewhere holds nothing.
    QTemporaryDir install;
    QVERIFY(install.isValid());
    const QString app = install.filePath(QStringLiteral("app"));
    const QString empty = install.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(app + QStringLiteral("/drivers/stm32_dfu")));
    QVERIFY(QDir().mkpath(empty));
    QFile inf(app + QStringLiteral("/drivers/stm32_dfu/STM32Bootloader.inf"));
    QVERIFY(inf.open(QIODevice::WriteOnly));
    inf.close();

    FakePlatform platform;
    // Each executableFolder query takes one queued folder; PackageGone queues app then elsewhere,
    // so the second query finds no package.
    platform.folders = {driverCase == DriverCase::NoPackage ? empty : app};
    if (driverCase == DriverCase::PackageGone)
        platform.folders = {app, empty};
    platform.code = driverCase == DriverCase::Reboot ? 3010 : 0;
    if (driverCase == DriverCase::ToolFailed)
        platform.code = 5;
    if (driverCase == DriverCase::Declined || driverCase == DriverCase::CannotStart) {
        platform.startOk = false;
        platform.startError = driverCase == DriverCase::Declined ? 1223 : 5;
    }
    window->driverPlatform = &platform;
    // One answer for the question; rows that never ask leave it unused, and cleanup drops it.
    fixture->boxAnswers << (driverCase == DriverCase::No ? QMessageBox::No : QMessageBox::Yes);

    emit window->kestil->dfuDriverMissing();
    QCOMPARE(fixture->boxTitles(), titles);
    QCOMPARE(fixture->boxes.last().text, lastText);
    if (titles.first() == QLatin1String("Driver required")) {
        QCOMPARE(fixture->boxes.first().icon, QMessageBox::Question);
        QCOMPARE(fixture->boxes.first().buttons, int(QMessageBox::Yes | QMessageBox::No));
    }
    // Only rows that reach the install launch the tool: NoPackage, No and PackageGone never call
    // startElevated.
    QCOMPARE(platform.starts, driverCase == DriverCase::NoPackage || driverCase == DriverCase::No ||
                                      driverCase == DriverCase::PackageGone
                                  ? 0
                                  : 1);
    if (!logLine.isEmpty())
        QCOMPARE(log->count(logLine), 1);

    // The next report: a question again, or nothing at all.
    platform.folders = {app};
    fixture->boxes.clear();
    fixture->boxAnswers << QMessageBox::No;
    emit window->kestil->dfuDriverMissing();
    QCOMPARE(fixture->boxTitles(), asksAgain ? QStringList{"Driver required"} : QStringList());
    // The fake platform lives on this stack frame, so the window must not keep pointing at it.
    window->driverPlatform = nullptr;
}

void TestMainWindowUpdate::noDriverQuestionOffWindows()
{
    // The system's own platform here needs no driver: nothing is asked or logged.
    emit window->kestil->dfuDriverMissing();
    QCOMPARE(fixture->boxes.size(), 0);
    QVERIFY(!window->driverPromptActive);
    QCOMPARE(log->count(QStringLiteral("DFU driver")), 0);
}

// Generates main running every private slot; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_MAIN(TestMainWindowUpdate)
#include "tst_mainwindow_update.moc"
