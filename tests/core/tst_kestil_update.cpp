// The device object's connection state and the whole firmware update, across real MIDI ports
// (the simulated Kestil) and the real flashing code (the stand-in programming library). The two
// cooperate through a state file: the simulator marks itself as a DFU device there when it obeys
// the DFU request, and the stand-in marks it flashed after execute.

#include "dfudetecter.h"
#include "jackfixture.h"
#include "kestil.h"
#include "kestilsim.h"
#include "midimanager.h"
#include "standincontrol.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Segment addresses in the packages and the flash checks below are given as offsets from this
// value.
constexpr quint32 base = 0x08000000;
// Also the wait readyKestil allows for the DFU detector, and the bound for each state change the
// tests wait on.
constexpr int connectMs = 10000;
constexpr int flashMs = 20000;
// Command-line flag that makes main run the child-process probe instead of the tests.
const char unavailableProbe[] = "--unavailable-probe";

// Expected failure texts; the tests compare them character for character with what updateFailed
// carries.
const QString noPackage = QStringLiteral("No valid firmware package is loaded.");
const QString emptyPackage =
    QStringLiteral("The firmware package holds no data to write, so the device is left as it is.");
const QString unavailableMessage =
    QStringLiteral("USB/DFU support failed to start, so the firmware cannot be updated. Please "
                   "send the log file to support.");
const QString bootloaderMessage =
    QStringLiteral("This firmware package cannot be used to update from the version currently "
                   "on the device. A full image including the bootloader is required.");
const QString timeoutMessage =
    QStringLiteral("The Kestil did not appear in DFU mode within 10 seconds.\nIf the device is "
                   "showing DFU on screen, its USB driver is most likely not usable by this "
                   "computer.");
const QString notConnected =
    QStringLiteral("No Kestil is connected. Connect it over USB-B and try again.");

// Deterministic test bytes, each (i × 13 + seed) & 0x7F, so every byte stays below 0x80. For seed
// 2: byte 0 is 2, byte 1 is 15, byte 10 is 132 & 0x7F = 4.
QByteArray image(int size, int seed)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 13 + seed) & 0x7F);
    return bytes;
}

// A valid package of the given version: an 8192-byte application segment at base + 0x8000 and,
// only when asked for, a 2048-byte boot loader segment at base placed ahead of it.
FirmwarePackage package(int version, bool withBootloader)
{
    FirmwarePackage pkg;
    pkg.version = version;
    pkg.type = QStringLiteral("BIN_MULTI");
    pkg.valid = true;
    if (withBootloader)
        pkg.segments.append({base, image(2048, 1), {}, QStringLiteral("bootloader")});
    pkg.segments.append({base + 0x8000, image(8192, 2), {}, QStringLiteral("application")});
    return pkg;
}

// Keeps the frames whose command byte is the DFU request, so a test can prove that none went out
// or check the one that did.
QList<QByteArray> dfuRequests(const KestilSim &sim)
{
    QList<QByteArray> out;
    for (const QByteArray &m : sim.receivedMessages()) {
        if (m.size() > 2 && quint8(m.at(2)) == Kestil::dfuRequestCommand)
            out.append(m);
    }
    return out;
}

// Child process: a device object with no programming library beside the program.
int runUnavailableProbe(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    Kestil kestil(false, 3);
    QString reason = QStringLiteral("<none>");
    QObject::connect(&kestil, &Kestil::dfuUnavailable, [&](const QString &r) {
        reason = r;
        app.quit();
    });
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    app.exec();
    QTextStream(stdout) << "reason=" << reason << Qt::endl;
    return 0;
}

} // namespace

// Every test function gets a fresh device object, and sometimes a fresh simulator, so their state
// does not carry over between tests.
class TestKestilUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void guardPatternSetting_data();
    void guardPatternSetting();
    void refusalsBeforeAnyRequest_data();
    void refusalsBeforeAnyRequest();
    void eraseDecision_data();
    void eraseDecision();
    void flashEndsInFailure_data();
    void flashEndsInFailure();
    void nestedUpdateIsIgnored();
    void waitPollAfterUpdateEndedOnlyStops();
    void masterPortsNotForced();
    void disconnectClearsDataBeforeState();
    void fullUpdateOnSparePorts();
    void deviceReturnsMidWaitThenTimesOut();
    void deviceReturnsOnMasterPortsMidWait();
    void missingLibrary();

private:
    // Returns null when the DFU detector does not become available in time; callers QVERIFY the
    // result.
    std::unique_ptr<Kestil> readyKestil();
    std::unique_ptr<KestilSim> startSim(const QString &name, quint32 firmware);

    JackFixture jack;
    QTemporaryDir folder;
    QString stateFile;
    std::unique_ptr<StandinControl> standin;
    std::unique_ptr<Kestil> kestil;
    std::unique_ptr<KestilSim> sim;
};

void TestKestilUpdate::initTestCase()
{
    QVERIFY(folder.isValid());
    QString error;
    QVERIFY2(jack.start(&error), qPrintable(error));
    stateFile = folder.filePath(QStringLiteral("dfu-state"));
    qputenv("KESTIL_STANDIN_STATE_FILE", QFile::encodeName(stateFile));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder.path());
    // QSettings() with no arguments uses the organization name; setting it makes the bare
    // QSettings() calls in the tests resolve to the redirected folder.
    QCoreApplication::setOrganizationName(QStringLiteral("KestilUpdateTest"));

    DFUdetecter loader;
    QVERIFY(loader.launch());
    loader.stop();
    standin = std::make_unique<StandinControl>();
    QVERIFY(standin->isValid());
}

void TestKestilUpdate::init()
{
    standin->reset();
    QFile::remove(stateFile);
    QSettings().clear();
}

void TestKestilUpdate::cleanup()
{
    standin->release();
    kestil.reset();
    sim.reset();
}

void TestKestilUpdate::cleanupTestCase()
{
    jack.stop();
}

// Waits for the DFU detector to be available, since refusals and state changes depend on it;
// before the event loop turns it has not been launched.
std::unique_ptr<Kestil> TestKestilUpdate::readyKestil()
{
    auto k = std::make_unique<Kestil>(false, 3);
    Kestil *raw = k.get();
    if (!QTest::qWaitFor([raw] { return raw->dfuDetecter->isAvailable(); }, connectMs))
        return nullptr;
    return k;
}

// The firmware version is set before start, so the first reply the device object reads already
// reports it.
std::unique_ptr<KestilSim> TestKestilUpdate::startSim(const QString &name, quint32 firmware)
{
    auto s = std::make_unique<KestilSim>(name);
    s->device().state.firmwareVersion = firmware;
    QString error;
    if (!s->start(&error)) {
        qWarning() << "Simulator did not start:" << error;
        return nullptr;
    }
    return s;
}

// The setting must be exactly eight hex digits, read without regard to case, giving four bytes;
// any other value falls back to the built-in pattern.
void TestKestilUpdate::guardPatternSetting_data()
{
    QTest::addColumn<QVariant>("setting");
    QTest::addColumn<QByteArray>("pattern");
    QTest::newRow("unset: built-in") << QVariant() << Kestil::defaultDfuGuardPattern;
    QTest::newRow("eight digits") << QVariant("1a2B3c4D") << QByteArray("\x1A\x2B\x3C\x4D");
    // 0x80 is rejected: each pattern byte must stay below 0x80 to be a data byte inside a SysEx
    // frame.
    QTest::newRow("byte above 7F: built-in")
        << QVariant("80112233") << Kestil::defaultDfuGuardPattern;
    QTest::newRow("too short: built-in") << QVariant("112233") << Kestil::defaultDfuGuardPattern;
    QTest::newRow("not hex: built-in") << QVariant("11zz2233") << Kestil::defaultDfuGuardPattern;
}

void TestKestilUpdate::guardPatternSetting()
{
    QFETCH(QVariant, setting);
    QFETCH(QByteArray, pattern);
    // The built-in pattern must itself meet the rule a setting is checked against: four bytes,
    // each below 0x80.
    QCOMPARE(Kestil::defaultDfuGuardPattern.size(), 4);
    for (char byte : Kestil::defaultDfuGuardPattern)
        QVERIFY(quint8(byte) < 0x80);
    if (setting.isValid())
        QSettings().setValue(Kestil::dfuGuardPatternSetting, setting);
    QCOMPARE(Kestil::dfuGuardPattern(), pattern);
}

// Kinds: 0 loads nothing, 1 an empty raw image, 2 a valid package with no segments, 3 a usable
// package on a device object whose detector has not started. Each must fail at once, before any
// DFU request or library call.
void TestKestilUpdate::refusalsBeforeAnyRequest_data()
{
    QTest::addColumn<int>("packageKind");
    QTest::addColumn<bool>("detectorStarted");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no package") << 0 << true << noPackage;
    QTest::newRow("empty raw image") << 1 << true << emptyPackage;
    QTest::newRow("package without segments") << 2 << true << emptyPackage;
    QTest::newRow("detector not started") << 3 << false << unavailableMessage;
}

void TestKestilUpdate::refusalsBeforeAnyRequest()
{
    QFETCH(int, packageKind);
    QFETCH(bool, detectorStarted);
    QFETCH(QString, reason);

    // Before the event loop turns the detector has not been launched yet.
    kestil = detectorStarted ? readyKestil() : std::make_unique<Kestil>(false, 3);
    QVERIFY(kestil);
    // With a DFU device present the update could flash at once, so the zero call counts below show
    // that the refusal came before any step that touches it.
    standin->setDevices("USB1"); // a DFU device is there: nothing may touch it
    if (detectorStarted)
        QTRY_COMPARE_WITH_TIMEOUT(kestil->state, Kestil::DFU, connectMs);
    if (packageKind == 1) {
        kestil->setDFUBinary(QByteArray());
    } else if (packageKind == 2) {
        FirmwarePackage empty;
        empty.valid = true;
        kestil->setDFUPackage(empty);
    } else if (packageKind == 3) {
        kestil->setDFUPackage(package(610, true));
    }
    QSignalSpy failed(kestil.get(), &Kestil::updateFailed);
    QSignalSpy changes(kestil.get(), &Kestil::connectionStatusChange);
    QSignalSpy flashing(kestil.get(), &Kestil::dfuFlashingChange);
    kestil->updateKestil(true);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), reason);
    // connectionStatusChange is emitted once even though the state did not change, so a window can
    // refresh after the refusal.
    QCOMPARE(changes.count(), 1); // forced, although the state stayed
    QVERIFY(!kestil->updatePending);
    // Gives any delayed step time to run, to prove the refusal left nothing scheduled.
    QTest::qWait(1500);
    QCOMPARE(flashing.count(), 0);
    QCOMPARE(standin->callCount("connectDfuBootloader"), 0);
    QCOMPARE(standin->callCount("massErase"), 0);
}

// Going by its rows: if device and package versions lie on the same side of 600 there is no erase,
// crossing it either way or an unknown device version needs one, and a package without boot loader
// is refused when an erase is needed. A raw image erases on 610 but not on 550.
void TestKestilUpdate::eraseDecision_data()
{
    QTest::addColumn<int>("deviceVersion");  // -1: nothing reported since start
    QTest::addColumn<int>("packageVersion"); // -1: a raw image
    QTest::addColumn<bool>("bootloader");
    QTest::addColumn<bool>("erase");
    QTest::addColumn<bool>("refused");
    QTest::newRow("550 to 560 without boot loader") << 550 << 560 << false << false << false;
    QTest::newRow("550 to 600 with boot loader") << 550 << 600 << true << true << false;
    QTest::newRow("550 to 600 without boot loader") << 550 << 600 << false << true << true;
    QTest::newRow("610 to 605") << 610 << 605 << false << false << false;
    QTest::newRow("600 to 599 without boot loader") << 600 << 599 << false << true << true;
    QTest::newRow("nothing known, with boot loader") << -1 << 610 << true << true << false;
    QTest::newRow("nothing known, without boot loader") << -1 << 560 << false << true << true;
    QTest::newRow("raw image on 610") << 610 << -1 << true << true << false;
    QTest::newRow("raw image on 550") << 550 << -1 << true << false << false;
}

// For raw-image rows the bootloader column is not read; only package() uses it.
void TestKestilUpdate::eraseDecision()
{
    QFETCH(int, deviceVersion);
    QFETCH(int, packageVersion);
    QFETCH(bool, bootloader);
    QFETCH(bool, erase);
    QFETCH(bool, refused);

    kestil = readyKestil();
    QVERIFY(kestil);
    // Set directly, standing in for the version the device reported over MIDI; −1 stands for
    // nothing reported.
    kestil->lastFirmwareVersion = deviceVersion;
    const QByteArray raw = image(4096, 7);
    if (packageVersion < 0)
        kestil->setDFUBinary(raw);
    else
        kestil->setDFUPackage(package(packageVersion, bootloader));
    standin->setDevices("USB1");
    QTRY_COMPARE_WITH_TIMEOUT(kestil->state, Kestil::DFU, connectMs);

    QSignalSpy failed(kestil.get(), &Kestil::updateFailed);
    QSignalSpy flashing(kestil.get(), &Kestil::dfuFlashingChange);
    kestil->updateKestil(true);
    if (refused) {
        QCOMPARE(failed.count(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), bootloaderMessage);
        QTest::qWait(1500);
        QCOMPARE(standin->callCount("connectDfuBootloader"), 0);
        QCOMPARE(flashing.count(), 0);
        return;
    }
    // updateKestil moves to DFU_FLASHING before returning; the flash itself then runs
    // asynchronously.
    QCOMPARE(kestil->state, Kestil::DFU_FLASHING);
    QTRY_COMPARE_WITH_TIMEOUT(flashing.count(), 1, flashMs);
    QCOMPARE(flashing.at(0).at(0).toBool(), true);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(standin->callCount("massErase"), erase ? 1 : 0);
    // Only the raw image is checked byte for byte, at base; package contents are checked in
    // fullUpdateOnSparePorts.
    if (packageVersion < 0)
        QCOMPARE(standin->readFlash(base, quint32(raw.size())), raw);
    QVERIFY(!kestil->updatePending);
}

void TestKestilUpdate::flashEndsInFailure_data()
{
    QTest::addColumn<bool>("watchdog");
    QTest::newRow("download fails") << false;
    QTest::newRow("no progress until the watchdog") << true;
}

// Flashing fails either through an error from the download call or through the watchdog firing
// when the call never returns. Both must end with one dfuFlashingChange(false) and no
// updateFailed, even after the held call is let go.
void TestKestilUpdate::flashEndsInFailure()
{
    QFETCH(bool, watchdog);
    kestil = readyKestil();
    QVERIFY(kestil);
    kestil->lastFirmwareVersion = 610;
    kestil->setDFUPackage(package(620, false));
    standin->setDevices("USB1");
    QTRY_COMPARE_WITH_TIMEOUT(kestil->state, Kestil::DFU, connectMs);
    if (watchdog) {
        // Shortens the watchdog to 500 ms, so the held download is given up well inside flashMs.
        kestil->dfuDetecter->setWatchdogInterval(500);
        standin->blockCall("downloadFile");
    } else {
        standin->failCall("downloadFile", 1, -9);
    }

    QSignalSpy failed(kestil.get(), &Kestil::updateFailed);
    QSignalSpy flashing(kestil.get(), &Kestil::dfuFlashingChange);
    kestil->updateKestil(true);
    QTRY_COMPARE_WITH_TIMEOUT(flashing.count(), 1, flashMs);
    QCOMPARE(flashing.at(0).at(0).toBool(), false);
    QVERIFY(!kestil->updatePending);
    QVERIFY(kestil->state != Kestil::DFU_FLASHING);
    // Releases the held download, then waits to show that its late end causes neither a second
    // flashing signal nor a failure.
    standin->release();
    QTest::qWait(1500);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(flashing.count(), 1);
}

// No package is loaded, so the update is refused; the refusal emits connectionStatusChange while
// the step is still running, and the lambda calls updateKestil from inside it.
void TestKestilUpdate::nestedUpdateIsIgnored()
{
    kestil = readyKestil();
    QVERIFY(kestil);
    QSignalSpy failed(kestil.get(), &Kestil::updateFailed);
    // The refusal's state signal arrives inside the step; a window calling back in is ignored.
    connect(kestil.get(), &Kestil::connectionStatusChange, kestil.get(),
            [this] { kestil->updateKestil(false); });
    QTest::ignoreMessage(QtDebugMsg, "updateKestil() re-entered — ignoring nested call");
    kestil->updateKestil(false);
    // Only one failure: the nested call returned without running a step.
    QCOMPARE(failed.count(), 1);
    QVERIFY(!kestil->updateStepRunning);
}

// Puts the device object by hand into the DFU wait of an update that has already ended, with
// updatePending false, then runs one poll.
void TestKestilUpdate::waitPollAfterUpdateEndedOnlyStops()
{
    kestil = readyKestil();
    QVERIFY(kestil);
    // Everything a step needs to flash at once is there: only the ended update holds it back.
    kestil->lastFirmwareVersion = 610;
    kestil->setDFUPackage(package(620, true));
    standin->setDevices("USB1");
    QTRY_COMPARE_WITH_TIMEOUT(kestil->state, Kestil::DFU, connectMs);
    kestil->dfuRequested = true;
    kestil->dfuWaitClock.start();
    kestil->dfuWaitTimer->start(Kestil::dfuWaitPollMs);
    QVERIFY(!kestil->updatePending);

    QSignalSpy failed(kestil.get(), &Kestil::updateFailed);
    QSignalSpy changes(kestil.get(), &Kestil::connectionStatusChange);
    // Calls the poll slot by name through the meta-object system, as its timer would.
    QMetaObject::invokeMethod(kestil.get(), "onDfuWaitPoll");
    // The poll only stops the wait, its clock and its flag: no state change, failure or flash
    // follows.
    QVERIFY(!kestil->dfuWaitTimer->isActive());
    QVERIFY(!kestil->dfuWaitClock.isValid());
    QVERIFY(!kestil->dfuRequested);
    QCOMPARE(kestil->state, Kestil::DFU);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(changes.count(), 0);
    QTest::qWait(1500);
    QCOMPARE(standin->callCount("connectDfuBootloader"), 0);
}

// On master ports an update that is not forced fails at once with the not-connected text, and no
// DFU request is sent to the device.
void TestKestilUpdate::masterPortsNotForced()
{
    sim = startSim(QStringLiteral("kestil master"), 610);
    QVERIFY(sim);
    kestil = readyKestil();
    QVERIFY(kestil);
    QTRY_COMPARE_WITH_TIMEOUT(kestil->state, Kestil::MASTER, connectMs);
    kestil->setDFUPackage(package(620, true));
    QSignalSpy failed(kestil.get(), &Kestil::updateFailed);
    kestil->updateKestil(false);
    QCOMPARE(failed.count(), 1);
    QCOMPARE(failed.at(0).at(0).toString(), notConnected);
    QTest::qWait(500);
    QVERIFY(dfuRequests(*sim).isEmpty());
    QCOMPARE(kestil->state, Kestil::MASTER);
}

// Stops the simulator and checks the order of signals on disconnect: the configuration, setlist
// and pad changes come first, and by the time the state change is emitted the data set is already
// cleared.
void TestKestilUpdate::disconnectClearsDataBeforeState()
{
    sim = startSim(QStringLiteral("Kestil Spare"), 577);
    QVERIFY(sim);
    kestil = readyKestil();
    QVERIFY(kestil);
    QTRY_COMPARE_WITH_TIMEOUT(kestil->state, Kestil::SPARE, connectMs);
    QTRY_COMPARE_WITH_TIMEOUT(kestil->data->firmwareVersion, 577u, connectMs);
    // Let the start-up read finish, so its later replies can't add change signals of their own.
    QTRY_VERIFY_WITH_TIMEOUT(!kestil->configReadPending && !kestil->waitingForReply &&
                                 kestil->commandQueue.isEmpty() &&
                                 kestil->receivedMessages.isEmpty(),
                             connectMs);

    QStringList order;
    connect(kestil.get(), &Kestil::configurationChange, this, [&] { order << "configuration"; });
    connect(kestil.get(), &Kestil::setlistListChange, this, [&] { order << "setlists"; });
    connect(kestil.get(), &Kestil::padListChange, this, [&] { order << "pads"; });
    connect(kestil.get(), &Kestil::connectionStatusChange, this, [&] {
        order << QStringLiteral("state %1").arg(kestil->state);
        // A failed QCOMPARE here returns only from the lambda; the failure is recorded, and the
        // order check below runs as well.
        QCOMPARE(kestil->data->firmwareVersion, 0u);
    });
    sim->stop();
    QTRY_COMPARE_WITH_TIMEOUT(kestil->state, Kestil::DISCONNECTED, connectMs);
    QCOMPARE(order, (QStringList{"configuration", "setlists", "pads",
                                 QStringLiteral("state %1").arg(Kestil::DISCONNECTED)}));
    // The version last reported outlives the link.
    QCOMPARE(kestil->lastFirmwareVersion, 577);
}

// A full update from spare MIDI ports: the DFU request with the guard pattern, the simulator
// switching to DFU through the state file, flashing of the application segment, and the return to
// MIDI reporting the new firmware version.
void TestKestilUpdate::fullUpdateOnSparePorts()
{
    // The device's own guard pattern, supplied through the setting.
    QSettings().setValue(Kestil::dfuGuardPatternSetting, QStringLiteral("1A2B3C4D"));
    sim = startSim(QStringLiteral("Kestil Spare"), 550);
    QVERIFY(sim);
    // The simulator obeys a DFU request only when it carries this guard, matching the one given
    // through the setting; the frame check below shows it as the four bytes between the header and
    // 0xF7.
    sim->dfuGuard = QByteArray("\x1A\x2B\x3C\x4D");
    sim->setDfuStateFile(stateFile);
    // The version the simulator reports once it is back on MIDI after being flashed.
    sim->flashedFirmwareVersion = 560;
    kestil = readyKestil();
    QVERIFY(kestil);
    QTRY_COMPARE_WITH_TIMEOUT(kestil->lastFirmwareVersion, 550, connectMs);
    QCOMPARE(kestil->state, Kestil::SPARE);

    const FirmwarePackage pkg = package(560, false);
    kestil->setDFUPackage(pkg);
    QList<int> states;
    connect(kestil.get(), &Kestil::connectionStatusChange, this, [&] { states << kestil->state; });
    QSignalSpy failed(kestil.get(), &Kestil::updateFailed);
    QSignalSpy flashing(kestil.get(), &Kestil::dfuFlashingChange);
    QSignalSpy progress(kestil.get(), &Kestil::dfuFlashProgress);
    QSignalSpy phases(kestil.get(), &Kestil::dfuFlashPhase);

    kestil->updateKestil(false);
    // The DFU request goes out inside updateKestil, so the state is DFU_WAIT before the call
    // returns.
    QCOMPARE(kestil->state, Kestil::DFU_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(flashing.count(), 1, flashMs + connectMs);
    QCOMPARE(flashing.at(0).at(0).toBool(), true);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(sim->dfuRequestsObeyed, 1);
    QCOMPARE(sim->dfuRequestsRefused, 0);
    const QList<QByteArray> requests = dfuRequests(*sim);
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0), QByteArray::fromHex("f041101a2b3c4df7"));
    QVERIFY(states.contains(Kestil::DFU));
    QVERIFY(states.contains(Kestil::DFU_FLASHING));
    // 550 to 560 stays on the same side of 600, so there is no erase, as in eraseDecision.
    QCOMPARE(standin->callCount("massErase"), 0);
    QCOMPARE(standin->readFlash(base + 0x8000, 8192), pkg.segments.at(0).data);
    QVERIFY(!progress.isEmpty());
    // The last progress value equals the size of the application segment, the only segment in this
    // package.
    QCOMPARE(progress.last().at(0).toInt(), 8192);
    QCOMPARE(phases.count(), 1);

    // Back on MIDI with the new firmware: the configuration read finds the package's version.
    QTRY_COMPARE_WITH_TIMEOUT(kestil->state, Kestil::SPARE, flashMs);
    QTRY_COMPARE_WITH_TIMEOUT(kestil->lastFirmwareVersion, 560, flashMs);
    QCOMPARE(kestil->data->firmwareVersion, 560u);
    QVERIFY(!kestil->updatePending);
}

// With no state file set, the simulator leaves MIDI on the DFU request but never shows as a DFU
// device. It comes back on MIDI after 3 s and gets a second request; the wait must still time out
// ten seconds after the first request, not after the second.
void TestKestilUpdate::deviceReturnsMidWaitThenTimesOut()
{
    // No state file: the device leaves MIDI but never shows as a DFU device.
    sim = startSim(QStringLiteral("Kestil Spare"), 610);
    QVERIFY(sim);
    kestil = readyKestil();
    QVERIFY(kestil);
    QTRY_COMPARE_WITH_TIMEOUT(kestil->state, Kestil::SPARE, connectMs);
    kestil->setDFUPackage(package(620, true));

    QElapsedTimer sinceFirst;
    qint64 clockAtSecond = -1;
    KestilSim *s = sim.get();
    connect(s, &KestilSim::dfuRequested, this, [&, s](bool obeyed) {
        QVERIFY(obeyed);
        if (s->dfuRequestsObeyed == 1) {
            sinceFirst.start();
            // Restarting the simulator puts it back on its MIDI ports, where the device object
            // sends its DFU request again.
            QTimer::singleShot(3000, s, [s] { s->start(); }); // plugged back in on MIDI
        } else {
            // Records how long the wait had run when the second request came; it must not have
            // been restarted by it.
            clockAtSecond = kestil->dfuWaitClock.elapsed();
        }
    });
    QSignalSpy failed(kestil.get(), &Kestil::updateFailed);
    kestil->updateKestil(false);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
    const qint64 waited = sinceFirst.elapsed();
    QCOMPARE(failed.at(0).at(0).toString(), timeoutMessage);
    QCOMPARE(sim->dfuRequestsObeyed, 2);
    // The wait clock kept running from the first request.
    QVERIFY2(clockAtSecond >= 2500, qPrintable(QString::number(clockAtSecond)));
    // The failure comes at least about ten seconds after the first request, and before ten seconds
    // after the second, so the time-out counts from the first.
    QVERIFY2(waited >= 9900 && waited < clockAtSecond + 10000,
             qPrintable(QStringLiteral("%1 / %2").arg(waited).arg(clockAtSecond)));
    QCOMPARE(kestil->state, Kestil::DISCONNECTED);
    QVERIFY(!kestil->dfuWaitTimer->isActive());
}

void TestKestilUpdate::deviceReturnsOnMasterPortsMidWait()
{
    sim = startSim(QStringLiteral("Kestil Spare"), 610);
    QVERIFY(sim);
    kestil = readyKestil();
    QVERIFY(kestil);
    QTRY_COMPARE_WITH_TIMEOUT(kestil->state, Kestil::SPARE, connectMs);
    kestil->setDFUPackage(package(620, true));

    QSignalSpy failed(kestil.get(), &Kestil::updateFailed);
    kestil->updateKestil(false);
    QTRY_COMPARE_WITH_TIMEOUT(sim->dfuRequestsObeyed, 1, connectMs);
    // The simulator left MIDI on the request; the device object is still waiting for the DFU
    // device.
    QTRY_COMPARE_WITH_TIMEOUT(kestil->portType, int(Kestil::DISCONNECTED), connectMs);
    QCOMPARE(kestil->state, Kestil::DFU_WAIT);

    // It comes back, within the wait, on its master ports: an update that was not forced stops.
    std::unique_ptr<KestilSim> master = startSim(QStringLiteral("Kestil Master"), 610);
    QVERIFY(master);
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, connectMs);
    QCOMPARE(failed.at(0).at(0).toString(), notConnected);
    // The wait ended: the clock is invalid and the detected master ports set the state.
    QVERIFY(!kestil->dfuWaitClock.isValid());
    QCOMPARE(kestil->state, Kestil::MASTER);
    QTest::qWait(500);
    QVERIFY(dfuRequests(*master).isEmpty());
    // The device object is destroyed before the master simulator, which goes out of scope at the
    // end of the function.
    kestil.reset();
}

// Runs the probe from a copy of the executable in another folder, where the programming library
// cannot be loaded, and checks the reason dfuUnavailable reported.
void TestKestilUpdate::missingLibrary()
{
    QTemporaryDir other;
    QVERIFY(other.isValid());
    const QString copy = other.filePath(QStringLiteral("probe"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcess probe;
    probe.start(copy, {QString::fromLatin1(unavailableProbe)});
    QVERIFY(probe.waitForFinished(30000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("reason=Could not load CubeProgrammer/")),
             qPrintable(out + probe.readAllStandardError()));
}

// Uses its own main so that the probe flag can be handled before QTest reads the command line.
int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], unavailableProbe) == 0)
        return runUnavailableProbe(argc, argv);
    QCoreApplication app(argc, argv);
    TestKestilUpdate test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_kestil_update.moc"
