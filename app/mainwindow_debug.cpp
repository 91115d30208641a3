#include "mainwindow.h"
#include "ui_mainwindow.h"

#include "kestil.h"

#include <QDragEnterEvent>
#include <QDropEvent>

void MainWindow::dragEnterEvent(QDragEnterEvent *event) { QMainWindow::dragEnterEvent(event); }
void MainWindow::dropEvent(QDropEvent *event) { QMainWindow::dropEvent(event); }
void MainWindow::onEpochTimerTimeout() {}
void MainWindow::onClick_setSNAndCode() {}
void MainWindow::onClick_startTestMode() {}
void MainWindow::onClick_mergeBinary() {}
void MainWindow::onClick_unmergeBinary() {}
bool MainWindow::saveBinaryAndManifest(const QByteArray &binary, const QByteArray &manifest, const QString &folder) { Q_UNUSED(binary); Q_UNUSED(manifest); Q_UNUSED(folder); return false; }
