// The configuration table model: reads, writes, refusals and change notices.
#include "kestilconfigmodel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

namespace {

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
    ConfigParams m_params;
    KestilConfigModel *m_model = nullptr;
    QAbstractItemModelTester *m_tester = nullptr;
};

void TestKestilConfigModel::init()
{
    m_params = sampleParams();
    m_model = new KestilConfigModel(m_params);
    m_tester = new QAbstractItemModelTester(m_model,
                                            QAbstractItemModelTester::FailureReportingMode::QtTest);
}

void TestKestilConfigModel::cleanup()
{
    delete m_tester;
    delete m_model;
    m_tester = nullptr;
    m_model = nullptr;
}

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
    for (int row = 5; row < 9; ++row)
        QTest::addRow("empty row %d", row) << row << QVariant() << QVariant();
}

void TestKestilConfigModel::reads()
{
    QFETCH(int, row);
    QFETCH(QVariant, name);
    QFETCH(QVariant, value);
    QCOMPARE(m_model->rowCount(), 9);
    QCOMPARE(m_model->columnCount(), 2);
    QCOMPARE(m_model->data(m_model->index(row, 0)), name);
    QCOMPARE(m_model->data(m_model->index(row, 1)), value);
    // Only the display role carries the table.
    QCOMPARE(m_model->data(m_model->index(row, 1), Qt::EditRole), QVariant());
    QCOMPARE(m_model->data(m_model->index(row, 0), Qt::ToolTipRole), QVariant());
}

void TestKestilConfigModel::cellsHaveNoChildren()
{
    const QModelIndex cell = m_model->index(0, 0);
    QCOMPARE(m_model->rowCount(cell), 0);
    QCOMPARE(m_model->columnCount(cell), 0);
    QVERIFY(!static_cast<QAbstractItemModel *>(m_model)->hasChildren(cell));
}

void TestKestilConfigModel::readsFollowTheParameters()
{
    m_params.midiIn = true;
    m_params.brightness = 95;
    QCOMPARE(m_model->data(m_model->index(4, 1)), QVariant("True"));
    QCOMPARE(m_model->data(m_model->index(2, 1)), QVariant(95u));
    QCOMPARE(m_model->data(QModelIndex()), QVariant());
}

void TestKestilConfigModel::headers()
{
    QCOMPARE(m_model->headerData(0, Qt::Horizontal), QVariant("Parameter"));
    QCOMPARE(m_model->headerData(1, Qt::Horizontal), QVariant("Value"));
    QCOMPARE(m_model->headerData(5, Qt::Horizontal), QVariant("Value"));
    QCOMPARE(m_model->headerData(0, Qt::Vertical), QVariant());
    QCOMPARE(m_model->headerData(0, Qt::Horizontal, Qt::EditRole), QVariant());
}

void TestKestilConfigModel::flags()
{
    const Qt::ItemFlags editable = Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    QCOMPARE(m_model->flags(m_model->index(0, 0)), editable);
    QCOMPARE(m_model->flags(m_model->index(8, 1)), editable); // empty rows too
    QCOMPARE(m_model->flags(QModelIndex()), Qt::NoItemFlags);
}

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
    m_params.midiIn = row == 4 && shown == QVariant("False");
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
    const QModelIndex index = m_model->index(row, column);
    QVERIFY(m_model->setData(index, value, Qt::EditRole));
    QCOMPARE(m_model->data(m_model->index(row, 1)), shown);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), index);
    QCOMPARE(changed.at(0).at(1).toModelIndex(), index);
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());
}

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
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
    const QModelIndex index = invalidIndex ? QModelIndex() : m_model->index(row, 1);
    QVERIFY(!m_model->setData(index, QVariant(1), role));
    QCOMPARE(changed.size(), 0);
    const ConfigParams unchanged = sampleParams();
    QCOMPARE(m_params.displayMode, unchanged.displayMode);
    QCOMPARE(m_params.theme, unchanged.theme);
    QCOMPARE(m_params.brightness, unchanged.brightness);
    QCOMPARE(m_params.mode, unchanged.mode);
    QCOMPARE(m_params.midiIn, unchanged.midiIn);
}

void TestKestilConfigModel::parametersChangedSpansValueColumn()
{
    QSignalSpy changed(m_model, &QAbstractItemModel::dataChanged);
    m_model->onParametersChanged();
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), m_model->index(0, 1));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), m_model->index(8, 1));
    QVERIFY(changed.at(0).at(2).value<QList<int>>().isEmpty());
}

void TestKestilConfigModel::resetReplacesAll()
{
    QSignalSpy aboutToReset(m_model, &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy reset(m_model, &QAbstractItemModel::modelReset);
    ConfigParams next;
    next.displayMode = 9;
    next.theme = 8;
    next.brightness = 7;
    next.mode = 6;
    next.midiIn = true;
    m_model->resetData(next);
    QCOMPARE(aboutToReset.size(), 1);
    QCOMPARE(reset.size(), 1);
    QCOMPARE(m_params.displayMode, 9u);
    QCOMPARE(m_params.theme, 8u);
    QCOMPARE(m_params.brightness, 7u);
    QCOMPARE(m_params.mode, 6u);
    QVERIFY(m_params.midiIn);
}

QTEST_MAIN(TestKestilConfigModel)
#include "tst_kestilconfigmodel.moc"
