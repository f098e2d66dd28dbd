// The display scale of Windows windows. The manifest makes the program
// aware of each monitor's scale (per-monitor v2, system-wide on older
// Windows); these calls read it, with fallbacks for systems that lack the
// newer functions.
#pragma once

#include "common/display_scale.h"

#include <windows.h>

namespace mv::win32 {

// The scale of the monitor window is on; the system's before Windows 10.
DisplayScale WindowScale(HWND window);
// The scale a new window gets on the primary monitor.
DisplayScale SystemScale();
// The outer size of a window with this client size, style and scale.
SIZE OuterSizeForScale(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, DisplayScale scale);
// Sizes window so that its client area is width x height, measuring the
// frame the window really has; its top-left corner stays.
void SetClientSize(HWND window, int width, int height);

} // namespace mv::win32
