// Any file read as a firmware package: both reader forms, the manifest loader and the CRC check.
#include "filemanager.h"
#include "fuzzinput.h"

#include <QCryptographicHash>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = fuzzScratchPath("package.kbf");
    if (!fuzzWriteFile(path, data, size))
        return 0;

    QJsonDocument manifest;
    FirmwarePackage package;
    const bool ok = FileManager::unmergeFiles(path, manifest, package, false);
    FUZZ_CHECK(ok == package.valid);
    if (ok) {
        // Everything a valid package holds lies inside the file and passed its check.
        qint64 total = 0;
        for (const FirmwareSegment &segment : std::as_const(package.segments)) {
            total += segment.data.size();
            if (package.type == QLatin1String("BIN_MULTI")) {
                FUZZ_CHECK(QCryptographicHash::hash(segment.data, QCryptographicHash::Sha256) ==
                           segment.sha256);
            }
        }
        FUZZ_CHECK(total <= qint64(size));
        FUZZ_CHECK(
            FileManager::compareBinaryCRCWithManifest(manifest, package.segments.value(0).data) ||
            package.type == QLatin1String("BIN_MULTI"));
    }

    QJsonDocument manifest2;
    QByteArray image("unchanged");
    const bool ok2 = FileManager::unmergeFiles(path, manifest2, image, false);
    FUZZ_CHECK(ok2 == ok);
    if (!ok2)
        FUZZ_CHECK(image == "unchanged");

    FileManager::loadManifest(path);
    return 0;
}
