/*
 * Turns received SysEx bytes into frames and frames back into bytes, and answers one message at a
 * time. handleMessage parses and records a valid frame, answers a ping itself from apiVersion and
 * dataAvailable, and passes every other command to the KestilSimState. Only after that does it
 * apply the drop, command-override and truncation knobs to the acknowledgement.
 */
#include "kestilsimdevice.h"
#include "kestil.h"

namespace {
constexpr char sysExStart = char(0xF0);
constexpr char sysExEnd = char(0xF7);
constexpr char frameMarker = char(0x41);
constexpr char filler = char(0x55);
constexpr int truncatedFrameSize = 3;
} // namespace

KestilSimDevice::Frame KestilSimDevice::parseFrame(const QByteArray &bytes)
{
    Frame frame;
    // F0 41 cmd, at least one payload or filler byte, F7.
    if (bytes.size() < 5 || bytes.at(0) != sysExStart || bytes.at(1) != frameMarker ||
        bytes.back() != sysExEnd)
        return frame;
    frame.command = quint8(bytes.at(2));
    // mid drops the three header bytes and the end byte; a payload of exactly one filler byte
    // means a bare command and becomes empty, while any longer payload is kept whole.
    frame.payload = bytes.mid(3, bytes.size() - 4);
    if (frame.payload == QByteArray(1, filler))
        frame.payload.clear();
    frame.valid = true;
    return frame;
}

QByteArray KestilSimDevice::buildFrame(quint8 command, const QByteArray &payload)
{
    QByteArray bytes;
    bytes.append(sysExStart);
    bytes.append(frameMarker);
    bytes.append(char(command));
    bytes.append(payload);
    bytes.append(sysExEnd);
    return bytes;
}

QList<QByteArray> KestilSimDevice::handleMessage(const QByteArray &bytes)
{
    const Frame frame = parseFrame(bytes);
    if (!frame.valid)
        return {};
    // Recorded before the command runs, so commands whose replies are dropped still appear here.
    frames.append(frame);

    QList<KestilSimState::Message> answer;
    if (frame.command == pingCommand) {
        // With apiVersion 3 and dataAvailable 5 the payload text is "3<5<"; the bits are then
        // cleared unless holdDataAvailable is set.
        const QByteArray payload =
            QByteArray::number(apiVersion) + '<' + QByteArray::number(dataAvailable) + '<';
        if (!holdDataAvailable)
            dataAvailable = 0;
        answer.append(KestilSimState::Message{frame.command, payload});
    } else {
        // Reading parameters, the button number or the setlists clears bit 1, 2 or 4: bits 7 and a
        // get-button-number leave 5.
        if (frame.command == Kestil::EVENT_GET_PARAMETERS)
            dataAvailable &= ~1;
        else if (frame.command == Kestil::EVENT_GET_BUTTON_NUMBER)
            dataAvailable &= ~2;
        else if (frame.command == Kestil::EVENT_GET_SETLISTS)
            dataAvailable &= ~4;
        answer = state.answer(frame.command, frame.payload);
    }

    // The command has already changed the state; a multi-message setlist answer is dropped whole.
    if (dropReplies > 0) {
        --dropReplies;
        return {};
    }
    QList<QByteArray> replies;
    for (qsizetype i = 0; i < answer.size(); ++i) {
        if (i > 0) {
            replies.append(buildFrame(answer.at(i).command, answer.at(i).payload));
            continue;
        }
        // Values outside 0..255, such as the default -1, keep the received command byte.
        const quint8 command = (replyCommandOverride >= 0 && replyCommandOverride <= 0xFF)
                                   ? quint8(replyCommandOverride)
                                   : frame.command;
        QByteArray reply = buildFrame(command, answer.at(i).payload);
        if (replyTruncated)
            reply.truncate(truncatedFrameSize);
        replies.append(reply);
    }
    return replies;
}
