/*
 * Tests FileManager's JSON exchange format. formatSetlistToJSON and formatPadsToJSON build the
 * setlists and pads parts, and importSetlistInJSON, importPadsInJSON and importConfigInJSON each
 * read one part of a file back into caller-owned lists or a ConfigParams. Writers are checked byte
 * for byte against a golden file and by round trips. Readers are fed files written by writeFile
 * into the fixture's temporary directory, covering odd value types, cut lengths, count and size
 * limits, and format errors. The readers append to their output and leave it as it was when the
 * file cannot be opened or parsed.
 */
#include "filemanager.h"
#include "testrecords.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

const QString DATA_DIR = QStringLiteral(KESTIL_TEST_DATA_DIR "/files/exchange/");

// Sets only the fields the tests vary; the trigger and note messages keep their default values.
pad makePad(const QString &name, int color, int shortFct = 0, int doubleFct = 0, int longFct = 0)
{
    pad p;
    p.name = name;
    p.color = color;
    p.short_fct = shortFct;
    p.double_fct = doubleFct;
    p.long_fct = longFct;
    return p;
}

track makeTrack(const QString &name, const QString &bpm, const QString &key, const QString &length,
                quint8 note)
{
    track t;
    t.name = name;
    t.bpm = bpm;
    t.key = key;
    t.length = length;
    t.note = note;
    return t;
}

// Compares every field the exchange format carries, including all PAD_MIDI_NOTE_COUNT note
// messages, and returns false at the first differing message.
bool samePad(const pad &a, const pad &b)
{
    for (int k = 0; k < PAD_MIDI_NOTE_COUNT; ++k) {
        if (!sameMessage(a.midiInNote[k], b.midiInNote[k]))
            return false;
    }
    return a.name == b.name && a.color == b.color && a.short_fct == b.short_fct &&
           a.double_fct == b.double_fct && a.long_fct == b.long_fct &&
           sameMessage(a.midiInTrig, b.midiInTrig);
}

} // namespace

class TestFileManagerJson : public QObject
{
    Q_OBJECT

private:
    // Created once with the fixture object and removed with it, so every file a test writes lives
    // in this one directory.
    QTemporaryDir dir;
    // The static counter gives each call a fresh name across all tests of the fixture, so no test
    // reads a file another test left behind. A failed write aborts the run, because every later
    // check on that path would be meaningless.
    QString writeFile(const QByteArray &content)
    {
        static int counter = 0;
        const QString path = dir.filePath(QStringLiteral("file%1.anc").arg(counter++));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write test file");
        return path;
    }
    QString writeDocument(const QJsonObject &root)
    {
        // toJson uses the indented format, the same format the golden file is compared in.
        return writeFile(QJsonDocument(root).toJson());
    }

private slots:
    void goldenExport();
    void emptyPartIsWrittenAsEmptyObject();
    void padsExportStopsAtEighty();
    void padsRoundTripKeepsActiveFlags();
    void setlistsRoundTrip();
    void readSetlists_data();
    void readSetlists();
    void readOddValuesFile();
    void padsArrayWithNonObjectElement();
    void readPadValues_data();
    void readPadValues();
    void readConfig_data();
    void readConfig();
    void readersAppend();
    void unreadableFileLeavesOutputUnchanged();
    void notAnObjectLogsFormatError_data();
    void notAnObjectLogsFormatError();
    void readingStopsAtLimits_data();
    void readingStopsAtLimits();
    void namesPastTheLimit_data();
    void namesPastTheLimit();
    void sizeLimit_data();
    void sizeLimit();
};

void TestFileManagerJson::goldenExport()
{
    // PLAY carries a trigger and two note messages, so those sub-objects appear in the golden
    // output, while the other pads keep default messages.
    pad first = makePad(QStringLiteral("PLAY"), 1, 2, 0, 197);
    first.midiInTrig = message(60, 0, 100, 9, 1);
    first.midiInNote[2] = message(64, 3, 127, 11, 1);
    first.midiInNote[3] = message(5, 15, 1, 12, 0);
    const QList<pad> pads{
        first, makePad(QStringLiteral("P1"), 2), makePad(QStringLiteral("P2"), 3, 4, 5, 6),
        makePad(QStringLiteral("P3"), 9), makePad(QStringLiteral("P4"), 8, 197, 197, 197)};

    setlist live;
    live.name = QStringLiteral("Live é/1");
    live.type = 0;
    // Track notes 0 and 255 test both ends of the quint8 range, and the accented, slashed and
    // quoted names test escaping in the written text.
    live.tracks = {makeTrack(QStringLiteral("Intro"), QStringLiteral("120"), QStringLiteral("Am"),
                             QStringLiteral("185"), 0),
                   makeTrack(QStringLiteral("Outro \"x\""), QStringLiteral("90"),
                             QStringLiteral("C#"), QStringLiteral("60"), 255)};
    setlist bank;
    bank.name = QStringLiteral("Bank");
    bank.type = 5;

    // The configuration part as the export command builds it.
    QJsonObject config;
    config.insert(QStringLiteral("mode"), 2);
    config.insert(QStringLiteral("displayMode"), 1);
    config.insert(QStringLiteral("brightness"), 40);
    config.insert(QStringLiteral("theme"), 0);
    config.insert(QStringLiteral("midiIn"), 1);

    // QJsonObject keeps its keys sorted, so insertion order does not matter. The byte-exact
    // compare below catches any change in key names, number formatting, escaping or indentation.
    QJsonObject root;
    root.insert(QStringLiteral("setlists"), FileManager::formatSetlistToJSON({live, bank}));
    root.insert(QStringLiteral("pads"), FileManager::formatPadsToJSON(pads));
    root.insert(QStringLiteral("config"), config);

    QFile golden(DATA_DIR + QStringLiteral("golden_export.anc"));
    QVERIFY(golden.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument(root).toJson(QJsonDocument::Indented), golden.readAll());
}

void TestFileManagerJson::emptyPartIsWrittenAsEmptyObject()
{
    QJsonObject root;
    root.insert(QStringLiteral("config"), QJsonObject());
    // An empty pad list still yields an object holding an empty pads array, while config and
    // setlists are plain empty objects; the expected bytes pin both forms.
    root.insert(QStringLiteral("pads"), FileManager::formatPadsToJSON({}));
    root.insert(QStringLiteral("setlists"), QJsonObject());
    QCOMPARE(QJsonDocument(root).toJson(),
             QByteArray("{\n    \"config\": {\n    },\n    \"pads\": {\n        \"pads\": [\n"
                        "        ]\n    },\n    \"setlists\": {\n    }\n}\n"));

    ConfigParams config;
    config.mode = 6;
    // An empty config object holds no numbers, so the import reports false and mode keeps the 6 it
    // had.
    QVERIFY(!FileManager::importConfigInJSON(writeDocument(root), config));
    QCOMPARE(config.mode, 6u);
}

void TestFileManagerJson::padsExportStopsAtEighty()
{
    QList<pad> pads;
    for (int i = 0; i < 81; ++i)
        pads.append(makePad(QString::number(i), 0));
    // Only the first 80 of the 81 pads are written.
    const QJsonArray array = FileManager::formatPadsToJSON(pads).value("pads").toArray();
    QCOMPARE(array.size(), 80);
    // btnIndex is not the list position: positions 0 to 3 get 2 to 5, position 4 jumps to 11, and
    // the last, 79, gets 176.
    QCOMPARE(array.at(0).toObject().value("btnIndex").toInt(), 2);
    QCOMPARE(array.at(3).toObject().value("btnIndex").toInt(), 5);
    QCOMPARE(array.at(4).toObject().value("btnIndex").toInt(), 11);
    QCOMPARE(array.at(79).toObject().value("btnIndex").toInt(), 176);
    QCOMPARE(array.at(79).toObject().value("name").toString(), QStringLiteral("79"));
}

void TestFileManagerJson::padsRoundTripKeepsActiveFlags()
{
    // A backup restored must keep every custom message and trigger the user switched on.
    QList<pad> pads;
    for (int i = 0; i < 80; ++i) {
        // Colours run 0 to 9, long functions from -128 to 127, and the double function sits at
        // 197, so any clamping or dropping by writer or reader shows up in samePad.
        pad p = makePad(QStringLiteral("P%1").arg(i), i % 10, i % 13, 197, (i * 7) % 256 - 128);
        // Active flags alternate with i, so both on and off states must survive for every pad.
        p.midiInTrig = message(i, i % 16, 127 - i, 11, i % 2);
        for (int k = 0; k < PAD_MIDI_NOTE_COUNT; ++k)
            p.midiInNote[k] = message(k + i, k, i % 128, 9 + k, (i + k) % 2);
        pads.append(p);
    }
    QJsonObject root;
    root.insert(QStringLiteral("pads"), FileManager::formatPadsToJSON(pads));
    QList<pad> read;
    QVERIFY(FileManager::importPadsInJSON(writeDocument(root), read));
    QCOMPARE(read.size(), 80);
    for (int i = 0; i < 80; ++i)
        QVERIFY2(samePad(read.at(i), pads.at(i)), qPrintable(QString::number(i)));
    // Pad 1's trigger has active 1 (1 % 2); it is asserted directly as well as through samePad.
    QCOMPARE(read.at(1).midiInTrig.active, 1);
}

// Twelve characters for a setlist name and 40 for a track name fit. Longer ones come back cut to
// those lengths, bpm and key to three characters and length to four. spare1 is not carried, so it
// reads back empty.
void TestFileManagerJson::setlistsRoundTrip()
{
    setlist fits;
    fits.name = QStringLiteral("TwelveChars!");
    fits.type = 3;
    fits.tracks = {makeTrack(QString(40, QLatin1Char('n')), QStringLiteral("128"),
                             QStringLiteral("F#m"), QStringLiteral("9999"), 200)};
    setlist tooLong;
    tooLong.name = QStringLiteral("ThirteenChars");
    tooLong.type = 4;
    tooLong.tracks = {makeTrack(QString(41, QLatin1Char('n')), QStringLiteral("1280"),
                                QStringLiteral("F#m7"), QStringLiteral("12345"), 1)};
    tooLong.tracks[0].spare1 = QStringLiteral("not carried");

    QJsonObject root;
    root.insert(QStringLiteral("setlists"), FileManager::formatSetlistToJSON({fits, tooLong}));
    QList<setlist> read;
    QVERIFY(FileManager::importSetlistInJSON(writeDocument(root), read));
    QCOMPARE(read.size(), 2);
    QCOMPARE(read[0].name, fits.name);
    QCOMPARE(read[0].type, 3);
    QCOMPARE(read[0].tracks.size(), 1);
    QCOMPARE(read[0].tracks[0].name, fits.tracks[0].name);
    QCOMPARE(read[0].tracks[0].bpm, QStringLiteral("128"));
    QCOMPARE(read[0].tracks[0].key, QStringLiteral("F#m"));
    QCOMPARE(read[0].tracks[0].length, QStringLiteral("9999"));
    QCOMPARE(read[0].tracks[0].note, quint8(200));
    QCOMPARE(read[1].name, QStringLiteral("ThirteenChar"));
    QCOMPARE(read[1].tracks[0].name, QString(40, QLatin1Char('n')));
    QCOMPARE(read[1].tracks[0].bpm, QStringLiteral("128"));
    QCOMPARE(read[1].tracks[0].key, QStringLiteral("F#m"));
    QCOMPARE(read[1].tracks[0].length, QStringLiteral("1234"));
    QVERIFY(read[1].tracks[0].spare1.isEmpty());
}

void TestFileManagerJson::readSetlists_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("types");
    QTest::addColumn<QStringList>("firstTrack"); // name, bpm, key, length, note

    // Unnamed setlists get 'SL' plus a counter of unnamed ones only, so the third element is SL1,
    // not SL2. A missing name counts as unnamed and a missing type reads 0.
    QTest::newRow("unnamed counter skips named")
        << QByteArray(
               R"({"setlists":{"setlists":[{"setlistName":""},{"setlistName":"A","setlistType":3},)"
               R"({"setlistType":5}]}})")
        << QStringList{"SL0", "A", "SL1"} << QList<int>{0, 3, 5} << QStringList();
    // The name is cut at the same twelve as in setlistsRoundTrip; the expected result keeps the
    // ten letters and the whole multi-byte sequence but drops xyz, so, as the row name says, the
    // count is in UTF-16 units.
    QTest::newRow("name cut counts UTF-16 units")
        << QByteArray("{\"setlists\":{\"setlists\":[{\"setlistName\":"
                      "\"aaaaaaaaaa\xF0\x9F\x98\x80xyz\"}]}}")
        << QStringList{QStringLiteral("aaaaaaaaaa") + QString::fromUtf8("\xF0\x9F\x98\x80")}
        << QList<int>{0} << QStringList();
    // setlistType is stored as an int with no range limit; text, a fraction and a value past 32
    // bits all read 0.
    QTest::newRow("type kept unlimited, wrong types read 0")
        << QByteArray(
               R"({"setlists":{"setlists":[{"setlistName":"x","setlistType":42},)"
               R"({"setlistName":"y","setlistType":"2"},{"setlistName":"z","setlistType":2.5},)"
               R"({"setlistName":"w","setlistType":4294967296}]}})")
        << QStringList{"x", "y", "z", "w"} << QList<int>{42, 0, 0, 0} << QStringList();
    // Track fields are cut to 40, 3, 3 and 4 characters, and note 300 is stored modulo 256 as 44.
    QTest::newRow("track cuts")
        << QByteArray(R"({"setlists":{"setlists":[{"setlistName":"s","tracks":[{"name":")" +
                      QByteArray(45, 'n') +
                      R"(","bpm":"1234","key":"ABCD","length":"12345","note":300}]}]}})")
        << QStringList{"s"} << QList<int>{0}
        << QStringList{QString(40, 'n'), "123", "ABC", "1234", "44"};
    // Note -1 wraps to 255 and 256 wraps to 0, so the note is narrowed to a byte rather than
    // clamped.
    QTest::newRow("note -1 is 255")
        << QByteArray(R"({"setlists":{"setlists":[{"setlistName":"s","tracks":[{"note":-1}]}]}})")
        << QStringList{"s"} << QList<int>{0} << QStringList{"", "", "", "", "255"};
    QTest::newRow("note 256 is 0, non-text reads empty")
        << QByteArray(
               R"({"setlists":{"setlists":[{"setlistName":"s","tracks":[{"note":256,"name":5}]}]}})")
        << QStringList{"s"} << QList<int>{0} << QStringList{"", "", "", "", "0"};
    // A non-object setlist or track still adds a default record, so the element count is kept; the
    // 1 becomes the unnamed SL0.
    QTest::newRow("non-object elements still yield records")
        << QByteArray(R"({"setlists":{"setlists":[1,{"setlistName":"t","tracks":[null]}]}})")
        << QStringList{"SL0", "t"} << QList<int>{0, 0} << QStringList();
    QTest::newRow("no setlists member")
        << QByteArray(R"({"pads":{}})") << QStringList() << QList<int>() << QStringList();
    // The reader needs an object named setlists that holds an array named setlists. An array at
    // the outer level yields no records, yet the import still returns true.
    QTest::newRow("array without inner object")
        << QByteArray(R"({"setlists":[{"setlistName":"A"}]})") << QStringList() << QList<int>()
        << QStringList();
}

void TestFileManagerJson::readSetlists()
{
    QFETCH(QByteArray, json);
    QFETCH(QStringList, names);
    QFETCH(QList<int>, types);
    QFETCH(QStringList, firstTrack);

    QList<setlist> read;
    QVERIFY(FileManager::importSetlistInJSON(writeFile(json), read));
    QCOMPARE(read.size(), names.size());
    for (int i = 0; i < read.size(); ++i) {
        QCOMPARE(read[i].name, names[i]);
        QCOMPARE(read[i].type, types[i]);
    }
    // An empty firstTrack means the row checks no track.
    if (!firstTrack.isEmpty()) {
        QVERIFY(!read.isEmpty() && !read[0].tracks.isEmpty());
        const track &t = read[0].tracks[0];
        QCOMPARE(t.name, firstTrack[0]);
        QCOMPARE(t.bpm, firstTrack[1]);
        QCOMPARE(t.key, firstTrack[2]);
        QCOMPARE(t.length, firstTrack[3]);
        QCOMPARE(int(t.note), firstTrack[4].toInt());
    }
}

// Reads the hand-written odd_values.anc, whose setlists, pads and config parts hold wrong types
// and out-of-range values.
void TestFileManagerJson::readOddValuesFile()
{
    const QString path = DATA_DIR + QStringLiteral("odd_values.anc");
    QList<setlist> setlists;
    QVERIFY(FileManager::importSetlistInJSON(path, setlists));
    QCOMPARE(setlists.size(), 4);
    QCOMPARE(setlists[0].name, QStringLiteral("SL0"));
    QCOMPARE(setlists[0].type, 9);
    QCOMPARE(setlists[0].tracks.size(), 3);
    QCOMPARE(setlists[0].tracks[0].note, quint8(44));
    QCOMPARE(setlists[0].tracks[1].note, quint8(255));
    QCOMPARE(setlists[0].tracks[2].name, QString());
    QCOMPARE(setlists[1].name, QStringLiteral("A"));
    QCOMPARE(setlists[1].type, 0);
    QCOMPARE(setlists[2].name, QStringLiteral("SL1"));
    QCOMPARE(setlists[3].name, QStringLiteral("ThirteenChar"));

    QList<pad> pads;
    QVERIFY(FileManager::importPadsInJSON(path, pads));
    QCOMPARE(pads.size(), 2);
    QCOMPARE(pads[0].name, QStringLiteral("LongPadName"));
    QCOMPARE(pads[0].color, 42);
    QCOMPARE(pads[0].midiInTrig.active, 1);
    QCOMPARE(pads[0].midiInTrig.cc, 72);
    QCOMPARE(pads[0].midiInTrig.channel, -5);
    QCOMPARE(pads[0].midiInTrig.note, 0);
    QCOMPARE(pads[0].midiInTrig.value, 0);
    QCOMPARE(pads[0].double_fct, -44);
    QCOMPARE(pads[0].long_fct, 0);
    // Slot 1 named by 5 first, then overwritten by the element naming 1 directly.
    QCOMPARE(pads[0].midiInNote[1].note, 3);
    QCOMPARE(pads[0].midiInNote[1].cc, 11);
    QCOMPARE(pads[0].midiInNote[1].active, 0);
    // The element with a negative index named no slot; slot 0 got the non-object element.
    QCOMPARE(pads[0].midiInNote[0].note, 0);
    QCOMPARE(pads[0].midiInNote[0].cc, 0);
    QVERIFY(sameMessage(pads[0].midiInNote[2], midiStatusMessage()));
    QVERIFY(pads[1].name.isEmpty());

    ConfigParams config;
    config.theme = 9;
    // Both keys log one debug line each. ignoreMessage makes the test fail if either line is
    // missing, and it keeps them out of the output.
    QTest::ignoreMessage(QtDebugMsg, "Value for key \"midiIn\" is not an integer and was skipped.");
    QTest::ignoreMessage(QtDebugMsg, "Value for key \"theme\" is not an integer and was skipped.");
    // brightness, displayMode, extra and mode are numbers: four, so false.
    QVERIFY(!FileManager::importConfigInJSON(path, config));
    QCOMPARE(config.brightness, 0u);
    // 0xFFFFFFFF is how a negative number is stored (see the readConfig row 'negative stored as
    // pattern'). theme keeps its earlier 9 because its value was skipped.
    QCOMPARE(config.displayMode, 0xFFFFFFFFu);
    QCOMPARE(config.mode, 3u);
    QCOMPARE(config.theme, 9u);
    QCOMPARE(config.midiIn, false);
}

void TestFileManagerJson::padsArrayWithNonObjectElement()
{
    QJsonArray array;
    for (int i = 0; i < 79; ++i)
        array.append(QJsonObject{{"name", QStringLiteral("p%1").arg(i)}, {"color", 1}});
    array.append(QStringLiteral("not a pad"));
    QJsonObject root{{"pads", QJsonObject{{"pads", array}}}};
    QList<pad> read;
    QVERIFY(FileManager::importPadsInJSON(writeDocument(root), read));
    QCOMPARE(read.size(), 80);
    QCOMPARE(read[78].name, QStringLiteral("p78"));
    QVERIFY(read[79].name.isEmpty());
    // The non-object element reads as an empty object, so channel and cc come out 0, not the
    // default message's channel 1 and cc 9.
    QCOMPARE(read[79].color, 0);
    QCOMPARE(read[79].midiInTrig.channel, 0);
    QCOMPARE(read[79].midiInTrig.cc, 0);
}

void TestFileManagerJson::readPadValues_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QJsonValue>("value");
    QTest::addColumn<int>("expected");

    // The trigger value keeps the C++ remainder by 128, with the sign of the input: 200 gives 72
    // and -5 stays -5. A fractional trigger note reads 0.
    QTest::newRow("trigger value 200 -> 72") << "midiInTrig_value" << QJsonValue(200) << 72;
    QTest::newRow("trigger value -5 stays") << "midiInTrig_value" << QJsonValue(-5) << -5;
    QTest::newRow("trigger active 1 kept") << "midiInTrig_active" << QJsonValue(1) << 1;
    QTest::newRow("trigger note fraction -> 0") << "midiInTrig_note" << QJsonValue(60.5) << 0;
    // Pad functions keep the remainder by 256, with the sign of the input: 300 gives 44, -300
    // gives -44, and 197 stays. Colour is stored unlimited, but a double beyond int range reads 0.
    QTest::newRow("short 300 -> 44") << "short_fct" << QJsonValue(300) << 44;
    QTest::newRow("long 197 kept") << "long_fct" << QJsonValue(197) << 197;
    QTest::newRow("double -300 -> -44") << "double_fct" << QJsonValue(-300) << -44;
    QTest::newRow("colour kept unlimited") << "color" << QJsonValue(1000) << 1000;
    QTest::newRow("colour out of int range -> 0") << "color" << QJsonValue(1e12) << 0;
}

void TestFileManagerJson::readPadValues()
{
    QFETCH(QString, key);
    QFETCH(QJsonValue, value);
    QFETCH(int, expected);

    // Each row sets a single key, and the map picks out the one field that row names.
    QJsonObject padObject{{key, value}};
    QJsonObject root{{"pads", QJsonObject{{"pads", QJsonArray{padObject}}}}};
    QList<pad> read;
    QVERIFY(FileManager::importPadsInJSON(writeDocument(root), read));
    QCOMPARE(read.size(), 1);
    const pad &p = read[0];
    const QMap<QString, int> fields{{"midiInTrig_value", p.midiInTrig.value},
                                    {"midiInTrig_active", p.midiInTrig.active},
                                    {"midiInTrig_note", p.midiInTrig.note},
                                    {"short_fct", p.short_fct},
                                    {"long_fct", p.long_fct},
                                    {"double_fct", p.double_fct},
                                    {"color", p.color}};
    QCOMPARE(fields.value(key), expected);
}

void TestFileManagerJson::readConfig_data()
{
    // The result is true only when config holds exactly five numeric values. Unknown keys count
    // too, so a sixth number gives false even though all five known fields are stored.
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<uint>>("fields"); // displayMode, theme, brightness, mode, midiIn
    QTest::addColumn<QString>("skipped");

    // The output starts as 9, 9, 9, 9, false, so untouched fields show.
    QTest::newRow("mode only") << QByteArray(R"({"mode":3})") << false << QList<uint>{9, 9, 9, 3, 0}
                               << QString();
    QTest::newRow("all five")
        << QByteArray(R"({"brightness":40,"displayMode":1,"midiIn":1,"mode":2,"theme":0})") << true
        << QList<uint>{1, 0, 40, 2, 1} << QString();
    // A boolean midiIn is skipped with a debug line and not counted, so only four numbers are seen
    // and the result is false.
    QTest::newRow("midiIn as boolean")
        << QByteArray(R"({"brightness":40,"displayMode":1,"midiIn":true,"mode":2,"theme":0})")
        << false << QList<uint>{1, 0, 40, 2, 0} << QStringLiteral("midiIn");
    QTest::newRow("a sixth number")
        << QByteArray(R"({"brightness":40,"displayMode":1,"midiIn":1,"mode":2,"theme":0,"x":1})")
        << false << QList<uint>{1, 0, 40, 2, 1} << QString();
    // A fraction counts as a number but is stored as 0.
    QTest::newRow("fraction counts and stores 0")
        << QByteArray(R"({"brightness":2.5,"displayMode":1,"midiIn":0,"mode":2,"theme":1})") << true
        << QList<uint>{1, 1, 0, 2, 0} << QString();
    // Negatives are stored as their 32-bit unsigned pattern, and midiIn -3 reads as true, so any
    // non-zero integer switches it on.
    QTest::newRow("negative stored as pattern")
        << QByteArray(R"({"brightness":-1,"displayMode":4,"midiIn":-3,"mode":9,"theme":1})") << true
        << QList<uint>{4, 1, 0xFFFFFFFF, 9, 1} << QString();
    QTest::newRow("empty config") << QByteArray("{}") << false << QList<uint>{9, 9, 9, 9, 0}
                                  << QString();
    QTest::newRow("config not an object")
        << QByteArray("[1,2,3,4,5]") << false << QList<uint>{9, 9, 9, 9, 0} << QString();
}

void TestFileManagerJson::readConfig()
{
    QFETCH(QByteArray, config);
    QFETCH(bool, result);
    QFETCH(QList<uint>, fields);
    QFETCH(QString, skipped);

    ConfigParams out;
    // midiIn is left as constructed; the rows expect it to read false wherever it is not set.
    out.displayMode = out.theme = out.brightness = out.mode = 9;
    if (!skipped.isEmpty()) {
        QTest::ignoreMessage(
            QtDebugMsg, qPrintable(QStringLiteral("Value for key \"%1\" is not an integer and was "
                                                  "skipped.")
                                       .arg(skipped)));
    }
    // The config text goes into the document as raw bytes, so rows can give an array or other
    // non-object value.
    const QString path = writeFile("{\"config\":" + config + "}");
    QCOMPARE(FileManager::importConfigInJSON(path, out), result);
    QCOMPARE(out.displayMode, fields[0]);
    QCOMPARE(out.theme, fields[1]);
    QCOMPARE(out.brightness, fields[2]);
    QCOMPARE(out.mode, fields[3]);
    QCOMPARE(uint(out.midiIn), fields[4]);
}

void TestFileManagerJson::readersAppend()
{
    const QString path = DATA_DIR + QStringLiteral("golden_export.anc");
    setlist existing;
    existing.name = QStringLiteral("kept");
    QList<setlist> setlists{existing};
    // Each reader appends after what the list already holds. Here one kept setlist and one kept
    // pad stay in front of the golden file's two setlists and five pads.
    QVERIFY(FileManager::importSetlistInJSON(path, setlists));
    QCOMPARE(setlists.size(), 3);
    QCOMPARE(setlists[0].name, QStringLiteral("kept"));
    QCOMPARE(setlists[1].name, QStringLiteral("Live é/1"));
    QCOMPARE(setlists[1].tracks[1].name, QStringLiteral("Outro \"x\""));
    QCOMPARE(setlists[1].tracks[1].note, quint8(255));

    QList<pad> pads{makePad(QStringLiteral("kept"), 4)};
    QVERIFY(FileManager::importPadsInJSON(path, pads));
    QCOMPARE(pads.size(), 6);
    QCOMPARE(pads[0].name, QStringLiteral("kept"));
    QCOMPARE(pads[1].name, QStringLiteral("PLAY"));
    QVERIFY(sameMessage(pads[1].midiInTrig, message(60, 0, 100, 9, 1)));
    QVERIFY(sameMessage(pads[1].midiInNote[2], message(64, 3, 127, 11, 1)));

    ConfigParams config;
    QVERIFY(FileManager::importConfigInJSON(path, config));
    QCOMPARE(config.brightness, 40u);
    QCOMPARE(config.displayMode, 1u);
    QCOMPARE(config.mode, 2u);
    QCOMPARE(config.midiIn, true);
}

// A missing file makes every reader return false without touching its output.
void TestFileManagerJson::unreadableFileLeavesOutputUnchanged()
{
    const QString missing = dir.filePath(QStringLiteral("missing.anc"));
    setlist existing;
    existing.name = QStringLiteral("kept");
    QList<setlist> setlists{existing};
    QList<pad> pads{makePad(QStringLiteral("kept"), 1)};
    ConfigParams config;
    config.mode = 7;
    QVERIFY(!FileManager::importSetlistInJSON(missing, setlists));
    QVERIFY(!FileManager::importPadsInJSON(missing, pads));
    QVERIFY(!FileManager::importConfigInJSON(missing, config));
    QCOMPARE(setlists.size(), 1);
    QCOMPARE(pads.size(), 1);
    QCOMPARE(config.mode, 7u);
}

void TestFileManagerJson::notAnObjectLogsFormatError_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("array root") << QByteArray(R"([{"setlists":{"setlists":[{}]}}])");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("unparsable") << QByteArray(R"({"setlists":)");
}

// Each reader logs its own numbered format error when the root is not an object, including an
// empty or truncated file, and leaves its output as it was.
void TestFileManagerJson::notAnObjectLogsFormatError()
{
    QFETCH(QByteArray, content);
    const QString path = writeFile(content);
    QList<setlist> setlists{setlist()};
    QList<pad> pads{pad()};
    ConfigParams config;
    config.mode = 7;
    // Each ignoreMessage is set just before its call, so every reader must log its own numbered
    // line.
    QTest::ignoreMessage(QtDebugMsg, "File format error 1");
    QVERIFY(!FileManager::importSetlistInJSON(path, setlists));
    QTest::ignoreMessage(QtDebugMsg, "File format error 2");
    QVERIFY(!FileManager::importPadsInJSON(path, pads));
    QTest::ignoreMessage(QtDebugMsg, "File format error 3");
    QVERIFY(!FileManager::importConfigInJSON(path, config));
    QCOMPARE(setlists.size(), 1);
    QCOMPARE(pads.size(), 1);
    QCOMPARE(config.mode, 7u);
}

void TestFileManagerJson::readingStopsAtLimits_data()
{
    QTest::addColumn<int>("setlists");
    QTest::addColumn<int>("tracks");
    QTest::addColumn<int>("pads");
    QTest::addColumn<int>("setlistsRead");
    QTest::addColumn<int>("tracksRead");
    QTest::addColumn<int>("padsRead");
    // The limits are ten setlists, 120 tracks per setlist and 80 pads. Past them, tracks and pads
    // come back with one extra record, 121 and 81, which shows the caller the list overflowed,
    // while setlists stop at ten.
    QTest::newRow("at the limits") << 10 << 120 << 80 << 10 << 120 << 80;
    QTest::newRow("one past: tracks and pads show as overfull")
        << 11 << 121 << 81 << 10 << 121 << 81;
    QTest::newRow("far past") << 400 << 5000 << 20000 << 10 << 121 << 81;
}

// A hostile file must not make the reader build records without end.
void TestFileManagerJson::readingStopsAtLimits()
{
    QFETCH(int, setlists);
    QFETCH(int, tracks);
    QFETCH(int, pads);
    QFETCH(int, setlistsRead);
    QFETCH(int, tracksRead);
    QFETCH(int, padsRead);

    QJsonArray trackArray;
    for (int i = 0; i < tracks; ++i)
        trackArray.append(QJsonObject{{"name", QStringLiteral("t%1").arg(i)}});
    QJsonArray setlistArray;
    for (int i = 0; i < setlists; ++i)
        setlistArray.append(QJsonObject{{"setlistName", QStringLiteral("s%1").arg(i)},
                                        {"tracks", i == 0 ? trackArray : QJsonArray()}});
    QJsonArray padArray;
    for (int i = 0; i < pads; ++i)
        padArray.append(QJsonObject{{"name", QStringLiteral("p%1").arg(i)}});
    const QString path = writeDocument({{"setlists", QJsonObject{{"setlists", setlistArray}}},
                                        {"pads", QJsonObject{{"pads", padArray}}}});

    QList<setlist> readSetlists;
    QVERIFY(FileManager::importSetlistInJSON(path, readSetlists));
    QCOMPARE(readSetlists.size(), setlistsRead);
    QCOMPARE(readSetlists.first().tracks.size(), tracksRead);
    QCOMPARE(readSetlists.last().name, QStringLiteral("s%1").arg(setlistsRead - 1));
    // The last names show that the records kept are the first ones in file order.
    QCOMPARE(readSetlists.first().tracks.last().name, QStringLiteral("t%1").arg(tracksRead - 1));
    QList<pad> readPads;
    QVERIFY(FileManager::importPadsInJSON(path, readPads));
    QCOMPARE(readPads.size(), padsRead);
    QCOMPARE(readPads.last().name, QStringLiteral("p%1").arg(padsRead - 1));
}

void TestFileManagerJson::namesPastTheLimit_data()
{
    QTest::addColumn<QStringList>("inFile"); // setlist names; empty: unnamed
    QTest::addColumn<QJsonArray>("others");  // elements after them that are no setlist object
    QTest::addColumn<QStringList>("past");

    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << QStringLiteral("s%1").arg(i);
    QTest::newRow("ten: none past") << ten << QJsonArray() << QStringList();
    QTest::newRow("twelve: the last two, in file order")
        << ten + QStringList{"s11", "s12"} << QJsonArray() << QStringList{"s11", "s12"};
    QStringList unnamedFirst = ten;
    // Clearing s4 makes it the unnamed SL0 within the ten, so the unnamed ones past the limit go
    // on counting as SL1 and SL2.
    unnamedFirst[3].clear();
    QTest::newRow("unnamed past the limit go on with the count")
        << unnamedFirst + QStringList{"", "Late", ""} << QJsonArray()
        << QStringList{"SL1", "Late", "SL2"};
    // A name past the limit is reported with the same twelve-character cut as one that is read.
    QTest::newRow("a long name as it reads") << ten + QStringList{"Thirteen chars and more"}
                                             << QJsonArray() << QStringList{"Thirteen cha"};
    // Among the ten such an element reads as an unnamed setlist.
    QTest::newRow("no object past the limit: told as an unnamed setlist")
        << ten + QStringList{"Late"} << QJsonArray{42, QStringLiteral("Later")}
        << QStringList{"Late", "SL0", "SL1"};
}

// The setlists read stay the first ten; of the others the caller hears the names alone.
void TestFileManagerJson::namesPastTheLimit()
{
    QFETCH(QStringList, inFile);
    QFETCH(QJsonArray, others);
    QFETCH(QStringList, past);

    QJsonArray setlistArray;
    for (const QString &name : std::as_const(inFile))
        setlistArray.append(QJsonObject{
            {"setlistName", name},
            {"tracks", QJsonArray{QJsonObject{{"name", QStringLiteral("in ") + name}}}}});
    for (const QJsonValue &other : std::as_const(others))
        setlistArray.append(other);
    const QString path = writeDocument({{"setlists", QJsonObject{{"setlists", setlistArray}}}});

    QList<setlist> read;
    QStringList pastLimit;
    // Passing the optional list does not change what is read: the same file read without it gives
    // an equal list, and the tenth setlist still has its one track.
    QVERIFY(FileManager::importSetlistInJSON(path, read, &pastLimit));
    QCOMPARE(pastLimit, past);
    QList<setlist> readAlone;
    QVERIFY(FileManager::importSetlistInJSON(path, readAlone));
    QCOMPARE(read, readAlone);
    QCOMPARE(read.size(), 10);
    QCOMPARE(read.last().tracks.size(), 1);
}

void TestFileManagerJson::sizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    // maxExchangeFileSize is inclusive, so a file of exactly that size is read.
    QTest::newRow("at the limit: read") << FileManager::maxExchangeFileSize << true;
    QTest::newRow("one byte over: refused") << FileManager::maxExchangeFileSize + 1 << false;
}

// A valid file made large by blanks: the size alone decides.
void TestFileManagerJson::sizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);

    QJsonArray padArray;
    for (int i = 0; i < 80; ++i)
        padArray.append(QJsonObject{{"name", QStringLiteral("p%1").arg(i)}});
    const QJsonObject config{
        {"brightness", 40}, {"displayMode", 1}, {"midiIn", 1}, {"mode", 2}, {"theme", 0}};
    QByteArray content =
        QJsonDocument(QJsonObject{{"setlists",
                                   QJsonObject{{"setlists",
                                                QJsonArray{QJsonObject{{"setlistName", "Big"}}}}}},
                                  {"pads", QJsonObject{{"pads", padArray}}},
                                  {"config", config}})
            .toJson();
    // Blanks go in just after the opening brace, where JSON allows whitespace, so the document
    // stays valid and only its size changes. The generated document must be smaller than the
    // target for the count to be non-negative.
    content.insert(1, QByteArray(size - content.size(), ' '));
    const QString path = writeFile(content);
    // Checks that the padding produced the exact byte count, so the row really tests that size.
    QCOMPARE(QFileInfo(path).size(), size);

    QList<setlist> setlists;
    QList<pad> pads;
    ConfigParams params;
    params.mode = 7;
    if (!read) {
        // When refusing, each of the three readers logs one warning and leaves its output as it
        // was: empty lists and mode 7.
        for (int i = 0; i < 3; ++i)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^Exchange file too large:")));
    }
    QCOMPARE(FileManager::importSetlistInJSON(path, setlists), read);
    QCOMPARE(FileManager::importPadsInJSON(path, pads), read);
    QCOMPARE(FileManager::importConfigInJSON(path, params), read);
    QCOMPARE(setlists.size(), read ? 1 : 0);
    QCOMPARE(pads.size(), read ? 80 : 0);
    QCOMPARE(params.mode, read ? 2u : 7u);
}

QTEST_GUILESS_MAIN(TestFileManagerJson)
#include "tst_filemanager_json.moc"
