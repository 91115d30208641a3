// The import, export and PDF commands of the real main window, driven through its buttons: the
// choice dialogs are answered as a user would, message boxes and file dialogs through the
// window's seams, and the files written are read back.
#include "filemanager.h"
#include "filesizelimit.h"
#include "kestil.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"
#include "windowdialogs.h"
#include "windowfixture.h"

#include <QCheckBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// What a choice dialog showed when it opened.
struct Seen
{
    // The window title as the dialog showed it, such as "Select information to export" or "Select
    // setlist".
    QString title;
    // Checkbox texts in the order findChildren returns the boxes; ticked and enabled below hold
    // one entry per label at the same index.
    QStringList labels;
    QList<bool> ticked;
    QList<bool> enabled;
    // The text of every push button in the dialog, so a dialog offering only "OK" compares equal
    // to a one-item list.
    QStringList buttons;
    // The dialog size when it was recorded, compared with fixed sizes such as 300 by 200.
    QSize size;
    // Whether the window flags carry Qt::WindowCloseButtonHint; the setlist selection is expected
    // without it and the parts dialog with it.
    bool closeButton = false;
};

// Takes a snapshot of the dialog while it is open, before any box is toggled, so the test can
// check what the user first saw after the dialog has closed.
Seen look(QDialog &dialog)
{
    Seen seen;
    seen.title = dialog.windowTitle();
    for (QCheckBox *box : dialog.findChildren<QCheckBox *>()) {
        // A label shows a literal ampersand written as "&&", so the doubled form is turned back
        // into one and the labels compare equal to the plain names the test supplies.
        seen.labels << box->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
        seen.ticked << box->isChecked();
        seen.enabled << box->isEnabled();
    }
    for (QPushButton *button : dialog.findChildren<QPushButton *>())
        seen.buttons << button->text();
    seen.size = dialog.size();
    // testFlag reports whether the close-button hint bit is set in the dialog's flags.
    seen.closeButton = dialog.windowFlags().testFlag(Qt::WindowCloseButtonHint);
    return seen;
}

// Records the dialog, toggles the boxes at these positions with the space key, then ends the
// dialog: a button's text, "escape", "return" (on the widget with the focus) or "close".
ModalDialogDriver::Action answer(QList<Seen> *log, const QList<int> &toggle, const QString &ending)
{
    // The lambda captures the log pointer and copies of the positions and the ending, so the log
    // must still exist when the driver runs it.
    return [log, toggle, ending](QDialog &dialog) {
        // Recorded before toggling, so ticked holds the state the dialog opened with, not the
        // state after this answer.
        log->append(look(dialog));
        // The positions in toggle index this list, so each must be below the number of boxes for
        // at() to be valid.
        const QList<QCheckBox *> boxes = dialog.findChildren<QCheckBox *>();
        for (int index : toggle) {
            // Focus goes to the box first so the space key toggles it as a keyboard user would; a
            // position given twice toggles the box back.
            boxes.at(index)->setFocus();
            QTest::keyClick(boxes.at(index), Qt::Key_Space);
        }
        // Any ending other than the three keywords is taken as the text of a button to press, such
        // as "OK", "Append" or "Replace".
        if (ending == QLatin1String("escape"))
            QTest::keyClick(&dialog, Qt::Key_Escape);
        else if (ending == QLatin1String("return"))
            pressKey(dialog, Qt::Key_Return);
        else if (ending == QLatin1String("close"))
            dialog.close();
        else
            pressButton(dialog, ending);
    };
}

// Positions 0 to count - 1, used to toggle every box of a dialog: range(4) gives 0, 1, 2, 3 and
// range(0) gives an empty list.
QList<int> range(int count)
{
    QList<int> out;
    for (int i = 0; i < count; ++i)
        out << i;
    return out;
}

// Tracks are named "<name> song 1" onward with bpm 100 + t and length 185 + t: makeSetlist("LIVE",
// 4, 2) gives "LIVE song 1" (100, 185) and "LIVE song 2" (101, 186).
setlist makeSetlist(const QString &name, int type = 0, int tracks = 2)
{
    setlist s;
    s.name = name;
    s.type = type;
    // A track count of 0 leaves the setlist without tracks, which the empty-setlist PDF test
    // relies on.
    for (int t = 0; t < tracks; ++t) {
        track tr;
        tr.name = QStringLiteral("%1 song %2").arg(name).arg(t + 1);
        tr.bpm = QString::number(100 + t);
        tr.key = QStringLiteral("Am");
        tr.length = QString::number(185 + t);
        s.tracks.append(tr);
    }
    return s;
}

// "<prefix>1" .. "<prefix>count".
QList<setlist> numbered(const QString &prefix, int count)
{
    // numbered("S", 3) gives S1, S2 and S3, each with the default type 0 and two tracks.
    QList<setlist> out;
    for (int i = 1; i <= count; ++i)
        out << makeSetlist(prefix + QString::number(i));
    return out;
}

// Names in list order, the form most checks compare setlists by.
QStringList namesOf(const QList<setlist> &setlists)
{
    QStringList out;
    for (const setlist &s : setlists)
        out << s.name;
    return out;
}

// Colors cycle 0 to 9 and every pad gets short function 3, so the name prefix is what tells one
// pad list from another, as "kept0" against "imp0".
QList<pad> namedPads(const QString &prefix, int count)
{
    QList<pad> pads;
    for (int i = 0; i < count; ++i) {
        pad p;
        p.name = prefix + QString::number(i);
        p.color = i % 10;
        p.short_fct = 3;
        pads << p;
    }
    return pads;
}

// Builds the object with the same five keys as the export's "config" part; the export test
// compares the whole object, so any extra key written would fail it.
QJsonObject configObject(int mode, int displayMode, int brightness, int theme, int midiIn)
{
    return {{"mode", mode},
            {"displayMode", displayMode},
            {"brightness", brightness},
            {"theme", theme},
            {"midiIn", midiIn}};
}

// An empty list gives an empty object for its part instead of a formatted one, matching the empty
// "setlists" and "pads" objects an export writes for parts not chosen.
QByteArray exchangeFile(const QList<setlist> &setlists, const QList<pad> &pads,
                        const QJsonObject &config)
{
    return QJsonDocument(
               QJsonObject{
                   {"setlists", setlists.isEmpty() ? QJsonObject()
                                                   : FileManager::formatSetlistToJSON(setlists)},
                   {"pads", pads.isEmpty() ? QJsonObject() : FileManager::formatPadsToJSON(pads)},
                   {"config", config}})
        .toJson();
}

// An unopenable file yields the bytes "(missing)", so a comparison with expected content fails
// with a visible value instead of matching an empty file.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// A failed check returns from this helper only; the failure is recorded and the calling test goes
// on.
void writeAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // write returns the number of bytes written, so a short write fails here.
    QCOMPARE(file.write(bytes), bytes.size());
}

// Runs pdftotext with -layout, writing to standard output through "-"; a run not finished within
// 30 seconds or ending with a nonzero exit code gives an empty string, which then fails the
// contains checks.
QString pdfToText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForFinished(30000) || process.exitCode() != 0)
        return QString();
    // Non-breaking spaces in the extracted text become plain spaces so phrases such as "Setlist:
    // LIVE" match.
    return QString::fromUtf8(process.readAllStandardOutput()).replace(QChar(0x00A0), ' ');
}

// Pads of all modes together; the import data treats a file of exactly 80 pads as a full set and
// then compares the stored count to this, and the export reads pad 79 as the last one.
constexpr int PAD_COUNT = KestilData::PADS_PER_MODE * KestilData::MODE_COUNT;

// Type and track count of each setlist.
using SetlistShapes = QList<QPair<int, int>>;

} // namespace

// init gives each test a fresh window and temporary folder and cleanup destroys the window and
// empties the fixture's queues, so every test starts with no queued answers and no recorded boxes
// or file requests.
class TestMainWindowFiles : public QObject
{
    Q_OBJECT

private slots:
    // Stops the whole run at once when pdftotext is absent, since the PDF tests read their output
    // through it.
    void initTestCase();
    void init();
    void cleanup();

    // Export: what the parts dialog offers, what lands in the .anc file, and what is left when the
    // save is cancelled or fails.
    void exportParts_data();
    void exportParts();
    void exportCancelledWritesNothing();
    void exportWriteFailure_data();
    void exportWriteFailure();

    // Import: which parts are offered, how setlists are appended or replaced, and which files are
    // refused.
    void importParts_data();
    void importParts();
    void importSetlists_data();
    void importSetlists();
    void importAppendOntoSavedSetlists();
    void importSizeLimit_data();
    void importSizeLimit();
    void importTrackCuts_data();
    void importTrackCuts();
    void importUnopenable_data();
    void importUnopenable();

    // PDF of the setlist on the current tab: columns, proposed path and failures.
    void pdfColumns_data();
    void pdfColumns();
    void pdfProposedPath_data();
    void pdfProposedPath();
    void pdfEmptySetlist();
    void pdfPrintFailure();

    // Save dialogs of export and PDF alike: the suffix and the replace question.
    void saveSuffix_data();
    void saveSuffix();
    void replaceQuestionKeys_data();
    void replaceQuestionKeys();

private:
    // Stores setlists on the computer side without any dialog, as the starting content of a test.
    void setComputerSetlists(const QList<setlist> &setlists)
    {
        window->virtualKestil->transferSetlist(setlists);
    }
    // A path inside the current temporary folder, which is a new one for each test.
    QString file(const QString &name) const { return folder->filePath(name); }
    // An unreadable file gives "(missing)", which does not parse, so the returned object is empty
    // and the key checks fail.
    QJsonObject exportedRoot(const QString &path)
    {
        const QJsonDocument document = QJsonDocument::fromJson(readAll(path));
        return document.object();
    }

    // Made once for the whole run; it makes and destroys windows and holds the answers the
    // window's seams give.
    std::unique_ptr<WindowFixture> fixture;
    // Replaced in init, and the folder it held before is removed with it, so each test starts in
    // an empty folder.
    std::unique_ptr<QTemporaryDir> folder;
    // Made and owned by the fixture; valid from init until cleanup destroys it.
    MainWindow *window = nullptr;
    Ui::MainWindow *ui = nullptr;
};

void TestMainWindowFiles::initTestCase()
{
    fixture = std::make_unique<WindowFixture>();
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty(),
             "poppler-utils (pdftotext) is needed: run scripts/install-deps.sh");
}

// Points lastDirectory at the fresh folder, which the file requests are compared against, and
// opens the Setlists page last so the setlist tabs and the PDF button are on screen.
void TestMainWindowFiles::init()
{
    folder = std::make_unique<QTemporaryDir>();
    window = fixture->make();
    ui = window->ui;
    window->lastDirectory = folder->path();
    window->show();
    // Waits until the window is on screen so clicks and key events reach it.
    QVERIFY(QTest::qWaitForWindowExposed(window));
    ui->push_setlists->click();
}

// The queues are cleared after the window is gone, so answers left by a test that stopped early
// cannot answer the dialogs of the next test.
void TestMainWindowFiles::cleanup()
{
    fixture->destroy();
    fixture->boxes.clear();
    fixture->boxAnswers.clear();
    fixture->fileRequests.clear();
    fixture->fileAnswers.clear();
}

void TestMainWindowFiles::exportParts_data()
{
    QTest::addColumn<int>("setlistCount");
    QTest::addColumn<QList<int>>("untickParts");
    QTest::addColumn<QList<int>>("untickSetlists");
    QTest::addColumn<QString>("selectionEnding");
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QStringList>("written"); // setlist names; empty: "setlists" is {}
    QTest::addColumn<bool>("padsWritten");
    QTest::addColumn<bool>("configWritten");

    // Unticking positions 0 and 1 (Setlists and Pads) leaves Config alone, so no setlist selection
    // opens and both other parts are written as empty objects.
    QTest::newRow("config only: setlists and pads are empty objects")
        << 3 << QList<int>{0, 1} << QList<int>() << QString() << QStringList() << QStringList()
        << false << true;
    // All ten setlists stay ticked in the selection and are all written.
    QTest::newRow("ten setlists all ticked: the file holds ten")
        << 10 << QList<int>() << QList<int>() << "OK" << QStringList() << namesOf(numbered("S", 10))
        << true << true;
    // With every setlist unticked a warning box titled "No setlist to export" comes up, yet pads
    // and config are still written.
    QTest::newRow("none ticked: told, then the other parts")
        << 4 << QList<int>() << range(4) << "OK" << QStringList{"No setlist to export"}
        << QStringList() << true << true;
    // Unticking positions 0 and 2 of S1 to S4 leaves S2 and S4, written in list order.
    QTest::newRow("some ticked, in list order")
        << 4 << QList<int>() << QList<int>{0, 2} << "OK" << QStringList() << QStringList{"S2", "S4"}
        << true << true;
    // Pads and Config are unticked in the parts dialog, then S2 is unticked in the selection and
    // it is left with Escape: S1 is still written and the other parts are empty.
    QTest::newRow("selection dismissed keeps the ticked ones")
        << 2 << QList<int>{1, 2} << QList<int>{1} << "escape" << QStringList() << QStringList{"S1"}
        << false << false;
    // With no setlists the Setlists box is unticked and disabled, so no selection opens.
    QTest::newRow("no setlist on the computer: the box is off")
        << 0 << QList<int>() << QList<int>() << QString() << QStringList() << QStringList() << true
        << true;
}

// Sets up setlists, 80 named pads and a configuration through the page widgets, answers the parts
// dialog and the setlist selection when the data asks for it, then reads the written file back.
void TestMainWindowFiles::exportParts()
{
    QFETCH(int, setlistCount);
    QFETCH(QList<int>, untickParts);
    QFETCH(QList<int>, untickSetlists);
    QFETCH(QString, selectionEnding);
    QFETCH(QStringList, boxes);
    QFETCH(QStringList, written);
    QFETCH(bool, padsWritten);
    QFETCH(bool, configWritten);

    setComputerSetlists(numbered("S", setlistCount));
    QList<pad> pads = namedPads("pad", PAD_COUNT);
    window->virtualKestil->transferPads(pads);
    // The configuration as the user sets it on its page.
    ui->push_configuration->click();
    // The mode index 3, display index 2, brightness 40, the day radio and MIDI in ticked are
    // expected back as mode 3, displayMode 2, brightness 40, theme 1 and midiIn 1.
    ui->combo_mode->setCurrentIndex(3);
    ui->combo_altDisplay->setCurrentIndex(2);
    ui->spinbox_brightness->setValue(40);
    ui->radio_day->click();
    ui->check_midiIn->setChecked(true);

    QList<Seen> seen;
    ModalDialogDriver driver;
    // The parts dialog comes first every time; the selection follows only in the cases marked with
    // a non-empty ending.
    driver.then(answer(&seen, untickParts, "OK"));
    if (!selectionEnding.isEmpty())
        driver.then(answer(&seen, untickSetlists, selectionEnding));
    // The save dialog seam returns this name without a suffix, and the file is then read back as
    // backup.anc.
    fixture->fileAnswers << file("backup");
    ui->push_export->click();

    QCOMPARE(seen.size(), selectionEnding.isEmpty() ? 1 : 2);
    const Seen &choice = seen.at(0);
    QCOMPARE(choice.title, QStringLiteral("Select information to export"));
    QCOMPARE(choice.labels, (QStringList{"Setlists", "Pads", "Config"}));
    // Setlists is ticked and enabled only when there are setlists; Pads and Config always are.
    QCOMPARE(choice.ticked, (QList<bool>{setlistCount > 0, true, true}));
    QCOMPARE(choice.enabled, (QList<bool>{setlistCount > 0, true, true}));
    QCOMPARE(choice.buttons, QStringList{"OK"});
    QCOMPARE(choice.size, QSize(300, 200));
    QVERIFY(choice.closeButton);
    if (!selectionEnding.isEmpty()) {
        const Seen &selection = seen.at(1);
        QCOMPARE(selection.title, QStringLiteral("Select setlist"));
        QCOMPARE(selection.labels, namesOf(numbered("S", setlistCount)));
        QVERIFY(!selection.ticked.contains(false));
        QCOMPARE(selection.buttons, QStringList{"OK"});
        // The selection grows 25 pixels per setlist over a 100-pixel base: ten setlists give 300
        // by 350.
        QCOMPARE(selection.size, QSize(300, 100 + 25 * setlistCount));
        QVERIFY(!selection.closeButton);
    }

    // Every message box raised during the export must be a warning.
    QCOMPARE(fixture->boxTitles(), boxes);
    for (const WindowFixture::Box &box : std::as_const(fixture->boxes))
        QCOMPARE(box.icon, QMessageBox::Warning);
    // Exactly one save dialog was asked, with the Export caption, the .anc filter and the last
    // folder.
    QCOMPARE(fixture->fileRequests.size(), 1);
    QCOMPARE(fixture->fileRequests.first().caption, QStringLiteral("Export"));
    QCOMPARE(fixture->fileRequests.first().filter, QStringLiteral("ANC Files (*.anc)"));
    QCOMPARE(fixture->fileRequests.first().folder, folder->path());

    // The suffix is added to a name typed without one.
    const QJsonObject root = exportedRoot(file("backup.anc"));
    // QJsonObject lists its keys sorted, so all three parts must be present, even those written
    // empty.
    QCOMPARE(root.keys(), (QStringList{"config", "pads", "setlists"}));
    const QJsonObject setlistPart = root.value("setlists").toObject();
    if (written.isEmpty()) {
        QVERIFY(setlistPart.isEmpty());
    } else {
        QStringList names;
        // Names are read from the setlistName field of each entry under setlists.setlists.
        for (const QJsonValue &value : setlistPart.value("setlists").toArray())
            names << value.toObject().value("setlistName").toString();
        QCOMPARE(names, written);
    }
    const QJsonObject padPart = root.value("pads").toObject();
    QCOMPARE(padPart.isEmpty(), !padsWritten);
    if (padsWritten) {
        const QJsonArray padArray = padPart.value("pads").toArray();
        QCOMPARE(padArray.size(), PAD_COUNT);
        // Index 79 is the last of 80 pads, showing the pads were written in order to the end.
        QCOMPARE(padArray.at(79).toObject().value("name").toString(), QStringLiteral("pad79"));
    }
    const QJsonObject config = root.value("config").toObject();
    if (configWritten)
        QCOMPARE(config, configObject(3, 2, 40, 1, 1));
    else
        QVERIFY(config.isEmpty());
    // After a written export the last folder is the folder of the file chosen.
    QCOMPARE(window->lastDirectory, folder->path());
}

// No file answer is queued here, and the test expects the save dialog to come back as cancelled.
void TestMainWindowFiles::exportCancelledWritesNothing()
{
    setComputerSetlists(numbered("S", 2));
    // A subfolder as last folder shows that a cancel leaves it untouched.
    window->lastDirectory = file("kept");
    QDir().mkpath(window->lastDirectory);
    QList<Seen> seen;
    ModalDialogDriver driver;
    driver.then(answer(&seen, {}, "OK"));
    driver.then(answer(&seen, {}, "OK"));
    ui->push_export->click();

    QCOMPARE(seen.size(), 2);
    QCOMPARE(fixture->fileRequests.size(), 1);
    QCOMPARE(window->lastDirectory, file("kept"));
    // Neither the test folder nor the last folder gained a file.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList());
    QCOMPARE(QDir(file("kept")).entryList(QDir::Files), QStringList());
    QCOMPARE(fixture->boxTitles(), QStringList());
}

void TestMainWindowFiles::exportWriteFailure_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("box");
    // Opening fails because a component of the path is a regular file.
    QTest::newRow("parent is a regular file") << "plain/out.anc"
                                              << "Fail opening the file";
    QTest::newRow("a folder named like the target") << "taken.anc"
                                                    << "Fail opening the file";
    // old.anc exists and the write into it runs under the 16-byte file size limit set below.
    QTest::newRow("disk full while writing") << "old.anc"
                                             << "Fail writing the file";
}

void TestMainWindowFiles::exportWriteFailure()
{
    QFETCH(QString, target);
    QFETCH(QString, box);
    // All three obstacles are made every time, so each case also shows that the other two are left
    // alone.
    writeAll(file("plain"), "not a folder");
    QVERIFY(QDir().mkpath(file("taken.anc")));
    writeAll(file("old.anc"), "the old export");

    // A small file, as only the configuration: it stays in Qt's write buffer until the end.
    QList<Seen> seen;
    ModalDialogDriver driver;
    // Unticks Setlists and Pads, so only the configuration is exported.
    driver.then(answer(&seen, {0, 1}, "OK"));
    fixture->fileAnswers << file(target);
    {
        // The limit is scoped to the click so only the export runs under it; the configuration
        // JSON is longer than 16 bytes.
        FileSizeLimit limit(16);
        ui->push_export->click();
    }
    QCOMPARE(fixture->boxTitles(), QStringList{box});
    QCOMPARE(fixture->boxes.first().icon, QMessageBox::Warning);
    // The earlier content of old.anc survives the failed write, and the file and folder used as
    // obstacles are as they were.
    QCOMPARE(readAll(file("old.anc")), QByteArray("the old export"));
    QCOMPARE(readAll(file("plain")), QByteArray("not a folder"));
    QVERIFY(QFileInfo(file("taken.anc")).isDir());
    // Nothing half-written is left beside them.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"old.anc", "plain"}));
}

void TestMainWindowFiles::importParts_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QList<bool>>("usable"); // Setlists, Pads, Config; empty: "Invalid file"
    QTest::addColumn<QString>("firstPad");   // after accepting
    QTest::addColumn<QJsonObject>("config"); // after accepting

    // mode 2, displayMode 3, brightness 65, theme 1, midiIn 1.
    const QJsonObject fileConfig = configObject(2, 3, 65, 1, 1);
    const QJsonObject unchanged; // the computer-side configuration stays as it was
    // A full set of 80 pads is offered and imp0 becomes the first pad.
    QTest::newRow("80 pads are offered and stored")
        << exchangeFile({}, namedPads("imp", 80), fileConfig) << QList<bool>{false, true, true}
        << "imp0" << fileConfig;
    // With 79 pads the Pads box is off and the computer's pad kept0 stays first.
    QTest::newRow("79 pads are not offered")
        << exchangeFile({}, namedPads("imp", 79), fileConfig) << QList<bool>{false, false, true}
        << "kept0" << fileConfig;
    // The writer stops at 80 pads: the 81st is added by hand.
    QJsonObject overfull =
        QJsonDocument::fromJson(exchangeFile({}, namedPads("imp", 80), fileConfig)).object();
    // The last pad is copied once more, giving 81 entries, which are refused as a pad set while
    // Config is still offered.
    QJsonArray padArray = overfull.value("pads").toObject().value("pads").toArray();
    padArray.append(padArray.last());
    overfull.insert("pads", QJsonObject{{"pads", padArray}});
    QTest::newRow("81 pads are not offered")
        << QJsonDocument(overfull).toJson() << QList<bool>{false, false, true} << "kept0"
        << fileConfig;
    QTest::newRow("config only") << exchangeFile({}, {}, fileConfig)
                                 << QList<bool>{false, false, true} << "kept0" << fileConfig;
    // Without midiIn the configuration has four numbers, and with only 79 pads nothing in the file
    // is usable, so it is refused as a whole.
    QJsonObject fourNumbers = fileConfig;
    fourNumbers.remove("midiIn");
    QTest::newRow("no setlist, 79 pads, four config numbers: invalid")
        << exchangeFile({}, namedPads("imp", 79), fourNumbers) << QList<bool>() << "kept0"
        << unchanged;
    // Truncated JSON is refused the same way.
    QTest::newRow("not JSON: invalid")
        << QByteArray("{\"pads\": ") << QList<bool>() << "kept0" << unchanged;
}

void TestMainWindowFiles::importParts()
{
    QFETCH(QByteArray, content);
    QFETCH(QList<bool>, usable);
    QFETCH(QString, firstPad);
    QFETCH(QJsonObject, config);

    // Pads named kept0 onward on the computer, so an import that stores no pads shows in the first
    // pad's name.
    window->virtualKestil->transferPads(namedPads("kept", PAD_COUNT));
    const ConfigParams before = window->virtualKestilData->config;
    // A case that expects the configuration unchanged has an empty object, replaced here by the
    // current values so the checks below compare against what was there.
    if (config.isEmpty())
        config = configObject(before.mode, before.displayMode, before.brightness, before.theme,
                              before.midiIn);
    writeAll(file("in.anc"), content);
    fixture->fileAnswers << file("in.anc");
    // The last folder starts at the home folder to show the import moves it to the folder of the
    // file chosen, even when the file is then refused.
    window->lastDirectory = QDir::homePath();
    QList<Seen> seen;
    ModalDialogDriver driver;
    // OK with nothing toggled takes every part the dialog offers ticked.
    driver.then(answer(&seen, {}, "OK"));
    ui->push_import->click();

    QCOMPARE(fixture->fileRequests.size(), 1);
    QCOMPARE(fixture->fileRequests.first().caption, QStringLiteral("Import"));
    QCOMPARE(fixture->fileRequests.first().filter, QStringLiteral("ANC Files (*.anc)"));
    QCOMPARE(window->lastDirectory, folder->path());
    // An empty usable list means the parts dialog never opened and an "Invalid file" box was
    // raised instead.
    if (usable.isEmpty()) {
        QCOMPARE(seen.size(), 0);
        QCOMPARE(fixture->boxTitles(), QStringList{"Invalid file"});
        QCOMPARE(fixture->boxes.first().text,
                 QStringLiteral("File does not contain setlists, pads or config"));
    } else {
        QCOMPARE(fixture->boxTitles(), QStringList());
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.first().title, QStringLiteral("Select information to export"));
        QCOMPARE(seen.first().labels, (QStringList{"Setlists", "Pads", "Config"}));
        QCOMPARE(seen.first().ticked, usable);
        QCOMPARE(seen.first().enabled, usable);
        QCOMPARE(seen.first().size, QSize(300, 200));
    }
    const KestilData *data = window->virtualKestilData;
    QCOMPARE(data->pads.size(), PAD_COUNT);
    QCOMPARE(data->pads.first().name, firstPad);
    // The stored fields are unsigned, so the JSON numbers are converted before comparing.
    QCOMPARE(data->config.mode, quint32(config.value("mode").toInt()));
    QCOMPARE(data->config.displayMode, quint32(config.value("displayMode").toInt()));
    QCOMPARE(data->config.brightness, quint32(config.value("brightness").toInt()));
    QCOMPARE(data->config.theme, quint32(config.value("theme").toInt()));
    QCOMPARE(data->config.midiIn, config.value("midiIn").toInt() != 0);
    // The configuration page shows what was stored.
    QCOMPARE(ui->combo_mode->currentIndex(), config.value("mode").toInt());
    QCOMPARE(ui->spinbox_brightness->value(), config.value("brightness").toInt());
}

void TestMainWindowFiles::importSetlists_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<int>("inFile");
    QTest::addColumn<QList<int>>("untick");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("result");
    QTest::addColumn<QString>("leftOut"); // the names the user is told of; empty: no box
    // Closing then asks about the setlists: an Append leaves the setlists that were here as
    // unsaved as they were (those of each row never were), a Replace makes them the file's.
    QTest::addColumn<bool>("unsavedAfter");

    // E1 to E7 plus F1 to F5 with F2, F3 and F5 unticked: F1 and F4 are appended, nine in all.
    QTest::newRow("Append 7 + 2 chosen")
        << 7 << 5 << QList<int>{1, 2, 4} << "Append"
        << namesOf(numbered("E", 7)) + QStringList{"F1", "F4"} << QString() << true;
    // Seven plus five passes ten: F1 to F3 fill the list and F4, F5 are named as left out.
    QTest::newRow("Append 7 + 5 gives ten and names two")
        << 7 << 5 << QList<int>() << "Append"
        << namesOf(numbered("E", 7)) + QStringList{"F1", "F2", "F3"} << "F4, F5" << true;
    // With ten already there nothing fits and all three are named.
    QTest::newRow("Append onto ten existing keeps all ten")
        << 10 << 3 << QList<int>() << "Append" << namesOf(numbered("E", 10)) << "F1, F2, F3"
        << true;
    QTest::newRow("Replace 5") << 7 << 5 << QList<int>() << "Replace" << namesOf(numbered("F", 5))
                               << QString() << false;
    QTest::newRow("Replace with ten gives ten")
        << 7 << 10 << QList<int>() << "Replace" << namesOf(numbered("F", 10)) << QString() << false;
    // Replacing with every box unticked leaves the computer side without setlists.
    QTest::newRow("Replace with none ticked leaves none")
        << 7 << 5 << range(5) << "Replace" << QStringList() << QString() << false;
    // Return on the focused widget appends.
    QTest::newRow("Return appends")
        << 5 << 3 << QList<int>() << "return"
        << namesOf(numbered("E", 5)) + namesOf(numbered("F", 3)) << QString() << true;
    QTest::newRow("Escape keeps all")
        << 7 << 5 << QList<int>() << "escape" << namesOf(numbered("E", 7)) << QString() << true;
    // Closing the window keeps everything, even with a box unticked.
    QTest::newRow("closing keeps all")
        << 7 << 5 << QList<int>{0} << "close" << namesOf(numbered("E", 7)) << QString() << true;
    // The first ten of a file are offered; those after them are named whatever the choice.
    QTest::newRow("Replace with eleven in the file names the eleventh")
        << 7 << 11 << QList<int>() << "Replace" << namesOf(numbered("F", 10)) << "F11" << false;
    // Unticking positions 0 and 4 keeps F2 to F4 and F6 to F10; F11 and F12 were never offered and
    // are named.
    QTest::newRow("Replace of some of twelve names the two past ten, not those unticked")
        << 0 << 12 << QList<int>{0, 4} << "Replace"
        << namesOf(numbered("F", 10)).mid(1, 3) + namesOf(numbered("F", 10)).mid(5) << "F11, F12"
        << false;
    // Seven plus twelve: F1 to F3 fill the list to ten, and the nine names F4 to F12 are told in
    // file order.
    QTest::newRow("Append 7 + twelve in the file names the nine in file order")
        << 7 << 12 << QList<int>() << "Append"
        << namesOf(numbered("E", 7)) + QStringList{"F1", "F2", "F3"}
        << namesOf(numbered("F", 12)).mid(3).join(", ") << true;
    // With nothing there before, the result holds only the file's setlists and they count as not
    // unsaved, as after a Replace.
    QTest::newRow("Append of eleven onto none names the eleventh")
        << 0 << 11 << QList<int>() << "Append" << namesOf(numbered("F", 10)) << "F11" << false;
    QTest::newRow("Escape with twelve in the file tells nothing")
        << 7 << 12 << QList<int>() << "escape" << namesOf(numbered("E", 7)) << QString() << true;
    // Forty in the file: F11 to F40, thirty names, are listed in full.
    QTest::newRow("forty in the file: all thirty past ten named, none counted")
        << 0 << 40 << QList<int>() << "Replace" << namesOf(numbered("F", 10))
        << namesOf(numbered("F", 40)).mid(10).join(", ") << false;
    // Forty-five: the thirty after the tenth are named and the last five are counted as "and 5
    // more".
    QTest::newRow("forty-five in the file: thirty named, the others counted")
        << 0 << 45 << QList<int>() << "Replace" << namesOf(numbered("F", 10))
        << namesOf(numbered("F", 40)).mid(10).join(", ") + " and 5 more" << false;
}

void TestMainWindowFiles::importSetlists()
{
    QFETCH(int, existing);
    QFETCH(int, inFile);
    QFETCH(QList<int>, untick);
    QFETCH(QString, ending);
    QFETCH(QStringList, result);
    QFETCH(QString, leftOut);
    QFETCH(bool, unsavedAfter);

    setComputerSetlists(numbered("E", existing));
    // The brightness and the first pad name are taken before the import to show the unticked parts
    // stay.
    const quint32 brightness = window->virtualKestilData->config.brightness;
    const QString firstPad = window->virtualKestilData->pads.first().name;
    // The file also carries 80 pads and a configuration, so only unticking them keeps them out.
    writeAll(file("in.anc"), exchangeFile(numbered("F", inFile), namedPads("imp", 80),
                                          configObject(1, 1, 5, 0, 0)));
    fixture->fileAnswers << file("in.anc");
    QList<Seen> seen;
    ModalDialogDriver driver;
    driver.then(answer(&seen, {1, 2}, "OK")); // setlists only
    driver.then(answer(&seen, untick, ending));
    ui->push_import->click();

    QCOMPARE(seen.size(), 2);
    const Seen &selection = seen.at(1);
    QCOMPARE(selection.title, QStringLiteral("Select setlist"));
    // Only the first maxDeviceSetlists of the file are offered: twelve in the file give ten labels
    // and a dialog 350 pixels high.
    const int offered = qMin(inFile, int(Kestil::maxDeviceSetlists));
    QCOMPARE(selection.labels, namesOf(numbered("F", offered)));
    QVERIFY(!selection.ticked.contains(false));
    QCOMPARE(selection.buttons, (QStringList{"Append", "Replace"}));
    QCOMPARE(selection.size, QSize(300, 100 + 25 * offered));
    QVERIFY(!selection.closeButton);

    QCOMPARE(namesOf(window->virtualKestilData->setlists), result);
    // The tracks came along.
    if (result.contains("F1"))
        QCOMPARE(window->virtualKestilData->setlists.at(result.indexOf("F1")).tracks.first().name,
                 QStringLiteral("F1 song 1"));
    if (leftOut.isEmpty()) {
        QCOMPARE(fixture->boxTitles(), QStringList());
    } else {
        QCOMPARE(fixture->boxTitles(), QStringList{"Setlists left out"});
        // Exactly these names, none before them.
        QVERIFY2(fixture->boxes.first().text.contains("<br>" + leftOut + "</p>"),
                 qPrintable(fixture->boxes.first().text));
    }
    // The tabs show the setlists stored.
    QCOMPARE(ui->tabWidget_setlist->count(), result.size());
    // Pads and configuration were not chosen.
    QCOMPARE(window->virtualKestilData->config.brightness, brightness);
    QCOMPARE(window->virtualKestilData->pads.first().name, firstPad);
    // Compared with the expectation that closing would ask about the setlists.
    QCOMPARE(window->unsavedComputerParts().contains("setlists"), unsavedAfter);
}

// Setlists kept in a file before the import stay kept after an Append: only the file's own
// setlists were added to them.
void TestMainWindowFiles::importAppendOntoSavedSetlists()
{
    setComputerSetlists(numbered("E", 3));
    // Only the first flag is set; with it the E setlists count as saved before the import.
    window->markComputerSideSaved(true, false, false);
    writeAll(file("in.anc"),
             exchangeFile(numbered("F", 2), namedPads("imp", 80), configObject(1, 1, 5, 0, 0)));
    fixture->fileAnswers << file("in.anc");
    QList<Seen> seen;
    ModalDialogDriver driver;
    driver.then(answer(&seen, {1, 2}, "OK"));
    driver.then(answer(&seen, {}, "Append"));
    ui->push_import->click();

    QCOMPARE(namesOf(window->virtualKestilData->setlists),
             namesOf(numbered("E", 3)) + namesOf(numbered("F", 2)));
    // After the Append no computer-side part is listed as unsaved.
    QCOMPARE(window->unsavedComputerParts(), QStringList());
}

void TestMainWindowFiles::importSizeLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<bool>("read");
    // A file of exactly maxExchangeFileSize bytes is still read; one byte more is refused.
    QTest::newRow("at the limit: read") << FileManager::maxExchangeFileSize << true;
    QTest::newRow("one byte over: too large, not read")
        << FileManager::maxExchangeFileSize + 1 << false;
}

// A valid export made large by blanks: the size alone decides.
void TestMainWindowFiles::importSizeLimit()
{
    QFETCH(qint64, size);
    QFETCH(bool, read);
    window->virtualKestil->transferPads(namedPads("kept", PAD_COUNT));
    QByteArray content = exchangeFile({}, namedPads("imp", 80), configObject(2, 3, 65, 1, 1));
    // The blanks go in after the opening brace so the JSON stays valid while the file grows to the
    // exact size; their count is size minus the plain length, so the size must not be below that
    // length.
    content.insert(1, QByteArray(size - content.size(), ' '));
    writeAll(file("in.anc"), content);
    QCOMPARE(QFileInfo(file("in.anc")).size(), size);
    fixture->fileAnswers << file("in.anc");
    QList<Seen> seen;
    ModalDialogDriver driver;
    driver.then(answer(&seen, {}, "OK"));
    ui->push_import->click();

    QCOMPARE(seen.size(), read ? 1 : 0);
    // Read: the imported imp0 comes first; not read: the computer's kept0 stays.
    QCOMPARE(window->virtualKestilData->pads.first().name, read ? "imp0" : "kept0");
    if (read) {
        QCOMPARE(fixture->boxTitles(), QStringList());
    } else {
        QCOMPARE(fixture->boxTitles(), QStringList{"File too large"});
        QCOMPARE(fixture->boxes.first().text,
                 QStringLiteral("<p align='center'>The file is larger than 4 MB, more than an "
                                "exchange file holds, so it was not read.</p>"));
    }
}

void TestMainWindowFiles::importTrackCuts_data()
{
    QTest::addColumn<int>("existing");
    QTest::addColumn<SetlistShapes>("inFile"); // F1, F2, ...
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("title");     // empty: no box
    QTest::addColumn<QString>("leftOut");   // setlists named as left out
    QTest::addColumn<QString>("cut");       // setlists named as having lost tracks
    QTest::addColumn<QList<int>>("tracks"); // of the stored setlists from the file

    // Type 0 keeps at most 120 tracks: 130 become the first 120 and F1 is named.
    QTest::newRow("Ableton setlist of 130 tracks: named, 120 kept")
        << 0 << SetlistShapes{{0, 130}} << "Replace"
        << "Tracks left out" << QString() << "F1" << QList<int>{120};
    // Type 2 keeps at most 20: 21 become 20.
    QTest::newRow("Logic setlist of 21 tracks: named, 20 kept")
        << 0 << SetlistShapes{{2, 21}} << "Replace"
        << "Tracks left out" << QString() << "F1" << QList<int>{20};
    // Exactly 120, 20 and 120 for types 0, 2 and 4 are all kept, and no box comes.
    QTest::newRow("at the limits nothing is named")
        << 0 << SetlistShapes{{0, 120}, {2, 20}, {4, 120}} << "Replace" << QString() << QString()
        << QString() << QList<int>{120, 20, 120};
    // Type 4 with 121 becomes 120, type 3 with 10 stays, type 2 with 5000 becomes 20; F1 and F3
    // are named in list order.
    QTest::newRow("every cut setlist named, in list order")
        << 0 << SetlistShapes{{4, 121}, {3, 10}, {2, 5000}} << "Replace"
        << "Tracks left out" << QString() << "F1, F3" << QList<int>{120, 10, 20};
    // Nine existing leave room for one: F1 is appended, and F2 with 130 tracks is left out and,
    // not being stored, is not named as cut.
    QTest::newRow("a setlist left out is not named as cut")
        << 9 << SetlistShapes{{0, 10}, {0, 130}} << "Append"
        << "Setlists left out"
        << "F2" << QString() << QList<int>{10};
    // F1 of type 2 with 30 tracks is cut to 20 and named, while F2 is left out; both are told in
    // one box.
    QTest::newRow("cut and left out in one box") << 9 << SetlistShapes{{2, 30}, {0, 5}} << "Append"
                                                 << "Setlists left out"
                                                 << "F2"
                                                 << "F1" << QList<int>{20};
}

void TestMainWindowFiles::importTrackCuts()
{
    QFETCH(int, existing);
    QFETCH(SetlistShapes, inFile);
    QFETCH(QString, ending);
    QFETCH(QString, title);
    QFETCH(QString, leftOut);
    QFETCH(QString, cut);
    QFETCH(QList<int>, tracks);

    setComputerSetlists(numbered("E", existing));
    QList<setlist> fileSetlists;
    // Each pair is a type and a track count, naming the setlists F1, F2 and so on in order.
    for (const auto &[type, count] : inFile)
        fileSetlists << makeSetlist("F" + QString::number(fileSetlists.size() + 1), type, count);
    // The file holds setlists only: no pads and an empty configuration object.
    writeAll(file("in.anc"), exchangeFile(fileSetlists, {}, QJsonObject()));
    fixture->fileAnswers << file("in.anc");
    QList<Seen> seen;
    ModalDialogDriver driver;
    driver.then(answer(&seen, {}, "OK"));
    driver.then(answer(&seen, {}, ending));
    ui->push_import->click();

    QCOMPARE(seen.size(), 2);
    const QList<setlist> stored = window->virtualKestilData->setlists;
    // The stored list is the existing setlists followed by one per entry of tracks.
    QCOMPARE(stored.size(), existing + tracks.size());
    for (int i = 0; i < tracks.size(); ++i) {
        const setlist &list = stored.at(existing + i);
        QCOMPARE(list.name, fileSetlists.at(i).name);
        QCOMPARE(list.tracks.size(), tracks.at(i));
        // The first tracks are the ones kept.
        QCOMPARE(list.tracks.last().name, fileSetlists.at(i).tracks.at(tracks.at(i) - 1).name);
    }
    if (title.isEmpty()) {
        QCOMPARE(fixture->boxTitles(), QStringList());
        // No box was expected, so there is no text to check.
        return;
    }
    QCOMPARE(fixture->boxTitles(), QStringList{title});
    const QString text = fixture->boxes.first().text;
    // The left-out wording appears only when a setlist was left out, and the word "tracks" only
    // when one was cut.
    QCOMPARE(text.contains("setlists are kept"), !leftOut.isEmpty());
    if (!leftOut.isEmpty())
        QVERIFY2(text.contains("left out:<br>" + leftOut + "</p>"), qPrintable(text));
    QCOMPARE(text.contains("tracks"), !cut.isEmpty());
    if (!cut.isEmpty()) {
        QVERIFY2(text.contains("no more than 120 tracks (Logic: 20)"), qPrintable(text));
        QVERIFY2(text.contains("last tracks:<br>" + cut + "</p>"), qPrintable(text));
    }
}

void TestMainWindowFiles::importUnopenable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("box");
    QTest::newRow("missing file") << "gone.anc"
                                  << "Fail opening the file";
    // A named pipe with no writer is chosen; the click is expected to come back with an "Invalid
    // file" box.
    QTest::newRow("a pipe returns at once") << "pipe.anc"
                                            << "Invalid file";
}

void TestMainWindowFiles::importUnopenable()
{
    QFETCH(QString, name);
    QFETCH(QString, box);
    // The pipe is made in every case, so in the missing-file case it stands beside the absent
    // gone.anc.
    QCOMPARE(mkfifo(QFile::encodeName(file("pipe.anc")).constData(), 0600), 0);
    fixture->fileAnswers << file(name);
    QList<Seen> seen;
    // No answers are queued: neither case may open a choice dialog.
    ModalDialogDriver driver;
    ui->push_import->click();
    QCOMPARE(fixture->boxTitles(), QStringList{box});
    QCOMPARE(seen.size(), 0);
    // The folder of the chosen file is remembered even though it could not be read.
    QCOMPARE(window->lastDirectory, folder->path());
}

void TestMainWindowFiles::pdfColumns_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("untick");
    QTest::addColumn<QString>("ending"); // empty: no dialog expected
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");

    // Type 0 asks for the columns; the second track's bpm 101 and length 186 are looked for, the
    // length as "3:06".
    QTest::newRow("Ableton asks the columns")
        << 0 << QList<int>() << "OK" << QStringList{"BPM", "Key", "Length", "101", "3:06"}
        << QStringList();
    // Type 3 with Key, position 1, unticked: neither the heading nor the key "Am" is printed.
    QTest::newRow("Reaper without Key")
        << 3 << QList<int>{1} << "OK" << QStringList{"BPM", "Length"} << QStringList{"Key", "Am"};
    // Closing the column dialog prints the track names only.
    QTest::newRow("dismissed: track names only")
        << 0 << QList<int>() << "close" << QStringList() << QStringList{"BPM", "Key", "Length"};
    // Types 4 and 2 print without asking and without the three columns.
    QTest::newRow("Midi asks nothing")
        << 4 << QList<int>() << QString() << QStringList() << QStringList{"BPM", "Key", "Length"};
    QTest::newRow("Logic asks nothing")
        << 2 << QList<int>() << QString() << QStringList() << QStringList{"BPM", "Key", "Length"};
}

void TestMainWindowFiles::pdfColumns()
{
    QFETCH(int, type);
    QFETCH(QList<int>, untick);
    QFETCH(QString, ending);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);

    // Two setlists so the PDF has to follow the current tab: FIRST is on tab 0 and must not appear
    // in it.
    setComputerSetlists({makeSetlist("FIRST", 0, 1), makeSetlist("LIVE", type, 3)});
    QTabBar *bar = ui->tabWidget_setlist->findChild<QTabBar *>();
    // Tab 1 is chosen by a mouse click on the tab bar, as a user would choose it.
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    QCOMPARE(ui->tabWidget_setlist->currentIndex(), 1);
    QVERIFY(ui->push_exportSetlistToPDF->isVisible());

    QList<Seen> seen;
    ModalDialogDriver driver;
    if (!ending.isEmpty())
        driver.then(answer(&seen, untick, ending));
    fixture->fileAnswers << file("sheet");
    ui->push_exportSetlistToPDF->click();

    QCOMPARE(fixture->boxTitles(), QStringList());
    QCOMPARE(seen.size(), ending.isEmpty() ? 0 : 1);
    if (!ending.isEmpty()) {
        QCOMPARE(seen.first().title, QStringLiteral("Select information to export"));
        QCOMPARE(seen.first().labels, (QStringList{"BPM", "Key", "Length"}));
        QCOMPARE(seen.first().ticked, (QList<bool>{true, true, true}));
        QCOMPARE(seen.first().size, QSize(300, 200));
    }
    QCOMPARE(fixture->fileRequests.size(), 1);
    QCOMPARE(fixture->fileRequests.first().caption, QStringLiteral("Export setlist"));
    QCOMPARE(fixture->fileRequests.first().filter, QStringLiteral("PDF File (*.pdf)"));
    // The proposed path is the last folder followed by the setlist's name.
    QCOMPARE(fixture->fileRequests.first().folder, folder->path() + QStringLiteral("/LIVE"));

    const QString text = pdfToText(file("sheet.pdf"));
    QVERIFY2(text.contains("Setlist: LIVE"), qPrintable(text));
    for (const char *name : {"LIVE song 1", "LIVE song 2", "LIVE song 3"})
        QVERIFY2(text.contains(name), qPrintable(name));
    QVERIFY(!text.contains("FIRST"));
    for (const QString &word : present)
        QVERIFY2(text.contains(word), qPrintable(word));
    for (const QString &word : absent)
        QVERIFY2(!text.contains(word), qPrintable(word));
    // Only the PDF is written; the name "sheet" gained the .pdf suffix.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files), QStringList{"sheet.pdf"});
}

void TestMainWindowFiles::pdfProposedPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("plain name") << "LIVE"
                                << "LIVE";
    // Slashes and dots before the name are dropped: "../../evil" becomes "evil".
    QTest::newRow("climbs out with ../") << "../../evil"
                                         << "evil";
    // The leading dot and the slash go: ".cfg/x" becomes "cfgx".
    QTest::newRow("hidden and nested") << ".cfg/x"
                                       << "cfgx";
    // Backslashes go but dots inside stay: "a\..\b" becomes "a..b".
    QTest::newRow("backslashes") << "a\\..\\b"
                                 << "a..b";
    // A name left empty falls back to "setlist".
    QTest::newRow("only dots") << ".."
                               << "setlist";
}

// The dialog is cancelled: nothing is written and the last folder stays.
void TestMainWindowFiles::pdfProposedPath()
{
    QFETCH(QString, name);
    QFETCH(QString, proposed);
    setComputerSetlists({makeSetlist(name, 4, 2)});
    // No file answer is queued, so the save dialog gives no path.
    ui->push_exportSetlistToPDF->click();

    QCOMPARE(fixture->fileRequests.size(), 1);
    const QString folderShown = fixture->fileRequests.first().folder;
    QCOMPARE(folderShown, folder->path() + QLatin1Char('/') + proposed);
    // Whatever the name, the proposed path stays inside the last folder.
    QCOMPARE(QFileInfo(folderShown).absolutePath(), folder->path());
    QCOMPARE(window->lastDirectory, folder->path());
    QCOMPARE(QDir(folder->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList());
}

void TestMainWindowFiles::pdfEmptySetlist()
{
    setComputerSetlists({makeSetlist("EMPTY", 0, 0)});
    QList<Seen> seen;
    ModalDialogDriver driver;
    // The box comes before any dialog: no column dialog and no file request.
    ui->push_exportSetlistToPDF->click();
    QCOMPARE(fixture->boxTitles(), QStringList{"Empty setlist"});
    QCOMPARE(fixture->boxes.first().text, QStringLiteral("The setlist does not contains tracks"));
    QCOMPARE(fixture->boxes.first().icon, QMessageBox::Warning);
    QCOMPARE(fixture->fileRequests.size(), 0);
    QCOMPARE(seen.size(), 0);
}

void TestMainWindowFiles::pdfPrintFailure()
{
    // Forty tracks give a PDF larger than the 1024-byte limit set around the click.
    setComputerSetlists({makeSetlist("LIVE", 4, 40)});
    writeAll(file("old.pdf"), "the old sheet");
    fixture->fileAnswers << file("old.pdf");
    {
        FileSizeLimit limit(1024);
        ui->push_exportSetlistToPDF->click();
    }
    QCOMPARE(fixture->boxTitles(), QStringList{"Fail writing the file"});
    QCOMPARE(readAll(file("old.pdf")), QByteArray("the old sheet"));
    // Only the old file remains, with no partial file beside it, hidden ones included.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.pdf"});
}

void TestMainWindowFiles::saveSuffix_data()
{
    QTest::addColumn<QString>("command");  // "export" or "PDF"
    QTest::addColumn<QString>("existing"); // a file there before; empty: none
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("replaceAnswer"); // to the replace question; 0: none may come
    QTest::addColumn<QString>("written");   // empty: nothing written

    // The command, the name typed into its save dialog, and the suffix that command adds.
    struct Save
    {
        QString command;
        QString name; // for the PDF the proposed one, the setlist's name
        QString suffix;
    };
    // Every case is made twice, once per command, its name prefixed with the command.
    for (const Save &save : {Save{"export", "gig", ".anc"}, Save{"PDF", "LIVE", ".pdf"}}) {
        // Starts a row named "<command>: <what>" with the command column already filled.
        const auto row = [&save](const char *what) -> QTestData & {
            return QTest::newRow(qPrintable(save.command + ": " + what)) << save.command;
        };
        const QString named = save.name + save.suffix;
        // gig becomes gig.anc and LIVE becomes LIVE.pdf.
        row("new name gets the suffix") << QString() << save.name << 0 << named;
        row("name without suffix over an existing file: No keeps it")
            << named << save.name << int(QMessageBox::No) << QString();
        row("name without suffix over an existing file: Yes replaces it")
            << named << save.name << int(QMessageBox::Yes) << named;
        // GIG.ANC typed where GIG.ANC exists is written with no question from the window.
        row("name with its suffix in capitals: the dialog asked already")
            << named.toUpper() << named.toUpper() << 0 << named.toUpper();
        // Set.1 becomes Set.1.anc: a dot inside the name is not taken for a suffix.
        row("name holding a dot gets the suffix")
            << QString() << "Set.1" << 0 << "Set.1" + save.suffix;
        // "Live 2.0" exists and "Live 2.0" plus the suffix is written beside it.
        row("name holding a dot gets the suffix, the file of that name stays")
            << "Live 2.0"
            << "Live 2.0" << 0 << "Live 2.0" + save.suffix;
        // A dot with nothing after it is no suffix: the name is the one without it.
        row("trailing dot: the suffix takes its place")
            << QString() << save.name + "." << 0 << named;
        row("trailing dot over an existing file: No keeps it")
            << named << save.name + "." << int(QMessageBox::No) << QString();
        row("trailing dot over an existing file: Yes replaces it")
            << named << save.name + "." << int(QMessageBox::Yes) << named;
        // "gig.anc." names gig.anc once the dot is dropped, and that file exists, so the question
        // comes.
        row("its suffix and a trailing dot over an existing file: asked too")
            << named << named + "." << int(QMessageBox::No) << QString();
        // "gig.." becomes gig.anc.
        row("two trailing dots: the suffix takes the place of both")
            << QString() << save.name + ".." << 0 << named;
        // "GIG.ANC." becomes GIG.ANC.
        row("its suffix in capitals and a trailing dot: the dot goes, the capitals stay")
            << QString() << named.toUpper() + "." << 0 << named.toUpper();
    }
}

void TestMainWindowFiles::saveSuffix()
{
    QFETCH(QString, command);
    QFETCH(QString, existing);
    QFETCH(QString, typed);
    QFETCH(int, replaceAnswer);
    QFETCH(QString, written);

    const QByteArray old = "an older file";
    if (!existing.isEmpty())
        writeAll(file(existing), old);
    // The dialog starts in a separate subfolder so the move of lastDirectory to the written file's
    // folder can be seen.
    const QString start = file("start");
    QVERIFY(QDir().mkpath(start));
    window->lastDirectory = start;
    // Only a case that expects the question queues an answer; with 0 none is queued, and an
    // unexpected question fails the title check below.
    if (replaceAnswer)
        fixture->boxAnswers << replaceAnswer;
    fixture->fileAnswers << file(typed);
    QList<Seen> seen;
    ModalDialogDriver driver;
    if (command == "export") {
        // With no setlists the Setlists box is off, so toggling position 1 unticks Pads and leaves
        // the configuration alone.
        setComputerSetlists({});
        driver.then(answer(&seen, {1}, "OK")); // the configuration alone
        ui->push_export->click();
    } else {
        setComputerSetlists({makeSetlist("LIVE", 4, 2)});
        ui->push_exportSetlistToPDF->click();
    }

    QCOMPARE(fixture->fileRequests.size(), 1);
    if (replaceAnswer) {
        QCOMPARE(fixture->boxTitles(), QStringList{"Replace file?"});
        const WindowFixture::Box &box = fixture->boxes.first();
        QCOMPARE(box.icon, QMessageBox::Question);
        // The buttons are compared as the int of the Yes and No flags together.
        QCOMPARE(box.buttons, int(QMessageBox::Yes | QMessageBox::No));
        // The question names both the existing file and the folder it is in.
        QVERIFY2(box.text.contains(existing) && box.text.contains(folder->path()),
                 qPrintable(box.text));
    } else {
        QCOMPARE(fixture->boxTitles(), QStringList());
    }
    // The start subfolder is itself an entry of the test folder.
    QStringList expected{"start"};
    if (written.isEmpty()) {
        // Declining is cancelling: the last folder stays too.
        QCOMPARE(window->lastDirectory, start);
    } else {
        if (command == "export")
            QCOMPARE(exportedRoot(file(written)).value("config").toObject().size(), 5);
        else
            QVERIFY(readAll(file(written)).startsWith("%PDF-"));
        QCOMPARE(window->lastDirectory, folder->path());
        expected << written;
    }
    // A file that was there and not written over keeps its old content.
    if (!existing.isEmpty() && existing != written) {
        QCOMPARE(readAll(file(existing)), old);
        expected << existing;
    }
    // Hidden entries are listed too, so any leftover temporary file shows.
    QStringList entries =
        QDir(folder->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    entries.sort();
    expected.sort();
    QCOMPARE(entries, expected);
}

void TestMainWindowFiles::replaceQuestionKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return keeps the file") << int(Qt::Key_Return);
    QTest::newRow("Escape keeps the file") << int(Qt::Key_Escape);
}

// The real question box, answered from the keyboard.
void TestMainWindowFiles::replaceQuestionKeys()
{
    QFETCH(int, key);
    writeAll(file("gig.anc"), "the old export");
    setComputerSetlists({});
    // Clearing the hook makes the window show its own QMessageBox, which the driver answers from
    // the keyboard.
    window->messageBoxHook = nullptr;
    // "gig" gains .anc and meets the existing gig.anc, so the question comes after the parts
    // dialog.
    fixture->fileAnswers << file("gig");
    QList<Seen> seen;
    QString question;
    QMessageBox::StandardButton chosen = QMessageBox::NoButton;
    ModalDialogDriver driver;
    driver.then(answer(&seen, {1}, "OK"));
    // Records the title of the question and the button the key produced.
    driver.then([&question, &chosen, key](QDialog &dialog) {
        question = dialog.windowTitle();
        chosen = answerWithKey(dialog, Qt::Key(key));
    });
    ui->push_export->click();

    QCOMPARE(question, QStringLiteral("Replace file?"));
    // The key itself answered No: a box closed any other way keeps the file too.
    QCOMPARE(chosen, QMessageBox::No);
    QCOMPARE(readAll(file("gig.anc")), QByteArray("the old export"));
    // The old file keeps its content and no other file appears.
    QCOMPARE(QDir(folder->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"gig.anc"});
}

QTEST_MAIN(TestMainWindowFiles)
#include "tst_mainwindow_files.moc"
