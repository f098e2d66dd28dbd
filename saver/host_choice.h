// Which display host runs the process: X11 (also through XWayland) or the
// Wayland host with its layer-shell surfaces or full-screen windows.
//
// Only the full-screen saver (/s) and the daemon's background run (-root
// without a window to draw in) have a Wayland host; the preview, the
// configuration window and the password dialog are X11 windows, which a
// Wayland session shows through XWayland. The environment variable
// MIRVANE_HOST=x11 or MIRVANE_HOST=wayland forces a host for /s and -root.
//
// In a Wayland session the full-screen saver never runs as an X11 window:
// the compositor gives an XWayland window no hold on the keyboard, so keys
// typed "into" the saver would reach the Wayland window behind it. Without
// layer-shell the saver covers the outputs with full-screen windows of the
// desktop's shell; -root, which draws under the windows, needs layer-shell
// and says so instead of drawing unseen into XWayland's root window.
//
// The decision is made in two steps, so that it can be tested without a
// compositor: whether to connect to Wayland at all, then, from what the
// connection found, which host runs or which message ends the program.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mv {

struct ProgramRequest; // saver/mirvane.h

enum class DisplayHost { X11, Wayland };

// What the environment says about the session.
struct DisplayEnvironment {
    bool WaylandSession = false; // WAYLAND_DISPLAY or WAYLAND_SOCKET is set
    bool X11Display = false; // DISPLAY is set
    std::string WaylandName; // WAYLAND_DISPLAY, for messages
    std::string Forced; // MIRVANE_HOST as given
};

// Reads the variables through lookup (getenv, or a table in tests).
DisplayEnvironment ReadDisplayEnvironment(const std::function<const char*(const char*)>& lookup);

// The modes that the Wayland host runs.
enum class WaylandMode {
    Elsewhere, // every other mode: an X11 window or no display at all
    Saver, // the full-screen saver
    Background, // -root without XSCREENSAVER_WINDOW (a daemon's window is an X11 window)
};

// Which of them the request asks for. A malformed XScreenSaver command line
// counts as none: the X11 host reports it.
WaylandMode WaylandModeOf(const ProgramRequest& request);

// What connecting to the compositor found.
enum class WaylandProbe {
    NotTried,
    NoConnection, // no compositor answered
    NoSurfaces, // connected, but it offers neither wlr-layer-shell nor xdg-shell
    FullScreenOnly, // no wlr-layer-shell, but full-screen windows (xdg-shell): GNOME, Weston, cage
    Ready, // wlr-layer-shell
};

struct HostDecision {
    std::optional<DisplayHost> Host; // nothing: end with Error
    std::string Error;
};

// Whether to connect to the compositor before deciding. Raises MvError for
// a MIRVANE_HOST that names no host.
bool ShouldProbeWayland(WaylandMode mode, const DisplayEnvironment& environment);

// The host that runs, or the message that says what is missing and what the
// user can do instead.
HostDecision DecideHost(WaylandMode mode, const DisplayEnvironment& environment, WaylandProbe probe);

// Why the X11 host cannot start when no X display opens: in a Wayland
// session without XWayland the windows that only X11 hosts need saying so.
std::string NoX11DisplayMessage(const DisplayEnvironment& environment, const char* displayName);

} // namespace mv
