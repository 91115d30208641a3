#include "jackfixture.h"
#include "jackclients.h"
#include "jackstore.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QThread>

#include <RtMidi.h>
#include <jack/jack.h>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {
constexpr int startTimeoutMs = 10000;
constexpr int stopTimeoutMs = 5000;
constexpr int readyPollMs = 50;
// Clients answer the server's notifications slowly under the sanitizers on a loaded machine.
constexpr int clientTimeoutMs = 5000;
const char alsaSequencerDevice[] = "/dev/snd/seq";
const char jackShmFolder[] = "/dev/shm";
// Server names are this prefix and a slot number.
const char serverPrefix[] = "kestil-test-";
constexpr int serverSlots = 6;
// Starts that failed although jackd could be run, before the fixture gives up.
constexpr int maxFailedStarts = 3;
constexpr int slotRetryMs = 500;

bool alsaSequencerWorks()
{
    if (!QFileInfo::exists(QString::fromLatin1(alsaSequencerDevice)))
        return false;
    try {
        RtMidiIn probe(RtMidi::LINUX_ALSA);
        return true;
    } catch (const RtMidiError &) {
        return false;
    }
}
} // namespace

JackFixture::JackFixture() = default;

JackFixture::~JackFixture()
{
    stop();
}

bool JackFixture::start(QString *error)
{
    if (alsaSequencerWorks())
        return true;

    // JACK names its client sockets after the client, not the server, so the same-named clients
    // of two servers interfere: one MIDI test process at a time on the whole machine, whichever
    // checkout it comes from. The lock goes with its process; only a dead holder counts as stale.
    if (!lockMachine(error))
        return false;

    // JACK keeps a machine-wide table of a few servers, and a server that is killed keeps its
    // entry until a server of the same name starts again. Names therefore come from a small pool,
    // each held through a lock file by one test process at a time. Every holder ends (the lock
    // goes with its process), so a test that finds the pool full waits for a name rather than
    // failing; the test's own time-out bounds the wait.
    int failedStarts = 0;
    bool toldWaiting = false;
    for (;;) {
        for (int slot = 0; slot < serverSlots; ++slot) {
            auto lock = std::make_unique<QLockFile>(QDir::temp().filePath(
                QStringLiteral("%1%2.lock").arg(QLatin1String(serverPrefix)).arg(slot)));
            if (!lock->tryLock(0))
                continue;
            slotLock = std::move(lock);
            name = QLatin1String(serverPrefix) + QString::number(slot);
            removeLeftovers();
            QString reason;
            const StartResult result = startServer(&reason);
            if (result == StartResult::Started)
                return true;
            slotLock.reset();
            // A missing jackd, or a server that keeps failing, will not get better by waiting.
            if (result == StartResult::CannotRun || ++failedStarts >= maxFailedStarts) {
                if (error)
                    *error = reason;
                return false;
            }
        }
        if (!toldWaiting) {
            qInfo("Every JACK server name of the test pool is in use; waiting for one.");
            toldWaiting = true;
        }
        QThread::msleep(slotRetryMs);
    }
}

bool JackFixture::lockMachine(QString *error)
{
    machineLock = std::make_unique<QLockFile>(machineLockPath());
    machineLock->setStaleLockTime(0);
    if (!machineLock->tryLock(0)) {
        // A long wait must say what it waits for.
        qint64 pid = 0;
        QString host;
        QString holder;
        machineLock->getLockInfo(&pid, &host, &holder);
        qInfo("Waiting for the machine-wide MIDI test lock %s, held by %s (pid %lld).",
              qPrintable(machineLockPath()), qPrintable(holder), pid);
        machineLock->lock();
    }
    // The check's client is a JACK client too: it runs under the lock, where no server of the
    // tests exits under it.
    if (!JackStore::check(error)) {
        machineLock.reset();
        return false;
    }
    return true;
}

QString JackFixture::machineLockPath()
{
    return QDir::temp().filePath(QStringLiteral("kestil-midi-machine.lock"));
}

JackFixture::StartResult JackFixture::startServer(QString *error)
{
    folder = std::make_unique<QTemporaryDir>();
    // Every JACK client of this process (RtMidi's included) talks to this server only.
    qputenv("JACK_DEFAULT_SERVER", name.toLocal8Bit());
    qputenv("JACK_NO_START_SERVER", "1");

    jackd = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("JACK_DEFAULT_SERVER"), name);
    env.insert(QStringLiteral("JACK_NO_AUDIO_RESERVATION"), QStringLiteral("1"));
    env.insert(QStringLiteral("TMPDIR"), folder->path());
    jackd->setProcessEnvironment(env);
    jackd->setWorkingDirectory(folder->path());
    jackd->setProcessChannelMode(QProcess::MergedChannels);
    jackd->setStandardOutputFile(folder->filePath(QStringLiteral("jackd.log")));
    const pid_t parent = getpid();
    jackd->setChildProcessModifier([parent] {
        // The server must not outlive a test that crashes or is killed on a time-out.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
    });
    // Synchronous mode: the server waits for a late client instead of dropping the MIDI events
    // of that cycle, which a loaded machine would otherwise lose now and then.
    jackd->start(QStringLiteral("jackd"),
                 {QStringLiteral("--no-realtime"), QStringLiteral("--sync"),
                  QStringLiteral("--timeout"), QString::number(clientTimeoutMs),
                  QStringLiteral("--name"), name, QStringLiteral("-d"), QStringLiteral("dummy"),
                  QStringLiteral("-r"), QStringLiteral("48000"), QStringLiteral("-p"),
                  QStringLiteral("128")});
    if (!jackd->waitForStarted(startTimeoutMs)) {
        if (error)
            *error = QStringLiteral("jackd could not be started: ") + jackd->errorString();
        jackd.reset();
        return StartResult::CannotRun;
    }
    if (!waitUntilReady(error)) {
        stopServer();
        return StartResult::Failed;
    }
    return StartResult::Started;
}

bool JackFixture::waitUntilReady(QString *error)
{
    const QDeadlineTimer deadline(startTimeoutMs);
    const QByteArray server = name.toLocal8Bit();
    // Refused attempts while the server comes up are expected; keep them off the output.
    jack_set_error_function([](const char *) {});
    while (!deadline.hasExpired()) {
        if (jackd->state() != QProcess::Running)
            break;
        jack_status_t status;
        jack_client_t *probe = jack_client_open("kestil-test-probe",
                                                jack_options_t(JackNoStartServer | JackServerName),
                                                &status, server.constData());
        if (probe) {
            jack_client_close(probe);
            jack_set_error_function(nullptr);
            return true;
        }
        QThread::msleep(readyPollMs);
    }
    jack_set_error_function(nullptr);
    if (error) {
        QFile log(folder->filePath(QStringLiteral("jackd.log")));
        log.open(QIODevice::ReadOnly);
        *error = QStringLiteral("The JACK server did not come up:\n") +
                 QString::fromLocal8Bit(log.readAll());
    }
    return false;
}

void JackFixture::stop()
{
    if (jackd) {
        stopServer();
        slotLock.reset();
    }
    machineLock.reset();
}

void JackFixture::stopServer()
{
    // The server removes JACK's machine-wide store as it exits. A client of this test still open
    // then can crash or wedge the store for every JACK client on the machine, so a wrong order of
    // teardown ends the test here, loudly, and the server dies by the kill that follows its test
    // (no removal) instead of shutting down.
    const int openClients = JackClients::openCount();
    if (openClients > 0)
        qFatal("%d JACK client(s) of this test are still open as its JACK server stops: close "
               "the simulators, windows and Kestil objects before the JackFixture.",
               openClients);
    if (jackd->state() != QProcess::NotRunning) {
        jackd->terminate();
        if (!jackd->waitForFinished(stopTimeoutMs)) {
            jackd->kill();
            jackd->waitForFinished(stopTimeoutMs);
        }
    }
    jackd.reset();
    removeLeftovers();
}

// A server that was killed (this slot's earlier user, or ours) leaves its sockets and
// semaphores behind.
void JackFixture::removeLeftovers()
{
    QDir shm(QString::fromLatin1(jackShmFolder));
    const QString marker = QLatin1Char('_') + name + QLatin1Char('_');
    const QStringList entries = shm.entryList(QDir::Files | QDir::System | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.contains(marker))
            shm.remove(entry);
    }
}
