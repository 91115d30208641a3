#pragma once

#include <QTabWidget>

// The setlist tabs: a double click on a tab, or beside the tabs (-1), asks to edit a setlist.
class TabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit TabWidget(QWidget *parent = nullptr);

signals:
    void doubleClickOnTab(int index);

public slots:
    void onTabDClicked(int index);
};
