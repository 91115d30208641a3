#pragma once

// What the driver installer needs of the operating system. Kept free of Qt so that the
// Windows form builds with nothing but the system's own headers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class WinDriverPlatform
{
public:
    // The system's process handle, opaque to the installer.
    using ProcessHandle = void *;

    enum class WaitResult { Exited, TimedOut, Failed };

    struct DeviceStatus
    {
        enum class Query { Ok, LocateFailed, StatusFailed };
        Query query = Query::Ok;
        // The configuration manager's result of the failed step.
        std::uint32_t result = 0;
        std::uint32_t statusBits = 0;
        std::uint32_t problemCode = 0;
    };

    virtual ~WinDriverPlatform() = default;

    // Instance ids of the present USB devices; false when the system's query fails.
    virtual bool presentUsbDeviceIds(std::vector<std::wstring> &ids) = 0;
    virtual DeviceStatus deviceStatus(const std::wstring &instanceId) = 0;
    // Folder of the running executable, without a trailing separator.
    virtual std::wstring executableFolder() = 0;
    // The system's Windows folder as the system reports it; empty when unknown.
    virtual std::wstring windowsFolder() = 0;
    // Starts a program with administrator rights, hidden; on failure `error` holds the
    // system error.
    virtual bool startElevated(const std::wstring &program, const std::wstring &arguments,
                               ProcessHandle &process, std::uint32_t &error) = 0;
    virtual WaitResult waitForExit(ProcessHandle process, std::uint32_t timeoutMs) = 0;
    virtual bool exitCode(ProcessHandle process, std::uint32_t &code) = 0;
    virtual void closeProcess(ProcessHandle process) = 0;

    // The form for the system the program runs on.
    static WinDriverPlatform &system();

    // Splits a list of NUL-terminated texts ended by an empty one, never reading past `length`.
    static std::vector<std::wstring> splitIdList(const wchar_t *buffer, std::size_t length);
};
