/*
 * Presents one setlist of a list owned elsewhere as a table of tracks. The setlist is looked up by
 * index at each access, and the setlistTaken flag records whether one was there when last taken.
 * The setlist's type picks five columns or two. It also picks whether column 0 shows the row
 * position or the track's note. Adding, removing, switching and outside changes each run a full
 * model reset that ends in endReset. endReset trims the list to the type's track limit and emits
 * rowNumberChanged. Types without track details renumber their notes after each insertion or
 * removal.
 */
#include "kestilsetlistmodel.h"

namespace {
// Setlists of the logic type hold at most 20 tracks; every other type holds up to 120.
constexpr int LOGIC_TRACK_LIMIT = 20;
constexpr int TRACK_LIMIT = 120;

constexpr int FULL_COLUMN_COUNT = 5;
constexpr int SHORT_COLUMN_COUNT = 2;

// Built once on first use. The position of each title matches the Column enum, so headerData picks
// a title by section.
const QStringList &columnTitles()
{
    static const QStringList titles = {QStringLiteral("#"), QStringLiteral("Name"),
                                       QStringLiteral("BPM"), QStringLiteral("Key"),
                                       QStringLiteral("Length")};
    return titles;
}
} // namespace

KestilSetlistModel::KestilSetlistModel(QList<setlist> &setlists, int index, QObject *parent)
    : QAbstractTableModel(parent), setlistIndex(index), setlists(setlists)
{
    takeSetlist();
}

int KestilSetlistModel::trackLimit(int type)
{
    return type == MODES_LOGIC ? LOGIC_TRACK_LIMIT : TRACK_LIMIT;
}

void KestilSetlistModel::takeSetlist()
{
    // False when the index is out of range, which leaves the table with no rows and no columns.
    setlistTaken = setlistIndex >= 0 && setlistIndex < setlists.size();
}

setlist *KestilSetlistModel::currentSetlist()
{
    // The range is checked again because the list can shrink after the setlist was taken.
    if (!setlistTaken || setlistIndex < 0 || setlistIndex >= setlists.size())
        return nullptr;
    return &setlists[setlistIndex];
}

const setlist *KestilSetlistModel::currentSetlist() const
{
    if (!setlistTaken || setlistIndex < 0 || setlistIndex >= setlists.size())
        return nullptr;
    return &setlists.at(setlistIndex);
}

const track *KestilSetlistModel::trackAt(int row) const
{
    const setlist *shown = currentSetlist();
    if (!shown || row < 0 || row >= shown->tracks.size())
        return nullptr;
    return &shown->tracks.at(row);
}

// A table: cells have no children, or views and testers would see an endless tree.
int KestilSetlistModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const setlist *shown = currentSetlist();
    return shown ? int(shown->tracks.size()) : 0;
}

int KestilSetlistModel::columnCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    const setlist *shown = currentSetlist();
    if (!shown)
        return 0;
    // Five columns with track details, otherwise only number and name.
    return setlistHasTrackDetails(shown->type) ? FULL_COLUMN_COUNT : SHORT_COLUMN_COUNT;
}

QVariant KestilSetlistModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const track *t = trackAt(index.row());
    // Columns past the count for this type give no value, even for a valid track.
    if (!t || index.column() >= columnCount())
        return {};

    const bool full = setlistHasTrackDetails(currentSetlist()->type);
    switch (index.column()) {
    case COLUMN_NUMBER:
        // With track details the number is the 0-based row. Otherwise it is the stored note, which
        // renumberNotes keeps at 1, 2, 3 and so on.
        return full ? index.row() : int(t->note);
    case COLUMN_NAME:
        return t->name;
    case COLUMN_BPM:
        return t->bpm;
    case COLUMN_KEY:
        return t->key;
    case COLUMN_LENGTH:
        return t->length;
    }
    return {};
}

bool KestilSetlistModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only the edit role writes; the delegate and swapRows both use it.
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    setlist *shown = currentSetlist();
    if (!shown || index.row() < 0 || index.row() >= shown->tracks.size())
        return false;

    track &t = shown->tracks[index.row()];
    // Every column is stored as text: a tempo of 120 becomes "120", and a length of 205 seconds
    // becomes "205".
    const QString text = value.toString();
    if (setlistHasTrackDetails(shown->type)) {
        switch (index.column()) {
        case COLUMN_NAME:
            t.name = text;
            break;
        case COLUMN_BPM:
            t.bpm = text;
            break;
        case COLUMN_KEY:
            t.key = text;
            break;
        case COLUMN_LENGTH:
            t.length = text;
            break;
        default:
            return false;
        }
    } else if (index.column() == COLUMN_NAME) {
        t.name = text;
    } else {
        return false;
    }
    // An empty role list tells views that every role of the cell may have changed.
    emit dataChanged(index, index, {});
    return true;
}

QVariant KestilSetlistModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || !currentSetlist())
        return {};
    if (section < 0 || section >= columnCount())
        return {};
    return columnTitles().at(section);
}

Qt::ItemFlags KestilSetlistModel::flags(const QModelIndex &index) const
{
    // Starts from the base flags, which enable a valid index; the number column is never made
    // editable.
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (!index.isValid() || !currentSetlist())
        return result;
    result |= Qt::ItemIsSelectable;
    if (index.column() != COLUMN_NUMBER)
        result |= Qt::ItemIsEditable;
    return result;
}

void KestilSetlistModel::checkSetlistSize()
{
    setlist *shown = currentSetlist();
    if (!shown)
        return;
    const int limit = trackLimit(shown->type);
    // Keeps the first tracks up to the limit. For example, 121 tracks in a setlist limited to 120
    // lose the last one.
    if (shown->tracks.size() > limit)
        shown->tracks.resize(limit);
}

void KestilSetlistModel::endReset()
{
    // Trimming comes before endResetModel, so views never see more tracks than the limit.
    checkSetlistSize();
    endResetModel();
    emit rowNumberChanged();
}

void KestilSetlistModel::resetData()
{
    beginResetModel();
    endReset();
}

void KestilSetlistModel::setIndex(int index)
{
    // An index past the end is still accepted; takeSetlist then marks nothing as taken, and the
    // table shows empty.
    if (index < 0)
        return;
    beginResetModel();
    setlistIndex = index;
    takeSetlist();
    endReset();
}

void KestilSetlistModel::onParametersChanged()
{
    beginResetModel();
    // Taken again because an outside change can add or remove setlists around the index.
    takeSetlist();
    endReset();
}

// Notes of the positional types follow the order of the tracks.
void KestilSetlistModel::renumberNotes()
{
    setlist *shown = currentSetlist();
    if (!shown || setlistHasTrackDetails(shown->type))
        return;
    // Notes start at 1. The track limits keep them well below the 255 a quint8 can hold.
    for (int i = 0; i < shown->tracks.size(); ++i)
        shown->tracks[i].note = quint8(i + 1);
}

void KestilSetlistModel::onAddTrack(int row)
{
    setlist *shown = currentSetlist();
    // Row -1 is allowed and inserts at position 0; the last row inserts at the end.
    if (!shown || row < -1 || row >= shown->tracks.size())
        return;
    beginResetModel();
    // The new track goes below the given row.
    shown->tracks.insert(row + 1, track{});
    renumberNotes();
    // A full setlist loses its last track rather than growing past its limit.
    endReset();
}

void KestilSetlistModel::onRemoveTrack(int row)
{
    setlist *shown = currentSetlist();
    if (!shown || row < 0 || row >= shown->tracks.size())
        return;
    beginResetModel();
    shown->tracks.removeAt(row);
    renumberNotes();
    endReset();
}

void KestilSetlistModel::swapRows(int a, int b)
{
    // An empty table or equal rows return before anything changes.
    const int rows = rowCount();
    if (a < 0 || b < 0 || a >= rows || b >= rows || a == b)
        return;
    const int lastColumn = columnCount() - 1;
    // Column 0 stays: it is the row number, or a note that belongs to the position.
    for (int c = 1; c <= lastColumn; ++c) {
        const QModelIndex first = index(a, c);
        const QModelIndex second = index(b, c);
        // Values go through data and setData. Tempo, key and length are kept as text, so they come
        // back as the same text.
        const QVariant firstValue = data(first, Qt::DisplayRole);
        const QVariant secondValue = data(second, Qt::DisplayRole);
        setData(first, secondValue, Qt::EditRole);
        setData(second, firstValue, Qt::EditRole);
    }
    // Each setData above announces only its own cell; these two announce both whole rows, column 0
    // included.
    emit dataChanged(index(a, 0), index(a, lastColumn));
    emit dataChanged(index(b, 0), index(b, lastColumn));
}
