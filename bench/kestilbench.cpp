// kestil-bench: how long a full read and a full write of a Kestil take against the simulated
// device, how many command round trips they need, and how that compares with the bare round
// trip of the MIDI path they run on; then how often the idle program wakes up; then a read and a
// transfer through the real main window, with the longest stall of its event loop.
#include "jackfixture.h"
#include "kestil.h"
#include "kestilsim.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDialog>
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
#include <memory>
#include <mutex>
#include <vector>

namespace {

const QString deviceName = QStringLiteral("Kestil Spare");
constexpr int bareRoundTrips = 200;
constexpr int bareReplyTimeoutMs = 2000;
constexpr int connectTimeoutMs = 20000;
constexpr int conversationTimeoutMs = 300000;
constexpr int tracksPerSetlist = 120;
constexpr quint32 compatibleFirmware = 600;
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

// The largest lateness of a 1 ms timer on the GUI thread while it runs: the longest time the
// event loop was kept from turning.
class StallMeter
{
public:
    static constexpr int tickMs = 1;

    StallMeter()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(tickMs);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            worstNs = std::max(worstNs, now - last - qint64(tickMs) * 1000000);
            last = now;
        });
    }
    void start()
    {
        worstNs = 0;
        clock.start();
        last = 0;
        timer.start();
    }
    double stop()
    {
        timer.stop();
        return worstNs / 1e6;
    }

private:
    QTimer timer;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 worstNs = 0;
};

void reportWindow(QTextStream &out, const char *what, qint64 totalMs, double stallMs, double bareMs)
{
    out << what << ": total " << QString::number(totalMs / 1000.0, 'f', 3)
        << " s, longest event-loop stall " << QString::number(stallMs, 'f', 1) << " ms (one 60 Hz "
        << "frame: 16.7 ms), bare round trip " << QString::number(bareMs, 'f', 3) << " ms"
        << Qt::endl;
}

// The real main window against the simulator: a full read shown in the device view, then a full
// computer-to-device transfer through the transfer dialog with its read-back.
int benchWindow(KestilSim &sim, double bareMs, QTextStream &out, QTextStream &err)
{
    // A firmware the window transfers to, set on the simulator's own thread.
    QMetaObject::invokeMethod(
        &sim, [&sim] { sim.device().state.firmwareVersion = compatibleFirmware; },
        Qt::BlockingQueuedConnection);
    MainWindow window;
    window.messageBoxHook = [&err](const QString &title, const QString &text, QMessageBox::Icon,
                                   int) {
        err << "kestil-bench: message box " << title << ": " << text << Qt::endl;
        return int(QMessageBox::Ok);
    };
    window.show();
    Kestil *kestil = window.kestil;
    auto idle = [kestil] {
        return kestil->commandQueue.isEmpty() && !kestil->waitingForReply &&
               kestil->receivedMessages.isEmpty() && !kestil->configReadPending &&
               !kestil->padReadPending && !kestil->setlistReadPending;
    };
    if (!waitFor([&] { return kestil->firmwareVersionReceived && idle(); }, connectTimeoutMs)) {
        err << "kestil-bench: the window did not find the simulated Kestil" << Qt::endl;
        return 1;
    }
    int padReads = 0;
    int setlistReads = 0;
    QObject::connect(kestil, &Kestil::padListChange, [&] { ++padReads; });
    QObject::connect(kestil, &Kestil::setlistListChange, [&] { ++setlistReads; });

    // Full read, with the device's setlists on show.
    window.ui->push_setlists->click();
    window.ui->push_switchToKestil->click();
    StallMeter meter;
    QElapsedTimer clock;
    clock.start();
    meter.start();
    kestil->retrieveConfiguration();
    kestil->retrievePads();
    kestil->retrieveSetlists();
    if (!waitFor([&] { return padReads == 1 && setlistReads == 1 && idle(); },
                 conversationTimeoutMs)) {
        err << "kestil-bench: the window's read did not finish" << Qt::endl;
        return 1;
    }
    reportWindow(out, "window full read", clock.elapsed(), meter.stop(), bareMs);

    // The computer side takes what was read, then goes back to the device through the dialog.
    window.virtualKestil->transferSetlist(window.kestilData->setlists);
    window.virtualKestil->transferPads(window.kestilData->pads);
    window.virtualKestil->transferConfiguration(window.kestilData->config);
    window.ui->push_switchToComputer->click();
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            if (button->text() == QLatin1String("OK"))
                button->click();
        }
    });
    answer.start(10);
    if (!window.ui->push_transfer->isEnabled()) {
        err << "kestil-bench: the window offers no transfer" << Qt::endl;
        return 1;
    }
    window.ui->push_transfer->click();
    answer.stop();
    clock.restart();
    meter.start();
    if (!waitFor([&] { return padReads == 2 && setlistReads == 2 && idle(); },
                 conversationTimeoutMs)) {
        err << "kestil-bench: the window's transfer did not finish" << Qt::endl;
        return 1;
    }
    reportWindow(out, "window transfer to the device and read-back", clock.elapsed(), meter.stop(),
                 bareMs);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The window needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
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

    // Gone before the window's own device object talks to the simulator.
    auto engine = std::make_unique<Kestil>(false, 0);
    Kestil &kestil = *engine;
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
    engine.reset();
    return benchWindow(sim, bareMs, out, err);
}
