#include "tabwidget.h"

TabWidget::TabWidget(QWidget *parent) : QTabWidget(parent)
{
    connect(this, &QTabWidget::tabBarDoubleClicked, this, &TabWidget::onTabDClicked);
    // Ten setlists do not fit the bar; the rest are reached by scrolling.
    setUsesScrollButtons(true);
}

void TabWidget::onTabDClicked(int index)
{
    emit doubleClickOnTab(index);
}
