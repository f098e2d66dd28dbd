// The settings file on a Windows disk, against the real system calls under
// Wine: files held open, read-only files, line ends and file name encodings.
#include "tests/core/settings_test_support.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace mv {
namespace {

using namespace test;

// The Windows file layer, against the real system calls under Wine.
class IniFileOnWindowsDisk : public SettingsFolder { };

// A file another program holds open without sharing it cannot be read: it
// is left as it is, and a save says why instead of replacing it.
TEST_F(IniFileOnWindowsDisk, AFileThatCannotBeReadIsNeverWrittenOver)
{
    const std::string kept = "[Mirvane]\r\npreset=18\r\npreset_num=1\r\npreset_0=" + UserPreset("Mine") + "\r\n";
    Write(kept);
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    IniFile file(path);
    CloseHandle(held);
    PresetStore store;
    LoadSettings(store, file);
    EXPECT_EQ(store.Count(), BuiltInPresetCount);
    ASSERT_TRUE(file.ReadProblem());
    EXPECT_NE(file.ReadProblem()->find("control.ini exists, but it cannot be read"), std::string::npos) << *file.ReadProblem();
    EXPECT_THROW(SaveSettings(store, file), MvError);
    EXPECT_EQ(Contents(), kept);

    fs::remove(path);
    fs::create_directories(path); // a folder in its place
    IniFile folder(path);
    ASSERT_TRUE(folder.ReadProblem());
    EXPECT_NE(folder.ReadProblem()->find("it is not a plain file"), std::string::npos) << *folder.ReadProblem();
    fs::remove(path);
}

TEST_F(IniFileOnWindowsDisk, AReadOnlyFileIsRefusedAndALeftoverTemporaryIsRemoved)
{
    Write("[Mirvane]\r\npreset=4\r\n");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY));
    PresetStore store = Loaded("");
    {
        IniFile file(path);
        EXPECT_EQ(SaveRefusal(store, file), "Unable to write to control.ini") << "a read-only file";
    }
    EXPECT_EQ(Contents(), "[Mirvane]\r\npreset=4\r\n");
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL));

    // What a save killed before its move leaves.
    std::ofstream(dir / "control.ini.tmp", std::ios::binary) << "[Mirvane]\r\npreset=9\r\n";
    store.PresetIndex = 2;
    IniFile file(path);
    SaveSettings(store, file);
    EXPECT_EQ(Contents(), "[Mirvane]\r\npreset=2\r\npreset_num=0\r\n");
    EXPECT_FALSE(fs::exists(dir / "control.ini.tmp"));
}

// Notepad before Windows 10 1809 shows a file of bare LFs as one line: a
// file the program makes has CRLF ends, one the user has keeps its own.
TEST_F(IniFileOnWindowsDisk, ANewFileHasWindowsLineEndsAnOldOneKeepsItsOwn)
{
    PresetStore store = Loaded("");
    store.PresetIndex = 3;
    {
        IniFile file(path);
        SaveSettings(store, file);
    }
    EXPECT_EQ(Contents(), "[Mirvane]\r\npreset=3\r\npreset_num=0\r\n");
    Write("[Keep]\nme=1\n");
    {
        IniFile file(path);
        SaveSettings(store, file);
    }
    EXPECT_EQ(Contents(), "[Keep]\nme=1\n[Mirvane]\npreset=3\npreset_num=0\n");
}

// Files are UTF-8 on every system, so they travel; one an older version
// wrote in the system's ANSI code page is read as that code page.
TEST_F(IniFileOnWindowsDisk, NamesAreUtf8AndOlderAnsiFilesAreConverted)
{
    const std::string name = "Caf\xC3\xA9 \xC5\x81\xC3\xB3"
                             "d\xC5\xBA \xE2\x98\x85"; // "Café Łódź ★"
    PresetStore store = Loaded("");
    store.PresetList.push_back(UserPreset(name));
    {
        IniFile file(path);
        SaveSettings(store, file);
    }
    EXPECT_NE(Contents().find("preset_0=" + name + "|"), std::string::npos);
    PresetStore back;
    IniFile again(path);
    LoadSettings(back, again);
    EXPECT_EQ(back.PresetList, store.PresetList);

    DWORD codePage = 0;
    GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTANSICODEPAGE | LOCALE_RETURN_NUMBER, reinterpret_cast<LPWSTR>(&codePage),
        sizeof codePage / sizeof(WCHAR));
    Write("[Mirvane]\r\npreset_num=1\r\npreset_0=" + UserPreset("Caf\xE9"));
    PresetStore older;
    IniFile ansi(path);
    LoadSettings(older, ansi);
    ASSERT_EQ(older.Count(), BuiltInPresetCount + 1);
    EXPECT_TRUE(IsUtf8(older.PresetList.back()));
    if (codePage == 1252) {
        EXPECT_EQ(PresetNameOf(older.PresetList.back()), "Caf\xC3\xA9");
    }
}

} // namespace
} // namespace mv
