// The lock file as a flock()ed file (see lock_file.h).
#include "platform/posix/lock_file.h"

#include "common/int_text.h"

#include <cerrno>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mv::posix {

namespace {

// Opens a file, reports what it is, and takes an exclusive flock() on it that stands for one
// running holder. OpenLockFile must come first, as LockOpenedFile works on the descriptor it
// leaves in m_fd; once locked, the file gets the process id, which LockHolder reads back through a
// descriptor of its own. Closing m_fd gives up the lock.
LockFileFacts::Kind KindOf(mode_t mode)
{
    if (S_ISREG(mode)) return LockFileFacts::Kind::RegularFile;
    if (S_ISDIR(mode)) return LockFileFacts::Kind::Folder;
    if (S_ISLNK(mode)) return LockFileFacts::Kind::Link;
    if (S_ISFIFO(mode)) return LockFileFacts::Kind::Pipe;
    return LockFileFacts::Kind::Other;
}

LockFileFacts FactsOf(const struct stat& info, bool opened)
{
    return { KindOf(info.st_mode), info.st_uid == ::geteuid(), opened };
}

// Opens path for writing, made when missing: never through a symbolic link,
// never waiting for a pipe's other end or a device.
int OpenWithoutFollowingOrWaiting(const std::filesystem::path& path, int access)
{
    return ::open(path.c_str(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
}

} // namespace

LockFileFacts PosixLockFile::OpenLockFile()
{
    // Opening again drops the earlier descriptor, and with it a lock held through it.
    CloseLockFile();
    if (m_path.empty()) return { LockFileFacts::Kind::NoFolder, false, false };
    std::error_code ignored;
    std::filesystem::create_directories(m_path.parent_path(), ignored);
    m_fd = OpenWithoutFollowingOrWaiting(m_path, O_RDWR | O_CREAT);
    struct stat info { };
    // What was opened is judged, not what the name shows a moment later.
    if (m_fd >= 0 && ::fstat(m_fd, &info) == 0) return FactsOf(info, true);
    if (m_fd >= 0) return { LockFileFacts::Kind::Other, false, true };
    // lstat, so that a symbolic link, which O_NOFOLLOW refused to open, is reported as a Link and
    // not as its target.
    if (::lstat(m_path.c_str(), &info) == 0) return FactsOf(info, false);
    struct stat folder { };
    const bool hasFolder = ::stat(m_path.parent_path().c_str(), &folder) == 0 && S_ISDIR(folder.st_mode);
    return { hasFolder ? LockFileFacts::Kind::Missing : LockFileFacts::Kind::NoFolder, false, false };
}

LockFileServices::Lock PosixLockFile::LockOpenedFile()
{
    if (m_fd < 0) return Lock::Failed;
    if (::flock(m_fd, LOCK_EX | LOCK_NB) == 0) {
        WriteOwnId(m_fd);
        return Lock::Taken;
    }
    // EWOULDBLOCK means that another open of the file holds the lock; other errors say nothing
    // about a holder.
    return errno == EWOULDBLOCK ? Lock::HeldElsewhere : Lock::Failed;
}

void PosixLockFile::CloseLockFile()
{
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

void WriteOwnId(int fd)
{
    const std::string text = std::to_string(::getpid()) + "\n";
    // Emptied first, or a shorter id would leave old digits behind: 42 written over 98765 would
    // read 42, a line end, then 65.
    if (::ftruncate(fd, 0) != 0) return;
    if (::pwrite(fd, text.data(), text.size(), 0) < 0) return;
}

pid_t ReadHolderId(int fd)
{
    char text[32] = {};
    // Reads from the descriptor's current position, so it expects a freshly opened file. "4242"
    // and a line end give 4242; an empty file gives 0.
    const ssize_t length = ::read(fd, text, sizeof text - 1);
    if (length <= 0) return 0;
    std::string_view digits(text, static_cast<size_t>(length));
    while (!digits.empty() && (digits.back() == '\n' || digits.back() == ' ')) digits.remove_suffix(1);
    const auto id = ParseInteger(digits);
    return id && *id > 0 ? static_cast<pid_t>(*id) : 0;
}

pid_t LockHolder(const std::filesystem::path& path)
{
    if (path.empty()) return 0;
    const int fd = OpenWithoutFollowingOrWaiting(path, O_RDONLY);
    if (fd < 0) return 0;
    struct stat info { };
    pid_t holder = 0;
    // The id counts only from a regular file owned by this user, checked on the opened descriptor.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) holder = ReadHolderId(fd);
    ::close(fd);
    return holder;
}

} // namespace mv::posix
