#pragma once

#include "kestildata.h"

#include <QAbstractTableModel>

// The device parameters of one data set as a two-column table of names and values. It caches
// nothing: every read goes to the referenced parameters, which must outlive the model.
class KestilConfigModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    KestilConfigModel(ConfigParams &config, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Replaces all the parameters inside a model reset.
    void resetData(const ConfigParams &params);

public slots:
    // The parameters changed underneath: views read the value column again.
    void onParametersChanged();

private:
    ConfigParams &configParams;
};
