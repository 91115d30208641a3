#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// The readers take a path, so each input goes through a scratch file of this process.
inline QString fuzzScratchPath(const char *role)
{
    return QDir::temp().filePath(
        QStringLiteral("kestil-fuzz-%1-%2").arg(qint64(getpid())).arg(QLatin1String(role)));
}

inline bool fuzzWriteFile(const QString &path, const uint8_t *data, size_t size)
{
    std::FILE *file = std::fopen(QFile::encodeName(path).constData(), "wb");
    if (!file)
        return false;
    const bool ok = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && ok;
}

inline bool fuzzWriteFile(const QString &path, const QByteArray &bytes)
{
    return fuzzWriteFile(path, reinterpret_cast<const uint8_t *>(bytes.constData()),
                         size_t(bytes.size()));
}

// The readers' log lines would drown the fuzzer's own output.
inline void fuzzSilenceLog()
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &) {});
}

// A broken property is a finding just like a crash.
#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "Fuzz check failed: %s (%s:%d)\n", #condition, __FILE__,          \
                         __LINE__);                                                                \
            std::abort();                                                                          \
        }                                                                                          \
    } while (false)
