/*
 * Tests the setlist delegate: which editor each mode and column gets, and with what limits; how
 * typed text is filtered and upper-cased before it reaches a KestilSetlistModel; how lengths move
 * between stored seconds and an mm:ss mask; the bpm spin box's range; timeDisplay's formatting;
 * and painting the length cell without a selection fill. Most slots wrap a one-track setlist list
 * in a model at setlist 0, then run createEditor, setEditorData, typing and setModelData. They
 * read the result back from the list or the model. Editors are parented to the `host` member and
 * deleted by each slot.
 */
#include "kestilsetlistdelegate.h"
#include "kestilsetlistmodel.h"

#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QTest>

namespace {
// One track named OLD with length "185", which is seconds and opens as 03:05.
setlist oneTrackSetlist(int type)
{
    setlist s;
    s.type = type;
    track t;
    t.name = QStringLiteral("OLD");
    t.length = QStringLiteral("185");
    s.tracks.append(t);
    return s;
}
} // namespace

class TestKestilSetlistDelegate : public QObject
{
    Q_OBJECT

private:
    // Parent for every editor created. As a member, it outlives each slot's editor, which the slot
    // deletes itself.
    QWidget host;

    QWidget *editorFor(KestilSetlistDelegate &delegate, const QModelIndex &index)
    {
        // A default style option is enough here; only the index and the delegate's mode choose the
        // editor.
        return delegate.createEditor(&host, QStyleOptionViewItem(), index);
    }

private slots:
    // Mode numbers follow the row names: 0 Ableton, 1 ProTools, 2 Logic, 3 Reaper, 4 MIDI, 5 bank.
    // An empty kind means createEditor returns null, as for column 0 and MIDI's third column.
    void editors_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("maxLength"); // line edit; spin box: maximum
        QTest::addColumn<int>("minimum");   // spin box
        QTest::addColumn<QString>("mask");

        QTest::newRow("ableton number") << 0 << 0 << "" << 0 << 0 << "";
        QTest::newRow("ableton name") << 0 << 1 << "QLineEdit" << 40 << 0 << "";
        QTest::newRow("ableton bpm") << 0 << 2 << "QSpinBox" << 255 << 40 << "";
        QTest::newRow("reaper key") << 3 << 3 << "QLineEdit" << 3 << 0 << "";
        QTest::newRow("reaper length") << 3 << 4 << "QLineEdit" << 5 << 0 << "99:99";
        QTest::newRow("protools number") << 1 << 0 << "" << 0 << 0 << "";
        QTest::newRow("logic name") << 2 << 1 << "QLineEdit" << 38 << 0 << "";
        QTest::newRow("midi third column") << 4 << 2 << "" << 0 << 0 << "";
        QTest::newRow("bank name") << 5 << 1 << "QLineEdit" << 38 << 0 << "";
    }

    void editors()
    {
        QFETCH(int, mode);
        QFETCH(int, column);
        QFETCH(QString, kind);
        QFETCH(int, maxLength);
        QFETCH(int, minimum);
        QFETCH(QString, mask);

        // The setlist type stays Ableton in every case, so the editor choice is made by the
        // delegate's mode alone.
        QList<setlist> setlists{oneTrackSetlist(MODES_ABLETON)};
        KestilSetlistModel model(setlists, 0);
        KestilSetlistDelegate delegate;
        QCOMPARE(delegate.objectName(), QStringLiteral("KestilSetlistDelegate"));
        delegate.setMode(KestilData::KESTIL_MODE(mode));

        QWidget *editor = editorFor(delegate, model.index(0, column));
        if (kind.isEmpty()) {
            QVERIFY(!editor);
            return;
        }
        QVERIFY(editor);
        QCOMPARE(editor->parentWidget(), &host);
        // The class name must match exactly, so a subclass of the expected editor would not pass.
        QCOMPARE(editor->metaObject()->className(), kind.toLatin1());
        if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
            QCOMPARE(spin->maximum(), maxLength);
            QCOMPARE(spin->minimum(), minimum);
        } else {
            auto *edit = qobject_cast<QLineEdit *>(editor);
            QCOMPARE(edit->maxLength(), maxLength);
            // Only the part before the first ';' is compared, leaving out any fill character after
            // it. A line edit without a mask compares as empty.
            QCOMPARE(edit->inputMask().section(QLatin1Char(';'), 0, 0), mask);
        }
        QStyleOptionViewItem option;
        option.rect = QRect(5, 6, 70, 20);
        // The editor must take the option rect unchanged.
        delegate.updateEditorGeometry(editor, option, model.index(0, column));
        QCOMPARE(editor->geometry(), option.rect);
        delete editor;
    }

    // Characters outside the allowed set, such as '<', ';', '=' and '!', are dropped as they are
    // typed. The editor shows the kept text as typed, and the stored text is upper-cased. Length
    // caps are 40 for Ableton names, 38 for MIDI names and 3 for keys.
    void typing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("stored");

        QTest::newRow("name upper-cased") << 0 << 1 << "my song"
                                          << "my song"
                                          << "MY SONG";
        QTest::newRow("protools name upper-cased") << 1 << 1 << "intro"
                                                   << "intro"
                                                   << "INTRO";
        QTest::newRow("protocol field end refused") << 0 << 1 << "a<b"
                                                    << "ab"
                                                    << "AB";
        QTest::newRow("key refuses field end") << 3 << 3 << "<c#"
                                               << "c#"
                                               << "C#";
        QTest::newRow("other characters refused") << 0 << 1 << "x;y=z!"
                                                  << "xyz"
                                                  << "XYZ";
        QTest::newRow("allowed punctuation") << 0 << 1 << "(a)[b]#&+/"
                                             << "(a)[b]#&+/"
                                             << "(A)[B]#&+/";
        QTest::newRow("ableton name stops at 40")
            << 0 << 1 << QString(45, QLatin1Char('a')) << QString(40, QLatin1Char('a'))
            << QString(40, QLatin1Char('A'));
        QTest::newRow("midi name stops at 38")
            << 4 << 1 << QString(45, QLatin1Char('b')) << QString(38, QLatin1Char('b'))
            << QString(38, QLatin1Char('B'));
        QTest::newRow("key stops at 3") << 0 << 3 << "abcd"
                                        << "abc"
                                        << "ABC";
    }

    void typing()
    {
        QFETCH(int, mode);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, stored);

        // Unlike editors(), the setlist type matches the mode here.
        QList<setlist> setlists{oneTrackSetlist(mode)};
        KestilSetlistModel model(setlists, 0);
        KestilSetlistDelegate delegate;
        delegate.setMode(KestilData::KESTIL_MODE(mode));
        const QModelIndex index = model.index(0, column);
        auto *edit = qobject_cast<QLineEdit *>(editorFor(delegate, index));
        QVERIFY(edit);
        delegate.setEditorData(edit, index);
        // Clearing after setEditorData makes the typed text replace OLD instead of adding to it.
        edit->clear();
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
        delegate.setModelData(edit, &model, index);
        QCOMPARE(model.index(0, column).data().toString(), stored);
        delete edit;
    }

    // Length is stored as seconds and edited as mm:ss. For example, typing 0175 fills 01:75, which
    // is 1*60+75 = 135 seconds and paints back as 02:15. The 9999 case gives 99*60+99 = 6039,
    // which paints as 100:39 because minutes are not capped at two digits.
    void lengthRoundTrip_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("typed"); // empty: store what was opened
        QTest::addColumn<QString>("result");
        QTest::addColumn<QString>("painted");

        QTest::newRow("185 opens as 03:05") << "185"
                                            << "03:05"
                                            << ""
                                            << "185"
                                            << "03:05";
        QTest::newRow("03:05 stored as 185") << "0"
                                             << "00:00"
                                             << "0305"
                                             << "185"
                                             << "03:05";
        QTest::newRow("01:75 carries into minutes") << "0"
                                                    << "00:00"
                                                    << "0175"
                                                    << "135"
                                                    << "02:15";
        QTest::newRow("emptied editor stores 0") << "185"
                                                 << "03:05"
                                                 << "-"
                                                 << "0"
                                                 << "00:00";
        QTest::newRow("text that is no number opens at 00:00") << "abc"
                                                               << "00:00"
                                                               << ""
                                                               << "0"
                                                               << "00:00";
        QTest::newRow("99:99") << "0"
                               << "00:00"
                               << "9999"
                               << "6039"
                               << "100:39";
    }

    void lengthRoundTrip()
    {
        QFETCH(QString, stored);
        QFETCH(QString, opened);
        QFETCH(QString, typed);
        QFETCH(QString, result);
        QFETCH(QString, painted);

        QList<setlist> setlists{oneTrackSetlist(MODES_REAPER)};
        setlists[0].tracks[0].length = stored;
        KestilSetlistModel model(setlists, 0);
        KestilSetlistDelegate delegate;
        delegate.setMode(KestilData::MODE_REAPER);
        const QModelIndex index = model.index(0, 4);
        auto *edit = qobject_cast<QLineEdit *>(editorFor(delegate, index));
        QVERIFY(edit);
        delegate.setEditorData(edit, index);
        QCOMPARE(edit->text(), opened);
        // "-" marks a cleared editor, and an empty entry stores the opened text untouched.
        // Otherwise selectAll lets the typed digits overwrite the mask from its start.
        if (typed == QLatin1String("-")) {
            edit->clear();
        } else if (!typed.isEmpty()) {
            edit->selectAll();
            QTest::keyClicks(edit, typed);
        }
        delegate.setModelData(edit, &model, index);
        QCOMPARE(setlists.at(0).tracks.at(0).length, result);
        QCOMPARE(delegate.timeDisplay(model.index(0, 4).data()), painted);
        delete edit;
    }

    void bpmSpinBox_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("opened");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("result");

        QTest::newRow("empty bpm of a new track opens at 40") << "" << 40 << ""
                                                              << "40";
        QTest::newRow("stored tempo") << "128" << 128 << ""
                                      << "128";
        QTest::newRow("typed text taken over") << "128" << 128 << "96"
                                               << "96";
        QTest::newRow("above maximum clipped") << "300" << 255 << ""
                                               << "255";
    }

    void bpmSpinBox()
    {
        QFETCH(QString, stored);
        QFETCH(int, opened);
        QFETCH(QString, typed);
        QFETCH(QString, result);

        // No setMode call: the delegate's default mode already gives column 2 a spin box.
        QList<setlist> setlists{oneTrackSetlist(MODES_ABLETON)};
        setlists[0].tracks[0].bpm = stored;
        KestilSetlistModel model(setlists, 0);
        KestilSetlistDelegate delegate;
        const QModelIndex index = model.index(0, 2);
        auto *spin = qobject_cast<QSpinBox *>(editorFor(delegate, index));
        QVERIFY(spin);
        delegate.setEditorData(spin, index);
        // An empty stored bpm opens at the minimum, 40, and 300 opens clipped to the maximum, 255.
        QCOMPARE(spin->value(), opened);
        if (!typed.isEmpty()) {
            // Typed but not yet confirmed: the value changes only when the text is taken over.
            spin->findChild<QLineEdit *>()->setText(typed);
        }
        delegate.setModelData(spin, &model, index);
        QCOMPARE(setlists.at(0).tracks.at(0).bpm, result);
        delete spin;
    }

    // timeDisplay takes text or an int, writes value/60 and value%60, each padded to at least two
    // digits, and treats empty text as 0. For example, 7200 gives 120:00.
    void timeDisplay_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("185") << QVariant("185") << "03:05";
        QTest::newRow("int 135") << QVariant(135) << "02:15";
        QTest::newRow("zero") << QVariant(0) << "00:00";
        QTest::newRow("empty text") << QVariant("") << "00:00";
        QTest::newRow("two hours") << QVariant(7200) << "120:00";
    }

    void timeDisplay()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        KestilSetlistDelegate delegate;
        QCOMPARE(delegate.timeDisplay(value), text);
    }

    // The length cell shows its text and nothing else, even when selected.
    void paintLengthWithoutBackground_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("highlighted");
        QTest::newRow("length") << 4 << false;
        QTest::newRow("bpm") << 2 << true;
    }

    // Paints one cell into a white 80×20 image with a red highlight and selected state. The bpm
    // cell must be filled red at (1,1). The length cell must not be, and it must still draw some
    // non-white ink for its text.
    void paintLengthWithoutBackground()
    {
        QFETCH(int, column);
        QFETCH(bool, highlighted);
        QList<setlist> setlists{oneTrackSetlist(MODES_ABLETON)};
        KestilSetlistModel model(setlists, 0);
        KestilSetlistDelegate delegate;

        QImage image(80, 20, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = image.rect();
        option.state = QStyle::State_Selected | QStyle::State_Enabled | QStyle::State_Active;
        option.showDecorationSelected = true;
        option.palette.setColor(QPalette::Highlight, Qt::red);
        option.palette.setColor(QPalette::HighlightedText, Qt::black);
        painter.setPen(Qt::black);
        delegate.paint(&painter, option, model.index(0, column));
        painter.end();
        QCOMPARE(image.pixelColor(1, 1) == QColor(Qt::red), highlighted);
        if (!highlighted) {
            // The scan stops at the first non-white pixel; any drawn text is enough to pass.
            bool inked = false;
            for (int x = 0; x < image.width() && !inked; ++x)
                for (int y = 0; y < image.height() && !inked; ++y)
                    inked = image.pixelColor(x, y) != QColor(Qt::white);
            QVERIFY(inked);
        }
    }
};

// A full application is started because the tests create and paint widgets.
QTEST_MAIN(TestKestilSetlistDelegate)
#include "tst_kestilsetlistdelegate.moc"
