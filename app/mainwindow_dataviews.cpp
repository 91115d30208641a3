#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "choicedialog.h"
#include "kestil.h"
#include "kestilpaddelegate.h"
#include "kestilpadmodel.h"
#include "kestilsetlistdelegate.h"
#include "kestilsetlistmodel.h"
#include "setlistdialog.h"
#include "windowfunctions.h"

#include <QDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalBlocker>

#include <memory>

namespace {
// A new setlist is refused once this many exist, a duplicate once duplicateLimit exist: the
// device holds ten, and a duplicate must leave room for one more new setlist.
constexpr int newSetlistLimit = 9;
constexpr int duplicateLimit = 8;

const QString transferTitle = QStringLiteral("Select information to transfer");
const QString transferSetlistsText = QStringLiteral("Setlists");
const QString transferPadsText = QStringLiteral("Pads");
const QString transferConfigText = QStringLiteral("Config");

const QString notTransferredTitle = QStringLiteral("Not transferred");
const QString notTransferredText = QStringLiteral("<p align='center'>%1</p>");
const QString notTransferredLine = QStringLiteral("%1: %2");
const QString notConnectedReason = QStringLiteral("the Kestil is not connected.");
const QString incompatibleReason =
    QStringLiteral("the Kestil firmware version is not compatible with the Configurator.");
const QString stillReadingReason =
    QStringLiteral("still being read from the Kestil, try again in a moment.");

const QString interruptedTitle = QStringLiteral("Transfer incomplete");
const QString interruptedText =
    QStringLiteral("<p align='center'>The transfer to the Kestil did not complete: the Kestil "
                   "stopped answering.<br>What was not fully written stays on the Kestil as it "
                   "was before.<br>Check the connection, then transfer again.</p>");

// The delegates' mode for a setlist type; a type the device invents counts as no mode.
KestilData::KESTIL_MODE setlistMode(int type)
{
    return type >= KestilData::MODE_ABLETON && type <= KestilData::UNKNOWN_MODE
               ? KestilData::KESTIL_MODE(type)
               : KestilData::UNKNOWN_MODE;
}

// A tab shows "&" as a shortcut marker; a setlist name shows as typed.
QString tabText(const QString &name)
{
    QString text = name;
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Both setlist tables show the setlist of the current tab, edited with that setlist's type.
void showSetlistOfTab(MainWindow &window)
{
    const int index = window.ui->tabWidget_setlist->currentIndex();
    window.kestilSetlistModel->setIndex(index);
    window.virtualSetlistModel->setIndex(index);
    if (index < window.currentData->setlists.size()) {
        const KestilData::KESTIL_MODE mode =
            setlistMode(window.currentData->setlists.at(index).type);
        window.kestilSetlistDelegate->setMode(mode);
        window.virtualSetlistDelegate->setMode(mode);
    }
}

// Gives a view another model. The view makes a selection model for each model and leaves the
// old one to its caller.
void setViewModel(QAbstractItemView *view, QAbstractItemModel *model)
{
    if (view->model() == model)
        return;
    QItemSelectionModel *old = view->selectionModel();
    view->setModel(model);
    delete old;
}
} // namespace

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

// Shows the computer-side data (editable) or the device's data (read-only).
void MainWindow::onClick_switchDataMode()
{
    const bool computer = sender() == ui->push_switchToComputer;
    dataMode = computer ? 0 : 1;
    currentData = computer ? virtualKestilData : kestilData;
    currentKestil = computer ? virtualKestil : kestil;
    currentSetlistModel = computer ? virtualSetlistModel : kestilSetlistModel;
    setViewModel(ui->tableView_pads, computer ? virtualPadModel : kestilPadModel);
    ui->tableView_pads->setItemDelegate(computer ? virtualPadDelegate : kestilPadDelegate);
    // The setlist delegate stays the computer side's: both carry the same mode.
    setViewModel(ui->tableView_setlist, currentSetlistModel);

    onSetlistTabChanged();
    onSetlistChanged();
    onPadTabChanged();
    updateUX();
}

// Asks what to copy, then copies it from the side on show to the other one.
void MainWindow::onClick_transfer()
{
    const std::unique_ptr<ChoiceDialog> dialog(ChoiceDialog::informationDialog(
        transferTitle, {{transferSetlistsText}, {transferPadsText}, {transferConfigText}},
        styleSheet));
    if (dialog->exec() != QDialog::Accepted)
        return;
    const QList<bool> chosen = dialog->states();

    // The device may have gone, or begun a read, while the question was open: only a part the
    // device can take, or holds in full, is copied, and every other chosen part is told.
    const bool toDevice = dataMode == 0;
    const QString unavailable = deviceUnavailableReason();
    const struct
    {
        const QString &label;
        bool read;
    } parts[] = {{transferSetlistsText, kestil->setlistsRead},
                 {transferPadsText, kestil->padsRead},
                 {transferConfigText, kestil->configRead}};
    QList<bool> copied;
    QStringList refusals;
    for (int i = 0; i < int(std::size(parts)); ++i) {
        QString reason;
        if (chosen.value(i)) {
            reason = unavailable;
            if (reason.isEmpty() && !toDevice && !parts[i].read)
                reason = stillReadingReason;
            if (!reason.isEmpty())
                refusals.append(notTransferredLine.arg(escaped(parts[i].label), reason));
        }
        copied.append(chosen.value(i) && reason.isEmpty());
    }

    Kestil *source = toDevice ? virtualKestil : kestil;
    Kestil *destination = toDevice ? kestil : virtualKestil;
    if (copied.at(0))
        destination->transferSetlist(source->data->setlists);
    if (copied.at(1))
        destination->transferPads(source->data->pads);
    if (copied.at(2))
        destination->transferConfiguration(source->data->config);
    // Either way the two sides now hold the same parts.
    markComputerSideSaved(copied.at(0), copied.at(1), copied.at(2));
    if (toDevice)
        sentToDevice = copied;

    if (!refusals.isEmpty())
        popMessageBox(notTransferredTitle,
                      notTransferredText.arg(refusals.join(QStringLiteral("<br>"))),
                      QMessageBox::Warning, QMessageBox::Ok);
}

QString MainWindow::deviceUnavailableReason() const
{
    if (!deviceConnected())
        return notConnectedReason;
    if (deviceCompatible())
        return {};
    // A device that has not told its version yet is still being read.
    return kestilData->firmwareVersion > lastUnretrievedFirmware ? incompatibleReason
                                                                 : stillReadingReason;
}

// Posted: the device object reports this from inside its queue handling.
void MainWindow::onTransferInterrupted()
{
    // The device did not take what was sent: the computer side is again the only copy.
    if (sentToDevice.value(0))
        keptSetlists.reset();
    if (sentToDevice.value(1))
        keptPads.reset();
    if (sentToDevice.value(2))
        keptConfig.reset();
    QMetaObject::invokeMethod(
        this,
        [this] {
            popMessageBox(interruptedTitle, interruptedText, QMessageBox::Warning, QMessageBox::Ok);
        },
        Qt::QueuedConnection);
}

// Rebuilds the setlist tabs from the side on show. A change of the other side leaves them
// alone; each side remembers the tab it showed.
void MainWindow::onSetlistChanged()
{
    Kestil *shown = currentKestil;
    const QList<setlist> setlists = shown->data->setlists;
    if (sender() != shown && prevKestilPointer == shown) {
        updateUX();
        return;
    }

    QTabWidget *tabs = ui->tabWidget_setlist;
    (shown == kestil ? prevKestilIndex : prevVirtualIndex) = tabs->currentIndex();
    {
        // Every tab removed or added moves the current tab; the table follows the tab it ends
        // on once, not each step (a whole refresh per step stalls the window during a read).
        const QSignalBlocker quiet(tabs);
        while (tabs->count() > 0) {
            QWidget *page = tabs->widget(0);
            tabs->removeTab(0);
            delete page;
        }
        for (const setlist &list : setlists) {
            const int tab = tabs->addTab(new QWidget, tabText(list.name));
            tabs->setTabIcon(tab, setlistTabIcon(list.type));
        }
        prevKestilPointer = shown;

        const int remembered = shown == virtualKestil ? prevVirtualIndex : prevKestilIndex;
        if (remembered < tabs->count())
            tabs->setCurrentIndex(remembered);
    }
    if (tabs->currentIndex() >= 0)
        showSetlistOfTab(*this);
    updateUX();
}

// Decoding a logo costs more than the rest of a tab: each type's icon is made once.
QIcon MainWindow::setlistTabIcon(int type)
{
    auto found = setlistTabIcons.find(type);
    if (found == setlistTabIcons.end())
        found = setlistTabIcons.insert(type, QIcon(modeLogo(type)));
    return found.value();
}

void MainWindow::onSetlistTabChanged()
{
    if (ui->tabWidget_setlist->currentIndex() < 0)
        return;
    showSetlistOfTab(*this);
    updateUX();
}

void MainWindow::onClick_newSetlist()
{
    QList<setlist> setlists = currentData->setlists;
    setlist proposal;
    proposal.type = KestilData::MODE_ABLETON;
    proposal.name = QStringLiteral("SL0%1").arg(ui->tabWidget_setlist->count() + 1);
    if (setlists.size() > newSetlistLimit)
        return;

    SetlistDialog dialog(proposal, false, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (dialog.typeCombo->currentIndex() >= 0)
        proposal.type = dialog.typeCombo->currentIndex();
    proposal.name = dialog.nameEdit->text();
    setlists.append(proposal);
    currentKestil->transferSetlist(setlists);
}

void MainWindow::onClick_tabUpdateSetlist(int index)
{
    if (dataMode != 0 || index < 0 || index >= currentData->setlists.size())
        return;
    const setlist original = currentData->setlists.at(index);
    QList<setlist> setlists = currentData->setlists;

    SetlistDialog dialog(original, true, this);
    switch (dialog.exec()) {
    case QDialog::Accepted: {
        setlist edited = original;
        // The dialog offers no bank type: a bank setlist with no entry chosen stays a bank.
        if (dialog.typeCombo->currentIndex() >= 0)
            edited.type = dialog.typeCombo->currentIndex();
        edited.name = dialog.nameEdit->text();
        setlists[index] = edited;
        break;
    }
    case SetlistDialog::RESULT_DELETE:
        setlists.removeAt(index);
        break;
    case SetlistDialog::RESULT_DUPLICATE:
        if (setlists.size() > duplicateLimit)
            return;
        setlists.append(original);
        break;
    default:
        return;
    }
    currentKestil->transferSetlist(setlists);
}

void MainWindow::onClick_pushUpdateSetlist()
{
    const int index = ui->tabWidget_setlist->currentIndex();
    if (index >= 0)
        onClick_tabUpdateSetlist(index);
}

// Moves the selected track by one row, with the selection, on the computer side.
void MainWindow::moveSelectedTrack(int step)
{
    QItemSelectionModel *selection = ui->tableView_setlist->selectionModel();
    if (dataMode != 0 || !selection || !selection->hasSelection())
        return;
    const QModelIndexList selected = selection->selectedIndexes();
    if (selected.isEmpty())
        return;
    const int row = selected.first().row();
    const int column = selected.first().column();
    const int target = row + step;
    if (target < 0 || target >= virtualSetlistModel->rowCount())
        return;
    virtualSetlistModel->swapRows(row, target);
    selection->setCurrentIndex(virtualSetlistModel->index(target, column),
                               QItemSelectionModel::ClearAndSelect);
}

void MainWindow::onClick_moveUp()
{
    moveSelectedTrack(-1);
}

void MainWindow::onClick_moveDown()
{
    moveSelectedTrack(1);
}

void MainWindow::onSetlistRowChanged()
{
    moveArrowsUXUpdate();
}

// The arrows show in the computer view for a setlist with tracks to reorder.
void MainWindow::moveArrowsUXUpdate()
{
    const int index = ui->tabWidget_setlist->currentIndex();
    const bool reorderable = index >= 0 && index < currentData->setlists.size() &&
                             currentData->setlists.at(index).tracks.size() > 1;
    ui->push_moveDown->setVisible(reorderable && dataMode == 0);
    ui->push_moveUp->setVisible(reorderable && dataMode == 0);
}

// The mode tab and the bank tab choose the four pads both pad tables show.
void MainWindow::onPadTabChanged()
{
    // A new mode starts on its first bank; that change comes back here.
    if (sender() == ui->tabWidget_pad)
        ui->tabWidget_pad_2->setCurrentIndex(0);
    const int modeIndex = ui->tabWidget_pad->currentIndex();
    const int bank = ui->tabWidget_pad_2->currentIndex();
    const int first = modeIndex * KestilData::PADS_PER_MODE + bank * KestilData::PADS_PER_BANK;
    const auto mode = KestilData::KESTIL_MODE(modeIndex);
    // The mode first: the reset makes the views read every cell through it.
    kestilPadModel->mode = mode;
    kestilPadModel->setRange(first, first + KestilData::PADS_PER_BANK);
    kestilPadDelegate->mode = mode;
    virtualPadDelegate->mode = mode;
    virtualPadModel->mode = mode;
    virtualPadModel->setRange(first, first + KestilData::PADS_PER_BANK);
}
