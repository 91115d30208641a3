// The real main window against the simulated Kestil over real MIDI ports: transfers through the
// transfer dialog in both directions, a transfer cut off by an unplugged device, and a whole
// firmware update with the stand-in programming library.
#include "describedata.h"
#include "dfudetecter.h"
#include "jackfixture.h"
#include "kestil.h"
#include "kestilsim.h"
#include "mainwindow.h"
#include "standincontrol.h"
#include "ui_mainwindow.h"
#include "utils.h"
#include "windowdialogs.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTabBar>
#include <QtEndian>
#include <QtTest>

namespace {

// Upper bounds, in milliseconds, for the QTRY and qWaitFor waits below: reaching a connection, one
// whole conversation with the device, and each stage of a firmware update. A wait ends as soon as
// its condition holds, so these only cap a failing run.
constexpr int connectMs = 20000;
constexpr int conversationMs = 60000;
constexpr int updateMs = 60000;
// Time for the last unsolicited messages of a conversation to arrive.
constexpr int settleMs = 150;

// Titles compared against fixture->boxTitles() and the transfer dialog's window title.
const QString transferTitle = QStringLiteral("Select information to transfer");
const QString interruptedTitle = QStringLiteral("Transfer incomplete");
const QString notTransferredTitle = QStringLiteral("Not transferred");
// The check box texts of the transfer dialog, in the order the tests walk them; the data rows also
// use these texts to name which parts are ticked or copied.
const QStringList everyPart{"Setlists", "Pads", "Config"};

// Where the device stands when the transfer question is answered.
enum class DeviceAtAnswer { ReadInFull, Unplugged, PadsNotRead, SetlistReadRunning };

// KESTIL_TEST_DATA_DIR is joined to the literal at compile time, so the seed file is found
// wherever the test runs from.
QString seedPath()
{
    return QStringLiteral(KESTIL_TEST_DATA_DIR "/kestilsim/seed.json");
}

// Builds count setlists of tracks tracks each, with types cycling 0 to 4. For example, s = 0 and t
// = 2 give the track "T1.3" with bpm "92", length "182" and note 3. The tests check that this
// content differs from the device's in every part, so a copy shows up.
QList<setlist> computerSetlists(int count, int tracks)
{
    QList<setlist> out;
    for (int s = 0; s < count; ++s) {
        setlist list;
        list.type = s % 5;
        list.name = QStringLiteral("Computer %1").arg(s + 1);
        for (int t = 0; t < tracks; ++t) {
            track tr;
            tr.name = QStringLiteral("T%1.%2").arg(s + 1).arg(t + 1);
            tr.bpm = QString::number(90 + t);
            tr.key = QStringLiteral("Am");
            tr.length = QString::number(180 + t);
            tr.note = quint8(t + 1);
            list.tracks.append(tr);
        }
        out.append(list);
    }
    return out;
}

// Starts from the given factory pads and changes every seventh one, from index 0: pad 14 becomes
// "PC14" with color 2, and the color wraps through 0 to 8, so pad 63 gets color 0 again.
QList<pad> computerPads(const QList<pad> &factory)
{
    QList<pad> pads = factory;
    for (int i = 0; i < pads.size(); i += 7) {
        pads[i].name = QStringLiteral("PC%1").arg(i);
        pads[i].color = (i / 7) % 9;
    }
    return pads;
}

// Fixed values, each checked against what the window shows after a copy to the computer
// (brightness 9, mode 3).
ConfigParams computerConfig()
{
    ConfigParams c;
    c.displayMode = 2;
    c.theme = 1;
    c.brightness = 9;
    c.mode = 3;
    c.midiIn = false;
    return c;
}

// Flattens the five fields into one space-separated string, so two configurations compare as text
// inside Held.
QString describe(const ConfigParams &c)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(c.displayMode)
        .arg(c.theme)
        .arg(c.brightness)
        .arg(c.mode)
        .arg(c.midiIn);
}

// Tab texts in tab order; they are compared with setlist names to check which side's setlists the
// view shows.
QStringList tabTexts(const QTabWidget *tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

QStringList namesOf(const QList<setlist> &setlists)
{
    QStringList out;
    for (const setlist &s : setlists)
        out << s.name;
    return out;
}

// A single-image package of that version.
QByteArray packageBytes(int version, const QByteArray &firmware)
{
    // QJsonValue stores numbers as double; a 32-bit CRC fits in a double exactly, so no precision
    // is lost.
    const QJsonObject manifest{
        {"version", version}, {"type", "official"}, {"crc", double(calculateCRC32(firmware))}};
    const QByteArray json = QJsonDocument(manifest).toJson(QJsonDocument::Compact);
    // Layout: a 4-byte big-endian length of the compact JSON, then the JSON, then the image. A
    // 60-byte manifest gives the prefix 00 00 00 3C.
    char length[4];
    qToBigEndian<qint32>(qint32(json.size()), length);
    return QByteArray(length, 4) + json + firmware;
}

// What one side holds, as text.
struct Held
{
    QStringList setlists;
    QStringList pads;
    QString config;
    // All three parts must match. Where the tests need each part to differ, they compare the
    // fields one by one instead.
    bool operator==(const Held &other) const
    {
        return setlists == other.setlists && pads == other.pads && config == other.config;
    }
};

// Both overloads run the same describe functions, so the window's copy and the simulator's state
// compare directly.
Held heldBy(const KestilData *data)
{
    return {describe(data->setlists), describe(data->pads), describe(data->config)};
}

Held heldBy(const KestilSimState &state)
{
    return {describe(state.setlists), describe(state.padList()), describe(state.parameters)};
}

// The device's reply to this request is held back: a setlist read stays under way.
const QByteArray firstSetlistRequest("\xF0\x41\x32"
                                     "0<\xF7");

// Commands that write to the device.
bool isWrite(int command)
{
    // Relies on the Kestil event values from EVENT_SET_SETLIST_ERASE_ALL to EVENT_SET_SETLIST_SAVE
    // forming one contiguous range that holds only setlist writes.
    return (command >= Kestil::EVENT_SET_SETLIST_ERASE_ALL &&
            command <= Kestil::EVENT_SET_SETLIST_SAVE) ||
           command == Kestil::EVENT_SET_PARAMETERS || command == Kestil::EVENT_SET_BUTTON ||
           command == Kestil::EVENT_SET_BUTTON_SAVE;
}

} // namespace

// Needed so addColumn and QFETCH can carry DeviceAtAnswer values.
Q_DECLARE_METATYPE(DeviceAtAnswer)

class TestMainWindowMidi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void transfer_data();
    void transfer();
    void transferCutOffByUnplugging();
    void transferCheckedOnAnswer_data();
    void transferCheckedOnAnswer();
    void wholeUpdate_data();
    void wholeUpdate();

private:
    // Plugs the simulator in with the seed's content and firmware the window works with.
    void startDevice(quint32 firmware = 600);
    // Builds the window and waits until it has read the device's configuration.
    void openWindow();
    // True only when the window's Kestil is SPARE or MASTER, has its firmware version, has no read
    // pending, has nothing queued or awaited, and has no received message left to handle.
    bool deviceIdle() const;
    void waitIdle();
    // The device announces new pads and setlists; the window reads them.
    void readDeviceData();
    // Gives the computer side three setlists of six tracks, altered factory pads and
    // computerConfig(), so every part differs from the device.
    void fillComputerSide();

    // Started once in initTestCase and stopped in cleanupTestCase; every test's MIDI ports run
    // through it.
    JackFixture jack;
    // Builds and destroys the window, records the message boxes it shows, and hands out queued
    // answers to its box and file dialogs.
    std::unique_ptr<WindowFixture> fixture;
    std::unique_ptr<StandinControl> standin;
    QTemporaryDir folder;
    QString stateFile;
    // Recreated by startDevice in each test and reset in cleanup.
    std::unique_ptr<KestilSim> sim;
    // Owned by the fixture: cleanup destroys it through fixture->destroy() and then clears this
    // pointer.
    MainWindow *window = nullptr;
    // Points into window, so it is valid only while window is.
    Ui::MainWindow *ui = nullptr;
};

void TestMainWindowMidi::initTestCase()
{
    // The DFU state file and the firmware package are written into this folder.
    QVERIFY(folder.isValid());
    // Every command's log line would bury the lines that tell what went wrong.
    QLoggingCategory::setFilterRules(QStringLiteral("midi*.info=false\nmidi*.debug=false"));
    QString error;
    // A failed start is reported with the text the fixture gives.
    QVERIFY2(jack.start(&error), qPrintable(error));
    // The simulator marks itself as a DFU device in this file, the stand-in marks it flashed.
    stateFile = folder.filePath(QStringLiteral("dfu-state"));
    // Set before the window fixture, the DFU detector and StandinControl are created.
    qputenv("KESTIL_STANDIN_STATE_FILE", QFile::encodeName(stateFile));
    fixture = std::make_unique<WindowFixture>();

    // Launching and stopping the detector once proves it can start before any test depends on it.
    DFUdetecter loader;
    QVERIFY(loader.launch());
    loader.stop();
    standin = std::make_unique<StandinControl>();
    QVERIFY(standin->isValid());
}

void TestMainWindowMidi::init()
{
    // Each test begins with the StandinControl reset and no DFU mark left by the test before.
    standin->reset();
    QFile::remove(stateFile);
    // Cleared so boxTitles() lists only what this test's window showed.
    fixture->boxes.clear();
}

void TestMainWindowMidi::cleanup()
{
    // The window goes first, while the simulator is still running; the pointer is then cleared to
    // match.
    fixture->destroy();
    window = nullptr;
    sim.reset();
    // Answers a test queued but never used would otherwise be handed to the next test's dialogs.
    fixture->boxAnswers.clear();
    fixture->fileAnswers.clear();
}

void TestMainWindowMidi::cleanupTestCase()
{
    jack.stop();
}

void TestMainWindowMidi::startDevice(quint32 firmware)
{
    // Each call builds a new simulator. A failed QVERIFY2 here returns only from this helper; the
    // test is already marked failed.
    sim = std::make_unique<KestilSim>(QStringLiteral("Kestil Spare"));
    KestilSimState &state = sim->device().state;
    // The seed file is loaded after the example content is filled in.
    state.fillExample(2, 3);
    QString error;
    QVERIFY2(state.loadFile(seedPath(), &error), qPrintable(error));
    // Set after loading, so the argument wins over anything the seed file holds; wholeUpdate
    // starts from 550.
    state.firmwareVersion = firmware;
    QVERIFY2(sim->start(&error), qPrintable(error));
}

bool TestMainWindowMidi::deviceIdle() const
{
    const Kestil *k = window->kestil;
    // A state other than SPARE or MASTER, such as DISCONNECTED, counts as not idle, so waitIdle
    // fails on a lost device instead of passing.
    return (k->state == Kestil::SPARE || k->state == Kestil::MASTER) &&
           k->firmwareVersionReceived && !k->configReadPending && !k->padReadPending &&
           !k->setlistReadPending && k->commandQueue.isEmpty() && !k->waitingForReply &&
           k->receivedMessages.isEmpty();
}

void TestMainWindowMidi::waitIdle()
{
    // A message that arrives just after the first idle can start new work. The second wait, after
    // settleMs, confirms the conversation really ended.
    QTRY_VERIFY_WITH_TIMEOUT(deviceIdle(), conversationMs);
    QTest::qWait(settleMs);
    QTRY_VERIFY_WITH_TIMEOUT(deviceIdle(), conversationMs);
}

void TestMainWindowMidi::openWindow()
{
    window = fixture->make();
    ui = window->ui;
    window->show();
    // The window must be exposed before the test clicks on it.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // A nonzero hardware version is the sign that the device answered.
    QTRY_VERIFY_WITH_TIMEOUT(window->kestilData->hardwareVersion != 0, connectMs);
    waitIdle();
}

void TestMainWindowMidi::readDeviceData()
{
    // Taken from the simulator before the announcement, so the wait below knows how many setlists
    // to expect.
    const int expectedSetlists = int(sim->device().state.setlists.size());
    sim->device().dataAvailable = 2 | 4;
    // Waits for 80 pads and the simulator's setlist count; anything fewer means the reads are
    // still running.
    QTRY_VERIFY_WITH_TIMEOUT(window->kestilData->pads.size() == 80 &&
                                 window->kestilData->setlists.size() == expectedSetlists,
                             conversationMs);
    waitIdle();
}

void TestMainWindowMidi::fillComputerSide()
{
    window->virtualKestil->transferSetlist(computerSetlists(3, 6));
    window->virtualKestil->transferPads(computerPads(window->virtualKestilData->defaultPads));
    window->virtualKestil->transferConfiguration(computerConfig());
}

void TestMainWindowMidi::transfer_data()
{
    QTest::addColumn<bool>("toDevice");
    QTest::addColumn<bool>("setlists");
    QTest::addColumn<bool>("pads");
    QTest::addColumn<bool>("config");
    QTest::addColumn<bool>("closed"); // the dialog is closed instead of accepted
    QTest::newRow("computer to device, everything") << true << true << true << true << false;
    QTest::newRow("device to computer, everything") << false << true << true << true << false;
    QTest::newRow("computer to device, Config only") << true << false << false << true << false;
    QTest::newRow("device to computer, Config only") << false << false << false << true << false;
    QTest::newRow("computer to device, dialog closed") << true << true << true << true << true;
}

void TestMainWindowMidi::transfer()
{
    QFETCH(bool, toDevice);
    QFETCH(bool, setlists);
    QFETCH(bool, pads);
    QFETCH(bool, config);
    QFETCH(bool, closed);

    startDevice();
    openWindow();
    readDeviceData();
    fillComputerSide();
    // When toDevice is false, the device view is selected next, and the test takes that view as
    // the side the transfer copies from.
    ui->push_setlists->click();
    if (!toDevice)
        ui->push_switchToKestil->click();
    QVERIFY(ui->push_transfer->isEnabled());

    // Snapshots taken before the dialog opens. Each expected outcome below is built from them.
    const Held computer = heldBy(window->virtualKestilData);
    const Held device = heldBy(sim->device().state);
    QCOMPARE(heldBy(window->kestilData), device);
    // Every part must differ, or a copy in that part could not be told apart from no copy.
    QVERIFY(!(computer.setlists == device.setlists) && !(computer.pads == device.pads) &&
            !(computer.config == device.config));

    bool looked = false;
    QString title;
    // Runs when the modal dialog opens. It checks the dialog's fixed size, that it has no parent
    // and that every box starts ticked, then unticks with the space key each part the row leaves
    // out.
    DialogDriver<QDialog> driver([&](QDialog &dialog) {
        title = dialog.windowTitle();
        QCOMPARE(dialog.size(), QSize(300, 200));
        QVERIFY(!dialog.parentWidget());
        const struct
        {
            const char *text;
            bool checked;
        } boxes[] = {{"Setlists", setlists}, {"Pads", pads}, {"Config", config}};
        for (const auto &box : boxes) {
            auto *check = dialogButton<QCheckBox>(dialog, QString::fromLatin1(box.text));
            QVERIFY(check && check->isChecked());
            if (!box.checked) {
                check->setFocus();
                QTest::keyClick(check, Qt::Key_Space);
            }
            QCOMPARE(check->isChecked(), box.checked);
        }
        looked = true;
        if (closed)
            dialog.close();
        else
            pressButton(dialog, QStringLiteral("OK"));
    });
    // Returns after the driver has answered the modal dialog; opened counts how many dialogs it
    // saw.
    QTest::mouseClick(ui->push_transfer, Qt::LeftButton);
    QCOMPARE(driver.opened, 1);
    QCOMPARE(title, transferTitle);
    QVERIFY(looked);

    // What each side should end up holding.
    const Held &source = toDevice ? computer : device;
    // Starts from the destination's snapshot and copies over only the ticked parts of the source.
    // In "computer to device, Config only" the device keeps its setlists and pads and takes the
    // computer's configuration. A closed dialog copies nothing.
    Held expected = toDevice ? device : computer;
    if (!closed) {
        if (setlists)
            expected.setlists = source.setlists;
        if (pads)
            expected.pads = source.pads;
        if (config)
            expected.config = source.config;
    }
    // Waits for the writes or reads the answer started.
    waitIdle();
    if (toDevice) {
        QCOMPARE(heldBy(sim->device().state), expected);
        // The write's read-back shows the device's new content in the device view.
        QCOMPARE(heldBy(window->kestilData), expected);
        // Sending to the device leaves the computer side as it was.
        QCOMPARE(heldBy(window->virtualKestilData), computer);
        ui->push_switchToKestil->click();
        // Once the device view is selected, its tabs must name the device's setlists.
        QCOMPARE(tabTexts(ui->tabWidget_setlist), namesOf(window->kestilData->setlists));
    } else {
        QCOMPARE(heldBy(window->virtualKestilData), expected);
        // Reading from the device never writes to it.
        QCOMPARE(heldBy(sim->device().state), device);
        ui->push_switchToComputer->click();
        QCOMPARE(tabTexts(ui->tabWidget_setlist), namesOf(window->virtualKestilData->setlists));
        // The page widgets must show the copied configuration, such as brightness 9 and mode 3
        // from computerConfig.
        QCOMPARE(ui->spinbox_brightness->value(),
                 int(window->virtualKestilData->config.brightness));
        QCOMPARE(ui->combo_mode->currentIndex(), int(window->virtualKestilData->config.mode));
    }
    // A transfer that completes needs no word.
    QCOMPARE(fixture->boxTitles(), QStringList());
}

void TestMainWindowMidi::transferCutOffByUnplugging()
{
    startDevice();
    openWindow();
    const Held device = heldBy(sim->device().state);
    // Twenty tracks per setlist make the transfer long enough that the tenth track falls well
    // inside the first setlist.
    window->virtualKestil->transferSetlist(computerSetlists(3, 20));
    window->virtualKestil->transferPads(computerPads(window->virtualKestilData->defaultPads));
    ui->push_setlists->click();

    // Unplugged at the tenth track of the first setlist, long before its save.
    int tracksSeen = 0;
    // The lambda keeps a plain pointer; sim keeps its ownership.
    KestilSim *unplugged = sim.get();
    connect(unplugged, &KestilSim::messageReceived, this, [&, unplugged](const QByteArray &frame) {
        // Byte 2 of a received frame is the command. Because of &&, only track frames raise the
        // count, so the stop is scheduled once, at the tenth.
        if (frame.size() > 2 && quint8(frame.at(2)) == Kestil::EVENT_SET_SETLIST_TRACK &&
            ++tracksSeen == 10)
            QTimer::singleShot(0, unplugged, [unplugged] { unplugged->stop(); });
    });
    DialogDriver<QDialog> driver(
        [](QDialog &dialog) { pressButton(dialog, QStringLiteral("OK")); });
    QTest::mouseClick(ui->push_transfer, Qt::LeftButton);

    // Waits until exactly one box has been shown, with the interrupted title.
    QTRY_COMPARE_WITH_TIMEOUT(fixture->boxTitles(), QStringList{interruptedTitle}, conversationMs);
    const WindowFixture::Box &box = fixture->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.text,
             QStringLiteral("<p align='center'>The transfer to the Kestil did not complete: the "
                            "Kestil stopped answering.<br>What was not fully written stays on the "
                            "Kestil as it was before.<br>Check the connection, then transfer "
                            "again.</p>"));
    QVERIFY(!sim->isRunning());
    // Nothing sent before the cut is kept on the device.
    QCOMPARE(heldBy(sim->device().state), device);
    // The device did not take what was sent: the computer side is again its only copy.
    QCOMPARE(window->unsavedComputerParts(), (QStringList{"setlists", "pads", "configuration"}));

    // Plugged back in: the device view shows what the device kept.
    QString error;
    // The same simulator, with the same state, is started again.
    QVERIFY2(sim->start(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(window->kestilData->hardwareVersion != 0, connectMs);
    waitIdle();
    readDeviceData();
    QCOMPARE(heldBy(window->kestilData), device);
    ui->push_switchToKestil->click();
    // Only the seed's one setlist is on the device.
    QCOMPARE(tabTexts(ui->tabWidget_setlist), QStringList{"Friday gig"});
    // Told once.
    QCOMPARE(fixture->boxes.size(), 1);
}

void TestMainWindowMidi::transferCheckedOnAnswer_data()
{
    QTest::addColumn<bool>("toDevice");
    QTest::addColumn<DeviceAtAnswer>("device");
    QTest::addColumn<QStringList>("ticked");
    QTest::addColumn<QStringList>("copied");
    // The rows cover an unplugged device in both directions, pads not yet read, a setlist read
    // left running, and the normal case.
    QTest::addColumn<QString>("told"); // the text of the box; none when empty

    const QString notConnected = QStringLiteral(
        "<p align='center'>Setlists: the Kestil is not connected.<br>Pads: the Kestil is not "
        "connected.<br>Config: the Kestil is not connected.</p>");
    const QString padsBeingRead = QStringLiteral(
        "<p align='center'>Pads: still being read from the Kestil, try again in a moment.</p>");
    // Everything is ticked, nothing is copied, and each part is named as not connected.
    QTest::newRow("unplugged while the question is open")
        << false << DeviceAtAnswer::Unplugged << everyPart << QStringList() << notConnected;
    QTest::newRow("unplugged while the question is open: nothing queued for the device")
        << true << DeviceAtAnswer::Unplugged << everyPart << QStringList() << notConnected;
    QTest::newRow("pads not read yet") << false << DeviceAtAnswer::PadsNotRead
                                       << QStringList{"Pads"} << QStringList() << padsBeingRead;
    // Parts that can be copied still are; only the unread pads are refused.
    QTest::newRow("pads not read yet: the setlists and the configuration copied")
        << false << DeviceAtAnswer::PadsNotRead << everyPart << QStringList{"Setlists", "Config"}
        << padsBeingRead;
    QTest::newRow("a setlist read still running")
        << false << DeviceAtAnswer::SetlistReadRunning << QStringList{"Setlists"} << QStringList()
        << QStringLiteral("<p align='center'>Setlists: still being read from the Kestil, try "
                          "again in a moment.</p>");
    QTest::newRow("normal") << false << DeviceAtAnswer::ReadInFull << everyPart << everyPart
                            << QString();
}

// The question stays open as long as the user likes: what it copies is judged when it is
// answered, against what the device holds then.
void TestMainWindowMidi::transferCheckedOnAnswer()
{
    QFETCH(bool, toDevice);
    QFETCH(DeviceAtAnswer, device);
    QFETCH(QStringList, ticked);
    QFETCH(QStringList, copied);
    QFETCH(QString, told);

    startDevice();
    openWindow();
    // Puts the device and the window's copy of it into the state the row names before the question
    // is asked.
    switch (device) {
    case DeviceAtAnswer::ReadInFull:
    case DeviceAtAnswer::Unplugged:
        readDeviceData();
        break;
    case DeviceAtAnswer::PadsNotRead:
        // Only the announcement that fills the setlists is made, so the setlists are read and the
        // pads stay unread.
        sim->device().dataAvailable = 4;
        QTRY_VERIFY_WITH_TIMEOUT(!window->kestilData->setlists.isEmpty(), conversationMs);
        waitIdle();
        break;
    case DeviceAtAnswer::SetlistReadRunning:
        // The reply to the first setlist request is held back. The test waits only until the
        // simulator got the request; waitIdle would never succeed here.
        sim->holdRepliesTo = firstSetlistRequest;
        sim->device().dataAvailable = 4;
        QTRY_VERIFY_WITH_TIMEOUT(sim->receivedMessages().contains(firstSetlistRequest),
                                 conversationMs);
        break;
    }
    fillComputerSide();
    ui->push_setlists->click();
    if (!toDevice)
        ui->push_switchToKestil->click();
    QVERIFY(ui->push_transfer->isEnabled());
    const Held computer = heldBy(window->virtualKestilData);
    // Taken from the window's copy, not the simulator, because that copy is what a transfer to the
    // computer reads from.
    const Held deviceHeld = heldBy(window->kestilData);
    // A copy shows in every part.
    QVERIFY(!(computer.setlists == deviceHeld.setlists) && !(computer.pads == deviceHeld.pads) &&
            !(computer.config == deviceHeld.config));

    KestilSim *unplugged = sim.get();
    // Unticks every part the row leaves out. For Unplugged it stops the simulator and waits for
    // DISCONNECTED before pressing OK, so the answer is judged against a device that is gone.
    DialogDriver<QDialog> driver([&](QDialog &dialog) {
        for (const QString &part : everyPart) {
            if (ticked.contains(part))
                continue;
            auto *check = dialogButton<QCheckBox>(dialog, part);
            QVERIFY(check);
            check->setFocus();
            QTest::keyClick(check, Qt::Key_Space);
        }
        if (device == DeviceAtAnswer::Unplugged) {
            unplugged->stop();
            QVERIFY(QTest::qWaitFor([&] { return window->kestil->state == Kestil::DISCONNECTED; },
                                    connectMs));
        }
        pressButton(dialog, QStringLiteral("OK"));
    });
    QTest::mouseClick(ui->push_transfer, Qt::LeftButton);
    QCOMPARE(driver.opened, 1);
    // The dialog must have been answered, not left until the driver gave up.
    QVERIFY(!driver.timedOut);

    if (toDevice) {
        // Queued commands keep the command at index 0, unlike received frames, which keep it at
        // index 2. No queued command and no pending save may write to an unplugged device.
        for (const QByteArray &command : window->kestil->commandQueue)
            QVERIFY2(!isWrite(quint8(command.at(0))), command.toHex(' ').constData());
        QVERIFY(window->kestil->unacknowledgedSaves.isEmpty());
    } else {
        // The computer side takes the device's part only where the row lists it as copied. In the
        // pads-not-read row with everything ticked, the setlists and configuration come from the
        // device and the pads stay the computer's.
        Held expected = computer;
        if (copied.contains("Setlists"))
            expected.setlists = deviceHeld.setlists;
        if (copied.contains("Pads"))
            expected.pads = deviceHeld.pads;
        if (copied.contains("Config"))
            expected.config = deviceHeld.config;
        QCOMPARE(heldBy(window->virtualKestilData), expected);
    }

    if (told.isEmpty()) {
        QCOMPARE(fixture->boxTitles(), QStringList());
    } else {
        QCOMPARE(fixture->boxTitles(), QStringList{notTransferredTitle});
        QCOMPARE(fixture->boxes.first().icon, QMessageBox::Warning);
        QCOMPARE(fixture->boxes.first().text, told);
    }
}

void TestMainWindowMidi::wholeUpdate_data()
{
    // Decides whether obeying the DFU request wipes the simulator's serial number and date code.
    QTest::addColumn<bool>("flashErasesSerial");
    QTest::newRow("the device keeps its serial: nothing written") << false;
    QTest::newRow("the flash erased the serial: written back") << true;
}

void TestMainWindowMidi::wholeUpdate()
{
    QFETCH(bool, flashErasesSerial);

    // Runs firmware 550, while the flash step reports 560. The DFU mark goes through the same
    // state file the StandinControl uses.
    startDevice(550);
    sim->setDfuStateFile(stateFile);
    sim->flashedFirmwareVersion = 560;
    const quint32 serial = sim->device().state.serialNumber;
    const quint32 dateCode = sim->device().state.dateCode;
    QVERIFY(serial != 0);
    KestilSim *device = sim.get();
    // The wipe happens only when the device obeys the request and the row asks for it.
    connect(device, &KestilSim::dfuRequested, this, [device, flashErasesSerial](bool obeyed) {
        if (obeyed && flashErasesSerial) {
            device->device().state.serialNumber = 0;
            device->device().state.dateCode = 0;
        }
    });
    openWindow();
    QCOMPARE(ui->label_status_connection->text(), QStringLiteral("Connected"));
    // Nothing can be flashed before a package is loaded.
    QVERIFY(!ui->push_flash->isEnabled());

    // An 8192-byte image, packaged as version 560, is read back from flash after the update.
    const QByteArray firmware = QByteArray(8192, '\x5A');
    const QString path = folder.filePath(QStringLiteral("kestil-560.kbf"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(packageBytes(560, firmware));
    file.close();
    // The queued path answers the file dialog that the browse button opens.
    fixture->fileAnswers << path;
    QTest::mouseClick(ui->push_browse, Qt::LeftButton);
    QCOMPARE(ui->label_filename->text(), QStringLiteral("kestil-560.kbf"));
    QCOMPARE(ui->label_versionLoaded->text(),
             QStringLiteral("Valid version loaded. Click Update to flash from v550 to v560"));
    QVERIFY(ui->push_flash->isEnabled());

    // What the page says at each state, after the window's own refresh.
    QStringList statuses;
    int largestProgress = 0;
    // Records each new status text once, skipping repeats of the last one, in the order the page
    // showed them.
    connect(window->kestil, &Kestil::connectionStatusChange, this, [&] {
        const QString status = ui->label_status_connection->text();
        if (statuses.isEmpty() || statuses.last() != status)
            statuses << status;
    });
    // Every progress step must happen while the bar is visible; the largest value seen must reach
    // 100.
    connect(window->kestil, &Kestil::dfuFlashProgress, this, [&] {
        QVERIFY(ui->progressBar->isVisible());
        largestProgress = qMax(largestProgress, ui->progressBar->value());
    });
    // The new firmware starts only once the window has seen the device leave MIDI: a device
    // back on the same port names before the next port poll is a case of its own.
    standin->blockCall("execute");
    sim->clearEvents();
    QTest::mouseClick(ui->push_flash, Qt::LeftButton);
    QVERIFY(!ui->push_flash->isEnabled());
    // Taken at the click, before the flash, so the serial can be written back later.
    QCOMPARE(window->savedSerialNumber, serial);
    QVERIFY(window->restoreSerialPending);

    // The programming call stops inside execute until the window reports the port DISCONNECTED;
    // only then is it released.
    QTRY_VERIFY_WITH_TIMEOUT(standin->isBlocked(), updateMs);
    QTRY_COMPARE_WITH_TIMEOUT(window->kestil->portType, int(Kestil::DISCONNECTED), connectMs);
    standin->release();
    QTRY_COMPARE_WITH_TIMEOUT(fixture->boxTitles(), QStringList{"Success"}, updateMs);
    QCOMPARE(fixture->boxes.first().text, QStringLiteral("Firmware update succeeded"));
    // The flash must hold the package's image byte for byte.
    QCOMPARE(standin->readFlash(0x08000000, quint32(firmware.size())), firmware);
    QCOMPARE(statuses.mid(0, 3),
             (QStringList{"Entering DFU mode...", "(DFU) Connected", "Updating..."}));
    QCOMPARE(largestProgress, 100);

    // Back on MIDI with the package's version.
    QTRY_COMPARE_WITH_TIMEOUT(window->kestilData->firmwareVersion, 560u, updateMs);
    QTRY_VERIFY_WITH_TIMEOUT(window->kestilData->hardwareVersion != 0, connectMs);
    waitIdle();
    QCOMPARE(statuses.last(), QStringLiteral("Connected"));
    // The pending restore is cleared in both rows, whether or not a write was needed.
    QVERIFY(!window->restoreSerialPending);
    QCOMPARE(ui->label_FW_version->text(), QStringLiteral("FW version: 560"));

    int serialWrites = 0;
    int dateWrites = 0;
    // Counts the serial and date code writes the simulator received: one of each when the flash
    // erased them, none otherwise. Both rows end with the original values.
    for (const QByteArray &frame : sim->receivedMessages()) {
        serialWrites += frame.size() > 2 && quint8(frame.at(2)) == Kestil::EVENT_SET_SERIAL_NUMBER;
        dateWrites += frame.size() > 2 && quint8(frame.at(2)) == Kestil::EVENT_SET_DATE_CODE;
    }
    QCOMPARE(serialWrites, flashErasesSerial ? 1 : 0);
    QCOMPARE(dateWrites, flashErasesSerial ? 1 : 0);
    QCOMPARE(sim->device().state.serialNumber, serial);
    QCOMPARE(sim->device().state.dateCode, dateCode);
    QCOMPARE(window->kestilData->serialNumber, serial);
    QCOMPARE(ui->label_SN->text(), QStringLiteral("Serial number: %1").arg(serial));
    // Only the Success box was shown.
    QCOMPARE(fixture->boxes.size(), 1);
}

QTEST_MAIN(TestMainWindowMidi)
#include "tst_mainwindow_midi.moc"
