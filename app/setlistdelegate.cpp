/*
 * Item delegate of the setlist table, whose editors depend on the mode. With track details it
 * edits a name, a BPM, a MIDI value and a percent in columns 0 to 3. Otherwise it edits only the
 * name in column 0, and column 1 holds a number that the delegate assigns. setModelData writes an
 * editor back and emits dataChanged; onDataChange, fed with changed ranges, keeps each row's
 * number in step with its name.
 */
#include "setlistdelegate.h"

#include "fieldtextvalidator.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QSet>
#include <QSpinBox>

namespace {
// Limits of the editors built in createEditor: the spin boxes clamp to them, and the percent
// validator rejects values outside them.
constexpr int NAME_MAX_LENGTH = 38;
constexpr int BPM_MINIMUM = 40;
constexpr int BPM_MAXIMUM = 200;
constexpr int MIDI_VALUE_MINIMUM = 0;
constexpr int MIDI_VALUE_MAXIMUM = 127;
constexpr int PERCENT_MAX_LENGTH = 4;
constexpr int PERCENT_MINIMUM = 0;
constexpr int PERCENT_MAXIMUM = 100;

QLineEdit *nameEditor(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(NAME_MAX_LENGTH);
    edit->setValidator(new FieldTextValidator(edit));
    return edit;
}

QSpinBox *spinEditor(QWidget *parent, int minimum, int maximum)
{
    auto *spin = new QSpinBox(parent);
    spin->setRange(minimum, maximum);
    return spin;
}

// A cell is blank when it holds no value or its text is empty; a number 0 reads as "0" and is not
// blank.
bool isBlank(const QVariant &value)
{
    return !value.isValid() || value.toString().isEmpty();
}
} // namespace

SetlistDelegate::SetlistDelegate(bool readOnly, Modes mode, QObject *parent)
    : QStyledItemDelegate(parent), readOnly(readOnly), mode(mode)
{
    setObjectName(QStringLiteral("setlistDelegate"));
}

// Returns the smallest positive number that no row but excludedRow holds in the column, so a row
// being renumbered does not count its own old number. Example: other rows hold 1, 2 and 4, giving
// 3; with no model, or no other rows, the result is 1.
int SetlistDelegate::maxFromColumn(const QAbstractItemModel *model, int excludedRow,
                                   int column) const
{
    QSet<int> taken;
    if (model) {
        for (int row = 0; row < model->rowCount(); ++row) {
            if (row == excludedRow)
                continue;
            const QVariant value = model->index(row, column).data(Qt::DisplayRole);
            if (value.isValid())
                taken.insert(value.toInt());
        }
    }
    // The smallest free number, so that numbers freed by cleared rows are given out again.
    int number = 1;
    while (taken.contains(number))
        ++number;
    return number;
}

// Value of a cell typed by column: with track details BPM is an int and columns 0, 2 and 3 are
// strings; without them columns 0 and 1 are strings; any other column gives 0.
QVariant SetlistDelegate::getValue(const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    const int column = index.column();
    if (setlistHasTrackDetails(mode)) {
        if (column == 1)
            return value.toInt();
        if (column == 0 || column == 2 || column == 3)
            return value.toString();
    } else if (column == 0 || column == 1) {
        return value.toString();
    }
    return 0;
}

void SetlistDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                            const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    if (index.column() != 0)
        opt.displayAlignment = Qt::AlignCenter;
    QStyledItemDelegate::paint(painter, opt, index);
}

QWidget *SetlistDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                       const QModelIndex &index) const
{
    // A read-only delegate creates no editor, so no cell can be edited.
    if (readOnly)
        return nullptr;
    const int column = index.column();
    if (!setlistHasTrackDetails(mode))
        return column == 0 ? nameEditor(parent) : nullptr;

    switch (column) {
    case 0:
        return nameEditor(parent);
    case 1:
        return spinEditor(parent, BPM_MINIMUM, BPM_MAXIMUM);
    case 2:
        return spinEditor(parent, MIDI_VALUE_MINIMUM, MIDI_VALUE_MAXIMUM);
    // Percent is text of at most four characters with an integer validator from 0 to 100, not a
    // spin box.
    case 3: {
        auto *edit = new QLineEdit(parent);
        edit->setMaxLength(PERCENT_MAX_LENGTH);
        edit->setValidator(new QIntValidator(PERCENT_MINIMUM, PERCENT_MAXIMUM, edit));
        return edit;
    }
    default:
        return nullptr;
    }
}

void SetlistDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QVariant value = index.data(Qt::EditRole);
    const int column = index.column();
    if (setlistHasTrackDetails(mode)) {
        if (column == 1 || column == 2) {
            if (auto *spin = qobject_cast<QSpinBox *>(editor))
                spin->setValue(value.toInt());
        } else if (column == 0 || column == 3) {
            if (auto *edit = qobject_cast<QLineEdit *>(editor))
                edit->setText(value.toString());
        }
    } else if (column == 0) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(value.toString());
    }
}

void SetlistDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                   const QModelIndex &index) const
{
    const int column = index.column();
    if (setlistHasTrackDetails(mode)) {
        if (column == 1 || column == 2) {
            if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
                // Commits text typed but not yet parsed, so the value written is the one the user
                // sees.
                spin->interpretText();
                model->setData(index, spin->value(), Qt::EditRole);
            }
        } else if (column == 0 || column == 3) {
            if (auto *edit = qobject_cast<QLineEdit *>(editor))
                model->setData(index, edit->text(), Qt::EditRole);
        }
    } else if (column == 0) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            const int row = index.row();
            // After the name is written, column 1 gets the smallest number free in the other rows.
            // Example: with others at 1 and 3, a row that held 2 gets 2 again.
            model->setData(index, edit->text(), Qt::EditRole);
            const QModelIndex number = model->index(row, 1);
            if (number.isValid())
                model->setData(number, maxFromColumn(model, row, 1), Qt::EditRole);
        }
    }
    // The override is const, so the cast is needed to emit; the signal fires after every commit,
    // even when no editor type matched.
    emit const_cast<SetlistDelegate *>(this)->dataChanged();
}

void SetlistDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                           const QModelIndex &) const
{
    editor->setGeometry(option.rect);
}

void SetlistDelegate::onDataChange(const QModelIndex &topLeft, const QModelIndex &bottomRight)
{
    if (!topLeft.isValid() || !bottomRight.isValid() || topLeft.row() > bottomRight.row())
        return;
    auto *model = const_cast<QAbstractItemModel *>(topLeft.model());
    bool written = false;
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        const QModelIndex number = model->index(row, 1);
        if (!number.isValid())
            continue;
        // A blank name clears the number; a named row without one gets the smallest number free in
        // the other rows.
        if (isBlank(model->index(row, 0).data(Qt::DisplayRole))) {
            model->setData(number, QString(), Qt::EditRole);
            written = true;
        } else if (isBlank(number.data(Qt::DisplayRole))) {
            model->setData(number, maxFromColumn(model, row, 1), Qt::EditRole);
            written = true;
        }
    }
    // The signal goes out only when a number was actually written, not for every range reported.
    if (written)
        emit dataChanged();
}
