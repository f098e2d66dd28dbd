// Replacing a file in one step on POSIX systems: write a temporary file in the
// same folder, flush it to disk, then rename it over the old one.
#include "presets/ini_file.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace mv {

namespace {

bool WriteAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text, FileAccess access)
{
    std::string temporary = path.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data());   // made 0600
    if (fd < 0) return false;
    // Keep the user's own permissions on a file that already exists.
    struct stat existing {};
    const bool keep = access == FileAccess::AsBefore && ::stat(path.c_str(), &existing) == 0;
    const bool permitted = ::fchmod(fd, keep ? (existing.st_mode & 07777) : 0600) == 0 || access == FileAccess::AsBefore;
    const bool written = permitted && WriteAll(fd, text) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace mv
