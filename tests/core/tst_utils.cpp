/*
 * Tests the shared helpers. These cover the text form of a MIDI status message and reading it
 * back, parenthesis extraction, setlist names and mode tags, CRC-32 over bytes and files, digit
 * parsing, colour names, sysex separator handling and the printable form of a pad. Message rows
 * compare QList<int> snapshots from fieldsOf, so a failing row shows all five fields at once. The
 * missing-file test swaps in captureMessage around the CRC calls to record what they log.
 */
#include "testrecords.h"
#include "utils.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

namespace {

constexpr int intMin = std::numeric_limits<int>::min();
constexpr int intMax = std::numeric_limits<int>::max();

using Fields = QList<int>;

// Lists the five fields in the order the rows pass them to message(), so a message and its
// expected values compare as plain int lists.
Fields fieldsOf(const midiStatusMessage &m)
{
    return {m.note, m.channel, m.value, m.cc, m.active};
}

// Deterministic bytes with every value and no short period.
QByteArray patternBytes(int size)
{
    // Uninitialized storage is enough because the loop writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 state = 0x12345678u;
    for (int i = 0; i < size; ++i) {
        // Linear congruential step modulo 2^32 via unsigned wrap-around; the top byte is kept
        // because the low bits of such a generator cycle with short periods.
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

struct LoggedMessage
{
    QtMsgType type;
    QString category;
    QString text;
};

// Filled by captureMessage while it is installed; the missing-file test clears it first so only
// the two CRC calls are counted.
QList<LoggedMessage> loggedMessages;

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    // context.category is a C string; the test expects it to read "default".
    loggedMessages.append({type, QString::fromLatin1(context.category), text});
}

} // namespace

class TestUtils : public QObject
{
    Q_OBJECT

private slots:
    void serializeMidiStatusMessage_data();
    void serializeMidiStatusMessage();
    void deserializeMidiStatusMessage_data();
    void deserializeMidiStatusMessage();
    void midiTextRoundTrip_data();
    void midiTextRoundTrip();
    void extractTextInParentheses_data();
    void extractTextInParentheses();
    void formatSetlistName_data();
    void formatSetlistName();
    void crc32OfBytes_data();
    void crc32OfBytes();
    void crc32OfFileEqualsBytes_data();
    void crc32OfFileEqualsBytes();
    void crc32OfMissingFileLogsAndGivesZero();
    void stringToInt_data();
    void stringToInt();
    void smallHelpers();
    void padToPrint();
};

void TestUtils::serializeMidiStatusMessage_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::addColumn<QString>("text");
    // The text shows the channel one higher than the stored value: 15 is written as 16, and the
    // default message's stored channel 1 is written as 2.
    QTest::newRow("control change")
        << Fields{60, 15, 127, 11, 0} << QStringLiteral("60;16;127;11;0");
    QTest::newRow("note on") << Fields{60, 0, 100, 9, 1} << QStringLiteral("60;1;100;9;1");
    QTest::newRow("default message")
        << fieldsOf(midiStatusMessage()) << QStringLiteral("0;2;0;9;0");
    QTest::newRow("negative values")
        << Fields{-5, -3, -100, -1, 0} << QStringLiteral("-5;-2;-100;-1;0");
    QTest::newRow("channel -1 writes 0") << Fields{1, -1, 2, 12, 1} << QStringLiteral("1;0;2;12;1");
    // Adding one to int maximum wraps to int minimum in the text; the deserialize row 'channel int
    // min wraps' subtracts one back, so the round trip still holds.
    QTest::newRow("channel int max wraps")
        << Fields{0, intMax, 0, 9, 0} << QStringLiteral("0;-2147483648;0;9;0");
}

void TestUtils::serializeMidiStatusMessage()
{
    QFETCH(Fields, fields);
    QFETCH(QString, text);
    QCOMPARE(::serializeMidiStatusMessage(
                 message(fields[0], fields[1], fields[2], fields[3], fields[4])),
             text);
}

void TestUtils::deserializeMidiStatusMessage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Fields>("fields");
    const Fields cc{60, 15, 127, 11, 0};
    // Reading lowers the channel by one, so '16' is stored as 15, the inverse of serialization.
    QTest::newRow("plain") << QStringLiteral("60;16;127;11;0") << cc;
    // A label is accepted before the parenthesised numbers, with or without a blank, and blanks
    // around each part are trimmed.
    QTest::newRow("label and parentheses")
        << QStringLiteral("->  CUSTOM MIDI(60;16;127;11;0)") << cc;
    QTest::newRow("label, blank, parentheses")
        << QStringLiteral("->  CUSTOM MIDI (60;16;127;11;0)") << cc;
    QTest::newRow("parentheses alone") << QStringLiteral("(60;16;127;11;0)") << cc;
    QTest::newRow("blanks around numbers") << QStringLiteral(" 60 ; 16;127 ;11; 0 ") << cc;
    // Parts that are missing keep the default values note 0, value 0, cc 9 and active 0. The
    // channel read is lowered by one, so '2' gives 1, and empty text leaves the default channel 1.
    QTest::newRow("two parts") << QStringLiteral("60;2") << Fields{60, 1, 0, 9, 0};
    QTest::newRow("empty text") << QString() << Fields{0, 1, 0, 9, 0};
    // A part that is present but not a number reads 0, so channel 'x' becomes -1. Active is
    // reduced to a flag: 5 reads as 1, and the -4 row below reads as 0.
    QTest::newRow("not a number") << QStringLiteral("60;x;100;9;5") << Fields{60, -1, 100, 9, 1};
    QTest::newRow("sixth part ignored")
        << QStringLiteral("60;1;100;9;1;7") << Fields{60, 0, 100, 9, 1};
    // Empty parts are present, so each reads 0; the channel then becomes -1 and cc becomes 0
    // instead of keeping its default 9.
    QTest::newRow("empty parts read 0") << QStringLiteral(";;;;") << Fields{0, -1, 0, 0, 0};
    QTest::newRow("negative active is 0") << QStringLiteral("1;1;1;9;-4") << Fields{1, 0, 1, 9, 0};
    // Values outside int range read 0 before the channel shift, so note and value become 0 and
    // channel '1' becomes 0.
    QTest::newRow("beyond 32 bits reads 0")
        << QStringLiteral("2147483648;1;-2147483649;9;1") << Fields{0, 0, 0, 9, 1};
    QTest::newRow("channel int min wraps")
        << QStringLiteral("0;-2147483648;0;9;0") << Fields{0, intMax, 0, 9, 0};
    // With this label spelling the first part '-> CUSTOM MIDI(60' is read as a non-number, giving
    // note 0. '2' still gives channel 1, so the text inside the parentheses is not used.
    QTest::newRow("one blank label is not removed")
        << QStringLiteral("-> CUSTOM MIDI(60;2;3;9;1)") << Fields{0, 1, 3, 9, 1};
}

void TestUtils::deserializeMidiStatusMessage()
{
    QFETCH(QString, text);
    QFETCH(Fields, fields);
    QCOMPARE(fieldsOf(::deserializeMidiStatusMessage(text)), fields);
}

void TestUtils::midiTextRoundTrip_data()
{
    QTest::addColumn<Fields>("fields");
    QTest::newRow("default") << fieldsOf(midiStatusMessage());
    QTest::newRow("typical") << Fields{64, 9, 127, 11, 1};
    QTest::newRow("negative") << Fields{-1, -7, -128, -9, 0};
    QTest::newRow("channel -1") << Fields{10, -1, 10, 9, 1};
    // Extreme values check that the channel shift wraps in both directions without losing any
    // field.
    QTest::newRow("extremes") << Fields{intMin, intMin, intMax, intMin, 1};
    QTest::newRow("channel int max") << Fields{intMax, intMax, intMin, intMax, 0};
}

void TestUtils::midiTextRoundTrip()
{
    QFETCH(Fields, fields);
    const midiStatusMessage m = message(fields[0], fields[1], fields[2], fields[3], fields[4]);
    QCOMPARE(fieldsOf(::deserializeMidiStatusMessage(::serializeMidiStatusMessage(m))), fields);
}

void TestUtils::extractTextInParentheses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("custom cell") << QStringLiteral("->  CUSTOM MIDI(60;1;100;9;1)")
                                 << QStringLiteral("60;1;100;9;1");
    QTest::newRow("no parentheses") << QStringLiteral("abc") << QStringLiteral("abc");
    // An empty pair is no result: '()' comes back whole, but '()(z)' goes on to give 'z'. The
    // close is the first ')' after the opening, so nesting gives 'a(b'. An unclosed '(' returns
    // the text unchanged.
    QTest::newRow("empty pair") << QStringLiteral("()") << QStringLiteral("()");
    QTest::newRow("first of two") << QStringLiteral("(a)(b)") << QStringLiteral("a");
    QTest::newRow("nested") << QStringLiteral("x(a(b)c)") << QStringLiteral("a(b");
    QTest::newRow("unclosed") << QStringLiteral("x(abc") << QStringLiteral("x(abc");
    QTest::newRow("empty pair then full") << QStringLiteral("()(z)") << QStringLiteral("z");
    QTest::newRow("empty text") << QString() << QString();
}

void TestUtils::extractTextInParentheses()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(::extractTextInParentheses(text), expected);
}

void TestUtils::formatSetlistName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("expected");
    // An empty name becomes 'SL' plus the index, whatever the type; any non-empty name, even a
    // single blank, is returned unchanged.
    QTest::newRow("empty name") << QString() << 5 << 3 << QStringLiteral("SL3");
    QTest::newRow("index 0") << QStringLiteral("") << 0 << 0 << QStringLiteral("SL0");
    QTest::newRow("index 12") << QString() << 1 << 12 << QStringLiteral("SL12");
    QTest::newRow("named") << QStringLiteral("Tour") << 0 << 3 << QStringLiteral("Tour");
    QTest::newRow("one blank stays") << QStringLiteral(" ") << 0 << 3 << QStringLiteral(" ");
}

void TestUtils::formatSetlistName()
{
    QFETCH(QString, name);
    QFETCH(int, type);
    QFETCH(int, index);
    QFETCH(QString, expected);
    QCOMPARE(::formatSetlistName(name, type, index), expected);
}

void TestUtils::crc32OfBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<quint32>("crc");
    // The row named check value pins the CRC-32 variant. No bytes must give 0, which the file test
    // below also relies on.
    QTest::newRow("check value") << QByteArray("123456789") << 0xCBF43926u;
    QTest::newRow("no bytes") << QByteArray() << 0u;
    QTest::newRow("a") << QByteArray("a") << 0xE8B7BE43u;
    QTest::newRow("one zero byte") << QByteArray(1, '\0') << 0xD202EF8Du;
    QTest::newRow("fox") << QByteArray("The quick brown fox jumps over the lazy dog")
                         << 0x414FA339u;
}

void TestUtils::crc32OfBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(quint32, crc);
    QCOMPARE(calculateCRC32(bytes), crc);
}

void TestUtils::crc32OfFileEqualsBytes_data()
{
    QTest::addColumn<int>("size");
    // Sizes straddle 4096 and 8192, so a chunked file read ends on a full, partial or one-byte
    // final chunk; the file CRC must equal the byte CRC every time.
    for (int size : {0, 1, 9, 4095, 4096, 4097, 8191, 8192, 8193, 10000})
        QTest::addRow("%d bytes", size) << size;
}

void TestUtils::crc32OfFileEqualsBytes()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("image.bin"));
    // Size 9 writes the check string, so the file overload is tied to the known value as well as
    // to the byte overload.
    const QByteArray bytes = size == 9 ? QByteArray("123456789") : patternBytes(size);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(size));
    file.close();
    const quint32 expected = calculateCRC32(bytes);
    QCOMPARE(calculateCRC32(path), expected);
    if (size == 9)
        QCOMPARE(expected, 0xCBF43926u);
    if (size == 0)
        QCOMPARE(expected, 0u);
}

void TestUtils::crc32OfMissingFileLogsAndGivesZero()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("missing.bin"));
    loggedMessages.clear();
    // The handler is swapped only around the two calls and restored before any QCOMPARE, because a
    // failing compare returns early and would otherwise leave the capture handler installed.
    const QtMessageHandler previous = qInstallMessageHandler(captureMessage);
    const quint32 crc = calculateCRC32(path);
    // A directory cannot be opened as a file either, so it gives 0 and the second logged message.
    const quint32 dirCrc = calculateCRC32(dir.path());
    qInstallMessageHandler(previous);
    QCOMPARE(crc, 0u);
    QCOMPARE(dirCrc, 0u);
    // A count of exactly two shows that each failed open logs once; only the first message's type,
    // category and text are checked.
    QCOMPARE(loggedMessages.size(), 2);
    QCOMPARE(loggedMessages.at(0).type, QtWarningMsg);
    QCOMPARE(loggedMessages.at(0).category, QStringLiteral("default"));
    QCOMPARE(loggedMessages.at(0).text, QStringLiteral("Cannot open file: \"%1\"").arg(path));
}

void TestUtils::stringToInt_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("number");
    // Only digits are kept, so signs and letters drop out, and the value accumulates in 32 bits.
    // 4294967296 wraps to 0 and 4294967295 to -1, and 99999999999 minus 23 times 2^32 is
    // 1215752191.
    QTest::newRow("minus sign skipped") << QStringLiteral("-5") << 5;
    QTest::newRow("letters skipped") << QStringLiteral("a1b2") << 12;
    QTest::newRow("no digits") << QStringLiteral("abc") << 0;
    QTest::newRow("empty") << QString() << 0;
    QTest::newRow("2^32 wraps to 0") << QStringLiteral("4294967296") << 0;
    QTest::newRow("2^32-1 is -1") << QStringLiteral("4294967295") << -1;
    QTest::newRow("eleven nines wrap") << QStringLiteral("99999999999") << 1215752191;
    QTest::newRow("int max") << QStringLiteral("2147483647") << intMax;
}

void TestUtils::stringToInt()
{
    QFETCH(QString, text);
    QFETCH(int, number);
    QCOMPARE(::stringToInt(text), number);
}

void TestUtils::smallHelpers()
{
    // Indexes 0 and 5 map to tags and 6 and -1 give an empty string. determineSetlistMode returns
    // 6 when no tag matches, and '[a]' shows that tags are case sensitive.
    QCOMPARE(modeToString(0), QStringLiteral("[Ableton] "));
    QCOMPARE(modeToString(5), QStringLiteral("[Bank] "));
    QCOMPARE(modeToString(6), QString());
    QCOMPARE(modeToString(-1), QString());

    QCOMPARE(determineSetlistMode(QStringLiteral("x [A] y")), 0);
    QCOMPARE(determineSetlistMode(QStringLiteral("[M]")), 4);
    QCOMPARE(determineSetlistMode(QStringLiteral("[B][R]")), 3); // "[R]" is tested before "[B]"
    QCOMPARE(determineSetlistMode(QStringLiteral("[a]")), 6);

    const QMap<int, QString> colors = getColorsToStringMap();
    // The map holds ten entries, and the entry for GREY reads UNKNOWN.
    QCOMPARE(colors.size(), 10);
    QCOMPARE(colors.value(BLACK), QStringLiteral("BLACK"));
    QCOMPARE(colors.value(GREY), QStringLiteral("UNKNOWN"));

    // Every '<' is removed, doubled ones too. convertMidiChunkToInt drops the separator and gives
    // 0 for a chunk with letters or one outside int range.
    QCOMPARE(removeMidiSysexSeparator(QStringLiteral("12<ab<<")), QStringLiteral("12ab"));
    QCOMPARE(convertMidiChunkToInt(QStringLiteral("-42<")), -42);
    QCOMPARE(convertMidiChunkToInt(QStringLiteral("4x<")), 0);
    QCOMPARE(convertMidiChunkToInt(QStringLiteral("99999999999<")), 0);
}

void TestUtils::padToPrint()
{
    pad p;
    // The literal %1 survives into the output, so padToPrint prints the name without substituting
    // arguments into it.
    p.name = QStringLiteral("%1 PAD");
    p.short_fct = 144;
    p.double_fct = -1;
    p.long_fct = 197;
    p.midiInNote[2] = message(60, 3, 100, 11, 1);
    p.color = 7;
    // The expected order is name, short, double and long functions, the four note messages
    // labelled Midi Note[k], the trigger and then the colour. Each message prints as note,
    // channel, value, cc and active, with the stored channel rather than the serialized one
    // higher.
    QCOMPARE(::padToPrint(p, true),
             QStringLiteral("%1 PAD 144 -1 197 Midi Note[0]0 1 0 9 0 Midi Note[1]0 1 0 9 0 "
                            "Midi Note[2]60 3 100 11 1 Midi Note[3]0 1 0 9 0 "
                            "Midi In Trig0 1 0 9 0 7"));
}

QTEST_GUILESS_MAIN(TestUtils)
#include "tst_utils.moc"
