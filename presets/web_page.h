// The web gallery and editor that the configuration window's link opens:
// the page installed with the program, or a public address the build names.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace mv {

// The address the link opens: the public address the build names when it
// names one, else the page installed with the program (a file:// address),
// else nothing (an empty text: the link then opens nothing).
std::string WebPageToOpen(std::string_view publicAddress, const std::string& installedPage);

// The file:// address of an absolute path in UTF-8, of Windows
// ("C:\Program Files\Mirvane\web\index.html") or POSIX ("/usr/share/..."):
// separators become "/", and every byte but letters, digits, "-._~/" (and a
// drive letter's colon) is percent-encoded, so spaces and non-ASCII names
// survive the trip to the browser. Empty for a path that is not absolute.
std::string FileAddress(std::string_view path);

// Where the gallery lies in an installed tree: below the folder the Windows
// installer records, and relative to the program's folder on Linux
// (/usr/bin/mirvane, /usr/share/mirvane/web/index.html).
inline constexpr const char* kInstalledPageInInstallFolder = "web/index.html";
inline constexpr const char* kInstalledPageFromProgramFolder = "../share/mirvane/web/index.html";

// The file:// address of the page at relative below folder; empty when no
// such file is there (a program run from its build folder).
std::string InstalledPageIn(const std::filesystem::path& folder, std::string_view relative);

} // namespace mv
