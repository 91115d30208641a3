/*
 * Shows five named device parameters as the rows of a name/value table, reading and writing
 * straight into the referenced ConfigParams. data() and setData() both choose the parameter by row
 * through the Row enum, so names, values and writes stay aligned. Rows after RowMidiIn give empty
 * cells and refuse writes. resetData() swaps in a whole new set of parameters, while
 * onParametersChanged() only tells views to read the values again.
 */
#include "kestilconfigmodel.h"

namespace {

// Rows 5 to 8 are reserved and stay empty.
constexpr int configRowCount = 9;
constexpr int configColumnCount = 2;
constexpr int nameColumn = 0;
constexpr int valueColumn = 1;

// The order of the enum is the order of the table; parameterName, data and setData all follow it.
enum Row { RowDisplayMode, RowTheme, RowBrightness, RowMode, RowMidiIn };

QString parameterName(int row)
{
    switch (row) {
    case RowDisplayMode:
        return QStringLiteral("Alt Display");
    case RowTheme:
        return QStringLiteral("Theme");
    case RowBrightness:
        return QStringLiteral("Brightness");
    case RowMode:
        return QStringLiteral("Mode");
    case RowMidiIn:
        return QStringLiteral("MIDI In Status");
    default:
        return {};
    }
}

} // namespace

KestilConfigModel::KestilConfigModel(ConfigParams &config, QObject *parent)
    : QAbstractTableModel(parent), configParams(config)
{}

// A cell has no children: counting rows under it too would make every cell the root of an
// endless tree for any view or proxy that walks the model.
int KestilConfigModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : configRowCount;
}

int KestilConfigModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : configColumnCount;
}

QVariant KestilConfigModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    if (index.column() == nameColumn) {
        const QString name = parameterName(index.row());
        // Reserved rows have no name and give an invalid QVariant, so the cell stays blank.
        return name.isEmpty() ? QVariant() : QVariant(name);
    }
    switch (index.row()) {
    case RowDisplayMode:
        return configParams.displayMode;
    case RowTheme:
        return configParams.theme;
    case RowBrightness:
        return configParams.brightness;
    case RowMode:
        return configParams.mode;
    case RowMidiIn:
        // MIDI In is shown as the word True or False, while the other rows show their numbers.
        return configParams.midiIn ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return {};
    }
}

bool KestilConfigModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // The row names the parameter; either column writes it.
    switch (index.row()) {
    case RowDisplayMode:
        // toUInt gives 0 for a value that does not convert.
        configParams.displayMode = value.toUInt();
        break;
    case RowTheme:
        configParams.theme = value.toUInt();
        break;
    case RowBrightness:
        configParams.brightness = value.toUInt();
        break;
    case RowMode:
        configParams.mode = value.toUInt();
        break;
    case RowMidiIn:
        configParams.midiIn = value.toBool();
        break;
    default:
        // Reserved rows refuse the write and emit nothing.
        return false;
    }
    emit dataChanged(index, index);
    return true;
}

QVariant KestilConfigModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    // Any section other than the first is labelled "Value".
    return section == nameColumn ? QStringLiteral("Parameter") : QStringLiteral("Value");
}

Qt::ItemFlags KestilConfigModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell reports editable, including the name column and the reserved rows.
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void KestilConfigModel::resetData(const ConfigParams &params)
{
    // The reset makes views drop their indexes and read everything again after the copy.
    beginResetModel();
    configParams = params;
    endResetModel();
}

void KestilConfigModel::onParametersChanged()
{
    // Covers rows 0 to 8 of the value column, reserved rows included.
    emit dataChanged(index(0, valueColumn), index(configRowCount - 1, valueColumn));
}
