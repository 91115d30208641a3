// The colour list's entries: one colour bar per row, nothing else.
#include "comboboxcolordelegate.h"
#include "kestildata.h"

#include <QImage>
#include <QPainter>
#include <QStringListModel>
#include <QTest>

class TestComboBoxColorDelegate : public QObject
{
    Q_OBJECT

private slots:
    void barGeometry_data();
    void barGeometry();
    void paintsRowColourOnly_data();
    void paintsRowColourOnly();
    void narrowCellPaintsNoBar_data();
    void narrowCellPaintsNoBar();
};

void TestComboBoxColorDelegate::barGeometry_data()
{
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<QRect>("bar");
    // Left L, right R, top T, height H: columns L+2..R-2, rows M-2..M+2, M = T + H/2.
    QTest::newRow("odd height") << QRect(10, 10, 60, 21) << QRect(QPoint(12, 18), QPoint(67, 22));
    // Even height: M = 0 + 30/2 = 15, so rows 13 to 17; R = 124, so columns 2 to 122.
    QTest::newRow("even height") << QRect(0, 0, 125, 30) << QRect(QPoint(2, 13), QPoint(122, 17));
    // Offset cell: L 250, R 374, T 90 and H 31 give M = 90 + 15 = 105, so columns 252 to 372 and
    // rows 103 to 107; the bar follows the cell's position, not the origin.
    QTest::newRow("offset cell") << QRect(250, 90, 125, 31)
                                 << QRect(QPoint(252, 103), QPoint(372, 107));
}

void TestComboBoxColorDelegate::barGeometry()
{
    QFETCH(QRect, cell);
    QFETCH(QRect, bar);
    QCOMPARE(ComboBoxColorDelegate::colorBarRect(cell), bar);
}

void TestComboBoxColorDelegate::paintsRowColourOnly_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QColor>("expected");
    // Rows 0, 2 and 8 of the first nine colour names, each with the exact colour its bar must be
    // painted in.
    QTest::newRow("blue") << 0 << QColor(100, 149, 237);
    QTest::newRow("green") << 2 << QColor(144, 238, 144);
    QTest::newRow("black") << 8 << QColor(105, 105, 105);
}

void TestComboBoxColorDelegate::paintsRowColourOnly()
{
    QFETCH(int, row);
    QFETCH(QColor, expected);
    // The model holds the first nine entries of Colors_toString; the delegate gets the row only
    // through the index it is given.
    QStringListModel names(Colors_toString.mid(0, 9));
    ComboBoxColorDelegate delegate;
    const QColor background(9, 8, 7);
    QImage image(50, 20, QImage::Format_ARGB32);
    image.fill(background);
    const QRect cell(5, 2, 40, 16);
    {
        // The painter lives in its own scope, so painting has ended before any pixel is read.
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = cell;
        // Selected, hovered and enabled together, so any highlight or hover drawing would show up
        // as a pixel outside the bar.
        option.state = QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_Enabled;
        delegate.paint(&painter, option, names.index(row));
    }
    // For the cell at 5,2 of 40 by 16: L 5, R 44, M = 2 + 8 = 10, so the bar covers columns 7 to
    // 42 and rows 8 to 12; every pixel there must be the row's colour and every other pixel the
    // untouched background.
    const QRect bar = ComboBoxColorDelegate::colorBarRect(cell);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor want = bar.contains(x, y) ? expected : background;
            QVERIFY2(image.pixelColor(x, y) == want,
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
}

void TestComboBoxColorDelegate::narrowCellPaintsNoBar_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("paintedColumns");
    // Columns L+2 to R-2: none left once the cell is 4 pixels wide or less.
    QTest::newRow("1 wide") << 1 << 0;
    // For width w the bar runs from L + 2 to L + w - 3, which is w - 4 columns; at 1 wide with L
    // 10 that is columns 12 to 8, a bar turned inside out that must paint nothing.
    QTest::newRow("2 wide") << 2 << 0;
    QTest::newRow("3 wide") << 3 << 0;
    QTest::newRow("4 wide") << 4 << 0;
    QTest::newRow("5 wide") << 5 << 1;
    QTest::newRow("6 wide") << 6 << 2;
}

void TestComboBoxColorDelegate::narrowCellPaintsNoBar()
{
    QFETCH(int, width);
    QFETCH(int, paintedColumns);
    QStringListModel names(Colors_toString.mid(0, 9));
    ComboBoxColorDelegate delegate;
    const QColor background(9, 8, 7);
    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(background);
    // The cell starts at x 10 in a 30-wide image, so anything drawn outside the cell lands on
    // background that must stay untouched.
    const QRect cell(10, 2, width, 16);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = cell;
        // Row 1 with a default option, so no selection or hover state is set.
        delegate.paint(&painter, option, names.index(1));
    }
    // Counted by hand: a bar turned inside out must not be painted, least of all over the
    // neighbouring cells.
    const int middle = cell.top() + cell.height() / 2;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // With the cell's top at 2 and height 16, middle is 10, so painted pixels may only lie
            // in rows 8 to 12 and in columns 12 to 11 + paintedColumns.
            const bool inBar = x >= cell.left() + 2 && x < cell.left() + 2 + paintedColumns &&
                               y >= middle - 2 && y <= middle + 2;
            const QColor want = inBar ? QColor(205, 92, 92) : background;
            QVERIFY2(image.pixelColor(x, y) == want,
                     qPrintable(QStringLiteral("pixel %1,%2").arg(x).arg(y)));
        }
}

QTEST_MAIN(TestComboBoxColorDelegate)
#include "tst_comboboxcolordelegate.moc"
