/*
 * Holds the device's configuration, setlists, pads and test readings, together with tables that
 * map each mode's function ids to display names and a factory set of default pads. The constructor
 * clears the data, fills the shared modeFeatures map and then builds defaultPads from it; that
 * order matters, since default pad functions are looked up by name in modeFeatures.
 * findFeatureName and findFeatureId translate between ids and names within one mode.
 */
#include "kestildata.h"

const QStringList Modes_toString = {
    QStringLiteral("Ableton"), QStringLiteral("Protools"), QStringLiteral("Logic"),
    QStringLiteral("Reaper"),  QStringLiteral("Midi"),     QStringLiteral("Bank"),
};

const QStringList DisplayModes_toString = {
    QStringLiteral("Advanced"), QStringLiteral("Standard"), QStringLiteral("Pad names"),
    QStringLiteral("Simple"),   QStringLiteral("Time"),
};

const QStringList RunMode_toString = {
    QStringLiteral("Ableton - All Tracks"), QStringLiteral("Ableton - Setlists"),
    QStringLiteral("Protools - Transport"), QStringLiteral("Protools - Marker"),
    QStringLiteral("Logic - Transport"),    QStringLiteral("Logic - Marker"),
    QStringLiteral("Reaper - All Tracks"),  QStringLiteral("Reaper - Setlists"),
    QStringLiteral("Midi - Transport"),     QStringLiteral("Midi - Marker"),
};

const QStringList AbltMenuFeatureNames = {
    QStringLiteral("NONE"),
    QStringLiteral("PLAY MARKER (KESTIL)"),
    QStringLiteral("PLAY (SOFTWARE)"),
    QStringLiteral("PAUSE"),
    QStringLiteral("STOP"),
    QStringLiteral("PREV MARKER (KESTIL)"),
    QStringLiteral("PREV MARKER (SOFTWARE)"),
    QStringLiteral("FAST-REWIND"),
    QStringLiteral("RESTART MARKER"),
    QStringLiteral("NEXT MARKER (KESTIL)"),
    QStringLiteral("NEXT MARKER (SOFTWARE)"),
    QStringLiteral("FAST-FORWARD"),
    QStringLiteral("->  CUSTOM MIDI"),
};

// Copied from AbltMenuFeatureNames when the program starts, which works because globals in one
// file are initialized in the order they are defined, so that list must stay above this one.
const QStringList ReaperMenuFeatureNames = AbltMenuFeatureNames;

const QStringList OtherMenuFeatureNames = {
    QStringLiteral("NONE"),
    QStringLiteral("SELECT MARKER"),
    QStringLiteral("PLAY"),
    QStringLiteral("PAUSE"),
    QStringLiteral("PREV MARKER"),
    QStringLiteral("FAST-REWIND"),
    QStringLiteral("NEXT MARKER"),
    QStringLiteral("FAST-FORWARD"),
    QStringLiteral("->  CUSTOM MIDI"),
};

const QStringList Colors_toString = {
    QStringLiteral("BLUE"),   QStringLiteral("RED"),     QStringLiteral("GREEN"),
    QStringLiteral("YELLOW"), QStringLiteral("MAGENTA"), QStringLiteral("CYAN"),
    QStringLiteral("ORANGE"), QStringLiteral("WHITE"),   QStringLiteral("BLACK"),
    QStringLiteral("GREY"),
};

// Entries follow the order of Colors_toString, so a color value indexes both lists alike.
const QList<QColor> COLOR_TABLE = {
    QColor(100, 149, 237), // BLUE
    QColor(205, 92, 92),   // RED
    QColor(144, 238, 144), // GREEN
    QColor(255, 255, 224), // YELLOW
    QColor(138, 43, 226),  // MAGENTA
    QColor(175, 238, 238), // CYAN
    QColor(255, 165, 0),   // ORANGE
    QColor(245, 245, 245), // WHITE
    QColor(105, 105, 105), // BLACK
    QColor(169, 169, 169), // GREY
};

QColor colorFromTable(int color)
{
    // Mid grey, distinct from every table entry, so an unknown value is visible as such.
    static const QColor unknownColor(128, 128, 128);
    // With ten entries, any value below 0 or from 10 up, such as -1 or 10, returns the mid grey.
    if (color < 0 || color >= COLOR_TABLE.size())
        return unknownColor;
    return COLOR_TABLE.at(color);
}

// Static, so every instance shares one map; each constructor fills it again with the same
// contents.
QMap<KestilData::KESTIL_MODE, QMap<qint32, QString>> KestilData::modeFeatures;

KestilData::KestilData(QObject *parent) : QObject(parent)
{
    clearData();
    buildModeFeatures();
    buildDefaultPads();
}

// Leaves firmwareVersion at 0, which the update logic treats as unknown and answers with a mass
// erase.
void KestilData::clearData()
{
    config.displayMode = 0;
    config.theme = 0;
    config.brightness = 0;
    config.mode = 0;
    config.midiIn = false;
    firmwareVersion = 0;
    hardwareVersion = 0;
    serialNumber = 0;
    dateCode = 0;
    setlists.clear();
    pads.clear();
    testPadHits.fill(0);
    testMidiIn = 0;
}

// An unknown mode gives "Unknown Mode", while an id missing from a known mode gives a
// default-constructed QString.
QString KestilData::findFeatureName(KESTIL_MODE mode, qint32 id)
{
    const auto it = modeFeatures.constFind(mode);
    if (it == modeFeatures.constEnd())
        return QStringLiteral("Unknown Mode");
    return it->value(id);
}

// Searches the names in key order and returns -1 for an unknown mode or name; any name containing
// CUSTOM_MIDI_FEATURE_NAME, such as one with its message appended, resolves to
// CUSTOM_MIDI_FEATURE_ID in every mode.
qint32 KestilData::findFeatureId(KESTIL_MODE mode, QString name)
{
    // The pad table shows a custom function with its message appended in parentheses.
    if (name.contains(CUSTOM_MIDI_FEATURE_NAME))
        name = CUSTOM_MIDI_FEATURE_NAME;
    const auto it = modeFeatures.constFind(mode);
    if (it == modeFeatures.constEnd())
        return -1;
    for (auto feature = it->constBegin(); feature != it->constEnd(); ++feature) {
        if (feature.value() == name)
            return feature.key();
    }
    return -1;
}

// Each mode has its own id range with gaps, such as 151 in the first table; an id in a gap has no
// name.
void KestilData::buildModeFeatures()
{
    modeFeatures[MODE_ABLETON] = {
        {0, QStringLiteral("NONE")},
        {144, QStringLiteral("PLAY MARKER (KESTIL)")},
        {145, QStringLiteral("PLAY (SOFTWARE)")},
        {146, QStringLiteral("PAUSE")},
        {147, QStringLiteral("STOP")},
        {148, QStringLiteral("PREV MARKER (KESTIL)")},
        {149, QStringLiteral("PREV MARKER (SOFTWARE)")},
        {150, QStringLiteral("FAST-REWIND")},
        {152, QStringLiteral("RESTART MARKER")},
        {153, QStringLiteral("NEXT MARKER (KESTIL)")},
        {154, QStringLiteral("NEXT MARKER (SOFTWARE)")},
        {155, QStringLiteral("FAST-FORWARD")},
        {CUSTOM_MIDI_FEATURE_ID, CUSTOM_MIDI_FEATURE_NAME},
    };
    modeFeatures[MODE_PROTOOLS] = {
        {0, QStringLiteral("NONE")},
        {157, QStringLiteral("SELECT MARKER")},
        {158, QStringLiteral("PLAY")},
        {159, QStringLiteral("PAUSE")},
        {160, QStringLiteral("PREV MARKER")},
        {161, QStringLiteral("FAST-REWIND")},
        {163, QStringLiteral("NEXT MARKER")},
        {164, QStringLiteral("FAST-FORWARD")},
        {CUSTOM_MIDI_FEATURE_ID, CUSTOM_MIDI_FEATURE_NAME},
    };
    modeFeatures[MODE_LOGIC] = {
        {0, QStringLiteral("NONE")},
        {166, QStringLiteral("SELECT MARKER")},
        {167, QStringLiteral("PLAY")},
        {168, QStringLiteral("PAUSE")},
        {169, QStringLiteral("PREV MARKER")},
        {170, QStringLiteral("FAST-REWIND")},
        {172, QStringLiteral("NEXT MARKER")},
        {173, QStringLiteral("FAST-FORWARD")},
        {CUSTOM_MIDI_FEATURE_ID, CUSTOM_MIDI_FEATURE_NAME},
    };
    modeFeatures[MODE_REAPER] = {
        {0, QStringLiteral("NONE")},
        {175, QStringLiteral("PLAY MARKER (KESTIL)")},
        {176, QStringLiteral("PLAY (SOFTWARE)")},
        {177, QStringLiteral("PAUSE")},
        {178, QStringLiteral("STOP")},
        {179, QStringLiteral("PREV MARKER (KESTIL)")},
        {180, QStringLiteral("PREV MARKER (SOFTWARE)")},
        {181, QStringLiteral("FAST-REWIND")},
        {183, QStringLiteral("RESTART MARKER")},
        {184, QStringLiteral("NEXT MARKER (KESTIL)")},
        {185, QStringLiteral("NEXT MARKER (SOFTWARE)")},
        {186, QStringLiteral("FAST-FORWARD")},
        {CUSTOM_MIDI_FEATURE_ID, CUSTOM_MIDI_FEATURE_NAME},
    };
    modeFeatures[MODE_MIDI] = {
        {0, QStringLiteral("NONE")},
        {188, QStringLiteral("SELECT MARKER")},
        {189, QStringLiteral("PLAY")},
        {190, QStringLiteral("PAUSE")},
        {191, QStringLiteral("PREV MARKER")},
        {192, QStringLiteral("FAST-REWIND")},
        {194, QStringLiteral("NEXT MARKER")},
        {195, QStringLiteral("FAST-FORWARD")},
        {CUSTOM_MIDI_FEATURE_ID, CUSTOM_MIDI_FEATURE_NAME},
    };
}

namespace {

// The function names must match a name in the pad's mode table exactly, or findFeatureId stores -1
// for that function.
struct FactoryPad
{
    const char *name;
    const char *shortFct;
    const char *doubleFct;
    const char *longFct;
    COLORS color;
};

using FactoryBank = std::array<FactoryPad, KestilData::PADS_PER_BANK>;

// One bank serves two modes because their tables use the same names, while findFeatureId still
// gives each mode its own ids.
const FactoryBank abletonReaperBank = {{
    {"PLAY", "PLAY MARKER (KESTIL)", "NONE", "NONE", GREEN},
    {"RW", "PREV MARKER (KESTIL)", "RESTART MARKER", "FAST-REWIND", WHITE},
    {"FW", "NEXT MARKER (KESTIL)", "NONE", "FAST-FORWARD", WHITE},
    {"PAUSE", "PAUSE", "STOP", "NONE", RED},
}};

const FactoryBank protoolsMidiBank = {{
    {"PLAY", "PLAY", "NONE", "NONE", GREEN},
    {"RW", "PREV MARKER", "NONE", "FAST-REWIND", WHITE},
    {"FW", "NEXT MARKER", "NONE", "FAST-FORWARD", WHITE},
    {"PAUSE", "PAUSE", "NONE", "NONE", RED},
}};

const FactoryBank logicBank = {{
    {"PLAY", "PLAY", "NONE", "NONE", GREEN},
    {"PREV", "PREV MARKER", "NONE", "FAST-REWIND", WHITE},
    {"NEXT", "NEXT MARKER", "NONE", "FAST-FORWARD", WHITE},
    {"PAUSE", "PAUSE", "NONE", "NONE", RED},
}};

// Any mode not listed, including MODE_PROTOOLS and MODE_MIDI, gets protoolsMidiBank.
const FactoryBank &factoryBankOf(KestilData::KESTIL_MODE mode)
{
    switch (mode) {
    case KestilData::MODE_ABLETON:
    case KestilData::MODE_REAPER:
        return abletonReaperBank;
    case KestilData::MODE_LOGIC:
        return logicBank;
    default:
        return protoolsMidiBank;
    }
}

} // namespace

// Appends mode by mode, each mode's factory bank followed by its blank banks, so a pad sits at
// index ((mode - MODE_ABLETON) * BANKS_PER_MODE + bank) * PADS_PER_BANK + pad. defaultPads is
// never cleared here, so a second call would append a second full set.
void KestilData::buildDefaultPads()
{
    for (int m = MODE_ABLETON; m < MODE_COUNT; ++m) {
        const auto mode = static_cast<KESTIL_MODE>(m);
        for (const FactoryPad &factory : factoryBankOf(mode)) {
            pad p;
            p.name = QString::fromLatin1(factory.name);
            p.short_fct = findFeatureId(mode, QString::fromLatin1(factory.shortFct));
            p.double_fct = findFeatureId(mode, QString::fromLatin1(factory.doubleFct));
            p.long_fct = findFeatureId(mode, QString::fromLatin1(factory.longFct));
            p.color = factory.color;
            defaultPads.append(p);
        }
        addDefaultPadToBank();
    }
}

// Fills banks 1 to BANKS_PER_MODE - 1 of the current mode; bank 0 is the factory bank.
void KestilData::addDefaultPadToBank()
{
    static constexpr std::array<COLORS, PADS_PER_BANK> blankColors = {GREEN, WHITE, WHITE, RED};
    // The first mode's id for "NONE" is used for every mode, which holds because each mode table
    // maps id 0 to "NONE".
    const qint32 none = findFeatureId(MODE_ABLETON, QStringLiteral("NONE"));
    for (int bank = 1; bank < BANKS_PER_MODE; ++bank) {
        for (COLORS color : blankColors) {
            pad p;
            p.name = QStringLiteral("-");
            p.short_fct = none;
            p.double_fct = none;
            p.long_fct = none;
            p.color = color;
            defaultPads.append(p);
        }
    }
}
