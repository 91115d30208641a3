// The device commands without a device: what each operation queues, and what each device
// message does to the data set, fed straight into the engine's message handling.
#include "describedata.h"
#include "jackfixture.h"
#include "kestil.h"
#include "kestilsimstate.h"
#include "midimanager.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// A command as the engine queues it: the command byte, then the payload.
QByteArray queued(int command, const QByteArray &payload = QByteArray())
{
    // Example: queued(50, "0<") gives the bytes 50, '0', '<'. The tests compare entries of
    // commandQueue against this form.
    return QByteArray(1, char(command)) + payload;
}

// Hands one device frame to the engine, as the MIDI link would.
void feed(Kestil &k, int command, const QByteArray &payload = QByteArray())
{
    // The frame is wrapped in the MIDI system-exclusive start byte 0xF0, followed by 0x41, and
    // closed with the end byte 0xF7. The engine receives it exactly as the MIDI link would hand it
    // over.
    k.onMidiMessageReceived(QByteArray("\xF0\x41", 2) + char(command) + payload + char(0xF7));
    // The message is handled right after it is received, so its effect is visible at once, without
    // waiting for the engine's pump timer.
    k.processIncomingMessages();
}

// Reduces a queue to its command bytes, for comparisons that ignore payloads.
QList<int> commandsOf(const QList<QByteArray> &queue)
{
    QList<int> commands;
    // Each command byte is read as quint8, so a byte above 127 does not come out negative where
    // char is signed.
    for (const QByteArray &c : queue)
        commands.append(quint8(c.at(0)));
    return commands;
}

// The pad that button b of these tests holds.
pad buttonPad(int b)
{
    // Every field is derived from b, so pads from different buttons compare unequal. A pad stored
    // at the wrong place therefore shows up in describe().
    pad p;
    p.name = QStringLiteral("B%1").arg(b);
    p.color = b;
    p.midiInTrig = {b, 1, 2, 3, 1};
    p.midiInNote[3] = {60 + b, 9, 100, 4, 1};
    p.short_fct = 10 + b;
    p.double_fct = 20 + b;
    p.long_fct = 30 + b;
    return p;
}

// The device's reply to the request for button b: its number, then its fields.
QByteArray buttonReply(int b)
{
    // The fields are joined by '<' and closed with one more '<', like the other replies fed in
    // this file.
    const QStringList fields =
        QStringList{QString::number(b)} + KestilSimState::fieldsOfPad(buttonPad(b));
    return (fields.join(QLatin1Char('<')) + "<").toUtf8();
}

// The pads of a read of the first n buttons.
QList<pad> padsOfButtons(int n)
{
    QList<pad> pads;
    for (int b = 0; b < n; ++b) {
        // Only buttons that the simulator counts as pad positions give a pad. buttonRead expects
        // the first pad stored to be button 2's.
        if (KestilSimState::isPadPosition(b))
            pads.append(buttonPad(b));
    }
    return pads;
}

setlist makeSetlist(int type, const QString &name, int tracks)
{
    setlist s;
    s.type = type;
    s.name = name;
    for (int i = 0; i < tracks; ++i) {
        track t;
        // Tracks are named T0, T1, … and carry their index as note, so a cut list can be checked
        // by its last name.
        t.name = QStringLiteral("T%1").arg(i);
        t.note = quint8(i);
        s.tracks.append(t);
    }
    return s;
}

// Where a pad read stands when the reply to button 3 of an earlier read, cut off by the reply
// time-out, finally comes.
enum StaleReplyMoment {
    NoReadRunning,
    NewReadAwaitsCount,
    NewReadAwaitsButtonZero,
};

// Lists what is pending on the device-side object while its pump timer is watched. The last case
// also reports a lost link.
enum PumpSituation {
    NothingToDo,
    CommandQueued,
    CommandBehindAwaitedReply,
    MessageReceived,
    DisconnectWhileAwaitingReply,
};

// What happens to the device-side object before its read flags are looked at.
enum ReadHistory {
    ConfigurationReplied,
    EveryButtonReplied,
    FortyButtonsReplied,
    EverySetlistReplied,
    FirstOfTwoSetlistsReplied,
    NoSetlistOnDevice,
    AllReadThenSetlistsAgain,
    AllReadThenPadsAgain,
    AllReadThenUnplugged,
    AllReadThenConnectedAgain,
};

// Long enough for twenty ticks of a pump that never sleeps.
constexpr int pumpWatchMs = 100;

} // namespace

// QTest columns and QFETCH need these enums registered as metatypes; without the declarations the
// _data functions would not compile.
Q_DECLARE_METATYPE(StaleReplyMoment)
Q_DECLARE_METATYPE(PumpSituation)
Q_DECLARE_METATYPE(ReadHistory)

class TestKestilCommands : public QObject
{
    Q_OBJECT

private slots:
    // QtTest runs initTestCase once before every other slot, so the private MIDI system is up for
    // every Kestil the tests create.
    void initTestCase();

    void buttonNumbering_data();
    void buttonNumbering();
    void pingReply_data();
    void pingReply();
    void secondReadQueuesNothing();
    void configurationReply();
    void buttonRead();
    void buttonCountZeroEndsRead();
    void staleButtonReplyDropped_data();
    void staleButtonReplyDropped();
    void setlistRead();
    void setlistNameLoggedAsIs();
    void setlistCountZeroEmptiesList();
    void timeoutEndsReads();
    void readInFull_data();
    void readInFull();
    void droppedQueueCutsTransfer_data();
    void droppedQueueCutsTransfer();
    void testReports_data();
    void testReports();
    void transferSetlistLimits_data();
    void transferSetlistLimits();
    void cleanSetlistCutsTracks_data();
    void cleanSetlistCutsTracks();
    void fieldSeparatorStripped();
    void serialAndDateCodeReadBack();
    void computerSideStoresAtOnce();
    void malformedFrames_data();
    void malformedFrames();
    void pumpTicksOnlyWithWork_data();
    void pumpTicksOnlyWithWork();

private:
    // Held as a member, so the MIDI system outlives every test function of this object.
    JackFixture jack;
};

void TestKestilCommands::initTestCase()
{
    // The device-side object opens a MIDI system; give it a private one with nothing on it.
    QString error;
    // A failed start fails initTestCase, and QtTest then runs none of the remaining test
    // functions.
    QVERIFY2(jack.start(&error), qPrintable(error));
}

void TestKestilCommands::buttonNumbering_data()
{
    QTest::addColumn<int>("padIndex");
    QTest::addColumn<int>("button");
    // The rows sit at bank edges. The last pad of bank 0 is button 5 and the first of bank 1 is
    // button 11, so the numbering jumps between banks.
    QTest::newRow("first pad") << 0 << 2;
    QTest::newRow("last of bank 0") << 3 << 5;
    QTest::newRow("first of bank 1") << 4 << 11;
    QTest::newRow("bank 2") << 9 << 21;
    QTest::newRow("80th pad") << 79 << 176;
}

void TestKestilCommands::buttonNumbering()
{
    QFETCH(int, padIndex);
    QFETCH(int, button);
    // deviceButtonForPad is called on the class, so no object or MIDI link is involved.
    QCOMPARE(Kestil::deviceButtonForPad(padIndex), button);
}

void TestKestilCommands::pingReply_data()
{
    QTest::addColumn<bool>("firmwareKnown");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QList<int>>("commands");
    QTest::addColumn<QString>("warning");

    // Without a known firmware version, only the five configuration read commands are queued,
    // whatever the second field offers. The warning quotes the version.
    QTest::newRow("first reply reads configuration only")
        << false << QByteArray("3<6<") << QList<int>{59, 57, 61, 60, 56}
        << QStringLiteral("Kestil API version: \"3\"");
    // With the firmware known, the second field picks the reads. With 6 the pad read (65) and the
    // setlist read (54) are queued. With 7 the configuration read comes first, then those two.
    QTest::newRow("pads and setlists, no configuration")
        << true << QByteArray("3<6<") << QList<int>{65, 54}
        << QStringLiteral("Data available: 6. Kestil API version: 3");
    QTest::newRow("all three in order")
        << true << QByteArray("4<7<") << QList<int>{59, 57, 61, 60, 56, 65, 54}
        << QStringLiteral("Data available: 7. Kestil API version: 4");
    // A second field of 0 queues nothing and logs no warning.
    QTest::newRow("nothing available") << true << QByteArray("3<0<") << QList<int>{} << QString();
}

void TestKestilCommands::pingReply()
{
    QFETCH(bool, firmwareKnown);
    QFETCH(QByteArray, payload);
    QFETCH(QList<int>, commands);
    QFETCH(QString, warning);

    // Kestil(false, 0) is the device-side object; the computer-side Kestil(true, 0) has no MIDI
    // manager.
    Kestil k(false, 0);
    // Set directly, so both branches of the ping handling are reached without a firmware reply
    // first.
    k.firmwareVersionReceived = firmwareKnown;
    // ignoreMessage also makes the row fail if the expected warning never appears.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, qPrintable(warning));
    QSignalSpy config(&k, &Kestil::configurationChange);
    feed(k, Kestil::EVENT_REFLASHER_PING_KESTIL_READY, payload);

    QCOMPARE(commandsOf(k.commandQueue), commands);
    // The API version is the first '<' field of the ping payload.
    QCOMPARE(k.apiVersion, getNumberFromBuffer(QString::fromLatin1(payload), 0));
    // A ping only queues reads; it changes no configuration data.
    QCOMPARE(config.count(), 0);
}

void TestKestilCommands::secondReadQueuesNothing()
{
    Kestil k(false, 0);
    // The pad and setlist reads each queue one starting command. The configuration read queues all
    // five of its commands at once, and each read marks itself pending.
    k.retrievePads();
    k.retrieveSetlists();
    k.retrieveConfiguration();
    const int queuedOnce = int(k.commandQueue.size());
    // With all three reads pending, repeated calls queue nothing, so the queue stays at seven.
    k.retrievePads();
    k.retrieveSetlists();
    k.retrieveConfiguration();
    QCOMPARE(k.commandQueue.size(), queuedOnce);
    QCOMPARE(commandsOf(k.commandQueue), (QList<int>{65, 54, 59, 57, 61, 60, 56}));
}

void TestKestilCommands::configurationReply()
{
    Kestil k(false, 0);
    // configReadPending is set here and stays set through the first four replies.
    k.retrieveConfiguration();
    QSignalSpy config(&k, &Kestil::configurationChange);

    feed(k, Kestil::EVENT_GET_FW_VERSION, "412<");
    QVERIFY(k.firmwareVersionReceived);
    QCOMPARE(k.lastFirmwareVersion, 412);
    // The serial arrives as a signed 32-bit number: -1294967296 + 2^32 = 3000000000, the value
    // checked below.
    feed(k, Kestil::EVENT_GET_SERIAL_NUMBER, "-1294967296<");
    feed(k, Kestil::EVENT_GET_DATE_CODE, "2412<");
    feed(k, Kestil::EVENT_GET_HW_VERSION, "7<");
    // The read is still pending after four of its five replies; only the parameters reply ends it.
    QVERIFY(k.configReadPending);
    // The parameters reply is logged with its five fields in order: display mode, theme,
    // brightness, mode and MIDI in.
    QTest::ignoreMessage(QtInfoMsg, "Display mode: 1. Theme: 0. Brightness: 5. Mode 3. MidiIn: 1");
    feed(k, Kestil::EVENT_GET_PARAMETERS, "1<0<5<3<1<");

    QVERIFY(!k.configReadPending);
    // One configurationChange per reply, five in all.
    QCOMPARE(config.count(), 5);
    QCOMPARE(k.data->firmwareVersion, 412u);
    QCOMPARE(k.data->serialNumber, 3000000000u);
    QCOMPARE(k.data->dateCode, 2412u);
    QCOMPARE(k.data->hardwareVersion, 7u);
    QCOMPARE(k.data->config.displayMode, 1u);
    QCOMPARE(k.data->config.brightness, 5u);
    QCOMPARE(k.data->config.mode, 3u);
    QVERIFY(k.data->config.midiIn);

    // Write acknowledgements only signal.
    for (int ack : {55, 58, 62})
        feed(k, ack);
    // Three acknowledgements add three signals to the five.
    QCOMPARE(config.count(), 8);
}

void TestKestilCommands::buttonRead()
{
    Kestil k(false, 0);
    k.retrievePads();
    QSignalSpy padsChanged(&k, &Kestil::padListChange);
    // The queued count request goes out. The count reply then queues the request for button 0.
    k.sendNextCommand();
    feed(k, Kestil::EVENT_GET_BUTTON_NUMBER, "10<");
    // Pads are not replaced until the last button has replied.
    QVERIFY(k.data->pads.isEmpty());

    for (int b = 0; b < 10; ++b) {
        // One request at a time: command 66 with the button number, queued only after the previous
        // button has replied.
        QCOMPARE(k.commandQueue, QList<QByteArray>{queued(66, QByteArray::number(b) + "<")});
        k.sendNextCommand();
        // padReadPending holds through the read and drops with the last reply.
        QVERIFY(k.padReadPending);
        feed(k, Kestil::EVENT_GET_BUTTON, buttonReply(b));
    }
    QVERIFY(k.commandQueue.isEmpty());
    QVERIFY(!k.padReadPending);
    // A single padListChange for the whole read.
    QCOMPARE(padsChanged.count(), 1);
    // Buttons that are not pad positions are dropped, and each pad keeps its order, so the first
    // stored pad comes from button 2.
    QCOMPARE(describe(k.data->pads), describe(padsOfButtons(10)));
    QCOMPARE(k.data->pads.at(0).name, QStringLiteral("B2"));
}

void TestKestilCommands::buttonCountZeroEndsRead()
{
    Kestil k(false, 0);
    // Seeded with the defaults, so an untouched list can be told apart from an emptied one.
    const QList<pad> before = k.data->pads = k.data->defaultPads;
    k.retrievePads();
    QSignalSpy padsChanged(&k, &Kestil::padListChange);
    // A count of zero ends the read without touching the pads and without a signal.
    feed(k, Kestil::EVENT_GET_BUTTON_NUMBER, "0<");
    QCOMPARE(padsChanged.count(), 0);
    QCOMPARE(describe(k.data->pads), describe(before));
    // The next pad read is not blocked.
    k.commandQueue.clear();
    // The clear above drops the first read's unsent 65, so the comparison sees only what this call
    // queues. A read still pending would queue nothing here.
    k.retrievePads();
    QCOMPARE(k.commandQueue, QList<QByteArray>{queued(65)});
}

void TestKestilCommands::staleButtonReplyDropped_data()
{
    QTest::addColumn<StaleReplyMoment>("moment");
    QTest::newRow("no read runs any more") << NoReadRunning;
    QTest::newRow("a new read awaits its button count") << NewReadAwaitsCount;
    QTest::newRow("a new read awaits button 0") << NewReadAwaitsButtonZero;
}

// Commands go out into nothing (no device on the MIDI system); the test plays the device.
void TestKestilCommands::staleButtonReplyDropped()
{
    QFETCH(StaleReplyMoment, moment);
    constexpr int buttons = 10;
    const QByteArray count = QByteArray::number(buttons) + "<";

    Kestil k(false, 0);
    QSignalSpy padsChanged(&k, &Kestil::padListChange);
    k.retrievePads();
    k.sendNextCommand();
    feed(k, Kestil::EVENT_GET_BUTTON_NUMBER, count);
    // Requests for buttons 0 to 3 go out, but only 0 to 2 are answered. Button 3's reply is still
    // outstanding when the time-out comes.
    for (int b = 0; b < 4; ++b) {
        k.sendNextCommand();
        if (b < 3)
            feed(k, Kestil::EVENT_GET_BUTTON, buttonReply(b));
    }
    QTest::ignoreMessage(QtWarningMsg, "Timeout occurred, clearing command queue");
    // The time-out clears the queue and ends the pad read, so the late reply belongs to no read.
    k.onExpectedMessageTimeout();
    // For the two later moments, a new read starts and its count request goes out before the late
    // reply arrives.
    if (moment != NoReadRunning) {
        k.retrievePads();
        k.sendNextCommand();
    }
    if (moment == NewReadAwaitsButtonZero) {
        feed(k, Kestil::EVENT_GET_BUTTON_NUMBER, count);
        k.sendNextCommand();
    }

    // Whichever moment it meets, the late reply must leave the queue, the waiting flag and the
    // pads as they were.
    const QList<QByteArray> queueBefore = k.commandQueue;
    const bool waitingBefore = k.waitingForReply;
    QTest::ignoreMessage(QtWarningMsg, "Dropped a reply for button 3: no pad read awaits it");
    feed(k, Kestil::EVENT_GET_BUTTON, buttonReply(3));
    QCOMPARE(k.commandQueue, queueBefore);
    QCOMPARE(k.waitingForReply, waitingBefore);
    QCOMPARE(padsChanged.count(), 0);

    // The read that runs now stores every pad at its own place.
    if (moment == NoReadRunning) {
        k.retrievePads();
        k.sendNextCommand();
    }
    if (moment != NewReadAwaitsButtonZero) {
        feed(k, Kestil::EVENT_GET_BUTTON_NUMBER, count);
        k.sendNextCommand();
    }
    // Each reply is followed by sending the next request, so the read walks through all ten
    // buttons and ends with an empty queue.
    for (int b = 0; b < buttons; ++b) {
        feed(k, Kestil::EVENT_GET_BUTTON, buttonReply(b));
        k.sendNextCommand();
    }
    QCOMPARE(padsChanged.count(), 1);
    QVERIFY(!k.padReadPending);
    // Matching padsOfButtons shows that the dropped reply for button 3 was not stored in place of
    // another button.
    QCOMPARE(describe(k.data->pads), describe(padsOfButtons(buttons)));
}

void TestKestilCommands::setlistRead()
{
    Kestil k(false, 0);
    // A stale setlist, to show that the count reply clears the list at once.
    k.data->setlists = {makeSetlist(0, QStringLiteral("old"), 1)};
    k.retrieveSetlists();
    QSignalSpy setlistsChanged(&k, &Kestil::setlistListChange);
    // With a count of 2, the list empties, setlistReadPending drops, and the request for setlist 0
    // (command 50) is queued last.
    feed(k, Kestil::EVENT_GET_SETLIST_NUMBER, "2<");
    QVERIFY(!k.setlistReadPending);
    QVERIFY(k.data->setlists.isEmpty());
    QCOMPARE(k.commandQueue.takeLast(), queued(50, "0<"));

    // The name reply carries type 5 and the name Friday. Track replies follow, one per track,
    // until the end-of-setlist frame.
    feed(k, Kestil::EVENT_GET_SETLIST_NAME, "5<Friday<");
    feed(k, Kestil::EVENT_GET_SETLIST_TRACK, "Am<185<120<Intro<64<");
    // A track of empty fields is still kept; its note reads as 0, as the "||||0" line shows.
    feed(k, Kestil::EVENT_GET_SETLIST_TRACK, "<<<<<");
    // The end of setlist 0 queues the request for setlist 1.
    feed(k, Kestil::EVENT_GET_SETLIST_EOT);
    QCOMPARE(k.commandQueue.takeLast(), queued(50, "1<"));
    QCOMPARE(setlistsChanged.count(), 0);

    // Setlist 1 has type 2, an empty name and no tracks.
    feed(k, Kestil::EVENT_GET_SETLIST_NAME, "2<<");
    feed(k, Kestil::EVENT_GET_SETLIST_EOT);
    QCOMPARE(k.commandQueue, QList<QByteArray>{queued(54)}); // only the read's own start
    // One setlistListChange after the last setlist, and none before it.
    QCOMPARE(setlistsChanged.count(), 1);

    QCOMPARE(describe(k.data->setlists),
             (QStringList{"5|Friday", "  Am|185|120|Intro|64", "  ||||0", "2|"}));
}

// A setlist name is the user's text: place markers in it must reach the log unchanged.
void TestKestilCommands::setlistNameLoggedAsIs()
{
    Kestil k(false, 0);
    QTest::ignoreMessage(QtInfoMsg, "Setlist name:50%2 off%1 | type:2 ");
    // The fields come as strings: a first field of "0", then the type and name exactly as the
    // device sends them.
    k.fillSetlistList({QStringLiteral("0"), QStringLiteral("2<50%2 off%1<")});
    QCOMPARE(k.data->setlists.size(), 1);
    QCOMPARE(k.data->setlists.at(0).name, QStringLiteral("50%2 off%1"));
}

void TestKestilCommands::setlistCountZeroEmptiesList()
{
    Kestil k(false, 0);
    k.data->setlists = {makeSetlist(0, QStringLiteral("erased"), 3)};
    k.retrieveSetlists();
    QSignalSpy setlistsChanged(&k, &Kestil::setlistListChange);
    // A count of zero empties the list at once and signals, instead of keeping the stale setlist.
    feed(k, Kestil::EVENT_GET_SETLIST_NUMBER, "0<");
    QVERIFY(k.data->setlists.isEmpty());
    QCOMPARE(setlistsChanged.count(), 1);
    QVERIFY(!k.setlistReadPending);
    // Only the unsent starting command remains; no request for setlist 0 is queued.
    QCOMPARE(k.commandQueue, QList<QByteArray>{queued(54)});
}

void TestKestilCommands::timeoutEndsReads()
{
    Kestil k(false, 0);
    k.retrieveConfiguration();
    k.retrievePads();
    k.retrieveSetlists();
    QTest::ignoreMessage(QtWarningMsg, "Timeout occurred, clearing command queue");
    // One time-out ends all three reads at once.
    k.onExpectedMessageTimeout();
    QVERIFY(k.commandQueue.isEmpty());
    QVERIFY(!k.configReadPending && !k.padReadPending && !k.setlistReadPending);
    // A write after the lost reply is followed by its read again.
    k.transferConfiguration(ConfigParams{});
    // The write 55 comes first, then the five read commands.
    QCOMPARE(commandsOf(k.commandQueue), (QList<int>{55, 59, 57, 61, 60, 56}));
}

namespace {

// Each read answers the command in flight, so the next read's commands find the queue free.
void readConfiguration(Kestil &k)
{
    k.retrieveConfiguration();
    for (const QByteArray &reply : {QByteArray("600<"), QByteArray("1<"), QByteArray("1<"),
                                    QByteArray("1<"), QByteArray("1<0<5<3<1<")}) {
        k.sendNextCommand();
        // Each reply goes under the command just sent, so each of the five read commands gets its
        // own answer in order. The last answer holds the five parameter fields.
        feed(k, k.lastCommand, reply);
    }
}

void readButtons(Kestil &k, int buttons)
{
    k.retrievePads();
    k.sendNextCommand();
    // The count decides how many button requests follow; readInFull passes the simulator's full
    // count or 40.
    feed(k, Kestil::EVENT_GET_BUTTON_NUMBER, QByteArray::number(buttons) + "<");
    for (int b = 0; b < buttons; ++b) {
        k.sendNextCommand();
        feed(k, Kestil::EVENT_GET_BUTTON, buttonReply(b));
    }
}

// A read of count setlists, of which only the first replied ones arrive.
void readSetlists(Kestil &k, int count, int replied)
{
    k.retrieveSetlists();
    k.sendNextCommand();
    feed(k, Kestil::EVENT_GET_SETLIST_NUMBER, QByteArray::number(count) + "<");
    for (int s = 0; s < replied; ++s) {
        k.sendNextCommand();
        // For each setlist, the request goes out and a frame of the setlists command arrives. Then
        // come the name reply (type 0, "Gig", no tracks) and the end frame that closes the
        // setlist.
        feed(k, Kestil::EVENT_GET_SETLISTS);
        feed(k, Kestil::EVENT_GET_SETLIST_NAME, "0<Gig<");
        feed(k, Kestil::EVENT_GET_SETLIST_EOT);
    }
}

} // namespace

void TestKestilCommands::readInFull_data()
{
    QTest::addColumn<ReadHistory>("history");
    QTest::addColumn<bool>("configRead");
    QTest::addColumn<bool>("padsRead");
    QTest::addColumn<bool>("setlistsRead");

    QTest::newRow("the parameters reply ends the configuration read")
        << ConfigurationReplied << true << false << false;
    // padsRead needs replies for every button. The row name counts 180 buttons covering all 80
    // pads, while 40 buttons leave the flag clear.
    QTest::newRow("180 buttons: all 80 pads") << EveryButtonReplied << false << true << false;
    QTest::newRow("40 buttons: not every pad") << FortyButtonsReplied << false << false << false;
    QTest::newRow("the last setlist ends the setlist read")
        << EverySetlistReplied << false << false << true;
    QTest::newRow("the first of two setlists: still reading")
        << FirstOfTwoSetlistsReplied << false << false << false;
    QTest::newRow("a device without setlists holds them all")
        << NoSetlistOnDevice << false << false << true;
    QTest::newRow("a new setlist read starts over")
        << AllReadThenSetlistsAgain << true << true << false;
    QTest::newRow("a new pad read starts over") << AllReadThenPadsAgain << true << false << true;
    QTest::newRow("unplugged: nothing counts") << AllReadThenUnplugged << false << false << false;
    QTest::newRow("connected again: nothing counts yet")
        << AllReadThenConnectedAgain << false << false << false;
}

void TestKestilCommands::readInFull()
{
    QFETCH(ReadHistory, history);
    QFETCH(bool, configRead);
    QFETCH(bool, padsRead);
    QFETCH(bool, setlistsRead);

    // The simulator's button count, the one whose read covers every pad.
    const int everyButton = KestilSimState::buttonCount;
    Kestil k(false, 0);
    switch (history) {
    case ConfigurationReplied:
        readConfiguration(k);
        break;
    case EveryButtonReplied:
        readButtons(k, everyButton);
        break;
    case FortyButtonsReplied:
        readButtons(k, 40);
        break;
    case EverySetlistReplied:
        readSetlists(k, 2, 2);
        break;
    case FirstOfTwoSetlistsReplied:
        readSetlists(k, 2, 1);
        break;
    case NoSetlistOnDevice:
        readSetlists(k, 0, 0);
        break;
    case AllReadThenSetlistsAgain:
    case AllReadThenPadsAgain:
    case AllReadThenUnplugged:
    case AllReadThenConnectedAgain:
        readConfiguration(k);
        readButtons(k, everyButton);
        readSetlists(k, 1, 1);
        // Precondition for the four later rows: all three flags are set before the later event.
        QVERIFY(k.configRead && k.padsRead && k.setlistsRead);
        break;
    }
    // A new read clears only its own flag.
    if (history == AllReadThenSetlistsAgain)
        k.retrieveSetlists();
    if (history == AllReadThenPadsAgain)
        k.retrievePads();
    if (history == AllReadThenUnplugged)
        k.onMidiConnectionStatusChanged(); // the link reports no device (status 2)
    if (history == AllReadThenConnectedAgain) {
        // Even a report of status 0 clears every flag; only reads after the reconnect set them
        // again.
        k.midiManager->connectionStatus = 0;
        k.onMidiConnectionStatusChanged();
    }

    QCOMPARE(k.configRead, configRead);
    QCOMPARE(k.padsRead, padsRead);
    QCOMPARE(k.setlistsRead, setlistsRead);
}

// The operations a row can queue. The _data function stores them as int, so the column needs no
// extra metatype.
enum class Queued { Parameters, Pads, OneSetlist, ReadOnly };

void TestKestilCommands::droppedQueueCutsTransfer_data()
{
    QTest::addColumn<QList<int>>("operations"); // Queued values, in order
    QTest::addColumn<int>("acknowledged");      // commands answered before the time-out
    QTest::addColumn<bool>("interrupted");

    const int parameters = int(Queued::Parameters);
    const int pads = int(Queued::Pads);
    const int oneSetlist = int(Queued::OneSetlist);
    const int readOnly = int(Queued::ReadOnly);
    // One setlist of two tracks: 44, 46, 47, 47, 48, 49, then the read's 54.
    QTest::newRow("setlists cut before their save") << QList<int>{oneSetlist} << 4 << true;
    QTest::newRow("setlist save sent, never acknowledged") << QList<int>{oneSetlist} << 5 << true;
    QTest::newRow("setlists saved, read-back lost") << QList<int>{oneSetlist} << 6 << false;
    // A configuration transfer is write 55 followed by the configuration read. With 55 lost the
    // transfer is cut; with 55 answered only the read is lost.
    QTest::newRow("parameters never acknowledged") << QList<int>{parameters} << 0 << true;
    QTest::newRow("parameters acknowledged, read-back lost")
        << QList<int>{parameters} << 1 << false;
    // One pad: 63, 64, 65; then the setlist.
    QTest::newRow("pads saved, setlists cut") << QList<int>{pads, oneSetlist} << 5 << true;
    // Losing only the setlist read's 54 raises no interruption.
    QTest::newRow("a read alone") << QList<int>{readOnly} << 0 << false;
}

void TestKestilCommands::droppedQueueCutsTransfer()
{
    QFETCH(QList<int>, operations);
    QFETCH(int, acknowledged);
    QFETCH(bool, interrupted);

    Kestil k(false, 0);
    for (int operation : operations) {
        switch (Queued(operation)) {
        case Queued::Parameters:
            k.transferConfiguration(ConfigParams{});
            break;
        case Queued::Pads:
            k.transferPads({pad{}});
            break;
        case Queued::OneSetlist:
            k.transferSetlist({makeSetlist(0, QStringLiteral("Gig"), 2)});
            break;
        case Queued::ReadOnly:
            k.retrieveSetlists();
            break;
        }
    }
    // The spy is created after queuing, so it counts only what the time-outs cause.
    QSignalSpy cut(&k, &Kestil::transferInterrupted);
    for (int i = 0; i < acknowledged; ++i) {
        k.sendNextCommand();
        // A frame with the sent command and no payload acknowledges that command.
        feed(k, k.lastCommand);
    }
    // The next command goes out, its reply never comes, and the time-out clears the queue.
    k.sendNextCommand();
    QTest::ignoreMessage(QtWarningMsg, "Timeout occurred, clearing command queue");
    k.onExpectedMessageTimeout();
    QCOMPARE(cut.count(), interrupted ? 1 : 0);

    // Told once: a later lost reply is no second interruption of the same transfer.
    k.retrieveConfiguration();
    k.sendNextCommand();
    QTest::ignoreMessage(QtWarningMsg, "Timeout occurred, clearing command queue");
    k.onExpectedMessageTimeout();
    QCOMPARE(cut.count(), interrupted ? 1 : 0);
}

void TestKestilCommands::testReports_data()
{
    QTest::addColumn<QList<QByteArray>>("reports");
    QTest::addColumn<QList<int>>("hits");
    QTest::addColumn<int>("midiIn");

    // All TEST_PAD_COUNT counters start at zero, and each row changes only the ones it expects.
    const QList<int> none(KestilData::TEST_PAD_COUNT, 0);
    QList<int> four = none;
    four[4] = 2;
    QList<int> edges = none;
    edges[0] = 1;
    edges[8] = 1;
    QTest::newRow("two hits on pad 4") << QList<QByteArray>{"2<4<", "2<4<"} << four << 0;
    QTest::newRow("indexes 0 and 8 count") << QList<QByteArray>{"2<0<", "2<8<"} << edges << 0;
    // 9, -1 and the int maximum are all ignored. Only "x" counts, at index 0, because it parses as
    // 0.
    QTest::newRow("indexes outside 0..8 ignored")
        << QList<QByteArray>{"2<9<", "2<-1<", "2<2147483647<", "2<x<"} <<
        [&] {
            QList<int> h = none;
            h[0] = 1; // "x" reads as 0
            return h;
        }()
        << 0;
    // Type 3 sets testMidiIn from its second field and counts no pad.
    QTest::newRow("MIDI in") << QList<QByteArray>{"3<0<"} << none << 1;
    // Types other than 2 and 3, and an empty report, change nothing.
    QTest::newRow("other types") << QList<QByteArray>{"1<0<", "7<3<", ""} << none << 0;
}

void TestKestilCommands::testReports()
{
    QFETCH(QList<QByteArray>, reports);
    QFETCH(QList<int>, hits);
    QFETCH(int, midiIn);

    Kestil k(false, 0);
    // Starting test mode queues command 67 and nothing else.
    k.startTestMode();
    QCOMPARE(k.commandQueue, QList<QByteArray>{queued(67)});
    QSignalSpy changed(&k, &Kestil::testParamChange);
    for (const QByteArray &r : reports)
        feed(k, Kestil::EVENT_TEST_MODE, r);
    // Every report signals testParamChange, even one that changes nothing.
    QCOMPARE(changed.count(), reports.size());
    QCOMPARE(QList<int>(k.data->testPadHits.begin(), k.data->testPadHits.end()), hits);
    QCOMPARE(k.data->testMidiIn, midiIn);
}

void TestKestilCommands::transferSetlistLimits_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("warned");
    QTest::addColumn<int>("sent");
    // More than ten setlists are cut to the first ten with a warning; ten or fewer all go out
    // silently.
    QTest::newRow("eleven") << 11 << true << 10;
    QTest::newRow("ten: all sent, no warning") << 10 << false << 10;
    QTest::newRow("nine") << 9 << false << 9;
    QTest::newRow("none") << 0 << false << 0;
}

void TestKestilCommands::transferSetlistLimits()
{
    QFETCH(int, count);
    QFETCH(bool, warned);
    QFETCH(int, sent);

    QList<setlist> lists;
    for (int i = 0; i < count; ++i)
        lists.append(makeSetlist(i % 6, QStringLiteral("S%1").arg(i), 1));
    Kestil k(false, 0);
    // In the other rows, failOnWarning fails the row on any "Limiting" warning, so those rows
    // prove the warning is absent.
    if (warned)
        QTest::ignoreMessage(QtWarningMsg, "Limiting number of setlist transferred to Kestil");
    else
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Limiting")));
    k.transferSetlist(lists);

    // Expected queue: 44; then, per setlist, its header 46, one 47 per track and 48 with the
    // setlist index; then 49 and the setlist read 54.
    QList<QByteArray> expected{queued(44)};
    for (int j = 0; j < sent; ++j) {
        // j % 6 matches the type makeSetlist was given. For example, j = 7 gives "1<S7<<".
        expected.append(queued(46, QStringLiteral("%1<S%2<<").arg(j % 6).arg(j).toUtf8()));
        // makeSetlist's single track: an empty key, two empty fields, name T0 and note 0.
        expected.append(queued(47, "<<<T0<0<<"));
        expected.append(queued(48, QByteArray::number(j) + "<<"));
    }
    expected.append(queued(49));
    expected.append(queued(54));
    QCOMPARE(k.commandQueue, expected);
}

void TestKestilCommands::cleanSetlistCutsTracks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<int>("kept");
    // Type 2 keeps at most 20 tracks and types 0 and 5 at most 120, while type 3 is not cut at 25.
    QTest::newRow("type 2, 25 tracks") << 2 << 25 << 20;
    QTest::newRow("type 2, 20 tracks") << 2 << 20 << 20;
    QTest::newRow("type 0, 130 tracks") << 0 << 130 << 120;
    QTest::newRow("type 5, 121 tracks") << 5 << 121 << 120;
    QTest::newRow("type 3, 25 tracks") << 3 << 25 << 25;
}

void TestKestilCommands::cleanSetlistCutsTracks()
{
    QFETCH(int, type);
    QFETCH(int, tracks);
    QFETCH(int, kept);

    const setlist s = makeSetlist(type, QStringLiteral("long"), tracks);
    const setlist cut = Kestil::cleanSetlist(s);
    QCOMPARE(cut.tracks.size(), kept);
    // The first tracks are kept, so the last one kept is T(kept - 1).
    QCOMPARE(cut.tracks.last().name, QStringLiteral("T%1").arg(kept - 1));

    Kestil device(false, 0);
    device.transferSetlist({s});
    // The device side queues one 47 per kept track.
    QCOMPARE(commandsOf(device.commandQueue).count(47), kept);

    Kestil computer(true, 0);
    // The computer side stores the cut setlist at once.
    computer.transferSetlist({s});
    QCOMPARE(computer.data->setlists.size(), 1);
    QCOMPARE(computer.data->setlists.at(0).tracks.size(), kept);
}

void TestKestilCommands::fieldSeparatorStripped()
{
    Kestil k(false, 0);
    // value(0) yields a default pad even if the list were empty, so this never indexes out of
    // range.
    pad p = k.data->defaultPads.value(0);
    p.name = QStringLiteral("A<B");
    p.long_fct = 42;
    // The warning quotes the text as it was before removal.
    QTest::ignoreMessage(QtWarningMsg, "Removed \"<\" from a text sent to the Kestil: \"A<B\"");
    k.transferPads({p});
    const QString payload = QString::fromUtf8(k.commandQueue.at(0).mid(1));
    // The payload starts after the command byte; field 1 holds the name and field 30 holds
    // long_fct.
    QCOMPARE(getStringFromBuffer(payload, 1), QStringLiteral("AB"));
    QCOMPARE(getNumberFromBuffer(payload, 30), 42);
    QCOMPARE(payload.count(QLatin1Char('<')), 34); // 33 fields and the closing "<"

    k.commandQueue.clear();
    setlist s = makeSetlist(1, QStringLiteral("<Gig>"), 1);
    s.tracks[0].key = QStringLiteral("C<");
    s.tracks[0].name = QStringLiteral("x<y");
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Removed .*<Gig>")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Removed .*C<")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Removed .*x<y")));
    k.transferSetlist({s});
    // "<Gig>" loses only its '<'; '>' is not the separator and stays.
    QCOMPARE(k.commandQueue.at(1), queued(46, "1<Gig><<"));
    // The track fields are key "C", two empty fields, name "xy" and note 0.
    QCOMPARE(k.commandQueue.at(2), queued(47, "C<<<xy<0<<"));
}

void TestKestilCommands::serialAndDateCodeReadBack()
{
    Kestil k(false, 0);
    // setSerialNumber stores the value at once and queues the write, holding the number's signed
    // form, followed by its read-back. setDateCode does the same with 62 and 61.
    k.setSerialNumber(3000000000u);
    k.setDateCode(2412);
    QCOMPARE(k.data->serialNumber, 3000000000u);
    QCOMPARE(k.data->dateCode, 2412u);
    QCOMPARE(k.commandQueue, (QList<QByteArray>{queued(58, "-1294967296<"), queued(57),
                                                queued(62, "2412<"), queued(61)}));
    // The device's answer wins over the stored value.
    feed(k, Kestil::EVENT_GET_SERIAL_NUMBER, "77<");
    QCOMPARE(k.data->serialNumber, 77u);
}

void TestKestilCommands::computerSideStoresAtOnce()
{
    // On the computer side the pads start as the defaults.
    Kestil k(true, 0);
    QCOMPARE(k.data->pads.size(), k.data->defaultPads.size());
    QSignalSpy config(&k, &Kestil::configurationChange);
    QSignalSpy padsChanged(&k, &Kestil::padListChange);
    QSignalSpy setlistsChanged(&k, &Kestil::setlistListChange);

    ConfigParams c;
    c.displayMode = 1;
    c.brightness = 5;
    c.midiIn = true;
    k.transferConfiguration(c);
    // One signal per transfer, with the value stored at once.
    QCOMPARE(config.count(), 1);
    QCOMPARE(k.data->config.brightness, 5u);
    QVERIFY(k.data->config.midiIn);

    pad p;
    p.name = QStringLiteral("kept < as is");
    // No '<' is removed on this side; the name is stored as given.
    k.transferPads({p});
    QCOMPARE(padsChanged.count(), 1);
    QCOMPARE(k.data->pads.size(), 1);
    QCOMPARE(k.data->pads.at(0).name, p.name);
    // An empty transfer empties the list and still signals.
    k.transferPads({});
    QCOMPARE(padsChanged.count(), 2);
    QVERIFY(k.data->pads.isEmpty());

    QList<setlist> twelve;
    for (int i = 0; i < 12; ++i)
        twelve.append(makeSetlist(2, QString::number(i), 30));
    // All twelve setlists are stored, but each is cut as cleanSetlist does: type 2 keeps 20 of its
    // 30 tracks.
    k.transferSetlist(twelve);
    QCOMPARE(setlistsChanged.count(), 1);
    QCOMPARE(k.data->setlists.size(), 12);
    QCOMPARE(k.data->setlists.at(11).tracks.size(), 20);

    QVERIFY(k.commandQueue.isEmpty());
    // Nothing was queued, and no MIDI manager exists on this side.
    QVERIFY(k.midiManager == nullptr);

    // Setters store directly here too.
    k.setSerialNumber(99);
    QCOMPARE(k.data->serialNumber, 99u);
}

void TestKestilCommands::malformedFrames_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // The rows cover a frame that is empty, too short or not system-exclusive, fields missing, an
    // end without announcement, invalid UTF-8, an overflowing count and an unknown command.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("three bytes") << QByteArray("\xF0\x41\x42", 3);
    QTest::newRow("not sysex") << QByteArray("\x90\x3C\x64\x00", 4);
    QTest::newRow("button without fields") << QByteArray("\xF0\x41\x42\xF7", 4);
    QTest::newRow("setlist end unannounced") << QByteArray("\xF0\x41\x35\xF7", 4);
    QTest::newRow("invalid UTF-8 test report") << QByteArray("\xF0\x41\x43\xFF\xFE<\x80<\xF7", 9);
    QTest::newRow("huge count") << QByteArray("\xF0\x41\x41"
                                              "99999999999<\xF7");
    QTest::newRow("outside the catalogue") << QByteArray("\xF0\x41\x7F"
                                                         "1<2<\xF7");
}

// The entry a fuzz target uses: any bytes into a computer-side object, no MIDI.
void TestKestilCommands::malformedFrames()
{
    QFETCH(QByteArray, bytes);
    Kestil k(true, 0);
    // A snapshot for the frames that cannot be system-exclusive; those must leave the pads alone.
    const QStringList padsBefore = describe(k.data->pads);
    k.onMidiMessageReceived(bytes);
    k.processIncomingMessages();
    // Every frame, handled or not, leaves the received list.
    QVERIFY(k.receivedMessages.isEmpty());
    // No frame counts a test-pad hit, not even the test report with invalid UTF-8.
    QCOMPARE(k.data->testPadHits, (std::array<qint32, KestilData::TEST_PAD_COUNT>{}));
    // The other frames' effect on the pads is not checked.
    if (bytes.size() < 4 || quint8(bytes.at(0)) != 0xF0)
        QCOMPARE(describe(k.data->pads), padsBefore);
}

void TestKestilCommands::pumpTicksOnlyWithWork_data()
{
    QTest::addColumn<PumpSituation>("situation");
    QTest::addColumn<bool>("ticks");
    QTest::newRow("nothing to do: asleep") << NothingToDo << false;
    QTest::newRow("a queued command wakes it") << CommandQueued << true;
    QTest::newRow("a command behind an awaited reply: asleep")
        << CommandBehindAwaitedReply << false;
    QTest::newRow("a received message wakes it") << MessageReceived << true;
    QTest::newRow("a disconnect releases the queue") << DisconnectWhileAwaitingReply << true;
}

// The device-side object's own pump, with no device on the MIDI system: every command goes
// nowhere and its reply is awaited until the time-out, far beyond this test.
void TestKestilCommands::pumpTicksOnlyWithWork()
{
    QFETCH(PumpSituation, situation);
    QFETCH(bool, ticks);

    // The device-side object runs its own pump timer, which sends queued commands and handles
    // received messages.
    Kestil k(false, 0);
    if (situation == CommandBehindAwaitedReply || situation == DisconnectWhileAwaitingReply) {
        // The pump sends this command. QTRY_VERIFY waits until it is out and its reply is awaited
        // with the queue empty.
        k.constructAndSendCommand(Kestil::EVENT_GET_PARAMETERS);
        QTRY_VERIFY(k.waitingForReply && k.commandQueue.isEmpty());
    }
    // The spy starts only now, so ticks spent sending that first command are not counted.
    QSignalSpy pumpTicks(k.pumpTimer, &QTimer::timeout);
    switch (situation) {
    case NothingToDo:
        break;
    case CommandQueued:
    case CommandBehindAwaitedReply:
        k.constructAndSendCommand(Kestil::EVENT_GET_FW_VERSION);
        break;
    case MessageReceived:
        // A firmware-version frame; handling it sets lastFirmwareVersion to 412, as in
        // configurationReply.
        k.onMidiMessageReceived(QByteArray("\xF0\x41\x3B"
                                           "412<\xF7"));
        break;
    case DisconnectWhileAwaitingReply:
        k.constructAndSendCommand(Kestil::EVENT_GET_FW_VERSION);
        // The link reports no device (status 2), as after an unplug.
        k.onMidiConnectionStatusChanged();
        break;
    }

    if (!ticks) {
        // Waits pumpWatchMs and expects no tick at all.
        QTest::qWait(pumpWatchMs);
        QCOMPARE(pumpTicks.count(), 0);
        // A command behind the awaited reply stays queued, since nothing is sent while a reply is
        // awaited.
        QCOMPARE(k.commandQueue.size(), situation == NothingToDo ? 0 : 1);
        return;
    }
    if (situation == MessageReceived) {
        QTRY_VERIFY(k.receivedMessages.isEmpty());
        QCOMPARE(k.lastFirmwareVersion, 412);
    } else {
        // After the disconnect, the queued command is sent despite the earlier awaited reply, and
        // a reply is awaited again.
        QTRY_VERIFY(k.commandQueue.isEmpty());
        QCOMPARE(k.lastCommand, quint8(Kestil::EVENT_GET_FW_VERSION));
        QVERIFY(k.waitingForReply);
    }
    QVERIFY(pumpTicks.count() >= 1);
    // Once the work is done it sleeps again.
    QTRY_VERIFY(!k.pumpTimer->isActive());
}

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication, whose event loop the timers and the
// QTRY_ waits need.
QTEST_GUILESS_MAIN(TestKestilCommands)
#include "tst_kestil_commands.moc"
