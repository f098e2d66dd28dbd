// The configuration window (configscreen) on Windows.
#pragma once

#include "platform/win32/desktop_services.h"
#include "saver/mirvane.h"

#include <windows.h>

namespace mv::win32 {

// Shows the configuration window and runs the message loop until it closes.
// Returns the process's exit code.
int RunConfigurationWindow(HINSTANCE instance, Win32DesktopServices& services, ProgramState& state);

} // namespace mv::win32
