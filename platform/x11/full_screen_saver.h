// The real full-screen saver (mirvane /s) on X11.
#pragma once

#include "presets/desktop_services.h"
#include "saver/mirvane.h"

namespace mv::x11 {

// Shows the saver window as the program's main window and runs the FLTK loop
// until it closes. Returns the exit code.
int RunFullScreenSaver(DesktopServices& services, ProgramState& state);

} // namespace mv::x11
