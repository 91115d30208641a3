#include "comboboxcolordelegate.h"

#include "kestildata.h"

#include <QPainter>

namespace {
constexpr int barInset = 2;
constexpr int barHalfHeight = 2;
} // namespace

ComboBoxColorDelegate::ComboBoxColorDelegate(QObject *parent) : QStyledItemDelegate(parent) {}

void ComboBoxColorDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    // The list holds the colours in COLORS order, so the row is the colour value.
    paintColorBar(painter, option.rect, index.row());
}

QRect ComboBoxColorDelegate::colorBarRect(const QRect &cell)
{
    const int middle = cell.top() + cell.height() / 2;
    return QRect(QPoint(cell.left() + barInset, middle - barHalfHeight),
                 QPoint(cell.right() - barInset, middle + barHalfHeight));
}

void ComboBoxColorDelegate::paintColorBar(QPainter *painter, const QRect &cell, int color)
{
    // A cell 4 pixels wide or less leaves no columns for the bar; the painter would turn the
    // inverted rectangle round and paint beside the cell.
    const QRect bar = colorBarRect(cell);
    if (bar.isEmpty())
        return;
    painter->fillRect(bar, colorFromTable(color));
}
