// The custom MIDI message dialog: from the cell text to the widgets to the getters.
#include "midinotedialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

namespace {

// Looks a child up by object name; a missing widget comes back as nullptr, which startsFromText
// relies on to tell whether the activation box was built.
template <typename T> T *child(const MidiNoteDialog &dialog, const char *name)
{
    return dialog.findChild<T *>(QString::fromLatin1(name));
}

// Scans every push button in the dialog and returns the first whose text matches exactly, or
// nullptr when none does.
QPushButton *button(const MidiNoteDialog &dialog, const QString &text)
{
    const QList<QPushButton *> buttons = dialog.findChildren<QPushButton *>();
    for (QPushButton *b : buttons)
        if (b->text() == text)
            return b;
    return nullptr;
}

} // namespace

class TestMidiNoteDialog : public QObject
{
    Q_OBJECT

private slots:
    void startsFromText_data();
    void startsFromText();
    void editedValuesReachGetters();
    void layoutAndLook_data();
    void layoutAndLook();
    void okAcceptsCancelRejects();
};

// Each row gives the cell text and activation flag, then the widget state expected straight after
// construction, then the getter results when nothing is touched. The text is read as
// note;channel;value;kind;active, and a label wrapped around those fields, as in the custom cell
// row, is ignored.
void TestMidiNoteDialog::startsFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("withActivation");
    // What the widgets show.
    QTest::addColumn<int>("noteSpin");
    QTest::addColumn<int>("channelSpin");
    QTest::addColumn<int>("valueSpin");
    QTest::addColumn<QString>("kindText");
    QTest::addColumn<bool>("ticked");
    // What the getters give back after an unchanged run.
    QTest::addColumn<int>("channel");
    // Kind codes follow the combo text: Note is 9, Control Change 11, Program Change 12. Kinds 0
    // and 13 both fall back to Note and so come back as 9.
    QTest::addColumn<int>("kind");
    // The active getter gives 1 only when the box exists and is ticked; without a box it is 0
    // whatever the text says.
    QTest::addColumn<int>("active");

    QTest::newRow("control change, activated")
        << "60;1;100;11;1" << true << 60 << 1 << 100 << "Control Change" << true << 0 << 11 << 1;
    QTest::newRow("custom cell text: label ignored")
        << "->  CUSTOM MIDI(10;16;5;12;1)" << true << 10 << 16 << 5 << "Program Change" << true
        << 15 << 12 << 1;
    QTest::newRow("note kind") << "1;2;3;9;0" << false << 1 << 2 << 3 << "Note" << false << 1 << 9
                               << 0;
    QTest::newRow("kind 0 starts at Note")
        << "5;3;7;0;0" << false << 5 << 3 << 7 << "Note" << false << 2 << 9 << 0;
    QTest::newRow("unknown kind 13 starts at Note")
        << "5;3;7;13;0" << false << 5 << 3 << 7 << "Note" << false << 2 << 9 << 0;
    QTest::newRow("activation box unticked")
        << "60;1;100;11;0" << true << 60 << 1 << 100 << "Control Change" << false << 0 << 11 << 0;
    QTest::newRow("no box: active text ignored")
        << "60;1;100;11;1" << false << 60 << 1 << 100 << "Control Change" << false << 0 << 11 << 0;
    QTest::newRow("note 200 -> 127")
        << "200;1;0;9;0" << false << 127 << 1 << 0 << "Note" << false << 0 << 9 << 0;
    QTest::newRow("value 300 -> 127")
        << "1;1;300;9;0" << false << 1 << 1 << 127 << "Note" << false << 0 << 9 << 0;
    QTest::newRow("negative value -> 0")
        << "1;1;-5;9;0" << false << 1 << 1 << 0 << "Note" << false << 0 << 9 << 0;
    QTest::newRow("channel text 0 -> 1")
        << "60;0;0;9;0" << false << 60 << 1 << 0 << "Note" << false << 0 << 9 << 0;
    QTest::newRow("channel text 17 -> 16")
        << "60;17;0;9;0" << false << 60 << 16 << 0 << "Note" << false << 15 << 9 << 0;
    // The stored channel wraps to the largest 32-bit value: adding 1 must not overflow.
    QTest::newRow("channel at the 32-bit edge")
        << "60;-2147483648;0;9;0" << false << 60 << 16 << 0 << "Note" << false << 15 << 9 << 0;
    // Text without semicolons leaves the defaults: note 0, channel spin 2 (getter 1), value 0 and
    // Note. The box is unticked even when it is requested.
    QTest::newRow("plain function name")
        << "PLAY" << true << 0 << 2 << 0 << "Note" << false << 1 << 9 << 0;
    QTest::newRow("empty text") << "" << false << 0 << 2 << 0 << "Note" << false << 1 << 9 << 0;
}

void TestMidiNoteDialog::startsFromText()
{
    QFETCH(QString, text);
    QFETCH(bool, withActivation);
    QFETCH(int, noteSpin);
    QFETCH(int, channelSpin);
    QFETCH(int, valueSpin);
    QFETCH(QString, kindText);
    QFETCH(bool, ticked);
    QFETCH(int, channel);
    QFETCH(int, kind);
    QFETCH(int, active);

    MidiNoteDialog dialog(text, withActivation);
    QCOMPARE(child<QSpinBox>(dialog, "noteSpin")->value(), noteSpin);
    QCOMPARE(child<QSpinBox>(dialog, "channelSpin")->value(), channelSpin);
    QCOMPARE(child<QSpinBox>(dialog, "valueSpin")->value(), valueSpin);
    QCOMPARE(child<QComboBox>(dialog, "typeCombo")->currentText(), kindText);
    QCheckBox *box = child<QCheckBox>(dialog, "activeCheck");
    QCOMPARE(box != nullptr, withActivation);
    if (box)
        QCOMPARE(box->isChecked(), ticked);

    // The getters read the widgets as they stand, so with nothing touched they must repeat the
    // parsed values, with only the channel shifted down by one.
    QCOMPARE(dialog.getNoteValue(), noteSpin);
    QCOMPARE(dialog.getChannelValue(), channel);
    QCOMPARE(dialog.getCCValue(), valueSpin);
    QCOMPARE(dialog.getStatusMessage(), kind);
    QCOMPARE(dialog.getActiveStatus(), active);
}

// Widgets are changed directly after construction to show that the getters follow the live widgets
// rather than the parsed text. Combo index 2 is Program Change, so the kind becomes 12, and
// channel spin 10 comes back as 9.
void TestMidiNoteDialog::editedValuesReachGetters()
{
    MidiNoteDialog dialog(QStringLiteral("1;2;3;9;0"), true);
    child<QSpinBox>(dialog, "noteSpin")->setValue(64);
    child<QSpinBox>(dialog, "channelSpin")->setValue(10);
    child<QSpinBox>(dialog, "valueSpin")->setValue(127);
    auto *combo = child<QComboBox>(dialog, "typeCombo");
    combo->setCurrentIndex(2);
    child<QCheckBox>(dialog, "activeCheck")->setChecked(true);
    QCOMPARE(dialog.getNoteValue(), 64);
    QCOMPARE(dialog.getChannelValue(), 9);
    QCOMPARE(dialog.getCCValue(), 127);
    QCOMPARE(dialog.getStatusMessage(), 12);
    QCOMPARE(dialog.getActiveStatus(), 1);
    // A spin box refuses what lies outside its range.
    child<QSpinBox>(dialog, "channelSpin")->setValue(40);
    QCOMPARE(dialog.getChannelValue(), 15);
    // With no combo entry selected, the kind getter falls back to 0.
    combo->setCurrentIndex(-1);
    QCOMPARE(dialog.getStatusMessage(), 0);
}

void TestMidiNoteDialog::layoutAndLook_data()
{
    QTest::addColumn<bool>("withActivation");
    QTest::addColumn<int>("rows");
    // The activation box adds exactly one item to the dialog's layout: five without it, six with
    // it.
    QTest::newRow("without activation box") << false << 5;
    QTest::newRow("with activation box") << true << 6;
}

void TestMidiNoteDialog::layoutAndLook()
{
    QFETCH(bool, withActivation);
    QFETCH(int, rows);
    MidiNoteDialog dialog(QStringLiteral("1;2;3;9;0"), withActivation);
    QVERIFY(dialog.layout());
    QCOMPARE(dialog.layout()->count(), rows);
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Custom midi command"));
    // Equal minimum and maximum sizes pin the dialog at 340 by 240.
    QCOMPARE(dialog.minimumSize(), QSize(340, 240));
    QCOMPARE(dialog.maximumSize(), QSize(340, 240));
    QVERIFY(dialog.parentWidget() == nullptr);

    // The cast reaches QWidget::styleSheet, which returns only a widget's own sheet. The buttons
    // and combo must therefore have the identical string set on themselves, not merely inherit it
    // from the dialog.
    const QString sheet = static_cast<const QWidget &>(dialog).styleSheet();
    QVERIFY(sheet.contains(QStringLiteral("#1e1538")));
    QCOMPARE(button(dialog, "OK")->styleSheet(), sheet);
    QCOMPARE(button(dialog, "Cancel")->styleSheet(), sheet);
    QCOMPARE(child<QComboBox>(dialog, "typeCombo")->styleSheet(), sheet);
    // OK must be the default button so that Return accepts the dialog, as the last block of
    // okAcceptsCancelRejects checks.
    QVERIFY(button(dialog, "OK")->isDefault());
    QVERIFY(!button(dialog, "Cancel")->isDefault());
}

void TestMidiNoteDialog::okAcceptsCancelRejects()
{
    {
        // Each block builds a fresh dialog from the default constructor, so one block's result
        // cannot carry into the next.
        MidiNoteDialog dialog;
        dialog.show();
        QTest::mouseClick(button(dialog, "OK"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // Accepting also hides the dialog.
        QVERIFY(!dialog.isVisible());
    }
    {
        MidiNoteDialog dialog;
        dialog.show();
        QTest::mouseClick(button(dialog, "Cancel"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
    {
        // Enter presses the default button.
        MidiNoteDialog dialog;
        dialog.show();
        // The key is sent only once the window is exposed, so Return reaches a shown dialog whose
        // default button is in place.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

QTEST_MAIN(TestMidiNoteDialog)
#include "tst_midinotedialog.moc"
