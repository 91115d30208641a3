/*
 * A QScrollBar whose context-menu events are ignored, so no scroll menu opens.
 */
#include "customscrollbar.h"

#include <QContextMenuEvent>

CustomScrollBar::CustomScrollBar(Qt::Orientation orientation, QWidget *parent)
    : QScrollBar(orientation, parent)
{}

void CustomScrollBar::contextMenuEvent(QContextMenuEvent *event)
{
    event->ignore();
}
