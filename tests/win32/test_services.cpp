// The Win32 services against the real system calls (run under Wine in CI).
#include "common/mv_error.h"
#include "platform/win32/desktop_services.h"
#include "platform/win32/lock_file.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/profile_file_win32.h"
#include "platform/win32/saver_window.h"
#include "platform/win32/settings_location.h"
#include "platform/win32/system_services.h"
#include "platform/win32/wide_text.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace mv::win32 {
namespace {

std::string Environment(const char* name)
{
    char value[256] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return std::string(value, length < sizeof value ? length : 0);
}

std::string BesideThisProgram(const std::string& file)
{
    char path[MAX_PATH] = {};
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string folder(path);
    return folder.substr(0, folder.find_last_of('\\') + 1) + file;
}

// A fresh settings file in the temporary folder, removed afterwards.
class ProfileFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char folder[MAX_PATH] = {};
        GetTempPathA(MAX_PATH, folder);
        char name[MAX_PATH] = {};
        GetTempFileNameA(folder, "mvi", 0, name);
        m_path = name;
    }
    void TearDown() override { DeleteFileA(m_path.c_str()); }

    void WriteText(const std::string& text) { std::ofstream(m_path, std::ios::binary) << text; }
    std::string ReadText() const
    {
        std::ifstream in(m_path, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::string m_path;
};

TEST_F(ProfileFileTest, TellsAMissingKeyFromAnEmptyValueAndMatchesNamesRegardlessOfCase)
{
    WriteText("[Other]\r\npreset=7\r\n[Mirvane]\r\nEmpty=\r\nPreset= 3 \r\n");
    PrivateProfileFile file(m_path);
    EXPECT_EQ(file.ReadValue("mirvane", "PRESET"), "3");
    EXPECT_EQ(file.ReadValue("Mirvane", "empty"), "");
    EXPECT_EQ(file.ReadValue("Mirvane", "missing"), std::nullopt);
    EXPECT_EQ(file.ReadValue("NoSuchSection", "preset"), std::nullopt);
    EXPECT_EQ(file.ReadInteger("Mirvane", "preset", -5), 3);
}

TEST_F(ProfileFileTest, ListsTheSectionsKeysInFileOrderEvenWhenTheListOutgrowsTheFirstBuffer)
{
    std::string text = "[Mirvane]\r\n";
    for (int i = 0; i < 900; ++i) text += "preset_" + std::to_string(i) + "=x\r\n"; // about 10 KB of names
    text += "[Other]\r\nstray=1\r\n";
    WriteText(text);
    const std::vector<std::string> names = PrivateProfileFile(m_path).KeyNames("MIRVANE");
    ASSERT_EQ(names.size(), 900u);
    EXPECT_EQ(names.front(), "preset_0");
    EXPECT_EQ(names[457], "preset_457");
    EXPECT_EQ(names.back(), "preset_899");
    EXPECT_TRUE(PrivateProfileFile(m_path).KeyNames("Missing").empty());
}

TEST_F(ProfileFileTest, ReadsAtMost1023CharactersAndStoresLineBreaksAsSpaces)
{
    PrivateProfileFile file(m_path);
    file.WriteValue("Mirvane", "long", std::string(1500, 'a'));
    file.WriteValue("Mirvane", "name", "two\r\nlines");
    file.WriteValue("Mirvane", "after", "kept");
    file.Commit();
    EXPECT_EQ(file.ReadValue("Mirvane", "long")->size(), kMaxProfileValueLength);
    EXPECT_EQ(file.ReadValue("Mirvane", "name"), "two  lines");
    EXPECT_EQ(file.ReadValue("Mirvane", "after"), "kept");
}

TEST_F(ProfileFileTest, SavedPresetsLoadBackAndAHugeCountReadsOnlyTheKeysThatExist)
{
    PresetStore saved;
    LoadSettings(saved, *std::make_unique<PrivateProfileFile>(m_path));
    ASSERT_EQ(saved.Count(), BuiltInPresetCount);
    SceneSettings settings;
    DecodePreset(std::string(BuiltInPresets[5]), settings);
    saved.PresetList.push_back(EncodePreset("Mine", settings));
    saved.PresetList.push_back(EncodePreset("Yours", settings));
    saved.PresetIndex = 19;
    PrivateProfileFile file(m_path);
    SaveSettings(saved, file);

    PresetStore loaded;
    LoadSettings(loaded, file);
    EXPECT_EQ(loaded.PresetList, saved.PresetList);
    EXPECT_EQ(loaded.PresetIndex, 19);
    EXPECT_NE(ReadText().find("[Mirvane]"), std::string::npos);

    file.WriteValue("Mirvane", "preset_num", "2000000000");
    PresetStore huge;
    LoadSettings(huge, file);
    EXPECT_EQ(huge.Count(), BuiltInPresetCount + 2);
}

TEST(ProfileFile, AFileThatCannotBeWrittenRaisesTheWriteMessage)
{
    PrivateProfileFile file("Z:\\no\\such\\folder\\mirvane\\control.ini");
    try {
        file.WriteValue("Mirvane", "preset", "1");
        FAIL() << "the write succeeded";
    } catch (const MvError& error) {
        EXPECT_STREQ(error.what(), "Unable to write to control.ini");
    }
}

// The Linux settings file's one-step replacement, as the Windows build
// compiles it (IniFile and the tools use it there too).
TEST_F(ProfileFileTest, AtomicWriteReplacesTheWholeFileOrLeavesItAsItWas)
{
    WriteText("old contents that are longer than the new ones\r\n");
    ASSERT_TRUE(WriteFileAtomically(m_path, "[Mirvane]\npreset=3\n"));
    EXPECT_EQ(ReadText(), "[Mirvane]\npreset=3\n");
    EXPECT_EQ(GetFileAttributesA((m_path + ".tmp").c_str()), INVALID_FILE_ATTRIBUTES) << "temporary file left behind";

    EXPECT_FALSE(WriteFileAtomically("Z:\\no\\such\\folder\\control.ini", "x"));
    EXPECT_EQ(ReadText(), "[Mirvane]\npreset=3\n");
}

TEST(ProfileFile, KeyListsSplitAtEachZero)
{
    const char list[] = "preset\0preset_num\0preset_0\0";
    EXPECT_EQ(SplitZeroSeparated(list, sizeof list - 1), (std::vector<std::string> { "preset", "preset_num", "preset_0" }));
    EXPECT_TRUE(SplitZeroSeparated("", 0).empty());
    EXPECT_EQ(ProfileDisplayName("C:\\WINDOWS\\control.ini"), "control.ini");
}

// "Café Łódź ★" in the program's UTF-8 and in the system's UTF-16.
constexpr const char* kUtf8Name = "Caf\xC3\xA9 \xC5\x81\xC3\xB3"
                                  "d\xC5\xBA \xE2\x98\x85";
constexpr const wchar_t* kWideName = L"Caf\u00E9 \u0141\u00F3d\u017A \u2605";

// Every text crosses to the system through this pair.
TEST(WideText, ConvertsBetweenUtf8AndUtf16BothWays)
{
    struct Case {
        std::string utf8;
        std::wstring utf16;
    };
    const Case cases[] = {
        { "", L"" }, { "Cow", L"Cow" }, { kUtf8Name, kWideName },
        { "\xF0\x9F\x90\x84 moo", L"\U0001F404 moo" }, // beyond the first plane: a surrogate pair
        { std::string("a\0b", 3), std::wstring(L"a\0b", 3) }, // key lists hold zeros
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16(c.utf8), c.utf16) << c.utf8;
        EXPECT_EQ(Utf8(c.utf16), c.utf8) << c.utf8;
    }
    // What is not text in the other form becomes the replacement character,
    // never a cut or a crash.
    EXPECT_EQ(Utf16("a\xFFz"), L"a\uFFFDz");
    EXPECT_EQ(Utf8(L"a\xD800z"), "a\xEF\xBF\xBDz");
}

// The Windows directory's file an older version wrote in the ANSI code
// page: read through the wide calls, its names arrive as UTF-8.
TEST_F(ProfileFileTest, AnOlderAnsiFileIsReadAsUtf8)
{
    WriteText("[Mirvane]\r\npreset_0=Caf\xE9|1\r\n");
    const std::optional<std::string> value = PrivateProfileFile(m_path).ReadValue("Mirvane", "preset_0");
    ASSERT_TRUE(value.has_value());
    wchar_t expected[8] = {};
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, "Caf\xE9|1", -1, expected, 8), 0);
    EXPECT_EQ(*value, Utf8(expected));
    if (GetACP() == 1252) {
        EXPECT_EQ(*value, "Caf\xC3\xA9|1");
    }
}

// Without a roaming folder the settings live in the Windows directory's
// control.ini: kept in UTF-8 there too, so names beyond the ANSI code page
// come back whole, and an older ANSI file there is still read as such.
TEST(SettingsWithoutUserFolder, TheWindowsDirectorysFileKeepsEveryNameWhole)
{
    wchar_t windows[MAX_PATH] = {};
    ASSERT_GT(GetWindowsDirectoryW(windows, MAX_PATH), 0u);
    const std::string path = Utf8(windows) + "\\control.ini";
    std::ifstream existing(path, std::ios::binary);
    ASSERT_FALSE(existing.is_open()) << path << " exists: the test would write over it";

    const std::string name = "Caf\xC3\xA9 \xC5\x81\xC3\xB3"
                             "d\xC5\xBA \xE2\x98\x85";
    {
        const auto file = OpenSettingsFileIn({});
        file->WriteValue(kSettingsSection, "preset_0", name + "|1");
        file->Commit();
    }
    std::stringstream bytes;
    bytes << std::ifstream(path, std::ios::binary).rdbuf();
    EXPECT_NE(bytes.str().find("preset_0=" + name + "|1"), std::string::npos) << bytes.str();
    EXPECT_EQ(OpenSettingsFileIn({})->ReadValue(kSettingsSection, "preset_0"), name + "|1");

    std::ofstream(path, std::ios::binary | std::ios::trunc) << "[Mirvane]\r\npreset_0=Caf\xE9|1\r\n";
    wchar_t older[8] = {};
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, "Caf\xE9|1", -1, older, 8), 0);
    EXPECT_EQ(OpenSettingsFileIn({})->ReadValue(kSettingsSection, "preset_0"), Utf8(older));
    DeleteFileA(path.c_str());
}

TEST(SystemDirectory, JoinsWithExactlyOneBackslash)
{
    struct Case {
        const char* directory;
        const char* expected;
    };
    for (const Case& c : { Case { "C:\\WINDOWS\\system32", "C:\\WINDOWS\\system32\\MPR.DLL" }, Case { "C:\\", "C:\\MPR.DLL" },
             Case { "", "MPR.DLL" } })
        EXPECT_EQ(JoinSystemPath(c.directory, "MPR.DLL"), c.expected) << c.directory;
    const std::string real = SystemDirectoryFile("MPR.DLL");
    EXPECT_GT(real.size(), std::string("\\MPR.DLL").size());
    EXPECT_EQ(real.find("\\\\"), std::string::npos);
    EXPECT_NE(GetFileAttributesA(real.c_str()), INVALID_FILE_ATTRIBUTES) << real;
}

TEST(SaverSemaphore, TheSecondTakerFindsItHeld)
{
    const std::string name = "MirvaneTestSemaphore" + std::to_string(GetCurrentProcessId());
    EXPECT_EQ(TakeSaverSemaphore(name.c_str()), SaverSemaphore::Taken);
    EXPECT_EQ(TakeSaverSemaphore(name.c_str()), SaverSemaphore::HeldElsewhere);
    EXPECT_EQ(TakeSaverSemaphore(name.c_str()), SaverSemaphore::HeldElsewhere);
}

// The configuration window's lock file, for real: the first taker holds it
// until its process ends, a second one finds it held, and what is no plain
// file (a folder) is refused with the reason, not taken.
TEST(ConfigurationLockFile, TheSecondTakerFindsItHeldAndAFolderIsRefused)
{
    char temporary[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temporary);
    const std::filesystem::path folder
        = std::filesystem::path(temporary) / ("mirvane-lock-test-" + std::to_string(GetCurrentProcessId()));
    const std::filesystem::path path = folder / kConfigurationLockName;
    using Claim = ConfigurationClaimServices::Claim;
    {
        Win32LockFile first(path), second(path), third(path);
        EXPECT_EQ(ClaimLockFile(first).Outcome, Claim::Taken) << "the folder is made when missing";
        EXPECT_EQ(ClaimLockFile(second).Outcome, Claim::HeldElsewhere);
        EXPECT_EQ(ClaimLockFile(third).Outcome, Claim::HeldElsewhere);
        first.CloseLockFile();
        EXPECT_EQ(ClaimLockFile(second).Outcome, Claim::Taken) << "a holder that lets go leaves no claim behind";
        second.CloseLockFile();
    }
    std::filesystem::remove(path);
    std::filesystem::create_directory(path);
    Win32LockFile onFolder(path);
    const LockFileClaim refused = ClaimLockFile(onFolder);
    EXPECT_EQ(refused.Outcome, Claim::Unavailable);
    EXPECT_NE(refused.Problem.find("it is a folder"), std::string::npos) << refused.Problem;
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

// The first configuration window is looked for among this user's windows
// only; Wine runs every process as one user, so the other user's case is
// beyond this test, but a window that is gone must not count as this user's.
TEST(ConfigurationWindowOwner, OwnWindowCountsAndAVanishedWindowDoesNot)
{
    HWND window = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(IsOwnUsersWindow(window));
    DestroyWindow(window);
    EXPECT_FALSE(IsOwnUsersWindow(window));
    EXPECT_FALSE(IsOwnUsersWindow(nullptr));
}

// Puts the display at a depth for the test's life, as a full-screen program
// does (CDS_FULLSCREEN: nothing is stored), and back to the stored mode
// afterwards. Wine emulates the depths a Windows display offers.
class DisplayDepthForTest {
public:
    explicit DisplayDepthForTest(DWORD bits)
    {
        DEVMODEA mode {};
        mode.dmSize = sizeof mode;
        if (!EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return;
        mode.dmBitsPerPel = bits;
        mode.dmFields = DM_BITSPERPEL | DM_PELSWIDTH | DM_PELSHEIGHT;
        m_result = ChangeDisplaySettingsExA(nullptr, &mode, nullptr, CDS_FULLSCREEN, nullptr);
    }
    ~DisplayDepthForTest() { ChangeDisplaySettingsExA(nullptr, nullptr, nullptr, 0, nullptr); }
    DisplayDepthForTest(const DisplayDepthForTest&) = delete;
    DisplayDepthForTest& operator=(const DisplayDepthForTest&) = delete;

    bool Set() const { return m_result == DISP_CHANGE_SUCCESSFUL; }

private:
    LONG m_result = DISP_CHANGE_FAILED;
};

// The start-up check compares this figure with 8: it must be the depth the
// display is set to, not merely some figure above 8.
TEST(Display, ReportsTheDepthTheDisplayIsSetTo)
{
    for (DWORD bits : { 16u, 8u, 32u }) {
        DisplayDepthForTest depth(bits);
        ASSERT_TRUE(depth.Set()) << "the display cannot be set to " << bits << " bits per pixel";
        EXPECT_EQ(DesktopBitsPerPixel(), static_cast<int>(bits));
    }
}

// A key of its own under HKEY_CURRENT_USER, so the user's desktop settings
// are never touched.
TEST(PasswordSetting, ReadsOnlyADwordAndTreatsEverythingElseAsUnreadable)
{
    const std::string key = "Software\\MirvaneTests\\Desktop" + std::to_string(GetCurrentProcessId());
    EXPECT_EQ(ReadPasswordSetting(key.c_str()), PasswordSetting::KeyMissing);
    HKEY created = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &created, nullptr),
        ERROR_SUCCESS);
    EXPECT_EQ(ReadPasswordSetting(key.c_str()), PasswordSetting::Unreadable);
    RegSetValueExA(created, kUsePasswordValue, 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    EXPECT_EQ(ReadPasswordSetting(key.c_str()), PasswordSetting::Unreadable);
    for (DWORD value : { 0u, 1u, 7u }) {
        RegSetValueExA(created, kUsePasswordValue, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
        EXPECT_EQ(ReadPasswordSetting(key.c_str()), value ? PasswordSetting::On : PasswordSetting::Off) << value;
    }
    RegCloseKey(created);
    RegDeleteKeyA(HKEY_CURRENT_USER, key.c_str());
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\MirvaneTests");
}

TEST(PasswordLibraries, VerifyCallsTheEntryWithTheOwnerAndReadsItsAnswer)
{
    const std::string fake = BesideThisProgram("mv_fake_password.dll");
    const auto owner = reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(0x1234));
    SetEnvironmentVariableA("MV_FAKE_VERIFY_RESULT", "1");
    EXPECT_EQ(VerifyScreenSavePassword(owner, fake), PasswordCheck::Accepted);
    EXPECT_EQ(Environment("MV_FAKE_VERIFY_OWNER"), std::to_string(0x1234));
    SetEnvironmentVariableA("MV_FAKE_VERIFY_RESULT", "0");
    EXPECT_EQ(VerifyScreenSavePassword(owner, fake), PasswordCheck::Refused);
    EXPECT_EQ(VerifyScreenSavePassword(owner, BesideThisProgram("mv_empty_library.dll")), PasswordCheck::NoEntry);
    EXPECT_EQ(VerifyScreenSavePassword(owner, BesideThisProgram("no_such_library.cpl")), PasswordCheck::NoLibrary);
    // The library was freed after each call.
    EXPECT_EQ(GetModuleHandleA(fake.c_str()), nullptr);
}

TEST(PasswordLibraries, ChangeCallsTheEntryWithTheSaverProviderAndParent)
{
    const auto parent = [] { return reinterpret_cast<WindowHandle>(static_cast<uintptr_t>(1234)); };
    SetEnvironmentVariableA("MV_FAKE_CHANGE_CALL", nullptr);
    EXPECT_EQ(ChangeScreenSavePassword(parent, BesideThisProgram("mv_fake_password.dll")), PasswordChangeCall::Called);
    EXPECT_EQ(Environment("MV_FAKE_CHANGE_CALL"), "SCRSAVE|1234|0|0");
    EXPECT_EQ(ChangeScreenSavePassword(parent, BesideThisProgram("mv_empty_library.dll")), PasswordChangeCall::NoEntry);
    EXPECT_EQ(ChangeScreenSavePassword(parent, BesideThisProgram("no_such_library.dll")), PasswordChangeCall::NoLibrary);
}

// A bad window id is only an error once the library has loaded; without the
// library the request ends quietly. Either way the library is freed again.
TEST(PasswordLibraries, TheWindowIdIsReadOnlyOnceTheLibraryLoaded)
{
    int asked = 0;
    const auto badId = [&asked]() -> WindowHandle {
        ++asked;
        throw MvError("'' is not a valid integer value");
    };
    EXPECT_EQ(ChangeScreenSavePassword(badId, BesideThisProgram("no_such_library.dll")), PasswordChangeCall::NoLibrary);
    EXPECT_EQ(asked, 0);
    EXPECT_THROW(ChangeScreenSavePassword(badId, BesideThisProgram("mv_empty_library.dll")), MvError);
    EXPECT_EQ(asked, 1);
    const std::string fake = BesideThisProgram("mv_fake_password.dll");
    EXPECT_THROW(ChangeScreenSavePassword(badId, fake), MvError);
    EXPECT_EQ(GetModuleHandleA(fake.c_str()), nullptr);
}

// Wine has no PASSWORD.CPL: the saver must then be allowed to end.
TEST(PasswordLibraries, AMissingSystemLibraryLetsTheSaverEnd)
{
    SystemPasswords passwords;
    if (GetFileAttributesA(SystemDirectoryFile("PASSWORD.CPL").c_str()) != INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "this system has PASSWORD.CPL";
    EXPECT_TRUE(passwords.VerifyPassword());
}

// The configuration window asks the desktop's services when it is made.
TEST(DesktopSettings, FontSmoothingIsSwitchedOnThroughTheServices)
{
    SystemParametersInfoA(SPI_SETFONTSMOOTHING, 0, nullptr, 0);
    Win32DesktopServices services;
    services.SwitchOnFontSmoothing();
    BOOL smoothing = FALSE;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETFONTSMOOTHING, 0, &smoothing, 0));
    EXPECT_TRUE(smoothing);
}

TEST(Input, QueuedMessagesMapOntoTheSaversInput)
{
    struct Case {
        UINT message;
        LPARAM lParam;
        InputKind kind;
    };
    const Case cases[] = {
        { WM_MOUSEMOVE, MAKELPARAM(640, 480), InputKind::PointerMove },
        { WM_KEYDOWN, 0, InputKind::KeyDown },
        { WM_SYSKEYDOWN, 0, InputKind::SystemKey },
        { WM_LBUTTONDOWN, 0, InputKind::LeftClick },
        { WM_RBUTTONDOWN, 0, InputKind::OtherButton },
        { WM_MBUTTONDOWN, 0, InputKind::OtherButton },
        { WM_ACTIVATEAPP, 0, InputKind::Activation },
        { WM_NCACTIVATE, 0, InputKind::Activation },
        { WM_ACTIVATE, 0, InputKind::Activation },
        { WM_KEYUP, 0, InputKind::Other },
        { WM_TIMER, 0, InputKind::Other },
    };
    for (const Case& c : cases) EXPECT_EQ(ClassifyMessage(c.message, 0, c.lParam).Kind, c.kind) << std::hex << c.message;
    const InputEvent move = ClassifyMessage(WM_MOUSEMOVE, 0, MAKELPARAM(640, 480));
    EXPECT_EQ(move.X, 640);
    EXPECT_EQ(move.Y, 480);
    // Read as unsigned, as the message carries them.
    EXPECT_EQ(ClassifyMessage(WM_MOUSEMOVE, 0, MAKELPARAM(0xFFFF, 3)).X, 65535);
}

// What the program copies, it pastes back; an empty clipboard answers nothing.
TEST(DesktopServicesClipboard, CopiesAndPastesTextAndIgnoresAClipboardWithoutText)
{
    Win32DesktopServices services;
    const std::string text = "Mine|28016040128000192255255255255255255255000000000128160192224240255000192255255255255255255255";
    services.CopyToClipboard(text);
    std::vector<std::string> received;
    services.RequestClipboardText([&](const std::string& pasted) { received.push_back(pasted); });
    EXPECT_EQ(received, std::vector<std::string> { text });

    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
    services.RequestClipboardText([&](const std::string& pasted) { received.push_back(pasted); });
    EXPECT_EQ(received.size(), 1u);
}

// A name beyond the ANSI code page goes out as Unicode text and comes back
// whole, and Unicode text another program put there is pasted as UTF-8.
TEST(DesktopServicesClipboard, NamesBeyondTheAnsiCodePageTravelWhole)
{
    Win32DesktopServices services;
    const std::string text = std::string(kUtf8Name)
        + "|28016040128000192255255255255255255255000000000128160192224240255000192255255255255255255255";
    services.CopyToClipboard(text);
    std::wstring offered;
    ASSERT_TRUE(OpenClipboard(nullptr));
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            offered = units;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    EXPECT_EQ(offered, Utf16(text));
    std::vector<std::string> received;
    services.RequestClipboardText([&](const std::string& pasted) { received.push_back(pasted); });
    EXPECT_EQ(received, std::vector<std::string> { text });

    const std::wstring other = L"\u03A9\u03BC\u03AD\u03B3\u03B1|1"; // put there by another program
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, (other.size() + 1) * sizeof(wchar_t));
    ASSERT_NE(memory, nullptr);
    std::memcpy(GlobalLock(memory), other.c_str(), (other.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(memory);
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    ASSERT_NE(SetClipboardData(CF_UNICODETEXT, memory), nullptr);
    CloseClipboard();
    services.RequestClipboardText([&](const std::string& pasted) { received.push_back(pasted); });
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[1], "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1|1");
}

} // namespace
} // namespace mv::win32
