#ifndef KESTILDATA_H
#define KESTILDATA_H

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>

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

// The function of a pad press that sends the pad's own midiInNote message.
inline constexpr qint32 CUSTOM_MIDI_FEATURE_ID = 197;
inline const QString CUSTOM_MIDI_FEATURE_NAME = QStringLiteral("->  CUSTOM MIDI");
inline constexpr qint32 NONE_FEATURE_ID = 0;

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

    qint64 totalSize() const;
    bool hasBootloaderAt(quint32 address) const;
};

Q_DECLARE_METATYPE(midiStatusMessage)
Q_DECLARE_METATYPE(pad)
Q_DECLARE_METATYPE(track)
Q_DECLARE_METATYPE(setlist)
Q_DECLARE_METATYPE(ConfigParams)
Q_DECLARE_METATYPE(FirmwareSegment)
Q_DECLARE_METATYPE(FirmwarePackage)

// Shared display texts, one definition for the whole program.
extern const QStringList Modes_toString;
extern const QStringList DisplayModes_toString;
extern const QStringList RunMode_toString;
extern const QStringList AbltMenuFeatureNames;
extern const QStringList ReaperMenuFeatureNames;
extern const QStringList OtherMenuFeatureNames;
extern const QStringList Colors_toString;

// One opaque display colour per COLORS value.
extern const QList<QColor> COLOR_TABLE;

// Colour values come from the device and from files and are not limited to the table:
// anything outside it is painted in this neutral colour.
QColor colorFromTable(int color);

// Ableton and Reaper setlists carry a tempo, key and length per track; the other types only a
// name and a note.
inline bool setlistHasTrackDetails(qint32 type)
{
    return type == MODES_ABLETON || type == MODES_REAPER;
}

// One complete configuration of a Kestil.
class KestilData : public QObject
{
    Q_OBJECT
public:
    enum KESTIL_MODE {
        MODE_ABLETON = 0,
        MODE_PROTOOLS = 1,
        MODE_LOGIC = 2,
        MODE_REAPER = 3,
        MODE_MIDI = 4,
        UNKNOWN_MODE = 5,
    };
    Q_ENUM(KESTIL_MODE)

    static constexpr int PADS_PER_BANK = 4;
    static constexpr int BANKS_PER_MODE = 4;
    static constexpr int PADS_PER_MODE = PADS_PER_BANK * BANKS_PER_MODE;
    static constexpr int MODE_COUNT = 5;
    static constexpr int TEST_PAD_COUNT = 9;

    explicit KestilData(QObject *parent = nullptr);

    void clearData();
    void addDefaultPadToBank();

    static QString findFeatureName(KESTIL_MODE mode, qint32 id);
    static qint32 findFeatureId(KESTIL_MODE mode, QString name);

    ConfigParams config;
    quint32 firmwareVersion = 0;
    quint32 hardwareVersion = 0;
    quint32 serialNumber = 0;
    quint32 dateCode = 0;
    QList<setlist> setlists;
    QList<pad> pads;
    std::array<qint32, TEST_PAD_COUNT> testPadHits{};
    qint32 testMidiIn = 0;
    QList<pad> defaultPads;

    static QMap<KESTIL_MODE, QMap<qint32, QString>> modeFeatures;

private:
    static void buildModeFeatures();
    void buildDefaultPads();
};

#endif // KESTILDATA_H
