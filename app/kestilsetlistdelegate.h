#pragma once

#include "kestildata.h"

#include <QStyledItemDelegate>

// Editors of the setlist table: lengths, validators and ranges per column, texts in upper case,
// lengths edited as mm:ss and stored as seconds.
class KestilSetlistDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit KestilSetlistDelegate(QObject *parent = nullptr);

    void setMode(KestilData::KESTIL_MODE mode);
    QString timeDisplay(const QVariant &value) const;

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

private:
    KestilData::KESTIL_MODE mode = KestilData::MODE_ABLETON;
};
