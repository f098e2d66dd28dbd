// The monitors of an X screen, as XRandR reports them.
#pragma once

#include "saver/monitor_tiling.h"

#include <X11/Xlib.h>

namespace mv::x11 {

// The whole X screen and its RandR monitors, the primary one first. Without
// RandR 1.5 (or with no monitor reported) the list is empty and the screen
// counts as one monitor.
DesktopMonitors ScreenMonitors(Display* display, int screen);

} // namespace mv::x11
