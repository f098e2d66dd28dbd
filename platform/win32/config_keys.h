// The configuration window's keys on Windows, as the binding knows them.
#pragma once

#include "config/form_binding.h"

namespace mv::win32 {

// A key as the binding knows it: a virtual key of WM_KEYDOWN or
// WM_VKEYTOITEM (letters as their capitals), or a character of WM_CHAR,
// with whether Ctrl and Alt are held.
KeyStroke KeyOf(unsigned virtualKey, char32_t character, bool ctrl, bool alt);
// The same, with Ctrl and Alt as the keyboard holds them now.
KeyStroke HeldKeyOf(unsigned virtualKey, char32_t character);

} // namespace mv::win32
