// The saver's two password forms, free of any toolkit: the prompt over the
// running saver ("Enter the password to end the screen saver.") and the
// change dialog ("/a"). A host only makes a window of ClientWidth x
// ClientHeight (design pixels, scaled as the configuration window is),
// forwards its keys, presses, releases and close box here, asks for a repaint
// after each, paints with Paint on any Canvas and closes the window once the
// form is Done. The painting needs lines, fills and text only, so a host
// without a toolkit paints it into its own pixel buffer.
//
// The input rules, the same on every host:
//   - printable text goes into the focused field, at its end; Backspace takes
//     the last character back; a field holds at most kMaxSecretBytes;
//   - Tab and Shift+Tab move the focus over the fields and buttons that are
//     enabled, in their order, round;
//   - Enter presses OK wherever the focus is; Space presses a focused button;
//   - Escape and the close box press Cancel;
//   - the left button presses a button, which clicks when it is released over
//     the same button; a left press in a field focuses it; other buttons do
//     nothing.
// Fields show one '*' per character, never the text.
//
// Sections:
//   SecretEdit        - a field that holds a password
//   PasswordForm      - what both forms share: focus, keys, pointer, painting
//   SaverPasswordPrompt, PasswordChangeForm
#pragma once

#include "common/canvas.h"
#include "config/form_model.h"
#include "saver/guess_pause.h"
#include "saver/password_change.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// --- SecretEdit -------------------------------------------------------------

class SecretEdit : public form::Control {
public:
    // Far more than anyone types; it bounds what a stuck key or a huge paste
    // can make of a field.
    static constexpr size_t kMaxSecretBytes = 1024;

    using form::Control::Control;
    ~SecretEdit() override { Clear(); }
    bool TabStop() const override { return TakesInput(); }

    std::string Caption; // shown left of the field

    // Appends the printable characters of UTF-8 text; control characters and
    // what passes the bound are dropped.
    void Type(std::string_view text);
    // Takes back the last character (all the bytes of a UTF-8 sequence).
    void Backspace();
    // The number of characters, as the field shows them.
    size_t Length() const;
    // The text, wiped from the field.
    std::string Take();
    void Clear() { WipeSecret(m_text); }

private:
    std::string m_text;
};

// --- PasswordForm -----------------------------------------------------------

enum class FormKey { Text, Backspace, Enter, Escape, Tab, BackTab, Space };

class PasswordForm {
public:
    PasswordForm(std::string caption, int clientWidth, int clientHeight);
    PasswordForm(const PasswordForm&) = delete;
    PasswordForm& operator=(const PasswordForm&) = delete;
    virtual ~PasswordForm() = default;

    const std::string Caption;
    const int ClientWidth;
    const int ClientHeight;

    // Input, in the form's design pixels. text goes with FormKey::Text only.
    void UserKey(FormKey key, std::string_view text = {});
    void PointerPress(int x, int y, form::MouseButton button);
    void PointerRelease(int x, int y, form::MouseButton button);
    void CloseBox() { Button2.UserClick(); }

    // Whether the form has been answered and its window can go.
    bool Done() const { return m_done; }
    // The control that has the keyboard, and the button held down (or null).
    const form::Control* Focused() const { return m_focus; }
    const form::Button* Pressed() const { return m_pressed; }

    void Paint(Canvas& canvas) const;

    form::Label Label1 { "Label1" }; // what the form is for
    form::Button Button1 { "Button1" }; // "OK", pressed by Enter
    form::Button Button2 { "Button2" }; // "Cancel", pressed by Escape

    // The font of the forms' texts.
    static const FontSpec kFont;

protected:
    // The controls in tab order, after the fields; set by each form.
    void SetControls(std::vector<form::Control*> tabOrder);
    // Runs before each key and press is handled, so that a form whose state
    // follows a clock is up to date when the input is judged.
    virtual void BeforeInput() { }
    void Focus(form::Control& control) { m_focus = &control; }
    void Finish() { m_done = true; }
    SecretEdit* FocusedField() const;
    std::vector<SecretEdit*> Fields() const;

private:
    void MoveFocus(int step);
    form::Control* ControlAt(int x, int y) const;
    void PaintField(Canvas& canvas, const SecretEdit& field) const;
    void PaintButton(Canvas& canvas, const form::Button& button) const;

    std::vector<form::Control*> m_controls;
    form::Control* m_focus = nullptr;
    form::Button* m_pressed = nullptr;
    bool m_done = false;
};

// --- SaverPasswordPrompt ----------------------------------------------------

// The prompt over the saver: OK or Enter answers, Cancel or Escape gives up.
// While the pause after a wrong password runs, the field and OK are disabled
// (keys typed then are dropped, not kept for later), the text says how many
// seconds are left, and only Cancel, Escape and the close box work; once the
// pause is over the field takes the keyboard again.
class SaverPasswordPrompt : public PasswordForm {
public:
    // pause: the saver's, which outlives each prompt.
    explicit SaverPasswordPrompt(GuessPause& pause);

    // How often a host calls Refresh while the prompt is shown, so that the
    // count of seconds and the end of the pause show in time.
    static constexpr int kRefreshMs = 200;

    SecretEdit Edit1 { "Edit1" };

    // Brings the text and the controls up to date with the pause. True when
    // anything changed, for the host to repaint.
    bool Refresh();

    // Once Done: whether OK answered and the password matches the store's.
    // A wrong answer starts the next pause, the right one ends them; Cancel
    // changes nothing. The typed password is wiped either way. May raise
    // what the store raises.
    bool Verify(PasswordStore& store);

protected:
    void BeforeInput() override { Refresh(); }

private:
    GuessPause& m_pause;
    bool m_answered = false;
    int m_secondsShown = -1; // the seconds the text shows; 0 when no pause runs
};

// --- PasswordChangeForm -----------------------------------------------------

// A message the change form shows in a box over itself, waiting until it is
// dismissed: the outcome of OK, or the store's failure (Warning set).
struct FormNotice {
    std::string Title;
    std::string Text;
    bool Warning = false;
};

// The "/a" dialog: sets, changes or removes the password. OK applies the
// three fields; success shows its message and ends the form, a wrong old
// password or a mismatch shows its warning, clears the fields and leaves the
// focus in the first field that takes input.
class PasswordChangeForm : public PasswordForm {
public:
    PasswordChangeForm(PasswordStore& store, std::function<void(const FormNotice&)> showNotice);

    SecretEdit Edit1 { "Edit1" }; // the old password, disabled while none is stored
    SecretEdit Edit2 { "Edit2" }; // the new one
    SecretEdit Edit3 { "Edit3" }; // its confirmation

private:
    void Button1Click();
    void FocusFirstField();

    PasswordStore& m_store;
    std::function<void(const FormNotice&)> m_showNotice;
};

} // namespace mv
