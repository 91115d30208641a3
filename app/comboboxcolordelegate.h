#pragma once

#include <QStyledItemDelegate>

// Draws each entry of the pad colour list as a bar of its colour, without text or highlight.
class ComboBoxColorDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit ComboBoxColorDelegate(QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;

    // The bar a colour is shown as: 5 pixels high, 2 pixels in from each side of the cell,
    // centred on its vertical middle.
    static QRect colorBarRect(const QRect &cell);
    // Fills the bar of the cell with the display colour of a pad colour value; values outside
    // the colour table get the table's neutral colour.
    static void paintColorBar(QPainter *painter, const QRect &cell, int color);
};
