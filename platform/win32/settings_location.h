// Where the settings file lives on Windows.
//
// Each user keeps one in the roaming application data folder
// (%APPDATA%\Mirvane\control.ini), in the same format as on Linux: an
// unelevated program may not write to the Windows directory, where older
// versions kept it. An older section found there is read until the first
// save writes the user's own file; the Windows directory is never written.
#pragma once

#include "presets/profile_file.h"

#include <filesystem>
#include <memory>

namespace mv::win32 {

// %APPDATA%\Mirvane\control.ini; empty when the system names no such folder.
std::filesystem::path UserSettingsPath();

// The settings file, opened for one load or save. Without a user folder,
// the Windows directory's file through the profile calls, as before.
std::unique_ptr<ProfileFile> OpenSettingsFile();

} // namespace mv::win32
