// The configuration window's lock file on a POSIX system: flock() on a file
// of the user's own, which the kernel lets go when the process ends in any
// way, also by a crash.
#pragma once

#include "saver/configuration_claim.h"

#include <sys/types.h>

#include <filesystem>

namespace mv::posix {

class PosixLockFile : public LockFileServices {
public:
    // path: the lock file; its folder is made when missing. An empty path
    // (no settings folder is known) gives NoFolder.
    explicit PosixLockFile(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }
    ~PosixLockFile() override = default; // a taken lock stays open on purpose: it lasts as long as the process
    PosixLockFile(const PosixLockFile&) = delete;
    PosixLockFile& operator=(const PosixLockFile&) = delete;

    LockFileFacts OpenLockFile() override;
    Lock LockOpenedFile() override;
    void CloseLockFile() override;
    std::string LockFilePath() const override { return m_path.string(); }

private:
    std::filesystem::path m_path;
    int m_fd = -1;
};

// The process id written into the lock file at path by its holder, or 0
// when there is none (no file, not a regular file of this user, or its
// holder has not written it yet).
pid_t LockHolder(const std::filesystem::path& path);

// A lock or marker file held by a process names it: its id and a line end,
// written over whatever the file held; read back as 0 when there is none.
void WriteOwnId(int fd);
pid_t ReadHolderId(int fd);

} // namespace mv::posix
