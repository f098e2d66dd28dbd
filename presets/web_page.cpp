/*
 * Builds the address of a web page to open: a public address when one is given, otherwise a file
 * URL of an installed page. InstalledPageIn resolves the path and checks that the file exists,
 * then FileAddress percent-encodes it; both return an empty string when there is no usable page.
 */
#include "presets/web_page.h"

#include <system_error>

namespace mv {

std::string WebPageToOpen(std::string_view publicAddress, const std::string& installedPage)
{
    return publicAddress.empty() ? installedPage : std::string(publicAddress);
}

namespace {

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool KeptAsItIs(char c)
{
    return IsLetter(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
}

} // namespace

std::string FileAddress(std::string_view path)
{
    const bool drive = path.size() >= 3 && IsLetter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
    if (!drive && (path.empty() || path[0] != '/')) return {};
    std::string address = drive ? "file:///" : "file://";
    if (drive) {
        address += path.substr(0, 2);
        path.remove_prefix(2);
    }
    static const char kHex[] = "0123456789ABCDEF";
    for (char c : path) {
        if (c == '\\') c = '/';
        if (KeptAsItIs(c)) {
            address += c;
            continue;
        }
        // char may be signed, and a negative value would index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        address += '%';
        address += kHex[byte >> 4];
        address += kHex[byte & 0xF];
    }
    return address;
}

std::string InstalledPageIn(const std::filesystem::path& folder, std::string_view relative)
{
    if (folder.empty()) return {};
    std::error_code error;
    const std::filesystem::path page = std::filesystem::weakly_canonical(folder / std::filesystem::path(relative), error);
    // weakly_canonical accepts a path whose last parts do not exist, so existence is tested here.
    if (error || !std::filesystem::is_regular_file(page, error)) return {};
    const std::u8string text = page.u8string();
    return FileAddress(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
}

} // namespace mv
