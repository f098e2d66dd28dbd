// Replacing a file in one step on POSIX systems: write a temporary file in the
// same folder, flush it to disk, then rename it over the old one.
#include "presets/ini_file.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mv {

namespace {

namespace fs = std::filesystem;

// As many links as the system itself follows before it calls it a loop.
constexpr int kMostLinksFollowed = 40;
// mkstemp's six characters after the file's own name and a dot.
constexpr size_t kTemporarySuffix = 7;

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

// The file a save replaces: path itself, or the end of its chain of symbolic
// links (dotfiles kept in a repository are links into it), so that the link
// stays a link. Empty for a chain that loops.
fs::path ReplacedFile(const fs::path& path)
{
    fs::path current = path;
    for (int hops = 0; hops < kMostLinksFollowed; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(current, error))) return current;
        const fs::path target = fs::read_symlink(current, error);
        if (error) return {};
        current = target.is_absolute() ? target : current.parent_path() / target;
    }
    return {};
}

// A file whose permissions let nobody write it was made read-only on
// purpose; the folder would let a rename replace it all the same.
bool ReadOnly(const fs::path& file)
{
    struct stat existing { };
    if (::stat(file.c_str(), &existing) != 0) return false;
    return (existing.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(file.c_str(), W_OK) != 0;
}

bool IsTemporaryOf(const std::string& name, const std::string& fileName)
{
    if (name.size() != fileName.size() + kTemporarySuffix || name.compare(0, fileName.size(), fileName) != 0
        || name[fileName.size()] != '.')
        return false;
    for (size_t i = fileName.size() + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
    }
    return true;
}

// Removes the temporary files of saves that were killed before their
// rename. A save holds a lock on its temporary file until it is renamed, so
// one whose lock can be taken has no save behind it any more.
void RemoveLeftoverTemporaries(const fs::path& file)
{
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    const std::string fileName = file.filename().string();
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return;
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTemporaryOf(entry->d_name, fileName)) continue;
        const fs::path candidate = folder / entry->d_name;
        const int fd = ::open(candidate.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat status { };
        if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlink(candidate.c_str());
        ::close(fd);
    }
    ::closedir(listing);
}

} // namespace

std::string_view NewFileLineEnd()
{
    return "\n";
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text, FileAccess access)
{
    const fs::path file = ReplacedFile(path);
    if (file.empty() || ReadOnly(file)) return false;
    RemoveLeftoverTemporaries(file);

    std::string temporary = file.string() + ".XXXXXX";
    const int fd = ::mkstemp(temporary.data()); // made 0600
    if (fd < 0) return false;
    // Held until the rename: RemoveLeftoverTemporaries leaves this one be.
    // A file already gone was taken for a leftover in the moment before.
    struct stat made { };
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &made) == 0 && made.st_nlink > 0;
    // Keep the user's own permissions on a file that already exists.
    struct stat existing { };
    const bool keep = access == FileAccess::AsBefore && ::stat(file.c_str(), &existing) == 0;
    const bool permitted = ::fchmod(fd, keep ? (existing.st_mode & 07777) : 0600) == 0 || access == FileAccess::AsBefore;
    const bool written = locked && permitted && WriteAll(fd, text) && ::fsync(fd) == 0;
    const bool renamed = written && ::rename(temporary.c_str(), file.c_str()) == 0;
    if (!renamed) ::unlink(temporary.c_str());
    const bool closed = ::close(fd) == 0;
    return renamed && closed;
}

} // namespace mv
