/*
 * Checks that TabWidget scrolls its tabs instead of squeezing them, and that a double click on the
 * tab bar emits doubleClickOnTab with the tab's index, or -1 in the empty space beside the tabs.
 */
#include "tabwidget.h"

#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

class TestTabWidget : public QObject
{
    Q_OBJECT

private slots:
    void scrollsTabs()
    {
        TabWidget tabs;
        QVERIFY(tabs.usesScrollButtons());
        QVERIFY(tabs.tabBar()->usesScrollButtons());
    }

    void doubleClickReportsTab()
    {
        TabWidget tabs;
        tabs.resize(551, 31);
        tabs.addTab(new QWidget, QStringLiteral("SL01"));
        tabs.addTab(new QWidget, QStringLiteral("SL02"));
        tabs.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tabs));
        QTabBar *bar = tabs.tabBar();
        // Widen the bar, tabs at their natural width, so that there is room beside the tabs.
        bar->setExpanding(false);
        bar->resize(500, bar->height());
        // Tab 1 must end left of x 450 so that the second double click, at x 480, falls on empty
        // bar.
        QVERIFY(bar->tabRect(1).right() < 450);

        QSignalSpy spy(&tabs, &TabWidget::doubleClickOnTab);
        QTest::mouseDClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(480, bar->height() / 2));
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).toInt(), 1);
        QCOMPARE(spy.at(1).at(0).toInt(), -1);
    }
};

QTEST_MAIN(TestTabWidget)
#include "tst_tabwidget.moc"
