#pragma once

#include <QString>
#include <QTemporaryDir>

#include <memory>

class QLockFile;
class QProcess;

// Gives a test process a MIDI system of its own. Where the ALSA sequencer works nothing is
// started; otherwise a private JACK server (dummy driver, a name no other running test holds,
// own temporary folder) runs for the life of the fixture and is the default server of this
// process, so test executables running side by side never see each other's ports. The server
// dies with the test process even when that is killed.
//
// Only one process on the machine runs JACK clients of the tests at a time (the machine-wide
// lock): JACK 2 keeps one metadata store for all servers, and a server that exits removes it
// under any client another process has open. Tests without a device never reach JACK at all
// (nojack.cpp).
class JackFixture
{
public:
    JackFixture();
    ~JackFixture();

    // Starts no server where the ALSA sequencer works. Otherwise takes the machine-wide MIDI lock,
    // checks JACK's metadata store (jackstore.h) and starts the server; false with the reason.
    bool start(QString *error);
    // Stops the server and lets the lock go. Every JACK client of the test must be closed by
    // then: a test declares its JackFixture before its simulators, windows and Kestil objects.
    void stop();
    // Only the machine-wide lock and the store check, for a test whose JACK server and clients
    // are run by other means (the demo script); held until stop().
    bool lockMachine(QString *error);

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
