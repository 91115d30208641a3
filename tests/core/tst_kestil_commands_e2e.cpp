// The device commands end to end: the device-side object against the simulated Kestil over
// real MIDI ports, with the engine's own pump, ping and reply timers.
#include "describedata.h"
#include "jackfixture.h"
#include "kestil.h"
#include "kestilsim.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// Upper bound for the device object's first ping and the configuration read it starts; the QTRY
// macros poll the event loop until then, so the engine's own timers keep running while the test
// waits.
constexpr int connectTimeoutMs = 15000;
// Bound for any single conversation to drain its command queue, including a full read of every pad
// and setlist or a wait through a reply time-out.
constexpr int conversationTimeoutMs = 30000;
// Time for the last unsolicited messages of a conversation to arrive.
constexpr int settleMs = 150;

// Turns a hex literal into raw frame bytes, so expected frames can be written as the bytes that go
// over the MIDI port.
QByteArray frame(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// Builds a frame from readable parts as 0xF0, 0x41, the command byte, the payload and a closing
// 0xF7, the same layout as the hex frames; used where the payload is plain text that is easier to
// read unencoded.
QByteArray frameOf(int command, const QByteArray &payload)
{
    return QByteArray("\xF0\x41", 2) + char(command) + payload + char(0xF7);
}

// Selects which device command a row of the frames test runs; each value maps to one case of the
// first switch in frames and, for some, to a check of the data set in the second switch.
enum Operation {
    TransferParameters,
    SetSerial,
    SetDate,
    StartTest,
    TransferEmptyNameSetlist,
    EraseSetlists,
    TransferOnePad,
};

} // namespace

// Registers the enum with the Qt meta-type system, which QTest::addColumn and QFETCH need for a
// column of this type.
Q_DECLARE_METATYPE(Operation)

class TestKestilCommandsE2e : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void firstPingReadsConfiguration();
    void frames_data();
    void frames();
    void eightyPadsButtonNumbers();
    void fullRead();
    void writeThenReadBack();
    void lostReplyMidRead();
    void lateButtonReplyAfterNewRead();
    void testReports();

private:
    // The conversation counts as over only when nothing is queued and no reply is awaited; either
    // one alone can be false for a moment between two commands.
    bool idle() const { return kestil->commandQueue.isEmpty() && !kestil->waitingForReply; }
    // Waits until the conversation is over and the last device message has been handled.
    void waitIdle();
    // Host commands the device received since the last clearEvents, pings left out.
    QList<QByteArray> hostFrames() const;

    // Declared first: the server outlives every client of the test.
    JackFixture jack;
    // Held by pointer so initTestCase can build it after the server has started, and
    // cleanupTestCase can destroy it before the server stops.
    std::unique_ptr<KestilSim> sim;
    // Created after the simulator has started, so the first messages it sends find the simulated
    // ports already there; the first test relies on seeing them.
    std::unique_ptr<Kestil> kestil;
};

// Brings up the MIDI server, then loads the seed state into the simulator before it starts, so the
// very first replies already carry the seeded versions and configuration checked by
// firstPingReadsConfiguration.
void TestKestilCommandsE2e::initTestCase()
{
    QString error;
    QVERIFY2(jack.start(&error), qPrintable(error));
    // The port name decides which port type the device object finds; the update tests use the same
    // name for spare ports and a master name for master ports.
    sim = std::make_unique<KestilSim>(QStringLiteral("Kestil Spare"));
    QVERIFY2(sim->device().state.loadFile(QStringLiteral(KESTIL_TEST_DATA_DIR) +
                                              QStringLiteral("/kestilsim/seed.json"),
                                          &error),
             qPrintable(error));
    QVERIFY2(sim->start(&error), qPrintable(error));
    // Constructing the device object starts its pump, ping and reply timers, so its first ping
    // goes out as soon as the event loop turns.
    kestil = std::make_unique<Kestil>(false, 0);
}

// Tears down in the reverse order of creation: the device object first, so it does not talk to a
// simulator that is gone, and the server last.
void TestKestilCommandsE2e::cleanupTestCase()
{
    kestil.reset();
    sim.reset();
    jack.stop();
}

// The second check is needed because a message that arrives during the settle wait can queue new
// commands; returning after the first check alone would let the next test's clearEvents cut a
// conversation in half.
void TestKestilCommandsE2e::waitIdle()
{
    QTRY_VERIFY_WITH_TIMEOUT(idle(), conversationTimeoutMs);
    QTest::qWait(settleMs);
    QTRY_VERIFY_WITH_TIMEOUT(idle(), conversationTimeoutMs);
}

// Keeps every frame longer than two bytes whose command byte is not the ping, in arrival order;
// two-byte or shorter messages are dropped along with the pings.
QList<QByteArray> TestKestilCommandsE2e::hostFrames() const
{
    QList<QByteArray> frames;
    for (const QByteArray &f : sim->receivedMessages()) {
        if (f.size() > 2 && quint8(f.at(2)) != Kestil::EVENT_REFLASHER_PING_KESTIL_READY)
            frames.append(f);
    }
    return frames;
}

// Must run first among the slots, which QTest runs in declaration order: it reads the simulator's
// log from its start, which holds the device object's very first ping.
void TestKestilCommandsE2e::firstPingReadsConfiguration()
{
    QSignalSpy config(kestil.get(), &Kestil::configurationChange);
    // Both flags are needed: the firmware version can be in while the rest of the configuration
    // read is still pending.
    QTRY_VERIFY_WITH_TIMEOUT(kestil->firmwareVersionReceived && !kestil->configReadPending,
                             connectTimeoutMs);
    waitIdle();

    const QList<QByteArray> received = sim->receivedMessages();
    // Checked first so that the mid() below cannot quietly compare a shorter list.
    QVERIFY(received.size() >= 6);
    QCOMPARE(received.mid(0, 6), (QList<QByteArray>{
                                     frame("f0412b313cf7"), // ping, firmware version not yet known
                                     frame("f0413b55f7"),   // firmware version
                                     frame("f0413955f7"),   // serial number
                                     frame("f0413d55f7"),   // date code
                                     frame("f0413c55f7"),   // hardware version
                                     frame("f0413855f7"),   // parameters
                                 }));
    // Counts the configurationChange signals emitted during the start-up read, against the five
    // reads that follow the first ping in the list above.
    QCOMPARE(config.count(), 5);
    QCOMPARE(kestil->data->firmwareVersion, 412u);
    QCOMPARE(kestil->lastFirmwareVersion, 412);
    QCOMPARE(kestil->data->hardwareVersion, 3u);
    QCOMPARE(kestil->data->serialNumber, 3000000000u);
    QCOMPARE(kestil->data->dateCode, 2412u);
    QCOMPARE(kestil->data->config.displayMode, 1u);
    QCOMPARE(kestil->data->config.theme, 2u);
    QCOMPARE(kestil->data->config.brightness, 7u);
    QCOMPARE(kestil->data->config.mode, 4u);
    QVERIFY(kestil->data->config.midiIn);
    QCOMPARE(kestil->apiVersion, sim->device().apiVersion);

    // Once the firmware version is in, the ping carries 0.
    sim->clearEvents();
    // Waits for a later ping rather than the next message, since replies of the start-up read can
    // still arrive after clearEvents.
    QTRY_VERIFY_WITH_TIMEOUT(sim->receivedMessages().contains(frame("f0412b303cf7")),
                             connectTimeoutMs);
    waitIdle();
}

// Each row gives one command, the host frames it must produce, pings left out, and whether that
// list is the whole conversation or only its beginning.
void TestKestilCommandsE2e::frames_data()
{
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<QList<QByteArray>>("expected");
    QTest::addColumn<bool>("complete");

    // The five reads the device object sends after a parameters transfer, in the same order as at
    // start-up.
    const QList<QByteArray> configurationRead{frame("f0413b55f7"), frame("f0413955f7"),
                                              frame("f0413d55f7"), frame("f0413c55f7"),
                                              frame("f0413855f7")};
    // The row name lists the parameters sent, in frame order: display mode, theme, brightness,
    // mode and MIDI in, matching the values set in the TransferParameters case.
    QTest::newRow("parameters 1 0 5 3 1, then the configuration read")
        << TransferParameters
        << (QList<QByteArray>{frame("f04137"
                                    "313c303c353c333c313c3c"
                                    "f7")} +
            configurationRead)
        << true;
    // 3000000000 does not fit a signed 32-bit integer, so this row checks that the value is sent
    // and read back unsigned rather than as a negative number.
    QTest::newRow("serial number above 2^31-1, then its read")
        << SetSerial
        << QList<QByteArray>{frame("f0413a"
                                   "2d313239343936373239363c"
                                   "f7"),
                             frame("f0413955f7")}
        << true;
    QTest::newRow("date code, then its read") << SetDate
                                              << QList<QByteArray>{frame("f0413e"
                                                                         "323431323c"
                                                                         "f7"),
                                                                   frame("f0413d55f7")}
                                              << true;
    // Starting test mode is a single frame with no read after it, so the list is complete.
    QTest::newRow("test mode") << StartTest << QList<QByteArray>{frame("f0414355f7")} << true;
    // The setlist carries only a type and one track, and no name; the frames must still hold an
    // empty name field rather than leave it out.
    QTest::newRow("setlist with an empty name, then the setlist read")
        << TransferEmptyNameSetlist
        << QList<QByteArray>{frame("f0412c55f7"),
                             frame("f0412e"
                                   "333c3c3c"
                                   "f7"),
                             frame("f0412f"
                                   "416d3c3138353c3132303c496e74726f3c36343c3c"
                                   "f7"),
                             frame("f04130"
                                   "303c3c"
                                   "f7"),
                             frame("f0413155f7"),
                             frame("f0413655f7"),
                             frame("f04132"
                                   "303c"
                                   "f7")}
        << true;
    // An empty list still sends the frame that starts a setlist transfer, then goes straight to
    // the closing frames, with no setlist or track frames between.
    QTest::newRow("erase every setlist")
        << EraseSetlists
        << QList<QByteArray>{frame("f0412c55f7"), frame("f0413155f7"), frame("f0413655f7")} << true;
    // Payload order is button, name, color, then five groups of note, value, channel, cc, active.
    // For example midiInTrig {1,3,2,4,1} goes out as 1<2<3<4<1<, so the value 2 comes before the
    // channel 3. The read that follows asks for many buttons, so only its first frames are listed
    // and complete is false.
    QTest::newRow("one pad, value before channel, then the pad read")
        << TransferOnePad
        << QList<QByteArray>{frameOf(0x3F, "2<Kick<3<"
                                           "1<2<3<4<1<"
                                           "10<11<12<13<1<"
                                           "20<21<22<23<0<"
                                           "30<31<32<33<1<"
                                           "40<41<42<43<0<"
                                           "197<5<6<0<0<<"),
                             frame("f0414055f7"), frame("f0414155f7"), frame("f04142303cf7"),
                             frame("f04142313cf7")}
        << false;
}

// Runs one row: waits until the device object is idle, clears the simulator's log, issues the
// command, then compares the host frames and checks the data set the conversation left behind.
void TestKestilCommandsE2e::frames()
{
    QFETCH(Operation, operation);
    QFETCH(QList<QByteArray>, expected);
    QFETCH(bool, complete);

    // Waits before clearEvents, so the frames of an earlier conversation or ping-started read do
    // not land in this row's log.
    waitIdle();
    sim->clearEvents();
    switch (operation) {
    case TransferParameters: {
        ConfigParams c;
        c.displayMode = 1;
        c.theme = 0;
        c.brightness = 5;
        c.mode = 3;
        c.midiIn = true;
        kestil->transferConfiguration(c);
        break;
    }
    case SetSerial:
        kestil->setSerialNumber(3000000000u);
        break;
    case SetDate:
        kestil->setDateCode(2412);
        break;
    case StartTest:
        kestil->startTestMode();
        break;
    case TransferEmptyNameSetlist: {
        setlist s;
        s.type = 3;
        track t;
        t.key = QStringLiteral("Am");
        t.length = QStringLiteral("185");
        t.bpm = QStringLiteral("120");
        t.name = QStringLiteral("Intro");
        t.note = 64;
        s.tracks.append(t);
        kestil->transferSetlist({s});
        break;
    }
    case EraseSetlists:
        kestil->transferSetlist({});
        break;
    case TransferOnePad: {
        pad p;
        p.name = QStringLiteral("Kick");
        p.color = 3;
        // midiInTrig is built in note, channel, value, cc, active order, while the frame sends
        // value before channel; that swap is what the row checks.
        p.midiInTrig = {1, 3, 2, 4, 1}; // note, channel, value, cc, active
        // For note n the fields are note 10(n+1), channel 10(n+1)+2, value 10(n+1)+1, cc
        // 10(n+1)+3, and active on for even n. For n = 1: note 20, channel 22, value 21, cc 23,
        // active 0, sent as 20<21<22<23<0<.
        for (int n = 0; n < PAD_MIDI_NOTE_COUNT; ++n)
            p.midiInNote[size_t(n)] = {10 * (n + 1), 10 * (n + 1) + 2, 10 * (n + 1) + 1,
                                       10 * (n + 1) + 3, (n + 1) % 2};
        p.short_fct = 197;
        p.double_fct = 5;
        p.long_fct = 6;
        kestil->transferPads({p});
        break;
    }
    }
    // Waits for at least as many frames as expected, then for idle, so a conversation that sends
    // extra frames still fails the comparison instead of passing on a prefix.
    QTRY_VERIFY_WITH_TIMEOUT(hostFrames().size() >= expected.size(), conversationTimeoutMs);
    waitIdle();
    const QList<QByteArray> received = hostFrames();
    // complete rows must match exactly; otherwise only the leading frames are compared and the
    // rest of the read is ignored.
    if (complete)
        QCOMPARE(received, expected);
    else
        QCOMPARE(received.mid(0, expected.size()), expected);

    // What each conversation left in the data set.
    switch (operation) {
    case SetSerial:
        QCOMPARE(kestil->data->serialNumber, 3000000000u);
        QCOMPARE(sim->device().state.serialNumber, 3000000000u);
        break;
    case TransferEmptyNameSetlist:
        QCOMPARE(describe(kestil->data->setlists), (QStringList{"3|", "  Am|185|120|Intro|64"}));
        break;
    case EraseSetlists:
        QVERIFY(kestil->data->setlists.isEmpty());
        break;
    case TransferOnePad:
        // One pad was written, but the read that follows fills all 80 pads from the device.
        QCOMPARE(kestil->data->pads.size(), 80);
        QCOMPARE(kestil->data->pads.at(0).name, QStringLiteral("Kick"));
        // n = 1 gives channel 10 × 2 + 2 = 22, so this also checks that the channel did not come
        // back in the value field.
        QCOMPARE(kestil->data->pads.at(0).midiInNote[1].channel, 22);
        // The second pad was not part of the transfer; its name comes from the device's seeded
        // state.
        QCOMPARE(kestil->data->pads.at(1).name, QStringLiteral("Button 3"));
        break;
    default:
        break;
    }
}

// Writes all 80 default pads and checks the button number each write targets. Pads are grouped
// four to a bank, and each bank takes nine button positions, starting at 2.
void TestKestilCommandsE2e::eightyPadsButtonNumbers()
{
    waitIdle();
    sim->clearEvents();
    // Copied, so the expected list stays fixed while the device object replaces its data set
    // during the read back.
    const QList<pad> pads = kestil->data->defaultPads;
    QCOMPARE(pads.size(), 80);
    QSignalSpy padsChanged(kestil.get(), &Kestil::padListChange);
    kestil->transferPads(pads);
    // Waits for exactly one padListChange, from the read back; a second one would show that a ping
    // started another read.
    QTRY_COMPARE_WITH_TIMEOUT(padsChanged.count(), 1, conversationTimeoutMs);
    waitIdle();

    const QList<QByteArray> received = hostFrames();
    // 80 button writes plus the two frames that start the read back; the read itself can add more
    // frames after them.
    QVERIFY(received.size() >= 82);
    QList<int> buttons;
    // Reads the button number from each write frame's payload, which begins after the two header
    // bytes and the command byte.
    for (int i = 0; i < 80; ++i) {
        QCOMPARE(quint8(received.at(i).at(2)), quint8(Kestil::EVENT_SET_BUTTON));
        buttons.append(getNumberFromBuffer(QString::fromUtf8(received.at(i).mid(3)), 0));
    }
    QList<int> expected;
    // Bank b, pad p gives button 2 + 9b + p: bank 0 uses 2..5, bank 1 uses 11..14, and the last
    // pad, bank 19 pad 3, gets 2 + 171 + 3 = 176.
    for (int bank = 0; bank < 20; ++bank)
        for (int p = 0; p < 4; ++p)
            expected.append(2 + 9 * bank + p);
    QCOMPARE(buttons, expected);
    QCOMPARE(buttons.last(), 176);
    // Right after the last write come the two frames that start the read back, in this order.
    QCOMPARE(received.at(80), frame("f0414055f7"));
    QCOMPARE(received.at(81), frame("f0414155f7"));
    QCOMPARE(describe(kestil->data->pads), describe(pads));
}

// Fills the simulator to its largest setlist and track counts and raises the data-available flags,
// then checks that the read started by the next ping brings in the full pad and setlist lists,
// each with one change signal.
void TestKestilCommandsE2e::fullRead()
{
    waitIdle();
    KestilSimState &state = sim->device().state;
    // Also places junk entries at button positions that no pad uses; the loop below checks that
    // none of them end up as pads.
    state.fillExample(KestilSimState::maxSetlists, Kestil::maxTracksPerSetlist);
    // The state has 180 button entries, of which only the 80 at the bank positions are pads.
    QCOMPARE(state.buttons.size(), 180);
    QSignalSpy padsChanged(kestil.get(), &Kestil::padListChange);
    QSignalSpy setlistsChanged(kestil.get(), &Kestil::setlistListChange);
    // The device tells at the next ping that pads and setlists changed.
    sim->device().dataAvailable = 2 | 4;

    QTRY_COMPARE_WITH_TIMEOUT(padsChanged.count(), 1, conversationTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(setlistsChanged.count(), 1, conversationTimeoutMs);
    waitIdle();

    QCOMPARE(kestil->data->pads.size(), 80);
    // padList gives the pads at the positions the device object reads, so the comparison proves
    // the read went to the right buttons.
    QCOMPARE(describe(kestil->data->pads), describe(state.padList()));
    for (const pad &p : kestil->data->pads)
        QVERIFY2(!p.name.startsWith(QLatin1String("junk")), qPrintable(p.name));
    QCOMPARE(kestil->data->setlists.size(), 10);
    QCOMPARE(kestil->data->setlists.last().tracks.size(), 120);
    QCOMPARE(describe(kestil->data->setlists), describe(state.setlists));
    // Rechecked after waitIdle so that a second read, begun by a later ping, would be caught.
    QCOMPARE(padsChanged.count(), 1);
    QCOMPARE(setlistsChanged.count(), 1);
}

// Queues a pad, setlist and configuration write back to back, then checks that both the device
// object and the simulator end up with the written data, after one read back each for pads and
// setlists.
void TestKestilCommandsE2e::writeThenReadBack()
{
    waitIdle();
    sim->device().state.fillExample(1, 1);
    QList<pad> pads = kestil->data->defaultPads;
    // "<" separates fields in the frame payloads, so the device object strips it before sending
    // and logs the warning expected below.
    pads[5].name = QStringLiteral("Snare<2");
    pads[5].color = 6;
    pads[79].long_fct = 123;

    QList<setlist> setlists;
    for (int s = 0; s < 3; ++s) {
        setlist list;
        // Setlist 1 has type 2 and the others type 4; only setlist 1 is cut to 20 tracks in the
        // expectation.
        list.type = s == 1 ? 2 : 4;
        list.name = QStringLiteral("Written %1").arg(s);
        for (int t = 0; t < 25; ++t) {
            track tr;
            tr.name = QStringLiteral("W%1.%2").arg(s).arg(t);
            tr.key = QStringLiteral("D");
            tr.note = quint8(t);
            list.tracks.append(tr);
        }
        setlists.append(list);
    }
    ConfigParams c;
    c.displayMode = 2;
    c.theme = 1;
    c.brightness = 9;
    c.mode = 0;
    c.midiIn = false;

    QSignalSpy padsChanged(kestil.get(), &Kestil::padListChange);
    QSignalSpy setlistsChanged(kestil.get(), &Kestil::setlistListChange);
    QTest::ignoreMessage(QtWarningMsg, "Removed \"<\" from a text sent to the Kestil: \"Snare<2\"");
    kestil->transferPads(pads);
    // The three transfers queue behind one another in the command queue; none waits for the
    // previous one to finish.
    kestil->transferSetlist(setlists);
    kestil->transferConfiguration(c);
    QTRY_COMPARE_WITH_TIMEOUT(padsChanged.count(), 1, conversationTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(setlistsChanged.count(), 1, conversationTimeoutMs);
    waitIdle();

    // The expectation takes the name as the device stored it, with the "<" removed.
    pads[5].name = QStringLiteral("Snare2");
    QCOMPARE(describe(kestil->data->pads), describe(pads));
    QCOMPARE(describe(sim->device().state.padList()), describe(pads));
    // Junk at the other button positions is left alone by a write.
    QCOMPARE(sim->device().state.buttons.at(0).at(0), QStringLiteral("junk 0"));

    // Of the 25 tracks written to the type 2 setlist, both sides are expected to hold only the
    // first 20.
    setlists[1].tracks.resize(20);
    QCOMPARE(describe(kestil->data->setlists), describe(setlists));
    QCOMPARE(describe(sim->device().state.setlists), describe(setlists));

    QCOMPARE(kestil->data->config.displayMode, 2u);
    QCOMPARE(kestil->data->config.theme, 1u);
    QCOMPARE(kestil->data->config.brightness, 9u);
    QCOMPARE(kestil->data->config.mode, 0u);
    QVERIFY(!kestil->data->config.midiIn);
}

// Loses one reply partway through the read that follows a pad write, and checks that the time-out
// clears the queue and that the next ping-started read still brings in the full pad list with one
// change signal.
void TestKestilCommandsE2e::lostReplyMidRead()
{
    waitIdle();
    KestilSimState &state = sim->device().state;
    state.fillExample(2, 3);
    // The device stays silent once, at the 21st button of the read that follows a write; by
    // then it also has new pads to report.
    bool dropped = false;
    // Hooked onto every frame the simulator receives, so the drop is armed at the exact request
    // rather than by timing.
    auto connection =
        connect(sim.get(), &KestilSim::messageReceived, this, [&](const QByteArray &f) {
            // dropped makes this fire once, even though the same request goes out again in the
            // later read.
            if (!dropped && f == frame("f0414232303cf7")) {
                sim->device().dropReplies = 1;
                sim->device().dataAvailable = 2;
                dropped = true;
            }
        });
    QSignalSpy padsChanged(kestil.get(), &Kestil::padListChange);
    // The device object logs this when the reply time-out fires; ignoreMessage also makes the test
    // fail if the warning never appears.
    QTest::ignoreMessage(QtWarningMsg, "Timeout occurred, clearing command queue");
    kestil->transferPads(state.padList());

    QTRY_VERIFY_WITH_TIMEOUT(dropped, conversationTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(padsChanged.count(), 1, conversationTimeoutMs);
    disconnect(connection);
    waitIdle();
    // No pad read may be left marked as pending after the time-out and the read that followed it.
    QVERIFY(!kestil->padReadPending);
    QCOMPARE(describe(kestil->data->pads), describe(state.padList()));
}

// Holds the reply to one button request past the time-out and lets it out only after the next read
// has asked for a later button, so a stale reply arrives while a fresh read is underway.
void TestKestilCommandsE2e::lateButtonReplyAfterNewRead()
{
    QTRY_VERIFY_WITH_TIMEOUT(kestil->firmwareVersionReceived, connectTimeoutMs);
    waitIdle();
    sim->clearEvents();
    KestilSimState &state = sim->device().state;
    state.fillExample(2, 3);
    // The reply to button 20 comes only after the time-out, while the read that the next ping
    // starts awaits button 5.
    sim->holdRepliesTo = frame("f0414232303cf7");
    sim->releaseHeldOn = frame("f04142353cf7");
    auto connection =
        connect(sim.get(), &KestilSim::messageReceived, this, [&](const QByteArray &f) {
            // Unlike lostReplyMidRead, this fires on every matching request; both reads set the
            // flag again.
            if (f == frame("f0414232303cf7"))
                sim->device().dataAvailable = 2;
        });
    QSignalSpy padsChanged(kestil.get(), &Kestil::padListChange);
    QTest::ignoreMessage(QtWarningMsg, "Timeout occurred, clearing command queue");
    QTest::ignoreMessage(QtWarningMsg, "Dropped a reply for button 20: no pad read awaits it");
    // A plain read, with no write before it, so the held request comes from this read's own walk
    // through the buttons.
    kestil->retrievePads();

    QTRY_COMPARE_WITH_TIMEOUT(padsChanged.count(), 1, conversationTimeoutMs);
    disconnect(connection);
    waitIdle();
    sim->releaseHeldOn.clear();
    // The late reply did reach the program: button 20 went out twice, once per read.
    int button20Replies = 0;
    // Counts the frames the simulator sent for this button: the held reply from the first read and
    // the reply to the second read.
    for (const KestilSim::Event &e : sim->events()) {
        if (e.kind == KestilSim::Event::Sent && e.bytes.startsWith(frame("f0414232303c")))
            ++button20Replies;
    }
    QCOMPARE(button20Replies, 2);
    QCOMPARE(describe(kestil->data->pads), describe(state.padList()));
    QCOMPARE(padsChanged.count(), 1);
}

// Starts test mode, then injects report frames straight from the simulator and checks how the
// device object counts pad hits and MIDI input. Each report, valid or not, emits one
// testParamChange.
void TestKestilCommandsE2e::testReports()
{
    waitIdle();
    // Zeroes the counters, since earlier tests or the device's own reports may have left values in
    // them.
    kestil->data->testPadHits = {};
    kestil->data->testMidiIn = 0;
    QSignalSpy changed(kestil.get(), &Kestil::testParamChange);
    kestil->startTestMode();
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, conversationTimeoutMs);
    QVERIFY(sim->device().state.testModeRunning);

    // Pairs of report kind and value. Kind 2 reports a pad hit on the pad given by the value; kind
    // 3 reports MIDI input.
    const QList<QPair<int, int>> reports{{2, 4}, {2, 4}, {2, 0}, {2, 8}, {2, 9}, {2, -1}, {3, 0}};
    for (const auto &r : reports)
        sim->sendRaw(KestilSimDevice::buildFrame(Kestil::EVENT_TEST_MODE,
                                                 KestilSimState::testReport(r.first, r.second)));
    // One signal for starting test mode plus one per report, 1 + 7 = 8, so the out-of-range
    // reports are expected to signal as well.
    QTRY_COMPARE_WITH_TIMEOUT(changed.count(), 1 + int(reports.size()), conversationTimeoutMs);
    // Traced from the reports: pad 4 twice gives 2, pad 0 and pad 8 once each, and the values 9
    // and −1 add no hit; the single kind 3 report makes testMidiIn 1.
    const std::array<qint32, KestilData::TEST_PAD_COUNT> expected{1, 0, 0, 0, 2, 0, 0, 0, 1};
    QCOMPARE(kestil->data->testPadHits, expected);
    QCOMPARE(kestil->data->testMidiIn, 1);
}

QTEST_GUILESS_MAIN(TestKestilCommandsE2e)
#include "tst_kestil_commands_e2e.moc"
