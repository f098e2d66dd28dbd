// The saver marker as an flock()ed file (see saver_marker.h).
#include "platform/x11/saver_marker.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mv::x11 {

namespace {

constexpr const char* kMarkerName = "SimpleSaverSemaphore";

// A folder of our own that nobody else can swap for a link to theirs.
bool IsPrivateFolder(const std::filesystem::path& folder)
{
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0;
}

} // namespace

std::filesystem::path MarkerDirectory()
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime == '/') return runtime;
    const std::filesystem::path fallback = "/tmp/mirvane-" + std::to_string(::getuid());
    ::mkdir(fallback.c_str(), 0700);
    return IsPrivateFolder(fallback) ? fallback : std::filesystem::path();
}

StartupHost::MarkerResult TakeSaverMarker()
{
    const std::filesystem::path folder = MarkerDirectory();
    if (folder.empty()) return StartupHost::MarkerResult::Unavailable;
    const std::filesystem::path path = folder / kMarkerName;
    // Left open on purpose: the lock lasts as long as the process.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return StartupHost::MarkerResult::Unavailable;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return StartupHost::MarkerResult::Taken;
    const int error = errno;
    ::close(fd);
    return error == EWOULDBLOCK ? StartupHost::MarkerResult::HeldElsewhere : StartupHost::MarkerResult::Unavailable;
}

} // namespace mv::x11
