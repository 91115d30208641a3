/*
 * Builds the modal dialog for a setlist's type and name, filled from the setlist it is given. Each
 * of the four buttons ends the dialog with its own result code. The caller then reads typeCombo
 * and nameEdit.
 */
#include "setlistdialog.h"

#include "fieldtextvalidator.h"
#include "windowfunctions.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The name stops at 12 characters; the other values are minimum widget sizes and the fixed dialog
// size, in pixels.
constexpr int NAME_MAX_LENGTH = 12;
constexpr int NAME_MIN_HEIGHT = 30;
constexpr int BUTTON_MIN_WIDTH = 70;
constexpr int BUTTON_MIN_HEIGHT = 30;
constexpr int DIALOG_WIDTH = 380;
constexpr int DIALOG_HEIGHT = 130;
// Bank setlists are not made by hand: only the first five types are offered.
constexpr int OFFERED_TYPE_COUNT = 5;

QPushButton *dialogButton(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setMinimumWidth(BUTTON_MIN_WIDTH);
    button->setMinimumHeight(BUTTON_MIN_HEIGHT);
    return button;
}
} // namespace

SetlistDialog::SetlistDialog(const setlist &list, bool withDeleteAndDuplicate, QWidget *parent)
    : QDialog(parent)
{
    // init must run first: it creates the widgets that the next lines fill.
    init(withDeleteAndDuplicate);
    nameEdit->setText(list.name);
    // A type that is not offered (a bank) leaves the box without an entry.
    typeCombo->setCurrentIndex(list.type);
}

void SetlistDialog::init(bool withDeleteAndDuplicate)
{
    // Read from the resources once and applied at the end to the name field and the dialog; an
    // empty sheet leaves the default look.
    styleSheet = applicationStyleSheet();

    nameEdit = new QLineEdit(this);
    nameEdit->setMaxLength(NAME_MAX_LENGTH);
    nameEdit->setPlaceholderText(QStringLiteral("Enter setlist name"));
    nameEdit->setValidator(new FieldTextValidator(nameEdit));
    nameEdit->setFocus();

    typeCombo = new QComboBox(this);
    // The combo index is used as the setlist type, so the names are taken in order from index 0.
    typeCombo->addItems(Modes_toString.mid(0, OFFERED_TYPE_COUNT));

    QPushButton *deleteButton = dialogButton(QStringLiteral("Delete"), this);
    QPushButton *cancelButton = dialogButton(QStringLiteral("Cancel"), this);
    QPushButton *okButton = dialogButton(QStringLiteral("OK"), this);
    QPushButton *duplicateButton = dialogButton(QStringLiteral("Duplicate"), this);
    okButton->setDefault(true);
    connect(deleteButton, &QPushButton::clicked, this, [this] { done(RESULT_DELETE); });
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(duplicateButton, &QPushButton::clicked, this, [this] { done(RESULT_DUPLICATE); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(typeCombo);
    layout->addWidget(nameEdit);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(duplicateButton);
    buttons->addWidget(deleteButton);
    buttons->addWidget(cancelButton);
    buttons->addWidget(okButton);
    layout->addLayout(buttons);

    // Delete and Duplicate are always built and laid out; when not wanted they are only hidden.
    if (!withDeleteAndDuplicate) {
        deleteButton->hide();
        duplicateButton->hide();
    }

    setWindowTitle(QStringLiteral("Enter setlist information"));
    setModal(true);
    setFixedSize(DIALOG_WIDTH, DIALOG_HEIGHT);
    nameEdit->setStyleSheet(styleSheet);
    nameEdit->setMinimumHeight(NAME_MIN_HEIGHT);
    setStyleSheet(styleSheet);
}
