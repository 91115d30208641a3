// Renders every page of the real main window to PNG files, for a person to look at. With
// --device it first waits for a Kestil (the simulator of make demo) and shows its data.
// Run through make_screenshots.sh; not a test that passes or fails.
#include "kestil.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QTest>

#include <cstdio>

namespace {
constexpr int connectWaitMs = 20000;

bool save(QWidget *widget, const QDir &out, const QString &name)
{
    QApplication::processEvents();
    const QString path = out.filePath(name);
    const bool ok = widget->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// Waits until the device object has read the device's versions and data.
bool waitForDevice(MainWindow &window)
{
    QDeadlineTimer deadline(connectWaitMs);
    while (!deadline.hasExpired()) {
        QTest::qWait(100);
        const Kestil *kestil = window.kestil;
        if ((kestil->state == Kestil::SPARE || kestil->state == Kestil::MASTER) &&
            kestil->data->hardwareVersion != 0 && !kestil->data->setlists.isEmpty() &&
            !kestil->configReadPending && !kestil->padReadPending && !kestil->setlistReadPending &&
            kestil->commandQueue.isEmpty())
            return true;
    }
    return false;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool device = args.contains(QStringLiteral("--device"));
    QDir out(args.size() > 1 && !args.last().startsWith(QLatin1String("--"))
                 ? args.last()
                 : QStringLiteral("screenshots"));
    out.mkpath(QStringLiteral("."));
    const QString prefix = device ? QStringLiteral("window_device_") : QStringLiteral("window_");

    MainWindow window;
    window.messageBoxHook = [](const QString &title, const QString &text, QMessageBox::Icon, int) {
        std::printf("box: %s: %s\n", qPrintable(title), qPrintable(text));
        return int(QMessageBox::Ok);
    };
    window.show();
    bool ok = true;
    if (device) {
        if (!waitForDevice(window)) {
            std::printf("FAILED no device answered\n");
            return 1;
        }
        ok &= save(&window, out, prefix + QStringLiteral("1_update.png"));
        window.ui->push_switchToKestil->click();
    } else {
        QTest::qWait(300);
        ok &= save(&window, out, prefix + QStringLiteral("1_update.png"));
    }
    const struct
    {
        QPushButton *button;
        const char *name;
    } pages[] = {{window.ui->push_setlists, "2_setlists.png"},
                 {window.ui->push_pads, "3_pads.png"},
                 {window.ui->push_configuration, "4_configuration.png"}};
    for (const auto &page : pages) {
        page.button->click();
        ok &= save(&window, out, prefix + QString::fromLatin1(page.name));
    }
    window.ui->push_debug->show();
    window.ui->push_debug->click();
    ok &= save(&window, out, prefix + QStringLiteral("5_debug.png"));
    window.ui->mainwindow_tabwidget->setCurrentIndex(MainWindow::PAGE_HOME);
    window.updateUX();
    ok &= save(&window, out, prefix + QStringLiteral("0_home.png"));
    return ok ? 0 : 1;
}
