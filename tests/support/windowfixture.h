#pragma once

#include "kestil.h"
#include "mainwindow.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QSettings>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QtGlobal>

#include <memory>

// Builds the real main window for a test: settings in a temporary home, and every message box
// and file dialog answered from a queue instead of opening.
//
// Create the fixture in initTestCase, before anything touches QSettings: Qt reads the settings
// home once per process.
class WindowFixture
{
public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int buttons = 0;
    };
    struct FileRequest
    {
        MainWindow::FileDialogKind kind = MainWindow::FileDialogKind::Open;
        QString caption;
        QString folder;
        QString filter;
    };

    WindowFixture()
    {
        // A window without a device of its own must not find the JACK server of another test
        // where it reaches JACK at all (tests without a device refuse every client, nojack.cpp);
        // a JackFixture started before or after this one names its own server.
        if (qEnvironmentVariableIsEmpty("JACK_DEFAULT_SERVER"))
            qputenv("JACK_DEFAULT_SERVER",
                    QByteArray("kestil-none-") +
                        QByteArray::number(QCoreApplication::applicationPid()));
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_DOCUMENTS_DIR", documentsFolder().toLocal8Bit());
        QDir().mkpath(documentsFolder());
    }

    QString documentsFolder() const { return home.filePath(QStringLiteral("Documents")); }

    // A fresh window with the hooks installed; the previous one is destroyed first (its
    // destructor stores the last folder).
    MainWindow *make()
    {
        window.reset();
        window = std::make_unique<MainWindow>();
        window->messageBoxHook = [this](const QString &title, const QString &text,
                                        QMessageBox::Icon icon, int buttons) {
            boxes.append({title, text, icon, buttons});
            if (!boxAnswers.isEmpty())
                return boxAnswers.takeFirst();
            return firstButton(buttons);
        };
        window->fileChooser = [this](MainWindow::FileDialogKind kind, const QString &caption,
                                     const QString &folder, const QString &filter) {
            fileRequests.append({kind, caption, folder, filter});
            return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst();
        };
        return window.get();
    }

    void destroy() { window.reset(); }

    // Waits until the window's device object has nothing queued, awaited or being read, and
    // still nothing after the device's last unsolicited messages had time to arrive.
    static bool waitDeviceIdle(const MainWindow *window, int timeoutMs)
    {
        const auto idle = [window] {
            const Kestil *kestil = window->kestil;
            return kestil->commandQueue.isEmpty() && !kestil->waitingForReply &&
                   !kestil->configReadPending && !kestil->padReadPending &&
                   !kestil->setlistReadPending;
        };
        constexpr int settleMs = 150;
        if (!QTest::qWaitFor(idle, timeoutMs))
            return false;
        QTest::qWait(settleMs);
        return QTest::qWaitFor(idle, timeoutMs);
    }

    // The settings store the window uses (valid once a window was built).
    static QSettings settings()
    {
        return QSettings(QSettings::NativeFormat, QSettings::UserScope,
                         QStringLiteral("NivlenControllers"), QStringLiteral("NivlenConfigurator"));
    }

    // Box titles shown so far, in order.
    QStringList boxTitles() const
    {
        QStringList titles;
        for (const Box &box : boxes)
            titles.append(box.title);
        return titles;
    }

    std::unique_ptr<MainWindow> window;
    QList<Box> boxes;
    QList<int> boxAnswers; // answers in order; without one, the box's first button
    QList<FileRequest> fileRequests;
    QStringList fileAnswers; // paths in order; without one, the dialog is cancelled

private:
    static int firstButton(int buttons)
    {
        for (int bit = 0; bit < 31; ++bit) {
            if (buttons & (1 << bit))
                return 1 << bit;
        }
        return QMessageBox::Ok;
    }

    QTemporaryDir home;
};
