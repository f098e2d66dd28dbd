// The configuration window's keys on Windows as the binding gets them: the
// virtual keys it knows by name, letters by their capitals, the characters
// WM_CHAR types, and Ctrl and Alt as held.
#include "platform/win32/config_keys.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

namespace mv::win32 {
namespace {

// Turns every compared field into text, so a failed comparison shows both keys readably. The
// character is printed as its number, since 0 and control characters would not show.
std::string Describe(const KeyStroke& key)
{
    return "code " + std::to_string(static_cast<int>(key.Code)) + " character " + std::to_string(key.Character)
        + (key.Ctrl ? " ctrl" : "") + (key.Alt ? " alt" : "");
}

TEST(Win32Keys, TranslateToTheBindingsKeys)
{
    // A Character of 0 means that nothing was typed and a VirtualKey of 0 that only a character
    // arrived. Fields left out of Expected stand for no character and no modifiers.
    struct Case {
        const char* What;
        unsigned VirtualKey;
        char32_t Character;
        bool Ctrl;
        bool Alt;
        KeyStroke Expected;
    };
    // A typed character is passed on as it is, even beside a named key: Enter keeps its code and
    // carries the carriage return. Only without one does a virtual key from 'A' to 'Z' supply its
    // capital, which is how Ctrl+C is recognised. The range must stop there, because the value of
    // 'a' is 0x61, the code of VK_NUMPAD1, and digits and unknown keys have to give 0.
    const Case cases[] = {
        { "the up arrow", VK_UP, 0, false, false, { KeyCode::Up } },
        { "the down arrow", VK_DOWN, 0, false, false, { KeyCode::Down } },
        { "Enter", VK_RETURN, 0, false, false, { KeyCode::Enter } },
        { "Escape", VK_ESCAPE, 0, false, false, { KeyCode::Escape } },
        { "a letter's key is its capital", 'C', 0, false, false, { KeyCode::Other, U'C' } },
        { "the first letter", 'A', 0, false, false, { KeyCode::Other, U'A' } },
        { "the last letter", 'Z', 0, false, false, { KeyCode::Other, U'Z' } },
        { "a small letter's code is the keypad's 1, not a letter", 'a', 0, false, false, { KeyCode::Other, 0 } },
        { "a digit's key types nothing", '5', 0, false, false, { KeyCode::Other, 0 } },
        { "a key beyond the known ones", VK_LEFT, 0, false, false, { KeyCode::Other, 0 } },
        { "a typed character", 0, U'x', false, false, { KeyCode::Other, U'x' } },
        { "a character beyond the basic plane", 0, U'\U0001F600', false, false, { KeyCode::Other, U'\U0001F600' } },
        { "a typed character wins over the key's letter", 'A', U'a', false, false, { KeyCode::Other, U'a' } },
        { "Enter with its carriage return", VK_RETURN, U'\r', false, false, { KeyCode::Enter, U'\r' } },
        { "Ctrl+C", 'C', 0, true, false, { KeyCode::Other, U'C', true } },
        { "Ctrl+Alt+V", 'V', 0, true, true, { KeyCode::Other, U'V', true, true } },
        { "Alt+Up is still Up", VK_UP, 0, false, true, { KeyCode::Up, 0, false, true } },
    };
    for (const Case& c : cases) {
        const KeyStroke key = KeyOf(c.VirtualKey, c.Character, c.Ctrl, c.Alt);
        // Comparing the descriptions also catches a modifier that is lost or invented, not just a
        // wrong code or character.
        EXPECT_EQ(Describe(key), Describe(c.Expected)) << c.What;
    }
}

} // namespace
} // namespace mv::win32
