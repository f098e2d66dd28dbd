// Replacing a file in one step on Windows: write a temporary file beside it,
// flush it, then move it over the old one with MoveFileExW. The temporary
// file has one name, so one left by a save that was killed is written over
// and moved away by the next.
#include "presets/ini_file.h"

#include <windows.h>

#include <string>

namespace mv {

std::string_view NewFileLineEnd()
{
    return "\r\n";
}

bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text, FileAccess)
{
    const std::wstring target = path.wstring();
    // A file marked read-only was marked so on purpose.
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) return false;
    const std::wstring temporary = target + L".tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) && written == text.size()
        && FlushFileBuffers(file);
    CloseHandle(file);
    if (!ok || !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace mv
