#pragma once

#include "kestildata.h"

#include <QAbstractTableModel>

// One bank of pads as a transposed table: rows are the pad properties, columns the four pads
// from list position start on. Edits go straight into the data set's own pad list, which must
// outlive the model.
class KestilPadModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Row {
        RowName = 0,
        RowShortFunction = 1,
        RowDoubleFunction = 2,
        RowLongFunction = 3,
        RowMidiInTrigger = 4,
        RowColor = 5,
    };
    static constexpr int ROW_COUNT = 6;
    static constexpr int COLUMN_COUNT = 4;
    // The short, double and long press.
    static constexpr bool isFunctionRow(int row)
    {
        return row >= RowShortFunction && row <= RowLongFunction;
    }

    KestilPadModel(QList<pad> &pads, int start, int end, KestilData::KESTIL_MODE mode,
                   QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Shows the pads from list position start on; end is kept for callers that record it.
    void setRange(int start, int end);
    void resetData();

    // Turns function ids into names and back; the window sets it with the mode tab.
    KestilData::KESTIL_MODE mode;

public slots:
    // The pad list changed underneath: views read every cell again.
    void onParametersChanged();

private:
    // The pad of the index's column, or null when the list holds none there.
    pad *padAt(const QModelIndex &index);
    const pad *padAt(const QModelIndex &index) const;

    QList<pad> &pads;
    qint32 start;
    qint32 end;
};
