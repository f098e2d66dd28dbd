// Text beyond the ANSI code page through mirvane.scr, watched from outside
// as a user would see it: the configuration window's preset list shows such
// names, Ctrl+C and Ctrl+V carry them, "Save as..." takes them typed, the
// settings file keeps them in UTF-8, and an argument comes back whole in a
// message. Run by run-wine-tests.sh with the other window tests.
#include "tests/win32/window_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>

namespace mv::wintest {
namespace {

// "Café Łódź ★": Polish letters that a Western code page lacks, and a star
// that no ANSI code page holds.
constexpr const char* kUtf8Name = "Caf\xC3\xA9 \xC5\x81\xC3\xB3"
                                  "d\xC5\xBA \xE2\x98\x85";
constexpr const wchar_t* kWideName = L"Caf\u00E9 \u0141\u00F3d\u017A \u2605";
// The same with a character beyond the basic plane, typed: its two UTF-16
// halves arrive as two WM_CHARs and must reach the field as one character.
constexpr const char* kUtf8Typed = "Caf\xC3\xA9 \xC5\x81\xC3\xB3"
                                   "d\xC5\xBA \xE2\x98\x85\xF0\x9F\x98\x80";
constexpr const wchar_t* kWideTyped = L"Caf\u00E9 \u0141\u00F3d\u017A \u2605\U0001F600";
// "Ωμέγα", pasted: Greek, outside every Western code page.
constexpr const char* kUtf8Pasted = "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1";
constexpr const wchar_t* kWidePasted = L"\u03A9\u03BC\u03AD\u03B3\u03B1";
constexpr const char* kDigits = "|28016040128000192255255255255255255255000000000128160192224240255000192255255255255255255255";

std::wstring Widened(const char* ascii)
{
    return std::wstring(ascii, ascii + std::strlen(ascii));
}

// Entry i of a list of another process, in UTF-16.
std::wstring ListText(HWND list, int i)
{
    const LRESULT length = SendMessageW(list, LB_GETTEXTLEN, static_cast<WPARAM>(i), 0);
    if (length == LB_ERR) return L"(no entry)";
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const LRESULT got = SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got == LB_ERR ? 0 : static_cast<size_t>(got));
    return text;
}

LRESULT ListCount(HWND list)
{
    return SendMessageW(list, LB_GETCOUNT, 0, 0);
}

// A control's text, asked of the control itself: GetWindowText gives only
// the text another process's window was made with.
std::wstring ControlText(HWND control)
{
    wchar_t text[256] = {};
    SendMessageW(control, WM_GETTEXT, 256, reinterpret_cast<LPARAM>(text));
    return text;
}

std::optional<std::wstring> ClipboardUnicodeText()
{
    std::optional<std::wstring> text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            text = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool SetClipboardUnicodeText(const std::wstring& text)
{
    const size_t size = (text.size() + 1) * sizeof(wchar_t);
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return false;
    std::memcpy(GlobalLock(memory), text.c_str(), size);
    GlobalUnlock(memory);
    if (!OpenClipboard(nullptr)) {
        GlobalFree(memory);
        return false;
    }
    EmptyClipboard();
    const bool set = SetClipboardData(CF_UNICODETEXT, memory) != nullptr;
    CloseClipboard();
    if (!set) GlobalFree(memory);
    return set;
}

// A click on entry i of the list gives it the keyboard.
::testing::AssertionResult ClickEntry(HWND window, HWND list, int i)
{
    RECT item {};
    SendMessageW(list, LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
    return ClickForKeyboard(window, list, { (item.left + item.right) / 2, (item.top + item.bottom) / 2 });
}

void WriteUserSettings(const std::string& text)
{
    const std::string file = UserSettingsFile();
    CreateDirectoryA(file.substr(0, file.find_last_of('\\')).c_str(), nullptr);
    std::ofstream(file, std::ios::binary) << text;
}

bool Holds(const std::optional<std::string>& text, const std::string& part)
{
    return text && text->find(part) != std::string::npos;
}

TEST(UnicodeNames, TheListClipboardAndSaveAsKeepNamesBeyondTheAnsiCodePageAndTheFileStoresThemInUtf8)
{
    ASSERT_FALSE(ScreenSaverPath().empty()) << "MV_SCR must name the mirvane.scr to test";
    const std::string stored = std::string("preset_0=") + kUtf8Name + kDigits + "\r\n";
    WriteUserSettings("[Mirvane]\r\npreset=18\r\npreset_num=1\r\n" + stored);

    ProgramWindow config("/c", nullptr, "Mirvane v1.3");
    ASSERT_TRUE(config.Opened());
    HWND window = config.Handle();
    HWND list = config.Control("ListBox", nullptr);
    ASSERT_NE(list, nullptr);

    // The stored name, listed as it was written.
    ASSERT_EQ(ListCount(list), 19) << "the stored preset is not listed";
    EXPECT_EQ(ListText(list, 18), kWideName);
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 18);
    SaveScreenshot(CaptureScreenUntil(PreviewDrawnIn(window)), "configuration_unicode_names");

    // Ctrl+C copies it whole; Ctrl+V adds a Greek one.
    ASSERT_TRUE(ClickEntry(window, list, 18));
    ASSERT_TRUE(SetClipboardUnicodeText(L"left over"));
    const std::wstring copied = kWideName + Widened(kDigits);
    PressWithControl('C');
    EXPECT_TRUE(WaitUntil([&] { return ClipboardUnicodeText() == copied; }, kStateMs))
        << "the clipboard does not hold the chosen preset's text";
    ASSERT_TRUE(SetClipboardUnicodeText(kWidePasted + Widened(kDigits)));
    PressWithControl('V');
    ASSERT_TRUE(WaitUntil([&] { return ListCount(list) == 20; }, kStateMs)) << "Ctrl+V added no preset";
    EXPECT_EQ(ListText(list, 19), kWidePasted);

    // "Save as..." with the name typed, one character at a time.
    ASSERT_TRUE(config.Press("Save"));
    HWND dialog = config.WaitForWindow("MirvaneSaveAs", nullptr);
    ASSERT_NE(dialog, nullptr) << "no \"Save as...\" dialog";
    HWND field = FindChild(dialog, "Edit", nullptr);
    ASSERT_NE(field, nullptr);
    SendMessageW(field, EM_SETSEL, 0, -1);
    for (const wchar_t* unit = kWideTyped; *unit; ++unit) PostMessageW(field, WM_CHAR, *unit, 1);
    EXPECT_TRUE(WaitUntil([&] { return ControlText(field) == kWideTyped; }, kStateMs))
        << "the field does not hold the typed name";
    ASSERT_TRUE(PressButton(dialog, "OK"));
    ASSERT_TRUE(WaitUntil([&] { return ListCount(list) == 21; }, kStateMs)) << "\"Save as...\" added no preset";
    EXPECT_EQ(ListText(list, 20), kWideTyped);

    EXPECT_TRUE(config.PressAndEnd("OK"));

    // The file holds each name's UTF-8 bytes; the line no change touched
    // stays as it was.
    const std::optional<std::string> saved = FileText(UserSettingsFile());
    ASSERT_TRUE(saved.has_value());
    EXPECT_TRUE(Holds(saved, stored)) << *saved;
    EXPECT_TRUE(Holds(saved, std::string("preset_1=") + kUtf8Pasted + kDigits + "\r\n")) << *saved;
    EXPECT_TRUE(Holds(saved, std::string("preset_2=") + kUtf8Typed + "|")) << *saved;
    DeleteFileA(UserSettingsFile().c_str());
}

// An argument beyond the ANSI code page reaches the program whole and comes
// back whole in the message that names it: "/p" with a window id that is
// no number.
TEST(UnicodeNames, AnArgumentComesBackWholeInItsErrorMessage)
{
    ASSERT_FALSE(ScreenSaverPath().empty()) << "MV_SCR must name the mirvane.scr to test";
    const std::wstring argument = L"\u0141\u00D3D\u0179\u2605"; // "ŁÓDŹ★": capitals, as the switches are read
    const std::string path = ScreenSaverPath();
    std::wstring line = L"\"" + Widened(path.c_str()) + L"\" /p " + argument;
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started {};
    ASSERT_TRUE(CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &started));
    CloseHandle(started.hThread);
    ChildProcess preview(started.hProcess);

    HWND box = FindWindowOf(preview.Id(), "#32770", nullptr, kStartMs);
    ASSERT_NE(box, nullptr) << "no message";
    wchar_t text[256] = {};
    GetDlgItemTextW(box, 0xFFFF, text, 256); // a message box's static text
    EXPECT_EQ(std::wstring(text), L"'" + argument + L"' is not a valid integer value");
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(EndsWith(preview, 1));
}

} // namespace
} // namespace mv::wintest
