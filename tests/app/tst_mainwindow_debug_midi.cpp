// The Debug page's device functions across real MIDI ports: the real main window talks to the
// simulated Kestil, and the test looks at what the simulator ends up holding.
#include "jackfixture.h"
#include "kestil.h"
#include "kestilsim.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "windowfixture.h"

#include <QDateTime>
#include <QMimeData>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {
// The first wait covers the window finding the simulated device; the second covers each exchange
// with it.
constexpr int connectTimeoutMs = 30000;
constexpr int conversationTimeoutMs = 30000;
} // namespace

// One window, one simulator and one server serve every test, so the tests share the device's state
// and run in their declared order.
class TestMainWindowDebugMidi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void serialAndDateCode_data();
    void serialAndDateCode();
    void testMode();

private:
    // QVERIFY returns only from this helper, so a test that calls it goes on after a timeout; the
    // failure is still recorded.
    void waitIdle() { QVERIFY(WindowFixture::waitDeviceIdle(window, conversationTimeoutMs)); }

    // Declared first: the server outlives every client of the test.
    JackFixture jack;
    // Reset in cleanupTestCase after the window is destroyed and before the server stops.
    std::unique_ptr<KestilSim> sim;
    std::unique_ptr<WindowFixture> fixture;
    // Holds the reveal file used to show the Debug page.
    QTemporaryDir folder;
    MainWindow *window = nullptr;
    Ui::MainWindow *ui = nullptr;
};

void TestMainWindowDebugMidi::initTestCase()
{
    fixture = std::make_unique<WindowFixture>();
    QString error;
    QVERIFY2(jack.start(&error), qPrintable(error));
    sim = std::make_unique<KestilSim>(QStringLiteral("Kestil Spare"));
    // The simulator's state starts from the seed file in the test data directory.
    QVERIFY2(sim->device().state.loadFile(QStringLiteral(KESTIL_TEST_DATA_DIR) +
                                              QStringLiteral("/kestilsim/seed.json"),
                                          &error),
             qPrintable(error));
    QVERIFY2(sim->start(&error), qPrintable(error));

    window = fixture->make();
    ui = window->ui;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A non-zero hardware version is the sign that the window has read the device.
    QTRY_VERIFY_WITH_TIMEOUT(window->kestilData->hardwareVersion != 0, connectTimeoutMs);
    waitIdle();

    // The factory user reveals the Debug page with the reveal file and opens it.
    const QString reveal = folder.filePath(MainWindow::defaultRevealName);
    // The file is created empty; only its name reveals the page.
    QFile revealFile(reveal);
    QVERIFY(revealFile.open(QIODevice::WriteOnly));
    revealFile.close();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(reveal)});
    const QPoint middle(window->width() / 2, window->height() / 2);
    // The enter is sent before the drop because Qt delivers a drop only to the widget that
    // accepted the drag's entry.
    QDragEnterEvent enter(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &enter);
    QDropEvent drop(middle, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &drop);
    QVERIFY(ui->push_debug->isVisible());
    ui->push_debug->click();
    QCOMPARE(ui->mainwindow_tabwidget->currentIndex(), int(MainWindow::PAGE_DEBUG));
    // Serial writing must be enabled once the page is open with the device connected.
    QVERIFY(ui->push_sn->isEnabled());
}

void TestMainWindowDebugMidi::cleanupTestCase()
{
    // The window goes first, then the simulator, then the server, so no client outlives it.
    fixture->destroy();
    sim.reset();
    jack.stop();
}

void TestMainWindowDebugMidi::serialAndDateCode_data()
{
    QTest::addColumn<int>("serial");
    QTest::addColumn<QString>("time"); // "shown": the timer's; "late": past 2038; "none"
    QTest::addColumn<int>("next");
    // After a write the spin box moves on to the next serial, 1000 to 1001.
    QTest::newRow("1000 writes 1000, the time shown") << 1000 << "shown" << 1001;
    // 10000 is the top of the spin box's range, so it stays at 10000.
    QTest::newRow("top of the range stays") << 10000 << "shown" << 10000;
    // 3000000000 is past 2147483647, the largest signed 32-bit value, yet still fits a quint32.
    QTest::newRow("a time past the signed 32-bit range") << 4321 << "late" << 4322;
    QTest::newRow("no time shown yet: the current time") << 1500 << "none" << 1501;
}

void TestMainWindowDebugMidi::serialAndDateCode()
{
    QFETCH(int, serial);
    QFETCH(QString, time);
    QFETCH(int, next);

    waitIdle();
    ui->spinbox_sn->setValue(serial);
    quint32 expectedDate = 0;
    if (time == QLatin1String("shown")) {
        window->epochTimer->start();
        QTRY_VERIFY(window->epochShown);
    } else {
        // What the window holds before its first tick, or once the clock passes 2038.
        window->epochTimer->stop();
        window->epochShown = time == QLatin1String("late");
        window->epochSeconds = window->epochShown ? 3000000000u : 0u;
        ui->label_unix_time->setText(window->epochShown ? QStringLiteral("3000000000") : QString());
    }
    const quint32 before = quint32(QDateTime::currentSecsSinceEpoch());
    // Only a shown time is expected as the date code; otherwise the write uses the current time,
    // checked against before and after.
    if (window->epochShown)
        expectedDate = window->epochSeconds;
    ui->push_sn->click();
    const quint32 after = quint32(QDateTime::currentSecsSinceEpoch());
    // The timer is started again so later tests see the time ticking.
    window->epochTimer->start();

    QCOMPARE(ui->spinbox_sn->value(), next);
    // The device is polled until the simulator holds the serial, then the window must settle
    // before the labels are read.
    QTRY_COMPARE_WITH_TIMEOUT(sim->device().state.serialNumber, quint32(serial),
                              conversationTimeoutMs);
    waitIdle();
    const quint32 dateCode = sim->device().state.dateCode;
    if (time == QLatin1String("none"))
        QVERIFY2(dateCode >= before && dateCode <= after, qPrintable(QString::number(dateCode)));
    else
        QCOMPARE(dateCode, expectedDate);
    // The device labels show what the device answered when read back.
    QCOMPARE(ui->label_SN->text(), QStringLiteral("Serial number: %1").arg(serial));
    QCOMPARE(ui->label_datecode->text(), QStringLiteral("Date code: %1").arg(dateCode));
}

void TestMainWindowDebugMidi::testMode()
{
    waitIdle();
    ui->push_test_mode->click();
    QTRY_VERIFY_WITH_TIMEOUT(sim->device().state.testModeRunning, conversationTimeoutMs);
    waitIdle();

    // The player hits pads 4 (twice) and 8, and a MIDI message comes in.
    for (const auto &report : {QPair<int, int>{2, 4}, {2, 4}, {2, 8}, {3, 0}})
        sim->sendRaw(KestilSimDevice::buildFrame(
            Kestil::EVENT_TEST_MODE, KestilSimState::testReport(report.first, report.second)));
    // The MIDI report is sent last, so the test waits for its count before reading the pad lines.
    QTRY_VERIFY_WITH_TIMEOUT(ui->label_test->text().contains(QStringLiteral("Midi in: 1")),
                             conversationTimeoutMs);
    // Line i of the label shows pad i, so pad 4 counts 2, pad 8 counts 1 and the untouched pad 0
    // counts 0.
    const QStringList lines = ui->label_test->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.value(4), QStringLiteral("Pad[4]: 2"));
    QCOMPARE(lines.value(8), QStringLiteral("Pad[8]: 1"));
    QCOMPARE(lines.value(0), QStringLiteral("Pad[0]: 0"));
}

QTEST_MAIN(TestMainWindowDebugMidi)
#include "tst_mainwindow_debug_midi.moc"
