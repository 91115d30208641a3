// Any file read as the configuration of an exchange file.
#include "filemanager.h"
#include "fuzzinput.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzSilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const QString path = fuzzScratchPath("config.anc");
    if (!fuzzWriteFile(path, data, size))
        return 0;

    ConfigParams config;
    config.mode = 0xFEEDu;
    if (!FileManager::importConfigInJSON(path, config))
        return 0;
    // Five numeric members were counted; only then may a read count as complete. The file is
    // read in text mode, which drops carriage returns.
    QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    text.replace('\r', QByteArray());
    const QJsonObject root = QJsonDocument::fromJson(text).object();
    int numbers = 0;
    const QJsonObject object = root.value(QStringLiteral("config")).toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it)
        numbers += it.value().isDouble() ? 1 : 0;
    FUZZ_CHECK(numbers == 5);
    return 0;
}
