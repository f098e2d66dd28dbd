/*
 * Wraps single Windows services so that each answers with a plain value or an enum instead of a
 * system error code. Handles, tokens, keys and libraries opened here are released before the
 * function returns, except the semaphore that marks the running saver. The two password calls
 * share one pattern: load the library, look up its entry, call it, unload.
 */
#include "platform/win32/system_services.h"

#include "platform/win32/wide_text.h"

#include <windows.h>

#include <vector>

namespace mv::win32 {

namespace {

// The entries of the system's password libraries.
using VerifyScreenSavePwdFunction = BOOL(WINAPI*)(HWND);
using PwdChangePasswordFunction = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, DWORD);

// A library loaded for one call and freed on every way out.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& path)
        : m_module(LoadLibraryW(Utf16(path).c_str()))
    {
    }
    ~LoadedLibrary()
    {
        // A failed load leaves the module null, and there is nothing to free.
        if (m_module) FreeLibrary(m_module);
    }
    // A copy would free the same module a second time.
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool Loaded() const { return m_module != nullptr; }
    template <typename Function> Function Entry(const char* name) const
    {
        // Call this only after Loaded() has returned true. The result is null when the library has
        // no such entry.
        return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(m_module, name)));
    }

private:
    HMODULE m_module;
};

} // namespace

std::string JoinSystemPath(std::string directory, const std::string& file)
{
    // "C:\Windows" gains a separator, while "C:\" is left as it is.
    if (!directory.empty() && directory.back() != '\\') directory += '\\';
    return directory + file;
}

std::string SystemDirectoryFile(const std::string& file)
{
    wchar_t buffer[MAX_PATH] = {};
    const UINT length = GetSystemDirectoryW(buffer, MAX_PATH);
    // A length of MAX_PATH or more is the size needed, not the size written, so the buffer is then
    // treated as empty.
    return JoinSystemPath(Utf8(std::wstring_view(buffer, length < MAX_PATH ? length : 0)), file);
}

SaverSemaphore TakeSaverSemaphore(const char* name)
{
    // Only the existence of the name counts here; nothing in this function waits on the semaphore.
    HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, Utf16(name).c_str());
    if (!semaphore) return SaverSemaphore::Unavailable;
    // An existing name still yields a valid handle, so only the last error tells the cases apart.
    // Read it before another system call can overwrite it.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        // Keeping this handle would keep the name alive after the other saver has ended.
        CloseHandle(semaphore);
        return SaverSemaphore::HeldElsewhere;
    }
    return SaverSemaphore::Taken; // held until the process ends
}

namespace {

// The user a process runs as, as the bytes of its security identifier; empty
// when the process or its token cannot be opened.
std::vector<BYTE> ProcessUserSid(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token)) return {};
    std::vector<BYTE> sid;
    DWORD size = 0;
    // This call is expected to fail: without a buffer it only reports the size needed.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<BYTE> buffer(size);
    if (size && GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        PSID user = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;
        if (IsValidSid(user)) {
            const auto* bytes = static_cast<const BYTE*>(user);
            // The identifier lies inside the local buffer, so its bytes are copied out before the
            // buffer goes.
            sid.assign(bytes, bytes + GetLengthSid(user));
        }
    }
    CloseHandle(token);
    return sid;
}

} // namespace

bool IsOwnUsersWindow(WindowHandle window)
{
    DWORD processId = 0;
    if (!GetWindowThreadProcessId(static_cast<HWND>(window), &processId) || !processId) return false;
    // The limited right is enough to open the token and is granted more readily than full query
    // access.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
    if (!process) return false;
    const std::vector<BYTE> theirs = ProcessUserSid(process);
    CloseHandle(process);
    // Two failed lookups would both be empty and compare equal, hence the test for empty first.
    return !theirs.empty() && theirs == ProcessUserSid(GetCurrentProcess());
}

int DesktopBitsPerPixel()
{
    HWND desktop = GetDesktopWindow();
    HDC dc = GetWindowDC(desktop);
    if (!dc) return 0;
    // Depth is the product of both: 32 bits on 1 plane give 32, 1 bit on 4 planes gives 4.
    const int bits = GetDeviceCaps(dc, BITSPIXEL) * GetDeviceCaps(dc, PLANES);
    ReleaseDC(desktop, dc);
    return bits;
}

PasswordSetting ReadPasswordSetting(const char* key)
{
    HKEY opened = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, Utf16(key).c_str(), 0, KEY_QUERY_VALUE, &opened) != ERROR_SUCCESS)
        return PasswordSetting::KeyMissing;
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    const LONG status
        = RegQueryValueExW(opened, Utf16(kUsePasswordValue).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    RegCloseKey(opened);
    // A text value "1" counts as unreadable, not as on, and so does data too long for the DWORD.
    if (status != ERROR_SUCCESS || type != REG_DWORD || size != sizeof value) return PasswordSetting::Unreadable;
    return value != 0 ? PasswordSetting::On : PasswordSetting::Off;
}

PasswordCheck VerifyScreenSavePassword(WindowHandle owner, const std::string& libraryPath)
{
    LoadedLibrary library(libraryPath);
    if (!library.Loaded()) return PasswordCheck::NoLibrary;
    auto verify = library.Entry<VerifyScreenSavePwdFunction>("VerifyScreenSavePwd");
    if (!verify) return PasswordCheck::NoEntry;
    // The result is worked out before the library's destructor unloads the code that produced it.
    return verify(static_cast<HWND>(owner)) ? PasswordCheck::Accepted : PasswordCheck::Refused;
}

PasswordChangeCall ChangeScreenSavePassword(const std::function<WindowHandle()>& parent, const std::string& libraryPath)
{
    LoadedLibrary library(libraryPath);
    if (!library.Loaded()) return PasswordChangeCall::NoLibrary;
    auto change = library.Entry<PwdChangePasswordFunction>("PwdChangePasswordA");
    // Asked for ahead of the entry test, so that a bad window id is reported even when the entry
    // is missing.
    const WindowHandle parentWindow = parent();
    if (!change) return PasswordChangeCall::NoEntry;
    change("SCRSAVE", static_cast<HWND>(parentWindow), 0, 0);
    return PasswordChangeCall::Called;
}

void SwitchOnFontSmoothing()
{
    // The flag saves the setting, but without SPIF_SENDCHANGE running programs are not told of it.
    SystemParametersInfoW(SPI_SETFONTSMOOTHING, 1, nullptr, SPIF_UPDATEINIFILE);
}

} // namespace mv::win32
