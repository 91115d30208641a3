/*
 * Shows one bank of four pads as an editable table with pad properties down the rows and pads
 * across the columns. Each cell looks up its pad at list position start plus column, and the row
 * picks the field. The three function rows turn stored feature ids into names with the current
 * mode and back. A custom feature also carries that press's MIDI message in parentheses, which
 * setData parses back. setRange, resetData and onParametersChanged all do a full model reset, so
 * views read every cell again from the shared pad list.
 */
#include "kestilpadmodel.h"

#include "utils.h"

namespace {

// A function row's entry in pad::midiInNote: short, double, long press.
int noteEntry(int row)
{
    // Maps the three function rows onto indexes 0 to 2: RowShortFunction 1 gives 0,
    // RowDoubleFunction 2 gives 1, RowLongFunction 3 gives 2.
    return row - KestilPadModel::RowShortFunction;
}

// Returns a reference so setData can write the id in place. Any row other than short or double,
// including non-function rows, lands on long_fct, so callers must check the row first.
qint32 &functionId(pad &p, int row)
{
    switch (row) {
    case KestilPadModel::RowShortFunction:
        return p.short_fct;
    case KestilPadModel::RowDoubleFunction:
        return p.double_fct;
    default:
        return p.long_fct;
    }
}

qint32 functionId(const pad &p, int row)
{
    // The const overload reuses the mutable one and only reads through the reference it gets back.
    return functionId(const_cast<pad &>(p), row);
}

} // namespace

KestilPadModel::KestilPadModel(QList<pad> &pads, int start, int end, KestilData::KESTIL_MODE mode,
                               QObject *parent)
    : QAbstractTableModel(parent), mode(mode), pads(pads), start(start), end(end)
{}

// A cell has no children: counting rows under it would make every cell the root of an endless
// tree for any view or proxy that walks the model.
int KestilPadModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ROW_COUNT;
}

int KestilPadModel::columnCount(const QModelIndex &parent) const
{
    // Always four columns, even when the list holds fewer pads past start; padAt then returns null
    // for those columns, and their cells stay empty.
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

pad *KestilPadModel::padAt(const QModelIndex &index)
{
    // Delegating to the const overload keeps the validity, owner and bounds checks in one place.
    if (!std::as_const(*this).padAt(index))
        return nullptr;
    // The non-const access detaches a list shared with a copy, so the copy stays as it was.
    return &pads[start + index.column()];
}

const pad *KestilPadModel::padAt(const QModelIndex &index) const
{
    // An index made by another model is refused, since its column would point into a different
    // list.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    // Computed in 64 bits so start plus column cannot overflow. For example, start 12 and column 3
    // give position 15, which needs a list of at least 16 pads.
    const qint64 position = qint64(start) + index.column();
    if (position < 0 || position >= pads.size())
        return nullptr;
    return &pads.at(position);
}

QVariant KestilPadModel::data(const QModelIndex &index, int role) const
{
    const pad *p = padAt(index);
    if (!p)
        return {};
    // Alignment is answered for every cell that has a pad, before the role filter below turns away
    // all other roles.
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};

    const int row = index.row();
    switch (row) {
    case RowName:
        return p->name;
    case RowShortFunction:
    case RowDoubleFunction:
    case RowLongFunction: {
        // When the id maps to the custom feature, the cell shows the name followed by that press's
        // stored message in parentheses. setData finds this suffix again through contains.
        QString name = KestilData::findFeatureName(mode, functionId(*p, row));
        if (name == CUSTOM_MIDI_FEATURE_NAME)
            name += QLatin1Char('(') + serializeMidiStatusMessage(p->midiInNote[noteEntry(row)]) +
                    QLatin1Char(')');
        return name;
    }
    case RowMidiInTrigger:
        return serializeMidiStatusMessage(p->midiInTrig);
    case RowColor:
        return p->color;
    default:
        return {};
    }
}

bool KestilPadModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    pad *p = padAt(index);
    if (!p || (role != Qt::DisplayRole && role != Qt::EditRole))
        return false;

    const int row = index.row();
    const QString text = value.toString();
    if (row == RowName) {
        p->name = text;
    } else if (isFunctionRow(row)) {
        functionId(*p, row) = KestilData::findFeatureId(mode, text);
        // Changing away from custom keeps the old message, so choosing custom again restores it.
        if (text.contains(CUSTOM_MIDI_FEATURE_NAME))
            p->midiInNote[noteEntry(row)] = deserializeMidiStatusMessage(text);
    } else if (row == RowMidiInTrigger) {
        p->midiInTrig = deserializeMidiStatusMessage(text);
    } else if (row == RowColor) {
        // A colour value that is not a number becomes 0.
        p->color = value.toInt();
    } else {
        return false;
    }
    // Only the edited cell is announced; no other cell depends on it.
    emit dataChanged(index, index);
    return true;
}

QVariant KestilPadModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical) {
        switch (section) {
        case RowName:
            return QStringLiteral("Name");
        case RowShortFunction:
            return QStringLiteral("Short Function");
        case RowDoubleFunction:
            return QStringLiteral("Double Function");
        case RowLongFunction:
            return QStringLiteral("Long Function");
        case RowMidiInTrigger:
            return QStringLiteral("MIDI In Trigger");
        case RowColor:
            return QStringLiteral("Color");
        default:
            return {};
        }
    }
    // Horizontal labels count columns from 1 whatever start is, so column 0 always reads "Pad 1".
    if (section >= 0 && section < COLUMN_COUNT)
        return QStringLiteral("Pad %1").arg(section + 1);
    return {};
}

Qt::ItemFlags KestilPadModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is marked editable, including cells with no pad behind them; setData
    // refuses those.
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void KestilPadModel::setRange(int start, int end)
{
    // A full reset, because every column now stands for a different pad.
    beginResetModel();
    this->start = start;
    this->end = end;
    endResetModel();
}

void KestilPadModel::resetData()
{
    // An empty reset: nothing changes in the model, but views drop their cached cells and read all
    // of them again.
    beginResetModel();
    endResetModel();
}

void KestilPadModel::onParametersChanged()
{
    resetData();
}
