// The X11 host's start-up (see startup_host.h).
#include "platform/x11/startup_host.h"

#include "platform/posix/password_file.h"
#include "platform/posix/saver_marker.h"
#include "platform/x11/config_window.h"
#include "platform/x11/desktop_services.h"
#include "platform/x11/first_window.h"
#include "platform/x11/full_screen_saver.h"
#include "platform/x11/host_window_canvas.h"
#include "platform/x11/password_dialogs.h"
#include "platform/x11/window_identity.h"
#include "saver/host_choice.h"
#include "saver/preview.h"

#include <FL/Fl.H>
#include <FL/x.H>
#include <X11/Xresource.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace mv::x11 {

namespace {

class X11StartupHost : public StartupHost {
public:
    MarkerResult TakeSaverMarker() override { return posix::TakeSaverMarker(); }
    bool InitialiseApplication() override;
    int ScreenBitsPerPixel() override { return DefaultDepth(fl_display, fl_screen); }
    void ReportError(const std::string& text) override { std::fprintf(stderr, "mirvane: %s\n", text.c_str()); }
    bool PrintInformation(const std::string& text) override
    {
        std::fputs(text.c_str(), stdout);
        return true;
    }
    DesktopServices& Services() override { return m_services; }
    int ChangePassword(const std::function<uint32_t()>& parentWindow) override;
    int RunSaver(ProgramState& state) override;
    int RunConfiguration(ProgramState& state) override { return RunConfigurationWindow(m_services, state); }
    ConfigurationClaimServices* ConfigurationClaim() override
    {
        m_claim.emplace(fl_display);
        return &*m_claim;
    }
    int RunPreview(uint32_t hostWindow, ProgramState& state) override;
    int RunInHostWindow(const HostWindowRequest& request, ProgramState& state) override;

private:
    X11DesktopServices m_services;
    std::optional<X11ConfigurationClaim> m_claim;
};

// Xft draws anti-aliased text through XRender, which shows black bars instead
// of letters on 8-bit screens; there it is told to draw plain core text.
void UsePlainTextOnFewColours()
{
    if (DefaultDepth(fl_display, fl_screen) > 8) return;
    XGetDefault(fl_display, "Xft", "render"); // loads the display's resource database
    XrmDatabase database = XrmGetDatabase(fl_display);
    XrmPutStringResource(&database, "Xft.render", "False");
    XrmPutStringResource(&database, "Xft.antialias", "False");
    XrmSetDatabase(fl_display, database);
}

// The X server went away (it was stopped, or the session ended): nothing can
// be drawn or asked any more, so the process ends at once with a word on
// stderr. Xlib's own handler would end it too, but without saying which
// program it was; _Exit skips destructors that would talk to the dead server.
[[noreturn]] int EndOnLostServer(Display* display)
{
    std::fprintf(stderr, "mirvane: lost the connection to the X server %s\n", DisplayString(display));
    std::fflush(stderr);
    std::_Exit(1);
}

bool X11StartupHost::InitialiseApplication()
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        const DisplayEnvironment environment = ReadDisplayEnvironment([](const char* name) { return std::getenv(name); });
        ReportError(NoX11DisplayMessage(environment, std::getenv("DISPLAY")));
        return false;
    }
    fl_open_display(display);
    UseMirvaneIdentity();
    XSetIOErrorHandler(EndOnLostServer);
    UsePlainTextOnFewColours();
    return true;
}

int X11StartupHost::ChangePassword(const std::function<uint32_t()>& parentWindowId)
{
    // Mirvane's own password dialog is always there: the id is checked first.
    const uint32_t parentWindow = parentWindowId();
    if (!InitialiseApplication()) return 1;
    posix::PasswordFile store(posix::PasswordFile::DefaultPath());
    return RunPasswordChangeDialog(store, parentWindow);
}

int X11StartupHost::RunSaver(ProgramState& state)
{
    Fl::get_system_colors();
    return RunFullScreenSaver(m_services, state);
}

int X11StartupHost::RunPreview(uint32_t hostWindow, ProgramState& state)
{
    IgnoreXErrors();
    X11HostWindowCanvas canvas(fl_display, hostWindow);
    mv::RunPreview(canvas, state.Presets, state.Engine);
    return 0;
}

int X11StartupHost::RunInHostWindow(const HostWindowRequest& request, ProgramState& state)
{
    IgnoreXErrors();
    X11HostWindowCanvas::StopOnTerminationSignals();
    const Window window = request.UseRoot ? RootWindow(fl_display, fl_screen) : request.WindowId;
    X11HostWindowCanvas canvas(fl_display, window);
    AnimateHostWindow(canvas, state.Presets, state.Engine);
    return 0;
}

} // namespace

std::unique_ptr<StartupHost> MakeStartupHost()
{
    return std::make_unique<X11StartupHost>();
}

} // namespace mv::x11
