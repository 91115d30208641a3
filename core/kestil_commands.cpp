/*
 * Turns the device-side object's data set into command payloads, and device replies back into the
 * data set. A read starts with retrieveConfiguration, retrieveSetlists or retrievePads, which
 * queue the first requests and set a pending flag. handleDeviceMessage then queues each next
 * request from the previous reply, setlist by setlist or button by button, keeping progress in the
 * one file-level ReadState, and fills the data set when the chain ends. A transfer queues every
 * write, then a closing save listed in unacknowledgedSaves, then a read-back of the same part, so
 * the data set ends up showing what the device stored.
 */
#include "kestil.h"

#include <QLoggingCategory>

namespace {
Q_LOGGING_CATEGORY(catKestil, "midi.kestil")

// Bits of the ping reply's data-available field.
constexpr int configurationAvailable = 1;
constexpr int padsAvailable = 2;
constexpr int setlistsAvailable = 4;

// Test report types and the counters they touch.
constexpr int reportPadHit = 2;
constexpr int reportMidiIn = 3;

// The device numbers its buttons in groups of nine; positions 2..5 of a group are the four pads
// of one bank, the other positions hold buttons the host never edits.
constexpr int buttonsPerGroup = 9;
constexpr int firstPadInGroup = 2;

const QChar fieldEnd = QLatin1Char('<');

// A read runs over several device messages. Only the device-side object receives messages, so
// one set for the whole program is enough.
struct ReadState
{
    // Setlist count from the count reply; the read ends when currentParamSetlist reaches it.
    int setlistNumber = 0;
    // Index of the setlist whose replies are arriving; it is also the payload of the next
    // EVENT_GET_SETLISTS request.
    int currentParamSetlist = 0;
    // Lines of the setlist being read: its index, the name reply, then one line per track reply.
    QList<QString> setlist;
    // Button count from the count reply; requests go to buttons 0 to buttonNumber - 1.
    int buttonNumber = 0;
    // Button number of the request in flight, which isAwaitedButtonReply compares with field 0 of
    // each button reply.
    int currentParamButton = 0;
    // Raw reply of every button in order, non-pad positions included; fillPadList skips those.
    QList<QString> pads;
    QString tempTxt;
};
// The pending flags keep a second read of the same part from starting while one runs, and so from
// sharing these fields.
ReadState readState;

// The protocol has no escape: a "<" inside a text would end its field early and shift every
// later field on the device, so it is taken out before the text goes on the wire.
QString wireText(const QString &text)
{
    // Most texts hold no "<", so they are returned without a copy or a warning.
    if (!text.contains(fieldEnd))
        return text;
    qCWarning(catKestil) << "Removed \"<\" from a text sent to the Kestil:" << text;
    QString cleaned = text;
    cleaned.remove(fieldEnd);
    return cleaned;
}

// The five fields go out in the order that readMidiMessage reads them, so both must change
// together.
QString addMidiMessage(QString buffer, const midiStatusMessage &m)
{
    // The device's order: value before channel.
    buffer = addToBuffer(buffer, m.note);
    buffer = addToBuffer(buffer, m.value);
    buffer = addToBuffer(buffer, m.channel);
    buffer = addToBuffer(buffer, m.cc);
    return addToBuffer(buffer, m.active);
}

midiStatusMessage readMidiMessage(const QString &text, int firstField)
{
    // The fields firstField to firstField + 4 hold note, value, channel, cc and active.
    midiStatusMessage m;
    m.note = getNumberFromBuffer(text, firstField);
    m.value = getNumberFromBuffer(text, firstField + 1);
    m.channel = getNumberFromBuffer(text, firstField + 2);
    m.cc = getNumberFromBuffer(text, firstField + 3);
    m.active = getNumberFromBuffer(text, firstField + 4);
    return m;
}

// The offsets below follow padPayload's order: button 0, name 1, colour 2, trigger 3 to 7, notes
// from 8. The function fields at 28 to 30 fit four note messages (8 + 4 × 5 = 28).
constexpr int midiMessageFields = 5;
constexpr int padNameField = 1;
constexpr int padColorField = 2;
constexpr int padTrigField = 3;
constexpr int padFirstNoteField = 8;
constexpr int padShortField = 28;
constexpr int padDoubleField = 29;
constexpr int padLongField = 30;

QString padPayload(const pad &p, int button)
{
    // The button number leads, at field 0, where the device and isAwaitedButtonReply look for it.
    QString buffer = addToBuffer(QString(), button);
    buffer = addToBuffer(buffer, wireText(p.name));
    buffer = addToBuffer(buffer, p.color);
    buffer = addMidiMessage(buffer, p.midiInTrig);
    for (const midiStatusMessage &m : p.midiInNote)
        buffer = addMidiMessage(buffer, m);
    buffer = addToBuffer(buffer, p.short_fct);
    buffer = addToBuffer(buffer, p.double_fct);
    buffer = addToBuffer(buffer, p.long_fct);
    // Two fields the device keeps for later use.
    buffer = addToBuffer(buffer, 0);
    return addToBuffer(buffer, 0);
}

QString trackPayload(const track &t)
{
    // Key, length, bpm, name and note go at fields 0 to 4, the positions fillSetlistList reads.
    QString buffer = addToBuffer(QString(), wireText(t.key));
    buffer = addToBuffer(buffer, wireText(t.length));
    buffer = addToBuffer(buffer, wireText(t.bpm));
    buffer = addToBuffer(buffer, wireText(t.name));
    return addToBuffer(buffer, int(t.note));
}
} // namespace

int Kestil::deviceButtonForPad(int padIndex)
{
    const int perBank = KestilData::PADS_PER_BANK;
    // With four pads per bank, pad 5 is position 1 of bank 1: 2 + 9 × 1 + 1 = button 12. Pad 0 is
    // button 2.
    return firstPadInGroup + buttonsPerGroup * (padIndex / perBank) + padIndex % perBank;
}

bool Kestil::isAwaitedButtonReply(const QByteArray &payload) const
{
    // Field 0 of a button reply is the button's number, the position the request asked for.
    const int button = getNumberFromBuffer(QString::fromUtf8(payload), 0);
    // A reply with any other number returns false before it can clear waitingForReply, so the
    // request in flight keeps waiting for its own reply or the time-out.
    if (padReadPending && waitingForReply && lastCommand == EVENT_GET_BUTTON &&
        button == readState.currentParamButton)
        return true;
    qCWarning(catKestil).noquote()
        << QStringLiteral("Dropped a reply for button %1: no pad read awaits it").arg(button);
    return false;
}

// The per-command handling of device messages. Every accepted frame arrives here with its
// command byte and payload, whether or not it was the awaited reply.
void Kestil::handleDeviceMessage(quint8 command, const QByteArray &payload)
{
    const QString text = QString::fromUtf8(payload);
    ReadState &rs = readState;

    switch (command) {
    case EVENT_REFLASHER_PING_KESTIL_READY:
        // Field 0 is the API version and field 1 the bit set of parts the device reports as
        // available.
        apiVersion = getNumberFromBuffer(text, 0);
        dataAvailable = getNumberFromBuffer(text, 1);
        // Until the firmware version reply comes, a ping only starts the configuration read, and
        // the data-available bits are not acted on.
        if (!firmwareVersionReceived) {
            retrieveConfiguration();
            qCWarning(catKestil) << "Kestil API version:" << QString::number(apiVersion);
            break;
        }
        // Each set bit starts a read of its part; the retrieve functions ignore a bit whose read
        // is still pending.
        if (dataAvailable & configurationAvailable)
            retrieveConfiguration();
        if (dataAvailable & padsAvailable)
            retrievePads();
        if (dataAvailable & setlistsAvailable)
            retrieveSetlists();
        if (dataAvailable != 0)
            qCWarning(catKestil).noquote()
                << QStringLiteral("Data available: %1. Kestil API version: %2")
                       .arg(dataAvailable)
                       .arg(apiVersion);
        break;

    case EVENT_GET_SETLIST_NAME:
        rs.setlist.clear();
        rs.setlist.append(QString::number(rs.currentParamSetlist));
        rs.setlist.append(text);
        break;

    case EVENT_GET_SETLIST_TRACK:
        rs.setlist.append(text);
        break;

    case EVENT_GET_SETLIST_EOT:
        // The next request is queued before the finished setlist is stored. With a count of 3, the
        // third EOT brings the index to 3, sends nothing more and marks the setlists as read.
        rs.currentParamSetlist += 1;
        if (rs.currentParamSetlist < rs.setlistNumber)
            constructAndSendCommand(EVENT_GET_SETLISTS, rs.currentParamSetlist);
        fillSetlistList(rs.setlist);
        if (rs.currentParamSetlist == rs.setlistNumber) {
            setlistsRead = true;
            emit setlistListChange();
        }
        break;

    case EVENT_GET_SETLIST_NUMBER:
        // The old setlists are dropped in both branches; a count of 0 ends the read at once.
        rs.setlistNumber = getNumberFromBuffer(text, 0);
        if (rs.setlistNumber != 0) {
            data->setlists.clear();
            setlistsRead = false;
            constructAndSendCommand(EVENT_GET_SETLISTS, 0);
        } else {
            // A device without setlists (after an erase, say) must not keep showing old ones.
            data->setlists.clear();
            setlistsRead = true;
            emit setlistListChange();
        }
        rs.currentParamSetlist = 0;
        // The pending flag covers only the count request; the chain that follows is driven by the
        // EOT replies.
        setlistReadPending = false;
        break;

    // Parameters are the last of the five configuration requests, so their reply ends the
    // configuration read.
    case EVENT_GET_PARAMETERS:
        data->config.displayMode = quint32(getNumberFromBuffer(text, 0));
        data->config.theme = quint32(getNumberFromBuffer(text, 1));
        data->config.brightness = quint32(getNumberFromBuffer(text, 2));
        data->config.mode = quint32(getNumberFromBuffer(text, 3));
        data->config.midiIn = getNumberFromBuffer(text, 4) != 0;
        qCInfo(catKestil).noquote()
            << QStringLiteral("Display mode: %1. Theme: %2. Brightness: %3. Mode %4. MidiIn: %5")
                   .arg(data->config.displayMode)
                   .arg(data->config.theme)
                   .arg(data->config.brightness)
                   .arg(data->config.mode)
                   .arg(data->config.midiIn);
        configReadPending = false;
        configRead = true;
        emit configurationChange();
        break;

    case EVENT_GET_SERIAL_NUMBER:
        data->serialNumber = quint32(getNumberFromBuffer(text, 0));
        qCInfo(catKestil) << "Serial number received:" << QString::number(data->serialNumber);
        emit configurationChange();
        break;

    case EVENT_GET_FW_VERSION:
        lastFirmwareVersion = getNumberFromBuffer(text, 0);
        data->firmwareVersion = quint32(lastFirmwareVersion);
        qCInfo(catKestil) << "Firmware version received:" << QString::number(lastFirmwareVersion);
        firmwareVersionReceived = true;
        emit configurationChange();
        break;

    case EVENT_GET_HW_VERSION:
        data->hardwareVersion = quint32(getNumberFromBuffer(text, 0));
        qCInfo(catKestil) << "Hardware version received:" << QString::number(data->hardwareVersion);
        emit configurationChange();
        break;

    case EVENT_GET_DATE_CODE:
        data->dateCode = quint32(getNumberFromBuffer(text, 0));
        qCInfo(catKestil) << "Date Code version received:" << QString::number(data->dateCode);
        emit configurationChange();
        break;

    // Acknowledgements of these writes carry no data; the signal lets views reread the data set.
    case EVENT_SET_PARAMETERS:
    case EVENT_SET_SERIAL_NUMBER:
    case EVENT_SET_DATE_CODE:
        emit configurationChange();
        break;

    case EVENT_GET_BUTTON_NUMBER:
        // Any count reply clears padsRead; the chain then requests button 0, and each reply
        // requests the next.
        rs.buttonNumber = getNumberFromBuffer(text, 0);
        padsRead = false;
        if (rs.buttonNumber != 0) {
            data->pads.clear();
            constructAndSendCommand(EVENT_GET_BUTTON, 0);
        } else {
            // No button request follows, so no button reply will end this read.
            padReadPending = false;
        }
        rs.currentParamButton = 0;
        rs.pads.clear();
        break;

    case EVENT_GET_BUTTON:
        rs.tempTxt = text;
        rs.pads.append(rs.tempTxt);
        rs.currentParamButton += 1;
        // Button replies are requested one at a time, so the count of stored replies is the next
        // button number.
        if (rs.currentParamButton < rs.buttonNumber) {
            constructAndSendCommand(EVENT_GET_BUTTON, rs.currentParamButton);
        } else {
            fillPadList(rs.pads);
            // A device that lists fewer buttons leaves pads the host cannot know.
            padsRead = data->pads.size() == KestilData::PADS_PER_MODE * KestilData::MODE_COUNT;
            emit padListChange();
            padReadPending = false;
        }
        break;

    case EVENT_TEST_MODE: {
        // Type 2 counts a hit for a pad index within range, and type 3 marks MIDI input. The
        // signal is emitted for every report, including unknown types.
        const int type = getNumberFromBuffer(text, 0);
        const int index = getNumberFromBuffer(text, 1);
        if (type == reportPadHit) {
            if (index >= 0 && index < KestilData::TEST_PAD_COUNT)
                data->testPadHits[size_t(index)] += 1;
        } else if (type == reportMidiIn) {
            data->testMidiIn = 1;
        }
        emit testParamChange();
        break;
    }

    default:
        // Acknowledgements of writes and anything outside the catalogue.
        break;
    }
}

void Kestil::clearReadPending()
{
    configReadPending = false;
    padReadPending = false;
    setlistReadPending = false;
}

void Kestil::forgetCompleteReads()
{
    configRead = false;
    padsRead = false;
    setlistsRead = false;
}

void Kestil::retrieveConfiguration()
{
    // A read that is still pending would only queue duplicate requests, whose replies would arrive
    // twice.
    if (configReadPending)
        return;
    qCDebug(catKestil) << "Config retrieval function called";
    // Each request leaves only after the one before it is answered, so the parameters reply
    // arrives last and closes the read.
    constructAndSendCommand(EVENT_GET_FW_VERSION);
    constructAndSendCommand(EVENT_GET_SERIAL_NUMBER);
    constructAndSendCommand(EVENT_GET_DATE_CODE);
    constructAndSendCommand(EVENT_GET_HW_VERSION);
    constructAndSendCommand(EVENT_GET_PARAMETERS);
    configReadPending = true;
    configRead = false;
}

void Kestil::retrieveSetlists()
{
    if (setlistReadPending)
        return;
    qCDebug(catKestil) << "Setlist retrieval function called";
    constructAndSendCommand(EVENT_GET_SETLIST_NUMBER);
    setlistReadPending = true;
    setlistsRead = false;
}

void Kestil::retrievePads()
{
    if (padReadPending)
        return;
    qCDebug(catKestil) << "Pad retrieval function called";
    constructAndSendCommand(EVENT_GET_BUTTON_NUMBER);
    padReadPending = true;
    padsRead = false;
}

void Kestil::fillSetlistList(QList<QString> lines)
{
    // Fewer than two lines means no name reply came for this setlist, so nothing is stored.
    if (lines.size() < 2)
        return;
    // Line 0 is the setlist's position, which the order of the list already gives.
    setlist s;
    // The name reply carries the type at field 0 and the name at field 1, the layout
    // transferSetlist writes.
    s.type = getNumberFromBuffer(lines.at(1), 0);
    s.name = getStringFromBuffer(lines.at(1), 1);
    // One arg() call: a chained one would read place markers inside the name.
    qCInfo(catKestil).noquote()
        << QStringLiteral("Setlist name:%1 | type:%2 ").arg(s.name, QString::number(s.type));
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        track t;
        t.key = getStringFromBuffer(line, 0);
        t.length = getStringFromBuffer(line, 1);
        t.bpm = getStringFromBuffer(line, 2);
        t.name = getStringFromBuffer(line, 3);
        t.note = quint8(getNumberFromBuffer(line, 4));
        qCInfo(catKestil) << "  New track added" << t.name;
        s.tracks.append(t);
    }
    data->setlists.append(s);
}

void Kestil::fillPadList(QList<QString> texts)
{
    QList<pad> pads;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        // Reply i is button i, so i % 9 gives its position in the group. Reply 11 is position 2,
        // the first pad of the second bank; positions 0, 1 and 6 to 8 are skipped.
        const int position = int(i % buttonsPerGroup);
        if (position < firstPadInGroup || position >= firstPadInGroup + KestilData::PADS_PER_BANK)
            continue;
        const QString &text = texts.at(i);
        pad p;
        p.name = getStringFromBuffer(text, padNameField);
        p.color = getNumberFromBuffer(text, padColorField);
        p.midiInTrig = readMidiMessage(text, padTrigField);
        for (int n = 0; n < PAD_MIDI_NOTE_COUNT; ++n)
            p.midiInNote[size_t(n)] =
                readMidiMessage(text, padFirstNoteField + n * midiMessageFields);
        p.short_fct = getNumberFromBuffer(text, padShortField);
        p.double_fct = getNumberFromBuffer(text, padDoubleField);
        p.long_fct = getNumberFromBuffer(text, padLongField);
        pads.append(p);
    }
    // The data set's pad list is replaced as a whole, in button order.
    data->pads = pads;
    qCInfo(catKestil).noquote() << QStringLiteral("New pad list: %1 pads").arg(pads.size());
}

void Kestil::transferConfiguration(ConfigParams config)
{
    // The computer-side object has no link: it only stores the values and signals.
    if (virtualDevice) {
        data->config = config;
        emit configurationChange();
        return;
    }
    QString buffer = addToBuffer(QString(), int(config.displayMode));
    buffer = addToBuffer(buffer, int(config.theme));
    buffer = addToBuffer(buffer, int(config.brightness));
    buffer = addToBuffer(buffer, int(config.mode));
    buffer = addToBuffer(buffer, config.midiIn ? 1 : 0);
    constructAndSendCommand(EVENT_SET_PARAMETERS, buffer);
    // The parameters write is listed as a save until its acknowledgement arrives, so a reply
    // time-out before then emits transferInterrupted.
    unacknowledgedSaves.append(EVENT_SET_PARAMETERS);
    retrieveConfiguration();
}

void Kestil::transferPads(QList<pad> pads)
{
    if (virtualDevice) {
        data->pads = pads;
        emit padListChange();
        return;
    }
    // Pad i goes to the device button that deviceButtonForPad gives for it; the save that follows
    // writes them all on the device.
    for (qsizetype i = 0; i < pads.size(); ++i)
        constructAndSendCommand(EVENT_SET_BUTTON,
                                padPayload(pads.at(i), deviceButtonForPad(int(i))));
    constructAndSendCommand(EVENT_SET_BUTTON_SAVE);
    unacknowledgedSaves.append(EVENT_SET_BUTTON_SAVE);
    retrievePads();
}

setlist Kestil::cleanSetlist(setlist s)
{
    // Type 2 setlists keep at most 20 tracks and all others 120; a type 2 setlist of 25 tracks
    // keeps its first 20.
    const int limit = s.type == shortSetlistType ? maxTracksShortSetlist : maxTracksPerSetlist;
    if (s.tracks.size() > limit)
        s.tracks.resize(limit);
    return s;
}

void Kestil::transferSetlist(QList<setlist> setlists)
{
    // Both the computer-side and the device-side paths get the trimmed setlists.
    QList<setlist> cleaned;
    cleaned.reserve(setlists.size());
    for (const setlist &s : setlists)
        cleaned.append(cleanSetlist(s));

    if (virtualDevice) {
        data->setlists = cleaned;
        emit setlistListChange();
        return;
    }
    // Ten is what the device holds: only an eleventh and later are not sent.
    if (cleaned.size() > maxDeviceSetlists)
        qWarning("Limiting number of setlist transferred to Kestil");

    // The device's setlists are erased first, so every setlist it holds afterwards comes from this
    // transfer.
    constructAndSendCommand(EVENT_SET_SETLIST_ERASE_ALL);
    const qsizetype count = qMin<qsizetype>(cleaned.size(), maxDeviceSetlists);
    for (qsizetype j = 0; j < count; ++j) {
        const setlist &s = cleaned.at(j);
        QString name = addToBuffer(QString(), s.type);
        name = addToBuffer(name, wireText(s.name));
        constructAndSendCommand(EVENT_SET_SETLIST_NAME, name);
        for (const track &t : s.tracks)
            constructAndSendCommand(EVENT_SET_SETLIST_TRACK, trackPayload(t));
        // Each setlist ends with its index, and the save after the last one writes the whole set.
        constructAndSendCommand(EVENT_SET_SETLIST_EOT, addToBuffer(QString(), int(j)));
    }
    constructAndSendCommand(EVENT_SET_SETLIST_SAVE);
    unacknowledgedSaves.append(EVENT_SET_SETLIST_SAVE);
    retrieveSetlists();
}

void Kestil::setSerialNumber(unsigned int serialNumber)
{
    // The data set shows the new value at once; the read-back reply then overwrites it with what
    // the device holds.
    data->serialNumber = serialNumber;
    constructAndSendCommand(EVENT_SET_SERIAL_NUMBER, serialNumber);
    // Read it back, so the data set shows what the device really holds.
    constructAndSendCommand(EVENT_GET_SERIAL_NUMBER);
}

void Kestil::setDateCode(unsigned int dateCode)
{
    // As with the serial number: stored here at once, then replaced by the GET_DATE_CODE reply.
    data->dateCode = dateCode;
    constructAndSendCommand(EVENT_SET_DATE_CODE, dateCode);
    constructAndSendCommand(EVENT_GET_DATE_CODE);
}

void Kestil::startTestMode()
{
    // Reports from test mode arrive as EVENT_TEST_MODE messages and update the test counters.
    constructAndSendCommand(EVENT_TEST_MODE);
}
