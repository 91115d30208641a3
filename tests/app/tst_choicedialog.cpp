// The window's choice dialogs: how each ends, and that every box and button fits its size.
#include "choicedialog.h"

#include <QCheckBox>
#include <QFile>
#include <QPushButton>
#include <QtTest>

namespace {
QString styleSheet()
{
    // Reads the style sheet from the Qt resource system; if the resource cannot be opened the
    // result is an empty string, and everythingFits rejects that before it builds any dialog.
    QFile file(QStringLiteral(":/stylesheet.css"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// Builds count setlist names with a two-digit, zero-padded number: names(3) gives Festival 2001,
// Festival 2002 and Festival 2003, and names(10) ends with Festival 2010.
QStringList names(int count)
{
    QStringList out;
    for (int i = 1; i <= count; ++i)
        out << QStringLiteral("Festival 20%1").arg(i, 2, 10, QLatin1Char('0'));
    return out;
}
} // namespace

class TestChoiceDialog : public QObject
{
    Q_OBJECT

private slots:
    void endings_data();
    void endings();
    void everythingFits_data();
    void everythingFits();
    void ampersandShowsAsTyped();
};

void TestChoiceDialog::endings_data()
{
    // Each row gives the dialog mode, the action taken once the dialog runs, and the value exec()
    // must return; Replace returns a code of its own rather than Accepted, while Escape and
    // closing reject.
    QTest::addColumn<bool>("appendMode");
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("result");
    QTest::newRow("OK accepts") << false << "OK" << int(QDialog::Accepted);
    QTest::newRow("Escape rejects") << false << "escape" << int(QDialog::Rejected);
    QTest::newRow("Append accepts") << true << "Append" << int(QDialog::Accepted);
    QTest::newRow("Replace is its own ending")
        << true << "Replace" << ChoiceDialog::RESULT_FIRST_EXTRA;
    QTest::newRow("Escape is no Replace") << true << "escape" << int(QDialog::Rejected);
    QTest::newRow("closing is no Replace") << true << "close" << int(QDialog::Rejected);
}

void TestChoiceDialog::endings()
{
    QFETCH(bool, appendMode);
    QFETCH(QString, action);
    QFETCH(int, result);
    std::unique_ptr<ChoiceDialog> dialog(ChoiceDialog::setlistDialog(names(3), appendMode, {}));
    // A zero-delay single shot fires only after exec() has entered its event loop, so the key
    // press, close or click reaches a dialog that is already running; a button action clicks every
    // button whose text equals it.
    QTimer::singleShot(0, dialog.get(), [&] {
        if (action == QLatin1String("escape"))
            QTest::keyClick(dialog.get(), Qt::Key_Escape);
        else if (action == QLatin1String("close"))
            dialog->close();
        else
            for (QPushButton *button : std::as_const(dialog->buttons))
                if (button->text() == action)
                    QTest::mouseClick(button, Qt::LeftButton);
    });
    // If the action never ends the dialog, the guard ends it after ten seconds with -99, which
    // matches no expected result, so the test fails instead of hanging.
    QTimer guard;
    connect(&guard, &QTimer::timeout, dialog.get(), [&] { dialog->done(-99); });
    guard.start(10000);
    QCOMPARE(dialog->exec(), result);
}

void TestChoiceDialog::everythingFits_data()
{
    QTest::addColumn<int>("setlists"); // 0: the information dialog
    QTest::addColumn<bool>("appendMode");
    QTest::addColumn<QSize>("size");
    QTest::newRow("information") << 0 << false << QSize(300, 200);
    QTest::newRow("one setlist") << 1 << false << QSize(300, 125);
    QTest::newRow("one setlist, append") << 1 << true << QSize(300, 125);
    QTest::newRow("ten setlists, append") << 10 << true << QSize(300, 350);
}

// With the window's style sheet, no box or button is squeezed below what its text needs.
void TestChoiceDialog::everythingFits()
{
    QFETCH(int, setlists);
    QFETCH(bool, appendMode);
    QFETCH(QSize, size);
    // Stops the test from measuring a dialog without the style sheet, where default sizes could
    // let the checks pass.
    QVERIFY(!styleSheet().isEmpty());
    std::unique_ptr<ChoiceDialog> dialog(
        setlists == 0 ? ChoiceDialog::informationDialog(
                            QStringLiteral("Select information to export"),
                            {{QStringLiteral("Setlists")}, {QStringLiteral("Pads")}}, styleSheet())
                      : ChoiceDialog::setlistDialog(names(setlists), appendMode, styleSheet()));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowExposed(dialog.get()));
    // The expected size is exact, for example 300 by 350 for ten setlists in append mode.
    QCOMPARE(dialog->size(), size);
    QList<QWidget *> widgets;
    for (QCheckBox *box : std::as_const(dialog->boxes))
        widgets << box;
    for (QPushButton *button : std::as_const(dialog->buttons))
        widgets << button;
    for (const QWidget *widget : std::as_const(widgets)) {
        // The text property labels each failure, so the message names the box or button that was
        // squeezed or lies outside the dialog.
        const QString what = widget->property("text").toString();
        QVERIFY2(widget->height() >= widget->sizeHint().height(), qPrintable(what));
        QVERIFY2(widget->width() >= widget->sizeHint().width(), qPrintable(what));
        QVERIFY2(dialog->rect().contains(widget->geometry()), qPrintable(what));
    }
}

void TestChoiceDialog::ampersandShowsAsTyped()
{
    std::unique_ptr<ChoiceDialog> dialog(
        ChoiceDialog::setlistDialog({QStringLiteral("R&B")}, false, {}));
    // The name is shown with its ampersand doubled, so Qt draws a literal ampersand and gives the
    // box no mnemonic shortcut.
    QCOMPARE(dialog->boxes.first()->text(), QStringLiteral("R&&B"));
    QVERIFY(dialog->boxes.first()->shortcut().isEmpty());
}

QTEST_MAIN(TestChoiceDialog)
#include "tst_choicedialog.moc"
