// The pad table's editors, the message dialog they open and the colour row's painting.
#include "comboboxcolordelegate.h"
#include "dialogdriver.h"
#include "kestilpaddelegate.h"
#include "kestilpadmodel.h"
#include "midinotedialog.h"
#include "testrecords.h"
#include "utils.h"
#include "windowfunctions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableView>
#include <QTest>

#include <functional>

namespace {

// Every dialog the pad table opens is the MIDI message dialog.
using Driver = DialogDriver<MidiNoteDialog>;

// Only the trigger dialog has the "activeCheck" box. The custom-function dialog opened from the
// function rows has none; customMidiFlow and triggerClickStoresDialogValues assert each case.
bool hasActivationBox(MidiNoteDialog &dialog)
{
    return dialog.findChild<QCheckBox *>(QStringLiteral("activeCheck"));
}

// Finds a spin box by object name. It gives null if none exists, and callers dereference the
// result without checking.
QSpinBox *spin(MidiNoteDialog &dialog, const char *name)
{
    return dialog.findChild<QSpinBox *>(QString::fromLatin1(name));
}

// Clicks the first button whose text matches exactly. If no button matches, nothing is clicked.
void press(MidiNoteDialog &dialog, const QString &text)
{
    for (QPushButton *b : dialog.findChildren<QPushButton *>())
        if (b->text() == text) {
            b->click();
            return;
        }
}

// Sets the dialog's values and presses OK.
Driver::Action acceptWith(int note, int channel, int value, const QString &kind,
                          bool active = false)
{
    // Values are captured by copy because the action runs later, once the dialog is open. The box
    // is ticked only when it exists, so the same action serves both dialog variants. The kind is
    // chosen by its entry text.
    return [=](MidiNoteDialog &dialog) {
        spin(dialog, "noteSpin")->setValue(note);
        spin(dialog, "channelSpin")->setValue(channel);
        spin(dialog, "valueSpin")->setValue(value);
        dialog.findChild<QComboBox *>(QStringLiteral("typeCombo"))->setCurrentText(kind);
        if (auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("activeCheck")))
            box->setChecked(active);
        press(dialog, QStringLiteral("OK"));
    };
}

// Messages are compared through their serialized text.
QString text(const midiStatusMessage &m)
{
    return serializeMidiStatusMessage(m);
}

} // namespace

// Each test builds its own model and delegate over pads, which init restores to the defaults.
// Editors are held in unique_ptr, so each is destroyed at the end of its scope.
class TestKestilPadDelegate : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void nameEditor_data();
    void nameEditor();
    void colorEditor_data();
    void colorEditor();
    void functionEditorLists_data();
    void functionEditorLists();
    void functionEditorSelects_data();
    void functionEditorSelects();
    void plainFunctionCommitOpensNoDialog();
    void customMidiFlow();
    void customChosenThenCancelledKeepsOldFunction();
    void editorGeometry_data();
    void editorGeometry();

    void triggerClickStoresDialogValues_data();
    void triggerClickStoresDialogValues();
    void triggerClickCancelled();
    void viewEditorOnTriggerRowWritesNothing();
    void eventsElsewhereGoToBase();
    void viewGivenThePairAgainCommitsOnce();

    void colorRowPaintsOnlyTheBar_data();
    void colorRowPaintsOnlyTheBar();

private:
    // The models are built on this list and write into it, so tests check commits by reading pads
    // directly.
    QList<pad> pads;
    // Parent for the editors the tests create; it is never shown.
    QWidget host;
};

void TestKestilPadDelegate::init()
{
    // Fresh default pads each time, because most tests overwrite some entries.
    const KestilData data;
    pads = data.defaultPads;
}

// A name is at most six characters. '<' is refused while typing and removed on commit, so "A<B"
// commits as "AB". A stored name longer than six is shown cut to six.
void TestKestilPadDelegate::nameEditor_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("committed");
    // clang-format off
    QTest::newRow("cut at 6") << "" << "ABCDEFGH" << "ABCDEF" << "ABCDEF";
    QTest::newRow("field end refused") << "" << "AB<CD" << "ABCD" << "ABCD";
    QTest::newRow("only field ends") << "" << "<<<" << "" << "";
    QTest::newRow("stored field end dropped on commit") << "A<B" << "" << "A<B" << "AB";
    QTest::newRow("long stored name shown cut") << "ABCDEFGHIJ" << "" << "ABCDEF" << "ABCDEF";
    // clang-format on
}

void TestKestilPadDelegate::nameEditor()
{
    QFETCH(QString, stored);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, committed);
    // The name cell of column 1 reads pads[1].
    pads[1].name = stored;
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    const QModelIndex index = model.index(KestilPadModel::RowName, 1);
    std::unique_ptr<QWidget> editor(delegate.createEditor(&host, {}, index));
    auto *edit = qobject_cast<QLineEdit *>(editor.get());
    QVERIFY(edit);
    QCOMPARE(edit->maxLength(), 6);
    delegate.setEditorData(edit, index);
    // When nothing is typed, the row checks only how the stored name is shown and committed.
    if (!typed.isEmpty()) {
        edit->clear();
        // Typing goes through the editor's limits, so '<' never reaches the text.
        QTest::keyClicks(edit, typed);
    }
    QCOMPARE(edit->text(), shown);
    delegate.setModelData(edit, &model, index);
    QCOMPARE(pads[1].name, committed);
}

// chosen -2 leaves the selection alone, and committing with no selection keeps the stored value.
// GREY, 42 and -3 are not offered, so nothing is selected. chosen is used as a combo index while
// committed is the colour value, so BLUE and CYAN must sit at the positions equal to their values.
void TestKestilPadDelegate::colorEditor_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shownIndex");
    QTest::addColumn<int>("chosen");
    QTest::addColumn<int>("committed");
    QTest::newRow("green shown, kept") << int(GREEN) << 2 << -2 << int(GREEN);
    QTest::newRow("black to cyan") << int(BLACK) << 8 << int(CYAN) << int(CYAN);
    // GREY is not offered: the box opens without an entry and keeps the colour.
    QTest::newRow("grey kept") << int(GREY) << -1 << -2 << int(GREY);
    QTest::newRow("out of table kept") << 42 << -1 << -2 << 42;
    QTest::newRow("negative to blue") << -3 << -1 << int(BLUE) << int(BLUE);
}

void TestKestilPadDelegate::colorEditor()
{
    QFETCH(int, stored);
    QFETCH(int, shownIndex);
    QFETCH(int, chosen);
    QFETCH(int, committed);
    pads[2].color = stored;
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    const QModelIndex index = model.index(KestilPadModel::RowColor, 2);
    std::unique_ptr<QWidget> editor(delegate.createEditor(&host, {}, index));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);
    // Nine colours in a fixed order; GREY is not among them.
    QCOMPARE(combo->count(), 9);
    const QStringList offered = {"BLUE", "RED",    "GREEN", "YELLOW", "MAGENTA",
                                 "CYAN", "ORANGE", "WHITE", "BLACK"};
    for (int i = 0; i < offered.size(); ++i)
        QCOMPARE(combo->itemText(i), offered.at(i));
    // The entries are painted by a ComboBoxColorDelegate whose parent is the combo, so the two are
    // freed together.
    auto *entries = qobject_cast<ComboBoxColorDelegate *>(combo->itemDelegate());
    QVERIFY(entries);
    QCOMPARE(entries->parent(), combo);

    delegate.setEditorData(combo, index);
    QCOMPARE(combo->currentIndex(), shownIndex);
    if (chosen != -2)
        combo->setCurrentIndex(chosen);
    delegate.setModelData(combo, &model, index);
    QCOMPARE(pads[2].color, committed);
}

// Ableton and Reaper each have their own list. ProTools, Logic, MIDI and an unknown mode all share
// the other list.
void TestKestilPadDelegate::functionEditorLists_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("Ableton") << int(KestilData::MODE_ABLETON) << AbltMenuFeatureNames;
    QTest::newRow("ProTools") << int(KestilData::MODE_PROTOOLS) << OtherMenuFeatureNames;
    QTest::newRow("Logic") << int(KestilData::MODE_LOGIC) << OtherMenuFeatureNames;
    QTest::newRow("Reaper") << int(KestilData::MODE_REAPER) << ReaperMenuFeatureNames;
    QTest::newRow("MIDI") << int(KestilData::MODE_MIDI) << OtherMenuFeatureNames;
    QTest::newRow("unknown") << int(KestilData::UNKNOWN_MODE) << OtherMenuFeatureNames;
}

void TestKestilPadDelegate::functionEditorLists()
{
    QFETCH(int, mode);
    QFETCH(QStringList, names);
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    // The window writes the mode directly when the mode tab changes.
    delegate.mode = KestilData::KESTIL_MODE(mode);
    // Rows 1 to 3 are the function rows. Each list ends with the custom entry, and the box is
    // fixed at 190 pixels wide.
    for (int row : {1, 2, 3}) {
        std::unique_ptr<QWidget> editor(delegate.createEditor(&host, {}, model.index(row, 0)));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        QVERIFY(combo);
        QStringList shown;
        for (int i = 0; i < combo->count(); ++i)
            shown << combo->itemText(i);
        QCOMPARE(shown, names);
        QCOMPARE(shown.last(), QStringLiteral("->  CUSTOM MIDI"));
        QCOMPARE(combo->minimumWidth(), 190);
        QCOMPARE(combo->maximumWidth(), 190);
    }
}

// A stored id selects its entry by name, and 197 is the custom id, which selects the last entry.
// An unknown id such as 151, or -1, selects nothing.
void TestKestilPadDelegate::functionEditorSelects_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("selected");
    QTest::newRow("by name") << 150 << "FAST-REWIND";
    QTest::newRow("custom: last entry") << 197 << "->  CUSTOM MIDI";
    QTest::newRow("unknown id: none") << 151 << "";
    QTest::newRow("stored -1: none") << -1 << "";
}

void TestKestilPadDelegate::functionEditorSelects()
{
    QFETCH(int, id);
    QFETCH(QString, selected);
    pads[0].double_fct = id;
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    const QModelIndex index = model.index(KestilPadModel::RowDoubleFunction, 0);
    std::unique_ptr<QWidget> editor(delegate.createEditor(&host, {}, index));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    QVERIFY(combo);
    delegate.setEditorData(combo, index);
    QCOMPARE(combo->currentText(), selected);
    // Empty text goes with no current index, and only then.
    QCOMPARE(combo->currentIndex() == -1, selected.isEmpty());
}

// Committing a plain function writes its id and never opens the dialog. Row 1, stored as -1 and
// left untouched, commits 0 and shows NONE. Row 2, given index 4, commits 147 and shows STOP.
void TestKestilPadDelegate::plainFunctionCommitOpensNoDialog()
{
    pads[0].short_fct = -1;
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    // With no action given, the driver only counts the dialogs opened while it lives.
    Driver driver;
    // Each entry is a row, a combo index to choose (-1 leaves it alone), and the id expected
    // afterwards.
    for (const auto &[row, choice, id] : {std::tuple{1, -1, 0}, std::tuple{2, 4, 147}}) {
        const QModelIndex index = model.index(row, 0);
        std::unique_ptr<QWidget> editor(delegate.createEditor(&host, {}, index));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        delegate.setEditorData(combo, index);
        if (choice >= 0)
            combo->setCurrentIndex(choice);
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        delegate.setModelData(combo, &model, index);
        QCOMPARE(changed.count(), 1);
        // Row 1 writes pad 0's short function and row 2 its double function.
        QCOMPARE(row == 1 ? pads[0].short_fct : pads[0].double_fct, id);
    }
    QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("NONE"));
    QCOMPARE(model.data(model.index(2, 0)).toString(), QStringLiteral("STOP"));
    QCOMPARE(driver.opened, 0);
}

// Three commits on the long function of pad 1. The first chooses custom and accepts. The second
// recommits the stored custom choice, which reopens the dialog on the stored message, then
// cancels. The third accepts new values, which replace the old ones.
void TestKestilPadDelegate::customMidiFlow()
{
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    const QModelIndex index = model.index(KestilPadModel::RowLongFunction, 1);

    // Choose custom and accept note 60, channel 1, value 100, Note.
    {
        // Starts true so the check below fails if the dialog never ran.
        bool activationBox = true;
        Driver driver([&](MidiNoteDialog &dialog) {
            activationBox = hasActivationBox(dialog);
            acceptWith(60, 1, 100, QStringLiteral("Note"))(dialog);
        });
        std::unique_ptr<QWidget> editor(delegate.createEditor(&host, {}, index));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        delegate.setEditorData(combo, index);
        QCOMPARE(combo->currentText(), QStringLiteral("FAST-REWIND"));
        combo->setCurrentIndex(combo->count() - 1);
        delegate.setModelData(combo, &model, index);
        QCOMPARE(driver.opened, 1);
        // The dialog opens without a parent widget and without the activation box.
        QVERIFY(!driver.hadParent);
        QVERIFY(!activationBox);
    }
    QCOMPARE(pads[1].long_fct, 197);
    // The long function's message goes into slot 2 and slot 0 keeps its default. The dialog's
    // channel 1 appears as 0 in message() but as 1 in the shown text.
    QCOMPARE(text(pads[1].midiInNote[2]), text(message(60, 0, 100, 9, 1)));
    QCOMPARE(text(pads[1].midiInNote[0]), text(midiStatusMessage()));
    const QString shown = QStringLiteral("->  CUSTOM MIDI(60;1;100;9;1)");
    QCOMPARE(model.data(index).toString(), shown);

    // Committing it again unchanged reopens the dialog on the stored message; Cancel keeps it.
    int presetNote = -1, presetChannel = -1, presetValue = -1;
    QString presetKind;
    {
        Driver driver([&](MidiNoteDialog &dialog) {
            presetNote = spin(dialog, "noteSpin")->value();
            presetChannel = spin(dialog, "channelSpin")->value();
            presetValue = spin(dialog, "valueSpin")->value();
            presetKind = dialog.findChild<QComboBox *>(QStringLiteral("typeCombo"))->currentText();
            press(dialog, QStringLiteral("Cancel"));
        });
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        std::unique_ptr<QWidget> editor(delegate.createEditor(&host, {}, index));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        delegate.setEditorData(combo, index);
        QCOMPARE(combo->currentIndex(), combo->count() - 1);
        delegate.setModelData(combo, &model, index);
        QCOMPARE(driver.opened, 1);
        // Cancel writes nothing, so the model emits no notice.
        QCOMPARE(changed.count(), 0);
    }
    QCOMPARE(presetNote, 60);
    QCOMPARE(presetChannel, 1);
    QCOMPARE(presetValue, 100);
    QCOMPARE(presetKind, QStringLiteral("Note"));
    QCOMPARE(pads[1].long_fct, 197);
    QCOMPARE(text(pads[1].midiInNote[2]), text(message(60, 0, 100, 9, 1)));
    QCOMPARE(model.data(index).toString(), shown);

    // Accepting a changed message replaces it.
    {
        Driver driver(acceptWith(7, 16, 0, QStringLiteral("Program Change")));
        std::unique_ptr<QWidget> editor(delegate.createEditor(&host, {}, index));
        auto *combo = qobject_cast<QComboBox *>(editor.get());
        delegate.setEditorData(combo, index);
        // The selection is not changed. The stored custom choice alone is enough to reopen the
        // dialog on commit.
        delegate.setModelData(combo, &model, index);
        QCOMPARE(driver.opened, 1);
    }
    QCOMPARE(pads[1].long_fct, 197);
    // Channel 16 in the dialog is 15 in message() and 16 in the shown text, matching the 1 and 0
    // above. Program Change gives 12 where Note gave 9.
    QCOMPARE(text(pads[1].midiInNote[2]), text(message(7, 15, 0, 12, 1)));
    QCOMPARE(model.data(index).toString(), QStringLiteral("->  CUSTOM MIDI(7;16;0;12;1)"));
}

// This model starts at pads[4], so column 0 is pad 4. Its stored 170 shows as FAST-REWIND in the
// Logic list. Choosing custom and then rejecting the dialog keeps both the old id and the old
// slot-0 message.
void TestKestilPadDelegate::customChosenThenCancelledKeepsOldFunction()
{
    pads[4].short_fct = 170;
    pads[4].midiInNote[0] = message(1, 2, 3, 11, 1);
    KestilPadModel model(pads, 4, 8, KestilData::MODE_LOGIC);
    KestilPadDelegate delegate(KestilData::MODE_LOGIC);
    const QModelIndex index = model.index(KestilPadModel::RowShortFunction, 0);
    Driver driver([](MidiNoteDialog &dialog) { dialog.reject(); });
    std::unique_ptr<QWidget> editor(delegate.createEditor(&host, {}, index));
    auto *combo = qobject_cast<QComboBox *>(editor.get());
    delegate.setEditorData(combo, index);
    QCOMPARE(combo->currentText(), QStringLiteral("FAST-REWIND"));
    combo->setCurrentIndex(combo->count() - 1);
    delegate.setModelData(combo, &model, index);
    QCOMPARE(driver.opened, 1);
    QCOMPARE(pads[4].short_fct, 170);
    QCOMPARE(text(pads[4].midiInNote[0]), text(message(1, 2, 3, 11, 1)));
}

void TestKestilPadDelegate::editorGeometry_data()
{
    QTest::addColumn<QString>("styleSheet");
    QTest::newRow("default style") << QString();
    // The sheet gives every combo box a minimum width of its own.
    QTest::newRow("application style sheet") << applicationStyleSheet();
}

// The cell is 125 by 30 at (125, 30). Editors are polished first so the style sheet's own minimum
// width is in force before the delegate places them.
void TestKestilPadDelegate::editorGeometry()
{
    QFETCH(QString, styleSheet);
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    // Parent that carries the style sheet, so the editors inherit it.
    QWidget styled;
    styled.setStyleSheet(styleSheet);
    QStyleOptionViewItem option;
    option.rect = QRect(125, 30, 125, 30);
    for (int row = 0; row < 6; ++row) {
        const QModelIndex index = model.index(row, 1);
        std::unique_ptr<QWidget> editor(delegate.createEditor(&styled, option, index));
        editor->ensurePolished();
        delegate.updateEditorGeometry(editor.get(), option, index);
        const bool function = row >= 1 && row <= 3;
        // A function box keeps its width and reaches beyond the cell.
        QCOMPARE(editor->geometry(), function ? QRect(125, 30, 190, 30) : option.rect);
    }
}

// The activation box alone decides the last field of the stored message.
void TestKestilPadDelegate::triggerClickStoresDialogValues_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("stored");
    QTest::newRow("box unticked: inactive") << false << "64;3;90;11;0";
    QTest::newRow("box ticked: active") << true << "64;3;90;11;1";
}

// Clicking pad 1's trigger cell in a shown view opens the trigger dialog, preset from the stored
// trigger. Accepting stores the result both in the pad and in delegate.triggerMessage.
void TestKestilPadDelegate::triggerClickStoresDialogValues()
{
    QFETCH(bool, ticked);
    QFETCH(QString, stored);
    // Stored as active so the preset check means something. presetTicked starts as the opposite
    // value.
    pads[1].midiInTrig = message(5, 0, 5, 9, 1);
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    // Large enough for the trigger row to be on screen for the click.
    view.resize(700, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QModelIndex index = model.index(KestilPadModel::RowMidiInTrigger, 1);
    int presetNote = -1;
    bool presetTicked = !pads[1].midiInTrig.active;
    bool activationBox = false;
    Driver driver([&](MidiNoteDialog &dialog) {
        activationBox = hasActivationBox(dialog);
        presetNote = spin(dialog, "noteSpin")->value();
        presetTicked = dialog.findChild<QCheckBox *>(QStringLiteral("activeCheck"))->isChecked();
        acceptWith(64, 3, 90, QStringLiteral("Control Change"), ticked)(dialog);
    });
    // The click lands on the middle of the cell.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(index).center());
    QCOMPARE(driver.opened, 1);
    QVERIFY(activationBox);
    QVERIFY(!driver.hadParent);
    QCOMPARE(presetNote, 5);
    QVERIFY(presetTicked);
    QCOMPARE(text(pads[1].midiInTrig), stored);
    QCOMPARE(pads[1].midiInTrig.active, ticked ? 1 : 0);
    QCOMPARE(text(delegate.triggerMessage), stored);
    // No other pad took it.
    QCOMPARE(text(pads[0].midiInTrig), text(midiStatusMessage()));
    QCOMPARE(text(pads[2].midiInTrig), text(midiStatusMessage()));
}

// editorEvent is called directly. A release inside the cell opens the dialog even with the right
// button and reports the event handled. Cancel discards the 99 typed in and emits no notice.
void TestKestilPadDelegate::triggerClickCancelled()
{
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 120, 125, 30);
    const QModelIndex index = model.index(KestilPadModel::RowMidiInTrigger, 3);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    Driver driver([](MidiNoteDialog &dialog) {
        spin(dialog, "noteSpin")->setValue(99);
        press(dialog, QStringLiteral("Cancel"));
    });
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 130), QPointF(10, 130),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(delegate.editorEvent(&release, &model, option, index));
    QCOMPARE(driver.opened, 1);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(text(pads[3].midiInTrig), text(midiStatusMessage()));

    // A release outside the cell opens nothing.
    QMouseEvent outside(QEvent::MouseButtonRelease, QPointF(10, 150.6), QPointF(10, 150.6),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    delegate.editorEvent(&outside, &model, option, index);
    QCOMPARE(driver.opened, 1);
}

// Pad 0's trigger is first set to 77;9;1 through a click. F2 then opens the view's own editor, a
// QLabel, on pad 2 and then on pad 0. Closing it with Return opens no dialog, emits no notice, and
// leaves pad 2 without the message accepted for pad 0.
void TestKestilPadDelegate::viewEditorOnTriggerRowWritesNothing()
{
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    QTableView view;
    view.setModel(&model);
    view.setItemDelegate(&delegate);
    view.resize(700, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QModelIndex pad1 = model.index(KestilPadModel::RowMidiInTrigger, 0);
    {
        Driver driver(acceptWith(77, 9, 1, QStringLiteral("Note"), true));
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, view.visualRect(pad1).center());
        QCOMPARE(driver.opened, 1);
    }
    const QString accepted = QStringLiteral("77;9;1;9;1");
    QCOMPARE(text(pads[0].midiInTrig), accepted);

    // The view's own editor (F2) on another pad's trigger, and then on the same pad's.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    Driver driver;
    for (int column : {2, 0}) {
        const QModelIndex index = model.index(KestilPadModel::RowMidiInTrigger, column);
        view.setCurrentIndex(index);
        QTest::keyClick(&view, Qt::Key_F2);
        auto *label = qobject_cast<QLabel *>(view.indexWidget(index));
        QVERIFY2(label, "F2 opens the view's own editor");
        QTest::keyClick(label, Qt::Key_Return);
        // The view removes its editor later rather than at once, so the check polls.
        QTRY_VERIFY(!view.indexWidget(index));
    }
    QCOMPARE(driver.opened, 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(text(pads[2].midiInTrig), text(midiStatusMessage()));
    QCOMPARE(text(pads[0].midiInTrig), accepted);
}

// editorEvent returns false for a release outside the trigger row and for a press on it, and no
// dialog opens. Only a release on the trigger row is taken.
void TestKestilPadDelegate::eventsElsewhereGoToBase()
{
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    QStyleOptionViewItem option;
    option.rect = QRect(0, 0, 125, 30);
    Driver driver;
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(10, 10), QPointF(10, 10),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QVERIFY(!delegate.editorEvent(&release, &model, option, model.index(0, 0)));
    QMouseEvent pressEvent(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10),
                           Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QVERIFY(!delegate.editorEvent(&pressEvent, &model, option,
                                  model.index(KestilPadModel::RowMidiInTrigger, 0)));
    QCOMPARE(driver.opened, 0);
}

// Same pair handed over twice in a row, and swapped with a second pair. Rounds 0 and 1 end on the
// device pair; round 2 ends on the first pair. One edit afterwards must give exactly one notice,
// and the other list keeps its default name PAUSE.
void TestKestilPadDelegate::viewGivenThePairAgainCommitsOnce()
{
    QList<pad> devicePads = pads;
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadModel deviceModel(devicePads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);
    KestilPadDelegate deviceDelegate(KestilData::MODE_ABLETON);
    QTableView view;
    // The window swaps the pairs with the shown data set, and may hand over the same pair again.
    for (int round = 0; round < 3; ++round) {
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        view.setModel(&model);
        view.setItemDelegate(&delegate);
        if (round < 2) {
            view.setModel(&deviceModel);
            view.setItemDelegate(&deviceDelegate);
        }
    }
    view.resize(700, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    const QModelIndex index = model.index(KestilPadModel::RowName, 3);
    view.setCurrentIndex(index);
    QTest::keyClick(&view, Qt::Key_F2);
    auto *edit = qobject_cast<QLineEdit *>(view.indexWidget(index));
    QVERIFY(edit);
    edit->selectAll();
    QTest::keyClicks(edit, QStringLiteral("STOP"));
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_VERIFY(!view.indexWidget(index));
    QCOMPARE(pads[3].name, QStringLiteral("STOP"));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(devicePads[3].name, QStringLiteral("PAUSE"));
}

// padCount 0 empties the list, and the bar then takes the colour for value 0. Values outside the
// table use colorFromTable for the expected colour. Worked example, "green": top 10 and height 21
// give middle 20, so the bar covers rows 18 to 22 and columns 12 to 67.
void TestKestilPadDelegate::colorRowPaintsOnlyTheBar_data()
{
    QTest::addColumn<int>("color");
    QTest::addColumn<int>("padCount");
    QTest::addColumn<QRect>("cell");
    QTest::addColumn<QColor>("expected");
    QTest::newRow("green") << int(GREEN) << 80 << QRect(10, 10, 60, 21) << QColor(144, 238, 144);
    QTest::newRow("grey, even height")
        << int(GREY) << 80 << QRect(3, 4, 40, 20) << QColor(169, 169, 169);
    QTest::newRow("no pad: colour 0")
        << int(RED) << 0 << QRect(0, 0, 30, 9) << QColor(100, 149, 237);
    QTest::newRow("above the table") << 10 << 80 << QRect(10, 10, 60, 21) << colorFromTable(10);
    QTest::newRow("negative") << -1 << 80 << QRect(10, 10, 60, 21) << colorFromTable(-1);
}

void TestKestilPadDelegate::colorRowPaintsOnlyTheBar()
{
    QFETCH(int, color);
    QFETCH(int, padCount);
    QFETCH(QRect, cell);
    QFETCH(QColor, expected);
    pads[0].color = color;
    // mid clamps the count, so 80 keeps every pad and 0 keeps none.
    pads = pads.mid(0, padCount);
    KestilPadModel model(pads, 0, 15, KestilData::MODE_ABLETON);
    KestilPadDelegate delegate(KestilData::MODE_ABLETON);

    // An unusual background colour shows any stray paint. The cell is marked selected, so a
    // selection highlight drawn anywhere outside the bar would fail the check.
    const QColor background(1, 2, 3);
    QImage image(80, 40, QImage::Format_ARGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = cell;
        option.state = QStyle::State_Selected | QStyle::State_Enabled;
        delegate.paint(&painter, option, model.index(KestilPadModel::RowColor, 0));
    }
    // Columns L+2 to R-2, rows M-2 to M+2 with M = top + height / 2.
    const int middle = cell.top() + cell.height() / 2;
    const QRect bar(QPoint(cell.left() + 2, middle - 2), QPoint(cell.right() - 2, middle + 2));
    // The bar is five rows high for odd and even cell heights alike. With height 20 and top 4, the
    // middle is 14 and the bar covers rows 12 to 16.
    QCOMPARE(bar.height(), 5);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor want = bar.contains(x, y) ? expected : background;
            // Fails at the first wrong pixel, naming its position and both colours.
            if (image.pixelColor(x, y) != want)
                QFAIL(qPrintable(QStringLiteral("pixel %1,%2 is %3, expected %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixelColor(x, y).name(), want.name())));
        }
}

// The moc include is needed because the Q_OBJECT test class is defined in this .cpp file.
QTEST_MAIN(TestKestilPadDelegate)
#include "tst_kestilpaddelegate.moc"
