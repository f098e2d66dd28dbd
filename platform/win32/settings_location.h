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

// The settings file, opened for one load or save (OpenSettingsFileIn with
// the roaming folder the system names).
std::unique_ptr<ProfileFile> OpenSettingsFile();

// The settings file under a roaming application data folder. Without one
// (an empty path), the Windows directory's control.ini, kept in the same
// UTF-8 format: the system's profile calls would write names beyond the
// ANSI code page there as question marks.
std::unique_ptr<ProfileFile> OpenSettingsFileIn(const std::filesystem::path& roamingFolder);

// The folder of the file OpenSettingsFile writes, where the configuration
// window's lock goes beside it: the user's folder under the roaming one, else
// the Windows directory; empty when neither is known.
std::filesystem::path SettingsFolder();

} // namespace mv::win32
