// The JSON exchange file: setlists, pads and the device configuration.
#include "filemanager.h"
#include "kestil.h"
#include "utils.h"

#include <QDebug>
#include <QFile>
#include <QJsonArray>
#include <QJsonValue>

namespace {

// Reading cuts each text to this many UTF-16 characters with left(). Writing does not cut, so a
// longer name that is written out comes back shortened.
constexpr qsizetype SETLIST_NAME_LENGTH = 12;
constexpr qsizetype TRACK_NAME_LENGTH = 40;
constexpr qsizetype TRACK_BPM_LENGTH = 3;
constexpr qsizetype TRACK_KEY_LENGTH = 3;
constexpr qsizetype TRACK_LENGTH_LENGTH = 4;
// formatPadsToJSON writes at most this many pads and drops the rest of the list.
constexpr int MAX_PADS = 80;
// Reading stops at these counts, so a hostile file cannot make the lists grow without end.
// Tracks and pads stop one past the most they can be: a setlist or pad set that had to be cut
// must still read as one.
constexpr qsizetype MAX_SETLISTS_READ = Kestil::maxDeviceSetlists;
constexpr qsizetype MAX_TRACKS_READ = Kestil::maxTracksPerSetlist + 1;
constexpr qsizetype MAX_PADS_READ = MAX_PADS + 1;
constexpr int FIRST_BUTTON_INDEX = 2;
// Pads sit in groups of four on the device; the next group's buttons start 5 further on.
constexpr int BUTTON_GROUP_SIZE = 4;
// Traced through formatPadsToJSON: pads 0-3 get btnIndex 2-5, pad 4 gets 6 + 5 = 11, pads 4-7 get
// 11-14 and pad 8 gets 20. Each group therefore starts 9 after the one before it.
constexpr int BUTTON_GROUP_GAP = 5;
// Function numbers and MIDI values are reduced with %: 300 % 256 is 44. The remainder keeps the
// sign, so -1 stays -1.
constexpr int FUNCTION_RANGE = 256;
constexpr int MIDI_RANGE = 128;
// importConfigInJSON returns true only when exactly this many members are numbers. Unknown numeric
// keys count too, so four known members plus one extra also give true.
constexpr int CONFIG_MEMBER_COUNT = 5;

// A number member as a signed 32-bit whole number; anything else reads as 0.
int readInt(const QJsonObject &object, const QString &key)
{
    return object.value(key).toInt(0);
}

QString readText(const QJsonObject &object, const QString &key, qsizetype maxLength = -1)
{
    const QString text = object.value(key).toString();
    // A negative maxLength, the default, keeps the whole text. A missing or non-string member
    // gives an empty string.
    return maxLength < 0 ? text : text.left(maxLength);
}

// Reads the whole file and parses it; false when the file cannot be opened or is not an object.
bool readRootObject(const QString &path, const char *formatError, QJsonObject &root)
{
    QFile file(path);
    // Text mode turns CRLF line endings into LF, which the JSON parser reads the same way.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // The size is checked before readAll, so an oversized file is never loaded into memory; the
    // limit is 4 MiB.
    if (file.size() > FileManager::maxExchangeFileSize) {
        qWarning() << "Exchange file too large:" << path << file.size();
        return false;
    }
    const QByteArray content = file.readAll();
    file.close();
    const QJsonDocument document = QJsonDocument::fromJson(content);
    // Broken JSON gives a null document, and a valid array root is not an object; both end here
    // with the caller's message.
    if (!document.isObject()) {
        qDebug() << formatError;
        return false;
    }
    root = document.object();
    return true;
}

// The nested "<key>" object's own "<key>" array, as the exchange file stores setlists and pads.
QJsonArray nestedArray(const QJsonObject &root, const QString &key)
{
    // A missing or wrongly typed member at either level gives an empty array, so the reader adds
    // nothing and still returns true.
    return root.value(key).toObject().value(key).toArray();
}

QJsonObject messageToJSON(const midiStatusMessage &message, const QString &prefix)
{
    QJsonObject object;
    // Each key is the prefix plus the field name, such as "midiInTrig_note"; messageFromJSON reads
    // the same names.
    object.insert(prefix + QLatin1String("note"), message.note);
    object.insert(prefix + QLatin1String("channel"), message.channel);
    object.insert(prefix + QLatin1String("value"), message.value);
    object.insert(prefix + QLatin1String("cc"), message.cc);
    object.insert(prefix + QLatin1String("active"), message.active);
    return object;
}

void messageFromJSON(const QJsonObject &object, const QString &prefix, midiStatusMessage &message)
{
    // Each field is reduced modulo 128: a stored 130 reads as 2.
    message.note = readInt(object, prefix + QLatin1String("note")) % MIDI_RANGE;
    message.channel = readInt(object, prefix + QLatin1String("channel")) % MIDI_RANGE;
    message.value = readInt(object, prefix + QLatin1String("value")) % MIDI_RANGE;
    message.cc = readInt(object, prefix + QLatin1String("cc")) % MIDI_RANGE;
    message.active = readInt(object, prefix + QLatin1String("active")) % MIDI_RANGE;
}

// The writer and the reader share these prefixes, so changing one changes the file format in both
// directions.
const QString TRIGGER_PREFIX = QStringLiteral("midiInTrig_");
const QString NOTE_PREFIX = QStringLiteral("midiInNote_");

} // namespace

QJsonObject FileManager::formatSetlistToJSON(QList<setlist> setlists)
{
    QJsonArray setlistArray;
    // as_const keeps the loop from detaching the list that was passed by value.
    for (const setlist &list : std::as_const(setlists)) {
        QJsonArray trackArray;
        for (const track &t : list.tracks) {
            QJsonObject trackObject;
            trackObject.insert(QStringLiteral("name"), t.name);
            trackObject.insert(QStringLiteral("bpm"), t.bpm);
            trackObject.insert(QStringLiteral("key"), t.key);
            trackObject.insert(QStringLiteral("length"), t.length);
            // The note is widened to int so that it is stored as a JSON number.
            trackObject.insert(QStringLiteral("note"), int(t.note));
            trackArray.append(trackObject);
        }
        QJsonObject setlistObject;
        setlistObject.insert(QStringLiteral("setlistName"), list.name);
        setlistObject.insert(QStringLiteral("setlistType"), list.type);
        setlistObject.insert(QStringLiteral("tracks"), trackArray);
        setlistArray.append(setlistObject);
    }
    QJsonObject result;
    result.insert(QStringLiteral("setlists"), setlistArray);
    return result;
}

QJsonObject FileManager::formatPadsToJSON(QList<pad> pads)
{
    QJsonArray padArray;
    int buttonIndex = FIRST_BUTTON_INDEX;
    // Pads after MAX_PADS are dropped; a shorter list simply gives a shorter array.
    for (int i = 0; i < pads.size() && i < MAX_PADS; ++i) {
        const pad &p = pads.at(i);
        // The gap is added before the first pad of each new group, on top of the previous pad's
        // increment.
        if (i != 0 && i % BUTTON_GROUP_SIZE == 0)
            buttonIndex += BUTTON_GROUP_GAP;

        // The record's own active flags are written so a backup restores enabled messages.
        QJsonObject padObject = messageToJSON(p.midiInTrig, TRIGGER_PREFIX);
        padObject.insert(QStringLiteral("btnIndex"), buttonIndex);
        padObject.insert(QStringLiteral("name"), p.name);
        padObject.insert(QStringLiteral("color"), p.color);

        QJsonArray noteArray;
        for (int k = 0; k < PAD_MIDI_NOTE_COUNT; ++k) {
            QJsonObject noteObject = messageToJSON(p.midiInNote[k], NOTE_PREFIX);
            // The sub-index lets importPadsInJSON put each message back into its own slot,
            // whatever the order of the array.
            noteObject.insert(QStringLiteral("midiInNote_subIndex"), k);
            noteArray.append(noteObject);
        }
        padObject.insert(QStringLiteral("midiInNote"), noteArray);
        padObject.insert(QStringLiteral("short_fct"), p.short_fct);
        padObject.insert(QStringLiteral("double_fct"), p.double_fct);
        padObject.insert(QStringLiteral("long_fct"), p.long_fct);
        // These two members are always written as 0, and importPadsInJSON does not read them.
        padObject.insert(QStringLiteral("long_release"), 0);
        padObject.insert(QStringLiteral("alternatve_fct"), 0);
        padArray.append(padObject);
        ++buttonIndex;
    }
    QJsonObject result;
    result.insert(QStringLiteral("pads"), padArray);
    return result;
}

bool FileManager::importSetlistInJSON(const QString &path, QList<setlist> &out,
                                      QStringList *pastLimit)
{
    QJsonObject root;
    if (!readRootObject(path, "File format error 1", root))
        return false;

    // Only unnamed setlists advance the count, including those past the limit: the first two
    // unnamed ones get "SL0" and "SL1".
    int unnamedCount = 0;
    const auto nameOf = [&unnamedCount](const QJsonObject &setlistObject) {
        const QString name =
            readText(setlistObject, QStringLiteral("setlistName"), SETLIST_NAME_LENGTH);
        if (!name.isEmpty())
            return name;
        // formatSetlistName ignores the type, so only the running count shapes the name.
        return formatSetlistName(name, readInt(setlistObject, QStringLiteral("setlistType")),
                                 unnamedCount++);
    };
    // Every element counts, whether or not it is an object. Elements at position MAX_SETLISTS_READ
    // and later (counting from 0) take the past-limit path.
    qsizetype setlistsRead = 0;
    const QJsonArray setlistArray = nestedArray(root, QStringLiteral("setlists"));
    for (const QJsonValue &setlistValue : setlistArray) {
        const QJsonObject setlistObject = setlistValue.toObject();
        // Of a setlist past the limit only the name is read, for the import to tell it was left
        // out; the file's size limit bounds these names.
        if (setlistsRead++ >= MAX_SETLISTS_READ) {
            // Without pastLimit, reading ends at the first extra setlist.
            if (!pastLimit)
                break;
            pastLimit->append(nameOf(setlistObject));
            continue;
        }
        setlist list;
        list.name = nameOf(setlistObject);
        list.type = readInt(setlistObject, QStringLiteral("setlistType"));

        // A missing or non-array tracks member gives a setlist with no tracks.
        const QJsonArray trackArray = setlistObject.value(QStringLiteral("tracks")).toArray();
        for (const QJsonValue &trackValue : trackArray) {
            if (list.tracks.size() == MAX_TRACKS_READ)
                break;
            const QJsonObject trackObject = trackValue.toObject();
            track t;
            t.bpm = readText(trackObject, QStringLiteral("bpm"), TRACK_BPM_LENGTH);
            t.key = readText(trackObject, QStringLiteral("key"), TRACK_KEY_LENGTH);
            t.length = readText(trackObject, QStringLiteral("length"), TRACK_LENGTH_LENGTH);
            t.name = readText(trackObject, QStringLiteral("name"), TRACK_NAME_LENGTH);
            // The cast keeps the low 8 bits: 300 reads as 44 and -1 reads as 255.
            t.note = static_cast<quint8>(readInt(trackObject, QStringLiteral("note")));
            list.tracks.append(t);
        }
        // The setlist is appended, so whatever out held before stays in front of it.
        out.append(list);
    }
    return true;
}

bool FileManager::importPadsInJSON(const QString &path, QList<pad> &out)
{
    QJsonObject root;
    if (!readRootObject(path, "File format error 2", root))
        return false;

    qsizetype padsRead = 0;
    const QJsonArray padArray = nestedArray(root, QStringLiteral("pads"));
    for (const QJsonValue &padValue : padArray) {
        // The count is compared before it goes up: the element at position MAX_PADS_READ (from 0)
        // ends the loop, so at most 81 pads are read.
        if (padsRead++ == MAX_PADS_READ)
            break;
        const QJsonObject padObject = padValue.toObject();
        pad p;
        // Unlike the setlist texts, the pad name is not cut.
        p.name = readText(padObject, QStringLiteral("name"));
        p.color = readInt(padObject, QStringLiteral("color"));
        p.short_fct = readInt(padObject, QStringLiteral("short_fct")) % FUNCTION_RANGE;
        p.double_fct = readInt(padObject, QStringLiteral("double_fct")) % FUNCTION_RANGE;
        p.long_fct = readInt(padObject, QStringLiteral("long_fct")) % FUNCTION_RANGE;
        messageFromJSON(padObject, TRIGGER_PREFIX, p.midiInTrig);

        const QJsonArray noteArray = padObject.value(QStringLiteral("midiInNote")).toArray();
        for (const QJsonValue &noteValue : noteArray) {
            const QJsonObject noteObject = noteValue.toObject();
            // An index equal to PAD_MIDI_NOTE_COUNT wraps to slot 0. When two elements name the
            // same slot, the later one wins.
            const int slot =
                readInt(noteObject, QStringLiteral("midiInNote_subIndex")) % PAD_MIDI_NOTE_COUNT;
            // A negative index names no slot; slots no element names keep their defaults.
            if (slot < 0)
                continue;
            messageFromJSON(noteObject, NOTE_PREFIX, p.midiInNote[slot]);
        }
        out.append(p);
    }
    return true;
}

bool FileManager::importConfigInJSON(const QString &path, ConfigParams &out)
{
    QJsonObject root;
    if (!readRootObject(path, "File format error 3", root))
        return false;

    // A missing config gives an empty object, no numeric members and false, with out untouched.
    // False can also come after some fields of out have already been set.
    const QJsonObject config = root.value(QStringLiteral("config")).toObject();
    int numericMembers = 0;
    for (auto it = config.constBegin(); it != config.constEnd(); ++it) {
        const QString key = it.key();
        const QJsonValue value = it.value();
        // QJsonValue treats every JSON number as a double, so this keeps numbers and skips
        // booleans, strings and the rest; "midiIn": true is skipped.
        if (!value.isDouble()) {
            qDebug() << "Value for key" << key << "is not an integer and was skipped.";
            continue;
        }
        ++numericMembers;
        // A fraction or a number outside the int range reads as 0 but still counts toward the
        // total.
        const int number = value.toInt(0);
        if (key == QLatin1String("mode"))
            out.mode = static_cast<quint32>(number);
        else if (key == QLatin1String("displayMode"))
            out.displayMode = static_cast<quint32>(number);
        else if (key == QLatin1String("brightness"))
            out.brightness = static_cast<quint32>(number);
        else if (key == QLatin1String("theme"))
            out.theme = static_cast<quint32>(number);
        else if (key == QLatin1String("midiIn"))
            out.midiIn = number != 0;
    }
    return numericMembers == CONFIG_MEMBER_COUNT;
}
