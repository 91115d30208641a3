/*
 * Checks SetlistDelegate against QStandardItemModel tables: which editor it builds for each mode
 * and column, and which keystrokes those editors refuse. It also checks how maxFromColumn picks a
 * free number in column 1, and how naming a row, editing cells and data changes fill or clear
 * those numbers while emitting dataChanged. Column 0 holds names and column 1 numbers throughout.
 * Each editor is parented to the shared host widget and deleted by the test that made it.
 */
#include "setlistdelegate.h"

#include <QIntValidator>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

namespace {
// Column 0 holds names, column 1 numbers; an empty string marks an unset cell.
void fillNumbered(QStandardItemModel &model, const QStringList &names,
                  const QList<QVariant> &numbers)
{
    // clear drops any earlier content first. numbers must have at least as many entries as names,
    // because at(r) is read for every row.
    model.clear();
    model.setRowCount(int(names.size()));
    model.setColumnCount(4);
    for (int r = 0; r < names.size(); ++r) {
        model.setData(model.index(r, 0), names.at(r));
        // An invalid QVariant leaves the cell without data, so it reads back as invalid and its
        // toString is empty.
        if (numbers.at(r).isValid())
            model.setData(model.index(r, 1), numbers.at(r));
    }
}
} // namespace

class TestSetlistDelegate : public QObject
{
    Q_OBJECT

private:
    // Parent for every editor created in these tests; it lives as long as the test object.
    QWidget host;

private slots:
    // An empty kind means createEditor must return nullptr. For a line edit, first is the maximum
    // length and second goes unused.
    void editors_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("first");  // line edit: max length; spin box: minimum
        QTest::addColumn<int>("second"); // spin box: maximum

        QTest::newRow("ableton name") << false << 0 << 0 << "QLineEdit" << 38 << 0;
        QTest::newRow("ableton bpm") << false << 0 << 1 << "QSpinBox" << 40 << 200;
        QTest::newRow("reaper midi value") << false << 3 << 2 << "QSpinBox" << 0 << 127;
        QTest::newRow("reaper percent") << false << 3 << 3 << "QLineEdit" << 4 << 0;
        QTest::newRow("ableton column 4") << false << 0 << 4 << "" << 0 << 0;
        QTest::newRow("midi name") << false << 4 << 0 << "QLineEdit" << 38 << 0;
        QTest::newRow("midi number filled by itself") << false << 4 << 1 << "" << 0 << 0;
        QTest::newRow("read-only") << true << 0 << 0 << "" << 0 << 0;
    }

    void editors()
    {
        QFETCH(bool, readOnly);
        QFETCH(int, mode);
        QFETCH(int, column);
        QFETCH(QString, kind);
        QFETCH(int, first);
        QFETCH(int, second);

        QStandardItemModel model(2, 5);
        SetlistDelegate delegate(readOnly, Modes(mode));
        QCOMPARE(delegate.objectName(), QStringLiteral("setlistDelegate"));
        // The style option is empty. The model has five columns, so the column 4 index is valid
        // here.
        QWidget *editor = delegate.createEditor(&host, {}, model.index(0, column));
        if (kind.isEmpty()) {
            QVERIFY(!editor);
            return;
        }
        QVERIFY(editor);
        QCOMPARE(editor->parentWidget(), &host);
        // The exact class name is compared, so a subclass of the expected editor would not match.
        QCOMPARE(editor->metaObject()->className(), kind.toLatin1());
        if (auto *spin = qobject_cast<QSpinBox *>(editor)) {
            QCOMPARE(spin->minimum(), first);
            QCOMPARE(spin->maximum(), second);
        } else {
            QCOMPARE(qobject_cast<QLineEdit *>(editor)->maxLength(), first);
        }
        delete editor;
    }

    // keyClicks sends one key at a time, so the editor's limits drop each refused character on its
    // own. In "5x0" only the x is lost, leaving 50; in "1000" the fourth digit is refused, leaving
    // 100.
    void typing_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");

        QTest::newRow("name refuses the field end") << 1 << 0 << "a<b<"
                                                    << "ab";
        QTest::newRow("name keeps case and punctuation") << 0 << 0 << "Mr. x;!"
                                                         << "Mr. x;!";
        QTest::newRow("percent refuses letters") << 0 << 3 << "5x0"
                                                 << "50";
        QTest::newRow("percent refuses a fourth digit") << 3 << 3 << "1000"
                                                        << "100";
    }

    void typing()
    {
        QFETCH(int, mode);
        QFETCH(int, column);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QStandardItemModel model(1, 4);
        SetlistDelegate delegate(false, Modes(mode));
        auto *edit =
            qobject_cast<QLineEdit *>(delegate.createEditor(&host, {}, model.index(0, column)));
        QVERIFY(edit);
        QTest::keyClicks(edit, typed);
        QCOMPARE(edit->text(), shown);
        delete edit;
    }

    // The result is the smallest positive number not used in column 1 by any row other than the
    // excluded one. For 1, 2, 4 and an unset cell, excluding row 3, that is 3: the gap is filled
    // rather than 5 being given.
    void maxFromColumn_data()
    {
        QTest::addColumn<QList<QVariant>>("numbers");
        QTest::addColumn<int>("excluded");
        QTest::addColumn<int>("result");

        QTest::newRow("gap at 3") << QList<QVariant>{1, 2, 4, QVariant()} << 3 << 3;
        QTest::newRow("no other numbered row") << QList<QVariant>{QVariant(), QVariant()} << 0 << 1;
        QTest::newRow("excluded row's own number is free") << QList<QVariant>{1, 2} << 0 << 1;
        // "x" reads as 0, so with 0 and 1 taken the answer is 2. Row 2 does not exist in a two-row
        // table, so no row is excluded.
        QTest::newRow("text counts as 0") << QList<QVariant>{"x", 1} << 2 << 2;
        // -1 matches no row. The texts "1", "3" and "2" count as numbers, so the answer is 4.
        QTest::newRow("numbers as text") << QList<QVariant>{"1", "3", "2"} << -1 << 4;
    }

    void maxFromColumn()
    {
        QFETCH(QList<QVariant>, numbers);
        QFETCH(int, excluded);
        QFETCH(int, result);
        QStandardItemModel model;
        // Every name is "N"; only column 1 is read for the numbers.
        fillNumbered(model, QStringList(numbers.size(), QStringLiteral("N")), numbers);
        SetlistDelegate delegate(false, MODES_PROTOOLS);
        QCOMPARE(delegate.maxFromColumn(&model, excluded, 1), result);
    }

    void namingNumbersRow()
    {
        QStandardItemModel model;
        // Row 2 has neither name nor number. Since 1, 2 and 4 are taken, naming it should give it
        // 3.
        fillNumbered(model, {"A", "B", "", "D"}, {1, 2, QVariant(), 4});
        SetlistDelegate delegate(false, MODES_PROTOOLS);
        QSignalSpy changed(&delegate, &SetlistDelegate::dataChanged);
        const QModelIndex index = model.index(2, 0);
        auto *edit = qobject_cast<QLineEdit *>(delegate.createEditor(&host, {}, index));
        delegate.setEditorData(edit, index);
        QTest::keyClicks(edit, QStringLiteral("New"));
        // A single setModelData writes the name, numbers the row and emits dataChanged once.
        delegate.setModelData(edit, &model, index);
        QCOMPARE(model.index(2, 0).data().toString(), QStringLiteral("New"));
        QCOMPARE(model.index(2, 1).data().toInt(), 3);
        QCOMPARE(changed.count(), 1);
        delete edit;

        // Alone in its table a named row gets 1.
        QStandardItemModel single;
        fillNumbered(single, {""}, {QVariant()});
        auto *edit2 =
            qobject_cast<QLineEdit *>(delegate.createEditor(&host, {}, single.index(0, 0)));
        // The text is set without setEditorData, so only the editor's text reaches setModelData.
        edit2->setText(QStringLiteral("Solo"));
        delegate.setModelData(edit2, &single, single.index(0, 0));
        QCOMPARE(single.index(0, 1).data().toInt(), 1);
        delete edit2;
    }

    void abletonEditorsRoundTrip()
    {
        // Storage types are mixed: the BPM is the text "128", while column 2 holds the int 64.
        QStandardItemModel model(1, 4);
        model.setData(model.index(0, 0), QStringLiteral("Intro"));
        model.setData(model.index(0, 1), QStringLiteral("128"));
        model.setData(model.index(0, 2), 64);
        model.setData(model.index(0, 3), QStringLiteral("50"));
        SetlistDelegate delegate(false, MODES_ABLETON);
        QSignalSpy changed(&delegate, &SetlistDelegate::dataChanged);

        auto *spin = qobject_cast<QSpinBox *>(delegate.createEditor(&host, {}, model.index(0, 1)));
        delegate.setEditorData(spin, model.index(0, 1));
        QCOMPARE(spin->value(), 128);
        // The text goes straight into the spin box's line edit without setValue, so the model gets
        // 90 only if setModelData takes the typed text. It is stored as an int.
        spin->findChild<QLineEdit *>()->setText(QStringLiteral("90"));
        delegate.setModelData(spin, &model, model.index(0, 1));
        QCOMPARE(model.index(0, 1).data(), QVariant(90));
        delete spin;

        auto *edit = qobject_cast<QLineEdit *>(delegate.createEditor(&host, {}, model.index(0, 3)));
        delegate.setEditorData(edit, model.index(0, 3));
        QCOMPARE(edit->text(), QStringLiteral("50"));
        edit->setText(QStringLiteral("75"));
        delegate.setModelData(edit, &model, model.index(0, 3));
        QCOMPARE(model.index(0, 3).data().toString(), QStringLiteral("75"));
        delete edit;

        // getValue reports the BPM as an int although it is stored as text, and column 2 as the
        // string "64" although it is stored as an int.
        QCOMPARE(delegate.getValue(model.index(0, 1)).typeId(), QMetaType::Int);
        QCOMPARE(delegate.getValue(model.index(0, 2)), QVariant(QStringLiteral("64")));
        QCOMPARE(delegate.getValue(model.index(0, 0)), QVariant(QStringLiteral("Intro")));
        // Columns without an editor write nothing but still report.
        QLineEdit other;
        // The model has four columns, so index (0, 4) is invalid. setModelData still emits here,
        // which brings the count to three after the two edits above.
        delegate.setModelData(&other, &model, model.index(0, 4));
        QCOMPARE(changed.count(), 3);
    }

    // result lists column 1 as strings, so a cleared cell reads as ""; notices is the number of
    // dataChanged emissions.
    void onDataChange_data()
    {
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<QVariant>>("numbers");
        QTest::addColumn<int>("top");
        QTest::addColumn<int>("bottom");
        QTest::addColumn<QStringList>("result"); // column 1 afterwards
        QTest::addColumn<int>("notices");

        // Row 1 is named but has no number, so it gets 2, the smallest number free beside 1 and 3.
        QTest::newRow("named row without number numbered")
            << QStringList{"A", "B", "C"} << QList<QVariant>{1, QVariant(), 3} << 1 << 1
            << QStringList{"1", "2", "3"} << 1;
        QTest::newRow("unnamed row loses its number")
            << QStringList{"A", "", "C"} << QList<QVariant>{1, 2, 3} << 0 << 2
            << QStringList{"1", "", "3"} << 1;
        QTest::newRow("numbered rows stay") << QStringList{"A", "B"} << QList<QVariant>{5, 7} << 0
                                            << 1 << QStringList{"5", "7"} << 0;
        // With top 1 and bottom 0, nothing changes: named row 0 stays unnumbered and unnamed row 1
        // keeps its 2.
        QTest::newRow("reversed range ignored")
            << QStringList{"A", ""} << QList<QVariant>{QVariant(), 2} << 1 << 0
            << QStringList{"", "2"} << 0;
    }

    void onDataChange()
    {
        QFETCH(QStringList, names);
        QFETCH(QList<QVariant>, numbers);
        QFETCH(int, top);
        QFETCH(int, bottom);
        QFETCH(QStringList, result);
        QFETCH(int, notices);

        QStandardItemModel model;
        fillNumbered(model, names, numbers);
        SetlistDelegate delegate(false, MODES_MIDI);
        QSignalSpy changed(&delegate, &SetlistDelegate::dataChanged);
        // The range covers columns 0 to 3 of rows top through bottom.
        delegate.onDataChange(model.index(top, 0), model.index(bottom, 3));
        for (int r = 0; r < result.size(); ++r)
            QCOMPARE(model.index(r, 1).data().toString(), result.at(r));
        QCOMPARE(changed.count(), notices);
    }

    void onDataChangeIgnoresInvalidIndexes()
    {
        QStandardItemModel model;
        fillNumbered(model, {"A"}, {QVariant()});
        SetlistDelegate delegate(false, MODES_MIDI);
        QSignalSpy changed(&delegate, &SetlistDelegate::dataChanged);
        // An invalid index at either end makes the call do nothing: named row 0 stays unnumbered
        // and no signal is emitted.
        delegate.onDataChange(QModelIndex(), model.index(0, 0));
        delegate.onDataChange(model.index(0, 0), QModelIndex());
        QVERIFY(!model.index(0, 1).data().isValid());
        QCOMPARE(changed.count(), 0);
    }
};

QTEST_MAIN(TestSetlistDelegate)
#include "tst_setlistdelegate.moc"
