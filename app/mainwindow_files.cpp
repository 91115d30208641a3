#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "kestil.h"

void MainWindow::onClick_exportJson() {}
void MainWindow::exportAllInJson(bool setlists, bool pads, bool config)
{
    Q_UNUSED(setlists);
    Q_UNUSED(pads);
    Q_UNUSED(config);
}
void MainWindow::onClick_importJson() {}
void MainWindow::onClick_exportSetlistToPDF() {}
QList<setlist> MainWindow::selectSetlistDialog(QList<setlist> candidates, bool appendMode)
{
    Q_UNUSED(candidates);
    Q_UNUSED(appendMode);
    return {};
}
QList<bool> MainWindow::selectSetlistInformation(const setlist &list)
{
    Q_UNUSED(list);
    return {false, false, false};
}
