/*
 * Tests the firmware package format that FileManager writes and reads: a 4-byte big-endian signed
 * manifest length, then the manifest JSON, then the raw image. Packages are built in two ways.
 * mergeFiles builds them from an image file and a manifest file. The container helpers build them
 * byte by byte, so malformed headers, lengths and manifests can go straight to unmergeFiles. Reads
 * are checked in both the FirmwarePackage form and the QByteArray form, and splitPackage must give
 * back bytes that merge again to the same file. Failure tests pin the exact debug line logged and
 * the user-facing reason string.
 */
#include "filemanager.h"
#include "filesizelimit.h"
#include "utils.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

namespace {

// Checked-in fixture packages multi.kbf and single.kbf are read from here; the directory prefix
// comes from the build.
const QString DATA_DIR = QStringLiteral(KESTIL_TEST_DATA_DIR "/files/package/");
// Address the single-image form reports for its only segment, as mergeThenReadSingleImage expects.
constexpr quint32 BOOT_ADDRESS = 0x08000000;

// Deterministic image whose byte i is (31·i + 7) mod 256, e.g. bytes 0, 1, 2 are 7, 38, 69.
// Because 31 is odd, no value repeats within 256 bytes, so a slice taken at a wrong offset of a
// short image never compares equal.
QByteArray testImage(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + 7) & 0xFF);
    return bytes;
}

// Lower-case hex SHA-256, the text form the manifests carry; rows that test case folding
// upper-case it.
QByteArray sha256Hex(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

// Builds a package by hand with the length field written as given rather than taken from the
// manifest, so rows can claim a length past the file end or a negative one. E.g. length 300 gives
// the header bytes 00 00 01 2C.
QByteArray container(qint32 manifestLength, const QByteArray &manifest, const QByteArray &image)
{
    char length[4];
    qToBigEndian(manifestLength, length);
    return QByteArray(length, 4) + manifest + image;
}

// Well-formed container whose header matches the manifest size.
QByteArray container(const QByteArray &manifest, const QByteArray &image)
{
    return container(qint32(manifest.size()), manifest, image);
}

// One manifest segment entry; address is a QJsonValue so rows can pass text, whole numbers or
// fractions.
QJsonObject segment(const QJsonValue &address, int size, const QString &name, const QByteArray &sha)
{
    return QJsonObject{
        {"address", address}, {"size", size}, {"name", name}, {"sha256", QString::fromLatin1(sha)}};
}

// Multi-segment manifest of type BIN_MULTI, version 5, in compact form so its bytes are stable.
QByteArray multiManifest(const QJsonArray &segments)
{
    return QJsonDocument(QJsonObject{{"type", "BIN_MULTI"}, {"version", 5}, {"segments", segments}})
        .toJson(QJsonDocument::Compact);
}

} // namespace

// Each private slot is one Qt test, and each _data slot feeds rows to the slot with the same stem.
class TestFileManagerPackage : public QObject
{
    Q_OBJECT

private:
    // Holds every file the tests write; QTemporaryDir removes it when the test object is
    // destroyed.
    QTemporaryDir dir;
    // Shared by writeFile and splitGivesBackMergeInputs so every generated name is unique across
    // tests and data rows.
    int counter = 0;
    // Writes content to a fresh file f<n>.<suffix> and returns its path. A failed or short write
    // aborts the whole run with qFatal rather than letting a test read a partial fixture.
    QString writeFile(const QByteArray &content, const QString &suffix = QStringLiteral("kbf"))
    {
        const QString path = dir.filePath(QStringLiteral("f%1.%2").arg(counter++).arg(suffix));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write test file");
        return path;
    }
    // Returns the file bytes, or an empty array if the file cannot be opened, so a missing output
    // never equals a non-empty expectation.
    static QByteArray readFile(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    void mergeThenReadSingleImage();
    void mergeThenReadSegmented();
    void manifestLengthHeader();
    void segmentSlicing();
    void fixturesRead();
    void validPackages_data();
    void validPackages();
    void segmentAddress_data();
    void segmentAddress();
    void failures_data();
    void failures();
    void failureReasons_data();
    void failureReasons();
    void byteArrayFormFailureLeavesArray();
    void mergeFailures();
    void mergeRefusesOutputEqualToInput();
    void mergeEmptyManifest();
    void compareCrc();
    void loadManifest();
    void splitGivesBackMergeInputs_data();
    void splitGivesBackMergeInputs();
    void splitRefusesBadPackage();
    void mergeOnFullDiskKeepsOldOutput();
};

// Round trip for the single-image form. The manifest carries the CRC-32 of the whole image, the
// merged file must equal container(manifest, image), and the read must give one segment at
// BOOT_ADDRESS with no SHA-256.
void TestFileManagerPackage::mergeThenReadSingleImage()
{
    const QByteArray image = testImage(1000);
    const QByteArray manifest =
        QStringLiteral("{\"type\": \"official\", \"version\": 7, \"crc\": %1}")
            .arg(calculateCRC32(image))
            .toUtf8();
    const QString imagePath = writeFile(image, "bin");
    const QString manifestPath = writeFile(manifest, "json");
    const QString output = dir.filePath("single.kbf");
    QVERIFY(FileManager::mergeFiles(imagePath, manifestPath, output));
    QCOMPARE(readFile(output), container(manifest, image));

    QJsonDocument document;
    FirmwarePackage package;
    QVERIFY(FileManager::unmergeFiles(output, document, package, false));
    QVERIFY(package.valid);
    QCOMPARE(package.version, 7);
    QCOMPARE(package.type, QStringLiteral("official"));
    QCOMPARE(package.segments.size(), 1);
    QCOMPARE(package.segments[0].address, BOOT_ADDRESS);
    QCOMPARE(package.segments[0].data, image);
    QVERIFY(package.segments[0].sha256.isEmpty());
    QCOMPARE(document, QJsonDocument::fromJson(manifest));

    // The byte-array form must replace the prior "old" contents with the image.
    QJsonDocument document2;
    QByteArray bytes("old");
    QVERIFY(FileManager::unmergeFiles(output, document2, bytes, false));
    QCOMPARE(bytes, image);
}

// Cuts a 100-byte image into segments of 40 + 50 + 10 bytes, with addresses given as hex text, hex
// text and a plain number; 134348800 is 0x08020000. The last sha256 is upper-cased to show that
// case is ignored.
void TestFileManagerPackage::mergeThenReadSegmented()
{
    const QByteArray image = testImage(100);
    const QByteArray a = image.left(40), b = image.mid(40, 50), c = image.mid(90, 10);
    const QByteArray manifest =
        multiManifest({segment("0x08000000", 40, "boot", sha256Hex(a)),
                       segment("0x08010000", 50, "app", sha256Hex(b)),
                       segment(134348800, 10, "data", sha256Hex(c).toUpper())});
    const QString output = dir.filePath("multi.kbf");
    QVERIFY(FileManager::mergeFiles(writeFile(image, "bin"), writeFile(manifest, "json"), output));

    QJsonDocument document;
    FirmwarePackage package;
    QVERIFY(FileManager::unmergeFiles(output, document, package, false));
    QVERIFY(package.valid);
    QCOMPARE(package.version, 5);
    QCOMPARE(package.type, QStringLiteral("BIN_MULTI"));
    QCOMPARE(package.segments.size(), 3);
    QCOMPARE(package.segments[0].address, 0x08000000u);
    QCOMPARE(package.segments[1].address, 0x08010000u);
    QCOMPARE(package.segments[2].address, 0x08020000u);
    QCOMPARE(package.segments[0].data, a);
    QCOMPARE(package.segments[1].data, b);
    QCOMPARE(package.segments[2].data, c);
    QCOMPARE(package.segments[1].name, QStringLiteral("app"));
    // The stored sha256 is the raw 32-byte digest, not the hex text from the manifest.
    QCOMPARE(package.segments[2].sha256, QCryptographicHash::hash(c, QCryptographicHash::Sha256));
    // 40 + 50 + 10 = 100, the whole image.
    QCOMPARE(package.totalSize(), 100);

    QJsonDocument document2;
    QByteArray bytes;
    // For a segmented package the byte-array form yields only the first segment.
    QVERIFY(FileManager::unmergeFiles(output, document2, bytes, false));
    QCOMPARE(bytes, a);
}

// A 300-byte manifest must give the header 0x0000012C (300), then the manifest, then the 3 image
// bytes, for 307 bytes in all.
void TestFileManagerPackage::manifestLengthHeader()
{
    const QByteArray manifest(300, ' ');
    const QString output = dir.filePath("header.kbf");
    QVERIFY(FileManager::mergeFiles(writeFile("img", "bin"), writeFile(manifest, "json"), output));
    const QByteArray bytes = readFile(output);
    QCOMPARE(bytes.left(4), QByteArray::fromHex("0000012C"));
    QCOMPARE(bytes.size(), 4 + 300 + 3);
    QCOMPARE(bytes.right(3), QByteArray("img"));
}

// Segments are sliced one after another by size: a takes bytes 0..15 and b takes bytes 16..23. The
// last 6 of the 30 bytes belong to no segment, yet the package is still valid.
void TestFileManagerPackage::segmentSlicing()
{
    const QByteArray image = testImage(30);
    const QByteArray manifest =
        multiManifest({segment("0x08000000", 16, "a", sha256Hex(image.left(16))),
                       segment("0x08004000", 8, "b", sha256Hex(image.mid(16, 8)))});
    QJsonDocument document;
    FirmwarePackage package;
    QVERIFY(
        FileManager::unmergeFiles(writeFile(container(manifest, image)), document, package, false));
    QVERIFY(package.valid);
    QCOMPARE(package.segments.size(), 2);
    QCOMPARE(package.segments[0].data, image.left(16));
    QCOMPARE(package.segments[1].data, image.mid(16, 8));
}

// Reads fixture packages from the data directory. The image is found by skipping the 4-byte header
// plus the length it holds, and the two segments together must equal the image's first 48 bytes.
void TestFileManagerPackage::fixturesRead()
{
    QJsonDocument document;
    FirmwarePackage multi;
    QVERIFY(FileManager::unmergeFiles(DATA_DIR + "multi.kbf", document, multi, false));
    QVERIFY(multi.valid);
    QCOMPARE(multi.version, 12);
    QCOMPARE(multi.segments.size(), 2);
    QCOMPARE(multi.segments[0].address, 0x08000000u);
    QCOMPARE(multi.segments[1].address, 0x08008000u);
    const QByteArray file = readFile(DATA_DIR + "multi.kbf");
    const QByteArray image = file.mid(4 + qFromBigEndian<qint32>(file.constData()));
    QCOMPARE(multi.segments[0].data + multi.segments[1].data, image.left(48));

    FirmwarePackage single;
    QVERIFY(FileManager::unmergeFiles(DATA_DIR + "single.kbf", document, single, false));
    QVERIFY(single.valid);
    QCOMPARE(single.version, 3);
    QCOMPARE(calculateCRC32(single.segments[0].data), 2498038709u);
}

// Packages that unmergeFiles must accept, each with the number of segments it should report.
void TestFileManagerPackage::validPackages_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("segments");

    const QByteArray image = testImage(64);
    const quint32 crc = calculateCRC32(image);
    QTest::newRow("no type") << QByteArray("{\"crc\": ") + QByteArray::number(crc) + "}" << image
                             << 1;
    // Type matching is case-sensitive, so bin_multi falls back to the single-image path and its
    // crc.
    QTest::newRow("lower-case bin_multi is single")
        << QByteArray("{\"type\":\"bin_multi\",\"crc\":") + QByteArray::number(crc) + "}" << image
        << 1;
    // A fractional crc is truncated, so crc.75 still matches.
    QTest::newRow("crc fraction cut")
        << QByteArray("{\"crc\": ") + QByteArray::number(crc) + ".75}" << image << 1;
    // crc − 2^32 is negative but equal to crc modulo 2^32, and it is accepted.
    QTest::newRow("crc taken modulo 2^32")
        << QByteArray("{\"crc\": ") + QByteArray::number(qint64(crc) - 4294967296LL) + "}" << image
        << 1;
    // With no crc key, an empty image passes.
    QTest::newRow("empty image without crc") << QByteArray("{}") << QByteArray() << 1;
    // BIN_MULTI with no segments key, or with an empty array, is valid and reports zero segments.
    QTest::newRow("segments absent") << QByteArray("{\"type\":\"BIN_MULTI\"}") << image << 0;
    QTest::newRow("segments empty")
        << QByteArray("{\"type\":\"BIN_MULTI\",\"segments\":[]}") << image << 0;
    // Size 64 on a 64-byte image: reaching exactly the end is allowed.
    QTest::newRow("segment ends at image end")
        << multiManifest({segment("0", 64, "all", sha256Hex(image))}) << image << 1;
    QTest::newRow("upper-case sha256")
        << multiManifest({segment("0", 10, "s", sha256Hex(image.left(10)).toUpper())}) << image
        << 1;
    // Size 0 is allowed when its sha256 is that of no bytes.
    QTest::newRow("empty segment")
        << multiManifest({segment("0", 0, "s", sha256Hex({}))}) << image << 1;
}

// Each row is read twice from separate files. The FirmwarePackage form comes first, then the
// byte-array form, which must return the first segment's data. When there are no segments it must
// return an empty array in place of "old".
void TestFileManagerPackage::validPackages()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, image);
    QFETCH(int, segments);

    QJsonDocument document;
    FirmwarePackage package;
    QVERIFY(
        FileManager::unmergeFiles(writeFile(container(manifest, image)), document, package, false));
    QVERIFY(package.valid);
    QCOMPARE(package.segments.size(), segments);

    QJsonDocument document2;
    QByteArray bytes("old");
    QVERIFY(
        FileManager::unmergeFiles(writeFile(container(manifest, image)), document2, bytes, false));
    if (segments == 0)
        QVERIFY(bytes.isEmpty());
    else
        QCOMPARE(bytes, package.segments[0].data);
}

// Address forms that must parse. Text uses C-style base detection after optional leading white
// space and one plus sign: 0x or 0X means hex, a leading 0 means octal (010 is 8), anything else
// is decimal. Numbers must be whole and fit in 32 unsigned bits; 4294967295.0 is 0xFFFFFFFF.
void TestFileManagerPackage::segmentAddress_data()
{
    QTest::addColumn<QJsonValue>("address");
    QTest::addColumn<quint32>("expected");

    QTest::newRow("hex text") << QJsonValue("0x08000000") << 0x08000000u;
    QTest::newRow("upper X") << QJsonValue("0X1f") << 0x1Fu;
    // 134217728 = 0x08000000.
    QTest::newRow("decimal text") << QJsonValue("134217728") << 0x08000000u;
    QTest::newRow("octal text") << QJsonValue("010") << 8u;
    QTest::newRow("zero text") << QJsonValue("0") << 0u;
    QTest::newRow("largest text") << QJsonValue("0xFFFFFFFF") << 0xFFFFFFFFu;
    QTest::newRow("leading blank") << QJsonValue(" 0x08000000") << 0x08000000u;
    QTest::newRow("plus sign") << QJsonValue("+134217728") << 0x08000000u;
    QTest::newRow("white space and plus before octal") << QJsonValue("\t\n +010") << 8u;
    QTest::newRow("plus before largest hex") << QJsonValue("+0xFFFFFFFF") << 0xFFFFFFFFu;
    QTest::newRow("number") << QJsonValue(134217728) << 0x08000000u;
    QTest::newRow("number above signed range") << QJsonValue(4294967295.0) << 0xFFFFFFFFu;
}

// Wraps the row's address in a one-segment manifest over an 8-byte image; only the parsed address
// is checked.
void TestFileManagerPackage::segmentAddress()
{
    QFETCH(QJsonValue, address);
    QFETCH(quint32, expected);

    const QByteArray image = testImage(8);
    const QByteArray manifest = multiManifest({segment(address, 8, "s", sha256Hex(image))});
    QJsonDocument document;
    FirmwarePackage package;
    QVERIFY(
        FileManager::unmergeFiles(writeFile(container(manifest, image)), document, package, false));
    QCOMPARE(package.segments.size(), 1);
    QCOMPARE(package.segments[0].address, expected);
}

// Packages that unmergeFiles must refuse. Each row gives a regular expression for the one debug
// line expected, and whether the manifest document is filled in before the failure.
void TestFileManagerPackage::failures_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("log"); // a regular expression for the one log line
    QTest::addColumn<bool>("manifestFilled");

    const QByteArray image = testImage(30);
    const QByteArray okSha = sha256Hex(image.left(16));
    const QString parseFailed = QStringLiteral("^Failed to parse manifest JSON in \".*\\.kbf\"$");

    // Two bytes cannot hold the 4-byte length field.
    QTest::newRow("shorter than the length field") << QByteArray("\0\0", 2) << parseFailed << false;
    QTest::newRow("zero-length manifest") << container(QByteArray(), image) << parseFailed << false;
    QTest::newRow("manifest not JSON") << container("{nope", image) << parseFailed << false;
    // Valid JSON that is not an object: the document is set, but the package is refused.
    QTest::newRow("manifest an array") << container("[1]", image) << parseFailed << true;
    // The rest of the file parses as a manifest and the empty image matches crc 0: still refused.
    QTest::newRow("length past end of file")
        << container(100, "{\"crc\": 0}", QByteArray()) << parseFailed << false;
    // A negative length is refused with the same parse message as a length past the end.
    QTest::newRow("negative length")
        << container(-4, "{\"crc\": 0}", QByteArray()) << parseFailed << false;
    QTest::newRow("address above 32 bits")
        << container(multiManifest({segment("0x1FFFFFFFF", 16, "a", okSha)}), image)
        << "^Invalid segment address: \"0x1FFFFFFFF\"$" << true;
    QTest::newRow("address not a number")
        << container(multiManifest({segment("0x08zz", 16, "a", okSha)}), image)
        << "^Invalid segment address: \"0x08zz\"$" << true;
    QTest::newRow("address with sign")
        << container(multiManifest({segment("-1", 16, "a", okSha)}), image)
        << "^Invalid segment address: \"-1\"$" << true;
    QTest::newRow("address hex without 0x reads as octal, which has no 8")
        << container(multiManifest({segment("08000000", 16, "a", okSha)}), image)
        << "^Invalid segment address: \"08000000\"$" << true;
    QTest::newRow("address hex digit in decimal")
        << container(multiManifest({segment("1a", 16, "a", okSha)}), image)
        << "^Invalid segment address: \"1a\"$" << true;
    QTest::newRow("address minus after blank")
        << container(multiManifest({segment(" -1", 16, "a", okSha)}), image)
        << "^Invalid segment address: \" -1\"$" << true;
    // Blanks are accepted only before the sign, never after it, and trailing blanks are refused as
    // well.
    QTest::newRow("address blank after plus")
        << container(multiManifest({segment("+ 1", 16, "a", okSha)}), image)
        << "^Invalid segment address: \"\\+ 1\"$" << true;
    QTest::newRow("address plus alone")
        << container(multiManifest({segment(" +", 16, "a", okSha)}), image)
        << "^Invalid segment address: \" \\+\"$" << true;
    QTest::newRow("address trailing blank")
        << container(multiManifest({segment("0x10 ", 16, "a", okSha)}), image)
        << "^Invalid segment address: \"0x10 \"$" << true;
    QTest::newRow("address plus, above 32 bits")
        << container(multiManifest({segment("+0x100000000", 16, "a", okSha)}), image)
        << "^Invalid segment address: \"\\+0x100000000\"$" << true;
    QTest::newRow("address bare 0x")
        << container(multiManifest({segment("0x", 16, "a", okSha)}), image)
        << "^Invalid segment address: \"0x\"$" << true;
    QTest::newRow("address fraction")
        << container(multiManifest({segment(1.5, 16, "a", okSha)}), image)
        << "^Invalid segment address: \"1.5\"$" << true;
    QTest::newRow("address negative number")
        << container(multiManifest({segment(-1, 16, "a", okSha)}), image)
        << "^Invalid segment address: \"-1\"$" << true;
    // 2^32 is one past the 32-bit range; the log prints the value without a fraction.
    QTest::newRow("address above 32-bit number")
        << container(multiManifest({segment(4294967296.0, 16, "a", okSha)}), image)
        << "^Invalid segment address: \"4294967296\"$" << true;
    QTest::newRow("address empty text")
        << container(multiManifest({segment("", 16, "a", okSha)}), image)
        << "^Invalid segment address: \"\"$" << true;
    // A missing address and a non-object entry both log the placeholder text (missing).
    QTest::newRow("address missing")
        << container(
               multiManifest({QJsonObject{{"size", 16}, {"sha256", QString::fromLatin1(okSha)}}}),
               image)
        << "^Invalid segment address: \"\\(missing\\)\"$" << true;
    QTest::newRow("segment not an object")
        << container(multiManifest({7}), image) << "^Invalid segment address: \"\\(missing\\)\"$"
        << true;
    // The first segment is valid, so the log names the second segment's size, −8.
    QTest::newRow("negative size")
        << container(multiManifest({segment("0", 16, "a", okSha),
                                    segment("0", -8, "b", sha256Hex(image.mid(8)))}),
                     image)
        << "^Invalid segment size: -8$" << true;
    // 16 + 15 = 31 bytes, one past the 30-byte image. The log counts segments from 0, so it names
    // Segment 1.
    QTest::newRow("one byte past the end")
        << container(multiManifest({segment("0", 16, "a", okSha), segment("0", 15, "b", okSha)}),
                     image)
        << "^Segment 1 exceeds blob size$" << true;
    QTest::newRow("sha256 mismatch")
        << container(multiManifest({segment("0", 16, "boot", sha256Hex(image.left(15)))}), image)
        << "^SHA256 mismatch for segment \"boot\"$" << true;
    // An absent sha256 key counts as a mismatch rather than a skipped check.
    QTest::newRow("sha256 missing")
        << container(
               multiManifest({QJsonObject{{"address", "0"}, {"size", 16}, {"name", "nosha"}}}),
               image)
        << "^SHA256 mismatch for segment \"nosha\"$" << true;
    // version 9 lets failures() check that fields read before the CRC check survive the failure.
    QTest::newRow("crc mismatch")
        << container("{\"crc\": 1, \"version\": 9}", image)
        << QStringLiteral("^CRC32 mismatch: expected 1 got %1$").arg(calculateCRC32(image)) << true;
}

// The expected debug line must be logged during the read, the package must be left invalid, and
// for the crc mismatch row the version read earlier must remain.
void TestFileManagerPackage::failures()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, log);
    QFETCH(bool, manifestFilled);

    const QString path = writeFile(file);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(log));
    QJsonDocument document;
    FirmwarePackage package;
    QVERIFY(!FileManager::unmergeFiles(path, document, package, false));
    QVERIFY(!package.valid);
    // manifestFilled says whether the manifest JSON was parsed into document before the failure.
    QCOMPARE(!document.isNull(), manifestFilled);
    if (QTest::currentDataTag() == QLatin1String("crc mismatch"))
        QCOMPARE(package.version, 9);
}

// User-facing reasons returned through the optional error pointer. Segment numbers here count from
// 1, unlike the debug log.
void TestFileManagerPackage::failureReasons_data()
{
    QTest::addColumn<QByteArray>("file"); // empty: no file at all
    QTest::addColumn<QString>("reason");

    const QByteArray image = testImage(30);
    const QByteArray okSha = sha256Hex(image.left(16));
    QTest::newRow("no file") << QByteArray() << "The file cannot be opened.";
    QTest::newRow("manifest not JSON")
        << container("{nope", image)
        << "It is not a Kestil firmware package: its manifest cannot be read.";
    QTest::newRow("length past end of file")
        << container(100, "{\"crc\": 0}", QByteArray())
        << "It is not a Kestil firmware package: its manifest cannot be read.";
    QTest::newRow("crc mismatch")
        << container("{\"crc\": 1}", image)
        << "The firmware image is damaged: its CRC-32 does not match the manifest.";
    // The reason names the address although the second sha256 is empty, so that segment's address
    // is judged before its hash.
    QTest::newRow("second segment's address")
        << container(multiManifest({segment("0", 16, "a", okSha), segment("0x08zz", 1, "b", "")}),
                     image)
        << "Segment 2 of the manifest has an invalid address.";
    QTest::newRow("negative size")
        << container(multiManifest({segment("0", -8, "a", okSha)}), image)
        << "Segment 1 of the manifest has an invalid size.";
    QTest::newRow("one byte past the end")
        << container(multiManifest({segment("0", 16, "a", okSha), segment("0", 15, "b", okSha)}),
                     image)
        << "Segment 2 reaches past the end of the file.";
    QTest::newRow("sha256 mismatch")
        << container(multiManifest({segment("0", 16, "boot", sha256Hex(image.left(15)))}), image)
        << "Segment 1 is damaged: its SHA-256 does not match the manifest.";
}

// error starts as "untouched" so the test proves it is overwritten. An empty row never writes a
// file, so its path does not exist.
void TestFileManagerPackage::failureReasons()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);

    const QString path =
        file.isEmpty() ? dir.filePath(QStringLiteral("absent.kbf")) : writeFile(file);
    // Matches any debug line; only the reason string is under test here.
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(".")));
    QJsonDocument document;
    FirmwarePackage package;
    QString error = QStringLiteral("untouched");
    QVERIFY(!FileManager::unmergeFiles(path, document, package, false, &error));
    QCOMPARE(error, reason);

    // The image form gives the same reason.
    QByteArray bytes;
    QString imageError;
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression(QStringLiteral(".")));
    QVERIFY(!FileManager::unmergeFiles(path, document, bytes, false, &imageError));
    QCOMPARE(imageError, reason);
}

// A failing byte-array read must not touch the caller's array; here the 1-byte image "x" does not
// match crc 5. A missing file must also leave the package invalid.
void TestFileManagerPackage::byteArrayFormFailureLeavesArray()
{
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^CRC32 mismatch"));
    QJsonDocument document;
    QByteArray bytes("unchanged");
    QVERIFY(!FileManager::unmergeFiles(writeFile(container("{\"crc\": 5}", "x")), document, bytes,
                                       false));
    QCOMPARE(bytes, QByteArray("unchanged"));

    const QString missing = dir.filePath("missing.kbf");
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable("Failed to open merged file for reading: \"" + missing + "\""));
    FirmwarePackage package;
    QVERIFY(!FileManager::unmergeFiles(missing, document, package, false));
    QVERIFY(!package.valid);
}

// mergeFiles must fail on a missing image, a missing manifest or an output folder that does not
// exist. It must create no output, and it must leave an existing output as it was.
void TestFileManagerPackage::mergeFailures()
{
    const QString image = writeFile("img", "bin");
    const QString manifest = writeFile("{}", "json");
    const QString missing = dir.filePath("missing");
    const QString output = dir.filePath("out.kbf");

    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable("Failed to open binary file for reading: \"" + missing + "\""));
    QVERIFY(!FileManager::mergeFiles(missing, manifest, output));
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable("Failed to open JSON file for reading: \"" + missing + "\""));
    QVERIFY(!FileManager::mergeFiles(image, missing, output));
    QVERIFY(!QFile::exists(output));

    const QString unwritable = dir.filePath("no/such/folder/out.kbf");
    QTest::ignoreMessage(
        QtDebugMsg, qPrintable("Failed to open output file for writing: \"" + unwritable + "\""));
    QVERIFY(!FileManager::mergeFiles(image, manifest, unwritable));

    // A failed merge leaves an existing output untouched.
    const QString existing = writeFile("previous", "kbf");
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable("Failed to open JSON file for reading: \"" + missing + "\""));
    QVERIFY(!FileManager::mergeFiles(image, missing, existing));
    QCOMPARE(readFile(existing), QByteArray("previous"));
}

// Writing onto an input is refused and the input left unchanged. The check must also catch the
// manifest path spelled with /./ in it.
void TestFileManagerPackage::mergeRefusesOutputEqualToInput()
{
    const QByteArray imageBytes = testImage(50);
    const QString image = writeFile(imageBytes, "bin");
    const QString manifest = writeFile("{\"crc\": 0}", "json");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Output file is one of the input files:"));
    QVERIFY(!FileManager::mergeFiles(image, manifest, image));
    QCOMPARE(readFile(image), imageBytes);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Output file is one of the input files:"));
    QVERIFY(!FileManager::mergeFiles(image, manifest,
                                     dir.path() + "/./" + QFileInfo(manifest).fileName()));
    QCOMPARE(readFile(manifest), QByteArray("{\"crc\": 0}"));
}

// An empty manifest file still merges, giving a zero length header before abc, but such a package
// cannot be read back.
void TestFileManagerPackage::mergeEmptyManifest()
{
    const QString output = dir.filePath("empty-manifest.kbf");
    QVERIFY(FileManager::mergeFiles(writeFile("abc", "bin"), writeFile("", "json"), output));
    QCOMPARE(readFile(output), QByteArray("\0\0\0\0abc", 7));
    QTest::ignoreMessage(QtDebugMsg,
                         qPrintable("Failed to parse manifest JSON in \"" + output + "\""));
    QJsonDocument document;
    FirmwarePackage package;
    QVERIFY(!FileManager::unmergeFiles(output, document, package, false));
}

// A matching crc passes and one that differs by 1 fails. An object without crc passes for an empty
// image, while a null document or an array document fails.
void TestFileManagerPackage::compareCrc()
{
    const QByteArray bytes("123456789");
    QVERIFY(FileManager::compareBinaryCRCWithManifest(
        QJsonDocument(QJsonObject{{"crc", qint64(0xCBF43926)}}), bytes));
    QVERIFY(!FileManager::compareBinaryCRCWithManifest(
        QJsonDocument(QJsonObject{{"crc", qint64(0xCBF43927)}}), bytes));
    QVERIFY(FileManager::compareBinaryCRCWithManifest(QJsonDocument(QJsonObject{}), QByteArray()));
    QVERIFY(!FileManager::compareBinaryCRCWithManifest(QJsonDocument(), QByteArray()));
    QVERIFY(!FileManager::compareBinaryCRCWithManifest(QJsonDocument(QJsonArray{0}), QByteArray()));
}

// loadManifest returns the parsed document. When the file is missing or is not valid JSON, it logs
// a debug line and returns a null document.
void TestFileManagerPackage::loadManifest()
{
    const QJsonDocument document = FileManager::loadManifest(writeFile("{\"version\": 4}", "json"));
    QCOMPARE(document.object().value("version").toInt(), 4);

    const QString missing = dir.filePath("missing.json");
    QTest::ignoreMessage(QtDebugMsg, qPrintable("Failed to open file: \"" + missing + "\""));
    QVERIFY(FileManager::loadManifest(missing).isNull());

    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Error parsing JSON: \".+\"$"));
    QVERIFY(FileManager::loadManifest(writeFile("{\"version\": ", "json")).isNull());
}

// Manifest text must come back byte for byte, spacing included, and image bytes beyond the last
// segment must survive: 120 bytes against 40 + 60 leaves 20.
void TestFileManagerPackage::splitGivesBackMergeInputs_data()
{
    QTest::addColumn<QByteArray>("manifest");
    QTest::addColumn<QByteArray>("image");
    const QByteArray single = testImage(700);
    QTest::newRow("single image, manifest spaced as typed")
        << QByteArray("{ \"version\" : 3,\n  \"crc\": ") +
               QByteArray::number(calculateCRC32(single)) + "  }\n"
        << single;
    const QByteArray multi = testImage(120);
    const QByteArray segments =
        multiManifest({segment("0x08000000", 40, "boot", sha256Hex(multi.left(40))),
                       segment("0x08010000", 60, "app", sha256Hex(multi.mid(40, 60)))});
    QTest::newRow("two segments and 20 bytes past the last") << segments << multi;
    QTest::newRow("two segments, nothing past") << segments << multi.left(100);
}

// What a split gives back, merged again, is the package it came from.
void TestFileManagerPackage::splitGivesBackMergeInputs()
{
    QFETCH(QByteArray, manifest);
    QFETCH(QByteArray, image);
    const QByteArray package = container(manifest, image);
    QByteArray gotManifest("old");
    QByteArray gotImage("old");
    // Both outputs start as "old" so the test proves they are replaced.
    QVERIFY(FileManager::splitPackage(writeFile(package), gotManifest, gotImage));
    QCOMPARE(gotManifest, manifest);
    QCOMPARE(gotImage, image);

    // Uses the shared counter so the name cannot clash with any file from writeFile.
    const QString merged = dir.filePath(QStringLiteral("again%1.kbf").arg(counter++));
    QVERIFY(FileManager::mergeFiles(writeFile(gotImage, "bin"), writeFile(gotManifest, "json"),
                                    merged));
    // Merging the split parts must give back the identical file.
    QCOMPARE(readFile(merged), package);
}

void TestFileManagerPackage::splitRefusesBadPackage()
{
    const QByteArray image = testImage(64);
    // XOR with 1 flips the lowest bit, so the crc is certain to mismatch.
    const QByteArray manifest = "{\"crc\": " + QByteArray::number(calculateCRC32(image) ^ 1) + "}";
    QByteArray gotManifest("old");
    QByteArray gotImage("old");
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^CRC32 mismatch"));
    QVERIFY(
        !FileManager::splitPackage(writeFile(container(manifest, image)), gotManifest, gotImage));
    // A refused split leaves both outputs as they were.
    QCOMPARE(gotManifest, QByteArray("old"));
    QCOMPARE(gotImage, QByteArray("old"));
}

// A write cut short must not replace the old package with a truncated one.
void TestFileManagerPackage::mergeOnFullDiskKeepsOldOutput()
{
    const QString image = writeFile(testImage(200), "bin");
    const QString manifest = writeFile("{\"crc\": 0}", "json");
    const QString output = writeFile("the old package");
    bool merged = true;
    {
        FileSizeLimit limit(64);
        merged = FileManager::mergeFiles(image, manifest, output);
    }
    QVERIFY(!merged);
    // The previous output must survive byte for byte.
    QCOMPARE(readFile(output), QByteArray("the old package"));
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestFileManagerPackage)
#include "tst_filemanager_package.moc"
