// The configuration window on X11.
#pragma once

#include "presets/desktop_services.h"
#include "saver/mirvane.h"

namespace mv::x11 {

// Shows the configuration window and runs it until it closes. Returns the
// process's exit code.
int RunConfigurationWindow(DesktopServices& services, ProgramState& state);

} // namespace mv::x11
