#pragma once

// Test-side handle on the stand-in programming library: the very copy that the binding loaded
// beside the test executable, reached through its control exports.

#include "standin_control.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <dlfcn.h>

class StandinControl
{
public:
    // Valid only once the binding has loaded the library (RTLD_NOLOAD: never a second copy).
    StandinControl()
        : handle(
              dlopen(QFile::encodeName(QCoreApplication::applicationDirPath() +
                                       QStringLiteral("/CubeProgrammer/libCubeProgrammer_API.so"))
                         .constData(),
                     RTLD_NOW | RTLD_NOLOAD))
    {}

    // Only these two exports are checked, so any other bound member is still null when its symbol
    // is absent.
    bool isValid() const { return handle && reset && setDevices; }

#define STANDIN_BIND(member, symbol)                                                               \
    decltype(&::symbol) member =                                                                   \
        handle ? reinterpret_cast<decltype(&::symbol)>(dlsym(handle, #symbol)) : nullptr
    // Keep this above the bound members: members are initialized in declaration order, and their
    // initializers read handle.
    void *handle;
    STANDIN_BIND(reset, standin_reset);
    STANDIN_BIND(setDevices, standin_set_devices);
    STANDIN_BIND(failCall, standin_fail_call);
    STANDIN_BIND(failFirst, standin_fail_first);
    STANDIN_BIND(blockCall, standin_block_call);
    STANDIN_BIND(release, standin_release);
    STANDIN_BIND(isBlocked, standin_is_blocked);
    STANDIN_BIND(scriptClear, standin_script_clear);
    STANDIN_BIND(scriptProgress, standin_script_progress);
    STANDIN_BIND(scriptLog, standin_script_log);
    STANDIN_BIND(scriptWait, standin_script_wait);
    STANDIN_BIND(readFlashRaw, standin_read_flash);
    STANDIN_BIND(oldContent, standin_old_content);
    STANDIN_BIND(executedAddress, standin_executed_address);
    STANDIN_BIND(lastConnectIndexRaw, standin_last_connect_index);
    STANDIN_BIND(openLists, standin_open_lists);
    STANDIN_BIND(downloadedPathsRaw, standin_downloaded_paths);
    STANDIN_BIND(callLogRaw, standin_call_log);
    STANDIN_BIND(threadTag, standin_thread_tag);
    STANDIN_BIND(loadersPathRaw, standin_loaders_path);
#undef STANDIN_BIND

    QByteArray readFlash(quint32 address, quint32 size) const
    {
        QByteArray out(static_cast<int>(size), '\0');
        // A failed read gives an empty array, not one filled with zeros.
        if (!readFlashRaw(address, reinterpret_cast<uint8_t *>(out.data()), size))
            return {};
        return out;
    }

    QString lastConnectIndex() const
    {
        return text(lastConnectIndexRaw);
    }
    QString loadersPath() const
    {
        return text(loadersPathRaw);
    }
    QStringList downloadedPaths() const
    {
        return text(downloadedPathsRaw).split(u'\n', Qt::SkipEmptyParts);
    }

    // (export, thread tag) per call, in call order.
    QList<QPair<QString, quint64>> calls() const
    {
        QList<QPair<QString, quint64>> out;
        // A line without a space has an empty tag, which converts to 0; a line "X 7" becomes ("X",
        // 7).
        for (const QString &line : text(callLogRaw).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(u' ');
            out.append({parts.value(0), parts.value(1).toULongLong()});
        }
        return out;
    }
    int callCount(const QString &name) const
    {
        int n = 0;
        for (const auto &call : calls())
            n += call.first == name ? 1 : 0;
        return n;
    }

private:
    static QString text(int (*read)(char *, int))
    {
        // The first call, with no buffer, returns the byte count. The extra byte leaves room for a
        // terminator, and only the counted bytes are decoded. For example, needed 5 gives a 6-byte
        // buffer, of which 5 bytes are read as UTF-8.
        const int needed = read(nullptr, 0);
        QByteArray buffer(needed + 1, '\0');
        read(buffer.data(), buffer.size());
        return QString::fromUtf8(buffer.constData(), needed);
    }
};
