// The window against the simulated Kestil over real MIDI ports: what the left bar and the device
// labels show for a device on its master ports and on its spare ports.
#include "jackfixture.h"
#include "kestil.h"
#include "kestilsim.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "windowfixture.h"

#include <QTest>

namespace {
constexpr int connectTimeoutMs = 20000;
}

class TestMainWindowDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void masterPortsAskForUsbB_data();
    void masterPortsAskForUsbB();
    void sparePortsShowTheDevice();

private:
    // Declared first: the server outlives every client of the test.
    JackFixture jack;
    std::unique_ptr<WindowFixture> fixture;
};

void TestMainWindowDevice::initTestCase()
{
    fixture = std::make_unique<WindowFixture>();
    QString error;
    QVERIFY2(jack.start(&error), qPrintable(error));
}

void TestMainWindowDevice::cleanupTestCase()
{
    fixture->destroy();
    jack.stop();
}

void TestMainWindowDevice::masterPortsAskForUsbB_data()
{
    QTest::addColumn<QString>("leaveFor");
    QTest::newRow("master ports, Update page, then Pads: connected at once") << "push_pads";
    QTest::newRow("master ports, Update page, then Debug: connected at once") << "push_debug";
}

void TestMainWindowDevice::masterPortsAskForUsbB()
{
    QFETCH(QString, leaveFor);
    KestilSim sim(QStringLiteral("Kestil Master"));
    QString error;
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow *w = fixture->make();
    w->show();
    QTRY_COMPARE_WITH_TIMEOUT(w->kestil->state, Kestil::MASTER, connectTimeoutMs);
    QCOMPARE(w->ui->mainwindow_tabwidget->currentIndex(), int(MainWindow::PAGE_UPDATE));
    QCOMPARE(w->ui->label_status_connection->text(), QStringLiteral("Connect USB B"));
    QVERIFY(!w->ui->label_connect_usbb->isHidden());
    QVERIFY(!w->ui->push_flash->isEnabled());

    // The same device seen from another page reads as connected from the click that shows it.
    w->ui->push_debug->show();
    w->findChild<QPushButton *>(leaveFor)->click();
    QCOMPARE(w->ui->label_status_connection->text(), QStringLiteral("Connected"));
    QVERIFY(w->ui->label_connect_usbb->isHidden());

    // Back on the Update page the device asks for its other port again.
    w->ui->push_update->click();
    QCOMPARE(w->ui->label_status_connection->text(), QStringLiteral("Connect USB B"));
    QVERIFY(!w->ui->label_connect_usbb->isHidden());
    fixture->destroy();
    sim.stop();
}

void TestMainWindowDevice::sparePortsShowTheDevice()
{
    KestilSim sim(QStringLiteral("Kestil Spare"));
    QString error;
    QVERIFY2(sim.device().state.loadFile(QStringLiteral(KESTIL_TEST_DATA_DIR) +
                                             QStringLiteral("/kestilsim/seed.json"),
                                         &error),
             qPrintable(error));
    QVERIFY2(sim.start(&error), qPrintable(error));
    MainWindow *w = fixture->make();
    w->show();
    QTRY_COMPARE_WITH_TIMEOUT(w->ui->label_HW_version->text(), QStringLiteral("HW version: 3"),
                              connectTimeoutMs);
    QCOMPARE(w->ui->label_status_connection->text(), QStringLiteral("Connected"));
    QVERIFY(w->ui->label_connect_usbb->isHidden());
    // A serial above the signed range shows as the device holds it.
    QCOMPARE(w->ui->label_SN->text(), QStringLiteral("Serial number: 3000000000"));
    QCOMPARE(w->ui->label_datecode->text(), QStringLiteral("Date code: 2412"));
    QCOMPARE(w->ui->label_FW_version->text(), QStringLiteral("FW version: 412"));
    QVERIFY(!w->ui->label_SN->isHidden());
    // Firmware 412 speaks no configurator protocol: no transfer.
    QVERIFY(!w->ui->push_transfer->isEnabled());

    sim.stop();
    QTRY_COMPARE_WITH_TIMEOUT(w->ui->label_status_connection->text(),
                              QStringLiteral("Disconnected"), connectTimeoutMs);
    QVERIFY(w->ui->label_SN->isHidden());
    fixture->destroy();
}

QTEST_MAIN(TestMainWindowDevice)
#include "tst_mainwindow_device.moc"
