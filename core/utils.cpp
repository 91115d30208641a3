/*
 * Text and number helpers used across the program: a MIDI message's semicolon text form and its
 * reader, setlist name and mode tags, CRC-32 of bytes or of a file through zlib, a color name
 * table, loose digit parsing and a one-line printable pad. serializeMidiStatusMessage and
 * deserializeMidiStatusMessage work as a pair: the writer adds 1 to the channel and the reader
 * takes it off again, both through wrappingAdd. Both CRC functions go through foldCrc32, so a
 * file's CRC equals the CRC of the same bytes held in one array.
 */
#include "utils.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <zlib.h>

namespace {

// Channel +1 / -1 in the text form wraps modulo 2^32, so the text round trip holds for every
// stored value and no signed overflow happens.
qint32 wrappingAdd(qint32 a, qint32 b)
{
    // Example: a channel of 2147483647 plus 1 is 2147483648 in unsigned arithmetic and casts back
    // to -2147483648; minus 1 on that gives 2147483647 again.
    return static_cast<qint32>(static_cast<quint32>(a) + static_cast<quint32>(b));
}

// A part that is not a decimal number within the 32-bit range reads as 0.
qint32 readDecimalPart(const QString &part)
{
    bool ok = false;
    // Trimming first lets " 7 " read as 7; base 10 makes "0x7" fail, so it reads 0.
    const int number = part.trimmed().toInt(&ok, 10);
    return ok ? number : 0;
}

constexpr qint64 CRC32_FILE_BLOCK_SIZE = 4096;

// Continues a CRC-32 over more bytes; 0 starts one.
quint32 foldCrc32(quint32 crc, const char *data, qint64 size)
{
    return quint32(crc32_z(crc, reinterpret_cast<const Bytef *>(data), z_size_t(size)));
}

} // namespace

QString serializeMidiStatusMessage(midiStatusMessage message)
{
    // Example: note 60, channel 0, value 127, cc 7 and active 1 give "60;1;127;7;1".
    return QStringLiteral("%1;%2;%3;%4;%5")
        .arg(message.note)
        .arg(wrappingAdd(message.channel, 1))
        .arg(message.value)
        .arg(message.cc)
        .arg(message.active);
}

midiStatusMessage deserializeMidiStatusMessage(const QString &text)
{
    midiStatusMessage message;
    QString stripped = text;
    // Every occurrence of the label and of each parenthesis is removed, wherever it stands, before
    // the split.
    stripped.remove(CUSTOM_MIDI_FEATURE_NAME);
    stripped.remove(QLatin1Char('('));
    stripped.remove(QLatin1Char(')'));
    // Empty parts are kept so each field stays at its position: "60;;5" gives note 60, channel 0 -
    // 1 = -1 and value 5. Fields after the last part keep midiStatusMessage's defaults.
    const QStringList parts = stripped.split(QLatin1Char(';'), Qt::KeepEmptyParts);
    if (parts.size() > 0)
        message.note = readDecimalPart(parts.at(0));
    if (parts.size() > 1)
        message.channel = wrappingAdd(readDecimalPart(parts.at(1)), -1);
    if (parts.size() > 2)
        message.value = readDecimalPart(parts.at(2));
    if (parts.size() > 3)
        message.cc = readDecimalPart(parts.at(3));
    if (parts.size() > 4)
        message.active = readDecimalPart(parts.at(4)) >= 1 ? 1 : 0;
    return message;
}

QString extractTextInParentheses(const QString &text)
{
    // Static, so the pattern compiles once. It takes the first "(" followed by at least one
    // non-")" character and a ")": "a(b)c(d)" gives "b", while "()" or text without parentheses
    // comes back unchanged.
    static const QRegularExpression parenthesised(QStringLiteral("\\(([^)]+)\\)"));
    const QRegularExpressionMatch match = parenthesised.match(text);
    return match.hasMatch() ? match.captured(1) : text;
}

QString formatSetlistName(const QString &name, int type, int index)
{
    Q_UNUSED(type);
    // Example: an empty name with index 3 gives "SL3".
    if (name.isEmpty())
        return QStringLiteral("SL") + QString::number(index);
    return name;
}

quint32 calculateCRC32(const QByteArray &data)
{
    // zlib's CRC-32 is that of ISO-HDLC, complement included, and 0 for no bytes.
    return foldCrc32(0, data.constData(), data.size());
}

quint32 calculateCRC32(const QString &filePath)
{
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly)) {
        qWarning() << "Cannot open file:" << filePath;
        return 0;
    }
    quint32 crc = 0;
    QByteArray block(CRC32_FILE_BLOCK_SIZE, Qt::Uninitialized);
    qint64 read = 0;
    // read returns 0 at the end and -1 on an error; either ends the loop, and the CRC of the bytes
    // folded so far is returned. An empty file gives 0, as an unopenable one does.
    while ((read = file.read(block.data(), block.size())) > 0)
        crc = foldCrc32(crc, block.constData(), read);
    file.close();
    return crc;
}

QString modeToString(int mode)
{
    static const QStringList tags = {
        QStringLiteral("[Ableton] "), QStringLiteral("[Protools] "), QStringLiteral("[Logic] "),
        QStringLiteral("[Reaper] "),  QStringLiteral("[Midi] "),     QStringLiteral("[Bank] "),
    };
    // QStringList::value gives an empty string for an index out of range, so mode -1 or 6 maps to
    // "".
    return tags.value(mode);
}

int determineSetlistMode(const QString &text)
{
    static const QStringList tags = {
        QStringLiteral("[A]"), QStringLiteral("[P]"), QStringLiteral("[L]"),
        QStringLiteral("[R]"), QStringLiteral("[M]"), QStringLiteral("[B]"),
    };
    // Tags are tried in mode order and the first one found wins: "[P] x [M]" gives 1. Text with no
    // tag gives 6, one past the last mode.
    for (int mode = 0; mode < tags.size(); ++mode) {
        if (text.contains(tags.at(mode)))
            return mode;
    }
    return tags.size();
}

QMap<int, QString> getColorsToStringMap()
{
    // GREY is named "UNKNOWN"; the static map is built once and each call returns it by value.
    static const QMap<int, QString> names = {
        {BLUE, QStringLiteral("BLUE")},       {RED, QStringLiteral("RED")},
        {GREEN, QStringLiteral("GREEN")},     {YELLOW, QStringLiteral("YELLOW")},
        {MAGENTA, QStringLiteral("MAGENTA")}, {CYAN, QStringLiteral("CYAN")},
        {ORANGE, QStringLiteral("ORANGE")},   {WHITE, QStringLiteral("WHITE")},
        {BLACK, QStringLiteral("BLACK")},     {GREY, QStringLiteral("UNKNOWN")},
    };
    return names;
}

int stringToInt(const QString &text)
{
    // Unsigned arithmetic: a long run of digits wraps modulo 2^32 instead of overflowing.
    quint32 number = 0;
    // Every character other than 0-9 is skipped: "a1-2" gives 12, "-5" gives 5, and text without
    // digits gives 0.
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            number = number * 10u + static_cast<quint32>(c.unicode() - u'0');
    }
    return static_cast<int>(number);
}

QString removeMidiSysexSeparator(QString text)
{
    return text.remove(QLatin1Char('<'));
}

int convertMidiChunkToInt(QString text)
{
    bool ok = false;
    // Example: "12<" reads 12, "1<2<" reads 12 once the separators are removed, and "" or "x<"
    // read 0.
    const int number = removeMidiSysexSeparator(std::move(text)).toInt(&ok, 10);
    return ok ? number : 0;
}

QString padToPrint(const pad &p, bool unused)
{
    Q_UNUSED(unused);
    const auto fields = [](const midiStatusMessage &m) {
        return QStringLiteral("%1 %2 %3 %4 %5 ")
            .arg(m.note)
            .arg(m.channel)
            .arg(m.value)
            .arg(m.cc)
            .arg(m.active);
    };
    // The name is appended, not substituted, so a name holding "%1" stays as it is.
    QString text = p.name + QLatin1Char(' ');
    text += QStringLiteral("%1 %2 %3 ").arg(p.short_fct).arg(p.double_fct).arg(p.long_fct);
    // Each note slot adds "Midi Note[k]" and its five values; the color then closes the line with
    // no trailing space.
    for (int k = 0; k < PAD_MIDI_NOTE_COUNT; ++k)
        text += QStringLiteral("Midi Note[%1]").arg(k) + fields(p.midiInNote[k]);
    text += QStringLiteral("Midi In Trig") + fields(p.midiInTrig);
    text += QString::number(p.color);
    return text;
}
