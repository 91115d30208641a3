#include "kestil.h"

#include "midimanager.h"

#include <QLoggingCategory>
#include <QTimer>

namespace {
Q_LOGGING_CATEGORY(catKestil, "midi.kestil")

// Any link status above this means no device.
constexpr int lastConnectedStatus = 1;
} // namespace

// The link opened or closed. This holds what the command engine needs of it: the ping runs while
// a device is connected, and a lost device releases the command in flight.
void Kestil::onMidiConnectionStatusChanged()
{
    qCDebug(catKestil) << "MIDI connexion status changed...";
    if (!midiManager)
        return;
    if (midiManager->connectionStatus > lastConnectedStatus) {
        qCDebug(catKestil) << "Disconnect event...";
        waitingForReply = false;
        firmwareVersionReceived = false;
        if (pingTimer)
            pingTimer->stop();
    } else {
        if (pingTimer)
            pingTimer->start(pingIntervalMs);
    }
}
