/*
 * Tests TableView's copy and paste, clearing with Delete or Backspace, Return and Tab navigation,
 * and its scroll bar, all against one QStandardItemModel owned by the test class. prepare fills
 * the model with "row,column" strings, attaches it to the view, and shows the view with focus,
 * because the shortcuts are sent as key clicks to the view. A test sets a selection and a current
 * index through the selection model, sends Ctrl+C or Ctrl+V, and compares a row-major snapshot of
 * the whole model with the expected cells. A QSignalSpy on dataChangedInView checks how often, and
 * over which range, the view reports its edits; SetlistDelegate listens to this signal for
 * numbering.
 */
#include "customscrollbar.h"
#include "setlistdelegate.h"
#include "tableview.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>
#include <QTimer>

namespace {
// Cells read "row,column" so that every move of a value shows.
void fill(QStandardItemModel &model, int rows, int columns, const QString &prefix = QString())
{
    // clear() drops the old rows, columns and items and resets the model, so refilling also
    // invalidates anything the view held from before, as copiedCellsDropAfterReset needs.
    model.clear();
    model.setRowCount(rows);
    model.setColumnCount(columns);
    // With prefix "n", row 1 column 2 reads "n1,2"; without a prefix it reads "1,2".
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            model.setData(model.index(r, c), QStringLiteral("%1%2,%3").arg(prefix).arg(r).arg(c));
}

QString cell(const QStandardItemModel &model, int row, int column)
{
    return model.index(row, column).data().toString();
}

// Flattens the model row by row, so cell (r, c) sits at index r * columnCount + c; the tests build
// their expected lists by the same rule with a width of 5.
QStringList snapshot(const QStandardItemModel &model)
{
    QStringList cells;
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c)
            cells.append(cell(model, r, c));
    return cells;
}
} // namespace

class TestTableView : public QObject
{
    Q_OBJECT

private:
    // Shared by every test in the class and refilled by each prepare call, so nothing from a
    // previous test remains; as a member it outlives the views, which are local to the test slots.
    QStandardItemModel model;

    // The view is shown, exposed and focused because copy, paste and clear are driven by key
    // clicks delivered to it.
    void prepare(TableView &view, int rows, int columns)
    {
        fill(model, rows, columns);
        view.setModel(&model);
        view.resize(500, 300);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.setFocus();
    }

    // A QPoint holds (column, row), so the index is built as (c.y(), c.x()); an empty list leaves
    // nothing selected.
    static void select(TableView &view, const QList<QPoint> &cells)
    {
        view.selectionModel()->clearSelection();
        for (const QPoint &c : cells)
            view.selectionModel()->select(view.model()->index(c.y(), c.x()),
                                          QItemSelectionModel::Select);
    }

    // NoUpdate moves the current index without touching the selection, so the paste target can
    // differ from the selected cells.
    static void setCurrent(TableView &view, int row, int column)
    {
        view.selectionModel()->setCurrentIndex(view.model()->index(row, column),
                                               QItemSelectionModel::NoUpdate);
    }

    static void copy(TableView &view) { QTest::keyClick(&view, Qt::Key_C, Qt::ControlModifier); }
    static void paste(TableView &view) { QTest::keyClick(&view, Qt::Key_V, Qt::ControlModifier); }

private slots:
    // Points are (column, row).
    void copyPaste_data()
    {
        // copied lists the selected cells as (column, row), target is the current cell at paste
        // time, and changes lists only the cells that must differ afterwards.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QPoint>>("copied");
        QTest::addColumn<QPoint>("target");
        QTest::addColumn<QStringList>("changes"); // "row,column=value"

        // The copy's top-left cell 0,0 lands on the current cell 1,0, and every other copied cell
        // keeps its offset: 0,2 goes to 1,2 and 1,2 to 2,2, while the cells between them stay as
        // they were.
        QTest::newRow("block keeps its shape")
            << int(MODES_PROTOOLS) << QList<QPoint>{{0, 0}, {2, 0}, {2, 1}} << QPoint(0, 1)
            << QStringList{"1,0=0,0", "1,2=0,2", "2,2=1,2"};
        // In MIDI mode column 1 is left out of the copy, so only column 0 is pasted.
        QTest::newRow("skipped number column not copied")
            << int(MODES_MIDI) << QList<QPoint>{{0, 0}, {1, 0}} << QPoint(0, 2)
            << QStringList{"2,0=0,0"};
        // The model has 4 rows, so the second copied row would land on row 4, which does not
        // exist; it is dropped and the model does not grow.
        QTest::newRow("two rows pasted on the last row: second clipped")
            << int(MODES_PROTOOLS) << QList<QPoint>{{0, 0}, {0, 1}} << QPoint(0, 3)
            << QStringList{"3,0=0,0"};
        // Copied columns 2 and 3 would land on columns 4 and 5; column 5 does not exist in a
        // 5-column model, so only 0,2 arrives, at 1,4.
        QTest::newRow("clipped at the right edge")
            << int(MODES_PROTOOLS) << QList<QPoint>{{2, 0}, {3, 0}} << QPoint(4, 1)
            << QStringList{"1,4=0,2"};
        // Source and target overlap: 2,2 receives the original 1,2, not the 0,2 just pasted into
        // 1,2, so every value is read before any is written.
        QTest::newRow("overlapping target pastes the values as they were")
            << int(MODES_PROTOOLS) << QList<QPoint>{{2, 0}, {2, 1}, {2, 2}} << QPoint(2, 1)
            << QStringList{"1,2=0,2", "2,2=1,2", "3,2=2,2"};
        // Columns 0 to 3 are dropped and the block's top-left is taken from the kept cells only;
        // otherwise 0,4 would land four columns past the target and be clipped.
        QTest::newRow("ableton ignores columns 0 to 3")
            << int(MODES_ABLETON) << QList<QPoint>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}
            << QPoint(4, 2) << QStringList{"2,4=0,4"};
        // Every copied cell is dropped in this mode, so the paste writes nothing and emits no
        // signal.
        QTest::newRow("ableton copy of ignored cells only")
            << int(MODES_REAPER) << QList<QPoint>{{0, 0}, {3, 1}} << QPoint(0, 2) << QStringList{};
        // Cells selected as 1,2 and then 0,0 still paste with 0,0 as top-left: 0,0 goes to the
        // target 2,0, and 1,2 goes to 3,2.
        QTest::newRow("selection order does not matter")
            << int(MODES_LOGIC) << QList<QPoint>{{2, 1}, {0, 0}} << QPoint(0, 2)
            << QStringList{"2,0=0,0", "3,2=1,2"};
    }

    void copyPaste()
    {
        QFETCH(int, mode);
        QFETCH(QList<QPoint>, copied);
        QFETCH(QPoint, target);
        QFETCH(QStringList, changes);

        // Modes(mode) turns the int column back into the enum the view takes.
        TableView view{Modes(mode)};
        prepare(view, 4, 5);
        // expected starts as the untouched model and takes each change at row * 5 + column,
        // matching snapshot's layout; for example "2,2=1,2" sets index 12 to "1,2".
        QStringList expected = snapshot(model);
        for (const QString &change : changes) {
            const QStringList parts = change.split(QLatin1Char('='));
            const QStringList rc = parts.at(0).split(QLatin1Char(','));
            expected[rc.at(0).toInt() * 5 + rc.at(1).toInt()] = parts.at(1);
        }

        select(view, copied);
        copy(view);
        // The selection is cleared so that the paste target comes from the current index alone.
        select(view, {});
        setCurrent(view, target.y(), target.x());
        // The spy is created after the copy, so it counts only what the paste emits.
        QSignalSpy inView(&view, &TableView::dataChangedInView);
        paste(view);
        QCOMPARE(snapshot(model), expected);
        QCOMPARE(model.rowCount(), 4);
        QCOMPARE(model.columnCount(), 5);
        if (changes.isEmpty()) {
            QCOMPARE(inView.count(), 0);
            return;
        }
        // A paste emits a single dataChangedInView whose two ends are the target row at columns 0
        // and 4, even when the paste writes further rows, as in the block case.
        QCOMPARE(inView.count(), 1);
        QCOMPARE(inView.at(0).at(0).toModelIndex(), model.index(target.y(), 0));
        QCOMPARE(inView.at(0).at(1).toModelIndex(), model.index(target.y(), 4));
    }

    // A selection that was never copied gives the paste nothing to write and no signal to send.
    void pasteWithoutCopyChangesNothing()
    {
        TableView view{MODES_PROTOOLS};
        prepare(view, 3, 3);
        const QStringList before = snapshot(model);
        select(view, {{0, 0}});
        setCurrent(view, 1, 0);
        QSignalSpy inView(&view, &TableView::dataChangedInView);
        paste(view);
        QCOMPARE(snapshot(model), before);
        QCOMPARE(inView.count(), 0);
    }

    // The copy holds cells, not values: a change to 0,0 made after copying is what the paste
    // writes.
    void pasteReadsValueAtPasteTime()
    {
        TableView view{MODES_PROTOOLS};
        prepare(view, 3, 3);
        select(view, {{0, 0}});
        copy(view);
        model.setData(model.index(0, 0), QStringLiteral("CHANGED"));
        setCurrent(view, 2, 0);
        paste(view);
        QCOMPARE(cell(model, 2, 0), QStringLiteral("CHANGED"));
    }

    // Copies rows 1 and 2 of column 0, then removes row 1 before pasting; the paste writes only
    // into existing rows, so the count stays 3.
    void copiedCellsFollowRemovedRows()
    {
        TableView view{MODES_PROTOOLS};
        prepare(view, 4, 3);
        select(view, {{0, 1}, {0, 2}});
        copy(view);
        // Row 1 goes: its copied cell is gone, the other one still holds "2,0".
        model.removeRow(1);
        setCurrent(view, 1, 0);
        paste(view);
        QCOMPARE(cell(model, 1, 0), QStringLiteral("2,0"));
        QCOMPARE(cell(model, 2, 0), QStringLiteral("2,0"));
        QCOMPARE(model.rowCount(), 3);
    }

    // The reset from fill leaves the copied cells pointing at nothing, so the paste must leave the
    // new "n"-prefixed values untouched.
    void copiedCellsDropAfterReset()
    {
        TableView view{MODES_PROTOOLS};
        prepare(view, 3, 3);
        select(view, {{0, 0}});
        copy(view);
        fill(model, 3, 3, QStringLiteral("n"));
        setCurrent(view, 1, 0);
        const QStringList before = snapshot(model);
        paste(view);
        QCOMPARE(snapshot(model), before);
    }

    // selected holds the cells picked before the key press, emptied the cells that must be empty
    // afterwards, and notices the number of dataChangedInView signals.
    void clear_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QPoint>>("selected");
        QTest::addColumn<QList<QPoint>>("emptied");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("notices"); // one per cleared cell

        // In MIDI mode, emptying a name in column 0 also empties column 1 of that row, yet only
        // one signal goes out, so notices follows the selected cells cleared rather than every
        // cell emptied.
        QTest::newRow("midi name clears its number")
            << int(MODES_MIDI) << QList<QPoint>{{0, 1}} << QList<QPoint>{{0, 1}, {1, 1}}
            << int(Qt::Key_Delete) << 1;
        // Selecting only column 1 in MIDI mode clears nothing and sends nothing.
        QTest::newRow("midi number column alone untouched")
            << int(MODES_MIDI) << QList<QPoint>{{1, 1}} << QList<QPoint>{} << int(Qt::Key_Delete)
            << 0;
        // Clearing row 2, column 0 also empties column 1 of that row, as with the MIDI name; the
        // two selected cells give two signals for three cells emptied.
        QTest::newRow("backspace clears too")
            << int(MODES_PROTOOLS) << QList<QPoint>{{2, 0}, {0, 2}}
            << QList<QPoint>{{2, 0}, {0, 2}, {1, 2}} << int(Qt::Key_Backspace) << 2;
        // Columns 0 and 1 are among the four left alone in Ableton mode, so only column 4 of row 1
        // is cleared.
        QTest::newRow("ableton clears only beyond column 3")
            << int(MODES_ABLETON) << QList<QPoint>{{0, 1}, {1, 1}, {4, 1}} << QList<QPoint>{{4, 1}}
            << int(Qt::Key_Delete) << 1;
    }

    void clear()
    {
        QFETCH(int, mode);
        QFETCH(QList<QPoint>, selected);
        QFETCH(QList<QPoint>, emptied);
        QFETCH(int, key);
        QFETCH(int, notices);

        TableView view{Modes(mode)};
        prepare(view, 3, 5);
        QStringList expected = snapshot(model);
        // p is (column, row), so the flat index is row * 5 + column.
        for (const QPoint &p : emptied)
            expected[p.y() * 5 + p.x()] = QString();
        select(view, selected);
        // selected.first() needs a non-empty list, which every row of clear_data gives.
        setCurrent(view, selected.first().y(), selected.first().x());
        QSignalSpy inView(&view, &TableView::dataChangedInView);
        QTest::keyClick(&view, Qt::Key(key));
        QCOMPARE(snapshot(model), expected);
        QCOMPARE(inView.count(), notices);
    }

    // Return and Enter both move the current cell down one row in the same column and stop at the
    // last row; Tab moves right and stops at the last column, leaving focus in the view.
    void returnAndTabMoveCurrent()
    {
        TableView view{MODES_ABLETON};
        prepare(view, 3, 3);
        setCurrent(view, 0, 1);
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.currentIndex(), model.index(1, 1));
        QTest::keyClick(&view, Qt::Key_Enter);
        QCOMPARE(view.currentIndex(), model.index(2, 1));
        QTest::keyClick(&view, Qt::Key_Return);
        QCOMPARE(view.currentIndex(), model.index(2, 1));

        QTest::keyClick(&view, Qt::Key_Tab);
        QCOMPARE(view.currentIndex(), model.index(2, 2));
        QVERIFY(view.hasFocus());
        // No wrapping to the next row at the last column.
        QTest::keyClick(&view, Qt::Key_Tab);
        QCOMPARE(view.currentIndex(), model.index(2, 2));
        QVERIFY(view.hasFocus());
    }

    // Naming a row by paste numbers it once the view reports the change to the delegate.
    void numberingAfterPaste()
    {
        TableView view{MODES_PROTOOLS};
        SetlistDelegate delegate(false, MODES_PROTOOLS);
        view.setItemDelegate(&delegate);
        // The delegate learns of pasted rows only through dataChangedInView, connected here to
        // onDataChange.
        connect(&view, &TableView::dataChangedInView, &delegate, &SetlistDelegate::onDataChange);
        prepare(view, 4, 2);
        // Column 1 holds 1, 2 and 4, and row 3 starts with both cells empty, so the paste gives it
        // a name and it must read 3 in column 1 afterwards.
        model.setData(model.index(0, 1), 1);
        model.setData(model.index(1, 1), 2);
        model.setData(model.index(2, 1), 4);
        model.setData(model.index(3, 0), QString());
        model.setData(model.index(3, 1), QString());

        select(view, {{0, 0}});
        copy(view);
        setCurrent(view, 3, 0);
        paste(view);
        QCOMPARE(cell(model, 3, 0), QStringLiteral("0,0"));
        QCOMPARE(model.index(3, 1).data().toInt(), 3);

        // Deleting the name at row 3, column 0 must take its number with it.
        select(view, {{0, 3}});
        QTest::keyClick(&view, Qt::Key_Delete);
        QCOMPARE(cell(model, 3, 1), QString());
    }

    void scrollBarHasNoContextMenu()
    {
        TableView view{MODES_PROTOOLS};
        // 200 rows in a 300-pixel-high view overflow, so the vertical bar is shown and can receive
        // the event; the cast also checks that the view installed a CustomScrollBar.
        prepare(view, 200, 2);
        auto *bar = qobject_cast<CustomScrollBar *>(view.verticalScrollBar());
        QVERIFY(bar);
        QVERIFY(bar->isVisible());

        // A menu would run its own loop; close it from a timer so a fault cannot hang.
        bool menuShown = false;
        QTimer closer;
        connect(&closer, &QTimer::timeout, &view, [&] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                menuShown = true;
                popup->close();
            }
        });
        // Firing every 50 ms during the 100 ms wait, the timer sees and closes any popup the event
        // opened before the check runs.
        closer.start(50);
        const QPoint pos = bar->rect().center();
        // Sent straight to the bar's centre in both bar and global coordinates, the same way a
        // right mouse click would deliver it.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, bar->mapToGlobal(pos));
        QApplication::sendEvent(bar, &event);
        QTest::qWait(100);
        QVERIFY(!menuShown);
    }
};

QTEST_MAIN(TestTableView)
#include "tst_tableview.moc"
