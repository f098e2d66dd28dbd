// FLTK's stock dialogs drawn at the desktop's scale: FLTK 1.3 builds its
// colour chooser and message boxes at fixed pixel sizes, so Mirvane builds
// its own from the same parts at the 96-dpi layout and scales them like the
// configuration window.
#pragma once

#include "common/display_scale.h"

#include <FL/Fl_Group.H>

#include <string>

namespace mv::x11 {

// Scales every place, size and font of widgets built for 96 dpi: the group's
// own size (a window keeps its place) and each child's rectangle by its
// edges, label and text sizes by the scale, and scroll bars too.
void ScaleWidgets(Fl_Group& group, DisplayScale scale);

// The colour dialog: true with the chosen colour, false when cancelled.
bool ChooseColour(const char* title, unsigned char& red, unsigned char& green, unsigned char& blue, DisplayScale scale);

// A message box with one OK button; returns when it is closed. Lines are
// parted by "\n".
void ShowMessageBox(const char* title, const std::string& text, DisplayScale scale);

} // namespace mv::x11
