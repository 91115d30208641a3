#pragma once

#include <QScrollBar>

// A scroll bar without the standard "Scroll here" context menu.
class CustomScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    CustomScrollBar(Qt::Orientation orientation, QWidget *parent = nullptr);

protected:
    void contextMenuEvent(QContextMenuEvent *event) override;
};
