// The program keeps every text in UTF-8; the system's wide-character calls
// take and give UTF-16. These two convert at that boundary, so that a name
// outside the ANSI code page ("Café Łódź ★") reaches the screen, the
// clipboard and the dialogs intact on any Windows, whatever its code page.
#pragma once

#include <string>
#include <string_view>

namespace mv::win32 {

// Bytes that are not UTF-8 become U+FFFD each, as the system converts them.
std::wstring Utf16(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string Utf8(std::wstring_view utf16);

} // namespace mv::win32
