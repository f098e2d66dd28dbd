// Where Mirvane keeps its files on a POSIX desktop.
#pragma once

#include <filesystem>

namespace mv {

// $XDG_CONFIG_HOME/mirvane, or ~/.config/mirvane; a relative
// XDG_CONFIG_HOME is ignored, as the XDG rules ask. Empty when neither
// variable is set.
std::filesystem::path DefaultSettingsDirectory();

} // namespace mv
