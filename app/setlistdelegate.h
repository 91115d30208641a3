#pragma once

#include "kestildata.h"

#include <QStyledItemDelegate>

// Editors of the keyboard setlist table. In the numbered modes column 1 is not edited: a row
// that gets a name gets the smallest free number.
class SetlistDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    SetlistDelegate(bool readOnly, Modes mode, QObject *parent = nullptr);

    int maxFromColumn(const QAbstractItemModel *model, int excludedRow, int column) const;
    QVariant getValue(const QModelIndex &index) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

signals:
    // A cell was written through one of this delegate's editors.
    void dataChanged();

public slots:
    void onDataChange(const QModelIndex &topLeft, const QModelIndex &bottomRight);

private:
    bool readOnly;
    Modes mode;
};
