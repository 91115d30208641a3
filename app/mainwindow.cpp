#include "mainwindow.h"

#include <QIcon>

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Nivlen Configurator v") + QStringLiteral("2.4.1"));
    setWindowIcon(QIcon(QStringLiteral(":/icon.ico")));
    resize(920, 600);
    setFixedSize(size());
    setAcceptDrops(true);
}
