/*
 * Drives SetlistDialog through Qt Test data-driven cases. Each case builds a dialog from a setlist
 * made by makeSetlist. It then checks one of these: the exec() result for a user action, the
 * widgets' first contents, the name field's input limits, the layout of the button row, or the
 * style sheet. The results case hands DialogDriver a callback that acts on the open dialog, and
 * expects driver.opened to read 1 once exec() returns. buttonNamed finds buttons by caption, so
 * the cases depend on the captions being exactly those listed.
 */
#include "dialogdriver.h"
#include "setlistdialog.h"
#include "windowfunctions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {
// Builds a setlist with only type and name set; every other field keeps what setlist's default
// construction gives it.
setlist makeSetlist(int type, const QString &name)
{
    setlist s;
    s.type = type;
    s.name = name;
    return s;
}

// Returns the first QPushButton child whose caption equals text, or nullptr if none does;
// findChildren searches recursively, so buttons inside nested widgets are found too. Callers use
// the result unchecked, so the caption must exist.
QPushButton *buttonNamed(QWidget *dialog, const QString &text)
{
    for (QPushButton *b : dialog->findChildren<QPushButton *>())
        if (b->text() == text)
            return b;
    return nullptr;
}
} // namespace

class TestSetlistDialog : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a user action with the code exec() must return: 1 and 0 are QDialog's
    // accepted and rejected, while Delete and Duplicate give their own codes 10 and 11 so they can
    // be told apart from a plain OK.
    void results_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "OK" << 1;
        QTest::newRow("Cancel") << "Cancel" << 0;
        QTest::newRow("Delete") << "Delete" << 10;
        QTest::newRow("Duplicate") << "Duplicate" << 11;
        // The lower-case words enter, close and escape are handled specially by results(); any
        // other action string is taken as a button caption.
        QTest::newRow("Enter in the name field") << "enter" << 1;
        QTest::newRow("window closed") << "close" << 0;
        QTest::newRow("Escape") << "escape" << 0;
    }

    void results()
    {
        QFETCH(QString, action);
        QFETCH(int, result);
        // The second argument true asks for the Delete and Duplicate buttons, which the Delete and
        // Duplicate rows need to click.
        SetlistDialog dialog(makeSetlist(1, QStringLiteral("LIVE")), true);
        DialogDriver<SetlistDialog> driver([action](SetlistDialog &modal) {
            if (action == QLatin1String("enter"))
                QTest::keyClick(modal.nameEdit, Qt::Key_Return);
            else if (action == QLatin1String("escape"))
                QTest::keyClick(modal.nameEdit, Qt::Key_Escape);
            else if (action == QLatin1String("close"))
                modal.close();
            else
                QTest::mouseClick(buttonNamed(&modal, action), Qt::LeftButton);
        });
        // The result is kept and compared after the open count, so a dialog that was never driven
        // is reported before a wrong code.
        const int got = dialog.exec();
        QCOMPARE(driver.opened, 1);
        QCOMPARE(got, result);
    }

    // type is the setlist type given to the dialog and index the combo row it must select; type 5
    // has no entry among the five offered, so nothing is selected, index -1 with empty text.
    void showsSetlist_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("ableton") << 0 << 0 << "Ableton";
        QTest::newRow("reaper") << 3 << 3 << "Reaper";
        QTest::newRow("midi") << 4 << 4 << "Midi";
        QTest::newRow("bank is not offered") << 5 << -1 << "";
    }

    void showsSetlist()
    {
        QFETCH(int, type);
        QFETCH(int, index);
        QFETCH(QString, text);
        SetlistDialog dialog(makeSetlist(type, QStringLiteral("SL02")), true);
        // The five types sit in a fixed order at indices 0 to 4, so a setlist type maps straight
        // to its index, as the ableton, reaper and midi rows show.
        QCOMPARE(dialog.typeCombo->count(), 5);
        QCOMPARE(dialog.typeCombo->itemText(0), QStringLiteral("Ableton"));
        QCOMPARE(dialog.typeCombo->itemText(1), QStringLiteral("Protools"));
        QCOMPARE(dialog.typeCombo->itemText(2), QStringLiteral("Logic"));
        QCOMPARE(dialog.typeCombo->currentIndex(), index);
        QCOMPARE(dialog.typeCombo->currentText(), text);
        QCOMPARE(dialog.nameEdit->text(), QStringLiteral("SL02"));
        QCOMPARE(dialog.nameEdit->placeholderText(), QStringLiteral("Enter setlist name"));
    }

    // typed is what is keyed into the name field and name what the field must hold afterwards: the
    // first row stops at 12 characters, and '<' is refused wherever it appears, so '<<<' leaves
    // the field empty.
    void nameLimits_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("name");
        QTest::newRow("12 characters at most") << "ABCDEFGHIJKLMNO"
                                               << "ABCDEFGHIJKL";
        QTest::newRow("any characters but the field end") << "a;!~<x"
                                                          << "a;!~x";
        QTest::newRow("field end alone") << "<<<"
                                         << "";
    }

    void nameLimits()
    {
        QFETCH(QString, typed);
        QFETCH(QString, name);
        // A new setlist with no name, so the typed keys start from an empty field.
        SetlistDialog dialog(makeSetlist(0, QString()), false);
        QTest::keyClicks(dialog.nameEdit, typed);
        QCOMPARE(dialog.nameEdit->text(), name);
        QCOMPARE(dialog.nameEdit->maxLength(), 12);
    }

    void buttons_data()
    {
        QTest::addColumn<bool>("withDeleteAndDuplicate");
        QTest::addColumn<QStringList>("visible");
        QTest::newRow("new setlist") << false << QStringList{"Cancel", "OK"};
        QTest::newRow("existing setlist")
            << true << QStringList{"Duplicate", "Delete", "Cancel", "OK"};
    }

    void buttons()
    {
        QFETCH(bool, withDeleteAndDuplicate);
        QFETCH(QStringList, visible);
        SetlistDialog dialog(makeSetlist(0, QStringLiteral("A")), withDeleteAndDuplicate);
        // Geometry and visibility are read only after the dialog is shown and exposed, because
        // layouts size their widgets only once the dialog is visible.
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));

        QCOMPARE(dialog.windowTitle(), QStringLiteral("Enter setlist information"));
        QVERIFY(dialog.isModal());
        // A fixed 380 by 130 size; minimum equal to maximum means the user cannot resize it.
        QCOMPARE(dialog.size(), QSize(380, 130));
        QCOMPARE(dialog.minimumSize(), dialog.maximumSize());
        QVERIFY(dialog.nameEdit->minimumHeight() >= 30);
        // OK being the default button is what lets Return in the name field accept the dialog in
        // results().
        QVERIFY(buttonNamed(&dialog, "OK")->isDefault());

        // Left to right, as shown.
        QList<QPushButton *> shown;
        // Hidden buttons are skipped, so in the new-setlist case Delete and Duplicate do not count
        // even if they exist.
        for (QPushButton *b : dialog.findChildren<QPushButton *>())
            if (b->isVisible())
                shown.append(b);
        // findChildren's order need not match screen order, so the buttons are sorted by x before
        // comparing captions.
        std::sort(shown.begin(), shown.end(),
                  [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
        QStringList texts;
        for (QPushButton *b : shown) {
            texts.append(b->text());
            QVERIFY(b->width() >= 70);
            QVERIFY(b->height() >= 30);
        }
        QCOMPARE(texts, visible);
        // The stretch pushes the buttons to the right edge.
        QVERIFY(shown.last()->geometry().right() > dialog.width() - 30);
        // With only two buttons the row must still start right of the first third, 380 / 3 = 126
        // pixels, instead of spreading from the left edge.
        if (shown.size() == 2)
            QVERIFY(shown.first()->x() > dialog.width() / 3);
    }

    // The style sheet comes from the embedded resources, which another part of the program
    // provides: the dialog must work the same with or without them.
    void styleSheetFollowsResource()
    {
        // The sheet must appear in three places: the dialog's styleSheet member, the QDialog
        // property (qualified to reach the base method, which the member's name hides), and the
        // name field.
        SetlistDialog dialog(makeSetlist(0, QString()), false);
        const QString expected = applicationStyleSheet();
        QCOMPARE(dialog.styleSheet, expected);
        QCOMPARE(dialog.QDialog::styleSheet(), expected);
        QCOMPARE(dialog.nameEdit->styleSheet(), expected);
    }
};

// QTEST_MAIN creates the application object and runs each private slot in turn, calling a slot's
// _data companion first to build its rows.
QTEST_MAIN(TestSetlistDialog)
#include "tst_setlistdialog.moc"
