// Flashing through the controller and its worker against the stand-in programming library: what
// lands in the simulated flash, every failure path, progress, device loss, one result per flash
// and which thread calls the library.

#include "cubeprogrammercontroller.h"
#include "standincontrol.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Address of the first segment in most packages. A successful flash ends with execute at this
// address.
constexpr quint32 base = 0x08000000;
constexpr int waitMs = 20000;
// The flashComplete text expected whenever the device is lost during a flash.
const QString disconnectedMessage = QStringLiteral("Device disconnected during flashing");

// Byte i is (i*7 + seed) & 0xFF; for seed 1 that gives 1, 8, 15, … Different seeds give different
// contents, so a segment written to the wrong place or cut short shows up when flash is read back.
QByteArray pattern(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 7 + seed) & 0xFF);
    return bytes;
}

// Turns each address–bytes pair into a segment of a valid BIN_MULTI package, in the given order;
// an empty list gives a package with no segments.
FirmwarePackage package(const QList<QPair<quint32, QByteArray>> &segments)
{
    FirmwarePackage pkg;
    pkg.type = QStringLiteral("BIN_MULTI");
    pkg.valid = true;
    for (const auto &segment : segments)
        pkg.segments.append({segment.first, segment.second, {}, {}});
    return pkg;
}

} // namespace

class TestCubeProgrammerController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void packageLandsAtItsAddresses_data();
    void packageLandsAtItsAddresses();
    void connectSucceedsOnThirdAttempt();
    void failurePaths_data();
    void failurePaths();
    void temporaryFolderUnusable();
    void progressInOddUnitsEndsAtPackageTotal();
    void emptySegmentStillDownloaded();
    void logLinesOfALostFlash();
    void noDeviceLineEndsFlashAtOnce();
    void ioErrorBursts_data();
    void ioErrorBursts();
    void abortDropsLateSuccess();
    void flashAfterAbortGetsItsOwnResult();
    void startFlashRefusals();
    void pollingReportsDevices();
    void fullTenCharacterIndex();
    void onlyWorkerCallsLibraryAfterInitialisation();
    void guiThreadTurnsDuringSlowFlash();

private:
    // Waits for the worker to finish the flash (it always ends with deleteInterfaceList), then lets
    // every queued result reach the controller.
    void waitWorkerDone(int flashes = 1);
    QStringList leftoverTempFiles() const;

    // tempDir holds the TMPDIR of the whole run. standin lives across all cases and is reset in
    // init; controller is rebuilt for each case.
    std::unique_ptr<QTemporaryDir> tempDir;
    QByteArray savedTmpDir;
    std::unique_ptr<StandinControl> standin;
    std::unique_ptr<CubeProgrammerController> controller;
};

// TMPDIR is set before any controller exists, so every flash of the run writes its temporary files
// to tempDir.
void TestCubeProgrammerController::initTestCase()
{
    // Temporary firmware files go to a folder of this test only, so a leftover shows.
    tempDir = std::make_unique<QTemporaryDir>();
    QVERIFY(tempDir->isValid());
    savedTmpDir = qgetenv("TMPDIR");
    qputenv("TMPDIR", tempDir->path().toLocal8Bit());

    CubeProgrammerController loader;
    QVERIFY2(loader.initialize(), qPrintable(loader.lastError));
    standin = std::make_unique<StandinControl>();
    QVERIFY(standin->isValid());
}

void TestCubeProgrammerController::init()
{
    standin->reset();
    standin->setDevices("USB1");
    controller = std::make_unique<CubeProgrammerController>();
    QVERIFY2(controller->initialize(), qPrintable(controller->lastError));
}

void TestCubeProgrammerController::cleanup()
{
    standin->release();
    controller.reset();
    QCOMPARE(leftoverTempFiles(), QStringList());
    QCOMPARE(standin->openLists(), 0);
}

// deleteInterfaceList counts are cumulative since the last reset, so after two flashes the caller
// passes 2. The short wait and processEvents let results queued from the worker thread reach the
// controller and the spies.
void TestCubeProgrammerController::waitWorkerDone(int flashes)
{
    QTRY_VERIFY_WITH_TIMEOUT(standin->callCount("deleteInterfaceList") >= flashes, waitMs);
    QTest::qWait(50);
    QCoreApplication::processEvents();
}

QStringList TestCubeProgrammerController::leftoverTempFiles() const
{
    return QDir(tempDir->path()).entryList({"nivlen_fw_*"}, QDir::Files);
}

void TestCubeProgrammerController::packageLandsAtItsAddresses_data()
{
    QTest::addColumn<bool>("erase");
    QTest::addColumn<int>("segments");
    QTest::addRow("two segments, mass erase") << true << 2;
    QTest::addRow("two segments, no erase") << false << 2;
    QTest::addRow("no segment") << false << 0;
}

void TestCubeProgrammerController::packageLandsAtItsAddresses()
{
    QFETCH(bool, erase);
    QFETCH(int, segments);
    const QByteArray first = pattern(1000, 1);
    const QByteArray second = pattern(333, 2);
    constexpr quint32 secondBase = base + 0x4000;
    // The second segment starts 0x4000 past base, which leaves a gap after the first segment's
    // 1000 bytes; the gap is read back below.
    FirmwarePackage pkg = segments ? package({{base, first}, {secondBase, second}}) : package({});

    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    QSignalSpy phases(controller.get(), &CubeProgrammerController::flashPhase);
    QSignalSpy progress(controller.get(), &CubeProgrammerController::flashProgress);
    QVERIFY(controller->startFlash(pkg, erase));
    // isOperationInProgress is already true when startFlash returns, before the worker has done
    // anything.
    QVERIFY(controller->isOperationInProgress());
    waitWorkerDone();

    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.at(0).at(0).toBool(), true);
    QCOMPARE(complete.at(0).at(1).toString(), QString());
    QVERIFY(!controller->isOperationInProgress());
    QCOMPARE(standin->executedAddress(), base);
    QCOMPARE(standin->callCount("disconnect"), 0);
    QCOMPARE(standin->callCount("massErase"), erase ? 1 : 0);
    QCOMPARE(standin->callCount("downloadFile"), segments);

    QStringList phaseTexts;
    for (const auto &args : phases)
        phaseTexts << args.at(0).toString();
    QCOMPARE(phaseTexts,
             erase ? QStringList({"Erasing flash", "Writing"}) : QStringList{"Writing"});

    if (segments) {
        QCOMPARE(standin->readFlash(base, first.size()), first);
        QCOMPARE(standin->readFlash(secondBase, second.size()), second);
        const char gapByte = erase ? char(0xFF) : char(standin->oldContent());
        QCOMPARE(standin->readFlash(base + first.size(), 16), QByteArray(16, gapByte));
        QVERIFY(!progress.isEmpty());
        // The last progress report gives written and total both equal to the package size, 1000 +
        // 333 = 1333.
        QCOMPARE(progress.last().at(0).toInt(), first.size() + second.size());
        QCOMPARE(progress.last().at(1).toInt(), first.size() + second.size());
    }
    // Each segment went through its own temporary file, removed afterwards.
    for (const QString &path : standin->downloadedPaths()) {
        QVERIFY2(QFileInfo(path).fileName().startsWith("nivlen_fw_"), qPrintable(path));
        QVERIFY(path.endsWith(".bin"));
        QVERIFY(!QFile::exists(path));
    }
}

void TestCubeProgrammerController::connectSucceedsOnThirdAttempt()
{
    // The first two connects fail with -7 and the third succeeds, so the worker tries up to three
    // times before giving up.
    standin->failFirst("connectDfuBootloader", 2, -7);
    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    QVERIFY(controller->startFlash(package({{base, pattern(64, 3)}}), false));
    waitWorkerDone();
    QCOMPARE(standin->callCount("connectDfuBootloader"), 3);
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.at(0).at(0).toBool(), true);
    QCOMPARE(standin->readFlash(base, 64), pattern(64, 3));
}

void TestCubeProgrammerController::failurePaths_data()
{
    QTest::addColumn<QString>("devices");
    QTest::addColumn<QString>("failing");
    QTest::addColumn<int>("nth");
    QTest::addColumn<bool>("erase");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("disconnects");
    QTest::addColumn<int>("downloads");

    // nth picks the failing call, counted from 1; 0 makes every call fail, which is why the
    // connect row sees three failed attempts. disconnects is 1 only in rows where a connection was
    // made.
    QTest::addRow("no device") << ""
                               << "" << 0 << true << "No DFU device found" << 0 << 0;
    // Two devices are refused before any connect, and the count appears in the text.
    QTest::addRow("two devices refused")
        << "USB1,USB2"
        << "" << 0 << true << "More than one DFU device found (2): connect only the board to update"
        << 0 << 0;
    QTest::addRow("connect fails three times")
        << "USB1"
        << "connectDfuBootloader" << 0 << true << "Failed to connect to DFU device (error -9)" << 0
        << 0;
    QTest::addRow("mass erase fails")
        << "USB1"
        << "massErase" << 1 << true << "Mass erase failed (error -9)" << 1 << 0;
    // The first failed download ends the flash: downloads stays at 2 and the third segment is
    // never sent.
    QTest::addRow("second download fails, third not tried")
        << "USB1"
        << "downloadFile" << 2 << false << "Firmware download failed (error -9)" << 1 << 2;
    // All three downloads succeed, and the flash fails only at execute.
    QTest::addRow("execute fails")
        << "USB1"
        << "execute" << 1 << false << "Execute failed (error -9)" << 1 << 3;
}

void TestCubeProgrammerController::failurePaths()
{
    QFETCH(QString, devices);
    QFETCH(QString, failing);
    QFETCH(int, nth);
    QFETCH(bool, erase);
    QFETCH(QString, text);
    QFETCH(int, disconnects);
    QFETCH(int, downloads);

    // The device list is comma-separated; an empty string means no device.
    standin->setDevices(devices.toLatin1().constData());
    if (!failing.isEmpty())
        standin->failCall(failing.toLatin1().constData(), nth, -9);
    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    const FirmwarePackage pkg = package({{base, pattern(100, 1)},
                                         {base + 0x1000, pattern(50, 2)},
                                         {base + 0x2000, pattern(20, 3)}});
    QVERIFY(controller->startFlash(pkg, erase));
    waitWorkerDone();

    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.at(0).at(0).toBool(), false);
    QCOMPARE(complete.at(0).at(1).toString(), text);
    QCOMPARE(standin->callCount("disconnect"), disconnects);
    QCOMPARE(standin->callCount("downloadFile"), downloads);
    // Zero means execute never succeeded, in every failure row.
    QCOMPARE(standin->executedAddress(), 0u);
    // Three connects when connect keeps failing, one when exactly one device is found, and none
    // when no device or two devices stop the flash before connecting.
    QCOMPARE(standin->callCount("connectDfuBootloader"),
             failing == "connectDfuBootloader" ? 3 : (devices == "USB1" ? 1 : 0));
    QVERIFY(!controller->isOperationInProgress());
}

void TestCubeProgrammerController::temporaryFolderUnusable()
{
    // A folder where nobody, not even root, may create a file.
    qputenv("TMPDIR", "/proc");
    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    QVERIFY(controller->startFlash(package({{base, pattern(10, 1)}}), false));
    waitWorkerDone();
    // TMPDIR is restored before the checks, because a failing QCOMPARE returns at once and would
    // otherwise leave later cases writing to /proc.
    qputenv("TMPDIR", tempDir->path().toLocal8Bit());
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.at(0).at(1).toString(), QString("Failed to write temporary firmware file"));
    // The temporary file is written after connecting: the connection is closed once and nothing is
    // downloaded.
    QCOMPARE(standin->callCount("disconnect"), 1);
    QCOMPARE(standin->callCount("downloadFile"), 0);
}

void TestCubeProgrammerController::progressInOddUnitsEndsAtPackageTotal()
{
    // Entries are (delay ms, done, total) in the library's own units, and the script is replayed
    // for each download. Written is previous segments' bytes plus segment size × done / total,
    // truncated. Segment 1 (1000 bytes) gives 0, 1000×3/7 = 428, then 1000. Segment 2 (500 bytes)
    // gives 1000, 1000 + 500×3/7 = 1214, then 1500. The total-0 entry is skipped both times.
    standin->scriptProgress(0, 0, 7);
    standin->scriptProgress(5, 3, 0); // a total of 0 is not progress
    standin->scriptProgress(5, 3, 7);
    standin->scriptProgress(5, 7, 7);
    QSignalSpy progress(controller.get(), &CubeProgrammerController::flashProgress);
    QVERIFY(controller->startFlash(
        package({{base, pattern(1000, 1)}, {base + 0x1000, pattern(500, 2)}}), false));
    waitWorkerDone();

    QList<int> written;
    for (const auto &args : progress) {
        written << args.at(0).toInt();
        // The total is always the whole package, never the current segment.
        QCOMPARE(args.at(1).toInt(), 1500);
    }
    QCOMPARE(written, QList<int>({0, 428, 1000, 1000, 1214, 1500}));
}

// A segment with no bytes still gets its own download through its own temporary file, and the
// flash at its address keeps its old content.
void TestCubeProgrammerController::emptySegmentStillDownloaded()
{
    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    QVERIFY(controller->startFlash(package({{base, pattern(100, 1)},
                                            {base + 0x1000, QByteArray()},
                                            {base + 0x2000, pattern(10, 2)}}),
                                   false));
    waitWorkerDone();
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.at(0).at(0).toBool(), true);
    const QStringList paths = standin->downloadedPaths();
    QCOMPARE(paths.size(), 3);
    // Three distinct paths: no temporary file name is reused within one flash.
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), 3);
    QCOMPARE(standin->readFlash(base + 0x1000, 4), QByteArray(4, char(standin->oldContent())));
    QCOMPARE(standin->readFlash(base + 0x2000, 10), pattern(10, 2));
}

void TestCubeProgrammerController::logLinesOfALostFlash()
{
    // Two IO-error episodes split by progress, each opened by one warning; then the loss.
    standin->failFirst("connectDfuBootloader", 1, -7);
    // Surrounding spaces are trimmed before logging, as the expected warning below shows.
    standin->scriptLog(0, "  Error: LIBUSB_ERROR_IO  ");
    // A second IO line with no progress since the first belongs to the same episode and gets no
    // warning.
    standin->scriptLog(0, "Error: LIBUSB_ERROR_IO repeated");
    standin->scriptProgress(0, 1, 2);
    // The progress before this line ended the first episode, so this one warns again.
    standin->scriptLog(0, "Error: LIBUSB_ERROR_IO again");
    // The trailing newline is stripped from the reported text.
    standin->scriptLog(0, "error: LIBUSB_ERROR_NO_DEVICE\n");
    // A second NO_DEVICE line after the loss gives no second report.
    standin->scriptLog(0, "error: LIBUSB_ERROR_NO_DEVICE twice");
    QTest::ignoreMessage(QtWarningMsg, "connectDfuBootloader attempt 1 failed, result: -7");
    QTest::ignoreMessage(QtDebugMsg, "DFU connection established");
    QTest::ignoreMessage(
        QtWarningMsg, "Transient USB IO error, waiting for progress: \"Error: LIBUSB_ERROR_IO\"");
    QTest::ignoreMessage(
        QtWarningMsg,
        "Transient USB IO error, waiting for progress: \"Error: LIBUSB_ERROR_IO again\"");
    QTest::ignoreMessage(QtWarningMsg,
                         "Device lost during operation: \"error: LIBUSB_ERROR_NO_DEVICE\"");
    QTest::ignoreMessage(QtWarningMsg, "Device disconnected during flash \u2014 aborting");
    // The library call still completes after the loss, and that success is logged and dropped
    // rather than reported.
    QTest::ignoreMessage(QtWarningMsg, "Late flash success ignored: the flash had already ended");
    // Anything beyond those lines (a third IO warning, a second loss report) fails the test.
    QTest::failOnWarning(QRegularExpression(".*"));

    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    QVERIFY(controller->startFlash(package({{base, pattern(10, 1)}}), false));
    waitWorkerDone();
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.at(0).at(1).toString(), disconnectedMessage);
}

void TestCubeProgrammerController::noDeviceLineEndsFlashAtOnce()
{
    standin->scriptLog(0, "error: LIBUSB_ERROR_NO_DEVICE");
    // Comes 10 ms after the first loss line, yet deviceRemoved and flashComplete each fire only
    // once.
    standin->scriptLog(10, "error: LIBUSB_ERROR_NO_DEVICE");
    standin->scriptWait();
    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    QSignalSpy removed(controller.get(), &CubeProgrammerController::deviceRemoved);
    QVERIFY(controller->startFlash(package({{base, pattern(10, 1)}}), false));

    // Reported while the library is still inside its download call: it cannot return (and
    // execute cannot run) before the release below.
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, waitMs);
    QCOMPARE(standin->executedAddress(), 0u);
    QTRY_VERIFY_WITH_TIMEOUT(standin->isBlocked(), waitMs);
    QCOMPARE(complete.at(0).at(0).toBool(), false);
    QCOMPARE(complete.at(0).at(1).toString(), disconnectedMessage);
    // The loss also emits deviceRemoved, once.
    QCOMPARE(removed.count(), 1);

    // The download then finishes and execute succeeds: that late success is not a second result.
    standin->release();
    waitWorkerDone();
    QCOMPARE(standin->executedAddress(), base);
    QCOMPARE(complete.count(), 1);
    QCOMPARE(removed.count(), 1);
}

void TestCubeProgrammerController::ioErrorBursts_data()
{
    QTest::addColumn<QList<int>>("delays");
    QTest::addColumn<QStringList>("steps"); // "io", "progress" or other log text
    QTest::addColumn<bool>("lost");

    // Delays are the wait before each step. Row one's IO lines come at 0, 1000 and 3500 ms with
    // nothing between them, which counts as loss. In rows two and three a progress or other log
    // line at 1000 ms restarts the count, leaving only 200 ms between the IO lines at 3200 and
    // 3400. Row four's IO lines span 2000 ms.
    QTest::addRow("IO errors over 3000 ms with nothing between")
        << QList<int>{0, 1000, 2500, 100} << QStringList{"io", "io", "io", "progress"} << true;
    QTest::addRow("progress inside the burst restarts it")
        << QList<int>{0, 1000, 2200, 200} << QStringList{"io", "progress", "io", "io"} << false;
    QTest::addRow("another log line inside the burst restarts it")
        << QList<int>{0, 1000, 2200, 200} << QStringList{"io", "Erasing sector 3", "io", "io"}
        << false;
    QTest::addRow("IO errors under 3000 ms")
        << QList<int>{0, 1000, 1000} << QStringList{"io", "io", "io"} << false;
}

void TestCubeProgrammerController::ioErrorBursts()
{
    QFETCH(QList<int>, delays);
    QFETCH(QStringList, steps);
    QFETCH(bool, lost);
    for (int i = 0; i < steps.size(); ++i) {
        // IO steps share one text, progress steps report 1 of 3, and any other step text is logged
        // as given.
        if (steps[i] == "io")
            standin->scriptLog(delays[i], "Error: LIBUSB_ERROR_IO while writing");
        else if (steps[i] == "progress")
            standin->scriptProgress(delays[i], 1, 3);
        else
            standin->scriptLog(delays[i], steps[i].toLatin1().constData());
    }
    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    QVERIFY(controller->startFlash(package({{base, pattern(30, 1)}}), false));
    waitWorkerDone();
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.at(0).at(0).toBool(), !lost);
    QCOMPARE(complete.at(0).at(1).toString(), lost ? disconnectedMessage : QString());
}

void TestCubeProgrammerController::abortDropsLateSuccess()
{
    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    // With no flash running, abortFlash returns false and emits nothing.
    QVERIFY(!controller->abortFlash("nothing runs"));
    QCOMPARE(complete.count(), 0);

    standin->scriptWait();
    QVERIFY(controller->startFlash(package({{base, pattern(10, 1)}}), false));
    QTRY_VERIFY_WITH_TIMEOUT(standin->isBlocked(), waitMs);
    // Aborting a blocked flash emits its failure at once with the given text. A second abort finds
    // nothing running.
    QVERIFY(controller->abortFlash("Flash timed out"));
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.at(0).at(1).toString(), QString("Flash timed out"));
    QVERIFY(!controller->abortFlash("again"));

    standin->release();
    waitWorkerDone();
    // The worker still finishes the blocked flash on the board; the abort ended only the reported
    // result.
    QCOMPARE(standin->executedAddress(), base);
    QCOMPARE(complete.count(), 1);
}

void TestCubeProgrammerController::flashAfterAbortGetsItsOwnResult()
{
    standin->scriptWait();
    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    QVERIFY(controller->startFlash(package({{base, pattern(10, 1)}}), false));
    QTRY_VERIFY_WITH_TIMEOUT(standin->isBlocked(), waitMs);
    QVERIFY(controller->abortFlash("Flash timed out"));

    // The second flash waits behind the first on the worker; the first then succeeds, after
    // which the board has left DFU mode and the second finds no device.
    standin->scriptClear();
    QVERIFY(controller->startFlash(package({{base, pattern(10, 2)}}), false));
    // The first flash is still blocked on the worker, yet the second is accepted, because the
    // abort ended the running state.
    QVERIFY(standin->isBlocked());
    standin->release();
    // Two flashes ran on the worker, so two deleteInterfaceList calls are awaited.
    waitWorkerDone(2);

    QCOMPARE(complete.count(), 2);
    QCOMPARE(complete.at(1).at(0).toBool(), false);
    QCOMPARE(complete.at(1).at(1).toString(), QString("No DFU device found"));
    QVERIFY(!controller->isOperationInProgress());
}

void TestCubeProgrammerController::startFlashRefusals()
{
    CubeProgrammerController fresh;
    QTest::ignoreMessage(QtCriticalMsg, "startFlash refused: controller not initialised");
    // An uninitialised controller refuses and logs a critical message.
    QVERIFY(!fresh.startFlash(package({}), false));

    standin->scriptWait();
    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    QVERIFY(controller->startFlash(package({{base, pattern(10, 1)}}), false));
    QTest::ignoreMessage(QtCriticalMsg, "startFlash refused: a flash is already running");
    // A second start while one flash runs is refused. Only the first flash's single download
    // happens.
    QVERIFY(!controller->startFlash(package({{base, pattern(10, 1)}}), false));
    QTRY_VERIFY_WITH_TIMEOUT(standin->isBlocked(), waitMs);
    standin->release();
    waitWorkerDone();
    QCOMPARE(complete.count(), 1);
    QCOMPARE(standin->callCount("downloadFile"), 1);
}

void TestCubeProgrammerController::pollingReportsDevices()
{
    QSignalSpy added(controller.get(), &CubeProgrammerController::deviceAdded);
    QSignalSpy removed(controller.get(), &CubeProgrammerController::deviceRemoved);
    QTest::ignoreMessage(QtInfoMsg, "DFU device appeared: \"USB1\"");
    QTest::ignoreMessage(QtInfoMsg, "DFU device appeared: \"USB2\"");
    QTest::ignoreMessage(QtInfoMsg, "DFU device disappeared: \"USB1\"");
    QTest::ignoreMessage(QtInfoMsg, "Forgetting known DFU devices \u2014 detection re-armed");
    QTest::ignoreMessage(QtInfoMsg, "DFU device appeared: \"USB2\"");
    // Both devices are listed before polling starts, so the first poll reports two additions.
    standin->setDevices("USB1,USB2");
    controller->start();
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 2, waitMs);
    QVERIFY(controller->isDeviceConnected());

    standin->setDevices("USB2");
    QTRY_COMPARE_WITH_TIMEOUT(removed.count(), 1, waitMs);
    // After a removal isDeviceConnected is false, even though USB2 is still listed.
    QVERIFY(!controller->isDeviceConnected());

    // Forgotten devices that never left come back as new.
    controller->rearmDetection();
    QTRY_COMPARE_WITH_TIMEOUT(added.count(), 3, waitMs);
    QCOMPARE(removed.count(), 1);
    // Every device list fetched by polling was also freed.
    QCOMPARE(standin->callCount("getDfuDeviceList"), standin->callCount("deleteInterfaceList"));
}

void TestCubeProgrammerController::fullTenCharacterIndex()
{
    // An index of exactly ten characters must reach connect whole.
    standin->setDevices("0123456789");
    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    QVERIFY(controller->startFlash(package({{base, pattern(10, 1)}}), false));
    waitWorkerDone();
    QCOMPARE(standin->lastConnectIndex(), QString("0123456789"));
    QCOMPARE(complete.count(), 1);
    QCOMPARE(complete.at(0).at(0).toBool(), true);
}

void TestCubeProgrammerController::onlyWorkerCallsLibraryAfterInitialisation()
{
    QVERIFY(QDir(controller->resolveLoadersPath()).exists());
    // initialize passes the resolved loaders path, which must exist, to the library.
    QCOMPARE(standin->loadersPath(), controller->resolveLoadersPath());

    // A failed first connect puts the retry path on the worker too; start adds polling calls, and
    // erase adds massErase.
    standin->failFirst("connectDfuBootloader", 1, -7);
    controller->start();
    QVERIFY(controller->startFlash(package({{base, pattern(10, 1)}}), true));
    waitWorkerDone();
    // Waits for at least two listings, so calls from polling are among those checked.
    QTRY_VERIFY_WITH_TIMEOUT(standin->callCount("getDfuDeviceList") >= 2, waitMs);

    // Tag of the calling thread, taken here on the GUI thread.
    const quint64 gui = standin->threadTag();
    QSet<QString> seen;
    for (const auto &call : standin->calls()) {
        seen.insert(call.first);
        // Only the two set-up calls made by initialize may run on the GUI thread; every other call
        // must come from another thread.
        const bool onGui = call.first == "setLoadersPath" || call.first == "setDisplayCallbacks";
        QVERIFY2((call.second == gui) == onGui, qPrintable(call.first));
    }
    for (const char *name :
         {"setLoadersPath", "setDisplayCallbacks", "getDfuDeviceList", "deleteInterfaceList",
          "connectDfuBootloader", "massErase", "downloadFile", "execute"})
        QVERIFY2(seen.contains(name), name);
}

void TestCubeProgrammerController::guiThreadTurnsDuringSlowFlash()
{
    standin->failFirst("connectDfuBootloader", 2, -7);
    // Five progress steps 200 ms apart, on top of two failed connects, keep the flash busy.
    for (int step = 0; step <= 4; ++step)
        standin->scriptProgress(200, step, 4);
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    // Counts 20 ms timer ticks on the GUI thread; they only happen while its event loop is free to
    // run.
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start();

    QSignalSpy complete(controller.get(), &CubeProgrammerController::flashComplete);
    QVERIFY(controller->startFlash(package({{base, pattern(10, 1)}}), false));
    QTRY_COMPARE_WITH_TIMEOUT(complete.count(), 1, waitMs);
    // About two seconds of retries and download: a GUI thread doing that work would not tick.
    QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
    waitWorkerDone();
}

QTEST_GUILESS_MAIN(TestCubeProgrammerController)
#include "tst_cubeprogrammercontroller.moc"
