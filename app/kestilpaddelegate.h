#pragma once

#include "kestildata.h"

#include <QPersistentModelIndex>
#include <QStyledItemDelegate>

// Editors of the pad table: a short line edit for the name, a function list per press, a colour
// list, and the MIDI message dialog for a custom function and for the MIDI In trigger (opened
// by a click on the trigger cell). Paints the colour row as a bar.
class KestilPadDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit KestilPadDelegate(KestilData::KESTIL_MODE mode, QObject *parent = nullptr);

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Opens the trigger dialog on a click in a MIDI In Trigger cell.
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;

    QVariant getValue(const QModelIndex &index) const;

    // Chooses the function list offered; the window sets it with the mode tab.
    KestilData::KESTIL_MODE mode;
    // The MIDI In trigger last accepted in the message dialog.
    midiStatusMessage triggerMessage;

    static constexpr int NAME_MAX_LENGTH = 6;
    static constexpr int FUNCTION_EDITOR_WIDTH = 190;
    static constexpr int OFFERED_COLOR_COUNT = 9;

private:
    void setFunctionData(QWidget *editor, QAbstractItemModel *model,
                         const QModelIndex &index) const;

    // The trigger cell whose dialog was just accepted. Only that cell takes triggerMessage:
    // the view's own editor on a trigger cell must not copy another pad's trigger into it.
    mutable QPersistentModelIndex acceptedTriggerCell;
};
