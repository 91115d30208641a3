/*
 * Refreshes the main window in one pass from the device state, the data view, the current tab, the
 * loaded firmware and the test counters. It also provides three small queries that the pass relies
 * on. updateUX reads everything it needs into locals first, then sets enablement, visibility,
 * texts and icons across every page. deviceConnected and deviceCompatible work out connection and
 * compatibility from the device object's state and reported firmware version, and shownIndex maps
 * a stored value to a combo index. showingParams is true only while the configuration widgets are
 * being filled from the current data.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "kestil.h"
#include "windowfunctions.h"

#include <QComboBox>
#include <QDebug>

#include <climits>
#include <iterator>

namespace {
// Pairs a resource path for the status icon with the status text. A null icon means no state case
// matched, and the status widgets then keep what they showed before.
struct StatusLook
{
    const char *icon;
    const char *text;
};
} // namespace

// Brings every page into line with the device state, the view, the page, the versions, the
// loaded firmware and the test counters. It keeps nothing between calls.
void MainWindow::updateUX()
{
    const Kestil::KESTIL_STATE state = kestil->state;
    // dataMode 0 is the computer view, and any other value is treated as the device view.
    const bool computerView = dataMode == 0;
    const bool connected = deviceConnected();
    const quint32 firmware = kestilData->firmwareVersion;
    const bool compatible = deviceCompatible();
    const int page = ui->mainwindow_tabwidget->currentIndex();
    // Only these three pages carry the import and export controls, the read-only label and the
    // incompatibility notice.
    const bool dataPage = page == PAGE_SETLISTS || page == PAGE_PADS || page == PAGE_CONFIG;

    // Editing happens on the computer side only.
    for (QWidget *editor :
         {static_cast<QWidget *>(ui->combo_altDisplay), static_cast<QWidget *>(ui->combo_mode),
          static_cast<QWidget *>(ui->radio_day), static_cast<QWidget *>(ui->radio_night),
          static_cast<QWidget *>(ui->spinbox_brightness), static_cast<QWidget *>(ui->check_midiIn),
          static_cast<QWidget *>(ui->tableView_pads),
          static_cast<QWidget *>(ui->tableView_setlist)})
        editor->setEnabled(computerView);
    ui->push_addSetlist->setVisible(computerView);
    // The update button also needs at least one setlist tab to update.
    ui->push_updateSetlist->setVisible(computerView && ui->tabWidget_setlist->count() > 0);

    ui->label_filename->setText(loadedFileName);
    // Flashing needs a loaded file and a device in SPARE or DFU state. MASTER, DFU_WAIT, flashing
    // and disconnected all keep the button disabled.
    ui->push_flash->setEnabled(firmwareLoaded && (state == Kestil::SPARE || state == Kestil::DFU));

    // The bar keeps the last progress report while the flash lasts; it starts from 0 because
    // every refresh outside a flash resets it.
    const bool flashing = state == Kestil::DFU_FLASHING;
    ui->progressBar->setVisible(flashing);
    ui->label_flashPercent->setVisible(flashing);
    ui->label_doNotDisconnect->setVisible(flashing);
    if (!flashing) {
        ui->progressBar->setValue(0);
        ui->label_flashPercent->setText(QStringLiteral("0%"));
    }

    // The page on show decides, not the page buttons: they follow the page only at the end of
    // the refresh, so the button of the page just left may still be checked.
    const bool masterOnUpdatePage = page == PAGE_UPDATE;
    // Starts null so that the default branch leaves the icon and the text as they were.
    StatusLook look{nullptr, nullptr};
    switch (state) {
    case Kestil::MASTER:
        // A master seen from the update page is asked for its second port, and the USB B hint
        // shows only then.
        if (masterOnUpdatePage)
            look = {":/icons/connect_spare.svg", "Connect USB B"};
        else
            look = {":/icons/connected.svg", "Connected"};
        ui->label_connect_usbb->setVisible(masterOnUpdatePage);
        break;
    case Kestil::SPARE:
        look = {":/icons/connected.svg", "Connected"};
        ui->label_connect_usbb->hide();
        break;
    case Kestil::DFU:
        look = {":/icons/connected.svg", "(DFU) Connected"};
        ui->label_connect_usbb->hide();
        break;
    // Neither this case nor DISCONNECTED touches the USB B hint, so it keeps whatever the last
    // refresh set.
    case Kestil::DFU_FLASHING:
        look = {":/icons/warning.svg", "Updating..."};
        qDebug() << "launching progressBar";
        break;
    case Kestil::DISCONNECTED:
        look = {":/icons/not connected.svg", "Disconnected"};
        break;
    case Kestil::DFU_WAIT:
        look = {":/icons/warning.svg", "Entering DFU mode..."};
        ui->label_connect_usbb->hide();
        break;
    default:
        qCritical() << "Kestil connection state unknown";
        break;
    }
    if (look.icon) {
        loadSvg(QString::fromLatin1(look.icon), ui->label_status_connected);
        ui->label_status_connection->setText(QString::fromLatin1(look.text));
    }

    // All five values are taken before the first widget changes, and the changes made here are
    // not stored back: a widget that cannot show a value (an index outside its list, a
    // brightness beyond its range) would otherwise replace it with what it shows.
    const ConfigParams params = currentData->config;
    showingParams = true;
    ui->combo_altDisplay->setCurrentIndex(shownIndex(ui->combo_altDisplay, params.displayMode));
    ui->combo_mode->setCurrentIndex(shownIndex(ui->combo_mode, params.mode));
    // Brightness is unsigned 32-bit, so it is capped at INT_MAX before the int conversion to keep
    // it from turning negative. For example, 3000000000 becomes 2147483647, and the spin box then
    // shows its own maximum.
    ui->spinbox_brightness->setValue(int(qMin<quint32>(params.brightness, INT_MAX)));
    // Theme 0 checks night, and every other theme value checks day.
    ui->radio_day->setChecked(params.theme != 0);
    ui->radio_night->setChecked(params.theme == 0);
    ui->check_midiIn->setChecked(params.midiIn);
    showingParams = false;

    // The device details show only in MASTER or SPARE state, so they hide in every DFU state and
    // when disconnected.
    for (QWidget *info :
         {ui->label_SN, ui->label_datecode, ui->label_FW_version, ui->label_HW_version})
        info->setVisible(connected);
    if (connected) {
        ui->label_SN->setText(QStringLiteral("Serial number: %1").arg(kestilData->serialNumber));
        ui->label_datecode->setText(QStringLiteral("Date code: %1").arg(kestilData->dateCode));
        ui->label_FW_version->setText(QStringLiteral("FW version: %1").arg(firmware));
        ui->label_HW_version->setText(
            QStringLiteral("HW version: %1").arg(kestilData->hardwareVersion));
    }

    // The hardware version is read after the serial number and date code, so both are known.
    // Only a device whose serial the update erased gets the remembered one back: never write
    // 0 over a real serial, nor one device's serial onto another.
    if (connected && kestilData->hardwareVersion != 0 && restoreSerialPending) {
        // Cleared at the first complete read whether or not a restore happens, so each update gets
        // at most one restore attempt.
        restoreSerialPending = false;
        if (savedSerialNumber != 0 && kestilData->serialNumber == 0) {
            kestil->setSerialNumber(savedSerialNumber);
            kestil->setDateCode(savedDateCode);
        }
    }

    moveArrowsUXUpdate();

    // The order must match the tab order, and a page index outside the list keeps the previous
    // title.
    static const char *const titles[] = {"HOME", "UPDATE",        "SETLISTS",
                                         "PADS", "CONFIGURATION", "DEBUG"};
    if (page >= 0 && page < int(std::size(titles)))
        ui->label_top->setText(QString::fromLatin1(titles[page]));
    // The PDF export button is only updated while the setlists page is on show, so elsewhere it
    // keeps its last visibility.
    if (page == PAGE_SETLISTS)
        ui->push_exportSetlistToPDF->setVisible(!currentData->setlists.isEmpty());

    const bool onUpdatePage = page == PAGE_UPDATE;
    // The update page hides the page buttons and the transfer and view-switch controls.
    for (QWidget *bar :
         {static_cast<QWidget *>(ui->push_setlists), static_cast<QWidget *>(ui->push_pads),
          static_cast<QWidget *>(ui->push_configuration),
          static_cast<QWidget *>(ui->push_switchToComputer),
          static_cast<QWidget *>(ui->push_transfer), static_cast<QWidget *>(ui->label_transfer),
          static_cast<QWidget *>(ui->push_switchToKestil)})
        bar->setVisible(!onUpdatePage);

    ui->label_readOnly->setVisible(dataPage && !computerView);
    ui->push_import->setVisible(dataPage && computerView);
    ui->push_export->setVisible(dataPage && computerView);
    ui->label_importExport->setVisible(dataPage && computerView);

    // The green logo marks the active view, and the arrow and text give the direction of a
    // transfer from that view.
    loadIcon(ui->push_transfer,
             computerView ? QStringLiteral(":/icons/transferRight.png")
                          : QStringLiteral(":/icons/transferLeft.png"),
             8);
    loadIcon(ui->push_switchToComputer,
             computerView ? QStringLiteral(":/icons/laptopLogoGreen.png")
                          : QStringLiteral(":/icons/laptopLogo.png"),
             5);
    loadIcon(ui->push_switchToKestil,
             computerView ? QStringLiteral(":/icons/kestilLogo.png")
                          : QStringLiteral(":/icons/kestilLogoGreen.png"),
             5);
    ui->label_transfer->setText(computerView ? QStringLiteral("Transfer to Kestil")
                                             : QStringLiteral("Transfer to Computer"));

    // The serial number button needs a non-zero firmware version, which comes from the device.
    ui->push_sn->setEnabled(firmware != 0);

    ui->push_transfer->setEnabled(compatible);
    setTransferClass(compatible);

    QString incompatibility;
    if (!connected)
        incompatibility = QStringLiteral("Kestil not connected");
    else if (firmware > lastUnretrievedFirmware)
        incompatibility =
            QStringLiteral("Kestil firmware version not compatible with Configurator");
    else
        incompatibility = QStringLiteral("Version not yet retrieved from Kestil...");
    ui->label_configuratorIncompatibility->setText(incompatibility);
    ui->label_configuratorIncompatibility->setAlignment(Qt::AlignCenter);
    ui->label_configuratorIncompatibility->setVisible(dataPage && !computerView && !compatible);

    // The data views always show in the computer view, but in the device view only when the device
    // is compatible.
    const bool dataShown = compatible || computerView;
    for (QWidget *view :
         {static_cast<QWidget *>(ui->tabWidget_setlist), static_cast<QWidget *>(ui->tabWidget_pad),
          static_cast<QWidget *>(ui->tabWidget_pad_2),
          static_cast<QWidget *>(ui->tableView_setlist), static_cast<QWidget *>(ui->tableView_pads),
          static_cast<QWidget *>(ui->groupBox_param)})
        view->setVisible(dataShown);

    ui->push_update->setChecked(page == PAGE_UPDATE);
    ui->push_setlists->setChecked(page == PAGE_SETLISTS);
    ui->push_pads->setChecked(page == PAGE_PADS);
    ui->push_configuration->setChecked(page == PAGE_CONFIG);
    ui->push_debug->setChecked(page == PAGE_DEBUG);

    QString loaded;
    if (firmwareLoaded) {
        const QString device = QString::number(firmware);
        const QString file = QString::number(loadedFirmwareVersion);
        // A version of 0 on either side is unknown, so no direction is claimed. The 64-bit
        // comparison keeps the int file version and the unsigned device version comparable. For
        // example, file 3 against device 5 warns of a downgrade, and file 7 against device 5
        // offers the update.
        if (loadedFirmwareVersion == 0 || firmware == 0)
            loaded = QStringLiteral("Valid version loaded.");
        else if (qint64(loadedFirmwareVersion) < qint64(firmware))
            loaded = QStringLiteral("Valid version loaded. Warning - about to downgrade from v") +
                     device + QStringLiteral(" to v") + file;
        else
            loaded = QStringLiteral("Valid version loaded. Click Update to flash from v") + device +
                     QStringLiteral(" to v") + file;
    }
    ui->label_versionLoaded->setText(loaded);

    QString counters;
    // Prints one line per pad counter and then the MIDI-in counter. For example, two pads give
    // "Pad[0]: 4", "Pad[1]: 0" and "Midi in: 1".
    for (int i = 0; i < int(kestilData->testPadHits.size()); ++i)
        counters += QStringLiteral("Pad[%1]: %2\n").arg(i).arg(kestilData->testPadHits[i]);
    counters += QStringLiteral("Midi in: %1").arg(kestilData->testMidiIn);
    ui->label_test->setText(counters);

    setTableViewColumnWidth();
}

bool MainWindow::deviceConnected() const
{
    // Only MASTER and SPARE count as connected, not any DFU state and not DISCONNECTED.
    return kestil->state == Kestil::MASTER || kestil->state == Kestil::SPARE;
}

bool MainWindow::deviceCompatible() const
{
    // The connection test comes first, so a firmware version left from a device no longer
    // connected never counts.
    return deviceConnected() && kestilData->firmwareVersion > lastIncompatibleFirmware;
}

int MainWindow::shownIndex(const QComboBox *combo, quint32 value)
{
    // An index of -1 clears the combo's selection for a value outside its list. For example, with
    // three entries, 2 gives 2 and 3 gives -1. Comparing unsigned keeps a large stored value from
    // wrapping into a negative int.
    return value < quint32(combo->count()) ? int(value) : -1;
}
