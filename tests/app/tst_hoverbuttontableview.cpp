/*
 * Tests a table view that shows + and - buttons beside the row under the mouse, and shows an Add
 * track to setlist button when its model has columns but no rows. Mouse moves go to the viewport
 * and leave events to the view; the test reads the buttons' visibility and geometry and spies on
 * rowToAdd and rowToRemove, which carry the hovered row, or -1 when no row is hovered. The view
 * itself does not edit the model, so tests that need rows to change connect those signals to the
 * model. A counting model checks that setting a model again adds no connections on its reset and
 * row signals.
 */
#include "hoverbuttontableview.h"
#include "windowfunctions.h"

#include <QApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QTest>

// Exposes how many connections the view holds on the model's signals.
class CountingModel : public QStandardItemModel
{
public:
    using QStandardItemModel::QStandardItemModel;
    // receivers() is protected in QObject; this wrapper exposes it so the test can count
    // connections for a SIGNAL() signature.
    int receiverCount(const char *signal) const { return receivers(signal); }
};

class TestHoverButtonTableView : public QObject
{
    Q_OBJECT

private:
    static QPushButton *button(const HoverButtonTableView &view, const QString &text)
    {
        // Only direct children are searched, and the first button with exactly this text is
        // returned; nullptr when none match.
        for (QPushButton *b : view.findChildren<QPushButton *>(Qt::FindDirectChildrenOnly))
            if (b->text() == text)
                return b;
        return nullptr;
    }

    // Mouse moves arrive at the viewport of a scroll area, without a pressed button.
    static void moveTo(HoverButtonTableView &view, QPointF pos)
    {
        QWidget *viewport = view.viewport();
        QMouseEvent move(QEvent::MouseMove, pos, viewport->mapToGlobal(pos), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        // Sent straight to the viewport with no button held, as mouse tracking would deliver it.
        QApplication::sendEvent(viewport, &move);
    }

    static void leave(HoverButtonTableView &view)
    {
        QEvent leaveEvent(QEvent::Leave);
        // A bare Leave event on the view, like the one a pointer leaving the widget produces.
        QApplication::sendEvent(&view, &leaveEvent);
    }

    // Columns narrow enough to leave room for the buttons right of the table.
    static void prepare(HoverButtonTableView &view, QAbstractItemModel *model)
    {
        // A 621 by 351 view with five fixed 60-pixel columns leaves free space right of the table
        // for the + and - buttons; fixed mode keeps the header from resizing the columns.
        view.resize(621, 351);
        view.setModel(model);
        view.horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        for (int c = 0; c < model->columnCount(); ++c)
            view.setColumnWidth(c, 60);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }

    static int rowTop(const HoverButtonTableView &view, int row)
    {
        // Top of the row in viewport coordinates, the same coordinates the mouse moves use.
        return view.rowViewportPosition(row);
    }

private slots:
    void buttonsStartHidden()
    {
        HoverButtonTableView view;
        QVERIFY(button(view, "+"));
        QVERIFY(button(view, "-"));
        QVERIFY(button(view, "Add track to setlist"));
        // Mouse tracking must be on, or moves without a pressed button would never reach the view.
        QVERIFY(view.hasMouseTracking());
        QVERIFY(button(view, "+")->isHidden());
        QVERIFY(button(view, "-")->isHidden());
        QVERIFY(button(view, "Add track to setlist")->isHidden());
    }

    void hoverPlacesButtonsBesideRow_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("mouseX");
        QTest::newRow("first row, inside the table") << 0 << 20;
        // x 500 lies right of the last column, outside every cell, yet the row must still count as
        // hovered.
        QTest::newRow("row 2, right of the last column") << 2 << 500;
        QTest::newRow("last row") << 4 << 100;
    }

    void hoverPlacesButtonsBesideRow()
    {
        QFETCH(int, row);
        QFETCH(int, mouseX);
        QStandardItemModel model(5, 5);
        HoverButtonTableView view;
        prepare(view, &model);

        // A cell's visual rectangle leaves out the grid line below and right of it.
        const int grid = view.showGrid() ? 1 : 0;
        const int t = rowTop(view, row);
        // b is the last pixel row of the row's visual rectangle, and right is the last pixel
        // column of the last column; each stops one short of the grid line when the grid shows.
        const int b = t + view.rowHeight(row) - 1 - grid;
        const int right = view.columnViewportPosition(4) + view.columnWidth(4) - 1 - grid;
        moveTo(view, QPointF(mouseX, t + view.rowHeight(row) / 2.0));

        QPushButton *plus = button(view, "+");
        QPushButton *minus = button(view, "-");
        QVERIFY(plus->isVisible());
        QVERIFY(minus->isVisible());
        // Both buttons are 30 wide and rowHeight - grid high: + spans right + 13 to right + 42 and
        // - spans right + 46 to right + 75, leaving three free columns between them; both tops sit
        // at b, and 2b - t is b plus that height minus one.
        QCOMPARE(plus->geometry(), QRect(QPoint(right + 13, b), QPoint(right + 42, 2 * b - t)));
        QCOMPARE(minus->geometry(), QRect(QPoint(right + 46, b), QPoint(right + 75, 2 * b - t)));
        QCOMPARE(plus->width(), 30);
        QCOMPARE(plus->height(), view.rowHeight(row) - grid);
    }

    void movingBelowLastRowHidesButtons()
    {
        QStandardItemModel model(3, 5);
        HoverButtonTableView view;
        prepare(view, &model);
        moveTo(view, QPointF(20, rowTop(view, 1) + 3));
        QVERIFY(button(view, "+")->isVisible());

        // 20 pixels below the bottom of the last row, where no row is under the mouse.
        moveTo(view, QPointF(20, rowTop(view, 2) + view.rowHeight(2) + 20));
        QVERIFY(button(view, "+")->isHidden());
        QVERIFY(button(view, "-")->isHidden());

        // Clicks after the row is gone ask for an insertion at the start, not after a stale row.
        QSignalSpy add(&view, &HoverButtonTableView::rowToAdd);
        // The slot is invoked by name through the meta-object because its button is hidden and
        // cannot be clicked.
        QMetaObject::invokeMethod(&view, "onButtonAddClicked");
        QCOMPARE(add.count(), 1);
        QCOMPARE(add.at(0).at(0).toInt(), -1);
    }

    void leavingHidesButtons()
    {
        QStandardItemModel model(3, 5);
        HoverButtonTableView view;
        prepare(view, &model);
        moveTo(view, QPointF(20, rowTop(view, 1) + 3));
        QVERIFY(button(view, "-")->isVisible());
        leave(view);
        QVERIFY(button(view, "+")->isHidden());
        QVERIFY(button(view, "-")->isHidden());

        QSignalSpy remove(&view, &HoverButtonTableView::rowToRemove);
        QMetaObject::invokeMethod(&view, "onButtonRemoveClicked");
        // With nothing hovered, the remove slot asks for nothing at all.
        QCOMPARE(remove.count(), 0);
    }

    void clickingPlusEmitsHoveredRow()
    {
        QStandardItemModel model(6, 5);
        HoverButtonTableView view;
        prepare(view, &model);
        QSignalSpy add(&view, &HoverButtonTableView::rowToAdd);
        QSignalSpy remove(&view, &HoverButtonTableView::rowToRemove);

        // Row 4 of 6 is hovered and both signals carry that row; nothing is connected to the
        // model, so it keeps its six rows.
        moveTo(view, QPointF(30, rowTop(view, 4) + 4));
        QTest::mouseClick(button(view, "+"), Qt::LeftButton);
        QCOMPARE(add.count(), 1);
        QCOMPARE(add.at(0).at(0).toInt(), 4);

        QTest::mouseClick(button(view, "-"), Qt::LeftButton);
        QCOMPARE(remove.count(), 1);
        QCOMPARE(remove.at(0).at(0).toInt(), 4);
        // Not the last row: the buttons stay until the mouse moves.
        QVERIFY(button(view, "+")->isVisible());
        QVERIFY(button(view, "-")->isVisible());
    }

    void removingLastRowHidesButtonsFirst()
    {
        QStandardItemModel model(3, 5);
        HoverButtonTableView view;
        prepare(view, &model);
        QPushButton *plus = button(view, "+");
        bool plusVisibleAtSignal = true;
        connect(&view, &HoverButtonTableView::rowToRemove, &view,
                [&](int) { plusVisibleAtSignal = plus->isVisible(); });

        moveTo(view, QPointF(30, rowTop(view, 2) + 4));
        // Row 2 is the last of three, so its buttons must already be hidden when the signal goes
        // out, and - stays hidden afterwards.
        QTest::mouseClick(button(view, "-"), Qt::LeftButton);
        QVERIFY(!plusVisibleAtSignal);
        QVERIFY(button(view, "-")->isHidden());
    }

    void emptyTableOffersAddTrack()
    {
        QStandardItemModel model(1, 5);
        HoverButtonTableView view;
        prepare(view, &model);
        connect(&view, &HoverButtonTableView::rowToRemove, &model,
                [&](int row) { model.removeRow(row); });
        connect(&view, &HoverButtonTableView::rowToAdd, &model,
                [&](int row) { model.insertRow(row + 1); });
        QPushButton *addTrack = button(view, "Add track to setlist");
        QVERIFY(addTrack->isHidden());

        moveTo(view, QPointF(30, rowTop(view, 0) + 4));
        // Removing the only row leaves an empty model with five columns, which brings up Add track
        // to setlist.
        QTest::mouseClick(button(view, "-"), Qt::LeftButton);
        QCOMPARE(model.rowCount(), 0);
        QVERIFY(addTrack->isVisible());
        QCOMPARE(addTrack->geometry(), QRect(220, 135, 150, 40));

        QSignalSpy add(&view, &HoverButtonTableView::rowToAdd);
        // The mouse moves to where no row lies, so the click must ask for -1; the connected insert
        // then gives the model one row again, and the button hides.
        moveTo(view, QPointF(30, 30));
        QTest::mouseClick(addTrack, Qt::LeftButton);
        QCOMPARE(add.count(), 1);
        QCOMPARE(add.at(0).at(0).toInt(), -1);
        QCOMPARE(model.rowCount(), 1);
        QVERIFY(addTrack->isHidden());
    }

    void addTrackWithoutMouseMoveStillStartsTheList()
    {
        QStandardItemModel model(1, 2);
        HoverButtonTableView view;
        prepare(view, &model);
        connect(&view, &HoverButtonTableView::rowToRemove, &model,
                [&](int row) { model.removeRow(row); });
        moveTo(view, QPointF(30, rowTop(view, 0) + 4));
        // No mouse move follows the removal, so the view may still hold row 0 as hovered; the Add
        // track click must still ask for -1.
        QTest::mouseClick(button(view, "-"), Qt::LeftButton);

        QSignalSpy add(&view, &HoverButtonTableView::rowToAdd);
        QTest::mouseClick(button(view, "Add track to setlist"), Qt::LeftButton);
        QCOMPARE(add.count(), 1);
        QCOMPARE(add.at(0).at(0).toInt(), -1);
    }

    void buttonTextsFitUnderTheStyleSheet_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("rows");
        // Three rows with row 1 hovered show + and -, while an empty model shows Add track to
        // setlist.
        QTest::newRow("plus") << "+" << 3;
        QTest::newRow("minus") << "-" << 3;
        QTest::newRow("add track") << "Add track to setlist" << 0;
    }

    // The window's style sheet pads push buttons for its large ones; these small buttons must
    // still show their whole text.
    void buttonTextsFitUnderTheStyleSheet()
    {
        QFETCH(QString, text);
        QFETCH(int, rows);
        QStandardItemModel model(rows, 5);
        HoverButtonTableView view;
        // The style sheet is set before the view is shown, so the buttons are sized and styled
        // under it.
        view.setStyleSheet(applicationStyleSheet());
        prepare(view, &model);
        if (rows > 0)
            moveTo(view, QPointF(30, rowTop(view, 1) + 4));
        QPushButton *shown = button(view, text);
        QVERIFY(shown->isVisible());

        QStyleOptionButton option;
        option.initFrom(shown);
        option.text = shown->text();
        // The contents rectangle is the space the style leaves for text inside the button's
        // padding and frame; it is compared with the single-line size of the text in the button's
        // font.
        const QRect contents =
            shown->style()->subElementRect(QStyle::SE_PushButtonContents, &option, shown);
        const QSize needed = shown->fontMetrics().size(Qt::TextSingleLine, text);
        QVERIFY2(contents.width() >= needed.width() && contents.height() >= needed.height(),
                 qPrintable(QStringLiteral("text needs %1x%2, button leaves %3x%4")
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(contents.width())
                                .arg(contents.height())));
    }

    void noSetlistShowsNothing()
    {
        QStandardItemModel model(0, 0);
        HoverButtonTableView view;
        prepare(view, &model);
        // No columns means no setlist: Add track to setlist stays hidden and the add slot emits
        // nothing.
        QVERIFY(button(view, "Add track to setlist")->isHidden());

        QSignalSpy add(&view, &HoverButtonTableView::rowToAdd);
        QMetaObject::invokeMethod(&view, "onButtonAddClicked");
        QCOMPARE(add.count(), 0);
    }

    void disabledViewShowsNoAddTrack()
    {
        QStandardItemModel filled(2, 5);
        QStandardItemModel empty(0, 5);
        HoverButtonTableView view;
        prepare(view, &filled);

        // The view is disabled first and then given an empty model; the button must stay hidden
        // while the view is disabled.
        view.setEnabled(false);
        view.setModel(&empty);
        QVERIFY(button(view, "Add track to setlist")->isHidden());

        view.setEnabled(true);
        // Enabling the view alone brings the button back, with no mouse move and no model change.
        QVERIFY(button(view, "Add track to setlist")->isVisible());

        // The window sets the model first and disables the view afterwards.
        view.setEnabled(false);
        QVERIFY(button(view, "Add track to setlist")->isHidden());
        // A leave event must not show the button again while the view is disabled.
        leave(view);
        QVERIFY(button(view, "Add track to setlist")->isHidden());
    }

    void repeatedModelDoesNotPileUpConnections()
    {
        CountingModel model(0, 3);
        HoverButtonTableView view;
        prepare(view, &model);
        // Counts are taken after the first setModel: the view must hold exactly one connection
        // more than a plain QTableView on the same signals.
        const int resetReceivers = model.receiverCount(SIGNAL(modelReset()));
        const int insertReceivers =
            model.receiverCount(SIGNAL(rowsInserted(QModelIndex, int, int)));
        // The plain view's own connections, for the same sequence, are the baseline.
        CountingModel plainModel(0, 3);
        QTableView plain;
        plain.setModel(&plainModel);
        const int plainReset = plainModel.receiverCount(SIGNAL(modelReset()));
        const int plainInsert =
            plainModel.receiverCount(SIGNAL(rowsInserted(QModelIndex, int, int)));
        QCOMPARE(resetReceivers, plainReset + 1);
        QCOMPARE(insertReceivers, plainInsert + 1);

        QStandardItemModel other(1, 1);
        // Both views go through the same sequence: another model, then their own model twice, so
        // setting a model again must not add a second connection.
        for (QAbstractItemView *v :
             {static_cast<QAbstractItemView *>(&view), static_cast<QAbstractItemView *>(&plain)}) {
            v->setModel(&other);
            v->setModel(v == &view ? static_cast<QAbstractItemModel *>(&model) : &plainModel);
            v->setModel(v == &view ? static_cast<QAbstractItemModel *>(&model) : &plainModel);
        }
        QCOMPARE(model.receiverCount(SIGNAL(modelReset())),
                 plainModel.receiverCount(SIGNAL(modelReset())) + 1);
        QCOMPARE(model.receiverCount(SIGNAL(rowsInserted(QModelIndex, int, int))),
                 plainModel.receiverCount(SIGNAL(rowsInserted(QModelIndex, int, int))) + 1);
        QCOMPARE(model.receiverCount(SIGNAL(rowsRemoved(QModelIndex, int, int))),
                 plainModel.receiverCount(SIGNAL(rowsRemoved(QModelIndex, int, int))) + 1);

        // The remaining connection still works: inserting a row hides Add track to setlist and
        // removing it shows the button again.
        QPushButton *addTrack = button(view, "Add track to setlist");
        QVERIFY(addTrack->isVisible());
        model.insertRow(0);
        QVERIFY(addTrack->isHidden());
        model.removeRow(0);
        QVERIFY(addTrack->isVisible());
    }
};

QTEST_MAIN(TestHoverButtonTableView)
#include "tst_hoverbuttontableview.moc"
