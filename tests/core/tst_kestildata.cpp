/*
 * Tests the KestilData tables and helpers: factory pads, the per-mode feature catalogue, the
 * shared string and color tables, feature lookups by id and name, record defaults, firmware
 * package helpers and colorFromTable. The larger tables are turned into text lines and compared
 * with golden files, so any change to a table shows up as a differing line.
 * KestilData::modeFeatures is static and is filled when a KestilData is constructed. QtTest runs
 * initTestCase before any other slot, so it alone sees the empty catalogue. Every later test that
 * reads the catalogue constructs a KestilData first, so it does not depend on test order.
 */
#include "kestildata.h"

#include <QFile>
#include <QTest>

namespace {

// Indexed by the numeric mode value, both from pad position and from catalogue keys, so the order
// here must follow the mode enum; a different order mislabels every golden line.
const QStringList modeNames = {QStringLiteral("Ableton"), QStringLiteral("ProTools"),
                               QStringLiteral("Logic"), QStringLiteral("Reaper"),
                               QStringLiteral("MIDI")};

// The golden file without its comment lines, as raw bytes.
QByteArray readGolden(const QString &fileName)
{
    // KESTIL_TEST_DATA_DIR must expand to a string literal, because it is joined to "/" by literal
    // concatenation.
    QFile file(QStringLiteral(KESTIL_TEST_DATA_DIR "/") + fileName);
    // An unreadable file yields an empty array, which compareWithGolden reports as a missing
    // golden file.
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    QByteArray content;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        // Only lines whose first byte is '#' are dropped. readLine keeps the trailing newline, so
        // the kept lines join back byte for byte.
        if (!line.startsWith('#'))
            content += line;
    }
    return content;
}

// Fields come in a fixed order: note, channel, value, cc, active. A default-constructed message
// renders as "0,1,0,9,0" (see recordDefaults).
QString messageFields(const midiStatusMessage &m)
{
    return QStringLiteral("%1,%2,%3,%4,%5")
        .arg(m.note)
        .arg(m.channel)
        .arg(m.value)
        .arg(m.cc)
        .arg(m.active);
}

// Compares line by line first so a failure names the first differing line.
void compareWithGolden(const QByteArray &actual, const QString &goldenName)
{
    // A failed check here returns only from this helper; each caller calls it as its last step, so
    // nothing runs after a failure.
    const QByteArray golden = readGolden(goldenName);
    QVERIFY2(!golden.isEmpty(), qPrintable(QStringLiteral("missing golden file ") + goldenName));
    const QList<QByteArray> actualLines = actual.split('\n');
    const QList<QByteArray> goldenLines = golden.split('\n');
    // Only the common prefix is compared line by line. If one side merely has extra lines, the
    // loop passes and the whole-array comparison below reports the difference.
    for (int i = 0; i < qMin(actualLines.size(), goldenLines.size()); ++i)
        QCOMPARE(actualLines.at(i), goldenLines.at(i));
    QCOMPARE(actual, golden);
}

QStringList namesInIdOrder(KestilData::KESTIL_MODE mode)
{
    // value() gives an empty container for a mode that has no entry, so the comparison against a
    // non-empty menu list then fails instead of crashing.
    return KestilData::modeFeatures.value(mode).values();
}

} // namespace

// QtTest runs the private slots in declaration order, with initTestCase first; a *_data slot
// supplies the rows for the test of the same name.
class TestKestilData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void factoryPadsMatchGolden();
    void catalogueMatchesGolden();
    void sharedTablesMatchGolden();
    void menuListsMatchTheirModeMaps();
    void findFeatureName_data();
    void findFeatureName();
    void findFeatureId_data();
    void findFeatureId();
    void newDataSetIsEmpty();
    void clearDataKeepsFactoryPadsAndCatalogue();
    void secondDataSetRebuildsSameCatalogue();
    void recordDefaults();
    void firmwarePackageTotalSize();
    void firmwarePackageHasBootloaderAt_data();
    void firmwarePackageHasBootloaderAt();
    void colorFromTable_data();
    void colorFromTable();
};

void TestKestilData::initTestCase()
{
    // Before any data set exists the catalogue is empty and lookups say so.
    QVERIFY(KestilData::modeFeatures.isEmpty());
    // With an empty catalogue even a valid mode answers "Unknown Mode", and a name lookup answers
    // -1.
    QCOMPARE(KestilData::findFeatureName(KestilData::MODE_ABLETON, 0),
             QStringLiteral("Unknown Mode"));
    QCOMPARE(KestilData::findFeatureId(KestilData::MODE_ABLETON, QStringLiteral("NONE")), -1);
}

void TestKestilData::factoryPadsMatchGolden()
{
    KestilData data;
    // Each of the five modes owns a block of PADS_PER_MODE pads, so the 80 pads must split into
    // indexes 0 to 4 of modeNames.
    QCOMPARE(data.defaultPads.size(), 80);
    QByteArray actual;
    for (int i = 0; i < data.defaultPads.size(); ++i) {
        const pad &p = data.defaultPads.at(i);
        // Worked example, if there were 16 pads per mode and 4 per bank: i = 37 gives mode 37/16 =
        // 2, bank (37%16)/4 = 1 and number 37%4+1 = 2.
        const int mode = i / KestilData::PADS_PER_MODE;
        const int bank = (i % KestilData::PADS_PER_MODE) / KestilData::PADS_PER_BANK;
        const int number = i % KestilData::PADS_PER_BANK + 1;
        // The name is quoted so that blanks inside a pad name cannot be mistaken for field
        // separators.
        QString line =
            QStringLiteral("%1 %2 %3 %4 \"").arg(i).arg(modeNames.at(mode)).arg(bank).arg(number);
        line += p.name;
        line += QStringLiteral("\" %1 %2 %3 %4 |")
                    .arg(p.short_fct)
                    .arg(p.double_fct)
                    .arg(p.long_fct)
                    .arg(p.color);
        // Each line holds the four note messages and then, after the second '|', the trigger
        // message.
        for (const midiStatusMessage &m : p.midiInNote)
            line += QLatin1Char(' ') + messageFields(m);
        line += QStringLiteral(" | ") + messageFields(p.midiInTrig) + QLatin1Char('\n');
        actual += line.toUtf8();
    }
    compareWithGolden(actual, QStringLiteral("factory_pads.txt"));
}

void TestKestilData::catalogueMatchesGolden()
{
    KestilData data;
    QCOMPARE(KestilData::modeFeatures.size(), 5);
    QVERIFY(!KestilData::modeFeatures.contains(KestilData::UNKNOWN_MODE));
    QByteArray actual;
    for (auto mode = KestilData::modeFeatures.constBegin();
         mode != KestilData::modeFeatures.constEnd(); ++mode) {
        for (auto f = mode->constBegin(); f != mode->constEnd(); ++f) {
            // One line per feature, written as mode name, id and the quoted name, in the
            // container's own iteration order.
            actual +=
                QStringLiteral("%1 %2 \"").arg(modeNames.at(mode.key())).arg(f.key()).toUtf8();
            actual += f.value().toUtf8() + "\"\n";
        }
    }
    compareWithGolden(actual, QStringLiteral("mode_features.txt"));
}

void TestKestilData::sharedTablesMatchGolden()
{
    // Each string table is dumped as "<table> <index> "<text>"", so a renamed, moved or inserted
    // entry shifts visibly in the golden file.
    const QList<QPair<QString, QStringList>> tables = {
        {QStringLiteral("Modes_toString"), Modes_toString},
        {QStringLiteral("DisplayModes_toString"), DisplayModes_toString},
        {QStringLiteral("RunMode_toString"), RunMode_toString},
        {QStringLiteral("AbltMenuFeatureNames"), AbltMenuFeatureNames},
        {QStringLiteral("ReaperMenuFeatureNames"), ReaperMenuFeatureNames},
        {QStringLiteral("OtherMenuFeatureNames"), OtherMenuFeatureNames},
        {QStringLiteral("Colors_toString"), Colors_toString},
    };
    QByteArray actual;
    for (const auto &table : tables) {
        for (int i = 0; i < table.second.size(); ++i)
            actual += (table.first + QStringLiteral(" %1 \"").arg(i) + table.second.at(i) +
                       QStringLiteral("\"\n"))
                          .toUtf8();
    }
    for (int i = 0; i < COLOR_TABLE.size(); ++i) {
        const QColor &c = COLOR_TABLE.at(i);
        actual += QStringLiteral("COLOR_TABLE %1 %2 %3 %4 %5 %6 %7\n")
                      .arg(i)
                      .arg(Colors_toString.value(i))
                      .arg(c.red())
                      .arg(c.green())
                      .arg(c.blue())
                      .arg(c.alpha())
                      .arg(c.name())
                      .toUtf8();
    }
    compareWithGolden(actual, QStringLiteral("shared_tables.txt"));
}

void TestKestilData::menuListsMatchTheirModeMaps()
{
    // Constructing the object fills the static catalogue that namesInIdOrder reads.
    KestilData data;
    QCOMPARE(AbltMenuFeatureNames, namesInIdOrder(KestilData::MODE_ABLETON));
    QCOMPARE(ReaperMenuFeatureNames, namesInIdOrder(KestilData::MODE_REAPER));
    // ProTools, Logic and MIDI share one menu list, so their feature maps must stay identical.
    QCOMPARE(OtherMenuFeatureNames, namesInIdOrder(KestilData::MODE_PROTOOLS));
    QCOMPARE(OtherMenuFeatureNames, namesInIdOrder(KestilData::MODE_LOGIC));
    QCOMPARE(OtherMenuFeatureNames, namesInIdOrder(KestilData::MODE_MIDI));
    // The custom MIDI entry must stay the last item of every menu list.
    for (const QStringList &list :
         {AbltMenuFeatureNames, ReaperMenuFeatureNames, OtherMenuFeatureNames})
        QCOMPARE(list.last(), CUSTOM_MIDI_FEATURE_NAME);
}

void TestKestilData::findFeatureName_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("name");
    // A known mode with an id it lacks (144 in ProTools, gap 151, -1) gives an empty string, while
    // an unknown mode gives "Unknown Mode" instead.
    QTest::newRow("custom in Ableton")
        << int(KestilData::MODE_ABLETON) << 197 << QStringLiteral("->  CUSTOM MIDI");
    QTest::newRow("Ableton id in ProTools is empty")
        << int(KestilData::MODE_PROTOOLS) << 144 << QString();
    QTest::newRow("unknown mode") << int(KestilData::UNKNOWN_MODE) << 0
                                  << QStringLiteral("Unknown Mode");
    QTest::newRow("gap id 151") << int(KestilData::MODE_ABLETON) << 151 << QString();
    QTest::newRow("id -1") << int(KestilData::MODE_LOGIC) << -1 << QString();
    QTest::newRow("Reaper restart")
        << int(KestilData::MODE_REAPER) << 183 << QStringLiteral("RESTART MARKER");
}

void TestKestilData::findFeatureName()
{
    QFETCH(int, mode);
    QFETCH(int, id);
    QFETCH(QString, name);
    // Built here so the static catalogue is filled even when this test runs alone.
    KestilData data;
    const QString found = KestilData::findFeatureName(KestilData::KESTIL_MODE(mode), id);
    QCOMPARE(found, name);
}

void TestKestilData::findFeatureId_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");
    // The custom entry is matched by its prefix "->  CUSTOM MIDI" with two blanks, whatever
    // follows. The rows show the prefix works with or without a blank before the parentheses, and
    // that a single blank does not match.
    const QString custom = QStringLiteral("->  CUSTOM MIDI (60;1;100;9;1)");
    QTest::newRow("NEXT MARKER in Logic")
        << int(KestilData::MODE_LOGIC) << QStringLiteral("NEXT MARKER") << 172;
    QTest::newRow("NEXT MARKER not in Ableton")
        << int(KestilData::MODE_ABLETON) << QStringLiteral("NEXT MARKER") << -1;
    // Matching is exact: a change of case or a trailing blank (the last row) gives -1.
    QTest::newRow("case matters") << int(KestilData::MODE_REAPER) << QStringLiteral("pause") << -1;
    QTest::newRow("NONE in unknown mode")
        << int(KestilData::UNKNOWN_MODE) << QStringLiteral("NONE") << -1;
    // Relies on the mode values from MODE_ABLETON to MODE_MIDI being consecutive integers.
    for (int mode = KestilData::MODE_ABLETON; mode <= KestilData::MODE_MIDI; ++mode) {
        QTest::addRow("custom with message, mode %d", mode) << mode << custom << 197;
        QTest::addRow("custom glued to message, mode %d", mode)
            << mode << QStringLiteral("->  CUSTOM MIDI(60;1;100;9;1)") << 197;
        // "NONE" has id 0 in every mode, while the unknown mode still answers -1.
        QTest::addRow("NONE, mode %d", mode) << mode << QStringLiteral("NONE") << 0;
    }
    QTest::newRow("one blank is not custom")
        << int(KestilData::MODE_ABLETON) << QStringLiteral("-> CUSTOM MIDI (60;1;100;9;1)") << -1;
    QTest::newRow("trailing blank")
        << int(KestilData::MODE_ABLETON) << QStringLiteral("PAUSE ") << -1;
}

void TestKestilData::findFeatureId()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(int, id);
    KestilData data;
    QCOMPARE(KestilData::findFeatureId(KestilData::KESTIL_MODE(mode), name), id);
}

void TestKestilData::newDataSetIsEmpty()
{
    KestilData data;
    QVERIFY(data.setlists.isEmpty());
    QVERIFY(data.pads.isEmpty());
    // config, the version numbers and the test counters all start at zero; only defaultPads is
    // filled at construction.
    QCOMPARE(data.config.displayMode, 0u);
    QCOMPARE(data.config.theme, 0u);
    QCOMPARE(data.config.brightness, 0u);
    QCOMPARE(data.config.mode, 0u);
    QCOMPARE(data.config.midiIn, false);
    QCOMPARE(data.firmwareVersion, 0u);
    QCOMPARE(data.hardwareVersion, 0u);
    QCOMPARE(data.serialNumber, 0u);
    QCOMPARE(data.dateCode, 0u);
    for (qint32 hits : data.testPadHits)
        QCOMPARE(hits, 0);
    QCOMPARE(data.testMidiIn, 0);
    QCOMPARE(data.defaultPads.size(), 80);
    // valueToKey works only because KESTIL_MODE is registered with the meta-object system; this
    // checks that UNKNOWN_MODE keeps its key.
    QCOMPARE(QMetaEnum::fromType<KestilData::KESTIL_MODE>().valueToKey(KestilData::UNKNOWN_MODE),
             "UNKNOWN_MODE");
}

void TestKestilData::clearDataKeepsFactoryPadsAndCatalogue()
{
    KestilData data;
    // Every config field is set to a nonzero value, so the unsigned sums below can only reach 0 if
    // clearData resets each of them.
    data.config = {1, 2, 3, 4, true};
    data.firmwareVersion = 5;
    data.hardwareVersion = 6;
    data.serialNumber = 7;
    data.dateCode = 8;
    data.setlists.append(setlist{3, QStringLiteral("Live"), {track{}}});
    data.pads = data.defaultPads;
    data.testPadHits.fill(9);
    data.testMidiIn = 1;
    // Copies are taken before clearData so the factory pads and the catalogue can be compared
    // afterwards.
    const QList<pad> factory = data.defaultPads;
    const auto catalogue = KestilData::modeFeatures;

    data.clearData();

    QVERIFY(data.setlists.isEmpty());
    QVERIFY(data.pads.isEmpty());
    QCOMPARE(data.config.displayMode + data.config.theme + data.config.brightness +
                 data.config.mode,
             0u);
    QCOMPARE(data.config.midiIn, false);
    QCOMPARE(data.firmwareVersion + data.hardwareVersion + data.serialNumber + data.dateCode, 0u);
    for (qint32 hits : data.testPadHits)
        QCOMPARE(hits, 0);
    QCOMPARE(data.testMidiIn, 0);
    QCOMPARE(data.defaultPads.size(), factory.size());
    // Only name and short_fct are compared per pad; the rest of the record is covered by
    // factoryPadsMatchGolden.
    for (int i = 0; i < factory.size(); ++i) {
        QCOMPARE(data.defaultPads.at(i).name, factory.at(i).name);
        QCOMPARE(data.defaultPads.at(i).short_fct, factory.at(i).short_fct);
    }
    QCOMPARE(KestilData::modeFeatures, catalogue);
}

void TestKestilData::secondDataSetRebuildsSameCatalogue()
{
    KestilData first;
    const auto before = KestilData::modeFeatures;
    // A stray entry is planted in the static catalogue. The second constructor must replace the
    // catalogue rather than add to it, or 999 would survive.
    KestilData::modeFeatures[KestilData::MODE_LOGIC].insert(999, QStringLiteral("STRAY"));
    KestilData second;
    QCOMPARE(KestilData::modeFeatures, before);
}

void TestKestilData::recordDefaults()
{
    const pad p;
    QVERIFY(p.name.isEmpty());
    QCOMPARE(p.short_fct + p.double_fct + p.long_fct + p.color, 0);
    // A pad always carries four note messages, each with the same defaults as the trigger message.
    QCOMPARE(int(p.midiInNote.size()), 4);
    for (const midiStatusMessage &m : p.midiInNote)
        QCOMPARE(messageFields(m), QStringLiteral("0,1,0,9,0"));
    QCOMPARE(messageFields(p.midiInTrig), QStringLiteral("0,1,0,9,0"));

    const track t;
    QCOMPARE(t.note, quint8(0));
    for (const QString &text :
         {t.name, t.bpm, t.length, t.key, t.spare1, t.spare2, t.spare3, t.spare4, t.spare5})
        QVERIFY(text.isEmpty());

    const setlist s;
    QCOMPARE(s.type, 0);
    QVERIFY(s.name.isEmpty());
    QVERIFY(s.tracks.isEmpty());

    const FirmwarePackage package;
    QCOMPARE(package.version, 0);
    QVERIFY(package.type.isEmpty());
    QVERIFY(package.segments.isEmpty());
    QCOMPARE(package.valid, false);
}

void TestKestilData::firmwarePackageTotalSize()
{
    FirmwarePackage package;
    // An empty package has size 0. The three segments then add up to 3 + 0 + 5 = 8, so an empty
    // segment adds nothing.
    QCOMPARE(package.totalSize(), qint64(0));
    package.segments = {FirmwareSegment{0x08000000u, QByteArray(3, 'a'), {}, {}},
                        FirmwareSegment{0x08010000u, QByteArray(), {}, {}},
                        FirmwareSegment{0x08020000u, QByteArray(5, 'b'), {}, {}}};
    QCOMPARE(package.totalSize(), qint64(8));
}

void TestKestilData::firmwarePackageHasBootloaderAt_data()
{
    QTest::addColumn<QList<quint32>>("addresses");
    QTest::addColumn<bool>("expected");
    // The rows show a match only when some segment starts exactly at 0x08000000, in any position
    // in the list; a segment starting 4 bytes higher or 1 byte below does not count.
    QTest::newRow("no segment") << QList<quint32>{} << false;
    QTest::newRow("first segment") << QList<quint32>{0x08000000u, 0x08010000u} << true;
    QTest::newRow("later segment") << QList<quint32>{0x08010000u, 0x08000000u} << true;
    QTest::newRow("four bytes higher") << QList<quint32>{0x08000004u} << false;
    QTest::newRow("below") << QList<quint32>{0x07FFFFFFu} << false;
}

void TestKestilData::firmwarePackageHasBootloaderAt()
{
    QFETCH(QList<quint32>, addresses);
    QFETCH(bool, expected);
    FirmwarePackage package;
    for (quint32 address : addresses)
        package.segments.append(FirmwareSegment{address, QByteArray(1, 'x'), {}, {}});
    QCOMPARE(package.hasBootloaderAt(0x08000000u), expected);
}

void TestKestilData::colorFromTable_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<QColor>("expected");
    // Values inside the table give their color. Values outside it, including both int extremes,
    // give grey 128,128,128.
    QTest::newRow("BLUE") << int(BLUE) << QColor(100, 149, 237);
    QTest::newRow("GREY, last entry") << int(GREY) << QColor(169, 169, 169);
    QTest::newRow("ten") << 10 << QColor(128, 128, 128);
    QTest::newRow("minus one") << -1 << QColor(128, 128, 128);
    QTest::newRow("int max") << std::numeric_limits<int>::max() << QColor(128, 128, 128);
    QTest::newRow("int min") << std::numeric_limits<int>::min() << QColor(128, 128, 128);
}

void TestKestilData::colorFromTable()
{
    QFETCH(int, value);
    QFETCH(QColor, expected);
    // The leading :: calls the free function rather than this slot of the same name.
    QCOMPARE(::colorFromTable(value), expected);
}

// GUI-less main: QtTest runs the slots with a core application only. The moc include is needed
// because the Q_OBJECT class lives in this .cpp file.
QTEST_GUILESS_MAIN(TestKestilData)
#include "tst_kestildata.moc"
