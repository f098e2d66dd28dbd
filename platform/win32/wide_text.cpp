/*
 * Converts text between UTF-8 and UTF-16 in two passes, one to measure and one to fill a string of
 * that exact size.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

#include <climits>

namespace mv::win32 {

std::wstring Utf16(std::string_view utf8)
{
    // The system call takes an int length and fails on 0, so both extremes give an empty string.
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    const int length = static_cast<int>(utf8.size());
    // With an explicit length no terminator is counted: the three bytes of "★" give one unit.
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, nullptr, 0);
    if (units <= 0) return {};
    std::wstring text(static_cast<size_t>(units), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), length, text.data(), units);
    return text;
}

std::string Utf8(std::wstring_view utf16)
{
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    const int length = static_cast<int>(utf16.size());
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) return {};
    std::string text(static_cast<size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), length, text.data(), bytes, nullptr, nullptr);
    return text;
}

} // namespace mv::win32
