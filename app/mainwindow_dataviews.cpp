#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "kestil.h"

#include <QHeaderView>

// Stores the configuration widgets into the computer-side parameters; the device view is
// read-only.
void MainWindow::onParamChange(QVariant value)
{
    Q_UNUSED(value);
    if (dataMode != 0 || showingParams)
        return;
    virtualKestil->transferConfiguration(paramsFromWidgets(virtualKestilData->config));
}

// The widgets as they stand, except that a widget still showing what the refresh made of a
// stored value it cannot show (a combo index outside its list, a brightness beyond the spin
// box's range, a theme other than 0 or 1) leaves that stored value as it is.
ConfigParams MainWindow::paramsFromWidgets(const ConfigParams &stored) const
{
    ConfigParams params = stored;
    const auto fromCombo = [](const QComboBox *combo, quint32 storedValue) {
        const int index = combo->currentIndex();
        return index < 0 || index == shownIndex(combo, storedValue) ? storedValue : quint32(index);
    };
    params.displayMode = fromCombo(ui->combo_altDisplay, stored.displayMode);
    params.mode = fromCombo(ui->combo_mode, stored.mode);
    const int brightness = ui->spinbox_brightness->value();
    const qint64 shownBrightness =
        qBound(qint64(ui->spinbox_brightness->minimum()), qint64(stored.brightness),
               qint64(ui->spinbox_brightness->maximum()));
    if (brightness != shownBrightness)
        params.brightness = quint32(brightness);
    const bool day = ui->radio_day->isChecked();
    if (day != (stored.theme != 0))
        params.theme = day ? 1 : 0;
    params.midiIn = ui->check_midiIn->isChecked();
    return params;
}

void MainWindow::setTableViewColumnWidth()
{
    QHeaderView *pads = ui->tableView_pads->horizontalHeader();
    pads->setSectionResizeMode(QHeaderView::Fixed);
    for (int column = 0; column < 4; ++column)
        pads->resizeSection(column, PAD_COLUMN_SIZE);
    QHeaderView *setlists = ui->tableView_setlist->horizontalHeader();
    setlists->setSectionResizeMode(QHeaderView::Fixed);
    for (int column = 0; column < int(std::size(SETLIST_COLUMN_SIZES)); ++column)
        setlists->resizeSection(column, SETLIST_COLUMN_SIZES[column]);
}

void MainWindow::onClick_switchDataMode() {}
void MainWindow::onClick_transfer() {}
void MainWindow::onSetlistChanged() {}
void MainWindow::onSetlistTabChanged() {}
void MainWindow::onClick_newSetlist() {}
void MainWindow::onClick_tabUpdateSetlist(int index)
{
    Q_UNUSED(index);
}
void MainWindow::onClick_pushUpdateSetlist() {}
void MainWindow::onClick_moveUp() {}
void MainWindow::onClick_moveDown() {}
void MainWindow::onSetlistRowChanged() {}
void MainWindow::moveArrowsUXUpdate() {}
void MainWindow::onPadTabChanged() {}
