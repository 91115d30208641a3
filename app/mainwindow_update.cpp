#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "kestil.h"

void MainWindow::onClick_browseFile() {}
bool MainWindow::loadFile(const QString &path)
{
    Q_UNUSED(path);
    return false;
}
void MainWindow::onClick_updateDevice() {}
void MainWindow::onDFUFlashProgress(int written, int total)
{
    Q_UNUSED(written);
    Q_UNUSED(total);
}
void MainWindow::onDFUupdate(bool result)
{
    Q_UNUSED(result);
}
void MainWindow::onUpdateFailed(QString reason)
{
    Q_UNUSED(reason);
}
void MainWindow::onDFUUnavailable(QString reason)
{
    Q_UNUSED(reason);
}
void MainWindow::onDfuDriverMissing() {}
