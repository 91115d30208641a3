#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QCheckBox;
class QPushButton;

// A column of check boxes over a row of buttons: the window's "which parts" questions and its
// setlist selection. The first button accepts; a further button ends the dialog with
// RESULT_FIRST_EXTRA and up. Escape and closing reject.
class ChoiceDialog : public QDialog
{
    Q_OBJECT
public:
    struct Choice
    {
        QString label;
        bool ticked = true;
        bool enabled = true;
    };

    static constexpr int RESULT_FIRST_EXTRA = 2;

    // The question of which information to take: 300 × 200 with a close button, "OK".
    static ChoiceDialog *informationDialog(const QString &title, const QList<Choice> &choices,
                                           const QString &styleSheet);
    // The setlist selection: one ticked box per name, no close button, 25 pixels taller per
    // setlist; "OK", or in append mode "Append" and "Replace" (RESULT_FIRST_EXTRA).
    static ChoiceDialog *setlistDialog(const QStringList &names, bool appendMode,
                                       const QString &styleSheet);

    ChoiceDialog(const QString &title, const QList<Choice> &choices, const QStringList &buttons,
                 const QString &styleSheet);

    QList<bool> states() const;

    QList<QCheckBox *> boxes;
    QList<QPushButton *> buttons;
};
