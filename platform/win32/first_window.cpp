// Finding and raising the first configuration window (see first_window.h).
#include "platform/win32/first_window.h"

#include "platform/win32/config_window_host.h"
#include "platform/win32/settings_location.h"
#include "platform/win32/system_services.h"

#include <windows.h>

namespace mv::win32 {

namespace {

std::filesystem::path LockFileBesideSettings()
{
    const std::filesystem::path folder = SettingsFolder();
    return folder.empty() ? folder : folder / kConfigurationLockName;
}

} // namespace

Win32ConfigurationClaim::Win32ConfigurationClaim()
    : m_lockFile(LockFileBesideSettings())
{
}

ConfigurationClaimServices::Claim Win32ConfigurationClaim::ClaimConfigurationWindow()
{
    LockFileClaim claim = ClaimLockFile(m_lockFile);
    m_problem = std::move(claim.Problem);
    return claim.Outcome;
}

bool Win32ConfigurationClaim::RaiseConfigurationWindow()
{
    // A window made but not shown yet belongs to a first start still on its
    // way: it counts once it shows.
    HWND window = nullptr;
    do window = FindWindowExW(nullptr, window, kConfigClass, nullptr);
    while (window && !IsOwnUsersWindow(window));
    if (!window || !IsWindowVisible(window)) return false;
    // Asked without waiting for the answer: ShowWindow would wait for the
    // first program to handle it, forever when that program hangs.
    if (IsIconic(window)) ShowWindowAsync(window, SW_RESTORE);
    // The window's open dialog ("Save as...", a message box) when it has
    // one: bringing the disabled window under it forward would leave the
    // dialog behind. A closed "Save as..." is only hidden, and may still be
    // the last one active: then the window itself comes forward.
    HWND popup = GetLastActivePopup(window);
    SetForegroundWindow(popup && IsWindowVisible(popup) ? popup : window);
    return true;
}

void Win32ConfigurationClaim::Pause(int milliseconds)
{
    Sleep(static_cast<DWORD>(milliseconds));
}

} // namespace mv::win32
