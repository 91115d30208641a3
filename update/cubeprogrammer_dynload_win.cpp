// Windows form of the binding: the library is "CubeProgrammer\CubeProgrammer_API.dll" beside the
// executable, loaded once by absolute path and kept for the whole run.

#include "cubeprogrammer_dynload_win.h"
#include "cubeprogrammer_dynload_platform.h"

#include <windows.h>

#include <cstdio>
#include <string>

namespace {

HMODULE s_lib = nullptr;
DWORD s_loadError = 0;

constexpr DWORD exePathUnits = 260;
// The library's own folder first for the libraries it needs, then the default safe folders.
constexpr DWORD loadFlags = 0x1100;
constexpr DWORD messageBytes = 512;

std::string toUtf8(const std::wstring &text)
{
    if (text.empty())
        return {};
    // Unpaired surrogates become U+FFFD rather than failing: the report must always be written.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                          nullptr, 0, nullptr, nullptr);
    if (bytes <= 0)
        return "?";
    std::string out(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), &out[0], bytes,
                        nullptr, nullptr);
    return out;
}

} // namespace

namespace cubeprogrammer_dynload {

void *loadLib()
{
    if (s_lib)
        return s_lib;

    wchar_t exePath[exePathUnits] = {};
    const DWORD length = GetModuleFileNameW(nullptr, exePath, exePathUnits);
    if (length == 0)
        return nullptr;

    std::wstring folder(exePath, length);
    const size_t separator = folder.find_last_of(L"\\/");
    folder = separator == std::wstring::npos ? std::wstring(L".") : folder.substr(0, separator);
    const std::wstring path = folder + L"\\CubeProgrammer\\CubeProgrammer_API.dll";

    s_lib = LoadLibraryExW(path.c_str(), nullptr, loadFlags);
    if (s_lib)
        return s_lib;

    s_loadError = GetLastError();
    char message[messageBytes] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, s_loadError,
                   0, message, messageBytes - 1, nullptr);
    std::string text(message);
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n'))
        text.pop_back();

    std::fprintf(stderr, "[cubeprogrammer_dynload] LoadLibraryExW failed\n");
    std::fprintf(stderr, "  path : %s\n", toUtf8(path).c_str());
    std::fprintf(stderr, "  error: %lu - %s\n", static_cast<unsigned long>(s_loadError),
                 text.c_str());
    std::fflush(stderr);
    return nullptr;
}

void *lookupExport(void *module, const char *name)
{
    return reinterpret_cast<void *>(GetProcAddress(static_cast<HMODULE>(module), name));
}

} // namespace cubeprogrammer_dynload

extern "C" uint32_t cubeprogrammer_dynload_last_error()
{
    return s_loadError;
}
