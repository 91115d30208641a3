/*
 * Tests MidiManager against simulated Kestil devices (KestilSim) on a MIDI system started by
 * JackFixture. A manager built from kestilNames searches the port list once per poll, opens a
 * matching input and output, and reports changes through midiConnectionStatusChanged. The tests
 * watch that signal, the manager's public fields and the log lines gathered by LogCapture. The
 * fixture and log capture live for the whole run, while the simulator and manager members are
 * reset after each test. setPortOpener lets a test replace the open step to force failures.
 */
#include "midimanager.h"

#include "jackfixture.h"
#include "kestilsim.h"
#include "logcapture.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// The portSearch rows show that a device matching an earlier name here wins over one matching a
// later name, whatever the order the devices are listed in, and that matching ignores case.
const QStringList kestilNames = {"Kestil Spare", "Kestil Master", "Kestil"};
// One poll is 1000 ms; waits allow for a loaded machine.
constexpr int connectTimeoutMs = 5000;
constexpr int onePollMs = 1000;
constexpr int deliveryTimeoutMs = 3000;
constexpr int connectionSettleMs = 100;

// Turns the hex text of a test into bytes; fromHex skips characters that are not hex digits.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(text);
}

// Makes an open fail for real: JACK refuses a port name this long, through RtMidi's own error
// path. Other systems accept it, so there the failure is raised directly.
void failingOpen(RtMidi &port, unsigned int index, const std::string &)
{
    // The backend is asked of the concrete input or output class. Any other class keeps
    // UNSPECIFIED and takes the throwing branch.
    RtMidi::Api api = RtMidi::UNSPECIFIED;
    if (auto *in = dynamic_cast<RtMidiIn *>(&port))
        api = in->getCurrentApi();
    else if (auto *out = dynamic_cast<RtMidiOut *>(&port))
        api = out->getCurrentApi();
    if (api == RtMidi::UNIX_JACK) {
        port.openPort(index, std::string(400, 'x'));
        return;
    }
    throw RtMidiError("Injected open failure", RtMidiError::DRIVER_ERROR);
}

// Returns the first position whose name starts with start, or -1. Two missing names give -1 < -1,
// which is false, so the order check in portSearch fails.
int indexStartingWith(const QStringList &names, const QString &start)
{
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).startsWith(start))
            return i;
    }
    return -1;
}

// Plain pass-through opener, used to restore normal behaviour after failingOpen.
void normalOpen(RtMidi &port, unsigned int index, const std::string &name)
{
    port.openPort(index, name);
}
} // namespace

class TestMidiManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void portSearch_data();
    void portSearch();
    void framing_data();
    void framing();
    void sendWhileDisconnected();
    void receivesEveryKeptMessage();
    void unplugAndReplug();
    void unplugNoticedBySend();
    void failedOpen_data();
    void failedOpen();
    void noMidiServer();
    void unreachableSystemLoggedOnce_data();
    void unreachableSystemLoggedOnce();

private:
    // Starts a "Kestil Spare" simulator and a manager, then waits for the link. It returns nullptr
    // only when the simulator fails to start; a connection timeout is left for the caller to check
    // through connected.
    MidiManager *connectedManager(QSignalSpy **spy = nullptr);

    JackFixture jack;
    std::unique_ptr<LogCapture> logCapture;
    // The simulator always goes before the program's ports: RtMidi's JACK backend can crash
    // closing a virtual input port whose peer has just vanished.
    std::unique_ptr<KestilSim> sim;
    std::unique_ptr<MidiManager> manager;
};

void TestMidiManager::initTestCase()
{
    // Created once for the whole run; cleanup only clears its lines.
    logCapture = std::make_unique<LogCapture>();
    QString error;
    QVERIFY2(jack.start(&error), qPrintable(error));
}

void TestMidiManager::cleanupTestCase()
{
    // The simulator goes first, so it closes its ports while the JACK server is still running.
    sim.reset();
    jack.stop();
    logCapture.reset();
}

void TestMidiManager::cleanup()
{
    // Reset explicitly in this order: left to the members' own destruction, the manager would be
    // destroyed before the simulator.
    sim.reset();
    manager.reset();
    logCapture->clear();
}

MidiManager *TestMidiManager::connectedManager(QSignalSpy **spy)
{
    sim = std::make_unique<KestilSim>("Kestil Spare");
    QString error;
    if (!sim->start(&error)) {
        qWarning() << "Simulator did not start:" << error;
        return nullptr;
    }
    manager = std::make_unique<MidiManager>(kestilNames);
    if (spy)
        *spy = new QSignalSpy(manager.get(), &MidiManager::midiConnectionStatusChanged);
    (void)QTest::qWaitFor([&] { return manager->connected; }, connectTimeoutMs);
    // JACK makes a new connection live some process cycles after it was asked for.
    QTest::qWait(connectionSettleMs);
    return manager.get();
}

void TestMidiManager::portSearch_data()
{
    QTest::addColumn<QString>("firstDevice");
    QTest::addColumn<QString>("secondDevice");
    QTest::addColumn<QString>("matchedName");
    QTest::addColumn<QString>("chosenDevice");
    QTest::newRow("spare beats master listed first") << "Kestil Master 2"
                                                     << "KESTIL spare 3"
                                                     << "Kestil Spare"
                                                     << "KESTIL spare 3";
    QTest::newRow("master in capitals matches") << "Synth Box"
                                                << "KESTIL master"
                                                << "Kestil Master"
                                                << "KESTIL master";
    QTest::newRow("master beats bare name listed first") << "kestil one"
                                                         << "Kestil Master B"
                                                         << "Kestil Master"
                                                         << "Kestil Master B";
}

void TestMidiManager::portSearch()
{
    QFETCH(QString, firstDevice);
    QFETCH(QString, secondDevice);
    QFETCH(QString, matchedName);
    QFETCH(QString, chosenDevice);

    // Declared first so that it goes last; its first search comes one poll from now.
    MidiManager manager(kestilNames);
    // Started in this order, so the first is listed before the second.
    KestilSim first(firstDevice);
    KestilSim second(secondDevice);
    QString error;
    // Both devices are up before the manager's first search, so that search sees both and must
    // choose by name.
    QVERIFY2(first.start(&error), qPrintable(error));
    QVERIFY2(second.start(&error), qPrintable(error));

    QSignalSpy spy(&manager, &MidiManager::midiConnectionStatusChanged);
    QTRY_VERIFY_WITH_TIMEOUT(manager.connected, connectTimeoutMs);
    // Exactly one status signal, so the manager connected once and did not switch devices.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(manager.connectionStatus, 0);
    QCOMPARE(manager.matchedDeviceName, matchedName);
    // Confirms the listing order the row names rely on; without it a row could pass for the wrong
    // reason.
    QVERIFY(indexStartingWith(manager.inPortNames, firstDevice) <
            indexStartingWith(manager.inPortNames, secondDevice));
    QVERIFY(QString::fromStdString(manager.rtMidiIn->getPortName(manager.inPortIndex))
                .startsWith(chosenDevice));
    QVERIFY(QString::fromStdString(manager.rtMidiOut->getPortName(manager.outPortIndex))
                .startsWith(chosenDevice));
    QVERIFY(logCapture->count("Midi port list changed") >= 1);

    // The chosen device, and only it, receives what is sent.
    manager.sendMidiMessage(hex("f031"));
    // The device expected to be chosen is picked out from the row data, and the other simulator
    // must receive nothing.
    KestilSim &chosen = chosenDevice == secondDevice ? second : first;
    KestilSim &other = chosenDevice == secondDevice ? first : second;
    QTRY_COMPARE_WITH_TIMEOUT(chosen.receivedMessages(), QList<QByteArray>{hex("f0413155f7")},
                              deliveryTimeoutMs);
    QVERIFY(other.receivedMessages().isEmpty());
}

void TestMidiManager::framing_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QString>("logLine");
    // From the rows: an F0 message gains 41 after F0 and F7 at the end. A bare command byte gets
    // one 55 filler and F0 alone gets two, while note and control change messages pass unchanged.
    QTest::newRow("bare command gets one filler")
        << hex("f031") << hex("f0413155f7") << "Midi message sent:";
    QTest::newRow("payload gets no filler")
        << hex("f02b313c") << hex("f0412b313cf7") << "Midi message sent:";
    QTest::newRow("F0 alone") << hex("f0") << hex("f0415555f7") << "Midi message sent:";
    QTest::newRow("note on unchanged") << hex("903c64") << hex("903c64") << "Midi message sent:";
    QTest::newRow("note off unchanged") << hex("803c00") << hex("803c00") << "Midi message sent:";
    QTest::newRow("control change unchanged")
        << hex("b00740") << hex("b00740") << "Midi message sent:";
    // Program change and a message starting with a data byte are refused and logged. An empty
    // message sends nothing and logs nothing.
    QTest::newRow("program change refused")
        << hex("c005") << QByteArray() << "Midi command not supported";
    QTest::newRow("data byte first refused")
        << hex("3c40") << QByteArray() << "Midi command not supported";
    QTest::newRow("empty message sends nothing") << QByteArray() << QByteArray() << QString();
}

void TestMidiManager::framing()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, frame);
    QFETCH(QString, logLine);

    MidiManager *manager = connectedManager();
    QVERIFY(manager && manager->connected);
    // Cleared after connecting so the counts below cover only this test's sends.
    logCapture->clear();

    manager->sendMidiMessage(message);
    // A marker behind the message shows that everything sent before it has arrived.
    const QByteArray marker = hex("b07f00");
    manager->sendMidiMessage(marker);
    QTRY_VERIFY_WITH_TIMEOUT(sim->receivedMessages().contains(marker), deliveryTimeoutMs);

    QList<QByteArray> expected;
    if (!frame.isEmpty())
        expected.append(frame);
    expected.append(marker);
    QCOMPARE(sim->receivedMessages(), expected);
    // A successful send logs "sent" twice, once for the message and once for the marker. A refusal
    // logs its own line once, and an empty message leaves only the marker's line.
    if (!logLine.isEmpty())
        QCOMPARE(logCapture->count(logLine), logLine == "Midi message sent:" ? 2 : 1);
    else
        QCOMPARE(logCapture->count("Midi message sent:"), 1);
}

void TestMidiManager::sendWhileDisconnected()
{
    // "No Such Device" never matches. The send comes straight after construction, so it is refused
    // and leaves status 2.
    MidiManager manager({"No Such Device"});
    manager.sendMidiMessage(hex("f031"));
    QCOMPARE(logCapture->count("Midi message not sent - no device connected"), 1);
    QCOMPARE(logCapture->count("Midi message sent:"), 0);
    QCOMPARE(manager.connectionStatus, 2);
}

void TestMidiManager::receivesEveryKeptMessage()
{
    MidiManager *manager = connectedManager();
    QVERIFY(manager && manager->connected);
    QSignalSpy received(manager, &MidiManager::midiMessageReceived);

    // Frames of any shape and other kinds of message are all handed over; timing is dropped.
    const QList<QByteArray> messages = {hex("f0412b333c303cf7"), hex("f041f7"), hex("12412bf7"),
                                        hex("903c64"),           hex("f8"),     hex("f0413131f7")};
    for (const QByteArray &m : messages)
        sim->sendRaw(m);
    // Only five of the six arrive; the rest keep the order in which they were sent.
    QTRY_COMPARE_WITH_TIMEOUT(received.count(), 5, deliveryTimeoutMs);
    QList<QByteArray> got;
    // as_const stops the range-for from detaching the spy's list.
    for (const QList<QVariant> &args : std::as_const(received))
        got.append(args.at(0).toByteArray());
    QCOMPARE(got, (QList<QByteArray>{hex("f0412b333c303cf7"), hex("f041f7"), hex("12412bf7"),
                                     hex("903c64"), hex("f0413131f7")}));
}

void TestMidiManager::unplugAndReplug()
{
    QSignalSpy *spyPointer = nullptr;
    MidiManager *manager = connectedManager(&spyPointer);
    std::unique_ptr<QSignalSpy> spy(spyPointer);
    QVERIFY(manager && manager->connected);
    QCOMPARE(spy->count(), 1);

    // Stopping the simulator removes its ports, so the next poll must notice and emit the second
    // signal.
    sim->stop();
    QTRY_COMPARE_WITH_TIMEOUT(spy->count(), 2, onePollMs + deliveryTimeoutMs);
    QCOMPARE(manager->connectionStatus, 2);
    QVERIFY(!manager->connected);
    // On disconnect both port indexes go back to -1 and the matched name is cleared.
    QCOMPARE(manager->inPortIndex, -1);
    QCOMPARE(manager->outPortIndex, -1);
    QVERIFY(manager->matchedDeviceName.isEmpty());
    QCOMPARE(logCapture->count("Disconnected from"), 1);
    // Later polls without the device change nothing.
    QTest::qWait(onePollMs + onePollMs / 2);
    QCOMPARE(spy->count(), 2);

    QString error;
    // Restarting the same simulator must bring a third signal and status 0.
    QVERIFY2(sim->start(&error), qPrintable(error));
    QTRY_COMPARE_WITH_TIMEOUT(spy->count(), 3, connectTimeoutMs);
    QCOMPARE(manager->connectionStatus, 0);
    QVERIFY(manager->connected);

    // The new link talks to the device, not to the program's own ports.
    manager->sendMidiMessage(hex("f031"));
    QTRY_COMPARE_WITH_TIMEOUT(sim->receivedMessages(), QList<QByteArray>{hex("f0413155f7")},
                              deliveryTimeoutMs);
}

void TestMidiManager::unplugNoticedBySend()
{
    QSignalSpy *spyPointer = nullptr;
    MidiManager *manager = connectedManager(&spyPointer);
    std::unique_ptr<QSignalSpy> spy(spyPointer);
    QVERIFY(manager && manager->connected);
    // Without the poll, only the send itself can notice that the device went away.
    manager->pollTimer->stop();
    sim->stop();
    logCapture->clear();

    manager->sendMidiMessage(hex("f031"));
    // The send itself detects the loss and emits the second signal synchronously, so no wait is
    // needed.
    QCOMPARE(spy->count(), 2);
    QVERIFY(!manager->connected);
    QCOMPARE(manager->connectionStatus, 2);
    // The disconnect is logged first, then the send is refused; nothing is reported as sent.
    QCOMPARE(logCapture->count("Disconnected from"), 1);
    QCOMPARE(logCapture->count("Midi message not sent - no device connected"), 1);
    QCOMPARE(logCapture->count("Midi message sent:"), 0);
}

void TestMidiManager::failedOpen_data()
{
    QTest::addColumn<bool>("failInput");
    // One row fails the input open; the other lets the input open and then fails the output.
    QTest::newRow("input fails") << true;
    QTest::newRow("output fails after input opened") << false;
}

void TestMidiManager::failedOpen()
{
    QFETCH(bool, failInput);

    sim = std::make_unique<KestilSim>("Kestil Spare");
    QString error;
    QVERIFY2(sim->start(&error), qPrintable(error));

    manager = std::make_unique<MidiManager>(kestilNames);
    QSignalSpy spy(manager.get(), &MidiManager::midiConnectionStatusChanged);
    // The opener keeps a raw pointer to the manager; this is valid because the manager owns the
    // opener and both go away together.
    MidiManager *self = manager.get();
    manager->setPortOpener(
        [self, failInput](RtMidi &port, unsigned int index, const std::string &name) {
            // The port is identified by address: the manager's own rtMidiIn is the input, anything
            // else is the output.
            const bool isInput = &port == self->rtMidiIn;
            if (isInput == failInput)
                failingOpen(port, index, name);
            else
                normalOpen(port, index, name);
        });

    // The failed open leaves status 3 and emits no signal, since no link was ever made. Both ports
    // are banned even when only one of them failed.
    QTRY_COMPARE_WITH_TIMEOUT(manager->connectionStatus, 3, connectTimeoutMs);
    QVERIFY(!manager->connected);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(manager->bannedInPorts.size(), 1);
    QCOMPARE(manager->bannedOutPorts.size(), 1);
    // Nothing stays open of a link that failed.
    QVERIFY(!manager->rtMidiIn->isPortOpen());
    QVERIFY(!manager->rtMidiOut->isPortOpen());

    // Each poll skips the banned ports with the warning.
    QTRY_VERIFY_WITH_TIMEOUT(logCapture->count("Port is banned. Skipping connection attempt.") >= 2,
                             3 * onePollMs + deliveryTimeoutMs);
    QCOMPARE(manager->connectionStatus, 3);
    QCOMPARE(spy.count(), 0);
    QVERIFY(sim->receivedMessages().isEmpty());

    // Replugging changes the port list, which lifts the ban; the same object fails once more
    // and must say so again.
    logCapture->clear();
    sim->stop();
    // The unplug must be seen as a list change before the replug, or the ban would not be lifted.
    QTRY_VERIFY_WITH_TIMEOUT(logCapture->count("Midi port list changed") >= 1, connectTimeoutMs);
    logCapture->clear();
    QVERIFY2(sim->start(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(logCapture->count("Midi port list changed") >= 1, connectTimeoutMs);
    // Either message is accepted: under JACK the failure comes from RtMidi's own error path,
    // elsewhere from the injected exception.
    QTRY_VERIFY_WITH_TIMEOUT(
        logCapture->count("RtMidi error:") + logCapture->count("Injected") >= 1, connectTimeoutMs);
    QCOMPARE(manager->connectionStatus, 3);
    QVERIFY(!manager->connected);
    QCOMPARE(spy.count(), 0);
    QVERIFY(!manager->rtMidiIn->isPortOpen());
    QVERIFY(!manager->rtMidiOut->isPortOpen());

    // With opens working again, the next replug connects.
    manager->setPortOpener(&normalOpen);
    sim->stop();
    // Two polls give the manager time to see the unplug and lift the ban before the replug.
    QTest::qWait(2 * onePollMs);
    QVERIFY2(sim->start(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(manager->connected, connectTimeoutMs);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(manager->connectionStatus, 0);
    manager->sendMidiMessage(hex("f031"));
    QTRY_COMPARE_WITH_TIMEOUT(sim->receivedMessages(), QList<QByteArray>{hex("f0413155f7")},
                              deliveryTimeoutMs);
}

void TestMidiManager::noMidiServer()
{
    if (!jack.usesJack())
        QSKIP("Only a JACK client can be pointed at a server that is not there.");
    const QByteArray server = qgetenv("JACK_DEFAULT_SERVER");
    // Points the manager's JACK client at a server name that does not exist, so it cannot list any
    // ports.
    qputenv("JACK_DEFAULT_SERVER", "kestil-no-such-server");
    {
        // Built inside the block, so it is destroyed before the variable is restored.
        MidiManager lonely(kestilNames);
        QSignalSpy spy(&lonely, &MidiManager::midiConnectionStatusChanged);
        // Two and a half polls without a signal show that failed listings never count as a status
        // change.
        QTest::qWait(2 * onePollMs + onePollMs / 2);
        lonely.sendMidiMessage(hex("f031"));
        QCOMPARE(lonely.connectionStatus, 2);
        QVERIFY(!lonely.connected);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(logCapture->count("Midi message not sent - no device connected"), 1);
    }
    qputenv("JACK_DEFAULT_SERVER", server);
}

void TestMidiManager::unreachableSystemLoggedOnce_data()
{
    QTest::addColumn<bool>("bySend");
    QTest::newRow("polls") << false;
    QTest::newRow("sends, which poll first") << true;
}

void TestMidiManager::unreachableSystemLoggedOnce()
{
    QFETCH(bool, bySend);
    if (!jack.usesJack())
        QSKIP("Only a JACK client can be pointed at a server that is not there.");
    const QByteArray server = qgetenv("JACK_DEFAULT_SERVER");
    // The guard restores the server name on every exit from this test, including a check that
    // fails early.
    const auto restoreServer = qScopeGuard([&] { qputenv("JACK_DEFAULT_SERVER", server); });
    qputenv("JACK_DEFAULT_SERVER", "kestil-no-such-server");

    MidiManager lonely(kestilNames);
    // The timer is stopped so that only the loop below drives polling. invokeMethod by name needs
    // portListChange to be invokable.
    lonely.pollTimer->stop();
    const auto poll = [&] {
        if (bySend)
            lonely.sendMidiMessage(hex("f031"));
        else
            QVERIFY(QMetaObject::invokeMethod(&lonely, "portListChange"));
    };
    logCapture->clear();
    // Forty polls make repeated logging obvious; the failure must still be logged only once.
    constexpr int polls = 40;
    for (int i = 0; i < polls; ++i)
        poll();
    QCOMPARE(logCapture->count("MidiInJack::initialize: JACK server not running?"), 1);
    QCOMPARE(logCapture->count("MidiOutJack::initialize: JACK server not running?"), 1);
    QCOMPARE(logCapture->count(
                 "MIDI ports cannot be listed; the failure is logged again only when it changes"),
             1);
    QCOMPARE(logCapture->count("Midi message not sent - no device connected"), bySend ? polls : 0);
    // Three warnings come from the two JACK init messages and the summary line, plus one refusal
    // per send in the send row.
    QCOMPARE(logCapture->warnings().size(), 3 + (bySend ? polls : 0));
    QCOMPARE(lonely.connectionStatus, 2);

    // The server comes within reach: the next poll says so, once, and the failure is gone.
    qputenv("JACK_DEFAULT_SERVER", server);
    logCapture->clear();
    for (int i = 0; i < polls; ++i)
        poll();
    QCOMPARE(logCapture->count("MIDI ports can be opened again"), 1);
    // No device is plugged in, so each send is still refused and stays the only warning.
    QCOMPARE(logCapture->warnings().size(), bySend ? polls : 0);
}

// GUI-less main; the moc include is needed because the Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(TestMidiManager)
#include "tst_midimanager.moc"
