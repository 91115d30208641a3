// Any file read as the setlists of an exchange file; what was read must survive a round trip.
#include "filemanager.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = fuzzScratchPath("setlists.anc");
    static const QString again = fuzzScratchPath("setlists-again.anc");
    if (!fuzzWriteFile(path, data, size))
        return 0;

    QList<setlist> read;
    if (!FileManager::importSetlistInJSON(path, read))
        return 0;
    // Whatever lengths the input held, each setlist read must have a name of 1 to 12 characters
    // and tracks within the limits below.
    for (const setlist &list : std::as_const(read)) {
        FUZZ_CHECK(!list.name.isEmpty() && list.name.size() <= 12);
        for (const track &t : list.tracks) {
            FUZZ_CHECK(t.name.size() <= 40 && t.bpm.size() <= 3 && t.key.size() <= 3 &&
                       t.length.size() <= 4);
        }
    }

    // What was read is written back under a "setlists" key, the shape the reader takes, and read
    // again from the second file.
    const QJsonObject root{{"setlists", FileManager::formatSetlistToJSON(read)}};
    if (!fuzzWriteFile(again, QJsonDocument(root).toJson()))
        return 0;
    QList<setlist> back;
    FUZZ_CHECK(FileManager::importSetlistInJSON(again, back));
    // Unlike pads there is no cap: every setlist read must come back, in the same order.
    FUZZ_CHECK(back.size() == read.size());
    for (int i = 0; i < read.size(); ++i) {
        // The type is compared too, so a type lost on writing fails here.
        FUZZ_CHECK(back[i].name == read[i].name && back[i].type == read[i].type);
        FUZZ_CHECK(back[i].tracks.size() == read[i].tracks.size());
        for (int j = 0; j < read[i].tracks.size(); ++j) {
            const track &a = read[i].tracks[j], &b = back[i].tracks[j];
            // The note is compared as well, though no length limit is checked for it above.
            FUZZ_CHECK(a.name == b.name && a.bpm == b.bpm && a.key == b.key &&
                       a.length == b.length && a.note == b.note);
        }
    }
    return 0;
}
