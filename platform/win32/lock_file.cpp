// The lock file as a locked byte range (see lock_file.h).
#include "platform/win32/lock_file.h"

#include "platform/win32/wide_text.h"

#include <windows.h>

namespace mv::win32 {

namespace {

// What the attributes of a file show; a link (a reparse point) is told
// before the folder it may point to.
LockFileFacts::Kind KindOf(DWORD attributes)
{
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return LockFileFacts::Kind::Link;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY) return LockFileFacts::Kind::Folder;
    return LockFileFacts::Kind::RegularFile;
}

// What an opened handle is: a file on disk, or a pipe or a device that the
// name led to.
LockFileFacts::Kind KindOfOpened(HANDLE file)
{
    switch (GetFileType(file)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_PIPE:
        return LockFileFacts::Kind::Pipe;
    default:
        return LockFileFacts::Kind::Other;
    }
    BY_HANDLE_FILE_INFORMATION information {};
    if (!GetFileInformationByHandle(file, &information)) return LockFileFacts::Kind::Other;
    return KindOf(information.dwFileAttributes);
}

bool IsFolder(const std::filesystem::path& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

// Owners are left to the file's access rights here: a file the user may
// open for writing counts as the user's own.
LockFileFacts Win32LockFile::OpenLockFile()
{
    CloseLockFile();
    if (m_path.empty()) return { LockFileFacts::Kind::NoFolder, false, false };
    std::error_code ignored;
    std::filesystem::create_directories(m_path.parent_path(), ignored);
    // FILE_FLAG_OPEN_REPARSE_POINT opens a link itself, never what it
    // points to; shared, so that the lock alone tells who holds it.
    HANDLE file = CreateFileW(m_path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        m_handle = file;
        return { KindOfOpened(file), true, true };
    }
    const DWORD attributes = GetFileAttributesW(m_path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) return { KindOf(attributes), true, false };
    return { IsFolder(m_path.parent_path()) ? LockFileFacts::Kind::Missing : LockFileFacts::Kind::NoFolder, true, false };
}

LockFileServices::Lock Win32LockFile::LockOpenedFile()
{
    if (!m_handle) return Lock::Failed;
    OVERLAPPED range {};
    if (LockFileEx(m_handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) return Lock::Taken;
    return GetLastError() == ERROR_LOCK_VIOLATION ? Lock::HeldElsewhere : Lock::Failed;
}

void Win32LockFile::CloseLockFile()
{
    if (m_handle) CloseHandle(m_handle);
    m_handle = nullptr;
}

std::string Win32LockFile::LockFilePath() const
{
    return Utf8(m_path.wstring());
}

} // namespace mv::win32
