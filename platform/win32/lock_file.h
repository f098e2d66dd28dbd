// The configuration window's lock file on Windows: a byte range locked with
// LockFileEx, which the system lets go when the process ends in any way.
#pragma once

#include "saver/configuration_claim.h"

#include <filesystem>

namespace mv::win32 {

class Win32LockFile : public LockFileServices {
public:
    // path: the lock file; its folder is made when missing. An empty path
    // (no settings folder is known) gives NoFolder.
    explicit Win32LockFile(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }
    ~Win32LockFile() override = default; // a taken lock stays open on purpose: it lasts as long as the process
    Win32LockFile(const Win32LockFile&) = delete;
    Win32LockFile& operator=(const Win32LockFile&) = delete;

    LockFileFacts OpenLockFile() override;
    Lock LockOpenedFile() override;
    void CloseLockFile() override;
    std::string LockFilePath() const override;

private:
    std::filesystem::path m_path;
    void* m_handle = nullptr; // a HANDLE, or null
};

} // namespace mv::win32
