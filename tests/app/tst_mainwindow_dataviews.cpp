// The data pages of the real main window without a device: switching between the computer and
// the device view, the setlist tabs and their memory, the setlist dialog's commands, moving
// tracks and the pad tabs. The device side is filled as a read would fill it: its data set
// changes and its object announces the change.
#include "kestil.h"
#include "kestilpaddelegate.h"
#include "kestilpadmodel.h"
#include "kestilsetlistdelegate.h"
#include "kestilsetlistmodel.h"
#include "mainwindow.h"
#include "setlistdialog.h"
#include "ui_mainwindow.h"
#include "windowdialogs.h"
#include "windowfixture.h"
#include "windowfunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabBar>
#include <QtTest>

namespace {

// Builds a setlist of the given type and name with one track per name, each at bpm "120"; an empty
// name list gives a setlist with no tracks, which is how tabsShowNamesAndLogos builds its
// setlists.
setlist makeSetlist(int type, const QString &name, const QStringList &tracks)
{
    setlist s;
    s.type = type;
    s.name = name;
    for (const QString &trackName : tracks) {
        track t;
        t.name = trackName;
        t.bpm = QStringLiteral("120");
        s.tracks.append(t);
    }
    return s;
}

// Setlists "<prefix>1" .. "<prefix>n", the k-th of type k mod 5 with k tracks.
QList<setlist> numberedSetlists(const QString &prefix, int count)
{
    QList<setlist> out;
    // Worked example: prefix "S" and count 3 give S1 (type 1, track S1.0), S2 (type 2, tracks
    // S2.0,S2.1) and S3 (type 3, three tracks); a count of 0 gives an empty list.
    for (int k = 1; k <= count; ++k) {
        QStringList tracks;
        for (int t = 0; t < k; ++t)
            tracks << QStringLiteral("%1%2.%3").arg(prefix).arg(k).arg(t);
        // The type is k mod 5, so the fifth setlist wraps to type 0 and no generated setlist ever
        // has type 5; the rows that need a bank set type 5 by hand.
        out.append(makeSetlist(k % 5, QStringLiteral("%1%2").arg(prefix).arg(k), tracks));
    }
    return out;
}

// "type|name|tracks" per setlist.
QStringList describe(const QList<setlist> &setlists)
{
    QStringList out;
    for (const setlist &s : setlists) {
        QStringList names;
        for (const track &t : s.tracks)
            names << t.name;
        // For example, type 2, name S2 and tracks S2.0,S2.1 give "2|S2|S2.0,S2.1"; a setlist
        // without tracks ends in a bare "|", as in the "0|SL01|" rows of newSetlist_data.
        out << QStringLiteral("%1|%2|%3").arg(s.type).arg(s.name, names.join(QLatin1Char(',')));
    }
    return out;
}

QStringList padNames(const QList<pad> &pads)
{
    QStringList out;
    for (const pad &p : pads)
        out << p.name;
    return out;
}

// Joins the five fields with spaces so that two configurations can be compared as one string;
// fields other than these five take no part in the comparison.
QString describe(const ConfigParams &c)
{
    return QStringLiteral("%1 %2 %3 %4 %5")
        .arg(c.displayMode)
        .arg(c.theme)
        .arg(c.brightness)
        .arg(c.mode)
        .arg(c.midiIn);
}

// Compared with tabTexts to check that the tabs follow the setlists one for one and in order.
QStringList namesOf(const QList<setlist> &setlists)
{
    QStringList out;
    for (const setlist &s : setlists)
        out << s.name;
    return out;
}

QStringList tabTexts(const QTabWidget *tabs)
{
    QStringList out;
    for (int i = 0; i < tabs->count(); ++i)
        out << tabs->tabText(i);
    return out;
}

// Reads column 1 of every row, the column the checks compare with track names; an empty model
// gives an empty list, and callers that use value(0) then get an empty string rather than an
// out-of-range failure.
QStringList trackNames(const QAbstractItemModel *model)
{
    QStringList out;
    for (int row = 0; row < model->rowCount(); ++row)
        out << model->index(row, 1).data().toString();
    return out;
}

// Clicks the centre of the tab's rectangle on the bar, as a user would, so the window's own tab
// handling runs; QVERIFY and QCOMPARE only return from this helper, so the calling test goes on
// after a failure here, though the failure is still recorded.
void clickTab(QTabWidget *tabs, int index)
{
    QTabBar *bar = tabs->findChild<QTabBar *>();
    QVERIFY(bar);
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCOMPARE(tabs->currentIndex(), index);
}

using SetlistDialogDriver = DialogDriver<SetlistDialog>;

// OK in the setlist dialog after choosing a type (-1: leave it) and a name (null: leave it).
SetlistDialogDriver::Action setlistOk(int type = -1, const QString &name = QString())
{
    // The lambda captures type and name by value, so the action stays valid after this call
    // returns. An empty but non-null name selects the text and types nothing, which leaves the
    // name as it was.
    return [type, name](SetlistDialog &dialog) {
        if (type >= 0)
            dialog.typeCombo->setCurrentIndex(type);
        if (!name.isNull()) {
            // Selecting everything first makes the typed text replace the proposed name instead of
            // being added to it.
            dialog.nameEdit->selectAll();
            QTest::keyClicks(dialog.nameEdit, name);
        }
        pressButton(dialog, QStringLiteral("OK"));
    };
}

// An action that does nothing in the dialog except press the named button.
SetlistDialogDriver::Action press(const QString &button)
{
    return [button](SetlistDialog &dialog) { pressButton(dialog, button); };
}

} // namespace

// Every test function and every data row gets a new window from the fixture in init, opened on the
// Setlists page, and loses it in cleanup; the fixture itself lives for the whole run.
class TestMainWindowDataViews : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void viewSwitch_data();
    void viewSwitch();
    void tabMemory_data();
    void tabMemory();
    void newSetlist_data();
    void newSetlist();
    void editSetlist_data();
    void editSetlist();
    void editRefusedInDeviceView();
    void editAndPdfNeedASetlist_data();
    void editAndPdfNeedASetlist();
    void tabsShowNamesAndLogos();
    void deleteKeepsExistingTab_data();
    void deleteKeepsExistingTab();
    void moveTrack_data();
    void moveTrack();
    void moveArrows_data();
    void moveArrows();
    void padTabs_data();
    void padTabs();
    void modeTabResetsBank();
    void transferToComputer_data();
    void transferToComputer();

private:
    // Goes through the computer-side object's transferSetlist rather than writing
    // virtualKestilData directly; the tests then read the result back from the tabs and the
    // setlist model.
    void setComputerSetlists(const QList<setlist> &setlists)
    {
        window->virtualKestil->transferSetlist(setlists);
    }
    // Pads named "<prefix><position>" on the computer side, as an import would leave them.
    void nameComputerPads(const QString &prefix)
    {
        // Works on a copy of the current pads, so their count and all other fields stay as they
        // are and only the names change: prefix "C" gives C0, C1 and so on by position.
        QList<pad> pads = window->virtualKestilData->pads;
        for (int i = 0; i < pads.size(); ++i)
            pads[i].name = prefix + QString::number(i);
        window->virtualKestil->transferPads(pads);
    }
    // As a device read ends: the data set holds the list, then the object announces it.
    void deviceReads(const QList<setlist> &setlists)
    {
        window->kestilData->setlists = setlists;
        // A signal of another object can be emitted from here because Qt signals are public member
        // functions.
        emit window->kestil->setlistListChange();
    }

    // Created once in initTestCase and shared by all tests; window and ui are replaced in each
    // init.
    std::unique_ptr<WindowFixture> fixture;
    // Comes from fixture->make and is torn down with fixture->destroy in cleanup.
    MainWindow *window = nullptr;
    Ui::MainWindow *ui = nullptr;
};

void TestMainWindowDataViews::initTestCase()
{
    fixture = std::make_unique<WindowFixture>();
}

void TestMainWindowDataViews::init()
{
    // init runs before each data row, so no row sees tabs, models or view settings left behind by
    // an earlier row.
    window = fixture->make();
    ui = window->ui;
    window->show();
    // Waits for the window to be exposed so that clicks placed by tab and cell rectangles land on
    // laid-out widgets.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Each test starts on the Setlists page; tests that need the pad tables switch pages
    // themselves.
    ui->push_setlists->click();
}

void TestMainWindowDataViews::cleanup()
{
    // No data page of these tests shows a message box.
    QCOMPARE(fixture->boxTitles(), QStringList());
    // The empty-box check runs first, so a box shown during the test fails that test, while boxes
    // that appear as the window is destroyed are dropped by the clear that follows and fail
    // nothing; transferToComputer clears the boxes it expects before this point.
    fixture->destroy();
    fixture->boxes.clear();
}

void TestMainWindowDataViews::viewSwitch_data()
{
    QTest::addColumn<bool>("toDevice");
    QTest::newRow("computer to device") << true;
    QTest::newRow("device back to computer") << false;
}

// The "back" row clicks both buttons, so the computer-side checks below describe the state after a
// round trip, not the state the window starts in.
void TestMainWindowDataViews::viewSwitch()
{
    QFETCH(bool, toDevice);
    ui->push_switchToKestil->click();
    if (!toDevice)
        ui->push_switchToComputer->click();

    const bool device = toDevice;
    // dataMode is 1 in the device view and 0 in the computer view.
    QCOMPARE(window->dataMode, device ? 1 : 0);
    QCOMPARE(window->currentData, device ? window->kestilData : window->virtualKestilData);
    QCOMPARE(window->currentKestil, device ? window->kestil : window->virtualKestil);
    QCOMPARE(window->currentSetlistModel,
             device ? window->kestilSetlistModel : window->virtualSetlistModel);
    // The cast on one branch gives the conditional a single pointer type, and QCOMPARE needs both
    // arguments to have the same type.
    QCOMPARE(ui->tableView_pads->model(),
             device ? static_cast<QAbstractItemModel *>(window->kestilPadModel)
                    : window->virtualPadModel);
    QCOMPARE(ui->tableView_pads->itemDelegate(),
             device ? static_cast<QAbstractItemDelegate *>(window->kestilPadDelegate)
                    : window->virtualPadDelegate);
    // The setlist table always shows whichever model is current, so it needs no separate device
    // and computer branches.
    QCOMPARE(ui->tableView_setlist->model(),
             static_cast<QAbstractItemModel *>(window->currentSetlistModel));
    // Both setlist delegates carry the same mode, so the view keeps the computer side's.
    QCOMPARE(ui->tableView_setlist->itemDelegate(),
             static_cast<QAbstractItemDelegate *>(window->virtualSetlistDelegate));
    // What the user sees of it.
    QCOMPARE(ui->label_transfer->text(), device ? QStringLiteral("Transfer to Computer")
                                                : QStringLiteral("Transfer to Kestil"));
    // The device view disables the table, which is why moveTrack sets the selection itself in that
    // view instead of clicking.
    QCOMPARE(ui->tableView_setlist->isEnabled(), !device);
    QCOMPARE(ui->push_addSetlist->isVisible(), !device);
    QCOMPARE(ui->label_readOnly->isVisible(), device);
}

void TestMainWindowDataViews::tabMemory_data()
{
    QTest::addColumn<int>("computerCount");
    QTest::addColumn<int>("computerTab");
    QTest::addColumn<int>("deviceCount");
    QTest::addColumn<int>("deviceTab"); // current after the switch to the device view
    QTest::addColumn<int>("returnTab"); // current after the switch back
    // First row: the computer shows tab 3 (C4), but a device with two setlists has no tab 3, so
    // the device view opens on tab 0 and the return lands on tab 0 rather than tab 3.
    QTest::newRow("tab 3 to a device of two: device tab 0, back on tab 0") << 5 << 3 << 2 << 0 << 0;
    QTest::newRow("tab 1 to a device of three: carried over both ways") << 4 << 1 << 3 << 1 << 1;
    QTest::newRow("tab 2 to a device without setlists: none, back on tab 0")
        << 3 << 2 << 0 << -1 << 0;
}

void TestMainWindowDataViews::tabMemory()
{
    QFETCH(int, computerCount);
    QFETCH(int, computerTab);
    QFETCH(int, deviceCount);
    QFETCH(int, deviceTab);
    QFETCH(int, returnTab);

    const QList<setlist> computer = numberedSetlists(QStringLiteral("C"), computerCount);
    const QList<setlist> device = numberedSetlists(QStringLiteral("D"), deviceCount);
    setComputerSetlists(computer);
    clickTab(ui->tabWidget_setlist, computerTab);

    // A device read while the computer view shows changes no tab.
    deviceReads(device);
    QCOMPARE(tabTexts(ui->tabWidget_setlist), namesOf(computer));
    QCOMPARE(ui->tabWidget_setlist->currentIndex(), computerTab);
    // Numbered setlist k has k tracks, so tab i shows i + 1 tracks; with computerTab 3 the table
    // must still hold the 4 tracks of C4.
    QCOMPARE(trackNames(window->virtualSetlistModel).size(), computerTab + 1);

    ui->push_switchToKestil->click();
    QCOMPARE(ui->tabWidget_setlist->count(), deviceCount);
    QCOMPARE(ui->tabWidget_setlist->currentIndex(), deviceTab);
    // With no device setlists the current index is -1, and there is no tab or track to check.
    if (deviceTab >= 0) {
        QCOMPARE(ui->tabWidget_setlist->tabText(0), QStringLiteral("D1"));
        // The first track name identifies the setlist on show: device tab 1 must show D2, whose
        // first track is "D2.0".
        QCOMPARE(trackNames(window->kestilSetlistModel).value(0),
                 QStringLiteral("D%1.0").arg(deviceTab + 1));
    }

    ui->push_switchToComputer->click();
    QCOMPARE(ui->tabWidget_setlist->count(), computerCount);
    QCOMPARE(ui->tabWidget_setlist->currentIndex(), returnTab);
    // The same check on the computer side: returnTab 0 expects "C1.0".
    QCOMPARE(trackNames(window->virtualSetlistModel).value(0),
             QStringLiteral("C%1.0").arg(returnTab + 1));
}

void TestMainWindowDataViews::newSetlist_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<QString>("action"); // "ok", "logic" (type Logic, name Gig), "cancel"
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QString>("proposed");
    QTest::addColumn<QString>("added"); // "type|name|" of the new last setlist; empty: none
    // The proposed name is "SL0" followed by the existing count plus one, so nine setlists give
    // "SL010"; with ten the dialog never opens, shownName stays empty and the list is unchanged.
    QTest::newRow("first setlist proposes SL01") << 0 << "ok" << true << "SL01"
                                                 << "0|SL01|";
    QTest::newRow("with nine, SL010 becomes the tenth") << 9 << "ok" << true << "SL010"
                                                        << "0|SL010|";
    QTest::newRow("with ten, nothing opens") << 10 << "ok" << false << ""
                                             << "";
    // The "logic" action picks KestilData::MODE_LOGIC, which this row expects to be stored as type
    // 2.
    QTest::newRow("type and name from the dialog") << 2 << "logic" << true << "SL03"
                                                   << "2|Gig|";
    QTest::newRow("Cancel adds nothing") << 2 << "cancel" << true << "SL03"
                                         << "";
}

void TestMainWindowDataViews::newSetlist()
{
    QFETCH(int, existing);
    QFETCH(QString, action);
    QFETCH(bool, opens);
    QFETCH(QString, proposed);
    QFETCH(QString, added);

    const QList<setlist> before = numberedSetlists(QStringLiteral("S"), existing);
    setComputerSetlists(before);
    QString shownName;
    // The action runs when the dialog appears; it records the name the dialog proposes before any
    // edit is made, and the test reads driver.opened as the number of times the dialog appeared.
    SetlistDialogDriver driver([&](SetlistDialog &dialog) {
        shownName = dialog.nameEdit->text();
        if (action == QLatin1String("cancel"))
            pressButton(dialog, QStringLiteral("Cancel"));
        else if (action == QLatin1String("logic"))
            setlistOk(KestilData::MODE_LOGIC, QStringLiteral("Gig"))(dialog);
        else
            setlistOk()(dialog);
    });
    // The add button has to be visible in the computer view, so clicking it matches what a user
    // could do.
    QVERIFY(ui->push_addSetlist->isVisible());
    QTest::mouseClick(ui->push_addSetlist, Qt::LeftButton);

    QCOMPARE(driver.opened, opens ? 1 : 0);
    QCOMPARE(shownName, proposed);
    QStringList expected = describe(before);
    if (!added.isEmpty())
        expected << added;
    // Compares the whole list: the earlier setlists must be untouched and any new one must come
    // last, with exactly one tab for each setlist.
    QCOMPARE(describe(window->virtualKestilData->setlists), expected);
    QCOMPARE(ui->tabWidget_setlist->count(), expected.size());
}

void TestMainWindowDataViews::editSetlist_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("tab");
    QTest::addColumn<int>("editedType"); // type given to the setlist being edited
    QTest::addColumn<QString>("button");
    QTest::addColumn<QStringList>("expected"); // {"unchanged"} or the whole list
    const QString ok = QStringLiteral("OK");
    // Tab 1 is S2, first set to type 0; the dialog renames it Gig and picks Logic, so OK must
    // store "2|Gig|" while keeping both of its tracks.
    QTest::newRow("OK renames and retypes, tracks kept")
        << 3 << 1 << 0 << ok << QStringList{"1|S1|S1.0", "2|Gig|S2.0,S2.1", "3|S3|S3.0,S3.1,S3.2"};
    QTest::newRow("Cancel") << 3 << 1 << 0 << "Cancel" << QStringList{"unchanged"};
    QTest::newRow("Delete") << 3 << 1 << 0 << "Delete"
                            << QStringList{"1|S1|S1.0", "3|S3|S3.0,S3.1,S3.2"};
    // Tab 0 is S1 with type 1; the dialog's name and type edits are discarded and an unedited copy
    // of S1 is added as the ninth setlist.
    QTest::newRow("Duplicate with eight: the ninth is the setlist before the dialog's edits")
        << 8 << 0 << 1 << "Duplicate"
        << (QStringList{"1|S1|S1.0", "2|S2|S2.0,S2.1", "3|S3|S3.0,S3.1,S3.2",
                        "4|S4|S4.0,S4.1,S4.2,S4.3", "0|S5|S5.0,S5.1,S5.2,S5.3,S5.4",
                        "1|S6|S6.0,S6.1,S6.2,S6.3,S6.4,S6.5",
                        "2|S7|S7.0,S7.1,S7.2,S7.3,S7.4,S7.5,S7.6",
                        "3|S8|S8.0,S8.1,S8.2,S8.3,S8.4,S8.5,S8.6,S8.7", "1|S1|S1.0"});
    QTest::newRow("Duplicate with nine does nothing")
        << 9 << 0 << 1 << "Duplicate" << QStringList{"unchanged"};
    // Type 5 is a bank. The action leaves the type combo alone for a bank, so OK renames it but
    // keeps type 5.
    QTest::newRow("a bank keeps its type on OK")
        << 2 << 1 << 5 << ok << QStringList{"1|S1|S1.0", "5|Gig|S2.0,S2.1"};
}

void TestMainWindowDataViews::editSetlist()
{
    QFETCH(int, existing);
    QFETCH(int, tab);
    QFETCH(int, editedType);
    QFETCH(QString, button);
    QFETCH(QStringList, expected);

    QList<setlist> before = numberedSetlists(QStringLiteral("S"), existing);
    // The type is changed before the transfer, so the window receives a setlist that already has
    // the edited type.
    before[tab].type = editedType;
    setComputerSetlists(before);
    // Selecting the tab makes the edit button open the dialog on that setlist.
    clickTab(ui->tabWidget_setlist, tab);

    // -2 differs from the -1 the combo shows for a bank, so a dialog that never opens cannot pass
    // the shownType check.
    int shownType = -2;
    SetlistDialogDriver driver([&](SetlistDialog &dialog) {
        shownType = dialog.typeCombo->currentIndex();
        // Edits in the dialog; OK takes them, Duplicate does not.
        dialog.nameEdit->selectAll();
        QTest::keyClicks(dialog.nameEdit, QStringLiteral("Gig"));
        if (editedType != 5)
            dialog.typeCombo->setCurrentIndex(KestilData::MODE_LOGIC);
        pressButton(dialog, button);
    });
    QTest::mouseClick(ui->push_updateSetlist, Qt::LeftButton);

    QCOMPARE(driver.opened, 1);
    // A bank's type has no entry in the combo, so the dialog shows no current item (-1).
    QCOMPARE(shownType, editedType == 5 ? -1 : editedType);
    // The "unchanged" marker stands for the list exactly as it was transferred.
    if (expected == QStringList{"unchanged"})
        expected = describe(before);
    QCOMPARE(describe(window->virtualKestilData->setlists), expected);
    QCOMPARE(ui->tabWidget_setlist->count(), expected.size());
}

void TestMainWindowDataViews::editRefusedInDeviceView()
{
    setComputerSetlists(numberedSetlists(QStringLiteral("C"), 2));
    deviceReads(numberedSetlists(QStringLiteral("D"), 2));
    // A device that shows its tabs: connected, with a firmware the window speaks to.
    window->kestilData->firmwareVersion = MainWindow::lastIncompatibleFirmware + 1;
    window->kestil->state = Kestil::SPARE;
    ui->push_switchToKestil->click();
    // The edit button is hidden in the device view, which leaves a double click on a tab as the
    // only route to the dialog checked here.
    QVERIFY(!ui->push_updateSetlist->isVisible());
    QTabBar *bar = ui->tabWidget_setlist->findChild<QTabBar *>();
    // QTRY_COMPARE polls until the bar has laid out tab 1 at its own rectangle, so the double
    // click below hits tab 1.
    QTRY_COMPARE(bar->tabAt(bar->tabRect(1).center()), 1);
    QVERIFY(bar->isVisible());

    {
        // A dialog would open inside the double click.
        SetlistDialogDriver refused;
        QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(refused.opened, 0);
    }

    // In the computer view the same double click opens the dialog on that setlist.
    ui->push_switchToComputer->click();
    QTRY_COMPARE(bar->tabAt(bar->tabRect(1).center()), 1);
    QString shownName;
    SetlistDialogDriver driver([&](SetlistDialog &dialog) {
        shownName = dialog.nameEdit->text();
        pressButton(dialog, QStringLiteral("Cancel"));
    });
    QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(driver.opened, 1);
    // Tab 1 in the computer view is C2, so the dialog must show that name.
    QCOMPARE(shownName, QStringLiteral("C2"));
}

void TestMainWindowDataViews::editAndPdfNeedASetlist_data()
{
    QTest::addColumn<int>("computerSetlists");
    QTest::addColumn<int>("deviceSetlists");
    // Clicked in order, from the Setlists page: "device", "computer", "pads", "setlists", or
    // "delete" (the setlist on show, through its dialog).
    QTest::addColumn<QStringList>("clicks");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("pdf");

    QTest::newRow("no setlists: neither") << 0 << 0 << QStringList{} << false << false;
    QTest::newRow("computer setlists: both") << 2 << 0 << QStringList{} << true << true;
    QTest::newRow("no computer setlists, the device has some: neither")
        << 0 << 3 << QStringList{} << false << false;
    // The device's setlists can be printed but not edited, so only the PDF button shows.
    QTest::newRow("device view with setlists: the PDF only")
        << 0 << 3 << QStringList{"device"} << false << true;
    QTest::newRow("device view without setlists, the computer has some: neither")
        << 2 << 0 << QStringList{"device"} << false << false;
    QTest::newRow("back from the device's setlists to a computer without: neither")
        << 0 << 3 << QStringList{"device", "computer"} << false << false;
    // A switch to the device view made on the Pads page still applies when the Setlists page is
    // opened again.
    QTest::newRow("device view chosen on the Pads page, no device setlists: neither")
        << 2 << 0 << QStringList{"pads", "device", "setlists"} << false << false;
    QTest::newRow("the only setlist deleted: neither")
        << 1 << 0 << QStringList{"delete"} << false << false;
    QTest::newRow("one of two deleted: both") << 2 << 0 << QStringList{"delete"} << true << true;
}

// The edit button edits the setlist on show and the PDF prints it: with no setlist on the side
// on show, there is nothing for either.
void TestMainWindowDataViews::editAndPdfNeedASetlist()
{
    QFETCH(int, computerSetlists);
    QFETCH(int, deviceSetlists);
    QFETCH(QStringList, clicks);
    QFETCH(bool, edit);
    QFETCH(bool, pdf);

    // A device that shows its setlists: connected, with a firmware the window speaks to.
    window->kestilData->firmwareVersion = MainWindow::lastIncompatibleFirmware + 1;
    window->kestil->state = Kestil::SPARE;
    setComputerSetlists(numberedSetlists(QStringLiteral("C"), computerSetlists));
    deviceReads(numberedSetlists(QStringLiteral("D"), deviceSetlists));
    // Clicked again once both sides hold their data; all the clicks that follow start from this
    // page.
    ui->push_setlists->click();
    for (const QString &click : std::as_const(clicks)) {
        if (click == QLatin1String("delete")) {
            // Each delete gets its own driver, which presses Delete and checks that exactly one
            // dialog opened.
            SetlistDialogDriver driver(press(QStringLiteral("Delete")));
            QTest::mouseClick(ui->push_updateSetlist, Qt::LeftButton);
            QCOMPARE(driver.opened, 1);
            continue;
        }
        // Any word other than the three named here clicks the Setlists button.
        QPushButton *button = click == QLatin1String("device")     ? ui->push_switchToKestil
                              : click == QLatin1String("computer") ? ui->push_switchToComputer
                              : click == QLatin1String("pads")     ? ui->push_pads
                                                                   : ui->push_setlists;
        QTest::mouseClick(button, Qt::LeftButton);
    }

    // Every row must end on the Setlists page, which is why the "pads" row clicks "setlists" last.
    QCOMPARE(window->ui->mainwindow_tabwidget->currentIndex(), int(MainWindow::PAGE_SETLISTS));
    QCOMPARE(ui->push_updateSetlist->isVisible(), edit);
    QCOMPARE(ui->push_exportSetlistToPDF->isVisible(), pdf);
}

void TestMainWindowDataViews::tabsShowNamesAndLogos()
{
    QList<setlist> setlists;
    // Types 2, 0, 5, 2 and 4 mix logos, a repeated type and a bank; each name contains "&" to
    // check the shortcut handling.
    for (int type : {2, 0, 5, 2, 4})
        setlists << makeSetlist(type, QStringLiteral("Rock & %1").arg(type), {});
    setComputerSetlists(setlists);
    QTabBar *bar = ui->tabWidget_setlist->findChild<QTabBar *>();
    for (int i = 0; i < setlists.size(); ++i) {
        // A name shows as typed: "&" marks no shortcut.
        QCOMPARE(bar->tabText(i).replace(QStringLiteral("&&"), QStringLiteral("&")),
                 setlists.at(i).name);
        const QIcon icon = ui->tabWidget_setlist->tabIcon(i);
        const int type = setlists.at(i).type;
        // A null icon gives a null pixmap, so only the type-5 tab may lack an image.
        QCOMPARE(icon.pixmap(16).isNull(), type == 5); // a bank has no logo
        if (type != 5)
            QCOMPARE(icon.pixmap(16).toImage(), QIcon(modeLogo(type)).pixmap(16).toImage());
    }
    // A later rebuild shows the logos of the setlists it holds then.
    setComputerSetlists({makeSetlist(4, QStringLiteral("Only"), {})});
    QCOMPARE(ui->tabWidget_setlist->tabIcon(0).pixmap(16).toImage(),
             QIcon(modeLogo(4)).pixmap(16).toImage());
}

void TestMainWindowDataViews::deleteKeepsExistingTab_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QStringList>("tabsAfter");
    QTest::addColumn<int>("currentAfter");
    // Rows: deleting tab 0 keeps index 0, deleting the last of three falls back to tab 0 rather
    // than tab 1, and deleting the middle one keeps tab 1.
    QTest::newRow("tab 0 of three: tab 0 shows the former second")
        << 0 << QStringList{"S2", "S3"} << 0;
    QTest::newRow("the last of three: back to tab 0") << 2 << QStringList{"S1", "S2"} << 0;
    QTest::newRow("the middle one: tab 1 shows the former third")
        << 1 << QStringList{"S1", "S3"} << 1;
}

void TestMainWindowDataViews::deleteKeepsExistingTab()
{
    QFETCH(int, tab);
    QFETCH(QStringList, tabsAfter);
    QFETCH(int, currentAfter);

    setComputerSetlists(numberedSetlists(QStringLiteral("S"), 3));
    clickTab(ui->tabWidget_setlist, tab);
    SetlistDialogDriver driver(press(QStringLiteral("Delete")));
    QTest::mouseClick(ui->push_updateSetlist, Qt::LeftButton);

    QCOMPARE(tabTexts(ui->tabWidget_setlist), tabsAfter);
    QCOMPARE(ui->tabWidget_setlist->currentIndex(), currentAfter);
    // The table follows the tab.
    QCOMPARE(trackNames(window->virtualSetlistModel).value(0),
             tabsAfter.at(currentAfter) + QStringLiteral(".0"));
}

void TestMainWindowDataViews::moveTrack_data()
{
    QTest::addColumn<int>("row"); // row clicked; -1: no selection
    QTest::addColumn<bool>("up");
    QTest::addColumn<bool>("deviceView");
    QTest::addColumn<QStringList>("tracks");
    QTest::addColumn<int>("selectedRow"); // -1: none
    const QStringList abc{"A", "B", "C"};
    // The selection follows the moved track: moving A down from row 0 gives B, A, C with row 1
    // selected; refused moves keep both the order and the selection.
    QTest::newRow("down from the first row")
        << 0 << false << false << QStringList{"B", "A", "C"} << 1;
    QTest::newRow("up from the last row") << 2 << true << false << QStringList{"A", "C", "B"} << 1;
    QTest::newRow("up from the first row: refused") << 0 << true << false << abc << 0;
    QTest::newRow("down from the last row: refused") << 2 << false << false << abc << 2;
    QTest::newRow("without a selection: refused") << -1 << false << false << abc << -1;
    QTest::newRow("in the device view: refused") << 0 << false << true << abc << 0;
}

void TestMainWindowDataViews::moveTrack()
{
    QFETCH(int, row);
    QFETCH(bool, up);
    QFETCH(bool, deviceView);
    QFETCH(QStringList, tracks);
    QFETCH(int, selectedRow);

    const QStringList abc{"A", "B", "C"};
    setComputerSetlists({makeSetlist(KestilData::MODE_ABLETON, QStringLiteral("Gig"), abc)});
    // Both sides hold the same three tracks, so a move applied to the device side would show up as
    // a change in kestilSetlistModel.
    deviceReads({makeSetlist(KestilData::MODE_ABLETON, QStringLiteral("Dev"), abc)});
    if (deviceView)
        ui->push_switchToKestil->click();
    QTableView *view = ui->tableView_setlist;
    if (row >= 0) {
        // The device view's table takes no clicks; its selection is set as a click would.
        const QModelIndex cell = view->model()->index(row, 1);
        if (deviceView)
            view->selectionModel()->select(cell, QItemSelectionModel::ClearAndSelect);
        else
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                              view->visualRect(cell).center());
        // One click selects exactly one cell, and that cell is what the move buttons act on.
        QCOMPARE(view->selectionModel()->selectedIndexes().size(), 1);
    }

    (up ? ui->push_moveUp : ui->push_moveDown)->click();

    // Only the computer side may change; the device model keeps A, B, C in every row, including
    // the device-view row.
    QCOMPARE(trackNames(window->virtualSetlistModel), tracks);
    QCOMPARE(trackNames(window->kestilSetlistModel), abc);
    const QModelIndexList selected = view->selectionModel()->selectedIndexes();
    // With no prior selection the move must not create one.
    if (selectedRow < 0) {
        QVERIFY(selected.isEmpty());
    } else {
        QCOMPARE(selected.size(), 1);
        QCOMPARE(selected.first().row(), selectedRow);
        QCOMPARE(selected.first().column(), 1);
    }
}

void TestMainWindowDataViews::moveArrows_data()
{
    QTest::addColumn<int>("tracks");
    QTest::addColumn<bool>("deviceView");
    QTest::addColumn<bool>("shown");
    // The arrows show only in the computer view and only when the setlist has at least two tracks.
    QTest::newRow("one track: nothing to move") << 1 << false << false;
    QTest::newRow("two tracks") << 2 << false << true;
    QTest::newRow("two tracks in the device view") << 2 << true << false;
}

void TestMainWindowDataViews::moveArrows()
{
    QFETCH(int, tracks);
    QFETCH(bool, deviceView);
    QFETCH(bool, shown);

    QStringList names;
    for (int t = 0; t < tracks; ++t)
        names << QString::number(t);
    setComputerSetlists({makeSetlist(0, QStringLiteral("Gig"), names)});
    deviceReads({makeSetlist(0, QStringLiteral("Dev"), names)});
    if (deviceView)
        ui->push_switchToKestil->click();
    QCOMPARE(ui->push_moveUp->isVisible(), shown);
    QCOMPARE(ui->push_moveDown->isVisible(), shown);

    // The follow-up below applies only to the one-track computer row, where the arrows start
    // hidden.
    if (deviceView || tracks != 1)
        return;
    // A track added in the table gives the arrows something to move.
    emit ui->tableView_setlist->rowToAdd(0);
    QCOMPARE(window->virtualKestilData->setlists.at(0).tracks.size(), 2);
    QVERIFY(ui->push_moveUp->isVisible());
    QVERIFY(ui->push_moveDown->isVisible());
}

void TestMainWindowDataViews::padTabs_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("bank");
    QTest::addColumn<int>("first");
    QTest::newRow("Ableton, bank 1") << 0 << 0 << 0;
    // In every row the first pad shown is mode × 16 + bank × 4: Logic (2) with bank 1 gives 32,
    // Protools (1) with bank 4 gives 16 + 12 = 28, and Midi (4) with bank 3 gives 64 + 8 = 72.
    QTest::newRow("Logic, bank 1: pads 32 to 35") << 2 << 0 << 32;
    QTest::newRow("Protools, bank 4") << 1 << 3 << 28;
    QTest::newRow("Midi, bank 3") << 4 << 2 << 72;
}

void TestMainWindowDataViews::padTabs()
{
    QFETCH(int, mode);
    QFETCH(int, bank);
    QFETCH(int, first);

    nameComputerPads(QStringLiteral("C"));
    QList<pad> devicePads = window->virtualKestilData->pads;
    for (int i = 0; i < devicePads.size(); ++i) {
        devicePads[i].name = QStringLiteral("D%1").arg(i);
        // (i × 7) mod 13 gives values from 0 to 12 that differ between neighbouring pads, so
        // reading from the wrong offset shows up in the function row as well as in the names.
        devicePads[i].short_fct = (i * 7) % 13;
    }
    window->kestilData->pads = devicePads;
    // Filled as a read would fill it: the data set first, then the object announces the change.
    emit window->kestil->padListChange();
    ui->push_pads->click();
    clickTab(ui->tabWidget_pad, mode);
    clickTab(ui->tabWidget_pad_2, bank);
    // Ties the mode index used by clickTab to the Logic tab: index 2 is Logic.
    QCOMPARE(ui->tabWidget_pad->tabText(2), QStringLiteral("Logic"));

    const auto expectedMode = KestilData::KESTIL_MODE(mode);
    QCOMPARE(window->virtualPadModel->mode, expectedMode);
    QCOMPARE(window->kestilPadModel->mode, expectedMode);
    QCOMPARE(window->virtualPadDelegate->mode, expectedMode);
    QCOMPARE(window->kestilPadDelegate->mode, expectedMode);
    // The same column checks run on the computer side and the device side, each model against its
    // own data set.
    const struct
    {
        KestilPadModel *model;
        KestilData *data;
    } sides[] = {{window->virtualPadModel, window->virtualKestilData},
                 {window->kestilPadModel, window->kestilData}};
    for (const auto &side : sides) {
        // Column c must show pad first + c: the name as stored and the short function as
        // findFeatureName translates it for the current mode.
        for (int column = 0; column < KestilPadModel::COLUMN_COUNT; ++column) {
            const pad &expected = side.data->pads.at(first + column);
            QCOMPARE(side.model->index(KestilPadModel::RowName, column).data().toString(),
                     expected.name);
            QCOMPARE(side.model->index(KestilPadModel::RowShortFunction, column).data().toString(),
                     KestilData::findFeatureName(expectedMode, expected.short_fct));
        }
    }
    // In the computer view the visible pad table shows the computer model.
    QCOMPARE(ui->tableView_pads->model()->index(KestilPadModel::RowName, 0).data().toString(),
             window->virtualKestilData->pads.at(first).name);
}

void TestMainWindowDataViews::modeTabResetsBank()
{
    nameComputerPads(QStringLiteral("C"));
    ui->push_pads->click();
    clickTab(ui->tabWidget_pad_2, 3);
    // Bank 4 in mode 0 starts at pad 12 (0 × 16 + 3 × 4).
    QCOMPARE(window->virtualPadModel->index(KestilPadModel::RowName, 0).data().toString(),
             window->virtualKestilData->pads.at(12).name);
    clickTab(ui->tabWidget_pad, KestilData::MODE_LOGIC);
    // Changing the mode puts the bank back to tab 0, so Logic starts at pad 32 and not 32 + 12.
    QCOMPARE(ui->tabWidget_pad_2->currentIndex(), 0);
    QCOMPARE(window->virtualPadModel->index(KestilPadModel::RowName, 0).data().toString(),
             window->virtualKestilData->pads.at(32).name);

    // The pad tabs keep their place across a switch of view, on both sides.
    clickTab(ui->tabWidget_pad_2, 1);
    ui->push_switchToKestil->click();
    ui->push_switchToComputer->click();
    QCOMPARE(ui->tabWidget_pad->currentIndex(), int(KestilData::MODE_LOGIC));
    QCOMPARE(ui->tabWidget_pad_2->currentIndex(), 1);
    // Logic bank 2 starts at pad 36, and the table must still show it after going to the device
    // view and back.
    QCOMPARE(window->virtualPadModel->index(KestilPadModel::RowName, 0).data().toString(),
             window->virtualKestilData->pads.at(36).name);
}

void TestMainWindowDataViews::transferToComputer_data()
{
    QTest::addColumn<QStringList>("ticked");
    const QStringList everything{"Setlists", "Pads", "Config"};
    QTest::newRow("only Pads: the configuration and the setlists stay") << QStringList{"Pads"};
    QTest::newRow("only Config: the pads and the setlists stay") << QStringList{"Config"};
    QTest::newRow("only Setlists") << QStringList{"Setlists"};
    QTest::newRow("everything") << everything;
}

// The device side is filled as a whole read leaves it; each part goes over only when ticked.
void TestMainWindowDataViews::transferToComputer()
{
    QFETCH(QStringList, ticked);

    setComputerSetlists(numberedSetlists(QStringLiteral("C"), 2));
    nameComputerPads(QStringLiteral("C"));
    // Only displayMode and brightness are set; the other fields keep their defaults, and the
    // device values set below differ in all five compared fields.
    ConfigParams computerConfig;
    computerConfig.displayMode = 1;
    computerConfig.brightness = 3;
    window->virtualKestil->transferConfiguration(computerConfig);

    window->kestil->state = Kestil::SPARE;
    window->kestilData->firmwareVersion = MainWindow::lastIncompatibleFirmware + 1;
    QList<pad> devicePads = window->virtualKestilData->pads;
    for (int i = 0; i < devicePads.size(); ++i)
        devicePads[i].name = QStringLiteral("D%1").arg(i);
    window->kestilData->pads = devicePads;
    window->kestilData->config.displayMode = 4;
    window->kestilData->config.theme = 1;
    window->kestilData->config.brightness = 8;
    window->kestilData->config.mode = 2;
    window->kestilData->config.midiIn = true;
    deviceReads(numberedSetlists(QStringLiteral("D"), 3));
    window->kestil->configRead = true;
    window->kestil->padsRead = true;
    window->kestil->setlistsRead = true;
    // Emitted last, once every part and every read flag is in place.
    emit window->kestil->configurationChange();

    const QStringList computerSetlists = describe(window->virtualKestilData->setlists);
    const QStringList computerPads = padNames(window->virtualKestilData->pads);
    const QString computerParams = describe(window->virtualKestilData->config);
    const QStringList deviceSetlists = describe(window->kestilData->setlists);
    const QStringList devicePadNames = padNames(window->kestilData->pads);
    const QString deviceParams = describe(window->kestilData->config);
    // Each part must differ between the sides, otherwise the comparisons below could not tell
    // which side a part came from.
    QVERIFY(computerSetlists != deviceSetlists && computerPads != devicePadNames &&
            computerParams != deviceParams);

    ui->push_switchToKestil->click();
    // With the device connected, a compatible firmware and every part read, the transfer button is
    // enabled in the device view.
    QVERIFY(ui->push_transfer->isEnabled());
    DialogDriver<QDialog> driver([&](QDialog &dialog) {
        // Space toggles a box, so each box not listed is expected to start ticked; the
        // "everything" row therefore presses nothing and leaves all three ticked.
        for (QCheckBox *check : dialog.findChildren<QCheckBox *>()) {
            if (ticked.contains(check->text()))
                continue;
            check->setFocus();
            QTest::keyClick(check, Qt::Key_Space);
        }
        pressButton(dialog, QStringLiteral("OK"));
    });
    QTest::mouseClick(ui->push_transfer, Qt::LeftButton);
    QCOMPARE(driver.opened, 1);

    const KestilData *computer = window->virtualKestilData;
    QCOMPARE(describe(computer->setlists),
             ticked.contains("Setlists") ? deviceSetlists : computerSetlists);
    QCOMPARE(padNames(computer->pads), ticked.contains("Pads") ? devicePadNames : computerPads);
    // Each part of the computer side takes the device's values only when its box was ticked; the
    // others keep the values captured before the transfer.
    QCOMPARE(describe(computer->config), ticked.contains("Config") ? deviceParams : computerParams);
    // The device side is only read.
    QCOMPARE(describe(window->kestilData->setlists), deviceSetlists);
    QCOMPARE(padNames(window->kestilData->pads), devicePadNames);

    // What came over is held by the device as well: closing asks only about the rest.
    QStringList unsaved;
    // Pairs each checkbox label with the word that stands for that part in the closing message.
    const char *const parts[][2] = {
        {"Setlists", "setlists"}, {"Pads", "pads"}, {"Config", "configuration"}};
    for (const auto &part : parts) {
        if (!ticked.contains(QLatin1String(part[0])))
            unsaved << QLatin1String(part[1]);
    }
    // The queued No answers the unsaved-changes box. For example, with only Pads ticked the
    // message must start "The setlists and configuration on the computer side changed" and close()
    // returns false; with everything ticked no box shows and close() succeeds.
    fixture->boxAnswers << QMessageBox::No;
    QCOMPARE(window->close(), unsaved.isEmpty());
    if (!unsaved.isEmpty()) {
        QCOMPARE(fixture->boxTitles(), QStringList{"Unsaved changes"});
        QVERIFY2(fixture->boxes.first().text.startsWith(
                     QStringLiteral("<p align='center'>The %1 on the computer side changed")
                         .arg(unsaved.join(QStringLiteral(" and ")))),
                 qPrintable(fixture->boxes.first().text));
        // The expected box is cleared so that cleanup's empty-box check passes.
        fixture->boxes.clear();
    }
    // The fixture outlives this test, so an unused answer would otherwise be left for the next
    // one.
    fixture->boxAnswers.clear();
}

// QTEST_MAIN supplies main(); because the class with Q_OBJECT is declared in this .cpp file, the
// moc output is included at the end.
QTEST_MAIN(TestMainWindowDataViews)
#include "tst_mainwindow_dataviews.moc"
