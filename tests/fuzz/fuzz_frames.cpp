// Any byte stream from the device, cut into frames at each F7, handed to the command engine of
// a computer-side device object (no MIDI link), one frame after another.
#include "fuzzinput.h"
#include "kestil.h"
#include "kestildata.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A fresh object per input keeps the never-sent queue from growing without bound.
    Kestil kestil(true, 0);
    // The read state is shared by the whole program and only a button count, a setlist name or
    // a setlist count resets it: start every input from those, so texts piled up by earlier
    // inputs don't slow the run down.
    static const QByteArray reset = QByteArray::fromHex("f04141303cf7"   // 65 "0<"
                                                        "f04133f7"       // 51
                                                        "f04136303cf7"); // 54 "0<"
    // Every frame comes as the reply the engine awaits, as in a conversation, so that the replies
    // counted only as such (the buttons of a pad read) are reached too.
    const auto feed = [&kestil](const QByteArray &stream) {
        qsizetype start = 0;
        while (start < stream.size()) {
            qsizetype end = stream.indexOf(char(0xF7), start);
            end = end < 0 ? stream.size() : end + 1;
            const QByteArray frame = stream.mid(start, end - start);
            if (frame.size() > 2)
                kestil.lastCommand = quint8(frame.at(2));
            kestil.waitingForReply = true;
            kestil.onMidiMessageReceived(frame);
            kestil.processIncomingMessages();
            start = end;
        }
    };
    feed(reset);
    kestil.retrievePads();
    feed(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    // Whatever arrived, the data set keeps its shape.
    for (const pad &p : kestil.data->pads)
        FUZZ_CHECK(p.midiInNote.size() == 4);
    FUZZ_CHECK(kestil.data->testPadHits.size() == 9);
    return 0;
}
