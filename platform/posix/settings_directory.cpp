#include "platform/posix/settings_directory.h"

#include <cstdlib>

namespace mv {

std::filesystem::path DefaultSettingsDirectory()
{
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/')
        return std::filesystem::path(config) / "mirvane";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".config" / "mirvane";
    return {};
}

} // namespace mv
