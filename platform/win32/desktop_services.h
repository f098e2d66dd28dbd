// The desktop's services on Windows, one object for the whole program: the
// settings file through the system's profile calls, the message box, timers
// on a message-only window, and the browser through the shell.
#pragma once

#include "presets/desktop_services.h"

#include <windows.h>

namespace mv::win32 {

class Win32DesktopServices : public DesktopServices {
public:
    Win32DesktopServices() = default;
    Win32DesktopServices(const Win32DesktopServices&) = delete;
    Win32DesktopServices& operator=(const Win32DesktopServices&) = delete;
    ~Win32DesktopServices() override;

    // The window that message boxes and the browser belong to; none (the
    // default) makes message boxes modal to the whole program.
    void SetOwner(HWND owner) { m_owner = owner; }

    std::unique_ptr<ProfileFile> OpenStoredSettingsFile() override;
    void ShowMessage(const std::string& text) override;
    void OpenWebPage(const std::string& address) override;
    // In the "web" folder of the folder the installer records in
    // HKEY_LOCAL_MACHINE\SOFTWARE\Mirvane (InstallDir).
    std::string InstalledWebPage() override;
    void SwitchOnFontSmoothing() override;
    int StartTimer(int intervalMs, std::function<void()> tick) override;
    void StopTimer(int timer) override;
    void CopyToClipboard(const std::string& text) override;
    void RequestClipboardText(std::function<void(const std::string&)> received) override;

private:
    static LRESULT CALLBACK TimerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    bool EnsureTimerWindow();
    // The window that owns what the program puts on the clipboard.
    HWND ClipboardOwner();

    HWND m_owner = nullptr;
    HWND m_timerWindow = nullptr; // receives WM_TIMER, made on first use
    TimerTable m_timers;
};

} // namespace mv::win32
