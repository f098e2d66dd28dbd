// What tells a desktop that a window is Mirvane's: its class (WM_CLASS
// "mirvane", "Mirvane", which the desktop entry's StartupWMClass names), its
// icon (_NET_WM_ICON) and its title, so that task bars and window lists show
// Mirvane's name and icon rather than the toolkit's.
#pragma once

#include <FL/Fl_Window.H>

namespace mv::x11 {

// The class and the icon of every window FLTK maps from now on: the
// configuration window, "Save as...", the colour dialog, message boxes and
// the password dialogs. Call once the display is open, before any window is
// shown.
void UseMirvaneIdentity();

// FLTK gives an override-redirect window (the full-screen saver, the
// password prompt over it) neither title, class nor icon: this sets all
// three on the shown window.
void MarkUnmanagedWindow(Fl_Window& window, const char* title);

} // namespace mv::x11
