// Which display host runs the process (see host_choice.h).
#include "saver/host_choice.h"

#include "common/mv_error.h"
#include "saver/mirvane.h"

namespace mv {

namespace {

enum class Forcing { None, X11, Wayland };

Forcing ForcingOf(const std::string& forced)
{
    if (forced.empty()) return Forcing::None;
    if (forced == "x11" || forced == "X11") return Forcing::X11;
    if (forced == "wayland" || forced == "Wayland") return Forcing::Wayland;
    throw MvError("MIRVANE_HOST must be x11 or wayland, not '" + forced + "'");
}

bool IsSet(const char* value)
{
    return value && *value;
}

std::string CompositorName(const DisplayEnvironment& environment)
{
    return environment.WaylandName.empty() ? "the Wayland compositor" : "the Wayland compositor " + environment.WaylandName;
}

std::string MissingWaylandHost(const DisplayEnvironment& environment, WaylandProbe probe)
{
    if (probe == WaylandProbe::NoLayerShell)
        return CompositorName(environment) + " offers no wlr-layer-shell, which the saver needs to cover the outputs";
    return "cannot connect to " + CompositorName(environment);
}

} // namespace

DisplayEnvironment ReadDisplayEnvironment(const std::function<const char*(const char*)>& lookup)
{
    DisplayEnvironment environment;
    const char* display = lookup("WAYLAND_DISPLAY");
    environment.WaylandSession = IsSet(display) || IsSet(lookup("WAYLAND_SOCKET"));
    if (IsSet(display)) environment.WaylandName = display;
    environment.X11Display = IsSet(lookup("DISPLAY"));
    if (const char* forced = lookup("MIRVANE_HOST")) environment.Forced = forced;
    return environment;
}

bool WaylandRunsMode(const std::vector<std::string>& args, const char* windowVariable)
{
    if (InformationRequestOf(args) != InformationRequest::Nothing) return false; // --help needs no display
    try {
        if (const auto request = ReadHostWindowRequest(args, windowVariable)) return request->UseRoot;
    } catch (const std::exception&) {
        return false;
    }
    return RunModeOf(ReadCommandLine(args).First) == ModeSaver;
}

bool ShouldProbeWayland(bool modeFits, const DisplayEnvironment& environment)
{
    const Forcing forcing = ForcingOf(environment.Forced);
    if (!modeFits || forcing == Forcing::X11) return false;
    return forcing == Forcing::Wayland || environment.WaylandSession;
}

HostDecision DecideHost(bool modeFits, const DisplayEnvironment& environment, WaylandProbe probe)
{
    const Forcing forcing = ForcingOf(environment.Forced);
    if (!modeFits || forcing == Forcing::X11) return { DisplayHost::X11, {} };
    if (probe == WaylandProbe::Ready) return { DisplayHost::Wayland, {} };
    if (forcing == Forcing::Wayland) return { std::nullopt, MissingWaylandHost(environment, probe) + " (MIRVANE_HOST=wayland)" };
    // Outside a Wayland session, or where the compositor cannot host the
    // saver (GNOME, for one), the X11 host runs through XWayland.
    if (probe == WaylandProbe::NotTried || environment.X11Display) return { DisplayHost::X11, {} };
    return { std::nullopt, MissingWaylandHost(environment, probe) + ", and DISPLAY is not set for the X11 host" };
}

std::string NoX11DisplayMessage(const DisplayEnvironment& environment, const char* displayName)
{
    std::string message = std::string("cannot open display ") + (IsSet(displayName) ? displayName : "(DISPLAY is not set)");
    if (environment.WaylandSession && !IsSet(displayName))
        message += "; in a Wayland session the configuration window, the preview and the password dialog "
                   "are X11 windows, shown through XWayland, which this session does not offer";
    return message;
}

} // namespace mv
