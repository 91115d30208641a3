// The configuration table model: reads, writes, refusals and change notices.
#include "kestilconfigmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

// Fixed parameter set that the model starts from in every test. reads_data expects these values in
// rows 0 to 4, and refusedWrites builds a fresh copy to prove nothing was changed.
ConfigParams sampleParams()
{
    ConfigParams params;
    params.displayMode = 2;
    params.theme = 1;
    params.brightness = 50;
    params.mode = 7;
    params.midiIn = false;
    return params;
}

} // namespace

// Each test gets a new model built over configParams. The tests rely on the model reading and
// writing that field itself: reads follow changes made to it, and writes and resets show up in it.
class TestKestilConfigModel : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void reads_data();
    void reads();
    void cellsHaveNoChildren();
    void readsFollowTheParameters();
    void headers();
    void flags();
    void writes_data();
    void writes();
    void refusedWrites_data();
    void refusedWrites();
    void parametersChangedSpansValueColumn();
    void resetReplacesAll();

private:
    // Must stay alive as long as tableModel, because the model works on this struct directly.
    ConfigParams configParams;
    KestilConfigModel *tableModel = nullptr;
    // Watches every signal the model emits and checks the model stays consistent. With the QtTest
    // reporting mode, any breach fails the running test.
    QAbstractItemModelTester *tester = nullptr;
};

void TestKestilConfigModel::init()
{
    // The parameters are reset before the model is built, so a test that changes them cannot
    // affect the next one.
    configParams = sampleParams();
    tableModel = new KestilConfigModel(configParams);
    tester = new QAbstractItemModelTester(tableModel,
                                          QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestKestilConfigModel::cleanup()
{
    // The tester goes first, while the model it watches still exists.
    delete tester;
    delete tableModel;
    // Nulled so a later init starts from a clean state.
    tester = nullptr;
    tableModel = nullptr;
}

// The table has nine rows. Rows 0 to 4 hold the five parameters and rows 5 to 8 exist but stay
// empty. Number values read back as unsigned, and midiIn reads back as the text "True" or "False".
void TestKestilConfigModel::reads_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QVariant>("name");
    QTest::addColumn<QVariant>("value");
    QTest::newRow("alt display") << 0 << QVariant("Alt Display") << QVariant(2u);
    QTest::newRow("theme") << 1 << QVariant("Theme") << QVariant(1u);
    QTest::newRow("brightness") << 2 << QVariant("Brightness") << QVariant(50u);
    QTest::newRow("mode") << 3 << QVariant("Mode") << QVariant(7u);
    QTest::newRow("midi in") << 4 << QVariant("MIDI In Status") << QVariant("False");
    // Adds rows 5 to 8. Each expects an invalid QVariant in both columns.
    for (int row = 5; row < 9; ++row)
        QTest::addRow("empty row %d", row) << row << QVariant() << QVariant();
}

void TestKestilConfigModel::reads()
{
    QFETCH(int, row);
    QFETCH(QVariant, name);
    QFETCH(QVariant, value);
    // The size is fixed at 9 by 2, whatever row is being checked.
    QCOMPARE(tableModel->rowCount(), 9);
    QCOMPARE(tableModel->columnCount(), 2);
    QCOMPARE(tableModel->data(tableModel->index(row, 0)), name);
    QCOMPARE(tableModel->data(tableModel->index(row, 1)), value);
    // Only the display role carries the table.
    QCOMPARE(tableModel->data(tableModel->index(row, 1), Qt::EditRole), QVariant());
    QCOMPARE(tableModel->data(tableModel->index(row, 0), Qt::ToolTipRole), QVariant());
}

// The table is flat: using a cell as a parent gives no rows, no columns and no children.
void TestKestilConfigModel::cellsHaveNoChildren()
{
    const QModelIndex cell = tableModel->index(0, 0);
    QCOMPARE(tableModel->rowCount(cell), 0);
    QCOMPARE(tableModel->columnCount(cell), 0);
    QVERIFY(!static_cast<QAbstractItemModel *>(tableModel)->hasChildren(cell));
}

// The fields change after the model was built and without any notice. data() still reflects them,
// so the model reads the parameters each time it is asked. An invalid index reads as empty.
void TestKestilConfigModel::readsFollowTheParameters()
{
    configParams.midiIn = true;
    configParams.brightness = 95;
    QCOMPARE(tableModel->data(tableModel->index(4, 1)), QVariant("True"));
    QCOMPARE(tableModel->data(tableModel->index(2, 1)), QVariant(95u));
    QCOMPARE(tableModel->data(QModelIndex()), QVariant());
}

// Horizontal section 0 is "Parameter" and every other section reads "Value", even section 5, which
// lies past the two columns. Vertical headers and non-display roles give nothing.
void TestKestilConfigModel::headers()
{
    QCOMPARE(tableModel->headerData(0, Qt::Horizontal), QVariant("Parameter"));
    QCOMPARE(tableModel->headerData(1, Qt::Horizontal), QVariant("Value"));
    QCOMPARE(tableModel->headerData(5, Qt::Horizontal), QVariant("Value"));
    QCOMPARE(tableModel->headerData(0, Qt::Vertical), QVariant());
    QCOMPARE(tableModel->headerData(0, Qt::Horizontal, Qt::EditRole), QVariant());
}

// Every valid cell is selectable, editable and enabled, including name cells and empty rows. The
// empty rows are still refused by setData (see refusedWrites). An invalid index has no flags.
void TestKestilConfigModel::flags()
{
    const Qt::ItemFlags editable = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    QCOMPARE(tableModel->flags(tableModel->index(0, 0)), editable);
    QCOMPARE(tableModel->flags(tableModel->index(8, 1)), editable); // empty rows too
    QCOMPARE(tableModel->flags(QModelIndex()), Qt::NoItemFlags);
}

// The write goes to the row's parameter whichever column is used, as the name-column brightness
// row shows. Text is converted: "75" becomes 75, and "abc" becomes 0. MIDI In accepts a bool, the
// number 1, or the text "false".
void TestKestilConfigModel::writes_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QVariant>("shown");
    QTest::newRow("alt display") << 0 << 1 << QVariant(3) << QVariant(3u);
    QTest::newRow("theme") << 1 << 1 << QVariant(0) << QVariant(0u);
    QTest::newRow("brightness from text") << 2 << 1 << QVariant("75") << QVariant(75u);
    QTest::newRow("brightness through the name column") << 2 << 0 << QVariant(60) << QVariant(60u);
    QTest::newRow("mode") << 3 << 1 << QVariant(4) << QVariant(4u);
    QTest::newRow("mode from a non-number") << 3 << 1 << QVariant("abc") << QVariant(0u);
    QTest::newRow("midi in on") << 4 << 1 << QVariant(true) << QVariant("True");
    QTest::newRow("midi in from 1") << 4 << 1 << QVariant(1) << QVariant("True");
    QTest::newRow("midi in off from text") << 4 << 1 << QVariant("false") << QVariant("False");
}

void TestKestilConfigModel::writes()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QVariant, value);
    QFETCH(QVariant, shown);
    // For the MIDI rows, midiIn starts opposite to the expected result. For example, "midi in off
    // from text" starts true, so a write that left it unchanged would fail the compare below.
    configParams.midiIn = row == 4 && shown == QVariant("False");
    QSignalSpy changed(tableModel, &QAbstractItemModel::dataChanged);
    const QModelIndex index = tableModel->index(row, column);
    QVERIFY(tableModel->setData(index, value, Qt::EditRole));
    // The result is always read from the value column, even when it was written through column 0.
    QCOMPARE(tableModel->data(tableModel->index(row, 1)), shown);
    QCOMPARE(changed.size(), 1);
    // The notice covers only the written index, in whatever column it was made, and its empty
    // roles list means all roles.
    QCOMPARE(changed.at(0).at(0).toModelIndex(), index);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), index);
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());
}

// Each case is refused: the display and check-state roles, the empty rows 5 and 8 even with
// EditRole, and an invalid index. Every case writes the value 1.
void TestKestilConfigModel::refusedWrites_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("role");
    QTest::addColumn<bool>("invalidIndex");
    QTest::newRow("display role") << 2 << int(Qt::DisplayRole) << false;
    QTest::newRow("check state role") << 4 << int(Qt::CheckStateRole) << false;
    QTest::newRow("empty row 5") << 5 << int(Qt::EditRole) << false;
    QTest::newRow("empty row 8") << 8 << int(Qt::EditRole) << false;
    QTest::newRow("invalid index") << 0 << int(Qt::EditRole) << true;
}

void TestKestilConfigModel::refusedWrites()
{
    QFETCH(int, row);
    QFETCH(int, role);
    QFETCH(bool, invalidIndex);
    QSignalSpy changed(tableModel, &QAbstractItemModel::dataChanged);
    const QModelIndex index = invalidIndex ? QModelIndex() : tableModel->index(row, 1);
    QVERIFY(!tableModel->setData(index, QVariant(1), role));
    QCOMPARE(changed.size(), 0);
    // The parameters are compared field by field against a fresh sample, so any change to a
    // refused write fails here.
    const ConfigParams unchanged = sampleParams();
    QCOMPARE(configParams.displayMode, unchanged.displayMode);
    QCOMPARE(configParams.theme, unchanged.theme);
    QCOMPARE(configParams.brightness, unchanged.brightness);
    QCOMPARE(configParams.mode, unchanged.mode);
    QCOMPARE(configParams.midiIn, unchanged.midiIn);
}

// One notice spans the value column from row 0 to row 8, empty rows included. It leaves the name
// column out and carries an empty roles list.
void TestKestilConfigModel::parametersChangedSpansValueColumn()
{
    QSignalSpy changed(tableModel, &QAbstractItemModel::dataChanged);
    tableModel->onParametersChanged();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), tableModel->index(0, 1));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), tableModel->index(8, 1));
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());
}

// resetData sends one about-to-reset and one reset signal. It copies the new values into
// configParams, the struct the model was built on.
void TestKestilConfigModel::resetReplacesAll()
{
    QSignalSpy aboutToReset(tableModel, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(tableModel, &QAbstractItemModel::modelReset);
    ConfigParams next;
    next.displayMode = 9;
    next.theme = 8;
    next.brightness = 7;
    next.mode = 6;
    next.midiIn = true;
    tableModel->resetData(next);
    QCOMPARE(aboutToReset.size(), 1);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(configParams.displayMode, 9u);
    QCOMPARE(configParams.theme, 8u);
    QCOMPARE(configParams.brightness, 7u);
    QCOMPARE(configParams.mode, 6u);
    QVERIFY(configParams.midiIn);
}

// The moc include is needed because the Q_OBJECT test class is defined in this .cpp file.
QTEST_MAIN(TestKestilConfigModel)
#include "tst_kestilconfigmodel.moc"
