#include "jackfixture.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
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
const char alsaSequencerDevice[] = "/dev/snd/seq";
const char jackShmFolder[] = "/dev/shm";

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

    name = QStringLiteral("kestil-test-%1-%2")
               .arg(QCoreApplication::applicationPid())
               .arg(QRandomGenerator::global()->generate() % 100000);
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
    jackd->start(QStringLiteral("jackd"),
                 {QStringLiteral("--no-realtime"), QStringLiteral("--name"), name,
                  QStringLiteral("-d"), QStringLiteral("dummy"), QStringLiteral("-r"),
                  QStringLiteral("48000"), QStringLiteral("-p"), QStringLiteral("128")});
    if (!jackd->waitForStarted(startTimeoutMs)) {
        if (error)
            *error = QStringLiteral("jackd could not be started: ") + jackd->errorString();
        jackd.reset();
        return false;
    }
    if (!waitUntilReady(error)) {
        stop();
        return false;
    }
    return true;
}

bool JackFixture::waitUntilReady(QString *error)
{
    const QDeadlineTimer deadline(startTimeoutMs);
    const QByteArray server = name.toLocal8Bit();
    while (!deadline.hasExpired()) {
        if (jackd->state() != QProcess::Running)
            break;
        jack_status_t status;
        jack_client_t *probe = jack_client_open("kestil-test-probe",
                                                jack_options_t(JackNoStartServer | JackServerName),
                                                &status, server.constData());
        if (probe) {
            jack_client_close(probe);
            return true;
        }
        QThread::msleep(readyPollMs);
    }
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
    if (!jackd)
        return;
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

// A server that had to be killed leaves its sockets and semaphores behind.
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
