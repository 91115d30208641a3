#include "kestil.h"

// The per-command handling of device messages. Every accepted frame arrives here with its
// command byte and payload, whether or not it was the awaited reply.
void Kestil::handleDeviceMessage(quint8 command, const QByteArray &payload)
{
    Q_UNUSED(command);
    Q_UNUSED(payload);
}
