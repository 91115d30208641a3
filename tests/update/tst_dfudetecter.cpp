// The DFU detector against the real flash controller and the stand-in programming library:
// device presence, flashes and their watchdog, the driver check and a library that is missing.

#include "dfudetecter.h"
#include "standincontrol.h"
#include "windriverplatform.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr quint32 base = 0x08000000;
// Detection polls once a second; waits allow for a loaded machine.
constexpr int waitMs = 15000;
const char launchProbe[] = "--launch-probe";

FirmwarePackage smallPackage()
{
    FirmwarePackage pkg;
    pkg.version = 610;
    pkg.type = QStringLiteral("BIN_MULTI");
    pkg.valid = true;
    pkg.segments.append({base, QByteArray(4096, '\x42'), {}, {}});
    return pkg;
}

// The operating system as the driver check sees it: a DFU device that has or lacks its driver.
class FakeDriverPlatform : public WinDriverPlatform
{
public:
    int result = WinDriverInstaller_NotPresent;
    enum { WinDriverInstaller_NotPresent, WithDriver, WithoutDriver };

    bool presentUsbDeviceIds(std::vector<std::wstring> &ids) override
    {
        ids.clear();
        if (result != WinDriverInstaller_NotPresent)
            ids.push_back(L"USB\\VID_0483&PID_DF11\\205E3372414B");
        return true;
    }
    DeviceStatus deviceStatus(const std::wstring &) override
    {
        DeviceStatus status;
        if (result == WithoutDriver) {
            status.statusBits = 0x400; // has a problem
            status.problemCode = 28;   // its driver is not installed
        }
        return status;
    }
    std::wstring executableFolder() override { return {}; }
    std::wstring windowsFolder() override { return {}; }
    bool startElevated(const std::wstring &, const std::wstring &, ProcessHandle &,
                       std::uint32_t &) override
    {
        return false;
    }
    WaitResult waitForExit(ProcessHandle, std::uint32_t) override { return WaitResult::Failed; }
    bool exitCode(ProcessHandle, std::uint32_t &) override { return false; }
    void closeProcess(ProcessHandle) override {}
};

// Child process: a detector launched with no programming library beside the program.
int runLaunchProbe(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    DFUdetecter detecter;
    QString reason = QStringLiteral("<none>");
    QObject::connect(&detecter, &DFUdetecter::initializationFailed,
                     [&reason](const QString &r) { reason = r; });
    const bool launched = detecter.launch();
    QTextStream(stdout) << "launched=" << launched << " available=" << detecter.isAvailable()
                        << " reason=" << reason << Qt::endl;
    return 0;
}

} // namespace

class TestDfuDetecter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void deviceAppearsAndVanishes();
    void flashCompletesAndDeviceLeaves();
    void failedFlashRearmsDetection();
    void refusedFlashEndsAsFailed();
    void progressKeepsLongFlashAlive();
    void silentFlashTimesOut();
    void watchdogOutsideFlashDoesNothing();
    void watchdogWithoutControllerFlash();
    void removalWhileFlashingChangesNothing();
    void driverMissingOncePerEpisode_data();
    void driverMissingOncePerEpisode();
    void missingLibrary();

private:
    std::unique_ptr<DFUdetecter> launched();
    static QList<DFUdetecter::DFU_DEVICE_STATE> states(const QList<int> &raw);

    std::unique_ptr<StandinControl> standin;
    std::unique_ptr<DFUdetecter> detecter;
    QList<int> seenStates; // the state at each dfuStatusChange
};

void TestDfuDetecter::initTestCase()
{
    DFUdetecter loader;
    QVERIFY(loader.launch());
    loader.stop();
    standin = std::make_unique<StandinControl>();
    QVERIFY(standin->isValid());
}

void TestDfuDetecter::init()
{
    standin->reset();
    seenStates.clear();
}

void TestDfuDetecter::cleanup()
{
    standin->release();
    if (detecter)
        detecter->stop();
    detecter.reset();
}

std::unique_ptr<DFUdetecter> TestDfuDetecter::launched()
{
    auto d = std::make_unique<DFUdetecter>();
    DFUdetecter *raw = d.get();
    connect(raw, &DFUdetecter::dfuStatusChange, this,
            [this, raw] { seenStates.append(raw->state()); });
    if (!d->launch())
        return nullptr;
    return d;
}

void TestDfuDetecter::deviceAppearsAndVanishes()
{
    detecter = launched();
    QVERIFY(detecter);
    QVERIFY(detecter->isAvailable());
    QCOMPARE(detecter->state(), DFUdetecter::DISCONNECTED);
    QVERIFY(!detecter->isDetected());

    standin->setDevices("USB1");
    QTRY_COMPARE_WITH_TIMEOUT(detecter->state(), DFUdetecter::CONNECTED, waitMs);
    QVERIFY(detecter->isDetected());

    // A second device changes nothing while one is known.
    standin->setDevices("USB1,USB2");
    QTest::qWait(2500);
    QCOMPARE(seenStates, QList<int>{DFUdetecter::CONNECTED});

    standin->setDevices("");
    QTRY_COMPARE_WITH_TIMEOUT(detecter->state(), DFUdetecter::DISCONNECTED, waitMs);
    QTest::qWait(1500); // the second device's removal is not another change
    QCOMPARE(seenStates, (QList<int>{DFUdetecter::CONNECTED, DFUdetecter::DISCONNECTED}));
}

void TestDfuDetecter::flashCompletesAndDeviceLeaves()
{
    detecter = launched();
    QVERIFY(detecter);
    QSignalSpy phases(detecter.get(), &DFUdetecter::flashPhase);
    QSignalSpy progress(detecter.get(), &DFUdetecter::flashProgress);
    standin->setDevices("USB1");
    QTRY_COMPARE_WITH_TIMEOUT(detecter->state(), DFUdetecter::CONNECTED, waitMs);

    detecter->launchUpdate(smallPackage(), true);
    QCOMPARE(detecter->state(), DFUdetecter::DFU_FLASHING);
    QTRY_VERIFY_WITH_TIMEOUT(seenStates.contains(DFUdetecter::DFU_FLASHING_COMPLETED), waitMs);
    QCOMPARE(standin->callCount("massErase"), 1);
    QCOMPARE(phases.count(), 2);
    QCOMPARE(phases.at(0).at(0).toString(), QStringLiteral("Erasing flash"));
    QCOMPARE(phases.at(1).at(0).toString(), QStringLiteral("Writing"));
    QTRY_VERIFY_WITH_TIMEOUT(!progress.isEmpty(), waitMs);
    QCOMPARE(progress.last().at(0).toInt(), 4096);
    QCOMPARE(progress.last().at(1).toInt(), 4096);

    QCOMPARE(seenStates.mid(0, 3), (QList<int>{DFUdetecter::CONNECTED, DFUdetecter::DFU_FLASHING,
                                               DFUdetecter::DFU_FLASHING_COMPLETED}));

    // The board runs its new firmware and is no longer listed. Whether the last poll before the
    // re-arm saw it leave or not, the next device event after a flash counts.
    standin->setDevices("USB2");
    QTRY_COMPARE_WITH_TIMEOUT(detecter->state(), DFUdetecter::CONNECTED, waitMs);
}

void TestDfuDetecter::failedFlashRearmsDetection()
{
    detecter = launched();
    QVERIFY(detecter);
    standin->setDevices("USB1");
    QTRY_COMPARE_WITH_TIMEOUT(detecter->state(), DFUdetecter::CONNECTED, waitMs);

    standin->failCall("downloadFile", 1, -7);
    detecter->launchUpdate(smallPackage(), false);
    QTRY_COMPARE_WITH_TIMEOUT(detecter->state(), DFUdetecter::DFU_FLASHING_FAILED, waitMs);
    // The board stayed in DFU mode: it is reported again without being replugged.
    QTRY_COMPARE_WITH_TIMEOUT(detecter->state(), DFUdetecter::CONNECTED, waitMs);
    QCOMPARE(standin->callCount("massErase"), 0);
}

void TestDfuDetecter::refusedFlashEndsAsFailed()
{
    // Never launched: the controller refuses every flash.
    DFUdetecter idle;
    QSignalSpy changes(&idle, &DFUdetecter::dfuStatusChange);
    idle.launchUpdate(smallPackage(), false);
    QCOMPARE(idle.state(), DFUdetecter::DFU_FLASHING_FAILED);
    QCOMPARE(changes.count(), 1);
    QVERIFY(idle.isDetected());
    QCOMPARE(standin->callCount("connectDfuBootloader"), 0);

    // A refused flash ends the episode like any other: the next removal counts.
    QMetaObject::invokeMethod(&idle, "onDeviceRemoved");
    QCOMPARE(idle.state(), DFUdetecter::DISCONNECTED);
    QCOMPARE(changes.count(), 2);
}

void TestDfuDetecter::progressKeepsLongFlashAlive()
{
    detecter = launched();
    QVERIFY(detecter);
    detecter->setWatchdogInterval(1500);
    standin->setDevices("USB1");
    QTRY_COMPARE_WITH_TIMEOUT(detecter->state(), DFUdetecter::CONNECTED, waitMs);

    // Eight steps 300 ms apart: twice the watchdog's interval in all, never a gap as long.
    for (int step = 1; step <= 8; ++step)
        standin->scriptProgress(300, step, 8);
    detecter->launchUpdate(smallPackage(), false);
    QTRY_VERIFY_WITH_TIMEOUT(seenStates.contains(DFUdetecter::DFU_FLASHING_COMPLETED), waitMs);
    QVERIFY(!seenStates.contains(DFUdetecter::DFU_FLASHING_FAILED));
}

void TestDfuDetecter::silentFlashTimesOut()
{
    detecter = launched();
    QVERIFY(detecter);
    detecter->setWatchdogInterval(400);
    standin->setDevices("USB1");
    QTRY_COMPARE_WITH_TIMEOUT(detecter->state(), DFUdetecter::CONNECTED, waitMs);

    standin->blockCall("downloadFile");
    detecter->launchUpdate(smallPackage(), false);
    QTRY_COMPARE_WITH_TIMEOUT(detecter->state(), DFUdetecter::DFU_FLASHING_FAILED, waitMs);
    QVERIFY(standin->isBlocked());

    // The library call that hung finally returns: its success is not reported a second time.
    standin->release();
    QTRY_VERIFY_WITH_TIMEOUT(standin->executedAddress() == base, waitMs);
    QTest::qWait(1500);
    QVERIFY(!seenStates.contains(DFUdetecter::DFU_FLASHING_COMPLETED));
    QCOMPARE(seenStates.count(DFUdetecter::DFU_FLASHING_FAILED), 1);
}

void TestDfuDetecter::watchdogOutsideFlashDoesNothing()
{
    DFUdetecter idle;
    QSignalSpy changes(&idle, &DFUdetecter::dfuStatusChange);
    for (auto s : {DFUdetecter::DISCONNECTED, DFUdetecter::CONNECTED,
                   DFUdetecter::DFU_FLASHING_COMPLETED, DFUdetecter::DFU_FLASHING_FAILED}) {
        idle.setState(s);
        changes.clear();
        QMetaObject::invokeMethod(&idle, "onFlashWatchdog");
        QCOMPARE(idle.state(), s);
        QCOMPARE(changes.count(), 0);
    }
}

void TestDfuDetecter::watchdogWithoutControllerFlash()
{
    DFUdetecter idle;
    idle.setState(DFUdetecter::DFU_FLASHING);
    QSignalSpy changes(&idle, &DFUdetecter::dfuStatusChange);
    QMetaObject::invokeMethod(&idle, "onFlashWatchdog");
    QCOMPARE(idle.state(), DFUdetecter::DFU_FLASHING_FAILED);
    QCOMPARE(changes.count(), 1);
    // The flash counts as ended: a device seen now is a fresh start.
    QMetaObject::invokeMethod(&idle, "onDeviceAdded");
    QCOMPARE(idle.state(), DFUdetecter::CONNECTED);
}

void TestDfuDetecter::removalWhileFlashingChangesNothing()
{
    DFUdetecter idle;
    idle.setState(DFUdetecter::DFU_FLASHING);
    QSignalSpy changes(&idle, &DFUdetecter::dfuStatusChange);
    QMetaObject::invokeMethod(&idle, "onDeviceRemoved");
    QMetaObject::invokeMethod(&idle, "onDeviceAdded");
    QCOMPARE(idle.state(), DFUdetecter::DFU_FLASHING);
    QCOMPARE(changes.count(), 0);
}

void TestDfuDetecter::driverMissingOncePerEpisode_data()
{
    // One character per check: '-' no device, 'o' driver in place, 'x' no driver,
    // 'F' no driver while flashing. Expected: the checks after which driverMissing came.
    QTest::addColumn<QString>("checks");
    QTest::addColumn<QList<int>>("reportedAt");
    QTest::newRow("second check reports, later ones stay quiet") << "xxxxx" << QList<int>{1};
    QTest::newRow("device gone for one check starts a new episode") << "xx-xx" << QList<int>{1, 4};
    QTest::newRow("driver installed starts a new episode") << "xxoxx" << QList<int>{1, 4};
    QTest::newRow("one check alone is not enough") << "x-x-x" << QList<int>{};
    QTest::newRow("checks while flashing are skipped") << "xFFx" << QList<int>{3};
    QTest::newRow("no device, never") << "---oo" << QList<int>{};
}

void TestDfuDetecter::driverMissingOncePerEpisode()
{
    QFETCH(QString, checks);
    QFETCH(QList<int>, reportedAt);

    FakeDriverPlatform platform;
    DFUdetecter idle;
    idle.setDriverPlatform(&platform);
    QSignalSpy missing(&idle, &DFUdetecter::driverMissing);
    QList<int> got;
    for (int i = 0; i < checks.size(); ++i) {
        const QChar c = checks.at(i);
        platform.result = c == u'-'   ? FakeDriverPlatform::WinDriverInstaller_NotPresent
                          : c == u'o' ? FakeDriverPlatform::WithDriver
                                      : FakeDriverPlatform::WithoutDriver;
        idle.setState(c == u'F' ? DFUdetecter::DFU_FLASHING : DFUdetecter::CONNECTED);
        const int before = missing.count();
        QMetaObject::invokeMethod(&idle, "onDriverCheck");
        if (missing.count() > before)
            got.append(i);
    }
    QCOMPARE(got, reportedAt);
}

void TestDfuDetecter::missingLibrary()
{
    // The binding loads the library once per process, from beside the program: a copy of this
    // program in a folder without it shows the failure.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString copy = folder.filePath(QStringLiteral("probe"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    QProcess probe;
    probe.start(copy, {QString::fromLatin1(launchProbe)});
    QVERIFY(probe.waitForFinished(30000));
    const QString out = QString::fromUtf8(probe.readAllStandardOutput());
    QVERIFY2(out.contains(QStringLiteral("launched=0 available=0 reason=Could not load")),
             qPrintable(out + probe.readAllStandardError()));
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], launchProbe) == 0)
        return runLaunchProbe(argc, argv);
    QCoreApplication app(argc, argv);
    TestDfuDetecter test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dfudetecter.moc"
