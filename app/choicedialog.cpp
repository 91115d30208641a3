/*
 * Builds a dialog of check boxes stacked over a row of buttons, with two factories that set its
 * size and close button for the information question and for the setlist selection. The
 * constructor keeps each box in boxes and each button in buttons in the order given. states()
 * reads the boxes back in that same order, so its list lines up index by index with the choices
 * passed in. Each button ends the dialog with its own result code, so a caller reads the return of
 * exec() to learn which button was pressed.
 */
#include "choicedialog.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int dialogWidth = 300;
constexpr int informationHeight = 200;
// The setlist dialog starts at this height and grows by setlistRowHeight for each name.
constexpr int setlistBaseHeight = 100;
constexpr int setlistRowHeight = 25;
// The boxes stand without gaps and the margins stay narrow, so ten setlists and the buttons fit
// the 25 pixels each setlist adds: a styled box is about 26 pixels high.
constexpr int boxSpacing = 0;
constexpr int buttonGap = 6;
constexpr int margin = 10;

// A check box shows "&" as a shortcut marker; a setlist named "R&B" must read as typed.
QString literalLabel(QString text)
{
    // Each "&" is doubled so it is shown as a literal: "R&B" becomes "R&&B" and reads "R&B" on
    // screen.
    return text.replace(QLatin1Char('&'), QStringLiteral("&&"));
}
} // namespace

ChoiceDialog::ChoiceDialog(const QString &title, const QList<Choice> &choices,
                           const QStringList &buttonTexts, const QString &styleSheet)
{
    setWindowTitle(title);
    setStyleSheet(styleSheet);
    auto *layout = new QVBoxLayout(this);
    layout->setSpacing(boxSpacing);
    layout->setContentsMargins(margin, margin, margin, margin);
    for (const Choice &choice : choices) {
        // Boxes are appended in the order of choices, which is the order states() reports them in.
        auto *box = new QCheckBox(literalLabel(choice.label), this);
        box->setChecked(choice.ticked);
        box->setEnabled(choice.enabled);
        layout->addWidget(box);
        boxes.append(box);
    }
    // The gap separates the buttons from the boxes, since the boxes themselves have no spacing.
    layout->addSpacing(buttonGap);
    auto *row = new QHBoxLayout;
    row->setSpacing(buttonGap);
    for (int i = 0; i < buttonTexts.size(); ++i) {
        auto *button = new QPushButton(buttonTexts.at(i), this);
        // Only the first button is the default, so Enter accepts the dialog.
        button->setAutoDefault(i == 0);
        button->setDefault(i == 0);
        // The first button returns Accepted (1), and button i after it returns RESULT_FIRST_EXTRA
        // + i - 1. With "Append" and "Replace", the second button returns 2, which is
        // RESULT_FIRST_EXTRA itself, and a third button would return 3.
        const int result = i == 0 ? int(QDialog::Accepted) : RESULT_FIRST_EXTRA + i - 1;
        connect(button, &QPushButton::clicked, this, [this, result] { done(result); });
        row->addWidget(button);
        buttons.append(button);
    }
    layout->addLayout(row);
}

ChoiceDialog *ChoiceDialog::informationDialog(const QString &title, const QList<Choice> &choices,
                                              const QString &styleSheet)
{
    auto *dialog = new ChoiceDialog(title, choices, {QStringLiteral("OK")}, styleSheet);
    // The information dialog adds a close button, while the setlist dialog takes it away.
    dialog->setWindowFlags(dialog->windowFlags() | Qt::WindowCloseButtonHint);
    dialog->setFixedSize(dialogWidth, informationHeight);
    return dialog;
}

ChoiceDialog *ChoiceDialog::setlistDialog(const QStringList &names, bool appendMode,
                                          const QString &styleSheet)
{
    QList<Choice> choices;
    for (const QString &name : names)
        choices.append({name, true, true});
    const QStringList buttonTexts =
        appendMode ? QStringList{QStringLiteral("Append"), QStringLiteral("Replace")}
                   : QStringList{QStringLiteral("OK")};
    auto *dialog =
        new ChoiceDialog(QStringLiteral("Select setlist"), choices, buttonTexts, styleSheet);
    dialog->setWindowFlags(dialog->windowFlags() & ~Qt::WindowCloseButtonHint);
    // Three names give 100 + 25 * 3 = 175 pixels, and an empty list gives the base 100.
    dialog->setFixedSize(dialogWidth, setlistBaseHeight + setlistRowHeight * int(names.size()));
    return dialog;
}

QList<bool> ChoiceDialog::states() const
{
    QList<bool> ticked;
    // One flag per box, in the order the choices were given.
    for (const QCheckBox *box : boxes)
        ticked.append(box->isChecked());
    return ticked;
}
