/*
 * Runs the main window over two sides: a device side fed by a real device object and a computer
 * side fed by a virtual one. createSide gives each side its own configuration, pad and setlist
 * models and delegates, and the current-side pointers start on the computer side. The constructor
 * builds the side objects before connecting their signals. It then fills and styles the widgets,
 * reads the last folder from the settings and refreshes the view, and most notifications end in
 * updateUX. Unsaved work is found by comparing the computer side with snapshots taken by
 * markComputerSideSaved. closeEvent asks before losing it. messageBoxHook and fileChooser, when
 * set, replace the dialogs.
 */
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "kestil.h"
#include "kestilconfigmodel.h"
#include "kestilpaddelegate.h"
#include "kestilpadmodel.h"
#include "kestilsetlistdelegate.h"
#include "kestilsetlistmodel.h"
#include "windowfunctions.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDebug>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QSettings>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTimer>
#include <QUrl>

const QString MainWindow::lastDirectorySetting = QStringLiteral("lastDirectory");
const QString MainWindow::revealNameSetting = QStringLiteral("debugRevealName");
const QString MainWindow::defaultRevealName = QStringLiteral("trace.opener");
const QString MainWindow::helpUrlSetting = QStringLiteral("helpUrl");
// Used when the settings hold no help address.
const QString MainWindow::defaultHelpUrl = QStringLiteral("https://www.nivlen-controllers.com");

namespace {
// The settings store is keyed by these names; the program entry's spaced names name the log.
const QString settingsOrganization = QStringLiteral("NivlenControllers");
const QString settingsApplication = QStringLiteral("NivlenConfigurator");
// Shown in the window title.
const QString versionText = QStringLiteral("2.4.1");

const QString unsavedTitle = QStringLiteral("Unsaved changes");
// %1 receives the unsaved parts joined by listed.
const QString unsavedText =
    QStringLiteral("<p align='center'>The %1 on the computer side changed since the last export, "
                   "import or transfer.<br>Closing loses those changes.<br>Close anyway?</p>");

// "a", "a and b", "a, b and c".
QString listed(const QStringList &names)
{
    // An empty list gives an empty string, and one name gives that name. {"setlists", "pads",
    // "configuration"} gives "setlists, pads and configuration".
    if (names.size() < 2)
        return names.join(QString());
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.last();
}
} // namespace

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    qDebug() << "Running on" << QSysInfo::prettyProductName();

    // A bundled plugin folder goes in front of Qt's own list; the system folders stay, or the
    // icon and SVG plugins of an installation without that folder would no longer load.
    const QString plugins =
        QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../plugins")).absolutePath();
    // Only an existing folder is added, so installs without it keep the default plugin search.
    if (QDir(plugins).exists())
        QCoreApplication::addLibraryPath(plugins);

    ui->setupUi(this);

    setWindowTitle(QStringLiteral("Nivlen Configurator v") + versionText);
    setWindowIcon(QIcon(QStringLiteral(":/icon.ico")));
    // The window is fixed at the size the form gave it and cannot be resized.
    setFixedSize(size());
    setAcceptDrops(true);

    // Both sides must exist before the connections below, which use the device pointers that
    // createSide fills in.
    createSide(false);
    createSide(true);

    connect(kestil, &Kestil::setlistListChange, this, &MainWindow::onSetlistChanged);
    connect(kestil, &Kestil::testParamChange, this, &MainWindow::onTestParamsChanged);
    connect(virtualKestil, &Kestil::setlistListChange, this, &MainWindow::onSetlistChanged);
    connect(ui->tabWidget_setlist, &QTabWidget::currentChanged, this,
            &MainWindow::onSetlistTabChanged);
    connect(ui->tabWidget_pad, &QTabWidget::currentChanged, this, &MainWindow::onPadTabChanged);
    connect(ui->tabWidget_pad_2, &QTabWidget::currentChanged, this, &MainWindow::onPadTabChanged);

    // The window starts on the computer side.
    currentData = virtualKestilData;
    currentKestil = virtualKestil;
    currentSetlistModel = virtualSetlistModel;

    connect(ui->push_addSetlist, &QPushButton::clicked, this, &MainWindow::onClick_newSetlist);
    connect(ui->tabWidget_setlist, &TabWidget::doubleClickOnTab, this,
            &MainWindow::onClick_tabUpdateSetlist);
    connect(ui->push_updateSetlist, &QPushButton::clicked, this,
            &MainWindow::onClick_pushUpdateSetlist);

    // The window owns this repeating timer, which fires every epochTimerMs until the window is
    // destroyed.
    epochTimer = new QTimer(this);
    connect(epochTimer, &QTimer::timeout, this, &MainWindow::onEpochTimerTimeout);
    epochTimer->start(epochTimerMs);

    // The tables start with the computer side's models and delegates, matching the current side
    // chosen above.
    ui->tableView_pads->setModel(virtualPadModel);
    ui->tableView_pads->setItemDelegate(virtualPadDelegate);
    ui->tableView_setlist->setModel(virtualSetlistModel);
    ui->tableView_setlist->setItemDelegate(virtualSetlistDelegate);

    // Tracks are added and removed on the computer side only, whichever side is on show.
    connect(ui->tableView_setlist, &HoverButtonTableView::rowToAdd, virtualSetlistModel,
            &KestilSetlistModel::onAddTrack);
    connect(ui->tableView_setlist, &HoverButtonTableView::rowToRemove, virtualSetlistModel,
            &KestilSetlistModel::onRemoveTrack);
    connect(virtualSetlistModel, &KestilSetlistModel::rowNumberChanged, this,
            &MainWindow::onSetlistRowChanged);

    setTableViewColumnWidth();
    ui->tableView_setlist->verticalHeader()->hide();

    // Checkable, so the button of the page on show can stay pressed.
    for (QPushButton *page : {ui->push_update, ui->push_setlists, ui->push_pads,
                              ui->push_configuration, ui->push_debug})
        page->setCheckable(true);

    connectButtonsByName();

    // Each control's new value, whether int or bool, reaches onParamChange as a QVariant, so one
    // slot serves all six controls.
    auto forward = [this](const QVariant &value) { onParamChange(value); };
    connect(ui->spinbox_brightness, &QSpinBox::valueChanged, this, forward);
    connect(ui->combo_altDisplay, &QComboBox::currentIndexChanged, this, forward);
    connect(ui->combo_mode, &QComboBox::currentIndexChanged, this, forward);
    connect(ui->radio_day, &QRadioButton::toggled, this, forward);
    connect(ui->radio_night, &QRadioButton::toggled, this, forward);
    connect(ui->check_midiIn, &QCheckBox::toggled, this, forward);

    prepareImages();

    // These combo boxes are already connected: adding the first item to an empty box changes its
    // current index, which calls onParamChange while the lists are filled.
    for (const QString &name : DisplayModes_toString)
        ui->combo_altDisplay->addItem(name);
    for (const QString &name : RunMode_toString)
        ui->combo_mode->addItem(name);

    // After the by-name connection, so a click starts the update before the button greys out.
    connect(ui->push_flash, &QPushButton::clicked, this, [this](bool) {
        ui->push_flash->setEnabled(false);
        QTimer::singleShot(updateDebounceMs, Qt::CoarseTimer, this, &MainWindow::updateUX);
    });

    // The default-constructed QSettings below reads the store named here, so these names must be
    // set before the read.
    QCoreApplication::setOrganizationName(settingsOrganization);
    QCoreApplication::setApplicationName(settingsApplication);
    lastDirectory = QSettings().value(lastDirectorySetting).toString();
    // A folder that no longer exists falls back to the user's documents folder.
    if (lastDirectory.isEmpty() || !QDir(lastDirectory).exists())
        lastDirectory = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);

    styleSheet = applicationStyleSheet();
    applyStyleNames();
    ui->push_transfer->setEnabled(false);
    // The button starts with no class property, which differs from "disconnected", so the first
    // call always applies the style.
    setTransferClass(false);

    // The debug page exists but gets no visible button.
    ui->push_debug->hide();
    ui->mainwindow_tabwidget->setCurrentIndex(PAGE_UPDATE);

    // Initial refreshes, run as if each tab and the setlist list had just changed.
    onSetlistTabChanged();
    onSetlistChanged();
    onPadTabChanged();
    updateUX();
    // What the window starts with is no work of the user's.
    markComputerSideSaved(true, true, true);
}

MainWindow::~MainWindow()
{
    // Names given explicitly, so the folder is written to the same store the constructor read,
    // whatever the application names are at destruction.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, settingsOrganization,
                       settingsApplication);
    settings.setValue(lastDirectorySetting, lastDirectory);
    // ui is owned by the window and deleted here; the side objects are children of the window, and
    // Qt deletes them.
    delete ui;
}

// The models and delegates of one side, each over its own data set and fed by its own Kestil.
void MainWindow::createSide(bool virtualDevice)
{
    // Only the real device reports connection, update and transfer events to the window; the
    // virtual one feeds its models only.
    auto *device = new Kestil(virtualDevice, virtualDevice ? 1 : 0, this);
    if (!virtualDevice) {
        connect(device, &Kestil::connectionStatusChange, this,
                &MainWindow::onKestilConnectionStatusChange);
        connect(device, &Kestil::dfuFlashingChange, this, &MainWindow::onDFUupdate);
        connect(device, &Kestil::updateFailed, this, &MainWindow::onUpdateFailed);
        connect(device, &Kestil::dfuUnavailable, this, &MainWindow::onDFUUnavailable);
        connect(device, &Kestil::dfuDriverMissing, this, &MainWindow::onDfuDriverMissing);
        connect(device, &Kestil::configurationChange, this, &MainWindow::onKestilParameterChange);
        connect(device, &Kestil::dfuFlashProgress, this, &MainWindow::onDFUFlashProgress);
        connect(device, &Kestil::transferInterrupted, this, &MainWindow::onTransferInterrupted);
    }
    // The models keep references into the device's data set, which must outlive them.
    KestilData *data = device->data;
    auto *configModel = new KestilConfigModel(data->config, this);
    connect(device, &Kestil::configurationChange, configModel,
            &KestilConfigModel::onParametersChanged);
    // Pad models start on the first pads and in the same mode as the pad delegates.
    auto *padModel = new KestilPadModel(data->pads, 0, 15, KestilData::MODE_ABLETON, this);
    connect(device, &Kestil::padListChange, padModel, &KestilPadModel::onParametersChanged);
    auto *setlistModel = new KestilSetlistModel(data->setlists, 0, this);
    connect(device, &Kestil::setlistListChange, setlistModel,
            &KestilSetlistModel::onParametersChanged);
    auto *padDelegate = new KestilPadDelegate(KestilData::MODE_ABLETON, this);
    auto *setlistDelegate = new KestilSetlistDelegate(this);

    (virtualDevice ? virtualKestil : kestil) = device;
    (virtualDevice ? virtualKestilData : kestilData) = data;
    (virtualDevice ? virtualConfigModel : kestilConfigModel) = configModel;
    (virtualDevice ? virtualPadModel : kestilPadModel) = padModel;
    (virtualDevice ? virtualSetlistModel : kestilSetlistModel) = setlistModel;
    (virtualDevice ? virtualPadDelegate : kestilPadDelegate) = padDelegate;
    (virtualDevice ? virtualSetlistDelegate : kestilSetlistDelegate) = setlistDelegate;
}

void MainWindow::connectButtonsByName()
{
    // String-based connections: a slot name that does not exist fails only at run time, when
    // connect warns and returns false.
    const struct
    {
        QObject *sender;
        const char *slot;
    } clicks[] = {
        {ui->push_transfer, SLOT(onClick_transfer())},
        {ui->push_switchToComputer, SLOT(onClick_switchDataMode())},
        {ui->push_switchToKestil, SLOT(onClick_switchDataMode())},
        {ui->push_browse, SLOT(onClick_browseFile())},
        {ui->push_flash, SLOT(onClick_updateDevice())},
        {ui->push_nivlenLogo, SLOT(onClick_help())},
        {ui->push_setlists, SLOT(onClick_setInterfaceMode())},
        {ui->push_update, SLOT(onClick_setInterfaceMode())},
        {ui->push_pads, SLOT(onClick_setInterfaceMode())},
        {ui->push_configuration, SLOT(onClick_setInterfaceMode())},
        {ui->push_debug, SLOT(onClick_setInterfaceMode())},
        {ui->push_setlist_2, SLOT(onClick_setInterfaceMode())},
        {ui->push_update_2, SLOT(onClick_setInterfaceMode())},
        {ui->push_pads_2, SLOT(onClick_setInterfaceMode())},
        {ui->push_configuration_2, SLOT(onClick_setInterfaceMode())},
        {ui->push_exportSetlistToPDF, SLOT(onClick_exportSetlistToPDF())},
        {ui->push_moveUp, SLOT(onClick_moveUp())},
        {ui->push_moveDown, SLOT(onClick_moveDown())},
        {ui->push_sn, SLOT(onClick_setSNAndCode())},
        {ui->push_export, SLOT(onClick_exportJson())},
        {ui->push_import, SLOT(onClick_importJson())},
        {ui->push_merge, SLOT(onClick_mergeBinary())},
        {ui->push_unmerge, SLOT(onClick_unmergeBinary())},
        {ui->push_test_mode, SLOT(onClick_startTestMode())},
    };
    // Several buttons share one slot; onClick_setInterfaceMode tells them apart through sender().
    for (const auto &click : clicks)
        connect(click.sender, SIGNAL(clicked()), this, click.slot);
}

void MainWindow::prepareImages()
{
    loadSvg(QStringLiteral(":/icons/not connected.svg"), ui->label_status_connected);
    ui->label_status_connected->show();
    loadSvg(QStringLiteral(":/icons/kestil.svg"), ui->label_kestil);
    loadSvg(QStringLiteral(":/icons/importExport.svg"), ui->label_importExport);
    ui->label_status_connection->setAlignment(Qt::AlignCenter);
    ui->label_status_connection->setText(QStringLiteral("Disconnected"));
    loadSvg(QStringLiteral(":/icons/configuration.svg"), ui->label_logo_config);
    loadSvg(QStringLiteral(":/icons/setlist.svg"), ui->label_logo_setlist);
    loadSvg(QStringLiteral(":/icons/pads.svg"), ui->label_logo_pads);
    loadSvg(QStringLiteral(":/icons/update.svg"), ui->label_logo_update);
    loadIcon(ui->push_updateSetlist, QStringLiteral(":/icons/configuration.png"), 5);
    ui->progressBar->hide();
    ui->progressBar->setTextVisible(false);
    // Hidden at start; the up and down buttons still get their pictures below.
    for (QWidget *hidden :
         {static_cast<QWidget *>(ui->label_flashPercent),
          static_cast<QWidget *>(ui->label_connect_usbb), static_cast<QWidget *>(ui->push_moveUp),
          static_cast<QWidget *>(ui->push_moveDown)})
        hidden->hide();

    // Pictures that fill their button's height.
    const struct
    {
        QPushButton *button;
        const char *path;
    } pictures[] = {{ui->push_nivlenLogo, ":/icons/nivlen.png"},
                    {ui->push_moveUp, ":/icons/up.png"},
                    {ui->push_moveDown, ":/icons/down.png"}};
    for (const auto &picture : pictures) {
        const QPixmap pixmap =
            QPixmap(QString::fromLatin1(picture.path))
                .scaledToHeight(picture.button->height(), Qt::SmoothTransformation);
        // The icon may take the whole button, so the picture scaled to the button's height is not
        // shrunk again.
        picture.button->setIconSize(picture.button->size());
        picture.button->setIcon(QIcon(pixmap));
    }

    loadIcon(ui->push_transfer, QStringLiteral(":/icons/transferRight.png"), 8);
    loadIcon(ui->label_readOnly, QStringLiteral(":/icons/readOnly.png"), 5);
    ui->label_readOnly->hide();
    ui->label_doNotDisconnect->hide();
    ui->label_versionLoaded->clear();
    ui->mainwindow_tabwidget->tabBar()->hide();
    loadIcon(ui->push_addSetlist, QStringLiteral(":/icons/add_setlist.png"), 5);
    loadIcon(ui->push_switchToComputer, QStringLiteral(":/icons/laptopLogoGreen.png"), 5);
    loadIcon(ui->push_switchToKestil, QStringLiteral(":/icons/kestilLogo.png"), 5);
}

// The style sheet selects on these names; several widgets share one.
void MainWindow::applyStyleNames()
{
    const struct
    {
        QList<QWidget *> widgets;
        const char *name; // nullptr: the form's name stays
    } names[] = {
        {{ui->label_doNotDisconnect}, "update_warning"},
        {{ui->label_connect_usbb}, "update_instruction"},
        {{ui->label_versionLoaded}, "update_info"},
        {{ui->label_dfu_instructions}, "update_hint"},
        {{ui->centralwidget}, "mainwindow"},
        {{ui->mainwindow_tabwidget}, "centralTab"},
        {{ui->push_flash, ui->push_browse, ui->push_addSetlist, ui->push_exportSetlistToPDF,
          ui->push_export, ui->push_import, ui->progressBar, ui->label_flashPercent},
         nullptr},
        {{ui->label_filename}, "filename"},
        {{ui->push_moveDown, ui->push_moveUp, ui->push_setlist_2, ui->push_update_2,
          ui->push_pads_2, ui->push_configuration_2, ui->tableView_pads, ui->tableView_setlist},
         nullptr},
        {{ui->label_test}, "in_groupbox_testMode"},
        {{ui->push_update, ui->push_setlists, ui->push_pads, ui->push_configuration,
          ui->push_debug},
         nullptr},
        {{ui->leftWidget}, "left_widget"},
        {{ui->label_status_connected, ui->label_status_connection, ui->label_kestil}, "left_label"},
        {{ui->push_nivlenLogo}, "helpinfo"},
        {{ui->topWidget}, "top_widget"},
        {{ui->label_top}, "top_label"},
        {{ui->label_FW_version, ui->label_HW_version, ui->label_datecode, ui->label_SN},
         "kestil_info"},
        {{ui->push_transfer, ui->label_transfer}, "transfer"},
        {{ui->push_switchToComputer, ui->push_switchToKestil}, "switch"},
        {{ui->groupBox_sn}, nullptr},
        {{ui->label_5, ui->label_unix, ui->label_unix_time, ui->label_binary_filename,
          ui->label_json_filename, ui->label_kbf_filename, ui->label_crc32},
         "in_groupbox_sn"},
        {{ui->groupBox_param}, nullptr},
        {{ui->label_brightness, ui->label_mode, ui->label_display_mode, ui->label_theme},
         "in_groupbox_param"},
        {{ui->radio_day, ui->radio_night}, nullptr},
    };
    // Entries with a null name keep the name the form gave them but still receive the sheet.
    for (const auto &entry : names) {
        for (QWidget *widget : entry.widgets) {
            if (entry.name)
                widget->setObjectName(QString::fromLatin1(entry.name));
            // Each listed widget gets the whole sheet directly, not only through its parent.
            widget->setStyleSheet(styleSheet);
        }
    }
}

// The style sheet's rules for the two classes apply only once the style is put on again.
void MainWindow::setTransferClass(bool connected)
{
    const QString wanted = connected ? QStringLiteral("connected") : QStringLiteral("disconnected");
    // Polishing against the whole sheet is the dearest part of a refresh: only a new class
    // needs it.
    if (ui->push_transfer->property("class").toString() == wanted)
        return;
    // Setting the property alone does not re-evaluate the style; unpolish and polish make the
    // sheet's selectors apply the new class.
    ui->push_transfer->setProperty("class", wanted);
    ui->push_transfer->style()->unpolish(ui->push_transfer);
    ui->push_transfer->style()->polish(ui->push_transfer);
    ui->push_transfer->update();
}

void MainWindow::onClick_setInterfaceMode()
{
    auto *button = qobject_cast<QPushButton *>(sender());
    if (!button)
        return;
    // Checking the clicked button keeps a second click on the current page from unchecking it.
    button->setChecked(true);
    if (button == ui->push_update || button == ui->push_update_2)
        ui->mainwindow_tabwidget->setCurrentIndex(PAGE_UPDATE);
    else if (button == ui->push_setlists || button == ui->push_setlist_2)
        ui->mainwindow_tabwidget->setCurrentIndex(PAGE_SETLISTS);
    else if (button == ui->push_pads || button == ui->push_pads_2)
        ui->mainwindow_tabwidget->setCurrentIndex(PAGE_PADS);
    else if (button == ui->push_configuration || button == ui->push_configuration_2)
        ui->mainwindow_tabwidget->setCurrentIndex(PAGE_CONFIG);
    else if (button == ui->push_debug)
        ui->mainwindow_tabwidget->setCurrentIndex(PAGE_DEBUG);
    // Runs after every page switch, so the new page shows the current state at once.
    updateUX();
}

void MainWindow::onClick_help()
{
    // An address from the settings replaces the built-in one; surrounding spaces are dropped
    // before parsing.
    const QString address = QSettings().value(helpUrlSetting, defaultHelpUrl).toString().trimmed();
    QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode));
}

void MainWindow::onKestilConnectionStatusChange()
{
    // These three notifications only refresh the view.
    updateUX();
}

void MainWindow::onKestilParameterChange()
{
    updateUX();
}

void MainWindow::onTestParamsChanged()
{
    updateUX();
}

int MainWindow::popMessageBox(const QString &title, const QString &text, QMessageBox::Icon icon,
                              int buttons, int defaultButton)
{
    // When a hook is set, no dialog is shown and the default button is not passed on; the hook's
    // return value stands for the button pressed.
    if (messageBoxHook)
        return messageBoxHook(title, text, icon, buttons);
    QMessageBox box(icon, title, text, QMessageBox::StandardButtons(buttons), nullptr,
                    Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    // NoButton leaves the choice of default to the message box.
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(QMessageBox::StandardButton(defaultButton));
    msgBoxApplyStyle(&box, styleSheet);
    return box.exec();
}

void MainWindow::markComputerSideSaved(bool setlists, bool pads, bool config)
{
    // Each flag takes a snapshot of one part of the computer side; later edits to the data set do
    // not change the snapshot.
    if (setlists)
        keptSetlists = virtualKestilData->setlists;
    if (pads)
        keptPads = virtualKestilData->pads;
    if (config)
        keptConfig = virtualKestilData->config;
}

// Compared rather than tracked: the tables write straight into the data set, and an edit
// undone by hand is no change.
QStringList MainWindow::unsavedComputerParts() const
{
    QStringList parts;
    if (virtualKestilData->setlists != keptSetlists)
        parts.append(QStringLiteral("setlists"));
    if (virtualKestilData->pads != keptPads)
        parts.append(QStringLiteral("pads"));
    if (virtualKestilData->config != keptConfig)
        parts.append(QStringLiteral("configuration"));
    return parts;
}

// The computer side lives only in this window: closing it unasked would lose the user's work.
void MainWindow::closeEvent(QCloseEvent *event)
{
    const QStringList unsaved = unsavedComputerParts();
    // No is the default, and any answer but Yes, including closing the box, keeps the window open.
    if (!unsaved.isEmpty() &&
        popMessageBox(unsavedTitle, unsavedText.arg(listed(unsaved)), QMessageBox::Warning,
                      QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

QString MainWindow::chooseFile(FileDialogKind kind, const QString &caption, const QString &folder,
                               const QString &filter)
{
    // A set chooser replaces both file dialogs and receives the same arguments.
    if (fileChooser)
        return fileChooser(kind, caption, folder, filter);
    if (kind == FileDialogKind::Open)
        return QFileDialog::getOpenFileName(this, caption, folder, filter);
    return QFileDialog::getSaveFileName(this, caption, folder, filter);
}

QString MainWindow::escaped(const QString &text)
{
    // Escapes the HTML special characters, so text put into rich-text messages is shown literally.
    return text.toHtmlEscaped();
}

QString MainWindow::revealName()
{
    const QString name = QSettings().value(revealNameSetting).toString();
    // A missing or empty setting gives the built-in name.
    return name.isEmpty() ? defaultRevealName : name;
}
