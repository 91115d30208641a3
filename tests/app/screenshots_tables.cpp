// The tables of the Setlists and Pads pages with their editors open, the setlist dialog, the
// toggle switch and the keyboard setlist table, laid out as the form places them.
#include "screenshots.h"

#include "customcheckbox.h"
#include "hoverbuttontableview.h"
#include "kestilpaddelegate.h"
#include "kestilpadmodel.h"
#include "kestilsetlistdelegate.h"
#include "kestilsetlistmodel.h"
#include "setlistdelegate.h"
#include "setlistdialog.h"
#include "tableview.h"
#include "utils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QStandardItemModel>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Where the form puts the two tables on their pages, and the window's column widths.
const QRect kPadTableGeometry(10, 90, 691, 321);
// Both tables sit in a page-sized host of kPageSize, at the positions the form gives them.
const QRect kSetlistTableGeometry(70, 60, 621, 351);
const QSize kPageSize(720, 430);
constexpr int kPadColumnWidth = 125;
// Five setlist column widths. The 250 of the name column is reused as the first column width of
// the keyboard tables.
const int kSetlistColumnWidths[] = {50, 250, 65, 65, 65};
// A little longer than the toggle switch's animation.
constexpr int kSwitchSettleMs = 400;

// A page-sized host with the window's background and style sheet.
std::unique_ptr<QWidget> page(const QString &sheet)
{
    // The host carries the same name, attribute and sheet as the window root, so pages look like
    // the real window. Every widget of the page is parented to it and dies with it.
    auto host = std::make_unique<QWidget>();
    host->setObjectName(QStringLiteral("mainwindow"));
    host->setAttribute(Qt::WA_StyledBackground);
    host->setStyleSheet(sheet);
    host->resize(kPageSize);
    return host;
}

// Opens the view's editor on the index with the keyboard focus, as a double click would.
void openEditor(QAbstractItemView *view, const QModelIndex &index)
{
    // The window is shown and activated so the editor can take keyboard focus. The events are then
    // processed so the editor is created and painted before any grab.
    view->window()->show();
    view->window()->activateWindow();
    view->setCurrentIndex(index);
    view->edit(index);
    QApplication::processEvents();
}

// Commits an open editor while its view still lives; torn down with the page, it would commit
// into a view that no longer knows it.
void endEditing()
{
    // Does nothing when no widget has focus. Otherwise the focus-out makes the delegate commit the
    // editor's data.
    if (QWidget *focus = QApplication::focusWidget())
        focus->clearFocus();
}

void wait(int ms)
{
    // A local event loop quits after ms milliseconds. Unlike a sleep, it keeps timers, animations
    // and painting running meanwhile.
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A page of one table: the records it edits, its host, and the model and view the host owns.
template <typename Record, typename Model, typename View> struct TablePage
{
    // The destructor body runs before the members are destroyed, so the editor is committed while
    // host and view still exist. records is declared before host, so it outlives the host and the
    // model built over it.
    ~TablePage() { endEditing(); }

    QList<Record> records;
    std::unique_ptr<QWidget> host;
    // model and view do not own anything; the host owns both.
    Model *model = nullptr;
    View *view = nullptr;
};

// --------------------------------------------------------------------------- pad table

using PadPage = TablePage<pad, KestilPadModel, QTableView>;

// Each call builds a fresh page, so every screenshot starts from the same untouched state.
std::unique_ptr<PadPage> padPage(const QString &sheet)
{
    auto p = std::make_unique<PadPage>();
    const KestilData data;
    // A copy of the default pads; it must hold at least four of them, because index 3 is changed
    // below.
    p->records = data.defaultPads;
    // One custom function, so that its message text shows in the table.
    p->records[3].long_fct = CUSTOM_MIDI_FEATURE_ID;
    p->records[3].midiInNote[2] = deserializeMidiStatusMessage(QStringLiteral("60;1;100;9;1"));
    p->host = page(sheet);
    p->model = new KestilPadModel(p->records, 0, 15, KestilData::MODE_ABLETON, p->host.get());
    p->view = new QTableView(p->host.get());
    p->view->setGeometry(kPadTableGeometry);
    p->view->setModel(p->model);
    p->view->setItemDelegate(new KestilPadDelegate(KestilData::MODE_ABLETON, p->host.get()));
    p->view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    for (int c = 0; c < KestilPadModel::COLUMN_COUNT; ++c)
        p->view->setColumnWidth(c, kPadColumnWidth);
    return p;
}

bool savePadTable(const QString &sheet, const QDir &out)
{
    // The temporary page lives until the end of this full expression, so the save finishes before
    // the page is destroyed.
    bool ok = save(padPage(sheet)->host.get(), out, QStringLiteral("pads.png"));
    const struct
    {
        int row;
        int column;
        const char *file;
    } editors[] = {
        {KestilPadModel::RowName, 1, "pads_edit_name.png"},
        {KestilPadModel::RowDoubleFunction, 1, "pads_edit_function.png"},
        {KestilPadModel::RowMidiInTrigger, 1, "pads_edit_trigger.png"},
        {KestilPadModel::RowColor, 1, "pads_edit_color.png"},
    };
    // One new page per editor, so each picture has exactly one editor open. The page is destroyed
    // at the end of each pass, committing through TablePage's destructor.
    for (const auto &e : editors) {
        auto p = padPage(sheet);
        openEditor(p->view, p->model->index(e.row, e.column));
        ok &= save(p->host.get(), out, QString::fromLatin1(e.file));
    }

    // The colour list, open.
    auto p = padPage(sheet);
    const QModelIndex color = p->model->index(KestilPadModel::RowColor, 2);
    openEditor(p->view, color);
    // The colour editor is expected to be a combo box. If it is not, the list picture is simply
    // not written and ok stays as it was.
    if (auto *combo = qobject_cast<QComboBox *>(p->view->indexWidget(color))) {
        combo->showPopup();
        QApplication::processEvents();
        // The open list is a separate top-level popup window, so that window is grabbed rather
        // than the host.
        ok &= save(combo->view()->window(), out, QStringLiteral("pads_color_list.png"));
        combo->hidePopup();
    }
    return ok;
}

// --------------------------------------------------------------------------- setlist table

setlist liveSet()
{
    // Track lengths are whole seconds, stored in the records as decimal strings.
    const struct
    {
        const char *name;
        const char *bpm;
        const char *key;
        int seconds;
    } tracks[] = {
        {"INTRO", "90", "C", 95},
        {"HIGHER GROUND", "128", "AM", 278},
        {"SLOW BURN", "72", "F#M", 301},
        {"NIGHT DRIVE (EXT)", "118", "D", 412},
        {"ENCORE / REPRISE", "140", "EB", 187},
    };
    setlist list;
    list.type = MODES_ABLETON;
    list.name = QStringLiteral("LIVE");
    for (const auto &t : tracks) {
        track entry;
        entry.name = QString::fromLatin1(t.name);
        entry.bpm = QString::fromLatin1(t.bpm);
        entry.key = QString::fromLatin1(t.key);
        entry.length = QString::number(t.seconds);
        list.tracks.append(entry);
    }
    return list;
}

setlist midiSet()
{
    setlist list;
    list.type = MODES_MIDI;
    list.name = QStringLiteral("SONGS");
    for (const char *name : {"OPENER", "BALLAD", "JAM"}) {
        track entry;
        entry.name = QString::fromLatin1(name);
        list.tracks.append(entry);
    }
    // The MIDI tracks get note numbers 1, 2 and 3, in list order.
    for (int i = 0; i < list.tracks.size(); ++i)
        list.tracks[i].note = quint8(i + 1);
    return list;
}

using SetlistPage = TablePage<setlist, KestilSetlistModel, HoverButtonTableView>;

std::unique_ptr<SetlistPage> setlistPage(const QString &sheet, const setlist &shown)
{
    auto p = std::make_unique<SetlistPage>();
    // The model gets a single setlist, shown as setlist index 0.
    p->records = {shown};
    p->host = page(sheet);
    p->model = new KestilSetlistModel(p->records, 0, p->host.get());
    auto *delegate = new KestilSetlistDelegate(p->host.get());
    // The delegate's mode follows the setlist's type, so each set gets the editors of its own
    // mode.
    delegate->setMode(KestilData::KESTIL_MODE(shown.type));
    p->view = new HoverButtonTableView(p->host.get());
    p->view->setGeometry(kSetlistTableGeometry);
    p->view->setModel(p->model);
    p->view->setItemDelegate(delegate);
    p->view->verticalHeader()->hide();
    p->view->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed widths for the five columns: 50, 250, 65, 65, 65.
    for (int c = 0; c < int(std::size(kSetlistColumnWidths)); ++c)
        p->view->setColumnWidth(c, kSetlistColumnWidths[c]);
    return p;
}

void hoverRow(HoverButtonTableView *view, int row)
{
    // With the vertical header hidden, x = 120 falls inside column 1, which spans 50 to 300. The y
    // value is the middle of the row.
    const QPoint at(120, view->visualRect(view->model()->index(row, 1)).center().y());
    // A synthetic button-less mouse move, sent straight to the viewport, so the view's hover
    // handling reacts without a real cursor.
    QMouseEvent move(QEvent::MouseMove, at, view->viewport()->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
}

bool saveSetlistTable(const QString &sheet, const QDir &out)
{
    bool ok = true;
    {
        // Each block scopes its page, so the page and any open editor are gone before the next one
        // is built.
        auto p = setlistPage(sheet, liveSet());
        // The page must be shown and laid out first, or visualRect would not yet hold the row's
        // real position.
        p->host->show();
        QApplication::processEvents();
        hoverRow(p->view, 2);
        ok &= save(p->host.get(), out, QStringLiteral("setlist_hovered.png"));
    }
    const struct
    {
        int column;
        const char *file;
    } editors[] = {
        {KestilSetlistModel::COLUMN_NAME, "setlist_edit_name.png"},
        {KestilSetlistModel::COLUMN_BPM, "setlist_edit_bpm.png"},
        {KestilSetlistModel::COLUMN_KEY, "setlist_edit_key.png"},
        {KestilSetlistModel::COLUMN_LENGTH, "setlist_edit_length.png"},
    };
    for (const auto &e : editors) {
        auto p = setlistPage(sheet, liveSet());
        // Every editor opens on row 1, the second track, in a different column.
        openEditor(p->view, p->model->index(1, e.column));
        ok &= save(p->host.get(), out, QString::fromLatin1(e.file));
    }
    {
        auto p = setlistPage(sheet, midiSet());
        openEditor(p->view, p->model->index(1, KestilSetlistModel::COLUMN_NAME));
        ok &= save(p->host.get(), out, QStringLiteral("setlist_midi_edit_name.png"));
    }
    {
        // The same setlist with no tracks shows the empty table with only its headers.
        setlist empty = liveSet();
        empty.tracks.clear();
        auto p = setlistPage(sheet, empty);
        ok &= save(p->host.get(), out, QStringLiteral("setlist_empty.png"));
    }
    return ok;
}

// --------------------------------------------------------------------------- small widgets

bool saveSetlistDialogs(const QDir &out)
{
    // The dialog is saved once with the flag false ("new") and once, after the type is changed to
    // Reaper, with the flag true ("edit").
    setlist list = liveSet();
    SetlistDialog added(list, false);
    bool ok = save(&added, out, QStringLiteral("setlistdialog_new.png"));
    list.type = MODES_REAPER;
    SetlistDialog edited(list, true);
    ok &= save(&edited, out, QStringLiteral("setlistdialog_edit.png"));
    return ok;
}

bool saveToggleSwitch(const QString &sheet, const QDir &out)
{
    auto host = page(sheet);
    host->resize(260, 70);
    auto *row = new QHBoxLayout(host.get());
    CustomCheckBox *boxes[2] = {};
    for (int i = 0; i < 2; ++i) {
        row->addWidget(new QLabel(i == 0 ? QStringLiteral("Off") : QStringLiteral("On")));
        boxes[i] = new CustomCheckBox;
        row->addWidget(boxes[i]);
    }
    // The second switch is checked only after the host is shown, so its animation runs. wait()
    // then lets it finish before the grab.
    host->show();
    boxes[1]->setChecked(true);
    wait(kSwitchSettleMs);
    return save(host.get(), out, QStringLiteral("toggleswitch.png"));
}

bool saveKeyboardTable(const QString &sheet, const QDir &out, Modes mode,
                       const QStringList &headers, const QList<QStringList> &rows,
                       const QString &file, int editedColumn)
{
    auto host = page(sheet);
    // Rows shorter than the header leave the missing cells empty. The model lives on the stack and
    // is destroyed before the host, after endEditing has committed.
    QStandardItemModel model(int(rows.size()), int(headers.size()));
    model.setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < rows[r].size(); ++c)
            model.setData(model.index(r, c), rows[r][c]);
    auto *view = new TableView(mode, host.get());
    view->setGeometry(kSetlistTableGeometry);
    view->setModel(&model);
    view->setItemDelegate(new SetlistDelegate(false, mode, view));
    // The first column matches the setlist name column, and the last column stretches to fill the
    // rest of the view.
    view->setColumnWidth(0, kSetlistColumnWidths[1]);
    view->horizontalHeader()->setStretchLastSection(true);
    // A negative column means no editor is opened; otherwise row 1 is edited in that column.
    if (editedColumn >= 0)
        openEditor(view, model.index(1, editedColumn));
    const bool ok = save(host.get(), out, file);
    endEditing();
    return ok;
}

} // namespace

bool saveTablesAndEditors(const QString &sheet, const QDir &out)
{
    bool ok = savePadTable(sheet, out);
    ok &= saveSetlistTable(sheet, out);
    ok &= saveSetlistDialogs(out);
    ok &= saveToggleSwitch(sheet, out);
    // A four-column Ableton table with the BPM column of its second row being edited.
    ok &= saveKeyboardTable(sheet, out, MODES_ABLETON, {"Name", "BPM", "Value", "Level"},
                            {{"INTRO", "90", "12", "80"},
                             {"HIGHER GROUND", "128", "64", "100"},
                             {"SLOW BURN", "72", "3", "65"}},
                            QStringLiteral("tableview.png"), 1);
    // A MIDI table with a blank row between the named ones and no editor open.
    ok &= saveKeyboardTable(sheet, out, MODES_MIDI, {"Name", "#"},
                            {{"OPENER", "1"}, {"BALLAD", "2"}, {"", ""}, {"JAM", "3"}},
                            QStringLiteral("tableview_numbered.png"), -1);
    return ok;
}
