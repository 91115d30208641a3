/*
 * Tests the Kestil device object, with no device on the computer side and against a KestilSim on a
 * JACK server otherwise. The tests check how commands are queued and encoded, which incoming bytes
 * count as the reply that ends the wait, that only one command is out at a time, how timeouts
 * clear the queue, and how pings keep or lose the link. The JACK server and the log capture live
 * for the whole run. The simulator and the device object on ports are made per test and reset in
 * cleanup, the simulator first. Tests on the wire filter pings out, since the ping timer sends on
 * its own schedule.
 */
#include "kestil.h"
#include "midimanager.h"

#include "jackfixture.h"
#include "kestilsim.h"
#include "logcapture.h"

#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Bounds the wait for the device object to find and open the simulator's ports.
constexpr int connectTimeoutMs = 5000;
// Extra time added to each wait for a frame or reply to cross JACK and be processed.
constexpr int deliveryTimeoutMs = 3000;
// The ping is recognised by this command byte, which sits at index 2 of a frame after F0 and 41.
constexpr quint8 pingCommand = Kestil::EVENT_REFLASHER_PING_KESTIL_READY;

QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Builds a command as it sits in commandQueue: the command byte then the encoded payload, with no
// F0, 41 or F7 around it, as the queue comparisons below expect.
QByteArray command(int cmd, const QByteArray &payload = QByteArray())
{
    return QByteArray(1, char(cmd)) + payload;
}

// Needs more than two bytes so that index 2 exists; a shorter frame is never taken for a ping.
bool isPing(const QByteArray &frame)
{
    return frame.size() > 2 && quint8(frame.at(2)) == pingCommand;
}

// Keeps the order of the remaining frames, so comparisons with expected lists still check the send
// order.
QList<QByteArray> withoutPings(const QList<QByteArray> &frames)
{
    QList<QByteArray> kept;
    for (const QByteArray &f : frames) {
        if (!isPing(f))
            kept.append(f);
    }
    return kept;
}
} // namespace

class TestKestil : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void payloadEncoding_data();
    void payloadEncoding();
    void computerSideSendsNothing();
    void frameAcceptance_data();
    void frameAcceptance();

    void firstPingCarriesOne();
    void framesOnTheWire();
    void oneCommandInFlight();
    void droppedReplyTimesOut();
    void otherCommandByteHoldsQueue();
    void malformedFramesDoNotRelease();
    void portTypeFromMatchedNames_data();
    void portTypeFromMatchedNames();
    void unansweredPings_data();
    void unansweredPings();

private:
    Kestil *connectedKestil();

    // Started once in initTestCase and stopped in cleanupTestCase, so every test shares one
    // server.
    JackFixture jack;
    std::unique_ptr<LogCapture> logCapture;
    // The simulator always goes before the program's ports: RtMidi's JACK backend can crash
    // closing a virtual input port whose peer has just vanished.
    std::unique_ptr<KestilSim> sim;
    // A Kestil opened on real ports (first argument false); cleanup resets it after sim.
    std::unique_ptr<Kestil> kestilOnPorts;
};

// Log capture is made before JACK starts, so lines logged from then on can be counted.
void TestKestil::initTestCase()
{
    logCapture = std::make_unique<LogCapture>();
    QString error;
    QVERIFY2(jack.start(&error), qPrintable(error));
}

// The simulator is reset before the server stops, so its ports close while JACK is still there.
void TestKestil::cleanupTestCase()
{
    sim.reset();
    jack.stop();
    logCapture.reset();
}

void TestKestil::cleanup()
{
    // Resetting sim before kestilOnPorts keeps the order the sim member's comment requires;
    // clearing the log makes each test's counts start at zero.
    sim.reset();
    kestilOnPorts.reset();
    logCapture->clear();
}

// Returns the device object even when the connect wait runs out; callers check
// midiManager->connected themselves. It returns null only when the simulator fails to start.
Kestil *TestKestil::connectedKestil()
{
    sim = std::make_unique<KestilSim>("Kestil Spare");
    QString error;
    if (!sim->start(&error)) {
        qWarning() << "Simulator did not start:" << error;
        return nullptr;
    }
    kestilOnPorts = std::make_unique<Kestil>(false, 0);
    Kestil *kestil = kestilOnPorts.get();
    (void)QTest::qWaitFor([&] { return kestil->midiManager->connected; }, connectTimeoutMs);
    return kestil;
}

// Each row gives a command number, its payload and the bytes the queue must hold for it, plus how
// many "Unknown data format" lines the encoding may log.
void TestKestil::payloadEncoding_data()
{
    QTest::addColumn<int>("cmd");
    QTest::addColumn<QVariant>("payload");
    QTest::addColumn<QByteArray>("queued");
    QTest::addColumn<int>("unknownFormatLines");

    QTest::newRow("int") << 50 << QVariant(3) << command(50, "3<") << 0;
    QTest::newRow("negative int") << 58 << QVariant(-12) << command(58, "-12<") << 0;
    // An unsigned value with the top bit set is written as its signed 32-bit value: 0x80000001
    // becomes -2147483647.
    QTest::newRow("unsigned with top bit set")
        << 62 << QVariant(0x80000001u) << command(62, "-2147483647<") << 0;
    QTest::newRow("unsigned below top bit")
        << 62 << QVariant(20240131u) << command(62, "20240131<") << 0;
    QTest::newRow("bytes") << 43 << QVariant(QByteArray("1")) << command(43, "1<") << 0;
    QString fields;
    for (int v : {0, 1, 80, 2, 1})
        fields = addToBuffer(fields, v);
    // addToBuffer ends each field with '<' and the list gains one more, so five fields give
    // "0<1<80<2<1<<".
    QTest::newRow("field list ends in two separators")
        << 55 << QVariant(fields) << command(55, "0<1<80<2<1<<") << 0;
    // Text is encoded in UTF-8, so é becomes the two bytes C3 A9.
    QTest::newRow("text in UTF-8") << 46 << QVariant(addToBuffer(addToBuffer("2<", "Café"), 5))
                                   << command(46, "2<Caf\xC3\xA9<5<<") << 0;
    // A double is no known kind, so its field is empty (just "<") and one warning is logged.
    QTest::newRow("unknown kind is an empty field") << 50 << QVariant(1.5) << command(50, "<") << 1;
    // 0x131 keeps only 0x31 in the command byte.
    QTest::newRow("command byte keeps its low 8 bits")
        << 0x131 << QVariant(7) << command(0x31, "7<") << 0;
}

void TestKestil::payloadEncoding()
{
    QFETCH(int, cmd);
    QFETCH(QVariant, payload);
    QFETCH(QByteArray, queued);
    QFETCH(int, unknownFormatLines);

    // A computer-side Kestil has no MIDI link, so both commands stay queued and can be compared.
    // The first one, 49 (0x31), has no payload and is queued as the bare command byte.
    Kestil kestil(true, 0);
    kestil.constructAndSendCommand(Kestil::EVENT_SET_SETLIST_SAVE);
    kestil.constructAndSendCommand(cmd, payload);
    QCOMPARE(kestil.commandQueue, (QList<QByteArray>{command(49), queued}));
    QCOMPARE(logCapture->count("Unknown data format"), unknownFormatLines);
}

// The computer side builds its data with the default pads and never sends: the command stays
// queued and no reply is awaited even after the event loop has run.
void TestKestil::computerSideSendsNothing()
{
    Kestil kestil(true, 0);
    QVERIFY(!kestil.midiManager);
    QCOMPARE(kestil.data->pads.size(), kestil.data->defaultPads.size());
    QVERIFY(!kestil.data->pads.isEmpty());
    kestil.constructAndSendCommand(Kestil::EVENT_SET_SETLIST_SAVE);
    QTest::qWait(50);
    QCOMPARE(kestil.commandQueue.size(), 1);
    QVERIFY(!kestil.waitingForReply);
}

// Each message arrives first, then a frame for command 0x32. A single processIncomingMessages call
// reads only the first, which decides whether the wait for 0x31 ends. droppedLines counts the
// debug lines logged for bytes that formed no frame.
void TestKestil::frameAcceptance_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("releases");
    QTest::addColumn<int>("droppedLines"); // debug lines about bytes that were no frame
    QTest::newRow("four bytes") << hex("f04131f7") << true << 0;
    QTest::newRow("payload") << hex("f04131323c33f7") << true << 0;
    QTest::newRow("byte 1 not 41") << hex("f0003133f7") << false << 1;
    QTest::newRow("three bytes") << hex("f04131") << false << 1;
    QTest::newRow("no closing F7") << hex("f04131323c") << false << 1;
    QTest::newRow("not starting with F0") << hex("124131f7") << false << 0;
    QTest::newRow("note on") << hex("903164") << false << 0;
    QTest::newRow("other command byte") << hex("f04132f7") << false << 0;
    // A later F0 41 starts a new frame: the bytes before it are dropped with one line and the
    // frame after it is read.
    QTest::newRow("inner start: the frame behind it kept") << hex("f04132333c"
                                                                  "f04131f7")
                                                           << true << 1;
    QTest::newRow("two inner starts: the last frame kept") << hex("f04132"
                                                                  "f0413133"
                                                                  "f041313c34f7")
                                                           << true << 1;
    // Both the bytes before the inner start and the too-short F0 41 F7 after it are dropped, so
    // two lines are logged and nothing releases.
    QTest::newRow("inner start of an incomplete frame") << hex("f04131323c"
                                                               "f041f7")
                                                        << false << 2;
    QTest::newRow("frame behind a note kept") << hex("903c64"
                                                     "f04131f7")
                                              << true << 1;
    // The F0 here is followed by 9F, not 41, so it is read as payload text and not as a new frame.
    QTest::newRow("four-byte UTF-8 character in the payload is text") << hex("f04131"
                                                                             "f09f8eb53c"
                                                                             "f7")
                                                                      << true << 0;
}

void TestKestil::frameAcceptance()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, releases);
    QFETCH(int, droppedLines);

    Kestil kestil(true, 0);
    // These two fields set up a wait for 0x31 without sending anything, as the computer side
    // cannot send.
    kestil.lastCommand = 0x31;
    kestil.waitingForReply = true;
    kestil.onMidiMessageReceived(message);
    // A second message queued behind the first shows that one call does not read past the first.
    kestil.onMidiMessageReceived(hex("f04132f7"));
    kestil.processIncomingMessages();
    QCOMPARE(kestil.receivedMessages.size(), 1); // exactly one consumed per call
    QCOMPARE(kestil.waitingForReply, !releases);
    QCOMPARE(logCapture->count("Expected command received: EVENT_SET_SETLIST_SAVE (0x31)"),
             releases ? 1 : 0);
    QCOMPARE(logCapture->count("midi.kestil: Dropped"), droppedLines);
}

// The first ping's payload is "1<" (31 3C). After the firmware version is known, the next ping
// carries "0<" (30 3C).
void TestKestil::firstPingCarriesOne()
{
    Kestil *kestil = connectedKestil();
    QVERIFY(kestil && kestil->midiManager->connected);

    // Nothing else is sent, so the ping goes out 2000 ms after the connect.
    QTRY_VERIFY_WITH_TIMEOUT(!sim->receivedMessages().isEmpty(),
                             Kestil::pingIntervalMs + deliveryTimeoutMs);
    QCOMPARE(sim->receivedMessages().first(), hex("f0412b313cf7"));
    QTRY_VERIFY_WITH_TIMEOUT(!kestil->waitingForReply, deliveryTimeoutMs);
    QCOMPARE(logCapture->count("Command EVENT_REFLASHER_PING_KESTIL_READY (0x2b) sent"), 1);
    QCOMPARE(
        logCapture->count("Expected command received: EVENT_REFLASHER_PING_KESTIL_READY (0x2b)"),
        1);

    // Its reply starts the configuration read; once the firmware version is known the ping
    // carries 0.
    QTRY_VERIFY_WITH_TIMEOUT(kestil->firmwareVersionReceived, deliveryTimeoutMs);
    // Collects every ping the simulator has received so far, in order.
    auto pings = [&] {
        QList<QByteArray> found;
        for (const QByteArray &f : sim->receivedMessages()) {
            if (isPing(f))
                found.append(f);
        }
        return found;
    };
    // The second ping comes one ping interval after the first, hence the wait of pingIntervalMs
    // plus delivery time.
    QTRY_COMPARE_WITH_TIMEOUT(pings().size(), 2, Kestil::pingIntervalMs + deliveryTimeoutMs);
    QCOMPARE(pings().at(1), hex("f0412b303cf7"));
}

// Checks the full SysEx frames the simulator receives for four queued commands.
void TestKestil::framesOnTheWire()
{
    Kestil *kestil = connectedKestil();
    QVERIFY(kestil && kestil->midiManager->connected);

    QString fields;
    for (int v : {0, 1, 80, 2, 1})
        fields = addToBuffer(fields, v);
    kestil->constructAndSendCommand(Kestil::EVENT_SET_SETLIST_SAVE);
    kestil->constructAndSendCommand(Kestil::EVENT_GET_SETLISTS, 3);
    kestil->constructAndSendCommand(Kestil::EVENT_SET_PARAMETERS, fields);
    // 0xFFFFFFFF is encoded as its signed value, so the frame carries "-1<" (2D 31 3C).
    kestil->constructAndSendCommand(Kestil::EVENT_SET_DATE_CODE, 0xFFFFFFFFu);

    // The payload-less command 0x31 reaches the wire with the byte 55 before F7, though it is
    // queued without one.
    const QList<QByteArray> expected = {hex("f0413155f7"),
                                        hex("f0413233"
                                            "3cf7"),
                                        hex("f04137"
                                            "303c313c38303c323c313c3c"
                                            "f7"),
                                        hex("f0413e"
                                            "2d313c"
                                            "f7")};
    // Four commands each wait for their reply, so the timeout allows one delivery time per
    // command.
    QTRY_COMPARE_WITH_TIMEOUT(withoutPings(sim->receivedMessages()), expected,
                              4 * deliveryTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!kestil->waitingForReply, deliveryTimeoutMs);
    QVERIFY(kestil->commandQueue.isEmpty());
    QCOMPARE(logCapture->count("Command EVENT_SET_SETLIST_SAVE (0x31) sent"), 1);
}

void TestKestil::oneCommandInFlight()
{
    Kestil *kestil = connectedKestil();
    QVERIFY(kestil && kestil->midiManager->connected);
    // Delayed replies give a queued command time to go out early if the one-in-flight rule were
    // not kept.
    sim->replyDelayMs = 300;

    const QList<int> commands = {Kestil::EVENT_GET_FW_VERSION, Kestil::EVENT_GET_SERIAL_NUMBER,
                                 Kestil::EVENT_GET_DATE_CODE, Kestil::EVENT_GET_HW_VERSION,
                                 Kestil::EVENT_GET_PARAMETERS};
    for (int c : commands)
        kestil->constructAndSendCommand(c);

    // Each command needs its 300 ms reply delay plus delivery time before the next one can go.
    QTRY_COMPARE_WITH_TIMEOUT(withoutPings(sim->receivedMessages()).size(), commands.size(),
                              commands.size() * (300 + deliveryTimeoutMs));
    QTRY_VERIFY_WITH_TIMEOUT(!kestil->waitingForReply && kestil->commandQueue.isEmpty(),
                             deliveryTimeoutMs);

    // Every command reached the device only after the reply to the one before had left it.
    const QList<KestilSim::Event> events = sim->events();
    QVERIFY(!events.isEmpty());
    // An even index must be a frame the simulator received and an odd one a reply it sent. Any two
    // sends in a row break the alternation.
    for (int i = 0; i < events.size(); ++i) {
        const auto expectedKind = i % 2 == 0 ? KestilSim::Event::Received : KestilSim::Event::Sent;
        QVERIFY2(events.at(i).kind == expectedKind,
                 qPrintable(QString("event %1 (%2) out of turn")
                                .arg(i)
                                .arg(QString::fromLatin1(events.at(i).bytes.toHex(' ')))));
    }
    QList<int> sentCommands;
    for (const QByteArray &f : withoutPings(sim->receivedMessages()))
        sentCommands.append(quint8(f.at(2)));
    // The commands also reached the device in the order they were queued.
    QCOMPARE(sentCommands, commands);
}

void TestKestil::droppedReplyTimesOut()
{
    Kestil *kestil = connectedKestil();
    QVERIFY(kestil && kestil->midiManager->connected);
    // Ping replies then start no configuration read.
    kestil->firmwareVersionReceived = true;
    // The simulator drops one reply, so SET_SETLIST_SAVE is never answered and GET_PARAMETERS
    // stays queued behind it.
    sim->device().dropReplies = 1;

    kestil->constructAndSendCommand(Kestil::EVENT_SET_SETLIST_SAVE);
    kestil->constructAndSendCommand(Kestil::EVENT_GET_PARAMETERS);
    QTRY_COMPARE_WITH_TIMEOUT(withoutPings(sim->receivedMessages()),
                              QList<QByteArray>{hex("f0413155f7")}, deliveryTimeoutMs);
    QVERIFY(kestil->waitingForReply);

    // After replyTimeoutMs without a reply the device object logs the timeout and clears the
    // queue, so GET_PARAMETERS is never sent.
    QTRY_COMPARE_WITH_TIMEOUT(logCapture->count("Timeout occurred, clearing command queue"), 1,
                              Kestil::replyTimeoutMs + deliveryTimeoutMs);
    const int framesAtTimeout = sim->receivedMessages().size();

    // The queue went with the timeout; the ping goes on.
    QTRY_VERIFY_WITH_TIMEOUT(sim->receivedMessages().size() > framesAtTimeout,
                             Kestil::pingIntervalMs + deliveryTimeoutMs);
    QVERIFY(isPing(sim->receivedMessages().last()));
    // Only the first command ever reached the device: the queued one went with the timeout.
    QCOMPARE(withoutPings(sim->receivedMessages()), QList<QByteArray>{hex("f0413155f7")});
    QTRY_VERIFY_WITH_TIMEOUT(!kestil->waitingForReply, deliveryTimeoutMs);
    QVERIFY(kestil->commandQueue.isEmpty());
}

void TestKestil::otherCommandByteHoldsQueue()
{
    Kestil *kestil = connectedKestil();
    QVERIFY(kestil && kestil->midiManager->connected);
    // The simulator answers every command with the SET_BUTTON_SAVE byte, which is not the awaited
    // 0x31.
    sim->device().replyCommandOverride = Kestil::EVENT_SET_BUTTON_SAVE;

    kestil->constructAndSendCommand(Kestil::EVENT_SET_SETLIST_SAVE);
    kestil->constructAndSendCommand(Kestil::EVENT_GET_PARAMETERS);
    // Waits until the simulator has sent at least one reply, so the check below runs after a wrong
    // reply arrived.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const KestilSim::Event &e : sim->events()) {
                if (e.kind == KestilSim::Event::Sent)
                    return true;
            }
            return false;
        }(),
        deliveryTimeoutMs);
    // Give the reply ample time to be processed; it must not release the queue.
    QTest::qWait(500);
    QVERIFY(kestil->waitingForReply);
    // The second command is still queued and was never sent: a reply with another command byte
    // does not count.
    QCOMPARE(kestil->commandQueue, QList<QByteArray>{command(Kestil::EVENT_GET_PARAMETERS)});
    QCOMPARE(withoutPings(sim->receivedMessages()), QList<QByteArray>{hex("f0413155f7")});
    QCOMPARE(logCapture->count("Expected command received"), 0);
}

void TestKestil::malformedFramesDoNotRelease()
{
    Kestil *kestil = connectedKestil();
    QVERIFY(kestil && kestil->midiManager->connected);
    // Ping replies then start no configuration read.
    kestil->firmwareVersionReceived = true;
    // The simulator's own reply is dropped, so only the raw frames sent below reach the device
    // object.
    sim->device().dropReplies = 1;

    kestil->constructAndSendCommand(Kestil::EVENT_SET_SETLIST_SAVE);
    QTRY_COMPARE_WITH_TIMEOUT(sim->receivedMessages(), QList<QByteArray>{hex("f0413155f7")},
                              deliveryTimeoutMs);
    sim->sendRaw(hex("f041f7"));     // too short
    sim->sendRaw(hex("124131f7"));   // carries the command byte but does not start with F0
    sim->sendRaw(hex("903164"));     // a note
    sim->sendRaw(hex("f0413255f7")); // another command
    QTest::qWait(500);
    QVERIFY(kestil->waitingForReply);
    QCOMPARE(logCapture->count("Expected command received"), 0);

    // F0 41 31 F7 with no payload is enough to end the wait for 0x31.
    sim->sendRaw(hex("f04131f7")); // the shortest acceptable reply
    QTRY_VERIFY_WITH_TIMEOUT(!kestil->waitingForReply, deliveryTimeoutMs);
    QCOMPARE(logCapture->count("Expected command received: EVENT_SET_SETLIST_SAVE (0x31)"), 1);
}

// Port names are matched without regard to case, and the matched name sets both portType and
// state.
void TestKestil::portTypeFromMatchedNames_data()
{
    QTest::addColumn<QString>("device");
    QTest::addColumn<int>("portType");
    QTest::newRow("master") << "Kestil Master" << int(Kestil::MASTER);
    QTest::newRow("master in lower case") << "kestil master" << int(Kestil::MASTER);
    QTest::newRow("spare") << "Kestil Spare" << int(Kestil::SPARE);
}

// JACK gives a new port the lowest free number and lists ports by number, so the program's own
// ports can land ahead of the device's in the lists once a client that came before the device
// has gone: opening them moves the device's ports to other indices.
void TestKestil::portTypeFromMatchedNames()
{
    QFETCH(QString, device);
    QFETCH(int, portType);

    QString error;
    {
        // The earlier simulator is destroyed when this block ends. Its port numbers come free for
        // the ports the device object opens next, which can then be listed ahead of the device's.
        KestilSim earlier(QStringLiteral("Gone Before"));
        QVERIFY2(earlier.start(&error), qPrintable(error));
        sim = std::make_unique<KestilSim>(device);
        QVERIFY2(sim->start(&error), qPrintable(error));
    }
    kestilOnPorts = std::make_unique<Kestil>(false, 0);
    Kestil *kestil = kestilOnPorts.get();
    QTRY_VERIFY_WITH_TIMEOUT(kestil->midiManager->connected, connectTimeoutMs);
    QCOMPARE(kestil->portType, portType);
    QCOMPARE(int(kestil->state), portType);
    // The opened ports are the device's, not the program's own, even though their indices moved.
    QVERIFY(kestil->midiManager->connectedInPortName().startsWith(device));
    QVERIFY(kestil->midiManager->connectedOutPortName().startsWith(device));
    // One blank between the text and the quoted name.
    QCOMPARE(logCapture->count(QStringLiteral("Midi In port name: \"%1").arg(device)), 1);
    QCOMPARE(logCapture->count(QStringLiteral("Midi Out port name: \"%1").arg(device)), 1);
}

// replug stops and restarts the simulator at once, so two pings in a row go unanswered; without
// replug only one reply is dropped.
void TestKestil::unansweredPings_data()
{
    QTest::addColumn<bool>("replug");
    QTest::addColumn<int>("timeouts");
    QTest::addColumn<bool>("linkLost");
    QTest::newRow("one unanswered ping keeps the link") << false << 1 << false;
    QTest::newRow("replugged within one poll: link lost, device found again") << true << 2 << true;
}

void TestKestil::unansweredPings()
{
    QFETCH(bool, replug);
    QFETCH(int, timeouts);
    QFETCH(bool, linkLost);

    Kestil *kestil = connectedKestil();
    QVERIFY(kestil && kestil->midiManager->connected);
    // Waits until the start-up configuration read is over, so that from here on the only commands
    // are pings.
    QTRY_VERIFY_WITH_TIMEOUT(kestil->firmwareVersionReceived && !kestil->configReadPending &&
                                 kestil->commandQueue.isEmpty() && !kestil->waitingForReply,
                             Kestil::pingIntervalMs + 2 * deliveryTimeoutMs);
    // The spy records each link change; a lost and regained link gives two signals.
    QSignalSpy linkChanges(kestil->midiManager, &MidiManager::midiConnectionStatusChanged);
    logCapture->clear();
    sim->clearEvents();

    if (replug) {
        // No event is handled between the two, so no port poll and no send sees the device gone.
        sim->stop();
        QString error;
        QVERIFY2(sim->start(&error), qPrintable(error));
    } else {
        sim->device().dropReplies = 1; // the next command is a ping
    }

    // Each unanswered ping costs one reply timeout plus one ping interval before the next one. Two
    // timeouts therefore need up to 2 × (replyTimeoutMs + pingIntervalMs).
    const int silenceMs = timeouts * (Kestil::replyTimeoutMs + Kestil::pingIntervalMs);
    QTRY_COMPARE_WITH_TIMEOUT(logCapture->count("Timeout occurred, clearing command queue"),
                              timeouts, silenceMs + deliveryTimeoutMs);
    if (linkLost) {
        // After two unanswered pings in a row the link is dropped and then found again, which
        // emits the status signal twice.
        QTRY_COMPARE_WITH_TIMEOUT(linkChanges.count(), 2, connectTimeoutMs);
        QCOMPARE(logCapture->count("No reply to 2 pings in a row: the MIDI link is lost"), 1);
        QCOMPARE(logCapture->count("Disconnected from"), 1);
    }
    // Either way the device answers again: its next ping reply arrives.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const KestilSim::Event &e : sim->events()) {
                if (e.kind == KestilSim::Event::Sent && isPing(e.bytes))
                    return true;
            }
            return false;
        }(),
        Kestil::pingIntervalMs + deliveryTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(!kestil->waitingForReply && kestil->commandQueue.isEmpty(),
                             deliveryTimeoutMs);
    // With one unanswered ping the link never changed; with two it went down and came back.
    QCOMPARE(linkChanges.count(), linkLost ? 2 : 0);
    QVERIFY(kestil->midiManager->connected);
    QCOMPARE(kestil->state, Kestil::SPARE);
    QCOMPARE(logCapture->count("Timeout occurred, clearing command queue"), timeouts);
}

QTEST_GUILESS_MAIN(TestKestil)
#include "tst_kestil.moc"
