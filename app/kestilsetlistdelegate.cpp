/*
 * Supplies the editors and painting of the setlist table. The mode set through setMode decides the
 * editors. Track-detail modes edit name, tempo, key and length, each with its own widget and
 * limits. Other modes edit only the name. Names and keys are committed in upper case. Lengths are
 * stored as seconds, and shown and typed as mm:ss, with timeDisplay, setEditorData and
 * setModelData converting between the two. paint draws the length column's text itself and centres
 * every column but the name.
 */
#include "kestilsetlistdelegate.h"

#include "kestilsetlistmodel.h"

#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QSpinBox>

namespace {
// Name length when the mode has track details; SHORT_NAME_MAX_LENGTH applies to the other modes.
constexpr int FULL_NAME_MAX_LENGTH = 40;
constexpr int SHORT_NAME_MAX_LENGTH = 38;
constexpr int KEY_MAX_LENGTH = 3;
constexpr int LENGTH_MAX_LENGTH = 4;
constexpr int BPM_MAXIMUM = 255;
// The tempo spin box accepts 40 to 255 beats per minute.
constexpr int BPM_MINIMUM = 40;
constexpr int SECONDS_PER_MINUTE = 60;
const QString LENGTH_INPUT_MASK = QStringLiteral("99:99");

// Track texts keep to the characters the device shows; that also keeps out the field end "<".
const QString NAME_AND_KEY_PATTERN = QStringLiteral("[A-Za-z0-9\\(\\)\\[\\]#&+/\\s]+");

// The validator is parented to the line edit, so it is deleted together with the editor.
QLineEdit *textEditor(QWidget *parent, int maxLength)
{
    auto *edit = new QLineEdit(parent);
    edit->setMaxLength(maxLength);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(NAME_AND_KEY_PATTERN), edit));
    return edit;
}
} // namespace

KestilSetlistDelegate::KestilSetlistDelegate(QObject *parent) : QStyledItemDelegate(parent)
{
    setObjectName(QStringLiteral("KestilSetlistDelegate"));
}

// The editors follow this mode, not the type of the setlist the model shows, so the caller must
// keep the two in step.
void KestilSetlistDelegate::setMode(KestilData::KESTIL_MODE newMode)
{
    mode = newMode;
}

QString KestilSetlistDelegate::timeDisplay(const QVariant &value) const
{
    // Minutes are not wrapped into hours. For example, 245 gives "04:05", 3600 gives "60:00", and
    // 6000 gives "100:00", because the width of 2 only pads and never cuts.
    const int seconds = value.toInt();
    return QStringLiteral("%1:%2")
        .arg(seconds / SECONDS_PER_MINUTE, 2, 10, QLatin1Char('0'))
        .arg(seconds % SECONDS_PER_MINUTE, 2, 10, QLatin1Char('0'));
}

void KestilSetlistDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                  const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);

    if (index.column() == KestilSetlistModel::COLUMN_LENGTH) {
        // The length column gets only its text, drawn straight with the painter; the style's own
        // painting of the cell is skipped for it.
        painter->drawText(opt.rect, Qt::AlignCenter, timeDisplay(index.data(Qt::DisplayRole)));
        return;
    }
    if (index.column() != KestilSetlistModel::COLUMN_NAME)
        opt.displayAlignment = Qt::AlignCenter;
    QStyledItemDelegate::paint(painter, opt, index);
}

QWidget *KestilSetlistDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                             const QModelIndex &index) const
{
    // Without track details only the name column gets an editor. A null editor from createEditor
    // means the view does not open one for the cell.
    if (!setlistHasTrackDetails(mode))
        return index.column() == KestilSetlistModel::COLUMN_NAME
                   ? textEditor(parent, SHORT_NAME_MAX_LENGTH)
                   : nullptr;

    switch (index.column()) {
    case KestilSetlistModel::COLUMN_NAME:
        return textEditor(parent, FULL_NAME_MAX_LENGTH);
    case KestilSetlistModel::COLUMN_BPM: {
        auto *spin = new QSpinBox(parent);
        spin->setMaximum(BPM_MAXIMUM);
        spin->setMinimum(BPM_MINIMUM);
        return spin;
    }
    case KestilSetlistModel::COLUMN_KEY:
        return textEditor(parent, KEY_MAX_LENGTH);
    case KestilSetlistModel::COLUMN_LENGTH: {
        auto *edit = new QLineEdit(parent);
        edit->setMaxLength(LENGTH_MAX_LENGTH);
        edit->setInputMask(LENGTH_INPUT_MASK);
        return edit;
    }
    default:
        return nullptr;
    }
}

void KestilSetlistDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // Reads the edit role, which the setlist model answers with the same value as the display
    // role.
    const QVariant value = index.model()->data(index, Qt::EditRole);
    const int column = index.column();

    if (!setlistHasTrackDetails(mode)) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor);
            edit && column == KestilSetlistModel::COLUMN_NAME)
            edit->setText(value.toString());
        return;
    }
    if (column == KestilSetlistModel::COLUMN_NAME || column == KestilSetlistModel::COLUMN_KEY) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            edit->setText(value.toString());
    } else if (column == KestilSetlistModel::COLUMN_BPM) {
        // An empty or non-numeric tempo gives 0, which the spin box raises to its minimum.
        if (auto *spin = qobject_cast<QSpinBox *>(editor))
            spin->setValue(value.toInt());
    } else if (column == KestilSetlistModel::COLUMN_LENGTH) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            const int seconds = value.toInt();
            // The same mm:ss form that timeDisplay paints, so the editor opens showing what the
            // cell showed.
            edit->setText(QString::asprintf("%02d:%02d", seconds / SECONDS_PER_MINUTE,
                                            seconds % SECONDS_PER_MINUTE));
        }
    }
}

void KestilSetlistDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                         const QModelIndex &index) const
{
    const int column = index.column();

    if (!setlistHasTrackDetails(mode)) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor);
            edit && column == KestilSetlistModel::COLUMN_NAME)
            model->setData(index, edit->text().toUpper(), Qt::EditRole);
        return;
    }
    if (column == KestilSetlistModel::COLUMN_NAME || column == KestilSetlistModel::COLUMN_KEY) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor))
            model->setData(index, edit->text().toUpper(), Qt::EditRole);
    } else if (column == KestilSetlistModel::COLUMN_BPM) {
        if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
            // interpretText applies digits that were typed but not yet confirmed, so value()
            // returns them rather than the last accepted value.
            spin->interpretText();
            model->setData(index, spin->value(), Qt::EditRole);
        }
    } else if (column == KestilSetlistModel::COLUMN_LENGTH) {
        if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
            // For example, "03:25" splits into "03" and "25" and is stored as 3 * 60 + 25 = 205
            // seconds.
            const QStringList parts = edit->text().split(QLatin1Char(':'), Qt::KeepEmptyParts);
            // Text without exactly one colon leaves the model unchanged.
            if (parts.size() == 2) {
                // toInt gives 0 for an empty part; seconds above 59 simply carry into minutes.
                const int minutes = parts.at(0).toInt();
                const int seconds = parts.at(1).toInt();
                model->setData(index, minutes * SECONDS_PER_MINUTE + seconds, Qt::EditRole);
            }
        }
    }
}

void KestilSetlistDelegate::updateEditorGeometry(QWidget *editor,
                                                 const QStyleOptionViewItem &option,
                                                 const QModelIndex &) const
{
    // The editor covers exactly the cell being edited.
    editor->setGeometry(option.rect);
}
