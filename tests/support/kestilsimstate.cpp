/*
 * Keeps the simulated device's content and answers each command of the host. answer() splits the
 * payload text at '<' into fields, reads or changes the stored values, and returns the
 * acknowledgement first, followed for a setlist read by its name, track and end messages. Setlist
 * and button writes go to pending copies opened by the first write and made current only by the
 * matching save command, so reads in between return the saved content. loadFile and fillExample
 * set the same members directly.
 */
#include "kestilsimstate.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {
// Command bytes, as the device firmware knows them.
enum : quint8 {
    SetlistEraseAll = 44,
    SetlistName = 46,
    SetlistTrack = 47,
    SetlistEnd = 48,
    SetlistSave = 49,
    GetSetlist = 50,
    GetSetlistName = 51,
    GetSetlistTrack = 52,
    GetSetlistEnd = 53,
    GetSetlistNumber = 54,
    SetParameters = 55,
    GetParameters = 56,
    GetSerialNumber = 57,
    SetSerialNumber = 58,
    GetFirmwareVersion = 59,
    GetHardwareVersion = 60,
    GetDateCode = 61,
    SetDateCode = 62,
    SetButton = 63,
    SaveButtons = 64,
    GetButtonNumber = 65,
    GetButton = 66,
    TestMode = 67,
};

constexpr int testModeStarted = 1;
constexpr int firstPadPosition = 2;
constexpr int padsPerGroup = 4;

// QString::split keeps empty parts: "3<Name<" gives "3", "Name" and a trailing empty field, and an
// empty payload gives one empty field.
QStringList fieldsOf(const QByteArray &payload)
{
    return QString::fromUtf8(payload).split(QLatin1Char('<'));
}

int numberField(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index).toInt() : 0;
}

QString textField(const QStringList &fields, int index)
{
    return index < fields.size() ? fields.at(index) : QString();
}

// The device holds 32-bit values and sends them as signed decimals, as the host does.
QByteArray signedText(quint32 value)
{
    // The cast sends 4294967295 as "-1<" and 100 as "100<".
    return QByteArray::number(qint32(value)) + '<';
}

// Every field is followed by '<', the last one too, matching the trailing separator fieldsOf meets
// on input; an empty list gives an empty text.
QByteArray join(const QStringList &fields)
{
    QByteArray out;
    for (const QString &f : fields)
        out += f.toUtf8() + '<';
    return out;
}

// Field 0 is "Button N" and the other 31 fields are "0".
QStringList defaultButton(int position)
{
    QStringList fields;
    fields.reserve(KestilSimState::buttonFields);
    fields << QStringLiteral("Button %1").arg(position);
    while (fields.size() < KestilSimState::buttonFields)
        fields << QStringLiteral("0");
    return fields;
}

// Five fields in the order note, value, channel, cc, active, the order midiAt reads back.
void appendMidi(QStringList &fields, const midiStatusMessage &m)
{
    fields << QString::number(m.note) << QString::number(m.value) << QString::number(m.channel)
           << QString::number(m.cc) << QString::number(m.active);
}

// QStringList::value returns an empty text past the end, so missing fields read as 0.
midiStatusMessage midiAt(const QStringList &fields, int first)
{
    midiStatusMessage m;
    m.note = fields.value(first).toInt();
    m.value = fields.value(first + 1).toInt();
    m.channel = fields.value(first + 2).toInt();
    m.cc = fields.value(first + 3).toInt();
    m.active = fields.value(first + 4).toInt();
    return m;
}
} // namespace

KestilSimState::KestilSimState()
{
    for (int i = 0; i < buttonCount; ++i)
        buttons.append(defaultButton(i));
}

// Button 11 is position 2 of its group and a pad; button 15 is position 6 and is not.
bool KestilSimState::isPadPosition(int button)
{
    const int position = button % buttonsPerGroup;
    return button >= 0 && position >= firstPadPosition &&
           position < firstPadPosition + padsPerGroup;
}

// Fields 1..32 of the set-button layout (field 0, the button number, is left out).
QStringList KestilSimState::fieldsOfPad(const pad &p)
{
    // List indexes: name 0, color 1, trigger 2 to 6, note messages from 7 in steps of five, then
    // short, double and long function and two zero fields, the indexes padList reads back.
    QStringList fields;
    fields << p.name << QString::number(p.color);
    appendMidi(fields, p.midiInTrig);
    for (const midiStatusMessage &m : p.midiInNote)
        appendMidi(fields, m);
    fields << QString::number(p.short_fct) << QString::number(p.double_fct)
           << QString::number(p.long_fct) << QStringLiteral("0") << QStringLiteral("0");
    return fields;
}

QList<pad> KestilSimState::padList() const
{
    QList<pad> pads;
    // Goes over the stored buttons, so the default 180 buttons yield 80 pads, four per group of
    // nine.
    for (int i = 0; i < buttons.size(); ++i) {
        if (!isPadPosition(i))
            continue;
        const QStringList &f = buttons.at(i);
        pad p;
        p.name = f.value(0);
        p.color = f.value(1).toInt();
        p.midiInTrig = midiAt(f, 2);
        for (int n = 0; n < PAD_MIDI_NOTE_COUNT; ++n)
            p.midiInNote[size_t(n)] = midiAt(f, 7 + 5 * n);
        p.short_fct = f.value(27).toInt();
        p.double_fct = f.value(28).toInt();
        p.long_fct = f.value(29).toInt();
        pads.append(p);
    }
    return pads;
}

void KestilSimState::fillExample(int setlistCount, int tracksPerSetlist)
{
    // Non-pad buttons get distinct junk: button 0 is "junk 0" with fields 901 upward; pads get
    // values from their number, e.g. button 2 has color 2 and functions 2, 1002 and 2002.
    buttons.clear();
    for (int b = 0; b < buttonCount; ++b) {
        if (!isPadPosition(b)) {
            QStringList junk = defaultButton(b);
            junk[0] = QStringLiteral("junk %1").arg(b);
            for (int f = 1; f < buttonFields; ++f)
                junk[f] = QString::number(900 + b + f);
            buttons.append(junk);
            continue;
        }
        pad p;
        p.name = QStringLiteral("Pad %1 é").arg(b);
        p.color = b % 10;
        p.midiInTrig = {b % 128, b % 16, (b + 1) % 128, b % 7, b % 2};
        for (int n = 0; n < PAD_MIDI_NOTE_COUNT; ++n)
            p.midiInNote[size_t(n)] = {(b + n) % 128, n % 16, (b * 3 + n) % 128, n, (b + n) % 2};
        p.short_fct = b;
        p.double_fct = b + 1000;
        p.long_fct = b + 2000;
        buttons.append(fieldsOfPad(p));
    }

    setlists.clear();
    // Setlist s has type s % 6, and track t gets bpm 60 + t and length 120 + 7s + t, so track 2 of
    // setlist 1 has length 129; no setlist limit is applied here.
    for (int s = 0; s < setlistCount; ++s) {
        setlist list;
        list.type = s % 6;
        list.name = QStringLiteral("Setlist %1").arg(s);
        for (int t = 0; t < tracksPerSetlist; ++t) {
            track tr;
            tr.name = QStringLiteral("Song %1.%2").arg(s).arg(t);
            tr.bpm = QString::number(60 + t);
            tr.length = QString::number(120 + s * 7 + t);
            tr.key = QStringLiteral("C#m");
            tr.note = quint8((s * 13 + t) % 128);
            list.tracks.append(tr);
        }
        setlists.append(list);
    }
}

QByteArray KestilSimState::testReport(int type, int index)
{
    return QByteArray::number(type) + '<' + QByteArray::number(index) + '<';
}

void KestilSimState::beginSetlistWrite()
{
    // Only the first write after a save copies the current setlists, so later writes build on the
    // same pending list.
    if (!setlistWriteOpen) {
        pendingSetlists = setlists;
        setlistWriteOpen = true;
    }
}

void KestilSimState::beginButtonWrite()
{
    if (!buttonWriteOpen) {
        pendingButtons = buttons;
        buttonWriteOpen = true;
    }
}

QList<KestilSimState::Message> KestilSimState::answer(quint8 command, const QByteArray &payload)
{
    const QStringList fields = fieldsOf(payload);
    QList<Message> out;
    // Every command, known or not, gets this acknowledgement with its own command byte; the cases
    // below fill its payload or append further messages.
    out.append(Message{command, QByteArray()});
    QByteArray &ack = out.first().payload;

    switch (command) {
    case SetlistEraseAll:
        // Opens a write on an empty list without copying, so the setlists that follow replace all
        // current ones once saved; until then reads still see the old ones.
        pendingSetlists.clear();
        setlistWriteOpen = true;
        setlistOpen = false;
        break;
    case SetlistName:
        beginSetlistWrite();
        // With ten pending setlists an eleventh name is refused, and the tracks after it are
        // dropped until the next accepted name.
        setlistOpen = pendingSetlists.size() < maxSetlists;
        if (setlistOpen) {
            setlist s;
            s.type = numberField(fields, 0);
            s.name = textField(fields, 1);
            pendingSetlists.append(s);
        }
        break;
    case SetlistTrack:
        // Tracks land in the last accepted setlist, only between its name and the end or save
        // command; fields are key, length, bpm, name, note.
        if (setlistOpen) {
            track t;
            t.key = textField(fields, 0);
            t.length = textField(fields, 1);
            t.bpm = textField(fields, 2);
            t.name = textField(fields, 3);
            t.note = quint8(numberField(fields, 4));
            pendingSetlists.last().tracks.append(t);
        }
        break;
    case SetlistEnd:
        setlistOpen = false;
        break;
    case SetlistSave:
        // A save with no write since the last one leaves the setlists unchanged.
        if (setlistWriteOpen)
            setlists = pendingSetlists;
        setlistWriteOpen = false;
        setlistOpen = false;
        break;
    case GetSetlist: {
        const int k = numberField(fields, 0);
        // Reads the saved setlists, not the pending ones; an index out of range gets only the
        // empty acknowledgement.
        if (k < 0 || k >= setlists.size())
            break;
        const setlist &s = setlists.at(k);
        out.append(Message{GetSetlistName, join({QString::number(s.type), s.name})});
        for (const track &t : s.tracks)
            out.append(Message{GetSetlistTrack,
                               join({t.key, t.length, t.bpm, t.name, QString::number(t.note)})});
        out.append(Message{GetSetlistEnd, QByteArray()});
        break;
    }
    case GetSetlistNumber:
        ack = QByteArray::number(setlists.size()) + '<';
        break;
    case SetParameters:
        // Missing fields become 0 and negative numbers wrap when cast to quint32; midiIn is on for
        // any nonzero value.
        parameters.displayMode = quint32(numberField(fields, 0));
        parameters.theme = quint32(numberField(fields, 1));
        parameters.brightness = quint32(numberField(fields, 2));
        parameters.mode = quint32(numberField(fields, 3));
        parameters.midiIn = numberField(fields, 4) != 0;
        break;
    case GetParameters:
        ack = join({QString::number(parameters.displayMode), QString::number(parameters.theme),
                    QString::number(parameters.brightness), QString::number(parameters.mode),
                    QString::number(parameters.midiIn ? 1 : 0)});
        break;
    case GetSerialNumber:
        ack = signedText(serialNumber);
        break;
    case SetSerialNumber:
        serialNumber = quint32(numberField(fields, 0));
        break;
    case GetFirmwareVersion:
        ack = signedText(firmwareVersion);
        break;
    case GetHardwareVersion:
        ack = signedText(hardwareVersion);
        break;
    case GetDateCode:
        ack = signedText(dateCode);
        break;
    case SetDateCode:
        dateCode = quint32(numberField(fields, 0));
        break;
    case SetButton: {
        const int b = numberField(fields, 0);
        // An out-of-range number is ignored and opens no write; the fields after the number are
        // cut to 32 and padded with empty texts.
        if (b < 0 || b >= buttons.size())
            break;
        beginButtonWrite();
        QStringList stored = fields.mid(1, buttonFields);
        while (stored.size() < buttonFields)
            stored << QString();
        pendingButtons[b] = stored;
        break;
    }
    case SaveButtons:
        if (buttonWriteOpen)
            buttons = pendingButtons;
        buttonWriteOpen = false;
        break;
    case GetButtonNumber:
        ack = QByteArray::number(buttons.size()) + '<';
        break;
    case GetButton: {
        const int b = numberField(fields, 0);
        // Reads the saved buttons; an out-of-range number gets a default button named after it, so
        // 200 answers "200<Button 200<0<...".
        const QStringList stored =
            (b >= 0 && b < buttons.size()) ? buttons.at(b) : defaultButton(b);
        ack = QByteArray::number(b) + '<' + join(stored);
        break;
    }
    case TestMode:
        // Enters test mode and acknowledges with report type 1, index 0, giving "1<0<".
        testModeRunning = true;
        ack = testReport(testModeStarted, 0);
        break;
    default:
        break;
    }
    return out;
}

bool KestilSimState::loadFile(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
    if (!doc.isObject()) {
        if (error)
            *error = parseError.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    auto u32 = [](const QJsonValue &v, quint32 fallback) {
        // Only JSON numbers count; going through qint64 turns -1 into 4294967295, and a string
        // keeps the fallback.
        return v.isDouble() ? quint32(qint64(v.toDouble())) : fallback;
    };
    firmwareVersion = u32(root.value(QLatin1String("firmwareVersion")), firmwareVersion);
    hardwareVersion = u32(root.value(QLatin1String("hardwareVersion")), hardwareVersion);
    serialNumber = u32(root.value(QLatin1String("serialNumber")), serialNumber);
    dateCode = u32(root.value(QLatin1String("dateCode")), dateCode);

    if (root.contains(QLatin1String("parameters"))) {
        const QJsonObject p = root.value(QLatin1String("parameters")).toObject();
        // Inside a given parameters object, missing entries reset to 0 or false instead of keeping
        // their value.
        parameters.displayMode = u32(p.value(QLatin1String("displayMode")), 0);
        parameters.theme = u32(p.value(QLatin1String("theme")), 0);
        parameters.brightness = u32(p.value(QLatin1String("brightness")), 0);
        parameters.mode = u32(p.value(QLatin1String("mode")), 0);
        parameters.midiIn = p.value(QLatin1String("midiIn")).toBool();
    }
    if (root.contains(QLatin1String("setlists"))) {
        setlists.clear();
        // A value that is not an array gives an empty list, which clears all setlists; the
        // ten-setlist limit is not applied here.
        for (const QJsonValue &sv : root.value(QLatin1String("setlists")).toArray()) {
            const QJsonObject so = sv.toObject();
            setlist s;
            s.type = so.value(QLatin1String("type")).toInt();
            s.name = so.value(QLatin1String("name")).toString();
            for (const QJsonValue &tv : so.value(QLatin1String("tracks")).toArray()) {
                const QJsonObject to = tv.toObject();
                track t;
                t.key = to.value(QLatin1String("key")).toString();
                t.length = to.value(QLatin1String("length")).toString();
                t.bpm = to.value(QLatin1String("bpm")).toString();
                t.name = to.value(QLatin1String("name")).toString();
                t.note = quint8(to.value(QLatin1String("note")).toInt());
                s.tracks.append(t);
            }
            setlists.append(s);
        }
    }
    // Buttons: one payload text of fields 1..32 per button, in button order; the list's length
    // is the number of buttons the device announces.
    if (root.contains(QLatin1String("buttons"))) {
        buttons.clear();
        for (const QJsonValue &bv : root.value(QLatin1String("buttons")).toArray()) {
            // Each text is split at '<', cut to 32 fields and padded with empty ones; the number
            // of entries sets the button count, which may differ from 180.
            QStringList f = bv.toString().split(QLatin1Char('<'));
            f = f.mid(0, buttonFields);
            while (f.size() < buttonFields)
                f << QString();
            buttons.append(f);
        }
    }
    return true;
}
