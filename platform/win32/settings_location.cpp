#include "platform/win32/settings_location.h"

#include "platform/win32/profile_file_win32.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"

#include <windows.h>
#include <knownfolders.h>
#include <shlobj.h>

namespace mv::win32 {

namespace {

constexpr const wchar_t* kSettingsFolder = L"Mirvane";

std::filesystem::path RoamingAppDataFolder()
{
    PWSTR folder = nullptr;
    std::filesystem::path path;
    if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder)) && folder) path = folder;
    CoTaskMemFree(folder);
    return path;
}

// The section that an older version left in the Windows directory, taken
// into the user's file in memory: it is read from there, and written to the
// user's file with the first save.
void AdoptOlderSection(MemoryProfileFile& file)
{
    PrivateProfileFile older(kSettingsFileName);
    for (const std::string& key : older.KeyNames(kSettingsSection))
        if (auto value = older.ReadValue(kSettingsSection, key)) file.Adopt(kSettingsSection, key, *value);
}

} // namespace

std::filesystem::path UserSettingsPath()
{
    const std::filesystem::path folder = RoamingAppDataFolder();
    if (folder.empty()) return {};
    return folder / kSettingsFolder / kSettingsFileName;
}

std::unique_ptr<ProfileFile> OpenSettingsFile()
{
    const std::filesystem::path path = UserSettingsPath();
    if (path.empty()) return std::make_unique<PrivateProfileFile>(kSettingsFileName);
    auto file = std::make_unique<IniFile>(path);
    if (file->KeyNames(kSettingsSection).empty()) AdoptOlderSection(*file);
    return file;
}

} // namespace mv::win32
