// Windows form of the driver installer's platform operations. Free of Qt, so a cross
// compiler without a Windows Qt can check it.
#ifdef _WIN32

#include "windriverplatform.h"

#include <windows.h>

#include <cfgmgr32.h>
#include <shellapi.h>

namespace {

// Devices of the "USB" enumerator that are present now.
constexpr ULONG usbIdListFlags = CM_GETIDLIST_FILTER_ENUMERATOR | CM_GETIDLIST_FILTER_PRESENT;
// Keep the process handle, and do not return before the start has finished.
constexpr ULONG elevatedStartMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC;
// The longest path the system accepts.
constexpr DWORD longestPath = 32768;

// Wraps the configuration manager, shell and process calls behind the platform interface; the
// class keeps no state of its own between calls.
class WindowsDriverPlatform final : public WinDriverPlatform
{
public:
    bool presentUsbDeviceIds(std::vector<std::wstring> &ids) override
    {
        // The size call reports the list length in characters, counting every terminator and the
        // final empty text; a reported length of zero is treated as failure.
        ULONG length = 0;
        if (CM_Get_Device_ID_List_SizeW(&length, L"USB", usbIdListFlags) != CR_SUCCESS ||
            length == 0)
            return false;
        // The zero fill means splitIdList still stops cleanly if the list shrank between the two
        // calls; if it grew, the list call fails instead.
        std::vector<wchar_t> buffer(length, L'\0');
        if (CM_Get_Device_ID_ListW(L"USB", buffer.data(), length, usbIdListFlags) != CR_SUCCESS)
            return false;
        // The caller's vector is replaced only here, so it stays unchanged whenever this returns
        // false.
        ids = splitIdList(buffer.data(), buffer.size());
        return true;
    }

    DeviceStatus deviceStatus(const std::wstring &instanceId) override
    {
        DeviceStatus status;
        // The call takes a writable text.
        std::vector<wchar_t> id(instanceId.begin(), instanceId.end());
        id.push_back(L'\0');
        DEVINST node = 0;
        CONFIGRET result = CM_Locate_DevNodeW(&node, id.data(), CM_LOCATE_DEVNODE_NORMAL);
        // On failure, `result` keeps the CONFIGRET of the failing step, while statusBits and
        // problemCode stay zero.
        if (result != CR_SUCCESS) {
            status.query = DeviceStatus::Query::LocateFailed;
            status.result = result;
            return status;
        }
        ULONG bits = 0;
        ULONG problem = 0;
        result = CM_Get_DevNode_Status(&bits, &problem, node, 0);
        if (result != CR_SUCCESS) {
            status.query = DeviceStatus::Query::StatusFailed;
            status.result = result;
            return status;
        }
        // Here `query` is still Ok and `result` is zero, so callers can tell success apart without
        // reading the bits.
        status.statusBits = bits;
        status.problemCode = problem;
        return status;
    }

    std::wstring executableFolder() override
    {
        std::vector<wchar_t> buffer(MAX_PATH);
        for (;;) {
            const DWORD size = static_cast<DWORD>(buffer.size());
            const DWORD written = GetModuleFileNameW(nullptr, buffer.data(), size);
            if (written == 0)
                return {};
            // When the buffer is too small, GetModuleFileNameW truncates and returns the full
            // buffer size, so only a shorter count means the path is complete.
            if (written < size) {
                const std::wstring path(buffer.data(), written);
                // For example, "C:\App\tool.exe" is cut to "C:\App", which gives the folder
                // without a trailing separator.
                const std::size_t cut = path.find_last_of(L"\\/");
                return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut);
            }
            // The buffer sizes tried are 260, 520, 1040 and so on up to 33280; if even that fills
            // up, an empty folder is returned.
            if (size >= longestPath)
                return {};
            buffer.resize(size * 2);
        }
    }

    std::wstring windowsFolder() override
    {
        std::vector<wchar_t> buffer(MAX_PATH);
        // A count of at least the buffer size is the required size including the NUL, and zero
        // means failure, which produces an empty text.
        UINT needed = GetSystemWindowsDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
        if (needed >= buffer.size()) {
            buffer.resize(needed);
            needed = GetSystemWindowsDirectoryW(buffer.data(), static_cast<UINT>(buffer.size()));
            if (needed >= buffer.size())
                return {};
        }
        return std::wstring(buffer.data(), needed);
    }

    bool startElevated(const std::wstring &program, const std::wstring &arguments,
                       ProcessHandle &process, std::uint32_t &error) override
    {
        SHELLEXECUTEINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = elevatedStartMask;
        info.hwnd = nullptr;
        // The "runas" verb asks for elevation; if the user declines the prompt, ShellExecuteExW
        // fails.
        info.lpVerb = L"runas";
        info.lpFile = program.c_str();
        info.lpParameters = arguments.c_str();
        info.nShow = SW_HIDE;
        if (!ShellExecuteExW(&info)) {
            // The error is read straight after the failing call, before anything else can
            // overwrite it; `process` is left untouched.
            error = GetLastError();
            return false;
        }
        // The caller owns this handle and must release it with closeProcess.
        process = info.hProcess;
        return true;
    }

    WaitResult waitForExit(ProcessHandle process, std::uint32_t timeoutMs) override
    {
        switch (WaitForSingleObject(process, timeoutMs)) {
        case WAIT_OBJECT_0:
            return WaitResult::Exited;
        case WAIT_TIMEOUT:
            return WaitResult::TimedOut;
        default:
            // Covers both WAIT_FAILED and an abandoned wait.
            return WaitResult::Failed;
        }
    }

    bool exitCode(ProcessHandle process, std::uint32_t &code) override
    {
        DWORD value = 0;
        // A process that is still running reports STILL_ACTIVE, so this is meaningful only after
        // waitForExit has returned Exited; `code` is unchanged when the call fails.
        if (!GetExitCodeProcess(process, &value))
            return false;
        code = value;
        return true;
    }

    void closeProcess(ProcessHandle process) override
    {
        // The null check lets callers release a handle that was never set.
        if (process)
            CloseHandle(process);
    }
};

} // namespace

WinDriverPlatform &WinDriverPlatform::system()
{
    // Created on first use; every caller shares this one object.
    static WindowsDriverPlatform platform;
    return platform;
}

#endif // _WIN32
