// The X11 host's start-up: the StartupHost that maps the portable start-up
// sequence onto the X server, FLTK and the file system. It runs every mode;
// the full-screen saver and the background run only where the Wayland host
// does not (saver/host_choice.h).
#pragma once

#include "saver/mirvane.h"

#include <memory>

namespace mv::x11 {

std::unique_ptr<StartupHost> MakeStartupHost();

} // namespace mv::x11
