/*
 * Splits a list of NUL-ended ids into separate texts, stopping at the first empty text or at
 * `length`, whichever comes first.
 */
#include "windriverplatform.h"

std::vector<std::wstring> WinDriverPlatform::splitIdList(const wchar_t *buffer, std::size_t length)
{
    std::vector<std::wstring> ids;
    std::size_t pos = 0;
    while (buffer && pos < length && buffer[pos] != L'\0') {
        std::size_t end = pos;
        while (end < length && buffer[end] != L'\0')
            ++end;
        ids.emplace_back(buffer + pos, end - pos);
        pos = end + 1;
    }
    return ids;
}
