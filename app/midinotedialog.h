#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QComboBox;
class QSpinBox;

// The small modal dialog in which the user sets one MIDI message: a pad's custom MIDI
// message or its MIDI In trigger. It starts from the message text of the cell being edited
// and hands the chosen values back through its getters.
class MidiNoteDialog : public QDialog
{
    Q_OBJECT
public:
    explicit MidiNoteDialog(const QString &current = QStringLiteral("1;2;3;9;0"),
                            bool withActivation = false, QWidget *parent = nullptr);
    ~MidiNoteDialog() override;

    int getNoteValue() const;
    // Counted from 0, as the device stores it.
    int getChannelValue() const;
    int getCCValue() const;
    // 9 Note, 11 Control Change, 12 Program Change; 0 when no kind is chosen.
    int getStatusMessage() const;
    // 1 when the activation box is ticked; 0 when it is not, or the dialog has none.
    int getActiveStatus() const;

private slots:
    void onOKClicked();

private:
    QSpinBox *noteSpin = nullptr;
    QSpinBox *channelSpin = nullptr;
    QSpinBox *valueSpin = nullptr;
    QComboBox *typeCombo = nullptr;
    QCheckBox *activeCheck = nullptr;
    QString styleSheet;
};
