// The display scale of an X11 desktop, for Mirvane's own windows.
#pragma once

#include "common/display_scale.h"

#include <X11/Xlib.h>

namespace mv::x11 {

// From MIRVANE_SCALE, else the Xft.dpi resource of the display, else 1.
DisplayScale DesktopScale(Display* display);

} // namespace mv::x11
