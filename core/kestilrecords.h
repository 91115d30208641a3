#pragma once

// The plain records of a Kestil's configuration and of a firmware package. They need nothing but
// Qt Core, so the firmware update can use them without the rest of the device core.

#include <QByteArray>
#include <QList>
#include <QMetaType>
#include <QString>

#include <array>

// Pad colours as the device numbers them.
enum COLORS {
    BLUE = 0,
    RED = 1,
    GREEN = 2,
    YELLOW = 3,
    MAGENTA = 4,
    CYAN = 5,
    ORANGE = 6,
    WHITE = 7,
    BLACK = 8,
    GREY = 9,
};

// Numbering of setlist::type; 0 to 4 coincide with KestilData::KESTIL_MODE.
enum Modes {
    MODES_ABLETON = 0,
    MODES_PROTOOLS = 1,
    MODES_LOGIC = 2,
    MODES_REAPER = 3,
    MODES_MIDI = 4,
    MODES_BANK = 5,
};

// One MIDI message as the device stores it; channel counts from 0.
struct midiStatusMessage
{
    qint32 note = 0;
    qint32 channel = 1;
    qint32 value = 0;
    qint32 cc = 9;
    qint32 active = 0;
};

// Entries 0, 1, 2 of midiInNote belong to the short, double and long function.
inline constexpr int PAD_MIDI_NOTE_COUNT = 4;

struct pad
{
    QString name;
    qint32 short_fct = 0;
    qint32 double_fct = 0;
    qint32 long_fct = 0;
    std::array<midiStatusMessage, PAD_MIDI_NOTE_COUNT> midiInNote{};
    midiStatusMessage midiInTrig;
    qint32 color = 0;
};

struct track
{
    QString name;
    QString bpm;
    QString length;
    QString key;
    quint8 note = 0;
    QString spare1;
    QString spare2;
    QString spare3;
    QString spare4;
    QString spare5;
};

struct setlist
{
    qint32 type = 0;
    QString name;
    QList<track> tracks;
};

struct ConfigParams
{
    quint32 displayMode = 0;
    quint32 theme = 0;
    quint32 brightness = 0;
    quint32 mode = 0;
    bool midiIn = false;
};

struct FirmwareSegment
{
    quint32 address = 0;
    QByteArray data;
    QByteArray sha256;
    QString name;
};

struct FirmwarePackage
{
    qint32 version = 0;
    QString type;
    QList<FirmwareSegment> segments;
    bool valid = false;

    qint64 totalSize() const
    {
        qint64 total = 0;
        for (const FirmwareSegment &segment : segments)
            total += segment.data.size();
        return total;
    }

    bool hasBootloaderAt(quint32 address) const
    {
        for (const FirmwareSegment &segment : segments) {
            if (segment.address == address)
                return true;
        }
        return false;
    }
};

// Records are equal when every field is: an edit of any of them is a change.
inline bool operator==(const midiStatusMessage &a, const midiStatusMessage &b)
{
    return a.note == b.note && a.channel == b.channel && a.value == b.value && a.cc == b.cc &&
           a.active == b.active;
}
inline bool operator!=(const midiStatusMessage &a, const midiStatusMessage &b)
{
    return !(a == b);
}

inline bool operator==(const pad &a, const pad &b)
{
    return a.name == b.name && a.short_fct == b.short_fct && a.double_fct == b.double_fct &&
           a.long_fct == b.long_fct && a.midiInNote == b.midiInNote &&
           a.midiInTrig == b.midiInTrig && a.color == b.color;
}
inline bool operator!=(const pad &a, const pad &b)
{
    return !(a == b);
}

inline bool operator==(const track &a, const track &b)
{
    return a.name == b.name && a.bpm == b.bpm && a.length == b.length && a.key == b.key &&
           a.note == b.note && a.spare1 == b.spare1 && a.spare2 == b.spare2 &&
           a.spare3 == b.spare3 && a.spare4 == b.spare4 && a.spare5 == b.spare5;
}
inline bool operator!=(const track &a, const track &b)
{
    return !(a == b);
}

inline bool operator==(const setlist &a, const setlist &b)
{
    return a.type == b.type && a.name == b.name && a.tracks == b.tracks;
}
inline bool operator!=(const setlist &a, const setlist &b)
{
    return !(a == b);
}

inline bool operator==(const ConfigParams &a, const ConfigParams &b)
{
    return a.displayMode == b.displayMode && a.theme == b.theme && a.brightness == b.brightness &&
           a.mode == b.mode && a.midiIn == b.midiIn;
}
inline bool operator!=(const ConfigParams &a, const ConfigParams &b)
{
    return !(a == b);
}

Q_DECLARE_METATYPE(midiStatusMessage)
Q_DECLARE_METATYPE(pad)
Q_DECLARE_METATYPE(track)
Q_DECLARE_METATYPE(setlist)
Q_DECLARE_METATYPE(ConfigParams)
Q_DECLARE_METATYPE(FirmwareSegment)
Q_DECLARE_METATYPE(FirmwarePackage)
