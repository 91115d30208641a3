// The pad table model: a transposed bank of pads over the data set's own pad list.
#include "kestilpadmodel.h"
#include "testrecords.h"
#include "utils.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Expected Qt::TextAlignmentRole value for a filled cell: 132 is Qt::AlignHCenter (4) |
// Qt::AlignVCenter (128) as an int.
constexpr int alignCenter = 132;

// Builds a fresh KestilData and returns its default pad list, so each test starts from factory
// pads; tests also call it a second time as the reference when checking which pads changed.
QList<pad> factoryPads()
{
    const KestilData data;
    return data.defaultPads;
}

} // namespace

// Tests a model whose six rows are a pad's fields (name, short, double and long function, MIDI
// trigger, colour) and whose four columns are the pads at list positions start, start+1, start+2
// and start+3. The model works on the caller's QList itself: writes show up in `pads`, and a
// replaced list is seen after a reset. Function cells show names that depend on the mode, and a
// custom id also shows the stored MIDI message.
class TestKestilPadModel : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void passesModelTester();
    void shapeAndHeaders();
    void factoryRwPad_data();
    void factoryRwPad();
    void startPicksListPosition_data();
    void startPicksListPosition();
    void functionNames_data();
    void functionNames();
    void setDataStores_data();
    void setDataStores();
    void changingAwayFromCustomKeepsMessage();
    void copiesTakenEarlierStayUnchanged();
    void refusals_data();
    void refusals();
    void cellsWithoutPad();
    void resetsReReadTheList();
};

// Runs once before any other slot, so tests such as shapeAndHeaders, which never build a data set,
// still find the catalogue filled.
void TestKestilPadModel::initTestCase()
{
    // The function catalogue is filled by the first data set built.
    const KestilData data;
}

// The tester stays attached for the whole slot and checks every signal and structure change made
// by the edits, range moves and resets below.
void TestKestilPadModel::passesModelTester()
{
    QList<pad> pads = factoryPads();
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Row 1 is the short function; a name that is not in the catalogue is still accepted (setData
    // returns true), and -1 is stored, as setDataStores shows.
    QVERIFY(model.setData(model.index(0, 1), QStringLiteral("LONGNAME")));
    // Custom MIDI text with a space before the parenthesis is accepted in the long-function row.
    QVERIFY(model.setData(model.index(3, 2), QStringLiteral("->  CUSTOM MIDI (1;2;3;9;1)")));
    // Columns now read list positions 76 to 79.
    model.setRange(76, 80);
    model.onParametersChanged();
    // Columns past the list's end stay valid cells without content.
    model.setRange(78, 82);
    // The list is emptied behind the model's back; the resetData that follows lets the tester
    // re-check every cell against the empty list.
    pads.clear();
    model.resetData();
}

void TestKestilPadModel::shapeAndHeaders()
{
    QList<pad> empty;
    KestilPadModel model(empty, 0, 15, KestilData::MODE_ABLETON);
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.rowCount(model.index(0, 0)), 0);

    const QStringList rows = {"Name",          "Short Function",  "Double Function",
                              "Long Function", "MIDI In Trigger", "Color"};
    for (int r = 0; r < rows.size(); ++r)
        QCOMPARE(model.headerData(r, Qt::Vertical).toString(), rows.at(r));
    for (int c = 0; c < 4; ++c)
        QCOMPARE(model.headerData(c, Qt::Horizontal).toString(),
                 QStringLiteral("Pad %1").arg(c + 1));
    // Headers exist only for the six rows and four columns and only in the display role; anything
    // else gives an invalid QVariant.
    QVERIFY(!model.headerData(6, Qt::Vertical).isValid());
    QVERIFY(!model.headerData(4, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(-1, Qt::Horizontal).isValid());
    QVERIFY(!model.headerData(0, Qt::Vertical, Qt::EditRole).isValid());
}

// Expected fields of the factory pad at list position 1, read as column 1 of the first bank; the
// colour comes back as its raw int, not as a name.
void TestKestilPadModel::factoryRwPad_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("name") << 0 << QVariant(QStringLiteral("RW"));
    QTest::newRow("short") << 1 << QVariant(QStringLiteral("PREV MARKER (KESTIL)"));
    QTest::newRow("double") << 2 << QVariant(QStringLiteral("RESTART MARKER"));
    QTest::newRow("long") << 3 << QVariant(QStringLiteral("FAST-REWIND"));
    QTest::newRow("trigger") << 4 << QVariant(QStringLiteral("0;2;0;9;0"));
    QTest::newRow("colour") << 5 << QVariant(int(WHITE));
}

// The display and edit roles must agree, every filled cell is centred, and no tooltip is given.
void TestKestilPadModel::factoryRwPad()
{
    QFETCH(int, row);
    QFETCH(QVariant, expected);
    QList<pad> pads = factoryPads();
    const KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    const QModelIndex index = model.index(row, 1);
    QCOMPARE(model.data(index, Qt::DisplayRole), expected);
    QCOMPARE(model.data(index, Qt::EditRole), expected);
    QCOMPARE(model.data(index, Qt::TextAlignmentRole).toInt(), alignCenter);
    QVERIFY(!model.data(index, Qt::ToolTipRole).isValid());
}

// Each case moves the bank to a new start. For example, ProTools from 16 makes column 1 read list
// position 17.
void TestKestilPadModel::startPicksListPosition_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("longFunction");
    QTest::newRow("ProTools bank 1") << 16 << int(KestilData::MODE_PROTOOLS) << 1 << "RW"
                                     << "FAST-REWIND";
    QTest::newRow("Logic bank 1") << 32 << int(KestilData::MODE_LOGIC) << 2 << "NEXT"
                                  << "FAST-FORWARD";
    QTest::newRow("MIDI bank 1, last pad") << 64 << int(KestilData::MODE_MIDI) << 3 << "PAUSE"
                                           << "NONE";
}

void TestKestilPadModel::startPicksListPosition()
{
    QFETCH(int, start);
    QFETCH(int, mode);
    QFETCH(int, column);
    QFETCH(QString, name);
    QFETCH(QString, longFunction);
    QList<pad> pads = factoryPads();
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    // The mode is a public member set directly. The reset check below therefore counts only the
    // reset from setRange.
    model.mode = KestilData::KESTIL_MODE(mode);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    model.setRange(start, start + 4);
    // A range change is one full model reset, not a dataChanged.
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.data(model.index(0, column)).toString(), name);
    QCOMPARE(model.data(model.index(3, column)).toString(), longFunction);
}

// Whether a stored short-function id shows a name depends on the mode. 144 is the factory PLAY
// pad's id (see copiesTakenEarlierStayUnchanged), and it shows nothing under ProTools. 197 is the
// custom id and shows the short press's message.
void TestKestilPadModel::functionNames_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("shortId");
    QTest::addColumn<QString>("shown");
    // Second bank of ProTools: column 0 is list position 20.
    QTest::newRow("start 20 ProTools")
        << 20 << int(KestilData::MODE_PROTOOLS) << 161 << "FAST-REWIND";
    QTest::newRow("id of another mode shows empty")
        << 20 << int(KestilData::MODE_PROTOOLS) << 144 << "";
    // Row 0 uses Ableton start 0, so the edited pad is list position 0.
    QTest::newRow("stored -1 shows empty") << 0 << int(KestilData::MODE_ABLETON) << -1 << "";
    QTest::newRow("unused id shows empty") << 0 << int(KestilData::MODE_REAPER) << 182 << "";
    QTest::newRow("custom shows its message")
        << 0 << int(KestilData::MODE_LOGIC) << 197 << "->  CUSTOM MIDI(60;1;100;9;1)";
}

void TestKestilPadModel::functionNames()
{
    QFETCH(int, start);
    QFETCH(int, mode);
    QFETCH(int, shortId);
    QFETCH(QString, shown);
    QList<pad> pads = factoryPads();
    pads[start].short_fct = shortId;
    // midiInNote[0] belongs to the short press and midiInNote[2] to the long press, as the custom
    // cases show.
    pads[start].midiInNote[0] = message(60, 0, 100, 9, 1);
    // The long press's message must not leak into the short press's cell.
    pads[start].midiInNote[2] = message(1, 1, 1, 11, 0);
    // The range starts at `start`, so column 0 is the pad edited above.
    KestilPadModel model(pads, start, start + 4, KestilData::KESTIL_MODE(mode));
    QCOMPARE(model.data(model.index(1, 0)).toString(), shown);
    QCOMPARE(model.data(model.index(1, 0), Qt::EditRole).toString(), shown);
}

// Each case writes one row of column 2, list position 2, and reads it back in the display role.
void TestKestilPadModel::setDataStores_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("shownAfter");
    QTest::newRow("long name kept whole")
        << 0 << QVariant(QStringLiteral("ABCDEFGHIJ")) << "ABCDEFGHIJ";
    QTest::newRow("short function by name") << 1 << QVariant(QStringLiteral("STOP")) << "STOP";
    // The name lookup is case-sensitive: lower-case "stop" is not found, -1 is stored, and the
    // cell shows empty.
    QTest::newRow("unknown name stores -1, shows empty")
        << 2 << QVariant(QStringLiteral("stop")) << "";
    QTest::newRow("custom long function")
        << 3 << QVariant(QStringLiteral("->  CUSTOM MIDI (60;1;100;9;1)"))
        << "->  CUSTOM MIDI(60;1;100;9;1)";
    QTest::newRow("trigger") << 4 << QVariant(QStringLiteral("64;16;127;11;1")) << "64;16;127;11;1";
    // Colours are stored and shown as plain numbers, and a value outside the colour table is kept
    // too.
    QTest::newRow("colour") << 5 << QVariant(int(CYAN)) << "5";
    QTest::newRow("colour outside the table kept") << 5 << QVariant(42) << "42";
}

// A successful edit emits exactly one dataChanged, with top-left and bottom-right both equal to
// the edited index. Its role list is empty, which means all roles changed.
void TestKestilPadModel::setDataStores()
{
    QFETCH(int, row);
    QFETCH(QVariant, value);
    QFETCH(QString, shownAfter);
    QList<pad> pads = factoryPads();
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex index = model.index(row, 2);
    QVERIFY(model.setData(index, value, Qt::EditRole));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), index);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), index);
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());
    QCOMPARE(model.data(index).toString(), shownAfter);
    // Only pad 2 changed.
    const QList<pad> factory = factoryPads();
    for (int i : {0, 1, 3, 4})
        QCOMPARE(pads.at(i).name, factory.at(i).name);
}

// Reaper mode, column 0: the custom long function stores id 197 and parses its message into slot 2
// only. The short-press slot keeps the default midiStatusMessage().
void TestKestilPadModel::changingAwayFromCustomKeepsMessage()
{
    QList<pad> pads = factoryPads();
    KestilPadModel model(pads, 0, 15, KestilData::MODE_REAPER);
    QVERIFY(model.setData(model.index(3, 0), QStringLiteral("->  CUSTOM MIDI (60;1;100;9;1)")));
    QCOMPARE(pads[0].long_fct, 197);
    QVERIFY(sameMessage(pads[0].midiInNote[2], message(60, 0, 100, 9, 1)));
    QVERIFY(sameMessage(pads[0].midiInNote[0], midiStatusMessage()));

    // setData also accepts Qt::DisplayRole. Choosing a normal function stores its id (186 here)
    // but leaves the earlier custom message in slot 2.
    QVERIFY(model.setData(model.index(3, 0), QStringLiteral("FAST-FORWARD"), Qt::DisplayRole));
    QCOMPARE(pads[0].long_fct, 186);
    QVERIFY(sameMessage(pads[0].midiInNote[2], message(60, 0, 100, 9, 1)));
    // An unchanged value still counts as a change for the view.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QVERIFY(model.setData(model.index(3, 0), QStringLiteral("FAST-FORWARD")));
    QCOMPARE(changed.count(), 1);
}

// Every one of the six rows of pad 0 is written, so each field's store path is checked against a
// copy taken before the model existed.
void TestKestilPadModel::copiesTakenEarlierStayUnchanged()
{
    QList<pad> pads = factoryPads();
    // A transfer or export holds a copy that shares the list's storage until one side writes.
    const QList<pad> copy = pads;
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    // Row 5 is the colour and gets an int. The other rows get trigger-shaped text, so row 0 ends
    // up with that text as its name.
    for (int row = 0; row < 6; ++row)
        QVERIFY(
            model.setData(model.index(row, 0), row == 5 ? QVariant(3) : QVariant("1;1;1;11;1")));
    QCOMPARE(pads[0].name, QStringLiteral("1;1;1;11;1"));
    QCOMPARE(pads[0].color, 3);
    QCOMPARE(copy[0].name, QStringLiteral("PLAY"));
    QCOMPARE(copy[0].short_fct, 144);
    QCOMPARE(copy[0].color, int(GREEN));
    QCOMPARE(serializeMidiStatusMessage(copy[0].midiInTrig), QStringLiteral("0;2;0;9;0"));
}

// The range is 0..4 over a list cut to padCount pads. With 2 pads, column 2 has no pad, and an
// empty list has none at all.
void TestKestilPadModel::refusals_data()
{
    QTest::addColumn<int>("padCount");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("role");
    QTest::newRow("no pad in the column") << 2 << 0 << 2 << int(Qt::EditRole);
    QTest::newRow("empty list, colour row") << 0 << 5 << 0 << int(Qt::EditRole);
    QTest::newRow("decoration role") << 4 << 0 << 0 << int(Qt::DecorationRole);
    QTest::newRow("check state role") << 4 << 5 << 1 << int(Qt::CheckStateRole);
    QTest::newRow("invalid index") << 4 << -1 << -1 << int(Qt::EditRole);
}

// Both a string and an int must be refused for each case. No signal may be sent, and the list's
// size, names and colours must stay at factory values.
void TestKestilPadModel::refusals()
{
    QFETCH(int, padCount);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, role);
    QList<pad> pads = factoryPads().mid(0, padCount);
    KestilPadModel model(pads, 0, 4, KestilData::MODE_ABLETON);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex index = model.index(row, column);
    QVERIFY(!model.setData(index, QStringLiteral("X"), role));
    QVERIFY(!model.setData(index, 3, role));
    QCOMPARE(changed.count(), 0);
    QCOMPARE(pads.size(), padCount);
    const QList<pad> factory = factoryPads();
    for (int i = 0; i < padCount; ++i) {
        QCOMPARE(pads.at(i).name, factory.at(i).name);
        QCOMPARE(pads.at(i).color, factory.at(i).color);
    }
}

// MIDI range 78..82: column 1 reads position 79, which holds a pad named "-". Column 2 reads
// position 80, and every role there is invalid, so that position is past the factory list's end.
void TestKestilPadModel::cellsWithoutPad()
{
    QList<pad> pads = factoryPads();
    KestilPadModel model(pads, 78, 82, KestilData::MODE_MIDI);
    QCOMPARE(model.data(model.index(0, 1)).toString(), QStringLiteral("-"));
    for (int row = 0; row < 6; ++row) {
        for (int role : {Qt::DisplayRole, Qt::EditRole, Qt::TextAlignmentRole})
            QVERIFY2(!model.data(model.index(row, 2), role).isValid(),
                     qPrintable(QString::number(row)));
        // Editable all the same: the view may open an editor there, and setData refuses it.
        QCOMPARE(model.flags(model.index(row, 3)),
                 Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    }
    // An invalid index has no flags at all.
    QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
    // A negative start holds no pads either.
    model.setRange(-2, 2);
    // Column 1 maps to position -1 and has no content; column 2 maps to position 0, the factory
    // PLAY pad.
    QVERIFY(!model.data(model.index(0, 1)).isValid());
    QCOMPARE(model.data(model.index(0, 2)).toString(), QStringLiteral("PLAY"));
}

// The model keeps no copy of the pads. After the caller swaps in a new list, onParametersChanged
// resets the model and the cells show the new contents.
void TestKestilPadModel::resetsReReadTheList()
{
    QList<pad> pads = factoryPads();
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // The owning device object replaces the list wholesale during a read.
    pads = QList<pad>(3);
    pads[0].name = QStringLiteral("NEW");
    model.onParametersChanged();
    QCOMPARE(reset.count(), 1);
    QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("NEW"));
    // Column 3 maps to position 3, past the three pads, so it is empty.
    QVERIFY(!model.data(model.index(0, 3)).isValid());
    // resetData emits its own modelReset, bringing the count to two.
    model.resetData();
    QCOMPARE(reset.count(), 2);
}

// Only a core application is started; no widgets are needed.
QTEST_GUILESS_MAIN(TestKestilPadModel)
#include "tst_kestilpadmodel.moc"
