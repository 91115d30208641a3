#ifndef DIALOGDRIVER_H
#define DIALOGDRIVER_H

#include <QApplication>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Drives the modal dialogs of one class that the code under test opens, from inside their own
// event loops. The action runs on the first that opens; every later one is rejected at once, and
// one that the action left open is ended with TIMED_OUT after a deadline, so that a fault fails
// the test instead of hanging it. A timed-out dialog gives no result the code under test knows.
template <typename Dialog> class DialogDriver : public QObject
{
public:
    using Action = std::function<void(Dialog &)>;
    static constexpr int TIMED_OUT = -99;

    explicit DialogDriver(Action action = {}) : action(std::move(action))
    {
        connect(&poll, &QTimer::timeout, this, &DialogDriver::check);
        poll.start(kPollMs);
    }

    int opened = 0;
    bool hadParent = false;
    bool timedOut = false;

private:
    static constexpr int kPollMs = 10;
    static constexpr int kDeadlineMs = 10000;

    void check()
    {
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (!dialog) {
            current = nullptr;
            return;
        }
        if (dialog != current) {
            current = dialog;
            ++opened;
            open.start();
            hadParent = hadParent || dialog->parentWidget() != nullptr;
            if (opened == 1 && action)
                action(*dialog);
            else
                dialog->reject();
            return;
        }
        if (open.hasExpired(kDeadlineMs)) {
            timedOut = true;
            dialog->done(TIMED_OUT);
        }
    }

    Action action;
    QTimer poll;
    QElapsedTimer open;
    Dialog *current = nullptr;
};

#endif // DIALOGDRIVER_H
