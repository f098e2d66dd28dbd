// The configuration window (configscreen) on Windows.
#pragma once

#include "platform/win32/desktop_services.h"

#include <windows.h>

namespace mv::win32 {

// Shows the configuration window and runs the message loop until it closes.
// Returns the process's exit code.
int RunConfigurationWindow(HINSTANCE instance, Win32DesktopServices& services);

} // namespace mv::win32
