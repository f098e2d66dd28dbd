// The display's power from the X server's DPMS extension.
#pragma once

#include "saver/sight.h"

#include <X11/Xlib.h>

namespace mv::x11 {

// Nothing available when the server has no DPMS (Xvfb, for one).
DisplayPowerReading ReadDisplayPower(Display* display);

} // namespace mv::x11
