// mirvane.scr started with each switch, the way Windows starts a screen
// saver, and watched from outside: its windows, what it draws, what it writes
// and when it ends. Run by run-wine-tests.sh under Wine on a virtual display.
#include "saver/configuration_claim.h"
#include "tests/win32/window_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <utility>

namespace mv::wintest {
namespace {

// "Bubblicious": orange blobs with white highlights on light blue, shaded
// in many colours, so a drawn tile cannot be mistaken for a blank window.
constexpr const char* kColourfulPreset = "17";

// How many taskbar buttons the process's windows get: one for each visible
// top-level window that has no owner and is no tool window, or that asks
// for one.
int TaskbarButtons(DWORD processId)
{
    struct Count {
        DWORD ProcessId;
        int Buttons;
    } count { processId, 0 };
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            auto* c = reinterpret_cast<Count*>(data);
            DWORD owner = 0;
            GetWindowThreadProcessId(window, &owner);
            if (owner != c->ProcessId || !IsWindowVisible(window)) return TRUE;
            const LONG_PTR style = GetWindowLongPtrA(window, GWL_EXSTYLE);
            const bool unowned = GetWindow(window, GW_OWNER) == nullptr && !(style & WS_EX_TOOLWINDOW);
            if (unowned || (style & WS_EX_APPWINDOW)) ++c->Buttons;
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count.Buttons;
}

class ScreenSaverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(ScreenSaverPath().empty()) << "MV_SCR must name the mirvane.scr to test";
        StoreUserSetting("preset", kColourfulPreset);
    }
};

// --- the full-screen saver ------------------------------------------------------

TEST_F(ScreenSaverTest, SaverCoversTheScreenWithTheTileRefusesASecondSaverAndEndsOnAKey)
{
    ProgramWindow saver("/s", "MirvaneSaverWindow", nullptr);
    ASSERT_TRUE(saver.Opened());
    HWND window = saver.Handle();
    RECT rect {};
    GetWindowRect(window, &rect);
    EXPECT_EQ(rect.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(rect.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
    EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(rect.bottom - rect.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    // The task list names the saver after the program, with one button.
    EXPECT_EQ(WindowText(window), "Mirvane");
    EXPECT_EQ(TaskbarButtons(saver.Id()), 1);

    // Blobs in shades: many colours everywhere, not the black background.
    const auto topLeft = [](const ScreenImage& screen) {
        return screen.DistinctColours({ 0, 0, screen.Width / 2, screen.Height / 2 });
    };
    const auto bottomRight = [](const ScreenImage& screen) {
        return screen.DistinctColours({ screen.Width / 2, screen.Height / 2, screen.Width, screen.Height });
    };
    const ScreenImage screen
        = CaptureScreenUntil([&](const ScreenImage& shot) { return topLeft(shot) > 8 && bottomRight(shot) > 8; });
    SaveScreenshot(screen, "saver");
    EXPECT_GT(topLeft(screen), 8);
    EXPECT_GT(bottomRight(screen), 8);

    ChildProcess second("/s");
    EXPECT_TRUE(EndsWith(second, 0)) << "a second saver";
    EXPECT_TRUE(saver.Running());

    PressKeyIn(window, 'M');
    EXPECT_TRUE(saver.Ends()) << "the saver, after a key press";
}

// The system's request to power the display down reaches the default window
// procedure of the running saver (which carries it out: the display sleeps
// while the saver runs); a request for a second saver and a close do not. A
// hook in the saver's process (system_command_hook.cpp) sees what reaches it.
TEST_F(ScreenSaverTest, TheRunningSaverPassesDisplayPowerOnAndRefusesASecondSaver)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string hookPath(path);
    hookPath = hookPath.substr(0, hookPath.find_last_of('\\') + 1) + "mv_system_command_hook.dll";
    HMODULE hookLibrary = LoadLibraryA(hookPath.c_str());
    ASSERT_NE(hookLibrary, nullptr) << hookPath;
    const auto hookProcedure
        = reinterpret_cast<HOOKPROC>(reinterpret_cast<void*>(GetProcAddress(hookLibrary, "RecordSystemCommand")));
    ASSERT_NE(hookProcedure, nullptr);
    struct Command {
        WPARAM Value;
        LPARAM Argument;
        bool ReachesTheSystem;
        HANDLE Seen;
    } commands[] = {
        { SC_SCREENSAVE, 0, false, nullptr }, { SC_CLOSE, 0, false, nullptr }, { SC_MONITORPOWER, 2, true, nullptr }, // off
    };
    for (Command& command : commands) {
        char name[64];
        std::snprintf(name, sizeof name, "MirvaneTestSystemCommand%04X", static_cast<unsigned>(command.Value));
        command.Seen = CreateEventA(nullptr, TRUE, FALSE, name);
        ASSERT_NE(command.Seen, nullptr);
    }

    ProgramWindow saver("/s", "MirvaneSaverWindow", nullptr);
    ASSERT_TRUE(saver.Opened());
    HWND window = saver.Handle();
    HHOOK hook = SetWindowsHookExA(WH_CBT, hookProcedure, hookLibrary, GetWindowThreadProcessId(window, nullptr));
    ASSERT_NE(hook, nullptr);
    // Sent one after the other: each is answered before the next goes.
    for (const Command& command : commands) {
        DWORD_PTR ignored = 0;
        EXPECT_NE(SendMessageTimeoutA(window, WM_SYSCOMMAND, command.Value, command.Argument, SMTO_NORMAL, kStartMs, &ignored), 0)
            << "the saver did not answer command 0x" << std::hex << command.Value;
    }
    for (const Command& command : commands) {
        // The last command's hook has run by the time its answer came back.
        const bool seen = WaitForSingleObject(command.Seen, 0) == WAIT_OBJECT_0;
        EXPECT_EQ(seen, command.ReachesTheSystem) << "command 0x" << std::hex << command.Value;
        CloseHandle(command.Seen);
    }
    UnhookWindowsHookEx(hook);
    EXPECT_TRUE(saver.Running()) << "a refused command ended the saver";
    PressKeyIn(window, 'M');
    EXPECT_TRUE(saver.Ends()) << "the saver, after a key press";
    FreeLibrary(hookLibrary);
}

// Sets "ScreenSaveUsePassword" for the test's life and puts back what was there.
class PasswordSettingForTest {
public:
    explicit PasswordSettingForTest(DWORD value)
    {
        RegCreateKeyExA(HKEY_CURRENT_USER, "Control Panel\\Desktop", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr);
        DWORD size = sizeof m_old;
        m_hadValue = RegQueryValueExA(m_key, kName, nullptr, &m_oldType, reinterpret_cast<BYTE*>(&m_old), &size) == ERROR_SUCCESS;
        m_oldSize = size;
        RegSetValueExA(m_key, kName, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    ~PasswordSettingForTest()
    {
        if (m_hadValue)
            RegSetValueExA(m_key, kName, 0, m_oldType, reinterpret_cast<const BYTE*>(&m_old), m_oldSize);
        else
            RegDeleteValueA(m_key, kName);
        RegCloseKey(m_key);
    }

private:
    static constexpr const char* kName = "ScreenSaveUsePassword";
    HKEY m_key = nullptr;
    bool m_hadValue = false;
    DWORD m_oldType = 0;
    BYTE m_old[64] = {};
    DWORD m_oldSize = 0;
};

// Wine has no PASSWORD.CPL to ask with: with the password switched on, the
// saver must still end on the first input rather than lock the user out.
TEST_F(ScreenSaverTest, WithThePasswordOnButNoPasswordLibraryTheSaverStillEnds)
{
    PasswordSettingForTest passwordOn(1);
    ProgramWindow saver("/s", "MirvaneSaverWindow", nullptr);
    ASSERT_TRUE(saver.Opened());
    PressKeyIn(saver.Handle(), VK_SPACE);
    EXPECT_TRUE(saver.Ends()) << "the saver, with no way to check the password";
}

// --- displays of 256 colours or fewer ----------------------------------------------------

constexpr const char* kMessageBox = "#32770";

// Run by run-wine-tests.sh a second time on a display of 8 bits per pixel.
TEST_F(ScreenSaverTest, LowColourDisplayShowsTheColourMessageAndStartsNothing)
{
    HDC screen = GetDC(nullptr);
    const int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(nullptr, screen);
    if (bits > 8) GTEST_SKIP() << "needs a display of 8 bits per pixel or fewer";

    for (const char* arguments : { "/s", "/c", "/p 1234" }) {
        ProgramWindow message(arguments, kMessageBox, nullptr);
        ASSERT_TRUE(message.Opened());
        EXPECT_EQ(MessageBoxText(message.Handle()),
            "Your screen is set at 256 colours (or less).\r\nThis saver only works at hi- or true-color.")
            << arguments;
        EXPECT_EQ(message.WaitForWindow("MirvaneSaverWindow", nullptr, 0), nullptr) << arguments;
        EXPECT_EQ(message.WaitForWindow(nullptr, "Mirvane v1.3", 0), nullptr) << arguments;
        PostMessageA(message.Handle(), WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(message.Ends()) << arguments << ", after the message";
    }
}

// --- the preview ---------------------------------------------------------------------

// The host: a plain window such as the display settings' preview area, in a
// magenta that no preset draws.
constexpr uint32_t kHostColour = 0xFF00FFu;

HWND MakePreviewHost(bool visible)
{
    WNDCLASSA windowClass {};
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.hbrBackground = CreateSolidBrush(RGB(255, 0, 255));
    windowClass.lpszClassName = "MirvanePreviewHost";
    RegisterClassA(&windowClass);
    return CreateWindowExA(WS_EX_TOOLWINDOW, "MirvanePreviewHost", "preview host", WS_POPUP | (visible ? WS_VISIBLE : 0), 100,
        100, 152, 112, nullptr, nullptr, windowClass.hInstance, nullptr);
}

TEST_F(ScreenSaverTest, PreviewWaitsForItsHostDrawsIntoItAndEndsWhenItIsHidden)
{
    HWND host = MakePreviewHost(false);
    ASSERT_NE(host, nullptr);
    ChildProcess preview("/p " + std::to_string(reinterpret_cast<uintptr_t>(host)));
    ASSERT_TRUE(preview.Started());
    PumpMessagesFor(2000);
    EXPECT_TRUE(preview.Running()) << "the preview ended while its host was still hidden";

    ShowWindow(host, SW_SHOWNOACTIVATE);
    UpdateWindow(host);
    const RECT inside { 100, 100, 252, 212 };
    const auto covered = [&inside](const ScreenImage& shot) {
        for (int y = inside.top; y < inside.bottom; ++y)
            for (int x = inside.left; x < inside.right; ++x)
                if (shot.At(x, y) == kHostColour) return false;
        return shot.DistinctColours(inside) > 8;
    };
    const ScreenImage screen = CaptureScreenUntil(covered);
    SaveScreenshot(screen, "preview");
    EXPECT_GT(screen.DistinctColours(inside), 8) << "nothing was drawn into the host window";
    // The tile is one pixel wider than the host: it covers all of it.
    for (int y = inside.top; y < inside.bottom; ++y)
        for (int x = inside.left; x < inside.right; ++x) ASSERT_NE(screen.At(x, y), kHostColour) << x << "," << y;
    EXPECT_EQ(screen.DistinctColours({ 260, 100, 300, 212 }, 2), 1) << "drawn outside the host window";

    ShowWindow(host, SW_HIDE);
    EXPECT_TRUE(EndsWith(preview, 0)) << "the preview, once its host was hidden";
    DestroyWindow(host);
}

// --- the configuration window -------------------------------------------------------

std::string StoredValue(const char* key)
{
    char value[128] = {};
    GetPrivateProfileStringA("Mirvane", key, "", value, sizeof value, UserSettingsFile().c_str());
    return value;
}

bool Exists(const std::string& path)
{
    return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

constexpr const char* kConfigurationCaption = "Mirvane v1.3";

// The configuration window: mirvane.scr /c.
class ConfigurationWindow : public ProgramWindow {
public:
    ConfigurationWindow()
        : ProgramWindow("/c", nullptr, kConfigurationCaption)
    {
    }
    HWND PresetList() const { return Control("ListBox", nullptr); }
};

// The window's client area at 96 dpi.
void ExpectDesignClientArea(HWND window)
{
    RECT client {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right - client.left, 526);
    EXPECT_EQ(client.bottom - client.top, 376);
}

// Test shows the full-screen window over the configuration window; the first
// key hides it again and the configuration window stays.
void CheckTestRun(ConfigurationWindow& config)
{
    HWND window = config.Handle();
    ASSERT_TRUE(config.Press("Test"));
    HWND saver = config.WaitForWindow("MirvaneSaverWindow", nullptr);
    ASSERT_NE(saver, nullptr) << "Test showed no full-screen window";
    EXPECT_EQ(WindowText(saver), "Mirvane");
    EXPECT_EQ(TaskbarButtons(config.Id()), 1) << "the test run added a taskbar button";
    const auto whole = [](const ScreenImage& shot) { return shot.DistinctColours({ 0, 0, shot.Width, shot.Height }); };
    const ScreenImage screen = CaptureScreenUntil([&](const ScreenImage& shot) { return whole(shot) > 8; });
    EXPECT_GT(whole(screen), 8) << "the test run drew no blobs";
    PressKeyIn(saver, 'M');
    EXPECT_TRUE(WaitUntil([saver] { return !IsWindowVisible(saver); }, kEndMs)) << "a key did not end the test run";
    EXPECT_TRUE(config.Running());
    EXPECT_TRUE(IsWindowVisible(window));
    // Test stored the settings; they go again, so what follows writes anew.
    EXPECT_EQ(StoredValue("preset_num"), "0") << "Test did not store the settings";
    DeleteFileA(UserSettingsFile().c_str());
}

// Opens /c, checks the window, and presses one of its buttons, which closes it.
void RunConfigurationAndPress(const char* button, const char* screenshot, bool testRunFirst = false)
{
    ConfigurationWindow config;
    ASSERT_TRUE(config.Opened());
    ExpectDesignClientArea(config.Handle());
    if (screenshot) SaveScreenshot(CaptureScreenUntil(PreviewDrawnIn(config.Handle())), screenshot);
    if (testRunFirst) CheckTestRun(config);
    EXPECT_TRUE(config.PressAndEnd(button));
}

// The settings live in the user's own file; the Windows directory is left
// alone.
TEST_F(ScreenSaverTest, ConfigurationOkWritesTheUsersSettingsAndCancelWritesNothing)
{
    DeleteFileA(UserSettingsFile().c_str());
    DeleteFileA(SystemSettingsFile().c_str());
    RunConfigurationAndPress("Cancel", nullptr);
    EXPECT_FALSE(Exists(UserSettingsFile())) << "Cancel wrote " << UserSettingsFile();

    // Only the choice is stored beforehand; OK writes the whole section.
    StoreUserSetting("preset", kColourfulPreset);
    RunConfigurationAndPress("OK", "configuration", /*testRunFirst=*/true);
    EXPECT_EQ(StoredValue("preset"), kColourfulPreset);
    EXPECT_EQ(StoredValue("preset_num"), "0") << "OK did not write the section of " << UserSettingsFile();
    EXPECT_FALSE(Exists(SystemSettingsFile())) << "the Windows directory was written";
}

// How many pixels of the client rectangle differ between two screenshots
// taken 300 ms apart.
int PixelsChangingIn(HWND window, RECT client)
{
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    const ScreenImage first = CaptureScreen();
    PumpMessagesFor(300);
    const ScreenImage second = CaptureScreen();
    int changed = 0;
    for (int y = client.top; y < client.bottom; ++y)
        for (int x = client.left; x < client.right; ++x) changed += first.At(x, y) != second.At(x, y);
    return changed;
}

// The preview moves: pairs of shots until one differs, for a busy machine may
// be slow to draw its next frame.
bool PreviewAnimates(HWND window, RECT client)
{
    return WaitUntil([&] { return PixelsChangingIn(window, client) > 0; }, kStateMs);
}

// Minimised, the configuration window stops its preview (the form's own
// tests show the timer stopping); restored, the preview animates again.
TEST_F(ScreenSaverTest, AMinimisedConfigurationWindowAnimatesAgainOnceRestored)
{
    ConfigurationWindow config;
    ASSERT_TRUE(config.Opened());
    HWND window = config.Handle();
    ExpectDesignClientArea(window);
    const RECT preview { 201, 5, 201 + 192, 5 + 192 }; // the client area's preview of the 192 tile
    EXPECT_TRUE(PreviewAnimates(window, preview)) << "the preview did not animate";
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([window] { return IsIconic(window) != FALSE; }, kStateMs));
    ShowWindow(window, SW_RESTORE);
    ASSERT_TRUE(WaitUntil([window] { return !IsIconic(window) && IsWindowVisible(window); }, kStateMs));
    EXPECT_TRUE(PreviewAnimates(window, preview)) << "the preview did not animate after the window was restored";
    EXPECT_TRUE(config.PressAndEnd("Cancel"));
}

// A Flat preset draws only its palette's first levels+1 colours (here tile
// 80, four levels), so every pixel of a right preview is one of them; a
// frame read in another layout mixes their channels into others.
constexpr const char* kFlatProbe
    = "Probe|04012040080010200040040220100100100100020040200040220100100100100030040040200030100100100100";
constexpr uint32_t kFlatProbeColours[] = { 0x0A141E, 0xC82828, 0x28C828, 0x2828C8, 0xDCDC1E };

// The colours of the rectangle (screen pixels) that are none of the probe's.
int StrayColours(const ScreenImage& screen, RECT rect)
{
    int stray = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
        for (int x = rect.left; x < rect.right; ++x) {
            const uint32_t pixel = screen.At(x, y) & 0xFFFFFF;
            stray += std::find(std::begin(kFlatProbeColours), std::end(kFlatProbeColours), pixel) == std::end(kFlatProbeColours);
        }
    return stray;
}

// Once the test saver is gone and the pointer is back over the window, the
// preview animates again, with the window's own tile and colours.
TEST_F(ScreenSaverTest, AfterATestRunThePreviewAnimatesAgainWithTheWindowsSettings)
{
    DeleteFileA(UserSettingsFile().c_str());
    StoreUserSetting("preset", "18");
    StoreUserSetting("preset_num", "1");
    StoreUserSetting("preset_0", kFlatProbe);
    ConfigurationWindow config;
    ASSERT_TRUE(config.Opened());
    HWND window = config.Handle();
    ExpectDesignClientArea(window);
    RECT preview { 201, 5, 201 + 80, 5 + 80 }; // the client area's preview of the 80 tile
    EXPECT_TRUE(PreviewAnimates(window, preview)) << "the preview did not animate before the test run";

    ASSERT_TRUE(config.Press("Test"));
    HWND saver = config.WaitForWindow("MirvaneSaverWindow", nullptr);
    ASSERT_NE(saver, nullptr) << "Test showed no full-screen window";
    PressKeyIn(saver, 'M');
    ASSERT_TRUE(WaitUntil([saver] { return !IsWindowVisible(saver); }, kEndMs)) << "a key did not end the test run";

    // The preview goes on once the pointer is back over the window. Until
    // the window is painted again the screen still holds the saver's last
    // frame; the form's plain background right of the preview tells.
    PostMouse(window, WM_MOUSEMOVE, { 100, 100 });
    RECT beside { 201 + 80 + 10, 5, 201 + 80 + 50, 5 + 80 };
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&beside), 2);
    EXPECT_TRUE(WaitUntil([&beside] { return CaptureScreen().DistinctColours(beside, 2) == 1; }, kEndMs, 200))
        << "the configuration window was not painted again";
    EXPECT_TRUE(PreviewAnimates(window, preview)) << "the preview did not animate after the test run";
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&preview), 2);
    const ScreenImage screen = CaptureScreen();
    SaveScreenshot(screen, "configuration_after_test_run");
    EXPECT_GT(screen.DistinctColours(preview), 1) << "no blobs in the preview";
    EXPECT_EQ(StrayColours(screen, preview), 0) << "the preview is not in the window's colours";
    EXPECT_TRUE(config.PressAndEnd("Cancel"));
    DeleteFileA(UserSettingsFile().c_str());
}

// Entry i of the list, which holds Unicode text.
std::wstring ListEntry(HWND list, int i)
{
    wchar_t name[256] = {};
    SendMessageW(list, LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(name));
    return name;
}

// What an older version left in the Windows directory, beside another
// program's section.
constexpr const char* kOldPreset0
    = "Old One|28016040128000192255255255255255255255000000000128160192224240255000192255255255255255255255";
constexpr const char* kLava = "Lava|18016040144000192255255255255255255255000040080120160200240255255000000000000000032096160224";
constexpr const char* kOldPreset1
    = "Older|01016048200000255223175127079031000000000255127127127063000000000000255175183127071015000000";

TEST_F(ScreenSaverTest, AnOlderSectionInTheWindowsDirectoryIsListedAndOkMovesItToTheUsersFile)
{
    DeleteFileA(UserSettingsFile().c_str());
    const std::string older = std::string("[Desktop]\r\nWallpaper=none\r\n[Mirvane]\r\npreset=19\r\npreset_num=2\r\n")
        + "preset_0=" + kOldPreset0 + "\r\npreset_1=" + kOldPreset1 + "\r\n";
    std::ofstream(SystemSettingsFile(), std::ios::binary) << older;

    ConfigurationWindow config;
    ASSERT_TRUE(config.Opened());
    ExpectDesignClientArea(config.Handle());
    HWND list = config.PresetList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 20) << "the older presets are not listed";
    EXPECT_EQ(ListEntry(list, 18), L"Old One");
    EXPECT_EQ(ListEntry(list, 19), L"Older");
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 19) << "the older choice is not selected";
    EXPECT_TRUE(config.PressAndEnd("OK"));

    EXPECT_EQ(StoredValue("preset"), "19");
    EXPECT_EQ(StoredValue("preset_num"), "2");
    EXPECT_EQ(StoredValue("preset_0"), kOldPreset0);
    EXPECT_EQ(StoredValue("preset_1"), kOldPreset1);
    EXPECT_EQ(FileText(SystemSettingsFile()), older) << "the Windows directory's file changed";
    DeleteFileA(SystemSettingsFile().c_str());
    DeleteFileA(UserSettingsFile().c_str());
}

// The clipboard's text, or nothing when it holds none.
std::optional<std::string> ClipboardText()
{
    std::optional<std::string> text;
    if (!OpenClipboard(nullptr)) return text;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(data))) {
            text = bytes;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    return text;
}

bool SetClipboardText(HWND owner, const std::string& text)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!memory) return false;
    std::memcpy(GlobalLock(memory), text.c_str(), text.size() + 1);
    GlobalUnlock(memory);
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    const bool set = SetClipboardData(CF_TEXT, memory) != nullptr;
    CloseClipboard();
    return set;
}

// Ctrl+C in the list puts the chosen preset's text on the clipboard; Ctrl+V
// adds the clipboard's preset text and chooses it, which OK then stores.
TEST_F(ScreenSaverTest, CtrlCAndCtrlVInThePresetListGoThroughTheClipboard)
{
    DeleteFileA(UserSettingsFile().c_str());
    StoreUserSetting("preset", "7"); // "Lava"
    ConfigurationWindow config;
    ASSERT_TRUE(config.Opened());
    ExpectDesignClientArea(config.Handle());
    HWND list = config.PresetList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 7);
    // A click on the chosen entry gives the list the keyboard.
    RECT item {};
    SendMessageA(list, LB_GETITEMRECT, 7, reinterpret_cast<LPARAM>(&item));
    ASSERT_TRUE(ClickForKeyboard(config.Handle(), list, { (item.left + item.right) / 2, (item.top + item.bottom) / 2 }));

    ASSERT_TRUE(SetClipboardText(nullptr, "left over"));
    PressWithControl('C');
    std::optional<std::string> copied;
    EXPECT_TRUE(WaitUntil([&copied] { return (copied = ClipboardText()) == kLava; }, kStateMs, 100))
        << "Ctrl+C did not copy the chosen preset: " << copied.value_or("(no text)");

    ASSERT_TRUE(SetClipboardText(nullptr, std::string(kOldPreset0) + "\r\n"));
    PressWithControl('V');
    WaitUntil([list] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 19; }, kStateMs, 100);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 19) << "Ctrl+V added no preset";
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 18) << "the pasted preset is not chosen";
    EXPECT_EQ(ListEntry(list, 18), L"Old One");

    EXPECT_TRUE(config.PressAndEnd("OK"));
    EXPECT_EQ(StoredValue("preset"), "18");
    EXPECT_EQ(StoredValue("preset_num"), "1");
    EXPECT_EQ(StoredValue("preset_0"), kOldPreset0);
    DeleteFileA(UserSettingsFile().c_str());
}

// "Cow", the first built-in preset: a Flat scene of one colour level, whose
// background (palette entry 0) fills most of the preview.
constexpr const char* kCow = "Cow|01016048200000255223175127079031000000000255127127127063000000000000255175183127071015000000";

// The "Save as..." dialog the Save button opens, or nullptr.
HWND OpenSaveAs(ConfigurationWindow& config)
{
    if (!config.Press("Save")) return nullptr;
    return config.WaitForWindow(nullptr, "Save as...");
}

// Types name over the dialog's name field (all of it is selected when the
// dialog opens) and waits until the field shows it.
::testing::AssertionResult TypeName(HWND dialog, const std::string& name)
{
    HWND field = FindChild(dialog, "Edit", nullptr);
    if (!field) return ::testing::AssertionFailure() << "no name field";
    if (!BringToFront(dialog)) return ::testing::AssertionFailure() << "the dialog did not come to the front";
    if (!WaitUntil([field] { return HasKeyboard(field); }, kStateMs))
        return ::testing::AssertionFailure() << "the name field has not the keyboard";
    TypeText(name);
    if (WaitUntil([&] { return WindowText(field) == name; }, kStateMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the name field shows \"" << WindowText(field) << "\"";
}

// Save opens "Save as..."; OK adds the typed name to the list, selected,
// and the window's OK stores it; Cancel adds nothing.
TEST_F(ScreenSaverTest, SaveAsAddsTheTypedNameOnOkAndNothingOnCancel)
{
    DeleteFileA(UserSettingsFile().c_str());
    StoreUserSetting("preset", "0");
    ConfigurationWindow config;
    ASSERT_TRUE(config.Opened());
    HWND list = config.PresetList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 18);

    HWND dialog = OpenSaveAs(config);
    ASSERT_NE(dialog, nullptr) << "Save opened no \"Save as...\" dialog";
    EXPECT_EQ(WindowText(FindChild(dialog, "Edit", nullptr)), "new");
    ASSERT_TRUE(TypeName(dialog, "Mine"));
    ASSERT_TRUE(PressButton(dialog, "OK"));
    EXPECT_TRUE(WaitUntil([dialog] { return !IsWindowVisible(dialog); }, kEndMs)) << "OK did not close the dialog";
    WaitUntil([list] { return SendMessageA(list, LB_GETCOUNT, 0, 0) == 19; }, kStateMs);
    ASSERT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 19) << "OK added no preset";
    EXPECT_EQ(ListEntry(list, 18), L"Mine");
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 18) << "the saved preset is not selected";

    dialog = OpenSaveAs(config);
    ASSERT_NE(dialog, nullptr) << "Save opened no \"Save as...\" the second time";
    ASSERT_TRUE(TypeName(dialog, "Other"));
    ASSERT_TRUE(PressButton(dialog, "Cancel"));
    EXPECT_TRUE(WaitUntil([dialog] { return !IsWindowVisible(dialog); }, kEndMs)) << "Cancel did not close the dialog";
    PumpMessagesFor(300);
    EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 19) << "Cancel added a preset";
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 18);

    EXPECT_TRUE(config.PressAndEnd("OK"));
    // The new entry is shown selected, but the choice stays as it was
    // until the user picks an entry.
    EXPECT_EQ(StoredValue("preset"), "0");
    EXPECT_EQ(StoredValue("preset_num"), "1");
    EXPECT_EQ(StoredValue("preset_0"), "Mine" + std::string(kCow).substr(3)) << "not Cow's settings under the typed name";
    EXPECT_EQ(FileText(UserSettingsFile()).value_or("").find("Other"), std::string::npos) << "Cancel stored its name";
    DeleteFileA(UserSettingsFile().c_str());
}

// The program that opens https addresses (or, given the class of .html
// files, local pages), replaced for the test's life by one that notes the
// address or file in a file.
class LinkOpenerForTest {
public:
    explicit LinkOpenerForTest(const char* fileClass = "https")
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        m_record = std::string(folder) + "mv-link-opened.txt";
        DeleteFileA(m_record.c_str());
        const std::string command = std::string(fileClass) + "\\shell\\open\\command";
        if (RegCreateKeyExA(HKEY_CLASSES_ROOT, command.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_key, nullptr)
            != ERROR_SUCCESS)
            return;
        char old[1024] = {};
        DWORD size = sizeof old;
        if (RegQueryValueExA(m_key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS) m_old = old;
        const std::string recorder = "C:\\windows\\system32\\cmd.exe /c echo %1>\"" + m_record + "\"";
        RegSetValueExA(
            m_key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(recorder.c_str()), static_cast<DWORD>(recorder.size() + 1));
    }
    ~LinkOpenerForTest()
    {
        if (m_key) {
            if (m_old)
                RegSetValueExA(m_key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(m_old->c_str()),
                    static_cast<DWORD>(m_old->size() + 1));
            RegCloseKey(m_key);
        }
        DeleteFileA(m_record.c_str());
    }
    LinkOpenerForTest(const LinkOpenerForTest&) = delete;
    LinkOpenerForTest& operator=(const LinkOpenerForTest&) = delete;

    bool Installed() const { return m_key != nullptr; }
    // What was opened, or nothing.
    std::optional<std::string> Opened() const { return FileText(m_record); }

private:
    HKEY m_key = nullptr;
    std::string m_record;
    std::optional<std::string> m_old;
};

// The gallery installed with the program, for the test's life: a folder with
// web\index.html, recorded where the installer records its folder, and .html
// files opened by the class the test's opener replaces.
class InstalledGalleryForTest {
public:
    InstalledGalleryForTest()
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        m_folder = std::string(folder) + "mv gallery\\";
        CreateDirectoryA(m_folder.c_str(), nullptr);
        CreateDirectoryA((m_folder + "web").c_str(), nullptr);
        std::ofstream(Page()) << "<!doctype html>";
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Mirvane", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_record, nullptr);
        char old[MAX_PATH] = {};
        DWORD size = sizeof old;
        if (RegQueryValueExA(m_record, "InstallDir", nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS)
            m_oldFolder = old;
        Set(m_record, "InstallDir", m_folder);
        RegCreateKeyExA(HKEY_CLASSES_ROOT, ".html", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &m_html, nullptr);
        size = sizeof old;
        if (RegQueryValueExA(m_html, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(old), &size) == ERROR_SUCCESS)
            m_oldHtmlClass = old;
        Set(m_html, nullptr, kFileClass);
    }
    ~InstalledGalleryForTest()
    {
        if (m_oldFolder)
            Set(m_record, "InstallDir", *m_oldFolder);
        else
            RegDeleteValueA(m_record, "InstallDir");
        RegCloseKey(m_record);
        if (m_oldHtmlClass)
            Set(m_html, nullptr, *m_oldHtmlClass);
        else
            RegDeleteValueA(m_html, nullptr);
        RegCloseKey(m_html);
        RegDeleteTreeA(HKEY_CLASSES_ROOT, kFileClass);
        DeleteFileA(Page().c_str());
        RemoveDirectoryA((m_folder + "web").c_str());
        RemoveDirectoryA(m_folder.c_str());
    }
    InstalledGalleryForTest(const InstalledGalleryForTest&) = delete;
    InstalledGalleryForTest& operator=(const InstalledGalleryForTest&) = delete;

    static constexpr const char* kFileClass = "MirvaneTestPage";
    std::string Page() const { return m_folder + "web\\index.html"; }

private:
    static void Set(HKEY key, const char* name, const std::string& value)
    {
        RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), static_cast<DWORD>(value.size() + 1));
    }

    std::string m_folder;
    HKEY m_record = nullptr;
    HKEY m_html = nullptr;
    std::optional<std::string> m_oldFolder;
    std::optional<std::string> m_oldHtmlClass;
};

// The link's look, read from its top left pixel: the bevel's highlight
// when raised (the pointer over it), its shadow when pressed.
enum class LinkLook { Raised, Pressed, Other };
LinkLook LookOf(HWND link)
{
    const uint32_t corner = PixelAt(link, { 0, 0 });
    const auto rgb = [](int index) {
        const COLORREF colour = GetSysColor(index);
        return static_cast<uint32_t>((GetRValue(colour) << 16) | (GetGValue(colour) << 8) | GetBValue(colour));
    };
    if (corner == rgb(COLOR_BTNHIGHLIGHT)) return LinkLook::Raised;
    if (corner == rgb(COLOR_BTNSHADOW)) return LinkLook::Pressed;
    return LinkLook::Other;
}

// A press of any button gives the link its pressed look; only the left
// button's click opens the web page: the gallery installed with the program,
// found through the folder the installer records (or the public page the
// build names). The window must pass each button on as it came.
TEST_F(ScreenSaverTest, TheLinkLooksPressedUnderAnyButtonButOnlyALeftClickOpensIt)
{
    const bool publicPage = *MV_WEB_ADDRESS != '\0';
    InstalledGalleryForTest gallery;
    LinkOpenerForTest opener(publicPage ? "https" : InstalledGalleryForTest::kFileClass);
    ASSERT_TRUE(opener.Installed());
    const std::string target = publicPage ? std::string(MV_WEB_ADDRESS) : gallery.Page();
    ConfigurationWindow config;
    ASSERT_TRUE(config.Opened());
    HWND link = ChildAt(config.Handle(), { 263, 368 }); // the link's place: 200, 360, 126 x 16
    ASSERT_NE(link, nullptr) << "no link window";
    const POINT middle { 63, 8 };
    const struct {
        const char* button;
        UINT press;
        bool opens;
    } clicks[] = { { "right", WM_RBUTTONDOWN, false }, { "middle", WM_MBUTTONDOWN, false }, { "left", WM_LBUTTONDOWN, true } };
    ASSERT_TRUE(BringToFront(config.Handle()));
    LONG step = 0;
    for (const auto& click : clicks) {
        // A move of its own each time: the look changes on real moves only.
        MovePointerTo(link, { middle.x + step++ % 2, middle.y });
        EXPECT_TRUE(WaitUntil([link] { return LookOf(link) == LinkLook::Raised; }, kStateMs))
            << "the pointer over the link did not raise it";
        SendMouseButton(click.press);
        EXPECT_TRUE(WaitUntil([link] { return LookOf(link) == LinkLook::Pressed; }, kStateMs))
            << "a " << click.button << " press left the link unpressed";
        SendMouseButton(click.press + 1);
        if (click.opens) {
            // Whole once the opener wrote its line.
            EXPECT_TRUE(WaitUntil([&] { return opener.Opened().value_or("").ends_with('\n'); }, kStartMs))
                << "a " << click.button << " click opened nothing";
            EXPECT_EQ(opener.Opened().value_or(""), target + "\r\n");
        } else {
            PumpMessagesFor(1000);
            EXPECT_EQ(opener.Opened(), std::nullopt) << "a " << click.button << " click opened the link";
        }
    }
    EXPECT_TRUE(config.PressAndEnd("Cancel"));
}

// The colour dialog's fields of full open (commdlg's colour dialog ids).
constexpr int kRedField = 706, kGreenField = 707, kBlueField = 708;

// A colour picked in the colour dialog and confirmed with OK shows in its
// swatch and in the preview, and goes into a preset saved afterwards.
TEST_F(ScreenSaverTest, AColourConfirmedInTheColourDialogShowsAndIsSavedWithAPreset)
{
    DeleteFileA(UserSettingsFile().c_str());
    StoreUserSetting("preset", "0"); // Cow
    ConfigurationWindow config;
    ASSERT_TRUE(config.Opened());
    const POINT swatchMiddle { 52, 220 }; // the background's swatch
    HWND swatch = ChildAt(config.Handle(), swatchMiddle);
    ASSERT_NE(swatch, nullptr) << "no swatch window";
    POINT inside = swatchMiddle;
    MapWindowPoints(config.Handle(), swatch, &inside, 1);
    constexpr uint32_t kPicked = 0x12C84B; // 18, 200, 75: in no built-in palette
    ASSERT_NE(PixelAt(swatch, inside), kPicked);

    PostClick(swatch, inside);
    HWND dialog = config.WaitForWindow(kMessageBox, nullptr);
    ASSERT_NE(dialog, nullptr) << "a left click on the swatch opened no colour dialog";
    for (const auto& [field, value] :
        { std::pair { kRedField, "18" }, std::pair { kGreenField, "200" }, std::pair { kBlueField, "75" } }) {
        HWND edit = GetDlgItem(dialog, field);
        ASSERT_NE(edit, nullptr) << "no field " << field;
        SendMessageA(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value));
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(field, EN_CHANGE), reinterpret_cast<LPARAM>(edit));
    }
    PumpMessagesFor(300);
    ASSERT_TRUE(PressButton(dialog, "OK"));
    EXPECT_TRUE(WaitUntil([dialog] { return !IsWindow(dialog) || !IsWindowVisible(dialog); }, kEndMs))
        << "OK did not close the colour dialog";

    EXPECT_TRUE(WaitUntil([&] { return PixelAt(swatch, inside) == kPicked; }, kStateMs))
        << "the swatch shows " << std::hex << PixelAt(swatch, inside);
    // The preview: Cow's background, now the picked colour, around its blobs.
    RECT preview { 201, 5, 201 + 200, 5 + 200 };
    MapWindowPoints(config.Handle(), HWND_DESKTOP, reinterpret_cast<POINT*>(&preview), 2);
    int picked = 0;
    WaitUntil(
        [&] {
            const ScreenImage screen = CaptureScreen();
            picked = 0;
            for (LONG y = preview.top; y < preview.bottom; ++y)
                for (LONG x = preview.left; x < preview.right; ++x) picked += screen.At(x, y) == kPicked;
            return picked > 200 * 200 / 4;
        },
        kStateMs, 200);
    EXPECT_GT(picked, 200 * 200 / 4) << "the preview's background did not take the colour";
    SaveScreenshot(CaptureScreen(), "configuration_picked_colour");

    dialog = OpenSaveAs(config);
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(TypeName(dialog, "Picked"));
    ASSERT_TRUE(PressButton(dialog, "OK"));
    EXPECT_TRUE(WaitUntil([dialog] { return !IsWindowVisible(dialog); }, kEndMs));
    EXPECT_TRUE(config.PressAndEnd("OK"));
    // Palette entry 0: the first red, green and blue values behind the
    // style, levels, count, radius and tile.
    const std::string stored = StoredValue("preset_0");
    ASSERT_EQ(stored.size(), std::string("Picked|").size() + 92) << stored;
    const std::string numbers = stored.substr(std::string("Picked|").size());
    EXPECT_EQ(numbers.substr(11, 3), "018") << stored;
    EXPECT_EQ(numbers.substr(11 + 27, 3), "200") << stored;
    EXPECT_EQ(numbers.substr(11 + 54, 3), "075") << stored;
    // The rest is Cow's.
    std::string expected = std::string(kCow).substr(4);
    expected.replace(11, 3, "018").replace(11 + 27, 3, "200").replace(11 + 54, 3, "075");
    EXPECT_EQ(numbers, expected);
    DeleteFileA(UserSettingsFile().c_str());
}

// As for a standard user, who may not write to the Windows directory: here a
// folder stands where its control.ini would be.
TEST_F(ScreenSaverTest, AWindowsDirectoryThatCannotBeWrittenDoesNotStopOk)
{
    DeleteFileA(UserSettingsFile().c_str());
    DeleteFileA(SystemSettingsFile().c_str());
    ASSERT_TRUE(CreateDirectoryA(SystemSettingsFile().c_str(), nullptr));
    RunConfigurationAndPress("OK", nullptr);
    EXPECT_EQ(StoredValue("preset_num"), "0") << "OK did not write " << UserSettingsFile();
    RemoveDirectoryA(SystemSettingsFile().c_str());
    DeleteFileA(UserSettingsFile().c_str());
}

// Notepad before Windows 10 1809 shows a file of bare LFs as one line: a
// settings file the program makes has Windows line ends, and a file the
// user already has keeps its own.
TEST_F(ScreenSaverTest, ANewSettingsFileHasWindowsLineEndsAnOldOneKeepsItsOwn)
{
    DeleteFileA(UserSettingsFile().c_str());
    RunConfigurationAndPress("OK", nullptr);
    std::optional<std::string> text = FileText(UserSettingsFile());
    ASSERT_TRUE(text.has_value()) << "OK wrote no " << UserSettingsFile();
    const auto lines = std::count(text->begin(), text->end(), '\n');
    EXPECT_GE(lines, 2) << *text;
    size_t crlf = 0;
    for (size_t at = text->find("\r\n"); at != std::string::npos; at = text->find("\r\n", at + 2)) ++crlf;
    EXPECT_EQ(crlf, static_cast<size_t>(lines)) << "a line without its CR in the new file: " << *text;

    std::ofstream(UserSettingsFile(), std::ios::binary | std::ios::trunc) << "[Mirvane]\npreset=0\n";
    RunConfigurationAndPress("OK", nullptr);
    text = FileText(UserSettingsFile());
    ASSERT_TRUE(text.has_value());
    EXPECT_NE(text->find("preset_num="), std::string::npos) << "OK added nothing: " << *text;
    EXPECT_EQ(text->find('\r'), std::string::npos) << "the user's LF file took CRs: " << *text;
    DeleteFileA(UserSettingsFile().c_str());
}

// The file is replaced in one step; when the step fails the old file stays
// whole, the window says so and stays open.
TEST_F(ScreenSaverTest, AFailedSaveShowsTheMessageAndLeavesTheFileAsItWas)
{
    const std::optional<std::string> before = FileText(UserSettingsFile());
    ASSERT_TRUE(before.has_value());
    const std::string blocker = UserSettingsFile() + ".tmp"; // the temporary file cannot be made
    ASSERT_TRUE(CreateDirectoryA(blocker.c_str(), nullptr));

    ConfigurationWindow config;
    ASSERT_TRUE(config.Opened());
    ExpectDesignClientArea(config.Handle());
    ASSERT_TRUE(config.Press("OK"));
    HWND box = config.WaitForWindow(kMessageBox, nullptr);
    ASSERT_NE(box, nullptr) << "no message";
    EXPECT_EQ(MessageBoxText(box), "Unable to write to control.ini");
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitUntil([box] { return !IsWindow(box); }, kEndMs)) << "OK did not close the message";
    PumpMessagesFor(500); // the time a wrongly ending window would take to go
    EXPECT_TRUE(config.Running()) << "the window closed after a failed save";
    EXPECT_EQ(FileText(UserSettingsFile()), before);
    EXPECT_TRUE(config.PressAndEnd("Cancel"));
    RemoveDirectoryA(blocker.c_str());
}

// --- one configuration window at a time ---------------------------------------------

// A window of the test's own, standing for whatever the user worked in last.
class WindowInFront {
public:
    WindowInFront()
        : m_window(CreateWindowExA(0, "STATIC", "in front", WS_POPUP | WS_VISIBLE | WS_BORDER, 0, 0, 900, 700, nullptr, nullptr,
            GetModuleHandleA(nullptr), nullptr))
    {
    }
    ~WindowInFront() { DestroyWindow(m_window); }
    WindowInFront(const WindowInFront&) = delete;
    WindowInFront& operator=(const WindowInFront&) = delete;

    HWND Handle() const { return m_window; }
    // Puts it in front of every other window; whether that took.
    bool TakeFront() const { return BringToFront(m_window); }

private:
    HWND m_window;
};

bool ComesToTheFront(HWND window)
{
    return WaitUntil([window] { return GetForegroundWindow() == window; }, kStateMs);
}

// Each OK writes the whole preset list, so a second window's OK would drop
// what the first one saved: a second /c brings the first window forward
// (its open dialog, and out of the task bar when minimised) and ends, also
// as the Control Panel starts it (/c:HWND), and never touches the settings.
TEST_F(ScreenSaverTest, ASecondConfigurationWindowBringsTheFirstForwardAndEnds)
{
    StoreUserSetting("preset_num", "1");
    StoreUserSetting("preset_0", kOldPreset1);
    const std::optional<std::string> stored = FileText(UserSettingsFile());
    ASSERT_TRUE(stored.has_value());
    ConfigurationWindow first;
    ASSERT_TRUE(first.Opened());
    HWND window = first.Handle();
    WindowInFront other;
    const std::string underOther = "/c:" + std::to_string(reinterpret_cast<uintptr_t>(other.Handle()));

    for (const std::string& arguments : { std::string("/c"), underOther }) {
        ASSERT_TRUE(other.TakeFront());
        ChildProcess second(arguments);
        EXPECT_TRUE(EndsWith(second, 0)) << arguments;
        EXPECT_TRUE(first.Running()) << arguments;
        EXPECT_TRUE(ComesToTheFront(window)) << arguments << ": the first window is not in front";
    }

    ShowWindow(window, SW_MINIMIZE);
    ASSERT_TRUE(WaitUntil([window] { return IsIconic(window) != FALSE; }, kStateMs));
    ChildProcess afterMinimised("/c");
    EXPECT_TRUE(EndsWith(afterMinimised, 0));
    EXPECT_TRUE(WaitUntil([window] { return !IsIconic(window); }, kStateMs)) << "the minimised window stayed minimised";
    EXPECT_TRUE(ComesToTheFront(window));

    ASSERT_TRUE(first.Press("Save"));
    HWND saveAs = first.WaitForWindow("MirvaneSaveAs", nullptr);
    ASSERT_NE(saveAs, nullptr) << "Save opened no dialog";
    ASSERT_TRUE(other.TakeFront());
    ChildProcess overDialog("/c");
    EXPECT_TRUE(EndsWith(overDialog, 0));
    EXPECT_TRUE(ComesToTheFront(saveAs)) << "the open dialog is not in front";
    PressKeyIn(saveAs, VK_ESCAPE);
    EXPECT_TRUE(WaitUntil([saveAs] { return !IsWindowVisible(saveAs); }, kEndMs));
    // The dialog is only hidden when it closes: the window comes forward,
    // not the hidden dialog.
    ASSERT_TRUE(other.TakeFront());
    ChildProcess afterDialog("/c");
    EXPECT_TRUE(EndsWith(afterDialog, 0));
    EXPECT_TRUE(ComesToTheFront(window)) << "after the dialog closed, the window is not in front";

    EXPECT_EQ(FileText(UserSettingsFile()), stored) << "a second start touched the settings file";
    EXPECT_TRUE(first.PressAndEnd("Cancel"));
}

// Two started at once: one takes the claim and shows its window, the other
// waits for that window to show, brings it forward and ends.
TEST_F(ScreenSaverTest, OfTwoConfigurationWindowsStartedTogetherOneShows)
{
    ChildProcess one("/c");
    ChildProcess two("/c");
    ASSERT_TRUE(one.Started() && two.Started());
    ASSERT_TRUE(WaitUntil([&] { return !one.Running() || !two.Running(); }, kStartMs)) << "both kept running";
    ChildProcess& ended = one.Running() ? two : one;
    ChildProcess& running = one.Running() ? one : two;
    EXPECT_TRUE(EndsWith(ended, 0));
    HWND window = FindWindowOf(running.Id(), nullptr, kConfigurationCaption, kStartMs);
    ASSERT_NE(window, nullptr) << "the one left shows no window";
    EXPECT_TRUE(ComesToTheFront(window));
    EXPECT_TRUE(PressButton(window, "Cancel"));
    EXPECT_TRUE(EndsWith(running, 0));
}

// The system lets the first window's claim go with its process, however it
// ends: a killed first window leaves nothing that stops the next.
TEST_F(ScreenSaverTest, AConfigurationWindowKilledLeavesNoClaimBehind)
{
    {
        ConfigurationWindow killed;
        ASSERT_TRUE(killed.Opened());
        TerminateProcess(killed.Process().Handle(), 9);
        ASSERT_TRUE(EndsWith(killed.Process(), 9));
    }
    ConfigurationWindow next;
    ASSERT_TRUE(next.Opened()) << "after the first was killed, a new start opened no window";
    EXPECT_TRUE(next.PressAndEnd("Cancel"));
}

// The configuration window's lock file, beside the user's settings file.
std::string ConfigurationLockFile()
{
    const std::string file = UserSettingsFile();
    return file.substr(0, file.find_last_of('\\') + 1) + kConfigurationLockName;
}

// The claim a configuration window holds, taken by the test in its place:
// the lock file locked as the program locks it; null when it cannot be
// taken. CloseHandle lets it go.
HANDLE TakeConfigurationClaim()
{
    HANDLE handle = CreateFileA(ConfigurationLockFile().c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return nullptr;
    OVERLAPPED range {};
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) return handle;
    CloseHandle(handle);
    return nullptr;
}

// A claim whose holder shows no window (one that hangs before its window,
// or that this test makes): the second start waits a few seconds, says so,
// and ends without a window of its own.
TEST_F(ScreenSaverTest, AClaimWithoutAWindowEndsTheSecondStartWithAMessage)
{
    HANDLE claim = TakeConfigurationClaim();
    ASSERT_NE(claim, nullptr);
    const std::optional<std::string> stored = FileText(UserSettingsFile());

    ProgramWindow second("/c", kMessageBox, nullptr);
    ASSERT_TRUE(second.Opened()) << "no message";
    EXPECT_NE(MessageBoxText(second.Handle()).find("could not be brought forward"), std::string::npos)
        << MessageBoxText(second.Handle());
    EXPECT_EQ(FindWindowOf(second.Id(), nullptr, kConfigurationCaption, 0), nullptr);
    PostMessageA(second.Handle(), WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(EndsWith(second.Process(), 1));
    EXPECT_EQ(FileText(UserSettingsFile()), stored);
    CloseHandle(claim);
}

// Where the lock beside control.ini cannot be taken (a folder stands in its
// place), the window opens all the same and says why, and saves nothing: its
// OK says so again and the file stays as it was.
TEST_F(ScreenSaverTest, ALockThatCannotBeTakenOpensTheWindowButSavesNothing)
{
    const std::string lock = ConfigurationLockFile();
    DeleteFileA(lock.c_str());
    ASSERT_TRUE(CreateDirectoryA(lock.c_str(), nullptr));
    const std::optional<std::string> stored = FileText(UserSettingsFile());
    ASSERT_TRUE(stored.has_value());

    ProgramWindow config("/c", kMessageBox, nullptr);
    ASSERT_TRUE(config.Opened()) << "no message";
    EXPECT_NE(MessageBoxText(config.Handle()).find("it is a folder"), std::string::npos) << MessageBoxText(config.Handle());
    PostMessageA(config.Handle(), WM_COMMAND, IDOK, 0);
    HWND window = FindWindowOf(config.Id(), nullptr, kConfigurationCaption, kStartMs);
    ASSERT_NE(window, nullptr) << "no configuration window after the message";
    ASSERT_TRUE(PressButton(window, "OK"));
    HWND box = config.WaitForWindow(kMessageBox, nullptr);
    ASSERT_NE(box, nullptr) << "OK said nothing";
    EXPECT_NE(MessageBoxText(box).find("saves nothing"), std::string::npos) << MessageBoxText(box);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    EXPECT_TRUE(WaitUntil([window] { return IsWindowVisible(window) != FALSE; }, 3000)) << "the window closed";
    EXPECT_TRUE(PressButton(window, "Cancel"));
    EXPECT_TRUE(config.Ends());
    EXPECT_EQ(FileText(UserSettingsFile()), stored);
    RemoveDirectoryA(lock.c_str());
}

// A first window of the configuration window's class, minimised, whose
// thread stopped answering messages (a program that hangs): the second
// start asks for it to be restored without waiting for an answer that
// never comes, and ends.
struct StuckWindow {
    HANDLE Shown = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE Release = CreateEventW(nullptr, TRUE, FALSE, nullptr);

    static DWORD WINAPI Run(void* data)
    {
        auto* self = static_cast<StuckWindow*>(data);
        WNDCLASSW windowClass {};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"MirvaneConfigWindow";
        RegisterClassW(&windowClass);
        HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"Stuck", WS_OVERLAPPEDWINDOW, 0, 0, 300, 200, nullptr,
            nullptr, windowClass.hInstance, nullptr);
        ShowWindow(window, SW_SHOWMINIMIZED);
        SetEvent(self->Shown);
        WaitForSingleObject(self->Release, INFINITE); // no message is handled meanwhile
        DestroyWindow(window);
        UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
        return 0;
    }
};

TEST_F(ScreenSaverTest, AStuckMinimisedFirstWindowDoesNotHoldUpTheSecondStart)
{
    HANDLE claim = TakeConfigurationClaim();
    ASSERT_NE(claim, nullptr);
    StuckWindow stuck;
    HANDLE thread = CreateThread(nullptr, 0, StuckWindow::Run, &stuck, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    ASSERT_EQ(WaitForSingleObject(stuck.Shown, 10000), WAIT_OBJECT_0);
    {
        ChildProcess second("/c");
        EXPECT_TRUE(EndsWith(second, 0, 10000)) << "the second start waits for a window that does not answer";
        SetEvent(stuck.Release);
    }
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    CloseHandle(stuck.Shown);
    CloseHandle(stuck.Release);
    CloseHandle(claim);
}

// --- a scaled display ----------------------------------------------------------------

// Run by run-wine-tests.sh a second time with the display at 192 dpi
// (LogPixels): the configuration window's layout doubles.
TEST_F(ScreenSaverTest, HighDpiConfigurationWindowScalesItsWholeLayout)
{
    SetProcessDPIAware(); // this program sees device pixels, as the saver does
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
    ReleaseDC(nullptr, screen);
    if (dpi <= 96) GTEST_SKIP() << "needs a display scaled above 96 dpi";
    const auto px = [dpi](int design) { return MulDiv(design, dpi, 96); };

    StoreUserSetting("preset", "17"); // Bubblicious: a 192 tile that changes everywhere
    ConfigurationWindow config;
    ASSERT_TRUE(config.Opened());
    HWND window = config.Handle();
    RECT client {};
    GetClientRect(window, &client);
    EXPECT_EQ(client.right, px(526));
    EXPECT_EQ(client.bottom, px(376));
    HWND ok = config.Control("Button", "OK");
    ASSERT_NE(ok, nullptr);
    RECT button {};
    GetWindowRect(ok, &button);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(button.left, px(414));
    EXPECT_EQ(button.top, px(332));
    EXPECT_EQ(button.right, px(520));
    EXPECT_EQ(button.bottom, px(354));

    POINT corner { 0, 0 };
    ClientToScreen(window, &corner);
    const LONG left = corner.x + px(201), top = corner.y + px(5);
    // The preview's square is the 192 tile's place scaled, px(192) device
    // pixels, filled with copies of the tile side by side and below, as the
    // saver fills a screen; the tile keeps its pixels (many colours). A tick
    // copies the tile several times and the first ticks take a while on a
    // busy machine, so shots are taken until one shows a finished tick.
    const auto copiesDiffer = [&](const ScreenImage& image, LONG dx, LONG dy) {
        int differing = 0;
        for (LONG y = 0; y < 192 && dy + y < px(192); ++y)
            for (LONG x = 0; x < 192 && dx + x < px(192); ++x)
                differing += image.At(left + x, top + y) != image.At(left + dx + x, top + dy + y);
        return differing;
    };
    int colours = 0, beside = -1, below = -1;
    const ScreenImage shot = CaptureScreenUntil([&](const ScreenImage& image) {
        colours = image.DistinctColours({ left, top, left + 192, top + 192 });
        beside = copiesDiffer(image, 192, 0);
        below = copiesDiffer(image, 0, 192);
        return colours > 8 && beside == 0 && below == 0;
    });
    SaveScreenshot(shot, "configuration_" + std::to_string(dpi) + "dpi");
    EXPECT_GT(colours, 8) << "the preview shows no tile";
    EXPECT_EQ(beside, 0) << "the copy right of the tile differs from it";
    EXPECT_EQ(below, 0) << "the copy below the tile differs from it";
    // Right of the square: the window's face, not the tile.
    EXPECT_EQ(shot.DistinctColours({ left + px(192) + px(2), top, left + px(192) + px(2) + 20, top + 64 }), 1);

    EXPECT_TRUE(config.PressAndEnd("Cancel"));
}

} // namespace
} // namespace mv::wintest
