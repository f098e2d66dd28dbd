/*
 * Chooses the settings folder from the environment, with the password database as a last resort.
 * DefaultSettingsDirectory gathers the inputs and SettingsDirectoryFrom ranks them without
 * touching the system; an empty path means that no absolute folder was found.
 */
#include "platform/posix/settings_directory.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace mv {

namespace {

// The user's home as the password database records it, or empty.
std::string DatabaseHome()
{
    // sysconf gives -1 when the system states no limit; the buffer is then 16384 bytes.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 16384u);
    passwd entry {};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir) return {};
    // pw_dir points into buffer, so the text is copied into the returned string before the buffer
    // goes.
    return found->pw_dir;
}

} // namespace

std::filesystem::path SettingsDirectoryFrom(const char* configHome, const char* home, const char* databaseHome)
{
    if (configHome && *configHome == '/') return std::filesystem::path(configHome) / "mirvane";
    // A relative home would be the working folder again.
    for (const char* candidate : { home, databaseHome })
        if (candidate && *candidate == '/') return std::filesystem::path(candidate) / ".config" / "mirvane";
    return {};
}

std::filesystem::path DefaultSettingsDirectory()
{
    const char* home = std::getenv("HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const bool needDatabase = !(configHome && *configHome == '/') && !(home && *home == '/');
    const std::string databaseHome = needDatabase ? DatabaseHome() : std::string();
    return SettingsDirectoryFrom(configHome, home, databaseHome.c_str());
}

std::filesystem::path SettingsFilePath(const std::string& name)
{
    const std::filesystem::path folder = DefaultSettingsDirectory();
    // An empty folder joined with name would give a bare relative name, which opens in the working
    // folder.
    return folder.empty() ? folder : folder / name;
}

} // namespace mv
