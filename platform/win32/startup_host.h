// The start-up sequence's services on Windows (StartupHost), and the mode
// hand-overs: the full-screen saver, the configuration window, the preview
// and the password change.
#pragma once

#include "platform/win32/desktop_services.h"
#include "platform/win32/first_window.h"
#include "saver/mirvane.h"

#include <windows.h>

namespace mv::win32 {

class Win32StartupHost : public StartupHost {
public:
    explicit Win32StartupHost(HINSTANCE instance)
        : m_instance(instance)
    {
    }

    MarkerResult TakeSaverMarker() override;
    bool InitialiseApplication() override;
    int ScreenBitsPerPixel() override;
    void ReportError(const std::string& text) override;
    DesktopServices& Services() override { return m_services; }
    ConfigurationClaimServices* ConfigurationClaim() override { return &m_claim; }

    int ChangePassword(const std::function<uint32_t()>& parentWindow) override;
    int RunSaver(ProgramState& state) override;
    int RunConfiguration(ProgramState& state) override;
    int RunPreview(uint32_t hostWindow, ProgramState& state) override;
    // XScreenSaver's -root and -window-id belong to the X11 build.
    int RunInHostWindow(const HostWindowRequest& request, ProgramState& state) override;

private:
    HINSTANCE m_instance;
    Win32DesktopServices m_services;
    Win32ConfigurationClaim m_claim;
};

// Window handles arrive as decimal numbers; an HWND's meaningful bits fit in
// 32 bits on 32-bit and on 64-bit Windows alike.
HWND WindowFromId(uint32_t id);

} // namespace mv::win32
