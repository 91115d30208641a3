// The firmware package file: manifest length, JSON manifest and image in one file.
#include "filemanager.h"
#include "utils.h"

#include <QCryptographicHash>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonValue>
#include <QPair>
#include <QSaveFile>
#include <QtEndian>

#include <cmath>
#include <limits>

namespace {

// The length field before the manifest: four bytes, big-endian, read as a signed 32-bit number.
constexpr qsizetype MANIFEST_LENGTH_SIZE = 4;
// Any package whose type is not SEGMENTED_TYPE becomes a single segment at this address.
constexpr quint32 SINGLE_IMAGE_ADDRESS = 0x08000000;
// Only this exact type string takes the segmented path; a missing or different type is read as a
// single image.
const QString SEGMENTED_TYPE = QStringLiteral("BIN_MULTI");

// The manifest's "crc": the number with its fraction cut, reduced to its low 32 bits.
quint32 manifestCrc(const QJsonObject &manifest)
{
    // Non-numbers read as 0. Examples: 4294967297 gives 1, -1 gives a fmod of -1 plus 2^32 =
    // 4294967295, and 123.9 gives 123.
    const double number = manifest.value(QStringLiteral("crc")).toDouble(0);
    if (!std::isfinite(number))
        return 0;
    constexpr double modulus = 4294967296.0;
    double low = std::fmod(std::trunc(number), modulus);
    if (low < 0)
        low += modulus;
    return static_cast<quint32>(low);
}

// White space as C's isspace() knows it in the "C" locale.
bool isCSpace(QChar c)
{
    // The range from tab to carriage return covers tab, line feed, vertical tab, form feed and
    // carriage return.
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

// A segment address: a C-style number text (leading white space and a plus sign allowed, then
// 0x hexadecimal, leading 0 octal, else decimal) or a JSON whole number, in 0..0xFFFFFFFF either
// way. Anything else is refused rather than read as 0, which would flash the segment at address
// 0; so is a minus sign, which C would wrap around to a high address.
bool parseAddress(const QJsonValue &value, quint32 &address, QString &shown)
{
    if (value.isString()) {
        const QString text = value.toString();
        shown = text;
        int base = 10;
        QStringView digits(text);
        while (!digits.isEmpty() && isCSpace(digits.front()))
            digits = digits.mid(1);
        if (digits.startsWith(QLatin1Char('+')))
            digits = digits.mid(1);
        // The prefix is case-insensitive, so "0X1F" is 31; "0x" with nothing after it leaves no
        // digits and is refused.
        if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
            base = 16;
            digits = digits.mid(2);
        } else if (digits.size() > 1 && digits.front() == QLatin1Char('0')) {
            base = 8;
            digits = digits.mid(1);
        }
        if (digits.isEmpty())
            return false;
        quint64 number = 0;
        for (const QChar c : digits) {
            const char16_t u = c.unicode();
            int digit = -1;
            if (u >= '0' && u <= '9')
                digit = u - '0';
            else if (u >= 'a' && u <= 'f')
                digit = u - 'a' + 10;
            else if (u >= 'A' && u <= 'F')
                digit = u - 'A' + 10;
            // A digit too large for the base, or any other character including trailing white
            // space, refuses the text: "09" fails as octal.
            if (digit < 0 || digit >= base)
                return false;
            number = number * base + digit;
            // The value is checked after each digit, so the quint64 never overflows: anything up
            // to 0xFFFFFFFF times 16 plus 15 still fits. "0x100000000" fails on its last digit.
            if (number > std::numeric_limits<quint32>::max())
                return false;
        }
        address = static_cast<quint32>(number);
        return true;
    }
    if (value.isDouble()) {
        const double number = value.toDouble();
        // Seventeen significant digits show the double exactly in the log.
        shown = QString::number(number, 'g', 17);
        // 1.5, -1 and 4294967296 are refused; 4294967295 is accepted.
        if (!std::isfinite(number) || std::trunc(number) != number || number < 0 ||
            number > std::numeric_limits<quint32>::max())
            return false;
        address = static_cast<quint32>(number);
        return true;
    }
    // Other types are shown as "(missing)" or as compact JSON inside an array, so true shows as
    // "[true]".
    shown =
        value.isUndefined()
            ? QStringLiteral("(missing)")
            : QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
    return false;
}

// Reasons for the user, one per check that can refuse a package.
const QString REASON_UNREADABLE = QStringLiteral("The file cannot be opened.");
const QString REASON_NO_MANIFEST =
    QStringLiteral("It is not a Kestil firmware package: its manifest cannot be read.");
const QString REASON_CRC =
    QStringLiteral("The firmware image is damaged: its CRC-32 does not match the manifest.");
const QString REASON_ADDRESS = QStringLiteral("Segment %1 of the manifest has an invalid address.");
const QString REASON_SIZE = QStringLiteral("Segment %1 of the manifest has an invalid size.");
const QString REASON_PAST_END = QStringLiteral("Segment %1 reaches past the end of the file.");
const QString REASON_SHA =
    QStringLiteral("Segment %1 is damaged: its SHA-256 does not match the manifest.");

// Sets the reason when a pointer is given and returns false, so each check can refuse in one
// return.
bool refuse(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

// Reads and checks a package file; the caller's document and package receive what was read,
// and rawParts, when given, the manifest's own bytes and the whole image after it.
bool readPackage(const QString &path, QJsonDocument &manifest, FirmwarePackage &package,
                 QString *error, QPair<QByteArray, QByteArray> *rawParts = nullptr)
{
    package.valid = false;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qDebug() << "Failed to open merged file for reading:" << path;
        return refuse(error, REASON_UNREADABLE);
    }
    // The whole file is read into memory before any check runs.
    const QByteArray content = file.readAll();
    file.close();

    // A length past the end of the file must not let a shorter rest pass as the manifest.
    const qsizetype available = content.size() - MANIFEST_LENGTH_SIZE;
    // The bytes 00 00 01 00 give 256. A file under four bytes gives -1, and a first byte of 0x80
    // or more reads as negative; both are refused.
    const qint32 manifestLength = available >= 0 ? qFromBigEndian<qint32>(content.constData()) : -1;
    if (manifestLength < 0 || manifestLength > available) {
        qDebug() << "Failed to parse manifest JSON in" << path;
        return refuse(error, REASON_NO_MANIFEST);
    }
    manifest = QJsonDocument::fromJson(content.mid(MANIFEST_LENGTH_SIZE, manifestLength));
    // The image is every byte after the manifest and may be empty.
    const QByteArray image = content.mid(MANIFEST_LENGTH_SIZE + manifestLength);
    // rawParts is filled before the manifest is parsed, but splitPackage only uses it when
    // readPackage returns true.
    if (rawParts)
        *rawParts = {content.mid(MANIFEST_LENGTH_SIZE, manifestLength), image};

    if (manifest.isEmpty() || !manifest.isObject()) {
        qDebug() << "Failed to parse manifest JSON in" << path;
        return refuse(error, REASON_NO_MANIFEST);
    }
    const QJsonObject object = manifest.object();
    package.version = object.value(QStringLiteral("version")).toInt(0);
    package.type = object.value(QStringLiteral("type")).toString();

    if (package.type != SEGMENTED_TYPE) {
        const quint32 expected = manifestCrc(object);
        // The CRC covers the whole image after the manifest.
        const quint32 computed = calculateCRC32(image);
        if (expected != computed) {
            qDebug() << "CRC32 mismatch: expected" << expected << "got" << computed;
            return refuse(error, REASON_CRC);
        }
        FirmwareSegment segment;
        segment.address = SINGLE_IMAGE_ADDRESS;
        segment.data = image;
        package.segments.append(segment);
        package.valid = true;
        return true;
    }

    const QJsonArray segments = object.value(QStringLiteral("segments")).toArray();
    // Segments are consecutive slices of the image in manifest order, the first at offset 0. Bytes
    // after the last segment belong to no segment and are not hashed.
    qint64 offset = 0;
    for (int i = 0; i < segments.size(); ++i) {
        const QJsonObject segmentObject = segments.at(i).toObject();
        FirmwareSegment segment;
        QString shownAddress;
        if (!parseAddress(segmentObject.value(QStringLiteral("address")), segment.address,
                          shownAddress)) {
            qDebug() << "Invalid segment address:" << shownAddress;
            return refuse(error, REASON_ADDRESS.arg(i + 1));
        }
        // A missing, fractional or non-number size reads as 0, giving an empty segment whose hash
        // must still match.
        const qint64 size = segmentObject.value(QStringLiteral("size")).toInt(0);
        // A negative size would make the slice take the rest and the offset run backwards.
        if (size < 0) {
            qDebug() << "Invalid segment size:" << size;
            return refuse(error, REASON_SIZE.arg(i + 1));
        }
        // Example: a 100-byte image with segment sizes 60 and 50 refuses segment 2, because 60 +
        // 50 > 100.
        if (offset + size > image.size()) {
            qDebug() << "Segment" << i << "exceeds blob size";
            return refuse(error, REASON_PAST_END.arg(i + 1));
        }
        segment.name = segmentObject.value(QStringLiteral("name")).toString();
        // A missing hash gives an empty array, which never equals a 32-byte SHA-256, so that
        // segment is refused.
        segment.sha256 = QByteArray::fromHex(
            segmentObject.value(QStringLiteral("sha256")).toString().toLatin1());
        segment.data = image.mid(offset, size);
        if (QCryptographicHash::hash(segment.data, QCryptographicHash::Sha256) != segment.sha256) {
            qDebug() << "SHA256 mismatch for segment" << segment.name;
            return refuse(error, REASON_SHA.arg(i + 1));
        }
        package.segments.append(segment);
        // The offset moves past a segment only after the segment has passed every check.
        offset += size;
    }
    package.valid = true;
    return true;
}

QByteArray readWholeFile(const QString &path, const char *failure, bool &ok)
{
    QFile file(path);
    ok = file.open(QIODevice::ReadOnly);
    if (!ok) {
        qDebug() << failure << path;
        return {};
    }
    return file.readAll();
}

} // namespace

bool FileManager::unmergeFiles(const QString &path, QJsonDocument &manifest,
                               FirmwarePackage &package, bool, QString *error)
{
    // The bool argument is ignored.
    return readPackage(path, manifest, package, error);
}

bool FileManager::unmergeFiles(const QString &path, QJsonDocument &manifest, QByteArray &image,
                               bool, QString *error)
{
    FirmwarePackage package;
    if (!readPackage(path, manifest, package, error))
        return false;
    // For a single-image package this is the whole image; for a segmented one it is only the first
    // segment. An empty segments array gives an empty image and true.
    image = package.segments.isEmpty() ? QByteArray() : package.segments.first().data;
    return true;
}

bool FileManager::splitPackage(const QString &path, QByteArray &manifest, QByteArray &image,
                               QString *error)
{
    QJsonDocument document;
    FirmwarePackage package;
    QPair<QByteArray, QByteArray> parts;
    // parts holds the manifest's exact bytes rather than a re-serialized document, so mergeFiles
    // restores the file byte for byte.
    if (!readPackage(path, document, package, error, &parts))
        return false;
    manifest = parts.first;
    image = parts.second;
    return true;
}

bool FileManager::mergeFiles(const QString &binaryPath, const QString &manifestPath,
                             const QString &outputPath)
{
    // Both inputs are read before the output is touched, and the output may not be one of
    // them: truncating it would destroy the input.
    bool ok = false;
    const QByteArray image =
        readWholeFile(binaryPath, "Failed to open binary file for reading:", ok);
    if (!ok)
        return false;
    const QByteArray manifest =
        readWholeFile(manifestPath, "Failed to open JSON file for reading:", ok);
    if (!ok)
        return false;

    // canonicalFilePath resolves links and is empty for a file that does not exist yet. Such a
    // file cannot be one of the inputs, so the check is skipped.
    const QString outputCanonical = QFileInfo(outputPath).canonicalFilePath();
    if (!outputCanonical.isEmpty() &&
        (outputCanonical == QFileInfo(binaryPath).canonicalFilePath() ||
         outputCanonical == QFileInfo(manifestPath).canonicalFilePath())) {
        qDebug() << "Output file is one of the input files:" << outputPath;
        return false;
    }
    // The length must fit a signed 32-bit number, because readPackage reads it as one and refuses
    // negatives.
    if (manifest.size() > std::numeric_limits<qint32>::max()) {
        qDebug() << "Manifest too large:" << manifestPath;
        return false;
    }

    // QSaveFile writes to a temporary file and replaces the output only on commit, so a failed
    // merge leaves any existing output as it was.
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly)) {
        qDebug() << "Failed to open output file for writing:" << outputPath;
        return false;
    }
    char length[MANIFEST_LENGTH_SIZE];
    // Example: a 256-byte manifest writes 00 00 01 00.
    qToBigEndian<qint32>(static_cast<qint32>(manifest.size()), length);
    // The && chain stops at the first write that falls short.
    const bool written = output.write(length, MANIFEST_LENGTH_SIZE) == MANIFEST_LENGTH_SIZE &&
                         output.write(manifest) == manifest.size() &&
                         output.write(image) == image.size() && output.flush();
    // QSaveFile commits even when its buffer failed to reach the disk: a short write must not.
    if (!written || !output.commit()) {
        qDebug() << "Failed to write output file:" << outputPath;
        return false;
    }
    return true;
}

bool FileManager::compareBinaryCRCWithManifest(QJsonDocument manifest, QByteArray data)
{
    if (manifest.isEmpty() || !manifest.isObject())
        return false;
    // Uses the same CRC rule as the single-image check in readPackage, so the two agree on any
    // manifest.
    return manifestCrc(manifest.object()) == calculateCRC32(data);
}

QJsonDocument FileManager::loadManifest(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Failed to open file:" << path;
        return {};
    }
    // Decoding and re-encoding replaces invalid UTF-8 sequences, so the parser always sees
    // well-formed UTF-8.
    const QByteArray text = QString::fromUtf8(file.readAll()).toUtf8();
    file.close();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // Any parse error gives a null document. A valid array or object is returned as parsed,
    // without checking its type.
    if (error.error != QJsonParseError::NoError) {
        qDebug() << "Error parsing JSON:" << error.errorString();
        return {};
    }
    return document;
}
