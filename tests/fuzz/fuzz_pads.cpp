// Any file read as the pads of an exchange file; the first 80 must survive a round trip.
#include "filemanager.h"
#include "fuzzinput.h"
#include "testrecords.h"

namespace {} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Both paths are made once per process and overwritten by each input.
    static const QString path = fuzzScratchPath("pads.anc");
    static const QString again = fuzzScratchPath("pads-again.anc");
    if (!fuzzWriteFile(path, data, size))
        return 0;

    QList<pad> read;
    // An input the reader rejects is not a finding; only a successful read goes on to the round
    // trip.
    if (!FileManager::importPadsInJSON(path, read))
        return 0;

    // What was read is written back under a "pads" key, the shape the reader takes, and read again
    // from the second file.
    const QJsonObject root{{"pads", FileManager::formatPadsToJSON(read)}};
    if (!fuzzWriteFile(again, QJsonDocument(root).toJson()))
        return 0;
    QList<pad> back;
    FUZZ_CHECK(FileManager::importPadsInJSON(again, back));
    // The round trip keeps at most 80 pads: 100 read give 80 back, 5 give 5; the loop compares
    // back with the first entries of read.
    FUZZ_CHECK(back.size() == std::min<qsizetype>(read.size(), 80));
    for (int i = 0; i < back.size(); ++i) {
        const pad &a = read[i], &b = back[i];
        FUZZ_CHECK(a.name == b.name && a.color == b.color && a.short_fct == b.short_fct &&
                   a.double_fct == b.double_fct && a.long_fct == b.long_fct);
        FUZZ_CHECK(sameMessage(a.midiInTrig, b.midiInTrig));
        // Every one of the PAD_MIDI_NOTE_COUNT note messages is compared at the same index.
        for (int k = 0; k < PAD_MIDI_NOTE_COUNT; ++k)
            FUZZ_CHECK(sameMessage(a.midiInNote[k], b.midiInNote[k]));
    }
    return 0;
}
