#pragma once

#include "dialogdriver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <functional>

// Answers the window's own modal dialogs (the transfer dialog, the setlist dialog) as a user
// would, when a test opens several in a row (DialogDriver, dialogdriver.h, answers one). Each
// dialog that opens gets the next action in line; a dialog without one, or one
// still open after the deadline, is closed, so a test never hangs on a dialog.
class ModalDialogDriver : public QObject
{
public:
    using Action = std::function<void(QDialog &)>;
    static constexpr int pollMs = 10;
    static constexpr int deadlineMs = 10000;

    ModalDialogDriver()
    {
        connect(&poll, &QTimer::timeout, this, &ModalDialogDriver::check);
        poll.start(pollMs);
    }

    void then(Action action) { actions.append(std::move(action)); }

    // Window titles of the dialogs that opened, in order.
    QStringList titles;

private:
    void check()
    {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            current = nullptr;
            return;
        }
        if (dialog != current) {
            current = dialog;
            titles.append(dialog->windowTitle());
            open.start();
            const Action action = actions.isEmpty() ? Action() : actions.takeFirst();
            if (action)
                action(*dialog);
            else
                dialog->reject();
            return;
        }
        if (open.hasExpired(deadlineMs))
            dialog->reject();
    }

    QList<Action> actions;
    QTimer poll;
    QElapsedTimer open;
    QPointer<QDialog> current;
};

// The dialog's button or check box with this text.
template <typename Button = QAbstractButton>
Button *dialogButton(QDialog &dialog, const QString &text)
{
    for (Button *button : dialog.findChildren<Button *>()) {
        if (button->text() == text)
            return button;
    }
    return nullptr;
}

// Clicks the dialog's button with this text, as the user would.
inline void pressButton(QDialog &dialog, const QString &text)
{
    if (QAbstractButton *button = dialogButton(dialog, text))
        QTest::mouseClick(button, Qt::LeftButton);
}

// Presses the key where the dialog has its focus, as the user would.
inline void pressKey(QDialog &dialog, Qt::Key key)
{
    QWidget *focus = dialog.focusWidget();
    QTest::keyClick(focus ? focus : &dialog, key);
}

// Presses the key on a message box as pressKey does and gives the button the key chose. A key
// that leaves the box open chose nothing: the box is closed here, so that the test fails on
// NoButton at once rather than wait for a driver's deadline.
inline QMessageBox::StandardButton answerWithKey(QDialog &dialog, Qt::Key key)
{
    auto *box = qobject_cast<QMessageBox *>(&dialog);
    if (!box) {
        dialog.reject();
        return QMessageBox::NoButton;
    }
    pressKey(dialog, key);
    if (box->isVisible()) {
        box->reject();
        return QMessageBox::NoButton;
    }
    return box->standardButton(box->clickedButton());
}
