// The real full-screen saver (mirvane /s) on X11.
#pragma once

namespace mv::x11 {

// Shows the saver window as the program's main window and runs the FLTK loop
// until it closes. Returns the exit code.
int RunFullScreenSaver();

} // namespace mv::x11
