#ifndef KESTILSIMDEVICE_H
#define KESTILSIMDEVICE_H

#include "kestilsimstate.h"

#include <QByteArray>
#include <QList>

// What a Kestil does with the frames it receives, without any MIDI: frame in, frames out.
// The transport (KestilSim) feeds it every message its input port receives.
class KestilSimDevice
{
public:
    static constexpr quint8 pingCommand = 0x2B;

    // One received frame as the device reads it.
    struct Frame
    {
        bool valid = false;
        quint8 command = 0;
        QByteArray payload; // without the closing F7 and without the filler of a bare command
    };

    // F0 41 cmd payload F7; a bare command carries one 55 filler.
    static Frame parseFrame(const QByteArray &bytes);
    // F0 41 cmd payload F7, as the device sends it.
    static QByteArray buildFrame(quint8 command, const QByteArray &payload = QByteArray());

    // The replies to one received message, in sending order (empty: no reply).
    QList<QByteArray> handleMessage(const QByteArray &bytes);

    // Answers of the ping reply. Each data-available bit is cleared once reported.
    int apiVersion = 3;
    int dataAvailable = 0;
    // Keep reporting each data-available bit until the host reads that data (as a device
    // that has news would), instead of in the first ping reply only.
    bool holdDataAvailable = false;

    // What the device holds and how it answers the rest of the catalogue.
    KestilSimState state;

    // Test knobs.
    int dropReplies = 0;           // the next n commands get no message at all
    int replyCommandOverride = -1; // when 0..255, replies carry this command byte instead
    bool replyTruncated = false;   // replies are cut to three bytes (F0 41 cmd)
    // Only the acknowledgement carries the two knobs above; the messages that follow it (a
    // setlist's name, tracks and end) go out unchanged.

    QList<Frame> frames; // every valid frame received, in order
};

#endif // KESTILSIMDEVICE_H
