// kestil-bench: how long a full read and a full write of a Kestil take against the simulated
// device, how many command round trips they need, and how that compares with the bare round
// trip of the MIDI path they run on; then how often the idle program wakes up.
#include "jackfixture.h"
#include "kestil.h"
#include "kestilsim.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QTextStream>
#include <QThread>
#include <QTimer>

#include <RtMidi.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace {

const QString deviceName = QStringLiteral("Kestil Spare");
constexpr int bareRoundTrips = 200;
constexpr int bareReplyTimeoutMs = 2000;
constexpr int connectTimeoutMs = 20000;
constexpr int conversationTimeoutMs = 300000;
constexpr int tracksPerSetlist = 120;
// Long enough to hold several pings (one per 2 s of silence) and port polls (one per second).
constexpr int idleWindowMs = 10000;

// Runs the event loop until the condition holds; false on time-out.
bool waitFor(const std::function<bool()> &done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

int portIndex(RtMidi &port, const QString &name)
{
    for (unsigned int i = 0; i < port.getPortCount(); ++i) {
        if (QString::fromStdString(port.getPortName(i)).contains(name, Qt::CaseInsensitive))
            return int(i);
    }
    return -1;
}

// Replies counted on RtMidi's thread.
struct ReplyCounter
{
    std::mutex mutex;
    std::condition_variable replied;
    int replies = 0;

    static void callback(double, std::vector<unsigned char> *, void *user)
    {
        auto *self = static_cast<ReplyCounter *>(user);
        std::lock_guard<std::mutex> lock(self->mutex);
        ++self->replies;
        self->replied.notify_one();
    }
};

// The link alone: one bare command to the simulator and its reply, over the same MIDI system,
// with no command engine in between. Median over many runs, in milliseconds.
double bareRoundTripMs(QString *error)
{
    RtMidi::Api api;
    if (!KestilSim::pickApi(&api, error))
        return -1;
    ReplyCounter counter;
    try {
        RtMidiIn in(api, "kestil-bench in");
        RtMidiOut out(api, "kestil-bench out");
        in.ignoreTypes(false, true, true);
        in.setCallback(&ReplyCounter::callback, &counter);
        const int inIndex = portIndex(in, deviceName);
        const int outIndex = portIndex(out, deviceName);
        if (inIndex < 0 || outIndex < 0) {
            *error = QStringLiteral("The simulator's ports are not listed.");
            return -1;
        }
        in.openPort(unsigned(inIndex));
        out.openPort(unsigned(outIndex));

        // A bare firmware version request, as the engine frames it.
        const std::vector<unsigned char> request{0xF0, 0x41, 0x3B, 0x55, 0xF7};
        std::vector<double> times;
        for (int i = 0; i < bareRoundTrips; ++i) {
            int before = 0;
            {
                std::lock_guard<std::mutex> lock(counter.mutex);
                before = counter.replies;
            }
            const auto start = std::chrono::steady_clock::now();
            out.sendMessage(&request);
            {
                // The simulator answers from its own thread.
                std::unique_lock<std::mutex> lock(counter.mutex);
                if (!counter.replied.wait_for(lock, std::chrono::milliseconds(bareReplyTimeoutMs),
                                              [&] { return counter.replies > before; })) {
                    *error = QStringLiteral("The simulator did not answer.");
                    return -1;
                }
            }
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            times.push_back(took.count());
        }
        in.cancelCallback();
        std::sort(times.begin(), times.end());
        return times.at(times.size() / 2);
    } catch (const RtMidiError &e) {
        *error = QString::fromStdString(e.getMessage());
        return -1;
    }
}

// Host commands the simulator received, pings left out: one round trip each.
int commandsReceived(KestilSim &sim)
{
    int count = 0;
    for (const QByteArray &f : sim.receivedMessages()) {
        if (f.size() > 2 && quint8(f.at(2)) != Kestil::EVENT_REFLASHER_PING_KESTIL_READY)
            ++count;
    }
    return count;
}

// Wake-ups of the calling (GUI) thread per second over a window in which it runs its event loop
// and nothing else: the event dispatcher signals "awake" each time the thread returns from
// waiting for events, whatever woke it (a timer of any object, a message handed over from the
// MIDI thread, a posted event). The simulator runs on a thread of its own, so what is counted is
// the program's own cost.
double wakeUpsPerSecond(int windowMs)
{
    int wakeUps = 0;
    const QMetaObject::Connection counting = QObject::connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&] { ++wakeUps; });
    QEventLoop loop;
    QTimer::singleShot(windowMs, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    loop.exec();
    QObject::disconnect(counting);
    return wakeUps * 1000.0 / double(clock.elapsed());
}

void report(QTextStream &out, const char *what, qint64 totalMs, int roundTrips, double bareMs)
{
    const double ratio = roundTrips > 0 ? double(totalMs) / (roundTrips * bareMs) : 0.0;
    out << what << ": total " << QString::number(totalMs / 1000.0, 'f', 3) << " s, round trips "
        << roundTrips << ", ratio to bare round trips " << QString::number(ratio, 'f', 2)
        << Qt::endl;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The engine's per-command log lines would time the log, not the conversation.
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false\n*.info=false"));
    QTextStream out(stdout);
    QTextStream err(stderr);

    JackFixture jack;
    QString error;
    if (!jack.start(&error)) {
        err << "kestil-bench: " << error << Qt::endl;
        return 1;
    }
    // The device answers from a thread of its own, as a real one would from outside the program:
    // the program's thread does only the program's work.
    QThread simThread;
    KestilSim sim(deviceName);
    sim.device().state.fillExample(KestilSimState::maxSetlists, tracksPerSetlist);
    sim.moveToThread(&simThread);
    simThread.start();
    const auto stopSimThread = qScopeGuard([&] {
        simThread.quit();
        simThread.wait();
    });
    if (!sim.start(&error)) {
        err << "kestil-bench: " << error << Qt::endl;
        return 1;
    }

    const double bareMs = bareRoundTripMs(&error);
    if (bareMs <= 0) {
        err << "kestil-bench: " << error << Qt::endl;
        return 1;
    }
    out << "bare round trip: " << QString::number(bareMs, 'f', 3) << " ms (median of "
        << bareRoundTrips << ")" << Qt::endl;

    Kestil kestil(false, 0);
    auto idle = [&] { return kestil.commandQueue.isEmpty() && !kestil.waitingForReply; };
    // The first ping after the connect reads the configuration.
    if (!waitFor(
            [&] { return kestil.firmwareVersionReceived && !kestil.configReadPending && idle(); },
            connectTimeoutMs)) {
        err << "kestil-bench: the simulated Kestil was not found" << Qt::endl;
        return 1;
    }

    int padReads = 0;
    int setlistReads = 0;
    QObject::connect(&kestil, &Kestil::padListChange, [&] { ++padReads; });
    QObject::connect(&kestil, &Kestil::setlistListChange, [&] { ++setlistReads; });

    // Full read: configuration, 180 buttons, ten setlists of 120 tracks.
    sim.clearEvents();
    QElapsedTimer clock;
    clock.start();
    kestil.retrieveConfiguration();
    kestil.retrievePads();
    kestil.retrieveSetlists();
    if (!waitFor(
            [&] {
                return padReads == 1 && setlistReads == 1 && !kestil.configReadPending && idle();
            },
            conversationTimeoutMs)) {
        err << "kestil-bench: the read did not finish" << Qt::endl;
        return 1;
    }
    report(out, "full read", clock.elapsed(), commandsReceived(sim), bareMs);

    // Full write of what was read, each part followed by its read as always.
    const ConfigParams config = kestil.data->config;
    const QList<pad> pads = kestil.data->pads;
    const QList<setlist> setlists = kestil.data->setlists;
    sim.clearEvents();
    clock.restart();
    kestil.transferConfiguration(config);
    kestil.transferPads(pads);
    kestil.transferSetlist(setlists);
    if (!waitFor(
            [&] {
                return padReads == 2 && setlistReads == 2 && !kestil.configReadPending && idle();
            },
            conversationTimeoutMs)) {
        err << "kestil-bench: the write did not finish" << Qt::endl;
        return 1;
    }
    report(out, "full write and read-back", clock.elapsed(), commandsReceived(sim), bareMs);

    out << "idle wake-ups: " << QString::number(wakeUpsPerSecond(idleWindowMs), 'f', 1)
        << " per second (GUI thread, device connected, nothing queued, over " << idleWindowMs / 1000
        << " s)" << Qt::endl;
    return 0;
}
