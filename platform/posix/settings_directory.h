// Where Mirvane keeps its files on a POSIX desktop.
#pragma once

#include <filesystem>
#include <string>

namespace mv {

// $XDG_CONFIG_HOME/mirvane, or ~/.config/mirvane; a relative
// XDG_CONFIG_HOME is ignored, as the XDG rules ask. Without HOME, the home
// folder the password database gives the user. Empty when no home is known:
// never the working folder, where anyone may have left a file.
std::filesystem::path DefaultSettingsDirectory();

// The same from given values (each may be null), for tests and for
// DefaultSettingsDirectory: databaseHome is the user's home in the password
// database.
std::filesystem::path SettingsDirectoryFrom(const char* configHome, const char* home, const char* databaseHome);

// name in DefaultSettingsDirectory(); empty when there is no such folder.
std::filesystem::path SettingsFilePath(const std::string& name);

} // namespace mv
