// The whole program as a musician uses it, against the simulated Kestil over real MIDI ports:
// read the device into the computer, export the exchange file, and on another day, with the
// device holding something else, import the file into a fresh window and send it to the device.
#include "describedata.h"
#include "jackfixture.h"
#include "kestil.h"
#include "kestilsim.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "windowdialogs.h"
#include "windowfixture.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int connectTimeoutMs = 30000;
constexpr int conversationTimeoutMs = 120000;
// Above the last version the configurator cannot talk to.
constexpr quint32 compatibleFirmware = 600;
// Ping reply bits that make the configurator read the pads and the setlists.
constexpr int padsAndSetlistsAvailable = 2 | 4;

track makeTrack(const QString &name, const QString &bpm, const QString &key, const QString &length,
                quint8 note)
{
    track t;
    t.name = name;
    t.bpm = bpm;
    t.key = key;
    t.length = length;
    t.note = note;
    return t;
}

// The first content: values the exchange file carries as they are (texts within its lengths,
// functions below 256, MIDI values below 128).
void fillFirstContent(KestilSimState &state)
{
    state.fillExample(0, 0);
    state.firmwareVersion = compatibleFirmware;
    state.hardwareVersion = 3;
    state.serialNumber = 1234;
    state.dateCode = 1700000000;
    state.parameters.displayMode = 2;
    state.parameters.theme = 1;
    state.parameters.brightness = 35;
    state.parameters.mode = 3;
    state.parameters.midiIn = true;

    setlist friday;
    friday.type = 0;
    friday.name = QStringLiteral("Friday gig");
    friday.tracks = {makeTrack("Intro", "120", "Am", "185", 64),
                     makeTrack("Long Road Home", "96", "F#m", "243", 65),
                     makeTrack("Encore", "140", "E", "1200", 66)};
    setlist rehearsal;
    rehearsal.type = 3;
    rehearsal.name = QStringLiteral("Rehearsal");
    rehearsal.tracks = {makeTrack("Warm up", "80", "C", "60", 1)};
    setlist bank;
    bank.type = 5;
    bank.name = QStringLiteral("Bank A");
    bank.tracks = {makeTrack("Scene 1", "", "", "", 10), makeTrack("Scene 2", "", "", "", 11)};
    state.setlists = {friday, rehearsal, bank};

    int n = 0;
    for (int b = 0; b < KestilSimState::buttonCount; ++b) {
        if (!KestilSimState::isPadPosition(b))
            continue;
        pad p;
        p.name = QStringLiteral("Pad%1").arg(n);
        p.color = n % 10;
        p.short_fct = n % 40;
        p.double_fct = (n * 3) % 40;
        p.long_fct = (n * 7) % 40;
        p.midiInTrig = {(n + 30) % 128, n % 16, (n * 5) % 128, 9, n % 2};
        for (int k = 0; k < PAD_MIDI_NOTE_COUNT; ++k)
            p.midiInNote[size_t(k)] = {(n + k) % 128, k, (n * 2 + k) % 128, k % 2 ? 11 : 9,
                                       (n + k) % 2};
        state.buttons[b] = KestilSimState::fieldsOfPad(p);
        ++n;
    }
}

// The second content: something else everywhere.
void fillSecondContent(KestilSimState &state)
{
    state.fillExample(5, 4);
    state.firmwareVersion = compatibleFirmware;
    state.hardwareVersion = 3;
    state.parameters.displayMode = 0;
    state.parameters.theme = 0;
    state.parameters.brightness = 90;
    state.parameters.mode = 1;
    state.parameters.midiIn = false;
}

QStringList describe(const ConfigParams &p)
{
    return {QString::number(p.displayMode), QString::number(p.theme), QString::number(p.brightness),
            QString::number(p.mode), QString::number(p.midiIn)};
}

} // namespace

class TestMainWindowExchangeE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void exportThenImportOnAnotherDevice();

private:
    void waitIdle() { QVERIFY(WindowFixture::waitDeviceIdle(window, conversationTimeoutMs)); }
    // A fresh window, connected to the device and done reading it.
    void openWindow(int setlistsOnDevice)
    {
        window = fixture->make();
        ui = window->ui;
        window->lastDirectory = folder.path();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY_WITH_TIMEOUT(window->kestilData->hardwareVersion != 0, connectTimeoutMs);
        waitIdle();
        // The device tells at its next ping that it holds pads and setlists.
        sim->device().dataAvailable = padsAndSetlistsAvailable;
        QTRY_VERIFY_WITH_TIMEOUT(window->kestilData->setlists.size() == setlistsOnDevice,
                                 conversationTimeoutMs);
        waitIdle();
        QTRY_VERIFY(ui->push_transfer->isEnabled());
    }

    // Declared first: the server outlives every client of the test.
    JackFixture jack;
    std::unique_ptr<KestilSim> sim;
    std::unique_ptr<WindowFixture> fixture;
    QTemporaryDir folder;
    MainWindow *window = nullptr;
    Ui::MainWindow *ui = nullptr;
};

void TestMainWindowExchangeE2e::initTestCase()
{
    fixture = std::make_unique<WindowFixture>();
    QString error;
    QVERIFY2(jack.start(&error), qPrintable(error));
    sim = std::make_unique<KestilSim>(QStringLiteral("Kestil Spare"));
}

void TestMainWindowExchangeE2e::cleanupTestCase()
{
    fixture->destroy();
    sim.reset();
    jack.stop();
}

void TestMainWindowExchangeE2e::exportThenImportOnAnotherDevice()
{
    QString error;
    KestilSimState &state = sim->device().state;
    fillFirstContent(state);
    const QStringList firstSetlists = describe(state.setlists);
    const QStringList firstPads = describe(state.padList());
    const QStringList firstParameters = describe(state.parameters);
    QVERIFY2(sim->start(&error), qPrintable(error));

    // Device to computer, then export.
    openWindow(3);
    ui->push_setlists->click();
    ui->push_switchToKestil->click();
    {
        ModalDialogDriver driver;
        driver.then([](QDialog &dialog) { pressButton(dialog, QStringLiteral("OK")); });
        ui->push_transfer->click();
        QCOMPARE(driver.titles, QStringList{"Select information to transfer"});
    }
    ui->push_switchToComputer->click();
    QCOMPARE(describe(window->virtualKestilData->setlists), firstSetlists);
    const QString exchange = folder.filePath(QStringLiteral("friday.anc"));
    fixture->fileAnswers << exchange;
    {
        ModalDialogDriver driver;
        driver.then([](QDialog &dialog) { pressButton(dialog, QStringLiteral("OK")); });
        driver.then([](QDialog &dialog) { pressButton(dialog, QStringLiteral("OK")); });
        ui->push_export->click();
        QCOMPARE(driver.titles, (QStringList{"Select information to export", "Select setlist"}));
    }
    QVERIFY(QFileInfo(exchange).isFile());
    fixture->destroy();

    // Another device, or the same one refilled: other content everywhere.
    sim->stop();
    fillSecondContent(state);
    QVERIFY(describe(state.setlists) != firstSetlists);
    QVERIFY(describe(state.padList()) != firstPads);
    QVERIFY2(sim->start(&error), qPrintable(error));

    // Import into a fresh window, then computer to device.
    openWindow(5);
    ui->push_setlists->click();
    fixture->fileAnswers << exchange;
    {
        ModalDialogDriver driver;
        driver.then([](QDialog &dialog) { pressButton(dialog, QStringLiteral("OK")); });
        driver.then([](QDialog &dialog) { pressButton(dialog, QStringLiteral("Replace")); });
        ui->push_import->click();
        QCOMPARE(driver.titles, (QStringList{"Select information to export", "Select setlist"}));
    }
    QCOMPARE(fixture->boxTitles(), QStringList());
    {
        ModalDialogDriver driver;
        driver.then([](QDialog &dialog) { pressButton(dialog, QStringLiteral("OK")); });
        ui->push_transfer->click();
        QCOMPARE(driver.titles, QStringList{"Select information to transfer"});
    }
    waitIdle();

    QCOMPARE(describe(state.setlists), firstSetlists);
    QCOMPARE(describe(state.padList()), firstPads);
    QCOMPARE(describe(state.parameters), firstParameters);
    // And the window's device view shows what the device read back.
    QCOMPARE(describe(window->kestilData->setlists), firstSetlists);
    QCOMPARE(fixture->boxTitles(), QStringList());
}

QTEST_MAIN(TestMainWindowExchangeE2e)
#include "tst_mainwindow_exchange_e2e.moc"
