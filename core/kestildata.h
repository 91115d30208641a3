#ifndef KESTILDATA_H
#define KESTILDATA_H

#include "kestilrecords.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <array>

// The function of a pad press that sends the pad's own midiInNote message.
inline constexpr qint32 CUSTOM_MIDI_FEATURE_ID = 197;
inline const QString CUSTOM_MIDI_FEATURE_NAME = QStringLiteral("->  CUSTOM MIDI");
inline constexpr qint32 NONE_FEATURE_ID = 0;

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
