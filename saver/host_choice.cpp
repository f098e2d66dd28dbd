// Which display host runs the process (see host_choice.h).
#include "saver/host_choice.h"

#include "common/mv_error.h"
#include "saver/mirvane.h"

namespace mv {

namespace {

// Turns environment variables, the requested mode and the result of a connection attempt into a
// display host or an error text. ReadDisplayEnvironment and WaylandModeOf prepare the inputs,
// ShouldProbeWayland says whether to connect, and DecideHost takes what the probe found. The
// functions share no state: both decisions parse the forced host anew, so they must be given the
// same environment and mode to agree.
enum class Forcing { None, X11, Wayland };

// Both callers run this before they look at the mode, so a bad value throws even for a mode that
// has no Wayland host. Only the two spellings of each name match; "WAYLAND" throws.
Forcing ForcingOf(const std::string& forced)
{
    if (forced.empty()) return Forcing::None;
    if (forced == "x11" || forced == "X11") return Forcing::X11;
    if (forced == "wayland" || forced == "Wayland") return Forcing::Wayland;
    throw MvError("MIRVANE_HOST must be x11 or wayland, not '" + forced + "'");
}

// A variable that is set but empty counts as not set, the same as a null from the lookup.
bool IsSet(const char* value)
{
    return value && *value;
}

std::string CompositorName(const DisplayEnvironment& environment)
{
    return environment.WaylandName.empty() ? "the Wayland compositor" : "the Wayland compositor " + environment.WaylandName;
}

constexpr const char* kLayerShellDesktops = "sway, KDE Plasma or another compositor with wlr-layer-shell";
constexpr const char* kCheckConnection = "; check that WAYLAND_DISPLAY names the session's running compositor";

// What is missing, and what the user can do about it.
std::string MissingWaylandHost(WaylandMode mode, const DisplayEnvironment& environment, WaylandProbe probe)
{
    const std::string compositor = CompositorName(environment);
    if (probe == WaylandProbe::NoConnection) return "cannot connect to " + compositor;
    if (mode == WaylandMode::Background && probe == WaylandProbe::FullScreenOnly)
        return "-root draws under the windows, which needs wlr-layer-shell, and " + compositor
            + " does not offer it; use the full-screen saver, mirvane /s, on this desktop, or -root under " + kLayerShellDesktops;
    return compositor
        + " offers neither wlr-layer-shell nor full-screen windows (xdg-shell), so Mirvane cannot cover "
          "its outputs; run it under "
        + kLayerShellDesktops + ", or a desktop with xdg-shell such as GNOME or Weston";
}

} // namespace

DisplayEnvironment ReadDisplayEnvironment(const std::function<const char*(const char*)>& lookup)
{
    DisplayEnvironment environment;
    const char* display = lookup("WAYLAND_DISPLAY");
    // WAYLAND_SOCKET alone also makes a Wayland session, but WaylandName then stays empty and
    // CompositorName leaves the name out.
    environment.WaylandSession = IsSet(display) || IsSet(lookup("WAYLAND_SOCKET"));
    if (IsSet(display)) environment.WaylandName = display;
    environment.X11Display = IsSet(lookup("DISPLAY"));
    if (const char* forced = lookup("MIRVANE_HOST")) environment.Forced = forced;
    return environment;
}

WaylandMode WaylandModeOf(const ProgramRequest& request)
{
    if (request.Information != InformationRequest::Nothing) return WaylandMode::Elsewhere; // --help needs no display
    if (request.HostWindowError) return WaylandMode::Elsewhere;
    // A host window request is settled before Mode is read, so only UseRoot can lead to
    // Background.
    if (request.HostWindow) return request.HostWindow->UseRoot ? WaylandMode::Background : WaylandMode::Elsewhere;
    return request.Mode == ModeSaver ? WaylandMode::Saver : WaylandMode::Elsewhere;
}

bool ShouldProbeWayland(WaylandMode mode, const DisplayEnvironment& environment)
{
    const Forcing forcing = ForcingOf(environment.Forced);
    if (mode == WaylandMode::Elsewhere || forcing == Forcing::X11) return false;
    // A forced Wayland host is probed even when neither Wayland variable is set; without forcing,
    // only a Wayland session is.
    return forcing == Forcing::Wayland || environment.WaylandSession;
}

// The order of the checks matters. The forced Wayland case has to come before the fallbacks to
// X11: with NoConnection and DISPLAY set, a forced Wayland host would otherwise quietly become X11
// instead of ending with a message.
HostDecision DecideHost(WaylandMode mode, const DisplayEnvironment& environment, WaylandProbe probe)
{
    const Forcing forcing = ForcingOf(environment.Forced);
    if (mode == WaylandMode::Elsewhere) return { DisplayHost::X11, {} };
    if (forcing == Forcing::X11) {
        // The X11 saver's grabs hold nothing against a Wayland compositor.
        if (mode == WaylandMode::Saver && environment.WaylandSession)
            return { std::nullopt,
                "MIRVANE_HOST=x11 cannot run the full-screen saver in a Wayland session: its X11 window gets no hold on "
                "the keyboard, and keys would reach the window behind it; unset MIRVANE_HOST to run it on "
                    + CompositorName(environment) };
        return { DisplayHost::X11, {} };
    }
    // FullScreenOnly is enough for Saver but not for Background: with the same probe result, /s
    // gets the Wayland host while -root goes on to an error below.
    const bool hosted = probe == WaylandProbe::Ready || (probe == WaylandProbe::FullScreenOnly && mode == WaylandMode::Saver);
    if (hosted) return { DisplayHost::Wayland, {} };
    if (forcing == Forcing::Wayland)
        return { std::nullopt,
            MissingWaylandHost(mode, environment, probe) + " (MIRVANE_HOST=wayland)"
                + (probe == WaylandProbe::NoConnection ? kCheckConnection : "") };
    // Outside a Wayland session the X11 host runs; so it does where no
    // compositor answers, for a WAYLAND_DISPLAY left over in an X11 session.
    if (probe == WaylandProbe::NotTried) return { DisplayHost::X11, {} };
    if (probe == WaylandProbe::NoConnection) {
        if (environment.X11Display) return { DisplayHost::X11, {} };
        return { std::nullopt,
            MissingWaylandHost(mode, environment, probe) + ", and DISPLAY is not set for the X11 host" + kCheckConnection };
    }
    // What is left is a compositor that answered but cannot serve the mode: NoSurfaces, or
    // FullScreenOnly for Background. This ends with the message even when DISPLAY is set.
    return { std::nullopt, MissingWaylandHost(mode, environment, probe) };
}
std::string NoX11DisplayMessage(const DisplayEnvironment& environment, const char* displayName)
{
    // A null or empty displayName is reported as an unset DISPLAY, and only then can the XWayland
    // explanation follow; a named display that fails to open gets the short message alone.
    std::string message = std::string("cannot open display ") + (IsSet(displayName) ? displayName : "(DISPLAY is not set)");
    if (environment.WaylandSession && !IsSet(displayName))
        message += "; in a Wayland session the configuration window, the preview and the password dialog "
                   "are X11 windows, shown through XWayland, which this session does not offer";
    return message;
}

} // namespace mv
