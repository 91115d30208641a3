#pragma once

#include "kestildata.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The program's file formats: the JSON exchange file (setlists, pads, configuration), the
// firmware package file and the printed setlist. Stateless: every operation is static.
class FileManager
{
public:
    FileManager();
    ~FileManager();

    // Exchange file: the "setlists" and "pads" parts of the document, and the three readers.
    // The readers append to (or overwrite fields of) their output only when the file parses.
    // They read at most 10 setlists of at most 121 tracks each, and at most 81 pads (one more
    // than a setlist or a file holds, so an overfull one still shows), and refuse a file larger
    // than maxExchangeFileSize without reading it. importSetlistInJSON appends to pastLimit
    // (when given) the names of the setlists after the tenth, each as it would read, and
    // nothing else of them.
    // A whole exchange file (ten setlists of 120 tracks and 80 pads) stays far below this size;
    // parsing a larger one would hold the window for seconds and gigabytes.
    static constexpr qint64 maxExchangeFileSize = 4 * 1024 * 1024;
    static QJsonObject formatSetlistToJSON(QList<setlist> setlists);
    static QJsonObject formatPadsToJSON(QList<pad> pads);
    static bool importSetlistInJSON(const QString &path, QList<setlist> &out,
                                    QStringList *pastLimit = nullptr);
    static bool importPadsInJSON(const QString &path, QList<pad> &out);
    static bool importConfigInJSON(const QString &path, ConfigParams &out);

    // Firmware package file: a big-endian 32-bit manifest length, the JSON manifest, the image.
    // On failure, error (when given) receives a reason to show the user.
    static bool unmergeFiles(const QString &path, QJsonDocument &manifest, FirmwarePackage &package,
                             bool unused, QString *error = nullptr);
    static bool unmergeFiles(const QString &path, QJsonDocument &manifest, QByteArray &image,
                             bool unused, QString *error = nullptr);
    // Checks a package like unmergeFiles and gives the manifest's own bytes and the whole image
    // after it (every segment, and any bytes past the last): mergeFiles puts the two back into
    // the same file, byte for byte.
    static bool splitPackage(const QString &path, QByteArray &manifest, QByteArray &image,
                             QString *error = nullptr);
    static bool mergeFiles(const QString &binaryPath, const QString &manifestPath,
                           const QString &outputPath);
    static bool compareBinaryCRCWithManifest(QJsonDocument manifest, QByteArray data);
    static QJsonDocument loadManifest(const QString &path);

    // Prints one setlist as an A2 PDF sheet.
    static void exportSetlistToPDF(QString path, setlist list, bool showBpm, bool showKey,
                                   bool showLength);
};
