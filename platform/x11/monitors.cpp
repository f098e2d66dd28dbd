/*
 * Fills in the whole screen's rectangle first and its monitors after, so that every early return
 * still hands back a usable screen size with an empty list.
 */
#include "platform/x11/monitors.h"

#include <X11/extensions/Xrandr.h>

#include <algorithm>

namespace mv::x11 {

namespace {

bool HasMonitorList(Display* display)
{
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XRRQueryExtension(display, &eventBase, &errorBase)) return false;
    if (!XRRQueryVersion(display, &major, &minor)) return false;
    // XRRGetMonitors needs RandR 1.5: 1.4 fails here, 1.5 and 2.0 pass.
    return major > 1 || (major == 1 && minor >= 5);
}

} // namespace

DesktopMonitors ScreenMonitors(Display* display, int screen)
{
    DesktopMonitors desktop;
    desktop.Screen = { 0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen) };
    if (!HasMonitorList(display)) return desktop;

    int count = 0;
    // True asks for active monitors only.
    XRRMonitorInfo* monitors = XRRGetMonitors(display, RootWindow(display, screen), True, &count);
    if (!monitors) return desktop;
    for (int i = 0; i < count; ++i) {
        const XRRMonitorInfo& m = monitors[i];
        // Appended last, so the rotation moves just this one: A, B and primary C become C, A, B.
        desktop.Monitors.push_back({ m.x, m.y, m.width, m.height });
        // The primary monitor goes first: it keeps its picture where
        // monitors overlap.
        if (m.primary) std::rotate(desktop.Monitors.begin(), desktop.Monitors.end() - 1, desktop.Monitors.end());
    }
    XRRFreeMonitors(monitors);
    return desktop;
}

} // namespace mv::x11
