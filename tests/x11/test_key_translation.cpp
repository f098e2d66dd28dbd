// FLTK's keyboard events as the binding gets them: the keys it knows by name,
// the character a key types, and Ctrl naming its letter although the text is
// then a control character.
#include "platform/x11/config_widgets.h"

#include <gtest/gtest.h>

#include <FL/Enumerations.H>

#include <string>

namespace mv::x11 {
namespace {

std::string Describe(const KeyStroke& key)
{
    return "code " + std::to_string(static_cast<int>(key.Code)) + " character " + std::to_string(key.Character)
        + (key.Ctrl ? " ctrl" : "") + (key.Alt ? " alt" : "");
}

TEST(FltkKeys, TranslateToTheBindingsKeys)
{
    struct Case {
        const char* What;
        int Code;
        int State;
        const char* Text;
        KeyStroke Expected;
    };
    const Case cases[] = {
        { "the up arrow", FL_Up, 0, "", { KeyCode::Up } },
        { "the down arrow, with Shift", FL_Down, FL_SHIFT, "", { KeyCode::Down } },
        { "Enter types a carriage return", FL_Enter, 0, "\r", { KeyCode::Enter, U'\r' } },
        { "the keypad's Enter is Enter", FL_KP_Enter, 0, "\r", { KeyCode::Enter, U'\r' } },
        { "Escape", FL_Escape, 0, "\x1b", { KeyCode::Escape, 0x1b } },
        { "a letter types itself", 'x', 0, "x", { KeyCode::Other, U'x' } },
        { "a capital comes from the text, not the key", 'a', FL_SHIFT, "A", { KeyCode::Other, U'A' } },
        { "a digit", '5', 0, "5", { KeyCode::Other, U'5' } },
        { "Ctrl+C names the letter, not the control character typed", 'c', FL_CTRL, "\x03", { KeyCode::Other, U'c', true } },
        { "Ctrl+Alt+V", 'v', FL_CTRL | FL_ALT, "\x16", { KeyCode::Other, U'v', true, true } },
        { "the Meta key counts as Alt", 'c', FL_META, "c", { KeyCode::Other, U'c', false, true } },
        { "Ctrl with a key beyond the letters keeps the text", FL_F + 1, FL_CTRL, "", { KeyCode::Other, 0, true } },
        { "Ctrl+Up is still Up", FL_Up, FL_CTRL, "", { KeyCode::Up, 0, true } },
        { "no text types nothing", FL_Tab, 0, nullptr, { KeyCode::Other, 0 } },
    };
    for (const Case& c : cases) {
        const KeyStroke key = KeyOf(c.Code, c.State, c.Text);
        EXPECT_EQ(Describe(key), Describe(c.Expected)) << c.What;
    }
}

} // namespace
} // namespace mv::x11
