// The Windows services the saver relies on, one small function each: the
// single-saver semaphore, the colour depth, the screen-saver password setting
// and the system's password libraries, and font smoothing.
// Window handles travel as void* so that callers need no <windows.h>.
#pragma once

#include <functional>
#include <string>

namespace mv::win32 {

using WindowHandle = void*; // an HWND

// --- system directory -------------------------------------------------------

// directory + "\" + file, without doubling a "\" the directory already ends
// in; an empty directory gives file alone.
std::string JoinSystemPath(std::string directory, const std::string& file);

// file inside the system directory (GetSystemDirectoryW), in UTF-8.
std::string SystemDirectoryFile(const std::string& file);

// --- the one running saver -------------------------------------------------

inline constexpr const char* kSaverSemaphoreName = "SimpleSaverSemaphore";

enum class SaverSemaphore {
    Taken, // this process is the one full-screen saver
    HeldElsewhere, // the name existed: another saver runs
    Unavailable, // no semaphore could be made: run without one
};

// Creates the named semaphore (count 0, maximum 1) and keeps its handle for
// the life of the process, so that the system drops it when the process ends.
// The handle is closed at once when the name already existed.
SaverSemaphore TakeSaverSemaphore(const char* name = kSaverSemaphoreName);

// --- the one configuration window -----------------------------------------------

// True when the window's process runs as this process's user. Another user's
// configuration window in the same session (started through RunAs) has the
// same class but is not the one this user's lock guards. False when the
// owner cannot be told, which is the case for most other users' processes.
bool IsOwnUsersWindow(WindowHandle window);

// --- display ------------------------------------------------------------------

// Bits per pixel of the desktop (GetDeviceCaps BITSPIXEL).
int DesktopBitsPerPixel();

// --- the screen-saver password -------------------------------------------------

inline constexpr const char* kDesktopKey = "Control Panel\\Desktop";
inline constexpr const char* kUsePasswordValue = "ScreenSaveUsePassword";

enum class PasswordSetting {
    KeyMissing, // the key does not open
    Unreadable, // the value is missing or not a number (REG_DWORD)
    Off,
    On,
};

// "ScreenSaveUsePassword" under HKEY_CURRENT_USER\<key>, read only.
PasswordSetting ReadPasswordSetting(const char* key = kDesktopKey);

enum class PasswordCheck {
    Accepted, // VerifyScreenSavePwd returned nonzero
    Refused, // it returned zero: wrong password or Cancel
    NoLibrary, // the library does not load
    NoEntry, // it has no VerifyScreenSavePwd
};

// Calls VerifyScreenSavePwd(owner) of the library at libraryPath (the
// system's PASSWORD.CPL in the saver), and frees the library again.
PasswordCheck VerifyScreenSavePassword(WindowHandle owner, const std::string& libraryPath);

enum class PasswordChangeCall {
    Called, // PwdChangePasswordA was called; its result is not used
    NoLibrary,
    NoEntry,
};

// Calls PwdChangePasswordA("SCRSAVE", parent, 0, 0) of the library at
// libraryPath (the system's MPR.DLL). parent is asked for once the library
// has loaded, whether or not the entry exists, and may raise the conversion
// error of a bad window id; the library is freed on every path.
PasswordChangeCall ChangeScreenSavePassword(const std::function<WindowHandle()>& parent, const std::string& libraryPath);

// --- desktop settings -----------------------------------------

// Switches the system's smoothing of screen fonts on and records it in the
// user's profile. Failures pass unnoticed.
void SwitchOnFontSmoothing();

} // namespace mv::win32
