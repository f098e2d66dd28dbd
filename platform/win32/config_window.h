// The configuration window (configscreen) on Windows.
#pragma once

#include <windows.h>

namespace mv::win32 {

// Shows the configuration window and runs the message loop until it closes.
// Returns the process's exit code.
int RunConfigurationWindow(HINSTANCE instance);

} // namespace mv::win32
