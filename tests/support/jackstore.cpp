#include "jackstore.h"

#include <QProcess>

#include <jack/jack.h>

#include <unistd.h>

namespace {
// A client gets through a sound store in a few milliseconds; a store that stalls every client
// (libdb gives up on a broken one after about 18 s) or a wedged one (never) takes longer.
constexpr int checkTimeoutMs = 5000;
// No server has this name, so the client only opens the store and gives up.
const char absentServer[] = "kestil-store-check";
// libjack builds the store's path from its server folder and the user id.
const char storeFolder[] = "/dev/shm/jack_db-";

QString wedgedMessage(const QString &what)
{
    const QString store = JackStore::path();
    return QStringLiteral(
               "JACK's metadata store %1 is wedged: %2. Every JACK client on this machine will "
               "hang on it (jackd, jack_lsp, the MIDI tests, make demo). To clear it, stop every "
               "JACK program, then remove that folder: rm -rf %1")
        .arg(store, what);
}
} // namespace

QString JackStore::path()
{
    return QLatin1String(storeFolder) + QString::number(getuid());
}

bool JackStore::check(QString *error)
{
    QProcess client;
    client.setProcessChannelMode(QProcess::MergedChannels);
    client.start(QStringLiteral(KESTIL_JACK_STORE_CHECK), {QStringLiteral("--client")});
    if (!client.waitForStarted(checkTimeoutMs)) {
        if (error)
            *error =
                QStringLiteral("The JACK store check could not be run: ") + client.errorString();
        return false;
    }
    if (!client.waitForFinished(checkTimeoutMs)) {
        client.kill();
        client.waitForFinished(checkTimeoutMs);
        if (error)
            *error = wedgedMessage(QStringLiteral("a JACK client did not get through it in %1 s")
                                       .arg(checkTimeoutMs / 1000));
        return false;
    }
    if (client.exitStatus() != QProcess::NormalExit) {
        if (error)
            *error = wedgedMessage(QStringLiteral("a JACK client crashed opening it"));
        return false;
    }
    return true;
}

void JackStore::openClient()
{
    jack_set_error_function([](const char *) {});
    jack_status_t status;
    jack_client_t *client =
        jack_client_open("kestil-store-check", jack_options_t(JackNoStartServer | JackServerName),
                         &status, absentServer);
    if (client)
        jack_client_close(client);
}
