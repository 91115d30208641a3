// The main window as built and refreshed: form, wiring, navigation, the refresh tables, the
// serial restore, the last folder and the logo. No device: the device object's state and data
// are set by hand and the refresh is called directly.
#include "filemanager.h"
#include "filesizelimit.h"
#include "kestil.h"
#include "kestilpadmodel.h"
#include "kestilsetlistmodel.h"
#include "logcapture.h"
#include "mainwindow.h"
#include "setlistdialog.h"
#include "ui_mainwindow.h"
#include "windowdialogs.h"
#include "windowfixture.h"
#include "windowfunctions.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTest>
#include <QUrl>

#include <limits>
#include <optional>

namespace {
// The status icon as the window draws it from that picture.
QImage statusIcon(const QLabel *shape, const QString &path)
{
    // A label of the same size as the window's status label gets the picture drawn into it by
    // loadSvg, so the image it returns can be compared pixel for pixel with the pixmap the window
    // shows.
    QLabel label;
    label.resize(shape->size());
    loadSvg(path, &label);
    return label.pixmap().toImage();
}

// Frames the device object queued, by command byte.
QList<int> queuedCommands(const Kestil *kestil)
{
    // Each queued frame's first byte is its command. The quint8 cast keeps bytes above 127
    // positive when they widen to int, so they compare equal to the command constants.
    QList<int> commands;
    for (const QByteArray &bytes : kestil->commandQueue)
        commands.append(quint8(bytes.at(0)));
    return commands;
}

// What the user does on the computer side before closing.
enum ComputerEdit { AddSetlist, RenamePad, RaiseBrightness, ShowDeviceViewAndBack };
// What is then done that may keep the computer side elsewhere.
enum Keeping {
    KeepNothing,
    ExportEverything,
    ExportConfigOnly,
    ExportFirstSetlistOnly,
    ExportOnFullDisk,
    ExportFromDeviceView,
    // The three imports must stay consecutive and in the order of partLabels, because keep() takes
    // the label at index how - ImportSetlists. For example, ImportPads gives index 1, which is
    // "Pads".
    ImportSetlists,
    ImportPads,
    ImportConfig,
    TakePadsFromDevice,
    TakeEverythingFromDevice,
    SendPadsToDevice,
    SendEverythingToDevice
};
// The parts as the choice dialogs of export, import and transfer name them.
const QStringList partLabels{QStringLiteral("Setlists"), QStringLiteral("Pads"),
                             QStringLiteral("Config")};

// Clicks the dialog's check boxes so that those with these labels, and only they, are ticked.
void tickOnly(QDialog &dialog, const QStringList &labels)
{
    // Only enabled boxes are clicked, and only those whose tick differs from the wanted one. The
    // click lands at x = 5, mid-height, inside the box's hit area. A disabled box must already
    // match, or the check below names it.
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
        if (box->isEnabled() && box->isChecked() != labels.contains(box->text()))
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        // QVERIFY2 inside this helper returns from tickOnly only. The caller goes on, but the
        // failure is already recorded against the test.
        QVERIFY2(box->isChecked() == labels.contains(box->text()), qPrintable(box->text()));
    }
}
} // namespace

// Receives the URLs the logo button opens instead of a browser.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // Every URL the handler received, in the order the window opened them.
    QList<QUrl> urls;
public slots:
    // QDesktopServices::setUrlHandler calls this slot by its name "open", so it must remain a slot
    // with this exact signature.
    void open(const QUrl &url) { urls.append(url); }
};

// Each test gets a fresh, shown window from the fixture in init(), and cleanup() destroys it
// again. The log capture lives for the whole run, but init() clears it, so each test sees only its
// own window's messages.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void construction();
    void constructionLogsNoFault();
    void navigation_data();
    void navigation();
    void status_data();
    void status();
    void statusFollowsPageOnShow_data();
    void statusFollowsPageOnShow();
    void deviceInfoOnlyWhileConnected_data();
    void deviceInfoOnlyWhileConnected();
    void pageAndView_data();
    void pageAndView();
    void compatibility_data();
    void compatibility();
    void loadedVersion_data();
    void loadedVersion();
    void testCounters();
    void valueTextsFit_data();
    void valueTextsFit();
    void pageLabelsFit_data();
    void pageLabelsFit();
    void serialRestore_data();
    void serialRestore();
    void refreshKeepsValuesWidgetsCannotShow();
    void progressKeptWhileFlashing();
    void lastDirectory_data();
    void lastDirectory();
    void logoOpensMakerSite();
    void closeAsksBeforeLosingEdits_data();
    void closeAsksBeforeLosingEdits();
    void closeQuestionKeys_data();
    void closeQuestionKeys();

private:
    // Writes the state and firmware straight into the device object and its data. The window shows
    // the change only at its next refresh, whether the test calls updateUX() or a page click runs
    // one.
    void setDevice(Kestil::KESTIL_STATE state, quint32 firmware = 0);
    void showDeviceView();
    void edit(ComputerEdit edit);
    void keep(Keeping how);
    void exportFile(Keeping how);
    void importFile(const QString &part);
    void fillDevice();
    void transfer(const QStringList &parts);
    void takeFromDevice(const QStringList &parts);
    void sendToDevice(const QStringList &parts);

    // The fixture owns the window. w only borrows it and is nulled in cleanup() once the fixture
    // has destroyed it.
    std::unique_ptr<WindowFixture> fixture;
    std::unique_ptr<LogCapture> log;
    MainWindow *w = nullptr;
};

void TestMainWindow::initTestCase()
{
    fixture = std::make_unique<WindowFixture>();
    log = std::make_unique<LogCapture>();
}

void TestMainWindow::init()
{
    // The log is cleared before the window is made, so construction messages are captured for
    // constructionLogsNoFault.
    log->clear();
    w = fixture->make();
    w->show();
}

void TestMainWindow::cleanup()
{
    // w is reset right after destroy() so that no later step can reach a deleted window through
    // it.
    fixture->destroy();
    w = nullptr;
}

void TestMainWindow::setDevice(Kestil::KESTIL_STATE state, quint32 firmware)
{
    w->kestil->state = state;
    w->kestilData->firmwareVersion = firmware;
}

// The device view as the refresh sees it; the view switch itself is tested with its slot.
void TestMainWindow::showDeviceView()
{
    // Points the four fields the refresh reads at the device-side objects, with dataMode 1 for
    // that view. construction() checks 0 and the virtual objects for the computer side. The
    // tables' models are not switched here.
    w->dataMode = 1;
    w->currentData = w->kestilData;
    w->currentKestil = w->kestil;
    w->currentSetlistModel = w->kestilSetlistModel;
}

void TestMainWindow::construction()
{
    // Size, minimum and maximum are all 920 x 600, so the window cannot be resized. The label fit
    // tests rely on this fixed layout.
    QCOMPARE(w->windowTitle(), QStringLiteral("Nivlen Configurator v2.4.1"));
    QCOMPARE(w->size(), QSize(920, 600));
    QCOMPARE(w->minimumSize(), QSize(920, 600));
    QCOMPARE(w->maximumSize(), QSize(920, 600));
    QVERIFY(!w->windowIcon().availableSizes().isEmpty());
    QVERIFY(w->acceptDrops());

    Ui::MainWindow *ui = w->ui;
    // The window starts on the Update page with the tab bar hidden, so pages change only through
    // the window's own buttons.
    QCOMPARE(ui->mainwindow_tabwidget->currentIndex(), int(MainWindow::PAGE_UPDATE));
    QVERIFY(ui->mainwindow_tabwidget->tabBar()->isHidden());
    QVERIFY(ui->push_debug->isHidden());
    QVERIFY(!ui->push_flash->isEnabled());
    QVERIFY(!ui->push_transfer->isEnabled());
    // The dynamic "class" property selects style sheet rules. The transfer button starts with
    // "disconnected" and switches to "connected" only for a compatible device (see
    // compatibility()).
    QCOMPARE(ui->push_transfer->property("class").toString(), QStringLiteral("disconnected"));
    QCOMPARE(ui->label_status_connection->text(), QStringLiteral("Disconnected"));
    QCOMPARE(w->dataMode, 0);
    // At start the computer side is current: the virtual data, device object and setlist model,
    // with the virtual models in both tables.
    QCOMPARE(w->currentData, w->virtualKestilData);
    QCOMPARE(w->currentKestil, w->virtualKestil);
    QCOMPARE(w->currentSetlistModel, w->virtualSetlistModel);
    QCOMPARE(ui->tableView_pads->model(), w->virtualPadModel);
    QCOMPARE(ui->tableView_setlist->model(), w->virtualSetlistModel);

    QStringList items;
    for (int i = 0; i < ui->combo_altDisplay->count(); ++i)
        items.append(ui->combo_altDisplay->itemText(i));
    // The combos list the strings in the same order as the string lists, so a combo index is the
    // stored value. refreshKeepsValuesWidgetsCannotShow relies on this when index 3 stores mode 3.
    QCOMPARE(items, DisplayModes_toString);
    items.clear();
    for (int i = 0; i < ui->combo_mode->count(); ++i)
        items.append(ui->combo_mode->itemText(i));
    QCOMPARE(items, RunMode_toString);

    // Each widget must carry its object name and a non-empty style sheet of its own. Two widgets
    // share the name "transfer", so names here are not unique.
    const QList<QPair<QWidget *, QString>> names = {
        {ui->label_doNotDisconnect, "update_warning"},
        {ui->label_connect_usbb, "update_instruction"},
        {ui->label_versionLoaded, "update_info"},
        {ui->label_dfu_instructions, "update_hint"},
        {ui->centralwidget, "mainwindow"},
        {ui->mainwindow_tabwidget, "centralTab"},
        {ui->label_filename, "filename"},
        {ui->label_test, "in_groupbox_testMode"},
        {ui->leftWidget, "left_widget"},
        {ui->label_kestil, "left_label"},
        {ui->push_nivlenLogo, "helpinfo"},
        {ui->topWidget, "top_widget"},
        {ui->label_top, "top_label"},
        {ui->label_SN, "kestil_info"},
        {ui->push_transfer, "transfer"},
        {ui->label_transfer, "transfer"},
        {ui->push_switchToKestil, "switch"},
        {ui->label_crc32, "in_groupbox_sn"},
        {ui->label_theme, "in_groupbox_param"},
        {ui->push_flash, "push_flash"},
    };
    // Checks the name first, then the style sheet. The failure message gives the name, because the
    // style sheet check alone would not say which widget lacks one.
    for (const auto &[widget, name] : names) {
        QCOMPARE(widget->objectName(), name);
        QVERIFY2(!widget->styleSheet().isEmpty(), qPrintable(name));
    }

    // Every picture of the window was found.
    for (QLabel *label : {ui->label_status_connected, ui->label_kestil, ui->label_importExport,
                          ui->label_logo_config, ui->label_logo_setlist, ui->label_logo_pads,
                          ui->label_logo_update, ui->label_readOnly})
        QVERIFY2(!label->pixmap().isNull(), qPrintable(label->objectName()));
    // Every button that shows a picture must have a non-null icon. A resource path that resolves
    // to nothing gives an empty icon without stopping construction.
    for (QPushButton *button : {ui->push_nivlenLogo, ui->push_moveUp, ui->push_moveDown,
                                ui->push_transfer, ui->push_addSetlist, ui->push_updateSetlist,
                                ui->push_switchToComputer, ui->push_switchToKestil})
        QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
}

// A typo in a by-name connection, a missing resource or a style sheet Qt cannot parse only
// shows as a warning.
void TestMainWindow::constructionLogsNoFault()
{
    // Every captured line is checked against every fragment. The first match fails the test and
    // prints that line.
    for (const QString &line : log->lines()) {
        for (const char *fault : {"QObject::connect", "No such signal", "No such slot",
                                  "Could not parse", "QPixmap", "Cannot open", "qrc", "icon"})
            QVERIFY2(!line.contains(QLatin1String(fault)), qPrintable(line));
    }
    // Exactly one "Running on" line carries the quoted product name. The count is reliable because
    // init() cleared the log before this window was built.
    QCOMPARE(log->count(QStringLiteral("Running on \"") + QSysInfo::prettyProductName()), 1);
#ifndef Q_OS_WIN
    // On systems other than Windows, no line may claim Windows.
    QCOMPARE(log->count(QStringLiteral("Running on Windows")), 0);
#endif
    // The system plugin folder stays searched (the icon and SVG plugins live there).
    QVERIFY(
        QCoreApplication::libraryPaths().contains(QLibraryInfo::path(QLibraryInfo::PluginsPath)));
}

void TestMainWindow::navigation_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("checked");

    // Page indexes: 1 Update, 2 Setlists, 3 Pads, 4 Configuration, 5 Debug. The rows ending in
    // "_2" are the home page's buttons. They open the same page but must check the left bar's
    // button for it, which is what the last column names.
    QTest::newRow("setlists") << "push_setlists" << 2 << "SETLISTS"
                              << "push_setlists";
    QTest::newRow("pads") << "push_pads" << 3 << "PADS"
                          << "push_pads";
    QTest::newRow("configuration") << "push_configuration" << 4 << "CONFIGURATION"
                                   << "push_configuration";
    QTest::newRow("debug") << "push_debug" << 5 << "DEBUG"
                           << "push_debug";
    QTest::newRow("update") << "push_update" << 1 << "UPDATE"
                            << "push_update";
    QTest::newRow("home setlists") << "push_setlist_2" << 2 << "SETLISTS"
                                   << "push_setlists";
    QTest::newRow("home pads") << "push_pads_2" << 3 << "PADS"
                               << "push_pads";
    QTest::newRow("home configuration") << "push_configuration_2" << 4 << "CONFIGURATION"
                                        << "push_configuration";
    QTest::newRow("home update") << "push_update_2" << 1 << "UPDATE"
                                 << "push_update";
}

void TestMainWindow::navigation()
{
    QFETCH(QString, button);
    QFETCH(int, page);
    QFETCH(QString, title);
    QFETCH(QString, checked);

    // Start away from the target page.
    w->ui->push_debug->show();
    w->ui->push_debug->click();
    if (button == QLatin1String("push_debug"))
        w->ui->push_pads->click();
    // Looked up by object name from the data. The QVERIFY stops the row if the form renames a
    // button.
    auto *pressed = w->findChild<QPushButton *>(button);
    QVERIFY(pressed);
    pressed->click();

    QCOMPARE(w->ui->mainwindow_tabwidget->currentIndex(), page);
    QCOMPARE(w->ui->label_top->text(), title);
    QStringList checkedButtons;
    for (QPushButton *b : {w->ui->push_update, w->ui->push_setlists, w->ui->push_pads,
                           w->ui->push_configuration, w->ui->push_debug}) {
        if (b->isChecked())
            checkedButtons.append(b->objectName());
    }
    // Exactly one of the five left bar buttons is checked, and it is the one named by the row: the
    // buttons behave as an exclusive group.
    QCOMPARE(checkedButtons, QStringList{checked});
}

void TestMainWindow::status_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("onUpdatePage");
    QTest::addColumn<bool>("instructionBefore");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("instruction");

    // Master ports on the Update page ask for USB B and show the instruction. On another page they
    // show plain "Connected" and hide it. Flashing and disconnected leave the instruction as it
    // was, which is why two rows differ only in instructionBefore.
    QTest::newRow("master on update page")
        << int(Kestil::MASTER) << true << false << "Connect USB B" << true;
    QTest::newRow("master elsewhere")
        << int(Kestil::MASTER) << false << true << "Connected" << false;
    QTest::newRow("spare") << int(Kestil::SPARE) << true << true << "Connected" << false;
    QTest::newRow("dfu") << int(Kestil::DFU) << true << true << "(DFU) Connected" << false;
    QTest::newRow("flashing keeps instruction")
        << int(Kestil::DFU_FLASHING) << true << true << "Updating..." << true;
    QTest::newRow("disconnected keeps instruction")
        << int(Kestil::DISCONNECTED) << true << true << "Disconnected" << true;
    QTest::newRow("disconnected keeps it hidden")
        << int(Kestil::DISCONNECTED) << true << false << "Disconnected" << false;
    QTest::newRow("dfu wait") << int(Kestil::DFU_WAIT) << true << true << "Entering DFU mode..."
                              << false;
}

void TestMainWindow::status()
{
    QFETCH(int, state);
    QFETCH(bool, onUpdatePage);
    QFETCH(bool, instructionBefore);
    QFETCH(QString, text);
    QFETCH(bool, instruction);

    // Pads is simply some page other than Update.
    if (!onUpdatePage)
        w->ui->push_pads->click();
    // The instruction's visibility is preset, so the rows can show which states keep it and which
    // ones set it.
    w->ui->label_connect_usbb->setVisible(instructionBefore);
    setDevice(Kestil::KESTIL_STATE(state));
    // The icon is taken before the refresh. The window starts with the disconnected icon, so only
    // DISCONNECTED leaves the image unchanged.
    const QImage before = w->ui->label_status_connected->pixmap().toImage();
    w->updateUX();
    QCOMPARE(w->ui->label_status_connection->text(), text);
    QCOMPARE(!w->ui->label_connect_usbb->isHidden(), instruction);
    QCOMPARE(!w->ui->label_doNotDisconnect->isHidden(), state == Kestil::DFU_FLASHING);
    // Every state but "Disconnected" (the start) changes the icon.
    QCOMPARE(w->ui->label_status_connected->pixmap().toImage() == before,
             state == Kestil::DISCONNECTED);
}

void TestMainWindow::statusFollowsPageOnShow_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<bool>("askForUsbB");

    // askForUsbB is true exactly when the target is the Update page. Master ports there ask for
    // USB B; on any other page they read as connected.
    QTest::newRow("master ports, Update page, then Pads: connected at once")
        << "push_update"
        << "push_pads" << false;
    QTest::newRow("master ports, Update page, then Setlists: connected at once")
        << "push_update"
        << "push_setlists" << false;
    QTest::newRow("master ports, Update page, then Configuration: connected at once")
        << "push_update"
        << "push_configuration" << false;
    QTest::newRow("master ports, Update page, then Debug: connected at once")
        << "push_update"
        << "push_debug" << false;
    QTest::newRow("master ports, Pads, then Update: USB B asked for at once")
        << "push_pads"
        << "push_update" << true;
    QTest::newRow("master ports, Debug, then the Home page's Update: USB B asked for at once")
        << "push_debug"
        << "push_update_2" << true;
}

// The status speaks of the page the user is looking at, from the click that shows it.
void TestMainWindow::statusFollowsPageOnShow()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(bool, askForUsbB);

    Ui::MainWindow *ui = w->ui;
    ui->push_debug->show();
    // Master ports with firmware 600. No updateUX() call follows, so the page click alone must
    // refresh the status.
    setDevice(Kestil::MASTER, 600);
    w->findChild<QPushButton *>(from)->click();
    // The first click lands on the "from" page. For example, row one starts on Update, so the text
    // must already be "Connect USB B" before the click to Pads turns it into "Connected".
    QCOMPARE(ui->label_status_connection->text(),
             askForUsbB ? QStringLiteral("Connected") : QStringLiteral("Connect USB B"));

    w->findChild<QPushButton *>(to)->click();
    QCOMPARE(ui->label_status_connection->text(),
             askForUsbB ? QStringLiteral("Connect USB B") : QStringLiteral("Connected"));
    QCOMPARE(ui->label_connect_usbb->isHidden(), !askForUsbB);
    const QString icon = askForUsbB ? QStringLiteral(":/icons/connect_spare.svg")
                                    : QStringLiteral(":/icons/connected.svg");
    // The expected picture is drawn at the status label's own size, so the comparison is exact
    // pixels.
    QCOMPARE(ui->label_status_connected->pixmap().toImage(),
             statusIcon(ui->label_status_connected, icon));
}

void TestMainWindow::deviceInfoOnlyWhileConnected_data()
{
    QTest::addColumn<QList<int>>("states"); // in order, each followed by a refresh
    QTest::addColumn<bool>("shown");

    // Each list holds states applied in order, each one followed by a refresh. The last state
    // decides whether the device info is shown, while earlier states make sure the info also
    // disappears after having been shown.
    QTest::newRow("disconnected from the start: hidden")
        << QList<int>{Kestil::DISCONNECTED} << false;
    QTest::newRow("spare ports: shown") << QList<int>{Kestil::SPARE} << true;
    QTest::newRow("master ports: shown") << QList<int>{Kestil::MASTER} << true;
    QTest::newRow("unplugged after a read: hidden")
        << QList<int>{Kestil::SPARE, Kestil::DISCONNECTED} << false;
    QTest::newRow("gone into DFU mode: hidden")
        << QList<int>{Kestil::SPARE, Kestil::DFU_WAIT, Kestil::DFU} << false;
    QTest::newRow("flashing: hidden") << QList<int>{Kestil::SPARE, Kestil::DFU_FLASHING} << false;
    QTest::newRow("back after an update: shown")
        << QList<int>{Kestil::DFU_FLASHING, Kestil::DISCONNECTED, Kestil::SPARE} << true;
}

// Serial number, date code and versions are those of a device that answers: without one, the
// Configuration page shows none, not the last device's.
void TestMainWindow::deviceInfoOnlyWhileConnected()
{
    QFETCH(QList<int>, states);
    QFETCH(bool, shown);

    w->ui->push_configuration->click();
    // These values are set before the states, so the final refresh has them to show. 3000000123 is
    // above 2147483647, so the expected text only appears if the serial is formatted as unsigned.
    w->kestilData->serialNumber = 3000000123u;
    w->kestilData->dateCode = 2412;
    w->kestilData->hardwareVersion = 2;
    for (int state : std::as_const(states)) {
        setDevice(Kestil::KESTIL_STATE(state), 600);
        w->updateUX();
    }
    Ui::MainWindow *ui = w->ui;
    for (const QLabel *info :
         {ui->label_SN, ui->label_datecode, ui->label_FW_version, ui->label_HW_version})
        QVERIFY2(info->isVisible() == shown, qPrintable(info->text()));
    if (shown)
        QCOMPARE(ui->label_SN->text(), QStringLiteral("Serial number: 3000000123"));
}

void TestMainWindow::pageAndView_data()
{
    QTest::addColumn<QString>("pageButton");
    QTest::addColumn<bool>("deviceView");
    QTest::addColumn<bool>("navigation"); // the page buttons and the transfer bar
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("importExport");
    QTest::addColumn<bool>("incompatibility");
    QTest::addColumn<bool>("tables");

    // Columns after the page and view: navigation, read-only mark, import/export, incompatibility,
    // tables. The Update page hides the navigation bar in both views. Import and export appear
    // only in the computer view of data pages. Tables show only in the computer view here, because
    // no device state is set.
    QTest::newRow("update, computer")
        << "push_update" << false << false << false << false << false << true;
    QTest::newRow("update, device")
        << "push_update" << true << false << false << false << false << false;
    QTest::newRow("setlists, computer")
        << "push_setlists" << false << true << false << true << false << true;
    QTest::newRow("setlists, device")
        << "push_setlists" << true << true << true << false << true << false;
    QTest::newRow("pads, device") << "push_pads" << true << true << true << false << true << false;
    QTest::newRow("configuration, computer")
        << "push_configuration" << false << true << false << true << false << true;
    QTest::newRow("debug, device")
        << "push_debug" << true << true << false << false << false << false;
}

void TestMainWindow::pageAndView()
{
    QFETCH(QString, pageButton);
    QFETCH(bool, deviceView);
    QFETCH(bool, navigation);
    QFETCH(bool, readOnly);
    QFETCH(bool, importExport);
    QFETCH(bool, incompatibility);
    QFETCH(bool, tables);

    w->ui->push_debug->show();
    // The page is chosen first and the view second. showDeviceView() only sets fields, and the
    // updateUX() below draws the result.
    w->findChild<QPushButton *>(pageButton)->click();
    if (deviceView)
        showDeviceView();
    w->updateUX();

    Ui::MainWindow *ui = w->ui;
    for (QWidget *bar :
         {static_cast<QWidget *>(ui->push_setlists), static_cast<QWidget *>(ui->push_pads),
          static_cast<QWidget *>(ui->push_configuration), static_cast<QWidget *>(ui->push_transfer),
          static_cast<QWidget *>(ui->label_transfer),
          static_cast<QWidget *>(ui->push_switchToComputer),
          static_cast<QWidget *>(ui->push_switchToKestil)})
        QCOMPARE(!bar->isHidden(), navigation);
    // The Update button stays visible on every page and in every view, even where the rest of the
    // bar is hidden.
    QVERIFY(!ui->push_update->isHidden());
    QCOMPARE(!ui->label_readOnly->isHidden(), readOnly);
    QCOMPARE(!ui->push_import->isHidden(), importExport);
    QCOMPARE(!ui->push_export->isHidden(), importExport);
    QCOMPARE(!ui->label_importExport->isHidden(), importExport);
    QCOMPARE(!ui->label_configuratorIncompatibility->isHidden(), incompatibility);
    QCOMPARE(!ui->tableView_pads->isHidden(), tables);
    QCOMPARE(!ui->groupBox_param->isHidden(), tables);
    // The device view is read-only for editing: the pads table and mode combo are disabled, and
    // adding a setlist is hidden.
    QCOMPARE(ui->tableView_pads->isEnabled(), !deviceView);
    QCOMPARE(ui->combo_mode->isEnabled(), !deviceView);
    QCOMPARE(!ui->push_addSetlist->isHidden(), !deviceView);
    QCOMPARE(ui->label_transfer->text(), deviceView ? QStringLiteral("Transfer to Computer")
                                                    : QStringLiteral("Transfer to Kestil"));
}

void TestMainWindow::compatibility_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("firmware");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("compatible");

    // Disconnected or DFU reads as not connected whatever the firmware. From 0 to 532 the version
    // counts as not yet read, 533 to 552 as incompatible, and 553 up as compatible. For example,
    // 532 gives "not yet retrieved" and 533 gives "not compatible".
    QTest::newRow("disconnected") << int(Kestil::DISCONNECTED) << 600 << "Kestil not connected"
                                  << false;
    QTest::newRow("dfu is not connected")
        << int(Kestil::DFU) << 600 << "Kestil not connected" << false;
    QTest::newRow("0") << int(Kestil::SPARE) << 0 << "Version not yet retrieved from Kestil..."
                       << false;
    QTest::newRow("532") << int(Kestil::SPARE) << 532 << "Version not yet retrieved from Kestil..."
                         << false;
    QTest::newRow("533") << int(Kestil::SPARE) << 533
                         << "Kestil firmware version not compatible with Configurator" << false;
    QTest::newRow("552") << int(Kestil::MASTER) << 552
                         << "Kestil firmware version not compatible with Configurator" << false;
    QTest::newRow("553") << int(Kestil::MASTER) << 553 << QString() << true;
    QTest::newRow("600 spare") << int(Kestil::SPARE) << 600 << QString() << true;
}

void TestMainWindow::compatibility()
{
    QFETCH(int, state);
    QFETCH(int, firmware);
    QFETCH(QString, text);
    QFETCH(bool, compatible);

    // The Pads page in the device view is where the incompatibility label replaces the table, so
    // both are checked together below.
    w->ui->push_pads->click();
    showDeviceView();
    setDevice(Kestil::KESTIL_STATE(state), quint32(firmware));
    w->updateUX();
    Ui::MainWindow *ui = w->ui;
    QCOMPARE(ui->push_transfer->isEnabled(), compatible);
    QCOMPARE(ui->push_transfer->property("class").toString(),
             compatible ? QStringLiteral("connected") : QStringLiteral("disconnected"));
    QCOMPARE(!ui->label_configuratorIncompatibility->isHidden(), !compatible);
    if (!compatible)
        QCOMPARE(ui->label_configuratorIncompatibility->text(), text);
    QCOMPARE(!ui->tableView_pads->isHidden(), compatible);
    // The serial button follows only the firmware number. The disconnected and DFU rows at 600
    // still enable it.
    QCOMPARE(ui->push_sn->isEnabled(), firmware != 0);
}

void TestMainWindow::loadedVersion_data()
{
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<int>("file");
    QTest::addColumn<int>("device");
    QTest::addColumn<QString>("text");

    // When either version is 0, the text stops at "Valid version loaded." with no comparison.
    // Equal versions still read as an update, for example v552 to v552. A lower file version, such
    // as 551 against 552, gives the downgrade warning.
    QTest::newRow("nothing loaded") << false << 600 << 552 << QString();
    QTest::newRow("raw image") << true << 0 << 552 << "Valid version loaded.";
    QTest::newRow("device version unknown") << true << 600 << 0 << "Valid version loaded.";
    QTest::newRow("upgrade") << true << 600 << 552
                             << "Valid version loaded. Click Update to flash from v552 to v600";
    QTest::newRow("same") << true << 552 << 552
                          << "Valid version loaded. Click Update to flash from v552 to v552";
    QTest::newRow("downgrade")
        << true << 551 << 552
        << "Valid version loaded. Warning - about to downgrade from v552 to v551";
}

void TestMainWindow::loadedVersion()
{
    QFETCH(bool, loaded);
    QFETCH(int, file);
    QFETCH(int, device);
    QFETCH(QString, text);

    w->firmwareLoaded = loaded;
    w->loadedFirmwareVersion = file;
    w->loadedFileName = QStringLiteral("fw.kbf");
    // On spare ports, Update is enabled exactly when a file is loaded. The second refresh on
    // master ports turns it off for the same file.
    setDevice(Kestil::SPARE, quint32(device));
    w->updateUX();
    QCOMPARE(w->ui->label_versionLoaded->text(), text);
    // The file name is shown in every row, even when nothing counts as loaded.
    QCOMPARE(w->ui->label_filename->text(), QStringLiteral("fw.kbf"));
    QCOMPARE(w->ui->push_flash->isEnabled(), loaded);
    setDevice(Kestil::MASTER, quint32(device));
    w->updateUX();
    QVERIFY(!w->ui->push_flash->isEnabled());
}

void TestMainWindow::testCounters()
{
    // Pad i gets the count i * 11, so the text runs 0, 11, … 88 over nine pads and ends with the
    // MIDI counter.
    for (int i = 0; i < int(w->kestilData->testPadHits.size()); ++i)
        w->kestilData->testPadHits[i] = i * 11;
    w->kestilData->testMidiIn = 1;
    w->updateUX();
    QCOMPARE(w->ui->label_test->text(),
             QStringLiteral("Pad[0]: 0\nPad[1]: 11\nPad[2]: 22\nPad[3]: 33\nPad[4]: 44\n"
                            "Pad[5]: 55\nPad[6]: 66\nPad[7]: 77\nPad[8]: 88\nMidi in: 1"));
}

void TestMainWindow::valueTextsFit_data()
{
    QTest::addColumn<QString>("label"); // the form's name
    QTest::addColumn<QString>("page");  // the page button clicked first
    QTest::addColumn<int>("state");
    QTest::addColumn<quint32>("firmware");
    QTest::addColumn<bool>("deviceView");
    QTest::addColumn<int>("loaded"); // version of the loaded firmware file; -1: none
    QTest::addColumn<QString>("text");

    // These are the widest values each label can receive. 4294967295 has the most digits of a
    // quint32. The loaded version is held as an int, so 2147483647 is its widest. -2147483648 is
    // the longest qint32 text, at eleven characters with the sign.
    const int spare = Kestil::SPARE;
    const quint32 tenDigits = std::numeric_limits<quint32>::max();
    const int intMax = std::numeric_limits<int>::max();
    const QString config = QStringLiteral("push_configuration");
    const QString update = QStringLiteral("push_update");
    const QString pads = QStringLiteral("push_pads");
    const QString debug = QStringLiteral("push_debug");

    QTest::newRow("ten-digit serial")
        << "label_SN" << config << spare << tenDigits << false << -1 << "Serial number: 4294967295";
    QTest::newRow("ten-digit date code") << "label_datecode" << config << spare << tenDigits
                                         << false << -1 << "Date code: 4294967295";
    QTest::newRow("ten-digit firmware version")
        << "label_FW_version" << config << spare << tenDigits << false << -1
        << "FW version: 4294967295";
    QTest::newRow("ten-digit hardware version")
        << "label_HW_version" << config << spare << tenDigits << false << -1
        << "HW version: 4294967295";
    QTest::newRow("transfer to the computer")
        << "label_transfer" << pads << spare << tenDigits << true << -1 << "Transfer to Computer";
    QTest::newRow("transfer to the Kestil")
        << "label_transfer" << pads << spare << tenDigits << false << -1 << "Transfer to Kestil";
    QTest::newRow("status entering DFU mode")
        << "label_status_connection" << update << int(Kestil::DFU_WAIT) << 0u << false << -1
        << "Entering DFU mode...";
    QTest::newRow("status DFU connected") << "label_status_connection" << update << int(Kestil::DFU)
                                          << 0u << false << -1 << "(DFU) Connected";
    QTest::newRow("status master ports")
        << "label_status_connection" << update << int(Kestil::MASTER) << 0u << false << -1
        << "Connect USB B";
    QTest::newRow("status disconnected")
        << "label_status_connection" << update << int(Kestil::DISCONNECTED) << 0u << false << -1
        << "Disconnected";
    // Device 4294967295 against file 2147483647: the file is lower, so the downgrade warning
    // appears. The next row uses 2147483647 on both sides and gets the update text.
    QTest::newRow("downgrade between ten-digit versions")
        << "label_versionLoaded" << update << spare << tenDigits << false << intMax
        << "Valid version loaded. Warning - about to downgrade from v4294967295 to v2147483647";
    QTest::newRow("upgrade between ten-digit versions")
        << "label_versionLoaded" << update << spare << quint32(intMax) << false << intMax
        << "Valid version loaded. Click Update to flash from v2147483647 to v2147483647";
    // 4096 of 4096 written gives the whole-flash text "100%".
    QTest::newRow("whole flash") << "label_flashPercent" << update << int(Kestil::DFU_FLASHING)
                                 << 0u << false << -1 << "100%";
    QTest::newRow("incompatible firmware")
        << "label_configuratorIncompatibility" << pads << spare << 552u << true << -1
        << "Kestil firmware version not compatible with Configurator";
    QTest::newRow("version not retrieved")
        << "label_configuratorIncompatibility" << pads << spare << 0u << true << -1
        << "Version not yet retrieved from Kestil...";
    QTest::newRow("widest page title")
        << "label_top" << config << spare << tenDigits << false << -1 << "CONFIGURATION";
    QTest::newRow("lowest test counters")
        << "label_test" << debug << spare << tenDigits << false << -1
        << "Pad[0]: -2147483648\nPad[1]: -2147483648\nPad[2]: -2147483648\n"
           "Pad[3]: -2147483648\nPad[4]: -2147483648\nPad[5]: -2147483648\n"
           "Pad[6]: -2147483648\nPad[7]: -2147483648\nPad[8]: -2147483648\n"
           "Midi in: -2147483648";
}

// A label that shows a value or a switched text has room for the widest it can show, under
// the window's style sheet: the text is not cut at its ends, top or bottom.
void TestMainWindow::valueTextsFit()
{
    QFETCH(QString, label);
    QFETCH(QString, page);
    QFETCH(int, state);
    QFETCH(quint32, firmware);
    QFETCH(bool, deviceView);
    QFETCH(int, loaded);
    QFETCH(QString, text);

    Ui::MainWindow *ui = w->ui;
    const QHash<QString, QLabel *> labels{
        {"label_SN", ui->label_SN},
        {"label_datecode", ui->label_datecode},
        {"label_FW_version", ui->label_FW_version},
        {"label_HW_version", ui->label_HW_version},
        {"label_transfer", ui->label_transfer},
        {"label_status_connection", ui->label_status_connection},
        {"label_versionLoaded", ui->label_versionLoaded},
        {"label_flashPercent", ui->label_flashPercent},
        {"label_configuratorIncompatibility", ui->label_configuratorIncompatibility},
        {"label_top", ui->label_top},
        {"label_test", ui->label_test},
    };
    QLabel *shown = labels.value(label);
    QVERIFY(shown);

    ui->push_debug->show();
    w->findChild<QPushButton *>(page)->click();
    if (deviceView)
        ui->push_switchToKestil->click();
    KestilData *data = w->kestilData;
    // Every row gets the same worst-case data, so each label is measured at its widest.
    data->serialNumber = data->dateCode = data->hardwareVersion =
        std::numeric_limits<quint32>::max();
    data->testPadHits.fill(std::numeric_limits<qint32>::min());
    data->testMidiIn = std::numeric_limits<qint32>::min();
    w->firmwareLoaded = loaded >= 0;
    // A loaded value of -1 means no file. The version is then kept at 0, since qMax(-1, 0) is 0.
    w->loadedFirmwareVersion = qMax(loaded, 0);
    setDevice(Kestil::KESTIL_STATE(state), firmware);
    w->updateUX();
    // The percent label is set only by the progress signal, not by the refresh, so the signal is
    // emitted by hand.
    if (label == QLatin1String("label_flashPercent"))
        emit w->kestil->dfuFlashProgress(4096, 4096);
    QCOMPARE(shown->text(), text);

    // Polishing applies the style sheet's font and margins. Without it, the metrics and contents
    // rect could describe the unstyled label.
    shown->ensurePolished();
    // Flags 0 keep the text's line breaks, so the nine-line counter text is measured at its full
    // height.
    const QSize needed = shown->fontMetrics().size(0, text);
    // contentsRect excludes margins and frame, so it is the room the text really has.
    const QRect room = shown->contentsRect();
    QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
             qPrintable(QStringLiteral("needs %1 x %2, has %3 x %4")
                            .arg(needed.width())
                            .arg(needed.height())
                            .arg(room.width())
                            .arg(room.height())));
}

void TestMainWindow::pageLabelsFit_data()
{
    QTest::addColumn<QString>("page"); // the page button clicked
    QTest::addColumn<int>("state");
    QTest::addColumn<quint32>("firmware");
    QTest::addColumn<bool>("deviceView");

    // Each row sets up one page in a state that shows its longest set of labels.
    QTest::newRow("Update page, device on its master ports")
        << "push_update" << int(Kestil::MASTER) << 600u << false;
    QTest::newRow("Update page while flashing")
        << "push_update" << int(Kestil::DFU_FLASHING) << 0u << false;
    QTest::newRow("Configuration page of a connected device")
        << "push_configuration" << int(Kestil::SPARE) << 600u << false;
    QTest::newRow("Pads page, device view of an incompatible device")
        << "push_pads" << int(Kestil::SPARE) << 552u << true;
    QTest::newRow("Debug page") << "push_debug" << int(Kestil::SPARE) << 600u << false;
}

// No text the user sees on a page is cut at its ends, top or bottom under the style sheet:
// captions as well as values. Pictures and the wrapped hint are no single lines.
void TestMainWindow::pageLabelsFit()
{
    QFETCH(QString, page);
    QFETCH(int, state);
    QFETCH(quint32, firmware);
    QFETCH(bool, deviceView);

    w->ui->push_debug->show();
    w->findChild<QPushButton *>(page)->click();
    if (deviceView)
        w->ui->push_switchToKestil->click();
    setDevice(Kestil::KESTIL_STATE(state), firmware);
    w->updateUX();
    int checked = 0;
    // Labels on other pages are not visible and are skipped, as are empty labels and wrapped ones,
    // which have no single-line width.
    for (const QLabel *label : w->findChildren<QLabel *>()) {
        if (!label->isVisible() || label->text().isEmpty() || label->wordWrap())
            continue;
        ++checked;
        const QSize needed = label->fontMetrics().size(0, label->text());
        const QRect room = label->contentsRect();
        QVERIFY2(needed.width() <= room.width() && needed.height() <= room.height(),
                 qPrintable(QStringLiteral("%1 needs %2 x %3, has %4 x %5")
                                .arg(label->text())
                                .arg(needed.width())
                                .arg(needed.height())
                                .arg(room.width())
                                .arg(room.height())));
    }
    // More than one label must be measured, so a page where every label is skipped cannot pass
    // without checking anything.
    QVERIFY(checked > 1);
}

void TestMainWindow::serialRestore_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<quint32>("saved");
    QTest::addColumn<quint32>("deviceSerial");
    QTest::addColumn<quint32>("hardware");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("stillPending");

    // A write happens only when a serial was saved (non-zero), the device's serial reads 0, the
    // hardware version has been read, and the device is out of DFU. A missing hardware version or
    // DFU leaves the restore pending. Every other case drops it without writing.
    QTest::newRow("erased by the update")
        << int(Kestil::SPARE) << 1234u << 0u << 3u << true << false;
    QTest::newRow("serial kept") << int(Kestil::SPARE) << 1234u << 1234u << 3u << false << false;
    QTest::newRow("another device") << int(Kestil::MASTER) << 1234u << 999u << 3u << false << false;
    QTest::newRow("nothing remembered") << int(Kestil::SPARE) << 0u << 777u << 3u << false << false;
    QTest::newRow("nothing remembered, erased")
        << int(Kestil::SPARE) << 0u << 0u << 3u << false << false;
    QTest::newRow("hardware version not read yet")
        << int(Kestil::SPARE) << 1234u << 0u << 0u << false << true;
    QTest::newRow("in dfu") << int(Kestil::DFU) << 1234u << 0u << 3u << false << true;
}

void TestMainWindow::serialRestore()
{
    QFETCH(int, state);
    QFETCH(quint32, saved);
    QFETCH(quint32, deviceSerial);
    QFETCH(quint32, hardware);
    QFETCH(bool, written);
    QFETCH(bool, stillPending);

    w->savedSerialNumber = saved;
    w->savedDateCode = 2412;
    w->restoreSerialPending = true;
    setDevice(Kestil::KESTIL_STATE(state), 600);
    w->kestilData->serialNumber = deviceSerial;
    w->kestilData->hardwareVersion = hardware;
    // The queue is cleared so that only frames from the refresh below are counted.
    w->kestil->commandQueue.clear();

    // Two refreshes: the second must not queue the writes again, so each command appears at most
    // once.
    w->updateUX();
    w->updateUX();
    const QList<int> expected =
        written ? QList<int>{Kestil::EVENT_SET_SERIAL_NUMBER, Kestil::EVENT_SET_DATE_CODE}
                : QList<int>{};
    QList<int> writes;
    for (int command : queuedCommands(w->kestil)) {
        if (command == Kestil::EVENT_SET_SERIAL_NUMBER || command == Kestil::EVENT_SET_DATE_CODE)
            writes.append(command);
    }
    QCOMPARE(writes, expected);
    if (written) {
        // The serial frame must be first in the queue and carry the saved 1234 as text. The date
        // code frame carries 2412 and may follow anywhere.
        QCOMPARE(w->kestil->commandQueue.first(), QByteArray("\x3A"
                                                             "1234<"));
        QVERIFY(w->kestil->commandQueue.contains(QByteArray("\x3E"
                                                            "2412<")));
    }
    QCOMPARE(w->restoreSerialPending, stillPending);
    w->kestil->commandQueue.clear();
}

// Values from the device or a file that a widget cannot show must not be replaced by what the
// widget shows: a later transfer would send that to the device.
void TestMainWindow::refreshKeepsValuesWidgetsCannotShow()
{
    // The values lie outside what the widgets offer: display mode 9 with five entries, mode 12
    // with ten. Theme 2 is neither the day nor the night button's value, since night stores 0.
    ConfigParams odd;
    odd.displayMode = 9; // the list has five entries
    odd.mode = 12;       // the list has ten
    odd.brightness = 150;
    odd.theme = 2;
    odd.midiIn = true;
    // transferConfiguration on the virtual device sets the computer side's configuration, as a
    // file import would.
    w->virtualKestil->transferConfiguration(odd);
    w->ui->push_configuration->click();
    w->updateUX();
    const ConfigParams &stored = w->virtualKestilData->config;
    QCOMPARE(stored.displayMode, 9u);
    QCOMPARE(stored.mode, 12u);
    QCOMPARE(stored.brightness, 150u);
    QCOMPARE(stored.theme, 2u);
    QVERIFY(stored.midiIn);
    // The mode combo shows no entry for 12 rather than a clamped one, yet the stored 12 is kept.
    QCOMPARE(w->ui->combo_mode->currentIndex(), -1);
    QVERIFY(w->ui->radio_day->isChecked());

    // A user edit stores what the user changed and keeps the rest.
    w->ui->spinbox_brightness->setValue(40);
    QCOMPARE(stored.brightness, 40u);
    QCOMPARE(stored.displayMode, 9u);
    QCOMPARE(stored.mode, 12u);
    QCOMPARE(stored.theme, 2u);
    w->ui->combo_mode->setCurrentIndex(3);
    QCOMPARE(stored.mode, 3u);
    QCOMPARE(stored.displayMode, 9u);
    w->ui->radio_night->setChecked(true);
    QCOMPARE(stored.theme, 0u);
    w->ui->check_midiIn->setChecked(false);
    QVERIFY(!stored.midiIn);
}

void TestMainWindow::progressKeptWhileFlashing()
{
    // A refresh while flashing must leave the bar and percent text as the progress signal set
    // them. For example, 40 set by hand survives the second updateUX().
    setDevice(Kestil::DFU_FLASHING);
    w->updateUX();
    w->ui->progressBar->setValue(40);
    w->ui->label_flashPercent->setText(QStringLiteral("40%"));
    w->updateUX();
    QCOMPARE(w->ui->progressBar->value(), 40);
    QCOMPARE(w->ui->label_flashPercent->text(), QStringLiteral("40%"));
    QVERIFY(!w->ui->progressBar->isHidden());
    // Leaving the flashing state resets the bar to 0, the text to "0%", and hides the bar.
    setDevice(Kestil::DFU);
    w->updateUX();
    QCOMPARE(w->ui->progressBar->value(), 0);
    QCOMPARE(w->ui->label_flashPercent->text(), QStringLiteral("0%"));
    QVERIFY(w->ui->progressBar->isHidden());
}

void TestMainWindow::lastDirectory_data()
{
    // "temp" is replaced by a real temporary folder. A folder that does not exist, or an empty
    // value, falls back to the documents location.
    QTest::addColumn<QString>("stored"); // "temp" for an existing folder
    QTest::addColumn<bool>("documents");

    QTest::newRow("existing folder") << "temp" << false;
    QTest::newRow("deleted folder") << "/nonexistent/kestil-folder" << true;
    QTest::newRow("empty") << "" << true;
}

void TestMainWindow::lastDirectory()
{
    QFETCH(QString, stored);
    QFETCH(bool, documents);

    QTemporaryDir folder;
    const QString value = stored == QLatin1String("temp") ? folder.path() : stored;
    // The window's destructor stores its own folder, so the window is destroyed before the setting
    // is written; otherwise it would overwrite the test's value.
    fixture->destroy(); // its destructor stores its own folder
    WindowFixture::settings().setValue(QStringLiteral("lastDirectory"), value);
    w = fixture->make();
    const QString expected =
        documents ? QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) : value;
    // The folder read at start is written back on destroy. A deleted folder is therefore replaced
    // by the documents folder in the setting too.
    QCOMPARE(w->lastDirectory, expected);
    fixture->destroy();
    QCOMPARE(WindowFixture::settings().value(QStringLiteral("lastDirectory")).toString(), expected);

    // What a dialog chose is what the next run starts in.
    w = fixture->make();
    // Set as a file dialog would set it. The destroy stores it, and the next window starts there.
    w->lastDirectory = folder.path();
    fixture->destroy();
    w = fixture->make();
    QCOMPARE(w->lastDirectory, folder.path());
}

void TestMainWindow::logoOpensMakerSite()
{
    UrlCatcher catcher;
    // The https handler catches the logo's URL instead of a browser. Without a setting, the
    // default help URL opens.
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
    w->ui->push_nivlenLogo->click();
    QCOMPARE(catcher.urls, QList<QUrl>{QUrl(MainWindow::defaultHelpUrl)});

    // The setting is read at click time: the same window opens the new URL on its second click.
    WindowFixture::settings().setValue(MainWindow::helpUrlSetting,
                                       QStringLiteral("https://example.org/kestil"));
    w->ui->push_nivlenLogo->click();
    QCOMPARE(catcher.urls.last(), QUrl(QStringLiteral("https://example.org/kestil")));
    // Setting and handler are removed so no other test opens URLs through them.
    WindowFixture::settings().remove(MainWindow::helpUrlSetting);
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
}

// Each case makes one computer-side change through the window's widgets and checks that it reached
// the virtual data.
void TestMainWindow::edit(ComputerEdit edit)
{
    Ui::MainWindow *ui = w->ui;
    KestilData *computer = w->virtualKestilData;
    switch (edit) {
    case AddSetlist: {
        ui->push_setlists->click();
        const qsizetype before = computer->setlists.size();
        // The driver answers the setlist dialog with OK once the click opens it modally. The
        // setlist count then grows by one.
        DialogDriver<SetlistDialog> driver(
            [](SetlistDialog &dialog) { pressButton(dialog, QStringLiteral("OK")); });
        QTest::mouseClick(ui->push_addSetlist, Qt::LeftButton);
        QCOMPARE(computer->setlists.size(), before + 1);
        break;
    }
    case RenamePad: {
        ui->push_pads->click();
        QTableView *view = ui->tableView_pads;
        const QModelIndex name = view->model()->index(KestilPadModel::RowName, 0);
        // The click selects the first pad's name cell, and F2 opens its line editor.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(name).center());
        QTest::keyClick(view, Qt::Key_F2);
        auto *editor = qobject_cast<QLineEdit *>(view->indexWidget(name));
        QVERIFY(editor);
        // Selecting all makes the typed text replace the old name instead of adding to it.
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Zq"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The view commits and closes the editor once the key has been handled.
        QTRY_VERIFY(!view->indexWidget(name));
        QCOMPARE(computer->pads.at(0).name, QStringLiteral("Zq"));
        break;
    }
    case RaiseBrightness: {
        ui->push_configuration->click();
        const quint32 before = computer->config.brightness;
        // The spin box needs focus for the Up key. Only growth is checked, not the step size.
        ui->spinbox_brightness->setFocus();
        QTest::keyClick(ui->spinbox_brightness, Qt::Key_Up);
        QVERIFY(computer->config.brightness > before);
        break;
    }
    case ShowDeviceViewAndBack:
        // Device values the refresh puts into the widgets, and takes out again.
        w->kestilData->config.brightness = 7;
        w->kestilData->config.mode = 2;
        ui->push_configuration->click();
        ui->push_switchToKestil->click();
        QCOMPARE(ui->spinbox_brightness->value(), 7);
        ui->push_switchToComputer->click();
        break;
    }
}

void TestMainWindow::keep(Keeping how)
{
    switch (how) {
    case KeepNothing:
        break;
    case ExportEverything:
    case ExportConfigOnly:
    case ExportFirstSetlistOnly:
    case ExportOnFullDisk:
    case ExportFromDeviceView:
        exportFile(how);
        break;
    case ImportSetlists:
    case ImportPads:
    case ImportConfig:
        // ImportSetlists maps to index 0, ImportPads to 1 and ImportConfig to 2 of partLabels.
        importFile(partLabels.at(how - ImportSetlists));
        break;
    case TakePadsFromDevice:
        takeFromDevice({QStringLiteral("Pads")});
        break;
    case TakeEverythingFromDevice:
        takeFromDevice(partLabels);
        break;
    case SendPadsToDevice:
        sendToDevice({QStringLiteral("Pads")});
        break;
    case SendEverythingToDevice:
        sendToDevice(partLabels);
        break;
    }
}

void TestMainWindow::exportFile(Keeping how)
{
    Ui::MainWindow *ui = w->ui;
    ui->push_configuration->click();
    // fillDevice() makes the device compatible and readable first. The export button is then
    // hidden in the device view.
    if (how == ExportFromDeviceView) {
        fillDevice();
        ui->push_switchToKestil->click();
        QVERIFY(ui->push_export->isHidden());
    }
    // The file is removed first, so its existence afterwards proves this export wrote it.
    const QString path = QDir(fixture->documentsFolder()).filePath(QStringLiteral("kept.anc"));
    QFile::remove(path);
    fixture->fileAnswers << path;
    // The driver answers the modal dialogs in order: first the choice of parts, then the setlist
    // selection if it comes.
    ModalDialogDriver driver;
    driver.then([how](QDialog &dialog) {
        if (how == ExportConfigOnly)
            tickOnly(dialog, {QStringLiteral("Config")});
        pressButton(dialog, QStringLiteral("OK"));
    });
    driver.then([how](QDialog &dialog) {
        // Every box after the first is clicked. With two setlists added, the row expects the
        // export to leave the second unsaved.
        if (how == ExportFirstSetlistOnly) {
            const QList<QCheckBox *> boxes = dialog.findChildren<QCheckBox *>();
            for (QCheckBox *box : boxes.mid(1))
                QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
        }
        pressButton(dialog, QStringLiteral("OK"));
    });
    if (how == ExportFromDeviceView) {
        // The window offers no export in the device view; the command is run there all the
        // same, for its own check that only an export of the computer side keeps it. Given all
        // three parts, it opens the setlist selection alone.
        w->exportAllInJson(true, true, true);
    } else {
        // Room for none of the file: the export fails while writing.
        std::optional<FileSizeLimit> fullDisk;
        // The limit exists only in the full-disk row and only until this block ends, so it covers
        // the click and nothing after.
        if (how == ExportOnFullDisk)
            fullDisk.emplace(0);
        QTest::mouseClick(ui->push_export, Qt::LeftButton);
    }
    // The queued file answer must have been taken, so the save dialog was asked.
    QVERIFY(fixture->fileAnswers.isEmpty());
    // The setlist selection follows the choice of parts unless only the configuration goes.
    QCOMPARE(driver.titles.size(), how == ExportConfigOnly || how == ExportFromDeviceView ? 1 : 2);
    if (how == ExportOnFullDisk) {
        // A write that finds no room shows one box with this title and leaves no file behind. The
        // box is cleared so the close question is counted alone.
        QCOMPARE(fixture->boxTitles(), QStringList{"Fail writing the file"});
        QVERIFY(!QFileInfo::exists(path));
        fixture->boxes.clear();
        return;
    }
    QCOMPARE(fixture->boxTitles(), QStringList());
    QVERIFY(QFileInfo::exists(path));
    if (how != ExportFromDeviceView)
        return;
    // The file holds what the device holds, none of the computer side.
    const KestilData *device = w->kestilData;
    QList<setlist> setlists;
    QList<pad> pads;
    ConfigParams config;
    // Each part is read back from the written file and compared with the device's data.
    QVERIFY(FileManager::importSetlistInJSON(path, setlists));
    QVERIFY(FileManager::importPadsInJSON(path, pads));
    QVERIFY(FileManager::importConfigInJSON(path, config));
    QCOMPARE(setlists, device->setlists);
    QCOMPARE(pads.size(), device->pads.size());
    QCOMPARE(pads.at(0).name, device->pads.at(0).name);
    QCOMPARE(config, device->config);
}

// Imports one part of a file that differs from the computer side in all three; its setlists
// replace those on the computer.
void TestMainWindow::importFile(const QString &part)
{
    // The file's setlist, pad names and brightness (raised by 5) all differ from the computer
    // side, so any part that changed can be told apart.
    const KestilData *computer = w->virtualKestilData;
    setlist list;
    list.name = QStringLiteral("FROM FILE");
    list.tracks.append(track());
    QList<pad> pads = computer->pads;
    for (pad &p : pads)
        p.name = QStringLiteral("File pad");
    const QJsonObject config{{"mode", 1},
                             {"displayMode", 1},
                             {"brightness", int(computer->config.brightness) + 5},
                             {"theme", 1},
                             {"midiIn", 1}};
    const QString path = QDir(fixture->documentsFolder()).filePath(QStringLiteral("in.anc"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{"setlists", FileManager::formatSetlistToJSON({list})},
                                         {"pads", FileManager::formatPadsToJSON(pads)},
                                         {"config", config}})
                   .toJson());
    file.close();

    Ui::MainWindow *ui = w->ui;
    ui->push_configuration->click();
    fixture->fileAnswers << path;
    ModalDialogDriver driver;
    driver.then([part](QDialog &dialog) {
        tickOnly(dialog, {part});
        pressButton(dialog, QStringLiteral("OK"));
    });
    // Only a setlist import asks whether to replace, which is why it sees two dialogs and the
    // other parts see one.
    driver.then([](QDialog &dialog) { pressButton(dialog, QStringLiteral("Replace")); });
    QTest::mouseClick(ui->push_import, Qt::LeftButton);
    QCOMPARE(driver.titles.size(), part == partLabels.at(0) ? 2 : 1);
    QCOMPARE(fixture->boxTitles(), QStringList());
    // The part chosen, and only it, is the file's now.
    QCOMPARE(computer->setlists.value(0).name == list.name, part == partLabels.at(0));
    QCOMPARE(computer->pads.at(0).name == pads.at(0).name, part == partLabels.at(1));
    QCOMPARE(computer->config.brightness == quint32(config.value("brightness").toInt()),
             part == partLabels.at(2));
}

// A device the window can exchange with, holding data that differs from the computer side in
// all three parts, as a whole read leaves it.
void TestMainWindow::fillDevice()
{
    // Firmware just above the last incompatible version, on spare ports, makes the transfer button
    // usable.
    setDevice(Kestil::SPARE, MainWindow::lastIncompatibleFirmware + 1);
    KestilData *device = w->kestilData;
    setlist list;
    list.name = QStringLiteral("ON DEVICE");
    list.tracks.append(track());
    device->setlists = {list};
    device->pads = w->virtualKestilData->pads;
    for (pad &p : device->pads)
        p.name = QStringLiteral("Device pad");
    device->config = w->virtualKestilData->config;
    // The raised brightness makes the device's configuration differ from the computer's.
    device->config.brightness += 5;
    // All three read flags are set, as after a whole read, so the window treats the device data as
    // complete.
    w->kestil->setlistsRead = true;
    w->kestil->padsRead = true;
    w->kestil->configRead = true;
}

// Transfers these parts, and only they, from the view on show.
void TestMainWindow::transfer(const QStringList &parts)
{
    Ui::MainWindow *ui = w->ui;
    // The transfer must be possible, open exactly this one dialog and raise no message box.
    QVERIFY(ui->push_transfer->isEnabled());
    ModalDialogDriver driver;
    driver.then([parts](QDialog &dialog) {
        tickOnly(dialog, parts);
        pressButton(dialog, QStringLiteral("OK"));
    });
    QTest::mouseClick(ui->push_transfer, Qt::LeftButton);
    QCOMPARE(driver.titles, QStringList{"Select information to transfer"});
    QCOMPARE(fixture->boxTitles(), QStringList());
}

// The chosen parts come over from the device's view.
void TestMainWindow::takeFromDevice(const QStringList &parts)
{
    Ui::MainWindow *ui = w->ui;
    fillDevice();
    ui->push_configuration->click();
    ui->push_switchToKestil->click();
    transfer(parts);
    // Both take rows include Pads, so the device's pad name must now be on the computer side.
    QCOMPARE(w->virtualKestilData->pads.at(0).name, QStringLiteral("Device pad"));
}

// The chosen parts go to the device from the computer's view. Without MIDI the device object
// only queues what it would send; the part's closing command shows it was sent whole.
void TestMainWindow::sendToDevice(const QStringList &parts)
{
    // The queue is cleared, so only this transfer's frames are counted.
    setDevice(Kestil::SPARE, MainWindow::lastIncompatibleFirmware + 1);
    Kestil *kestil = w->kestil;
    kestil->commandQueue.clear();
    w->ui->push_configuration->click();
    transfer(parts);
    // The first command may have left the queue already, awaiting its reply.
    QList<int> sent = queuedCommands(kestil);
    // A command awaiting its reply has already left the queue. It is put back at the front, so it
    // is counted too.
    if (kestil->waitingForReply)
        sent.prepend(kestil->lastCommand);
    // One closing command per part, in the order of partLabels: setlists, pads, configuration.
    const int closing[] = {Kestil::EVENT_SET_SETLIST_SAVE, Kestil::EVENT_SET_BUTTON_SAVE,
                           Kestil::EVENT_SET_PARAMETERS};
    for (int i = 0; i < partLabels.size(); ++i)
        QCOMPARE(sent.contains(closing[i]), parts.contains(partLabels.at(i)));
}

void TestMainWindow::closeAsksBeforeLosingEdits_data()
{
    QTest::addColumn<QList<int>>("edits"); // ComputerEdit values, in order
    QTest::addColumn<int>("kept");         // Keeping
    QTest::addColumn<int>("answer");       // to the question, when it comes
    QTest::addColumn<QString>("unsaved");  // the parts the question names; none: no question

    // The answer is used only when the question comes. Rows without a question pass No, which is
    // never read.
    const int no = QMessageBox::No;
    const int yes = QMessageBox::Yes;
    const QList<int> everything{AddSetlist, RenamePad, RaiseBrightness};
    QTest::newRow("nothing changed: no question")
        << QList<int>{} << int(KeepNothing) << no << QString();
    QTest::newRow("the device view shown and left: no question")
        << QList<int>{ShowDeviceViewAndBack} << int(KeepNothing) << no << QString();
    QTest::newRow("a new setlist: asked, No keeps the window")
        << QList<int>{AddSetlist} << int(KeepNothing) << no << "setlists";
    QTest::newRow("a renamed pad: asked, Yes closes")
        << QList<int>{RenamePad} << int(KeepNothing) << yes << "pads";
    QTest::newRow("brighter: asked")
        << QList<int>{RaiseBrightness} << int(KeepNothing) << no << "configuration";
    QTest::newRow("all three: named together")
        << everything << int(KeepNothing) << no << "setlists, pads and configuration";
    QTest::newRow("all three, then exported: no question")
        << everything << int(ExportEverything) << no << QString();
    QTest::newRow("a new setlist and brighter, only the configuration exported: asked")
        << QList<int>{AddSetlist, RaiseBrightness} << int(ExportConfigOnly) << no << "setlists";
    QTest::newRow("two new setlists, only the first exported: asked")
        << QList<int>{AddSetlist, AddSetlist} << int(ExportFirstSetlistOnly) << no << "setlists";
    QTest::newRow("all three, then an export the disk had no room for: asked about all three")
        << everything << int(ExportOnFullDisk) << no << "setlists, pads and configuration";
    // No button or key exports from the device view: this row holds the export command's own
    // check that only an export of the computer side keeps it.
    QTest::newRow("all three, then the export command run in the device view, which offers no "
                  "export: asked about all three")
        << everything << int(ExportFromDeviceView) << no << "setlists, pads and configuration";
    QTest::newRow("all three, then the file's setlists imported: asked about the rest")
        << everything << int(ImportSetlists) << no << "pads and configuration";
    QTest::newRow("all three, then the file's pads imported: asked about the rest")
        << everything << int(ImportPads) << no << "setlists and configuration";
    QTest::newRow("all three, then the file's configuration imported: asked about the rest")
        << everything << int(ImportConfig) << no << "setlists and pads";
    QTest::newRow("all three, then the device's pads taken: asked about the rest")
        << everything << int(TakePadsFromDevice) << no << "setlists and configuration";
    QTest::newRow("all three, then everything taken from the device: no question")
        << everything << int(TakeEverythingFromDevice) << no << QString();
    QTest::newRow("all three, then the pads sent to the device: asked about the rest")
        << everything << int(SendPadsToDevice) << no << "setlists and configuration";
    QTest::newRow("all three, then all three sent to the device: no question")
        << everything << int(SendEverythingToDevice) << no << QString();
}

// The computer side lives only in the window: closing it asks before losing what the user
// changed since the last export written, import or transfer.
void TestMainWindow::closeAsksBeforeLosingEdits()
{
    QFETCH(QList<int>, edits);
    QFETCH(int, kept);
    QFETCH(int, answer);
    QFETCH(QString, unsaved);

    // Boxes and answers start empty, so the boxes counted below come only from this row.
    fixture->boxes.clear();
    fixture->boxAnswers.clear();
    // The clicks and keys in edit() need the window exposed on screen.
    QVERIFY(QTest::qWaitForWindowExposed(w));
    for (int e : edits)
        edit(ComputerEdit(e));
    keep(Keeping(kept));

    const KestilData *computer = w->virtualKestilData;
    // These snapshots are taken after the keeping step, to prove the question itself changes
    // nothing.
    const int setlistsBefore = int(computer->setlists.size());
    const QString padBefore = computer->pads.at(0).name;
    const quint32 brightnessBefore = computer->config.brightness;
    // The fixture's box hook takes this queued answer if the question appears.
    fixture->boxAnswers << answer;
    const bool closed = w->close();

    if (unsaved.isEmpty()) {
        QCOMPARE(fixture->boxTitles(), QStringList());
        QVERIFY(closed);
        QVERIFY(!w->isVisible());
        return;
    }
    QCOMPARE(fixture->boxTitles(), QStringList{"Unsaved changes"});
    const WindowFixture::Box &box = fixture->boxes.first();
    QCOMPARE(box.icon, QMessageBox::Warning);
    QCOMPARE(box.buttons, int(QMessageBox::Yes | QMessageBox::No));
    // The parts are named in the order setlists, pads, configuration, joined by a comma and "and".
    QCOMPARE(box.text,
             QStringLiteral("<p align='center'>The %1 on the computer side changed since the last "
                            "export, import or transfer.<br>Closing loses those changes.<br>Close "
                            "anyway?</p>")
                 .arg(unsaved));
    // Only Yes closes the window. No leaves it open and visible.
    QCOMPARE(closed, answer == QMessageBox::Yes);
    QCOMPARE(w->isVisible(), !closed);
    // Nothing of the work is dropped by the question.
    QCOMPARE(int(computer->setlists.size()), setlistsBefore);
    QCOMPARE(computer->pads.at(0).name, padBefore);
    QCOMPARE(computer->config.brightness, brightnessBefore);
}

void TestMainWindow::closeQuestionKeys_data()
{
    QTest::addColumn<int>("key");
    // Return and Escape must both end as No.
    QTest::newRow("Return keeps the window") << int(Qt::Key_Return);
    QTest::newRow("Escape keeps the window") << int(Qt::Key_Escape);
}

// The real question box, answered from the keyboard.
void TestMainWindow::closeQuestionKeys()
{
    QFETCH(int, key);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    edit(AddSetlist);
    const qsizetype setlists = w->virtualKestilData->setlists.size();
    // With no hook, the real message box opens, and the driver answers it by key.
    w->messageBoxHook = nullptr;
    QString question;
    QMessageBox::StandardButton chosen = QMessageBox::NoButton;
    ModalDialogDriver driver;
    driver.then([&question, &chosen, key](QDialog &dialog) {
        question = dialog.windowTitle();
        chosen = answerWithKey(dialog, Qt::Key(key));
    });
    // The answer is No, so close() refuses and the added setlist stays.
    QVERIFY(!w->close());

    QCOMPARE(question, QStringLiteral("Unsaved changes"));
    // The key itself answered No: a box closed any other way keeps the window too.
    QCOMPARE(chosen, QMessageBox::No);
    QVERIFY(w->isVisible());
    QCOMPARE(w->virtualKestilData->setlists.size(), setlists);
}

QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
