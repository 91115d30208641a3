/*
 * Chooses an editor for each pad-table row: a validated, length-limited line edit for the name, a
 * colour combo, a function combo whose entries depend on mode, and a plain label for the MIDI In
 * trigger. setEditorData and setModelData map each editor back to its model row; a custom function
 * and the trigger both go through MidiNoteDialog and are stored as serialized MIDI text. The
 * trigger takes its own path. editorEvent opens the dialog on a mouse release, keeps the result in
 * triggerMessage and marks the cell in acceptedTriggerCell. It then calls setModelData with no
 * editor, which writes only for the marked cell and clears the mark. Other rows fall back to the
 * standard delegate.
 */
#include "kestilpaddelegate.h"

#include "comboboxcolordelegate.h"
#include "fieldtextvalidator.h"
#include "kestilpadmodel.h"
#include "midinotedialog.h"
#include "utils.h"

#include <QComboBox>
#include <QDebug>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>

namespace {

// What a function box commits when it has no entry, or its dialog gave no message.
const QString kNoFunction = QStringLiteral("NONE");

// Ableton and Reaper each have their own list; any other mode gets the general list.
const QStringList &functionNames(KestilData::KESTIL_MODE mode)
{
    switch (mode) {
    case KestilData::MODE_ABLETON:
        return AbltMenuFeatureNames;
    case KestilData::MODE_REAPER:
        return ReaperMenuFeatureNames;
    default:
        return OtherMenuFeatureNames;
    }
}

} // namespace

KestilPadDelegate::KestilPadDelegate(KestilData::KESTIL_MODE mode, QObject *parent)
    : QStyledItemDelegate(parent), mode(mode)
{}

void KestilPadDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const
{
    if (index.row() != KestilPadModel::RowColor) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    // Without a model, the bar is painted in colour 0.
    const int color = index.model() ? index.data(Qt::DisplayRole).toInt() : 0;
    ComboBoxColorDelegate::paintColorBar(painter, option.rect, color);
}

QWidget *KestilPadDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const int row = index.row();
    if (row == KestilPadModel::RowName) {
        auto *edit = new QLineEdit(parent);
        edit->setMaxLength(NAME_MAX_LENGTH);
        // The validator is parented to the edit, so it is deleted together with the editor.
        edit->setValidator(new FieldTextValidator(edit));
        return edit;
    }
    if (row == KestilPadModel::RowMidiInTrigger)
        return new QLabel(parent);
    if (row == KestilPadModel::RowColor) {
        auto *combo = new QComboBox(parent);
        // Only the first OFFERED_COLOR_COUNT (9) colour names are offered, so a combo index is the
        // colour value itself.
        combo->addItems(Colors_toString.mid(0, OFFERED_COLOR_COUNT));
        combo->setItemDelegate(new ComboBoxColorDelegate(combo));
        return combo;
    }
    if (KestilPadModel::isFunctionRow(row)) {
        auto *combo = new QComboBox(parent);
        combo->setFixedWidth(FUNCTION_EDITOR_WIDTH);
        combo->addItems(functionNames(mode));
        return combo;
    }
    return QStyledItemDelegate::createEditor(parent, option, index);
}

void KestilPadDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const int row = index.row();
    if (row == KestilPadModel::RowName) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(index.data(Qt::EditRole).toString());
    } else if (row == KestilPadModel::RowMidiInTrigger) {
        // Edited through the dialog only.
    } else if (row == KestilPadModel::RowColor) {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const int color = index.data(Qt::EditRole).toInt();
            // A colour the box does not offer, say 12 with nine entries, leaves no selection (-1),
            // and setModelData then keeps the colour unchanged.
            combo->setCurrentIndex(color >= 0 && color < combo->count() ? color : -1);
        }
    } else if (KestilPadModel::isFunctionRow(row)) {
        if (auto *combo = qobject_cast<QComboBox *>(editor)) {
            const QString text = index.data(Qt::EditRole).toString();
            // A stored custom function reads as the custom name followed by its message in
            // brackets, so it is matched by containment and selects the last entry of the list.
            // Any other text that matches nothing leaves no selection.
            if (text.contains(CUSTOM_MIDI_FEATURE_NAME))
                combo->setCurrentIndex(combo->count() - 1);
            else
                combo->setCurrentIndex(
                    combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
        }
    } else {
        QStyledItemDelegate::setEditorData(editor, index);
    }
}

void KestilPadDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const
{
    const int row = index.row();
    if (row == KestilPadModel::RowName) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            // A name read from a file may already hold the field end; it never goes back out.
            model->setData(index, FieldTextValidator::stripped(edit->text()), Qt::EditRole);
        }
    } else if (row == KestilPadModel::RowMidiInTrigger) {
        // Only the cell just accepted in the dialog is written; a commit from the view's label
        // editor, or a call for any other trigger cell, does nothing.
        if (!acceptedTriggerCell.isValid() || acceptedTriggerCell != index)
            return;
        // The mark is cleared before writing, so a later commit cannot reuse the same message.
        acceptedTriggerCell = QPersistentModelIndex();
        model->setData(index, serializeMidiStatusMessage(triggerMessage), Qt::EditRole);
    } else if (row == KestilPadModel::RowColor) {
        auto *combo = qobject_cast<QComboBox *>(editor);
        // A box opened on a colour it does not offer has no entry: keep the colour as it is.
        if (combo && combo->currentIndex() >= 0)
            model->setData(index, combo->currentIndex(), Qt::EditRole);
    } else if (KestilPadModel::isFunctionRow(row)) {
        setFunctionData(editor, model, index);
    } else {
        QStyledItemDelegate::setModelData(editor, model, index);
    }
}

void KestilPadDelegate::setFunctionData(QWidget *editor, QAbstractItemModel *model,
                                        const QModelIndex &index) const
{
    auto *combo = qobject_cast<QComboBox *>(editor);
    if (!combo)
        return;
    QString text = combo->currentText();
    if (text == CUSTOM_MIDI_FEATURE_NAME) {
        // The dialog opens on the cell's current text.
        MidiNoteDialog dialog(index.data(Qt::DisplayRole).toString(), false, nullptr);
        // Cancel leaves the cell as it was: the custom message already stored stays intact.
        if (dialog.exec() != QDialog::Accepted)
            return;
        midiStatusMessage message;
        message.note = dialog.getNoteValue();
        message.channel = dialog.getChannelValue();
        message.value = dialog.getCCValue();
        message.cc = dialog.getStatusMessage();
        // A custom function is always stored as active, while the trigger takes its active flag
        // from the dialog.
        message.active = 1;
        // The text is built in the same form that setEditorData recognises by containment.
        text = CUSTOM_MIDI_FEATURE_NAME + QStringLiteral(" (") +
               serializeMidiStatusMessage(message) + QLatin1Char(')');
    }
    // A box with no current entry commits NONE.
    if (text.isEmpty())
        text = kNoFunction;
    model->setData(index, text, Qt::EditRole);
}

void KestilPadDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    QRect rect = option.rect;
    // A function box keeps its fixed width and may reach beyond the cell. Said here as well: a
    // style sheet's minimum width for combo boxes replaces the fixed one, and the cell's narrower
    // rectangle would then cut the function names.
    if (KestilPadModel::isFunctionRow(index.row()))
        rect.setWidth(FUNCTION_EDITOR_WIDTH);
    // Every row other than the function rows fills its cell exactly.
    editor->setGeometry(rect);
}

bool KestilPadDelegate::editorEvent(QEvent *event, QAbstractItemModel *model,
                                    const QStyleOptionViewItem &option, const QModelIndex &index)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        index.row() == KestilPadModel::RowMidiInTrigger) {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        // Only a release inside the cell's rectangle opens the dialog; other events go to the
        // default handling.
        if (option.rect.contains(mouse->position().toPoint())) {
            const QString current = index.data(Qt::DisplayRole).toString();
            MidiNoteDialog dialog(current, true, nullptr);
            qDebug() << current;
            if (dialog.exec() == QDialog::Accepted) {
                triggerMessage.note = dialog.getNoteValue();
                triggerMessage.channel = dialog.getChannelValue();
                triggerMessage.value = dialog.getCCValue();
                triggerMessage.cc = dialog.getStatusMessage();
                triggerMessage.active = dialog.getActiveStatus();
                acceptedTriggerCell = index;
                // No editor is passed, because the trigger branch reads triggerMessage instead.
                setModelData(nullptr, model, index);
            }
            // The release is consumed even on cancel, so the view does not start its own editing
            // from it.
            return true;
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}

QVariant KestilPadDelegate::getValue(const QModelIndex &index) const
{
    // Returns the cell's edit value as text, whatever type the model stores.
    return QVariant(index.data(Qt::EditRole).toString());
}
