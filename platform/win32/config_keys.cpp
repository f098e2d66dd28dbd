// The configuration window's keys on Windows: what the system reports turned
// into the binding's keys, kept apart from the keyboard's state so that a
// table of cases can check it.
#include "platform/win32/config_keys.h"

#include <windows.h>

namespace mv::win32 {

KeyStroke KeyOf(unsigned virtualKey, char32_t character, bool ctrl, bool alt)
{
    KeyStroke key;
    if (virtualKey == VK_UP)
        key.Code = KeyCode::Up;
    else if (virtualKey == VK_DOWN)
        key.Code = KeyCode::Down;
    else if (virtualKey == VK_RETURN)
        key.Code = KeyCode::Enter;
    else if (virtualKey == VK_ESCAPE)
        key.Code = KeyCode::Escape;
    else if (virtualKey >= 'A' && virtualKey <= 'Z')
        key.Character = virtualKey;
    if (character) key.Character = character;
    key.Ctrl = ctrl;
    key.Alt = alt;
    return key;
}

KeyStroke HeldKeyOf(unsigned virtualKey, char32_t character)
{
    return KeyOf(virtualKey, character, GetKeyState(VK_CONTROL) < 0, GetKeyState(VK_MENU) < 0);
}

} // namespace mv::win32
