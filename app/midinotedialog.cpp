/*
 * Builds a fixed-size dialog for editing one MIDI message: its note, channel, value, message kind
 * and, optionally, an activation flag. The constructor parses the text inside the parentheses of
 * the given string into a midiStatusMessage and fills the widgets from it. After the dialog is
 * accepted, the getters read the widgets back. Channels are stored from 0 but shown from 1, so the
 * constructor adds one and getChannelValue subtracts it.
 */
#include "midinotedialog.h"

#include "kestildata.h"
#include "utils.h"
#include "windowfunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

const QString kWindowTitle = QStringLiteral("Custom midi command");
const QSize kDialogSize(340, 240);

constexpr int kMidiDataMax = 127;
constexpr int kChannelMin = 1;
constexpr int kChannelMax = 16;

// Message kinds in the order of the kind list.
constexpr int kKindNote = 9;
constexpr int kKindControlChange = 11;
constexpr int kKindProgramChange = 12;
// An index into this array equals the combo entry index, and getStatusMessage maps entries back
// through it.
const int kKinds[] = {kKindNote, kKindControlChange, kKindProgramChange};
constexpr int kKindCount = int(sizeof(kKinds) / sizeof(kKinds[0]));

// Message texts come from cells and files: any 32-bit number may arrive, so the spin-box
// value is brought into range here, in 64 bits, where "channel plus 1" cannot overflow.
int clamped(qint64 value, int minimum, int maximum)
{
    return int(qBound(qint64(minimum), value, qint64(maximum)));
}

// Adds one labelled spin box row to the layout. The initial value is clamped first, so an
// out-of-range value shows as the nearest limit. For example, note 300 shows as 127.
QSpinBox *addSpinRow(QVBoxLayout *layout, const QString &caption, const QString &name, int minimum,
                     int maximum, qint64 value)
{
    auto *row = new QHBoxLayout;
    auto *spin = new QSpinBox;
    spin->setObjectName(name);
    spin->setRange(minimum, maximum);
    spin->setValue(clamped(value, minimum, maximum));
    row->addWidget(new QLabel(caption));
    row->addWidget(spin);
    layout->addLayout(row);
    return spin;
}

} // namespace

MidiNoteDialog::MidiNoteDialog(const QString &current, bool withActivation, QWidget *parent)
    : QDialog(parent)
{
    styleSheet = applicationStyleSheet();

    auto *layout = new QVBoxLayout(this);
    const midiStatusMessage message =
        deserializeMidiStatusMessage(extractTextInParentheses(current));

    noteSpin = addSpinRow(layout, QStringLiteral("Note"), QStringLiteral("noteSpin"), 0,
                          kMidiDataMax, message.note);
    // A stored channel of 0 shows as 1 and 15 as 16, and anything higher is clamped to 16.
    channelSpin = addSpinRow(layout, QStringLiteral("Channel"), QStringLiteral("channelSpin"),
                             kChannelMin, kChannelMax, qint64(message.channel) + 1);
    valueSpin = addSpinRow(layout, QStringLiteral("Value"), QStringLiteral("valueSpin"), 0,
                           kMidiDataMax, message.value);

    auto *typeRow = new QHBoxLayout;
    typeCombo = new QComboBox;
    typeCombo->setObjectName(QStringLiteral("typeCombo"));
    typeCombo->addItems({QStringLiteral("Note"), QStringLiteral("Control Change"),
                         QStringLiteral("Program Change")});
    // Any kind other than control change or program change, including an unknown one, selects
    // Note.
    if (message.cc == kKindControlChange)
        typeCombo->setCurrentIndex(1);
    else if (message.cc == kKindProgramChange)
        typeCombo->setCurrentIndex(2);
    else
        typeCombo->setCurrentIndex(0);
    typeRow->addWidget(new QLabel(QStringLiteral("Midi Message Type")));
    typeRow->addWidget(typeCombo);
    layout->addLayout(typeRow);

    if (withActivation) {
        auto *activeRow = new QHBoxLayout;
        // The check box exists only when activation is asked for, which is why getActiveStatus
        // tests for it.
        activeCheck = new QCheckBox;
        activeCheck->setObjectName(QStringLiteral("activeCheck"));
        activeCheck->setChecked(message.active != 0);
        activeRow->addWidget(new QLabel(QStringLiteral("Activated")));
        activeRow->addWidget(activeCheck);
        layout->addLayout(activeRow);
    }

    auto *buttonRow = new QHBoxLayout;
    auto *okButton = new QPushButton(QStringLiteral("OK"));
    auto *cancelButton = new QPushButton(QStringLiteral("Cancel"));
    okButton->setDefault(true);
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);
    layout->addLayout(buttonRow);
    // OK only accepts the dialog. The caller reads the values through the getters afterwards.
    connect(okButton, &QPushButton::clicked, this, &MidiNoteDialog::onOKClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);

    setWindowTitle(kWindowTitle);

    setStyleSheet(styleSheet);
    okButton->setStyleSheet(styleSheet);
    cancelButton->setStyleSheet(styleSheet);
    typeCombo->setStyleSheet(styleSheet);

    setFixedSize(kDialogSize);
}

MidiNoteDialog::~MidiNoteDialog() = default;

void MidiNoteDialog::onOKClicked()
{
    accept();
}

int MidiNoteDialog::getNoteValue() const
{
    return noteSpin->value();
}

int MidiNoteDialog::getChannelValue() const
{
    // Turns the shown 1 to 16 back into the stored 0 to 15.
    return channelSpin->value() - 1;
}

int MidiNoteDialog::getCCValue() const
{
    return valueSpin->value();
}

int MidiNoteDialog::getStatusMessage() const
{
    const int entry = typeCombo->currentIndex();
    // An entry outside the list, such as -1 when nothing is selected, gives 0.
    return entry >= 0 && entry < kKindCount ? kKinds[entry] : 0;
}

int MidiNoteDialog::getActiveStatus() const
{
    // Returns 0 when the dialog was built without the activation row.
    return activeCheck && activeCheck->isChecked() ? 1 : 0;
}
