// What Mirvane's installers leave for a user to click, checked from inside
// Windows: the Start-menu shortcut and the 32-bit installer's refusal on
// 64-bit Windows. tests/win32/test-msi.sh runs this under Wine around a
// silent install, naming what to check in the environment:
//   MV_SCR           the installed mirvane.scr
//   MV_SHORTCUT      the installed "Mirvane settings" shortcut
//   MV_X86_MSI       the 32-bit installer
//   MV_X64_MSI_NAME  the 64-bit installer's file name, which the refusal names
#include "tests/win32/window_test_support.h"

#include <gtest/gtest.h>
#include <objbase.h>
#include <shellapi.h>
#include <shlobj.h>

#include <string>

namespace mv::wintest {
namespace {

constexpr const char* kConfigurationCaption = "Mirvane v1.3";

std::string Environment(const char* name)
{
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length && length < sizeof value ? std::string(value, length) : std::string();
}

std::wstring Wide(const std::string& text)
{
    std::wstring wide(text.size(), L'\0');
    const int length
        = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? length : 0);
    return wide;
}

std::string Narrow(const wchar_t* text)
{
    char narrow[MAX_PATH * 2] = {};
    WideCharToMultiByte(CP_ACP, 0, text, -1, narrow, sizeof narrow, nullptr, nullptr);
    return narrow;
}

bool SamePath(const std::string& a, const std::string& b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

struct ShortcutFields {
    bool Loaded = false;
    std::string Target;
    std::string Arguments;
};

// What a .lnk file starts, read the way Explorer reads it.
ShortcutFields ReadShortcut(const std::string& path)
{
    ShortcutFields fields;
    IShellLinkW* link = nullptr;
    if (FAILED(
            CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW, reinterpret_cast<void**>(&link))))
        return fields;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        if (SUCCEEDED(file->Load(Wide(path).c_str(), STGM_READ))) {
            wchar_t text[MAX_PATH] = {};
            fields.Loaded = SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, 0));
            fields.Target = Narrow(text);
            text[0] = L'\0';
            link->GetArguments(text, MAX_PATH);
            fields.Arguments = Narrow(text);
        }
        file->Release();
    }
    link->Release();
    return fields;
}

// The visible top-level window with this caption, whoever owns it.
HWND FindWindowByCaption(const char* caption, DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        HWND window = FindWindowA(nullptr, caption);
        if ((window && IsWindowVisible(window)) || GetTickCount64() >= end) return window;
        PumpMessagesFor(50);
    }
}

std::string ImagePath(HANDLE process)
{
    char path[MAX_PATH] = {};
    DWORD size = MAX_PATH;
    return QueryFullProcessImageNameA(process, 0, path, &size) ? std::string(path, size) : std::string();
}

class InstalledShortcutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (Environment("MV_SHORTCUT").empty()) GTEST_SKIP() << "MV_SHORTCUT names no installed shortcut";
        ASSERT_FALSE(ScreenSaverPath().empty()) << "MV_SCR must name the installed mirvane.scr";
        ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    }
    void TearDown() override { CoUninitialize(); }
};

TEST_F(InstalledShortcutTest, RunsTheInstalledSaverWithSlashCAndOpensTheConfigurationWindow)
{
    const std::string shortcut = Environment("MV_SHORTCUT");
    const ShortcutFields fields = ReadShortcut(shortcut);
    ASSERT_TRUE(fields.Loaded) << "cannot read " << shortcut;
    EXPECT_TRUE(SamePath(fields.Target, ScreenSaverPath())) << "the shortcut starts " << fields.Target;
    EXPECT_EQ(fields.Arguments, "/c");

    // Opened as a click in the Start menu opens it.
    ASSERT_EQ(FindWindowA(nullptr, kConfigurationCaption), nullptr) << "a configuration window is open already";
    SHELLEXECUTEINFOA open {};
    open.cbSize = sizeof open;
    open.fMask = SEE_MASK_FLAG_NO_UI;
    open.lpFile = shortcut.c_str();
    open.nShow = SW_SHOWNORMAL;
    ASSERT_TRUE(ShellExecuteExA(&open)) << "the shell could not open " << shortcut;

    HWND window = FindWindowByCaption(kConfigurationCaption, kStartMs);
    ASSERT_NE(window, nullptr) << "the shortcut opened no window captioned \"" << kConfigurationCaption << '"';
    DWORD processId = 0;
    GetWindowThreadProcessId(window, &processId);
    ChildProcess config(OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE, FALSE, processId));
    ASSERT_TRUE(config.Started());
    EXPECT_TRUE(SamePath(ImagePath(config.Handle()), ScreenSaverPath()))
        << "the window belongs to " << ImagePath(config.Handle());
    RECT client {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 526);
    EXPECT_EQ(client.bottom - client.top, 376);

    ASSERT_TRUE(PressButton(window, "Cancel"));
    EXPECT_TRUE(EndsWith(config, 0)) << "the window, after Cancel";
}

// The 32-bit saver would land in SysWOW64, which the 64-bit Screen Saver
// Settings never list: the installer must say so and install nothing.
TEST(ThirtyTwoBitInstallerTest, StopsOn64BitWindowsWithAMessageNamingThe64BitInstaller)
{
    const std::string installer = Environment("MV_X86_MSI");
    const std::string other = Environment("MV_X64_MSI_NAME");
    if (installer.empty()) GTEST_SKIP() << "MV_X86_MSI names no installer";
    ASSERT_FALSE(other.empty()) << "MV_X64_MSI_NAME must name the 64-bit installer";
    SYSTEM_INFO system {};
    GetNativeSystemInfo(&system);
    ASSERT_EQ(system.wProcessorArchitecture, PROCESSOR_ARCHITECTURE_AMD64) << "this test needs 64-bit Windows";

    ChildProcess msiexec("msiexec.exe", "/i \"" + installer + "\"");
    ASSERT_TRUE(msiexec.Started());
    HWND message = FindWindowOf(msiexec.Id(), "#32770", nullptr, kStartMs);
    ASSERT_NE(message, nullptr) << "the installer showed no message";
    const std::string shown = MessageBoxText(message);
    EXPECT_NE(shown.find("32-bit Windows"), std::string::npos) << shown;
    EXPECT_NE(shown.find(other), std::string::npos) << "the message does not name " << other << ": " << shown;

    ASSERT_TRUE(PressButton(message, "OK"));
    EXPECT_TRUE(EndsWith(msiexec, ERROR_INSTALL_FAILURE)) << "the installer, after the message";
}

} // namespace
} // namespace mv::wintest
