/*
 * Tests KestilSetlistModel, a table model over a caller-owned QList<setlist> with one selected
 * setlist index. Each test builds setlists with makeSetlist and drives the model through
 * runScript's text steps. It then checks row and column counts, cell contents, emitted signals and
 * the backing list itself. A QAbstractItemModelTester watches every scripted run, and a QSignalSpy
 * on rowNumberChanged counts row resets. The data rows fix row caps of 20 for type 2 and 120 for
 * types 0 and 4, five columns for types 0 and 3 against two for the rest, note renumbering, and
 * refusal of out-of-range edits.
 */
#include "kestilsetlistmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

namespace {
// A setlist whose tracks are named T0, T1, ... with the given notes (0 where none is given).
setlist makeSetlist(int type, int trackCount, const QList<int> &notes = {})
{
    setlist s;
    s.type = type;
    s.name = QStringLiteral("SL01");
    // Field values follow the index: track i has bpm 100+i and length 60+i as text, so track 0
    // shows "100" in the bpm column. spare1 is "S<i>", which lets a test see whether a swap
    // carries it along.
    for (int i = 0; i < trackCount; ++i) {
        track t;
        t.name = QStringLiteral("T%1").arg(i);
        t.bpm = QString::number(100 + i);
        t.key = QStringLiteral("A");
        t.length = QString::number(60 + i);
        // Indices past the end of notes get 0. The value is cast to quint8, so notes must stay
        // within 0 to 255 to come through unchanged.
        t.note = quint8(i < notes.size() ? notes.at(i) : 0);
        t.spare1 = QStringLiteral("S%1").arg(i);
        s.tracks.append(t);
    }
    return s;
}

// Runs "add 4; remove 1; swap 0 1; point 0" against the model.
void runScript(KestilSetlistModel &model, const QString &script)
{
    // Steps are split on ';' with empty parts skipped, so an empty script runs nothing and a
    // trailing ';' is harmless.
    for (const QString &step : script.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // simplified() trims the space left after each ';' and collapses runs of spaces, so "add
        // 0;  remove 1" still yields the words add/0 and remove/1.
        const QStringList words = step.simplified().split(QLatin1Char(' '));
        const QString op = words.at(0);
        // A missing argument reads as an empty string, which toInt turns into 0, so "point" alone
        // points at setlist 0; only swap uses the second number.
        const int a = words.value(1).toInt();
        const int b = words.value(2).toInt();
        // As the data rows show, "add a" puts an empty track after row a, so "add -1" inserts at
        // row 0 and "add 4" at row 5.
        if (op == QLatin1String("add"))
            model.onAddTrack(a);
        else if (op == QLatin1String("remove"))
            model.onRemoveTrack(a);
        else if (op == QLatin1String("swap"))
            model.swapRows(a, b);
        else if (op == QLatin1String("point"))
            model.setIndex(a);
        else if (op == QLatin1String("refresh"))
            model.onParametersChanged();
        else
            QFAIL(qPrintable(QStringLiteral("unknown step ") + step));
    }
}
} // namespace

// Each private slot is one QtTest case; a slot ending in _data fills a table whose rows QFETCH
// reads in the slot of the same name, which runs once per row.
class TestKestilSetlistModel : public QObject
{
    Q_OBJECT

private slots:
    // Every row builds setlist 1 from type, trackCount and notes, then runs the script. It then
    // expects the given rows and columns, the first column-0 ints in numbers, the first column-1
    // texts in names, column 1 of the last row as lastName, and resets rowNumberChanged signals.
    void operations_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("trackCount");
        QTest::addColumn<QList<int>>("notes");
        QTest::addColumn<QString>("script");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        QTest::addColumn<QList<int>>("numbers"); // column 0 of the first rows
        QTest::addColumn<QStringList>("names");  // column 1 of the first rows
        QTest::addColumn<QString>("lastName");
        QTest::addColumn<int>("resets");

        const QList<int> none;
        // A type 2 setlist of 25 tracks is cut to 20 when setlist 1 is pointed at, even though the
        // model already shows it. The backing list shrinks, T19 becomes the last row and one reset
        // is signalled; the next row shows the constructor alone leaves all 25.
        QTest::newRow("logic setlist of 25 cut to 20 when pointed at")
            << 2 << 25 << none << "point 1" << 20 << 2 << none << QStringList{} << "T19" << 1;
        QTest::newRow("constructor alone does not cut")
            << 2 << 25 << none << "" << 25 << 2 << none << QStringList{} << "T24" << 0;
        QTest::newRow("midi setlist of 130 cut to 120 on refresh")
            << 4 << 130 << none << "refresh" << 120 << 2 << none << QStringList{} << "T119" << 1;
        // A type 0 setlist already at 120 tracks: "add 4" puts an empty row at 5, pushing T119 off
        // the end so T118 is last; column 0 shows plain row numbers from 0.
        QTest::newRow("full ableton setlist: insertion after 4 drops the last")
            << 0 << 120 << none << "add 4" << 120 << 5 << QList<int>{0, 1, 2, 3, 4, 5}
            << QStringList{"T0", "T1", "T2", "T3", "T4", "", "T5"} << "T118" << 1;
        QTest::newRow("full logic setlist: insertion at the start drops the last")
            << 2 << 20 << none << "add -1" << 20 << 2 << QList<int>{1, 2, 3}
            << QStringList{"", "T0", "T1"} << "T18" << 1;
        QTest::newRow("empty ableton setlist has five columns")
            << 0 << 0 << none << "" << 0 << 5 << none << QStringList{} << "" << 0;
        QTest::newRow("empty ableton setlist: insertion at -1 adds row 0")
            << 0 << 0 << none << "add -1" << 1 << 5 << QList<int>{0} << QStringList{""} << "" << 1;
        // Type 1 notes 5, 9, 2 are rewritten to 1..4 after the insertion and back to 1..3 once row
        // 1 is removed. Type 3 instead shows row numbers 0..2 and leaves the empty inserted row
        // last, so lastName is empty.
        QTest::newRow("protools notes renumbered on insertion")
            << 1 << 3 << QList<int>{5, 9, 2} << "add 0" << 4 << 2 << QList<int>{1, 2, 3, 4}
            << QStringList{"T0", "", "T1", "T2"} << "T2" << 1;
        QTest::newRow("protools notes renumbered on insertion then removal")
            << 1 << 3 << QList<int>{5, 9, 2} << "add 0; remove 1" << 3 << 2 << QList<int>{1, 2, 3}
            << QStringList{"T0", "T1", "T2"} << "T2" << 2;
        QTest::newRow("reaper notes kept on insertion")
            << 3 << 2 << QList<int>{7, 8} << "add 1" << 3 << 5 << QList<int>{0, 1, 2}
            << QStringList{"T0", "T1", ""} << "" << 1;
        // A swap moves the names but column 0 keeps 1, 2, and it signals no reset.
        QTest::newRow("protools swap exchanges names, not numbers")
            << 1 << 2 << QList<int>{1, 2} << "swap 0 1" << 2 << 2 << QList<int>{1, 2}
            << QStringList{"T1", "T0"} << "T0" << 0;
        QTest::newRow("ableton first row is numbered 0")
            << 0 << 2 << QList<int>{40, 41} << "" << 2 << 5 << QList<int>{0, 1}
            << QStringList{"T0", "T1"} << "T1" << 0;
        QTest::newRow("removing the only midi track")
            << 4 << 1 << QList<int>{1} << "remove 0" << 0 << 2 << none << QStringList{} << "" << 1;
        // point -1 is ignored. point 4, past the two setlists, leaves no rows and no columns and
        // still signals one reset.
        QTest::newRow("point at -1 changes nothing")
            << 1 << 3 << none << "point -1" << 3 << 2 << none << QStringList{"T0"} << "T2" << 0;
        QTest::newRow("point beyond the list shows nothing")
            << 1 << 3 << none << "point 4" << 0 << 0 << none << QStringList{} << "" << 1;
        // Each refused call below must leave rows, names and the reset count as they were.
        QTest::newRow("removal at the row count refused")
            << 1 << 3 << none << "remove 3" << 3 << 2 << none << QStringList{"T0"} << "T2" << 0;
        QTest::newRow("negative removal refused")
            << 1 << 3 << none << "remove -1" << 3 << 2 << none << QStringList{"T0"} << "T2" << 0;
        QTest::newRow("insertion at the row count refused")
            << 1 << 3 << none << "add 3" << 3 << 2 << none << QStringList{"T0"} << "T2" << 0;
        QTest::newRow("insertion below -1 refused")
            << 1 << 3 << none << "add -2" << 3 << 2 << none << QStringList{"T0"} << "T2" << 0;
        // swap 1 1 names the same row twice and leaves the order as it is.
        QTest::newRow("swaps out of range or negative refused")
            << 0 << 3 << none << "swap 0 3; swap 3 0; swap -1 0; swap 0 -1; swap 1 1" << 3 << 5
            << none << QStringList{"T0", "T1", "T2"} << "T2" << 0;
    }

    void operations()
    {
        QFETCH(int, type);
        QFETCH(int, trackCount);
        QFETCH(QList<int>, notes);
        QFETCH(QString, script);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QFETCH(QList<int>, numbers);
        QFETCH(QStringList, names);
        QFETCH(QString, lastName);
        QFETCH(int, resets);

        // Setlist 0 is a one-track setlist beside the one under test. The model is pointed at
        // index 1, and the last check shows setlist 0 never changes.
        QList<setlist> setlists{makeSetlist(MODES_MIDI, 1), makeSetlist(type, trackCount, notes)};
        KestilSetlistModel model(setlists, 1);
        // The tester checks the model's consistency after each change it signals and reports any
        // breach as a QtTest failure.
        QAbstractItemModelTester tester(&model,
                                        QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The spy is attached after construction, so only resets caused by the script are counted.
        QSignalSpy rowSignal(&model, &KestilSetlistModel::rowNumberChanged);

        runScript(model, script);

        QCOMPARE(model.rowCount(), rows);
        QCOMPARE(model.columnCount(), columns);
        QCOMPARE(rowSignal.count(), resets);
        // With no columns the model shows no setlist, so the backing list is not compared with the
        // zero row count.
        if (columns > 0)
            QCOMPARE(setlists.at(1).tracks.size(), rows);
        for (int r = 0; r < numbers.size(); ++r) {
            const QVariant number = model.index(r, 0).data();
            // Column 0 must hold an int, not a number formatted as text.
            QCOMPARE(number.typeId(), QMetaType::Int);
            QCOMPARE(number.toInt(), numbers.at(r));
        }
        for (int r = 0; r < names.size(); ++r)
            QCOMPARE(model.index(r, 1).data().toString(), names.at(r));
        if (rows > 0)
            QCOMPARE(model.index(rows - 1, 1).data().toString(), lastName);
        // The other setlist of the data set is never touched.
        QCOMPARE(setlists.at(0).tracks.size(), 1);
    }

    void columnsAndHeaders_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("titles");
        const QStringList full{"#", "Name", "BPM", "Key", "Length"};
        const QStringList shortTitles{"#", "Name"};
        QTest::newRow("ableton") << 0 << full;
        QTest::newRow("protools") << 1 << shortTitles;
        QTest::newRow("logic") << 2 << shortTitles;
        QTest::newRow("reaper") << 3 << full;
        QTest::newRow("midi") << 4 << shortTitles;
        QTest::newRow("bank") << 5 << shortTitles;
    }

    void columnsAndHeaders()
    {
        QFETCH(int, type);
        QFETCH(QStringList, titles);
        QList<setlist> setlists{makeSetlist(type, 1, {3})};
        // A length that differs from makeSetlist's 60 shows that the edit role on column 4 returns
        // the stored text.
        setlists[0].tracks[0].length = QStringLiteral("185");
        KestilSetlistModel model(setlists, 0);

        QCOMPARE(model.columnCount(), titles.size());
        for (int c = 0; c < titles.size(); ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), titles.at(c));
        // Sections past the last column, vertical headers and roles other than display all give an
        // invalid QVariant.
        QVERIFY(!model.headerData(titles.size(), Qt::Horizontal).isValid());
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::EditRole).isValid());

        // Column 0 is selectable but read-only; every other column is editable.
        QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsSelectable);
        QVERIFY(!(model.flags(model.index(0, 0)) & Qt::ItemIsEditable));
        for (int c = 1; c < titles.size(); ++c)
            QVERIFY(model.flags(model.index(0, c)) & Qt::ItemIsEditable);
        // Only the five-column types show bpm and length; track 0's bpm is 100+0.
        if (titles.size() == 5) {
            QCOMPARE(model.index(0, 2).data().toString(), QStringLiteral("100"));
            QCOMPARE(model.index(0, 4).data(Qt::EditRole).toString(), QStringLiteral("185"));
        }
        QVERIFY(!model.index(0, 1).data(Qt::ToolTipRole).isValid());
    }

    // field names the track member that should hold the value, compared as text; refused rows
    // leave it empty.
    void setData_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("column");
        QTest::addColumn<int>("role");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("field"); // name, bpm, key or length: where the value lands

        QTest::newRow("ableton name")
            << 0 << 1 << int(Qt::EditRole) << QVariant("SONG") << true << "name";
        // The int 128 is accepted and stored as the text "128", since the track fields are
        // strings.
        QTest::newRow("ableton bpm as int stored as text")
            << 0 << 2 << int(Qt::EditRole) << QVariant(128) << true << "bpm";
        QTest::newRow("reaper key")
            << 3 << 3 << int(Qt::EditRole) << QVariant("C#") << true << "key";
        QTest::newRow("reaper length in seconds")
            << 3 << 4 << int(Qt::EditRole) << QVariant(185) << true << "length";
        QTest::newRow("ableton number column refused")
            << 0 << 0 << int(Qt::EditRole) << QVariant(7) << false << "";
        // Only the edit role is accepted; the same kind of value under the display role is
        // refused.
        QTest::newRow("display role refused")
            << 0 << 1 << int(Qt::DisplayRole) << QVariant("X") << false << "";
        QTest::newRow("midi name")
            << 4 << 1 << int(Qt::EditRole) << QVariant("SONG") << true << "name";
        QTest::newRow("midi note refused")
            << 4 << 0 << int(Qt::EditRole) << QVariant(9) << false << "";
    }

    void setData()
    {
        QFETCH(int, type);
        QFETCH(int, column);
        QFETCH(int, role);
        QFETCH(QVariant, value);
        QFETCH(bool, accepted);
        QFETCH(QString, field);

        QList<setlist> setlists{makeSetlist(type, 2, {1, 2})};
        // A copy taken before the edit, to show a refused edit changed neither name nor note.
        const setlist before = setlists.at(0);
        KestilSetlistModel model(setlists, 0);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Row 1 is edited, so a write that landed on row 0 would not match.
        const QModelIndex index = model.index(1, column);

        QCOMPARE(model.setData(index, value, role), accepted);
        const track &t = setlists.at(0).tracks.at(1);
        if (!accepted) {
            QCOMPARE(changed.count(), 0);
            QCOMPARE(t.name, before.tracks.at(1).name);
            QCOMPARE(t.note, before.tracks.at(1).note);
            return;
        }
        QCOMPARE(changed.count(), 1);
        // An accepted edit emits exactly one dataChanged whose top-left and bottom-right are the
        // edited cell and whose roles list is empty.
        QCOMPARE(changed.at(0).at(0).toModelIndex(), index);
        QCOMPARE(changed.at(0).at(1).toModelIndex(), index);
        QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());
        const QString expected = value.toString();
        // Any field name other than name, bpm or key means length.
        const QString actual = field == "name"  ? t.name
                               : field == "bpm" ? t.bpm
                               : field == "key" ? t.key
                                                : t.length;
        QCOMPARE(actual, expected);
        QCOMPARE(model.index(1, column).data().toString(), expected);
    }

    // With an empty list the model has no setlist at index 0: no rows, no columns, every edit is
    // refused, and adding, removing or swapping rows leaves the list empty.
    void setDataWithoutSetlistRefused()
    {
        QList<setlist> setlists;
        KestilSetlistModel model(setlists, 0);
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        QVERIFY(!model.setData(model.index(0, 1), QStringLiteral("X")));
        QVERIFY(!model.setData(QModelIndex(), QStringLiteral("X")));
        model.onAddTrack(-1);
        model.onRemoveTrack(0);
        model.swapRows(0, 1);
        QVERIFY(setlists.isEmpty());
        QVERIFY(!model.headerData(0, Qt::Horizontal).isValid());
    }

    void swapKeepsSpareTexts()
    {
        QList<setlist> setlists{makeSetlist(MODES_ABLETON, 2)};
        KestilSetlistModel model(setlists, 0);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        // Swapping rows 0 and 1 of a type 0 setlist moves name, bpm, key and length, but spare1
        // stays with its slot, so row 0 keeps S0 while gaining T1's fields.
        model.swapRows(0, 1);
        const track &first = setlists.at(0).tracks.at(0);
        QCOMPARE(first.name, QStringLiteral("T1"));
        QCOMPARE(first.bpm, QStringLiteral("101"));
        QCOMPARE(first.length, QStringLiteral("61"));
        QCOMPARE(first.spare1, QStringLiteral("S0"));
        // Eight cell writes, then one notice per row covering all five columns.
        QCOMPARE(changed.count(), 10);
        // Notices 8 and 9 span columns 0 to 4 of rows 0 and 1 in turn.
        QCOMPARE(changed.at(8).at(0).toModelIndex(), model.index(0, 0));
        QCOMPARE(changed.at(8).at(1).toModelIndex(), model.index(0, 4));
        QCOMPARE(changed.at(9).at(0).toModelIndex(), model.index(1, 0));
    }

    // A device read empties the list and refills it setlist by setlist before it announces the
    // end; a view painting in between must find nothing stale and nothing freed.
    void deviceReadPattern()
    {
        // The model shows setlist 1, the six-track one, so row 5 exists until the list is changed.
        QList<setlist> setlists{makeSetlist(MODES_ABLETON, 3), makeSetlist(MODES_MIDI, 6)};
        KestilSetlistModel model(setlists, 1);
        QTableView view;
        view.setModel(&model);
        view.resize(400, 300);
        view.show();
        // Waiting for the window to be exposed makes the repaints below actually call data() on
        // the model.
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // held should be invalidated by the model reset later on; stale is a plain index kept past
        // the change.
        QPersistentModelIndex held(model.index(5, 1));
        const QModelIndex stale = model.index(5, 1);

        // The list is emptied without telling the model, as during a read. data, setData and the
        // row operations must then find nothing and do nothing.
        setlists.clear();
        view.viewport()->repaint();
        QVERIFY(!stale.data().isValid());
        QVERIFY(!model.setData(stale, QStringLiteral("LOST")));
        model.onAddTrack(2);
        model.onRemoveTrack(0);
        model.swapRows(0, 1);
        QCOMPARE(model.rowCount(), 0);

        // One setlist is back, but index 1 is still out of range.
        setlists.append(makeSetlist(MODES_REAPER, 2));
        view.viewport()->repaint();
        QVERIFY(!stale.data().isValid());

        // Announcing the end resets the model. With no setlist 1 it still has no rows or columns,
        // and the persistent index is invalidated.
        model.onParametersChanged();
        QCOMPARE(model.rowCount(), 0);
        QCOMPARE(model.columnCount(), 0);
        QVERIFY(!held.isValid());

        // A type 2 setlist of 30 tracks now sits at index 1, and the refresh cuts it to 20 in the
        // backing list too.
        setlists.append(makeSetlist(MODES_LOGIC, 30));
        view.viewport()->repaint();
        model.onParametersChanged();
        QCOMPARE(model.rowCount(), 20);
        QCOMPARE(setlists.at(1).tracks.size(), 20);
        QCOMPARE(model.index(0, 1).data().toString(), QStringLiteral("T0"));
        view.viewport()->repaint();
    }
};

QTEST_MAIN(TestKestilSetlistModel)
#include "tst_kestilsetlistmodel.moc"
