// The markers as flock()ed files (see saver_marker.h).
#include "platform/posix/saver_marker.h"

#include "platform/posix/lock_file.h"
#include "platform/posix/settings_directory.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mv::posix {

namespace {

// A folder of our own that nobody else can swap for a link to theirs.
bool IsPrivateFolder(const std::filesystem::path& folder)
{
    // lstat looks at the name itself, so a symbolic link fails S_ISDIR even when it leads to a
    // folder of this user. The mask wants no rights for group and others: 0700 gives 0 and passes,
    // 0755 leaves 055 and fails.
    struct stat info { };
    if (::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

// Follows links and ignores the mode, unlike IsPrivateFolder: a settings folder may be a link or
// readable by others, but it must belong to this user.
bool IsOwnFolder(const std::filesystem::path& folder)
{
    struct stat info { };
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

} // namespace

std::filesystem::path MarkerDirectory()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') return runtime;
    const std::filesystem::path fallback = "/tmp/mirvane-" + std::to_string(::getuid());
    ::mkdir(fallback.c_str(), 0700);
    // The result of mkdir is not looked at, since the folder may be left from an earlier run; this
    // check alone decides.
    if (IsPrivateFolder(fallback)) return fallback;
    const std::filesystem::path settings = DefaultSettingsDirectory();
    std::error_code ignored;
    if (!settings.empty()) std::filesystem::create_directories(settings, ignored);
    return IsOwnFolder(settings) ? settings : std::filesystem::path();
}

StartupHost::MarkerResult TakeMarker(const char* name)
{
    const std::filesystem::path folder = MarkerDirectory();
    if (folder.empty()) return StartupHost::MarkerResult::Unavailable;
    const std::filesystem::path path = folder / name;
    // Left open on purpose: the lock lasts as long as the process.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0) return StartupHost::MarkerResult::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Written only once the lock is held, so a process that loses the race leaves the holder's
        // id alone.
        WriteOwnId(fd);
        return StartupHost::MarkerResult::Taken;
    }
    // Saved first because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? StartupHost::MarkerResult::HeldElsewhere : StartupHost::MarkerResult::Unavailable;
}

pid_t MarkerHolder(const char* name)
{
    const std::filesystem::path folder = MarkerDirectory();
    if (folder.empty()) return 0;
    // No O_CREAT: asking for the holder leaves no file behind.
    const int fd = ::open((folder / name).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return 0;
    const pid_t holder = ReadHolderId(fd);
    ::close(fd);
    return holder;
}

} // namespace mv::posix
