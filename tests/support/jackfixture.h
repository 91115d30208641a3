#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QLockFile;
class QProcess;

// Gives a test process a MIDI system of its own. Where the ALSA sequencer works nothing is
// started; otherwise a private JACK server (dummy driver, a name no other running test holds,
// own temporary folder)
// runs for the life of the fixture and is the default server of this process, so test
// executables running side by side never see each other's ports. The server dies with the test
// process even when that is killed.
class JackFixture
{
public:
    JackFixture();
    ~JackFixture();

    bool start(QString *error);
    void stop();

    bool usesJack() const { return jackd != nullptr; }
    QString serverName() const { return name; }

    // The lock file held by the one process on the machine that may run JACK clients of the
    // tests; a test that starts JACK by other means holds it too.
    static QString machineLockPath();

private:
    enum class StartResult { Started, Failed, CannotRun };

    StartResult startServer(QString *error);
    void stopServer();
    bool waitUntilReady(QString *error);
    void removeLeftovers();

    std::unique_ptr<QProcess> jackd;
    std::unique_ptr<QTemporaryDir> folder;
    std::unique_ptr<QLockFile> machineLock;
    std::unique_ptr<QLockFile> slotLock;
    QString name;
};
