// The platform operations on systems other than Windows. A DFU device needs no driver there,
// so nothing is listed and nothing is started.
#ifndef _WIN32

#include "windriverplatform.h"

#include <filesystem>
#include <system_error>

namespace {

// The Windows error for a request the system does not support.
constexpr std::uint32_t notSupported = 50;

class OtherDriverPlatform final : public WinDriverPlatform
{
public:
    bool presentUsbDeviceIds(std::vector<std::wstring> &) override { return false; }

    DeviceStatus deviceStatus(const std::wstring &) override
    {
        DeviceStatus status;
        status.query = DeviceStatus::Query::LocateFailed;
        return status;
    }

    std::wstring executableFolder() override
    {
        std::error_code error;
        const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
        return error ? std::wstring() : exe.parent_path().wstring();
    }

    std::wstring windowsFolder() override { return {}; }

    bool startElevated(const std::wstring &, const std::wstring &, ProcessHandle &process,
                       std::uint32_t &error) override
    {
        process = nullptr;
        error = notSupported;
        return false;
    }

    WaitResult waitForExit(ProcessHandle, std::uint32_t) override { return WaitResult::Failed; }

    bool exitCode(ProcessHandle, std::uint32_t &) override { return false; }

    void closeProcess(ProcessHandle) override {}
};

} // namespace

WinDriverPlatform &WinDriverPlatform::system()
{
    static OtherDriverPlatform platform;
    return platform;
}

#endif // _WIN32
