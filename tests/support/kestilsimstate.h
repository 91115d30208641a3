#pragma once

#include "kestildata.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// What a simulated Kestil holds and how it answers every command of the catalogue: parameters,
// versions, serial number, date code, up to ten setlists and 180 buttons. Writes go to a working
// copy that the save commands (49, 64) make current, so a write followed by a read round-trips.
class KestilSimState
{
public:
    static constexpr int buttonGroups = 20;
    static constexpr int buttonsPerGroup = 9;
    static constexpr int buttonCount = buttonGroups * buttonsPerGroup;
    // Fields 1..32 of a button in the layout of the set-button command (field 0 is its number).
    static constexpr int buttonFields = 32;
    static constexpr int maxSetlists = 10;

    // One message the device sends: command byte and payload text.
    struct Message
    {
        quint8 command = 0;
        QByteArray payload;
    };

    ConfigParams parameters;
    quint32 firmwareVersion = 100;
    quint32 hardwareVersion = 1;
    quint32 serialNumber = 0;
    quint32 dateCode = 0;
    QList<setlist> setlists;
    QList<QStringList> buttons; // buttonFields texts each, in button order
    bool testModeRunning = false;

    KestilSimState();

    // The messages answering one command of the host: first the acknowledgement with the same
    // command byte, then whatever the command makes the device send on its own.
    QList<Message> answer(quint8 command, const QByteArray &payload);

    // A test report payload: type 2 with a counter index (a pad hit), type 3 (MIDI in).
    static QByteArray testReport(int type, int index = 0);

    // Seeds the state from a JSON file; keys left out keep their value.
    bool loadFile(const QString &path, QString *error = nullptr);

    // Distinct content everywhere: every button (non-pad positions hold junk the host must
    // drop), setlistCount setlists of tracksPerSetlist tracks.
    void fillExample(int setlistCount, int tracksPerSetlist);

    // Whether a button position holds a pad (positions 2..5 of every group of nine).
    static bool isPadPosition(int button);
    // The pads as the host lists them: those of the pad positions, in button order.
    QList<pad> padList() const;
    // The fields of one pad at a button position, as the host would send them.
    static QStringList fieldsOfPad(const pad &p);

private:
    void beginSetlistWrite();
    void beginButtonWrite();

    QList<setlist> pendingSetlists;
    bool setlistWriteOpen = false;
    bool setlistOpen = false;
    QList<QStringList> pendingButtons;
    bool buttonWriteOpen = false;
};
