#include "tableview.h"

#include "customscrollbar.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QScrollBar>
#include <algorithm>

TableView::TableView(Modes mode, QWidget *parent) : QTableView(parent), mode(mode)
{
    // Number columns are filled by the delegate; the keys leave them alone.
    skippedColumns = setlistHasTrackDetails(mode) ? QList<int>{0, 1, 2, 3} : QList<int>{1};
    setVerticalScrollBar(new CustomScrollBar(Qt::Vertical, this));
}

void TableView::dataChangedFromKeyPress()
{
    if (!model())
        return;
    const int row = currentIndex().row();
    emit dataChangedInView(model()->index(row, 0), model()->index(row, model()->columnCount() - 1));
}

QModelIndexList TableView::workingSet() const
{
    QModelIndexList cells;
    if (!selectionModel())
        return cells;
    for (const QModelIndex &index : selectionModel()->selectedIndexes())
        if (!skippedColumns.contains(index.column()))
            cells.append(index);
    return cells;
}

void TableView::copyCells(const QModelIndexList &cells)
{
    QModelIndexList sorted = cells;
    std::sort(sorted.begin(), sorted.end(), [](const QModelIndex &a, const QModelIndex &b) {
        return a.row() != b.row() ? a.row() < b.row() : a.column() < b.column();
    });
    copiedCells.clear();
    if (sorted.isEmpty())
        return;
    const QModelIndex anchor = sorted.first();
    for (const QModelIndex &cell : sorted)
        copiedCells.append({cell.row() - anchor.row(), cell.column() - anchor.column(),
                            QPersistentModelIndex(cell)});
}

void TableView::pasteCells()
{
    const QModelIndex origin = currentIndex();
    if (copiedCells.isEmpty() || !model() || !origin.isValid())
        return;
    // Read every value before writing any, so that a paste overlapping its own source writes
    // the cells as they were, not values it has just pasted.
    QList<QPair<QPersistentModelIndex, QVariant>> writes;
    for (const CopiedCell &cell : copiedCells) {
        // A copied cell whose row has gone since the copy has nothing left to give.
        if (!cell.source.isValid())
            continue;
        const QModelIndex target =
            model()->index(origin.row() + cell.rowOffset, origin.column() + cell.columnOffset);
        if (target.isValid())
            writes.append({target, cell.source.data(Qt::DisplayRole)});
    }
    for (const auto &[target, value] : writes)
        if (target.isValid())
            model()->setData(target, value, Qt::EditRole);
    dataChangedFromKeyPress();
}

void TableView::clearCells(const QModelIndexList &cells)
{
    // Each write may make the model reset; hold the cells so they follow or drop out.
    QList<QPersistentModelIndex> held(cells.cbegin(), cells.cend());
    for (const QPersistentModelIndex &cell : held) {
        if (!cell.isValid())
            continue;
        model()->setData(cell, QString(), Qt::EditRole);
        // In the numbered modes a row without a name has no number either.
        if (!setlistHasTrackDetails(mode) && cell.isValid() && cell.column() == 0)
            model()->setData(model()->index(cell.row(), 1, cell.parent()), QString(), Qt::EditRole);
        dataChangedFromKeyPress();
    }
}

void TableView::moveCurrent(int rowStep, int columnStep)
{
    const QModelIndex current = currentIndex();
    if (!model() || !current.isValid())
        return;
    const QModelIndex next =
        model()->index(current.row() + rowStep, current.column() + columnStep, current.parent());
    if (next.isValid())
        setCurrentIndex(next);
}

void TableView::keyPressEvent(QKeyEvent *event)
{
    // The base view would move the current cell on Tab as well, which would skip a column.
    if (event->key() == Qt::Key_Tab && event->modifiers() == Qt::NoModifier) {
        moveCurrent(0, 1);
        event->accept();
        return;
    }

    QTableView::keyPressEvent(event);
    if (!model())
        return;

    const QModelIndexList cells = workingSet();
    const bool control = event->modifiers() & Qt::ControlModifier;
    const int key = event->key();

    if (control && key == Qt::Key_C) {
        copyCells(cells);
    } else if (control && key == Qt::Key_V) {
        pasteCells();
    } else if (key == Qt::Key_Delete || key == Qt::Key_Backspace) {
        if (!cells.isEmpty())
            clearCells(cells);
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (state() != QAbstractItemView::EditingState) {
            moveCurrent(1, 0);
            event->accept();
        }
    }
}

void TableView::contextMenuEvent(QContextMenuEvent *event)
{
    if (horizontalScrollBar()->underMouse() || verticalScrollBar()->underMouse()) {
        event->ignore();
        return;
    }
    QAbstractScrollArea::contextMenuEvent(event);
}
