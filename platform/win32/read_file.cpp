// Reading a settings file on Windows: opened sharing every access, so a file
// another program holds open is still read, and refused unread when it is
// a folder or not a disk file.
#include "presets/ini_file.h"

#include "platform/win32/wide_text.h"

#include <windows.h>

namespace mv {

namespace {

// Closes the file on every return path of ReadRegularFile. Copying is deleted because two owners
// would close the same handle twice.
class Handle {
public:
    explicit Handle(HANDLE handle)
        : m_handle(handle)
    {
    }
    ~Handle()
    {
        if (m_handle != INVALID_HANDLE_VALUE) CloseHandle(m_handle);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return m_handle; }

private:
    HANDLE m_handle;
};

// Errors meaning that no such file exists, as opposed to one that is there but cannot be opened.
bool NamesNothing(DWORD error)
{
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND || error == ERROR_INVALID_NAME;
}

// The ANSI code page of the system's locale: the one older versions wrote
// in, whatever code page this program runs with itself.
UINT SystemAnsiCodePage()
{
    // LOCALE_RETURN_NUMBER has the call write a number instead of digits, with the size counted in
    // WCHARs: 4 / 2 = 2. Failure, 0 or UTF-8 gives no legacy code page, so 1252 stands in.
    DWORD codePage = 0;
    if (GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER,
            reinterpret_cast<LPWSTR>(&codePage), sizeof codePage / sizeof(WCHAR))
            == 0
        || codePage == 0 || codePage == CP_UTF8)
        return 1252;
    return codePage;
}

} // namespace

FileContents ReadRegularFile(const std::filesystem::path& path, size_t maxBytes)
{
    FileContents contents;
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES && NamesNothing(GetLastError())) return contents;
    // Told apart before opening: CreateFileW without backup semantics fails on a folder, which
    // would then be reported as Unreadable.
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        contents.status = FileContents::Result::NotRegular;
        return contents;
    }
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        // The file can vanish after the attribute check, so the error is sorted again here.
        contents.status = NamesNothing(GetLastError()) ? FileContents::Result::Missing : FileContents::Result::Unreadable;
        return contents;
    }
    if (GetFileType(file.Get()) != FILE_TYPE_DISK) {
        contents.status = FileContents::Result::NotRegular;
        return contents;
    }
    char buffer[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.Get(), buffer, sizeof buffer, &got, nullptr)) {
            contents.status = FileContents::Result::Unreadable;
            contents.text.clear();
            return contents;
        }
        if (got == 0) break;
        // Checked before appending, so text never grows past maxBytes, even if the file grows
        // meanwhile. With a limit of 100000, a chunk of 65536 and one of 34464 fit; one byte more
        // gives TooLarge and no text.
        if (contents.text.size() + got > maxBytes) {
            contents.status = FileContents::Result::TooLarge;
            contents.text.clear();
            return contents;
        }
        contents.text.append(buffer, got);
    }
    contents.status = FileContents::Result::Read;
    return contents;
}

std::string LegacyTextAsUtf8(std::string_view text)
{
    // MultiByteToWideChar treats a length of 0 as an error, so empty text is answered here.
    if (text.empty()) return {};
    const UINT codePage = SystemAnsiCodePage();
    const int length = static_cast<int>(text.size());
    // The first call only measures; the second fills a string of that size. If measuring fails,
    // the bytes are returned unconverted.
    const int wide = MultiByteToWideChar(codePage, 0, text.data(), length, nullptr, 0);
    if (wide <= 0) return std::string(text);
    std::wstring utf16(static_cast<size_t>(wide), L'\0');
    MultiByteToWideChar(codePage, 0, text.data(), length, utf16.data(), wide);
    return win32::Utf8(utf16);
}

} // namespace mv
