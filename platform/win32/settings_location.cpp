/*
 * Picks the settings file for one load or save and the folder it lives in. The roaming folder
 * comes first, then the Windows directory, then the bare file name. In the roaming case the file
 * is checked for a settings section, and an older section fills it in memory when none is there.
 */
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
    // The path holds its own copy by now. The buffer has to be released even when the call failed,
    // and a null pointer is accepted.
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

std::filesystem::path UserSettingsPathIn(const std::filesystem::path& roamingFolder)
{
    return roamingFolder / kSettingsFolder / kSettingsFileName;
}

std::filesystem::path WindowsDirectory()
{
    wchar_t folder[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(folder, MAX_PATH);
    // The call returns 0 on failure and the size it needs when the buffer is too short, so both
    // cases give an empty path.
    return length && length < MAX_PATH ? std::filesystem::path(folder) : std::filesystem::path();
}

} // namespace

std::unique_ptr<ProfileFile> OpenSettingsFile()
{
    return OpenSettingsFileIn(RoamingAppDataFolder());
}

std::unique_ptr<ProfileFile> OpenSettingsFileIn(const std::filesystem::path& roamingFolder)
{
    if (roamingFolder.empty()) {
        const std::filesystem::path windows = WindowsDirectory();
        if (windows.empty()) return std::make_unique<PrivateProfileFile>(kSettingsFileName);
        return std::make_unique<IniFile>(windows / kSettingsFileName);
    }
    auto file = std::make_unique<IniFile>(UserSettingsPathIn(roamingFolder));
    // One key in the user's section is enough to stop the older one being read, so old values
    // never mix with saved ones.
    if (file->KeyNames(kSettingsSection).empty()) AdoptOlderSection(*file);
    return file;
}

std::filesystem::path SettingsFolder()
{
    const std::filesystem::path roaming = RoamingAppDataFolder();
    // Must make the same choice as OpenSettingsFileIn, or the folder and the file would part.
    return roaming.empty() ? WindowsDirectory() : UserSettingsPathIn(roaming).parent_path();
}

} // namespace mv::win32
