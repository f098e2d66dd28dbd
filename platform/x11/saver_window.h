// The full-screen saver window on X11, as the rest of the X11 host sees it.
#pragma once

#include "presets/desktop_services.h"

#include <functional>

namespace mv::x11 {

// Shows the full-screen saver window in test mode: it keeps Engine().Settings as
// they are (no preset is loaded), ends on the first qualifying input without any
// password, hides itself and then calls onHidden. Returns at once; the caller's
// FLTK event loop (Fl::run) drives the window.
void ShowTestSaver(DesktopServices& services, std::function<void()> onHidden);

} // namespace mv::x11
