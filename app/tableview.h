#pragma once

#include "kestildata.h"

#include <QPersistentModelIndex>
#include <QTableView>

// A setlist table edited from the keyboard: copy, paste and clear of cells, Return moves down
// and Tab moves right.
class TableView : public QTableView
{
    Q_OBJECT
public:
    explicit TableView(Modes mode, QWidget *parent = nullptr);

    void dataChangedFromKeyPress();

signals:
    void dataChangedInView(const QModelIndex &topLeft, const QModelIndex &bottomRight);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    // A copied cell: where it lies relative to the first copied cell, fixed at copy time, and
    // the cell itself, whose value is read at paste time. The index is persistent so that rows
    // removed or a model reset in between never leave it pointing at another cell.
    struct CopiedCell
    {
        int rowOffset;
        int columnOffset;
        QPersistentModelIndex source;
    };

    QModelIndexList workingSet() const;
    void copyCells(const QModelIndexList &cells);
    void pasteCells();
    void clearCells(const QModelIndexList &cells);
    void moveCurrent(int rowStep, int columnStep);

    Modes mode;
    QList<int> skippedColumns;
    QList<CopiedCell> copiedCells;
};
