#pragma once

#include "kestildata.h"

#include <QAbstractTableModel>

// One setlist of a data set as a table of tracks; the columns follow the setlist's type.
// Edits, insertions, removals and swaps change the data set's own list in place.
class KestilSetlistModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // Types with track details show all five columns, the others the first two.
    enum Column { COLUMN_NUMBER = 0, COLUMN_NAME, COLUMN_BPM, COLUMN_KEY, COLUMN_LENGTH };

    KestilSetlistModel(QList<setlist> &setlists, int index, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    void setIndex(int index);
    void swapRows(int a, int b);
    void checkSetlistSize();
    void resetData();

    // Most tracks a setlist of this type may hold.
    static int trackLimit(int type);

signals:
    void rowNumberChanged();

public slots:
    void onParametersChanged();
    void onAddTrack(int row);
    void onRemoveTrack(int row);

private:
    // The shown setlist, looked up at each access: the owning device object empties and refills
    // the list during a read and announces only the end, so no pointer into it may be kept.
    setlist *currentSetlist();
    const setlist *currentSetlist() const;
    const track *trackAt(int row) const;
    void takeSetlist();
    void renumberNotes();
    void endReset();

    int setlistIndex;
    QList<setlist> &setlists;
    // Whether a setlist was found at setlistIndex when it was last taken.
    bool setlistTaken = false;
};
