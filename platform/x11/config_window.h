// The configuration window on X11.
#pragma once

namespace mv::x11 {

// Shows the configuration window and runs it until it closes. Returns the
// process's exit code.
int RunConfigurationWindow();

} // namespace mv::x11
