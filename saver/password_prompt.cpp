// The saver's password forms (see password_prompt.h).
//
// Sections:
//   SecretEdit
//   PasswordForm: input
//   PasswordForm: painting
//   SaverPasswordPrompt
//   PasswordChangeForm
#include "saver/password_prompt.h"

#include "common/mv_error.h"

#include <algorithm>

namespace mv {

// --- SecretEdit -------------------------------------------------------------

namespace {

// UTF-8 gives the second and later bytes of a character the top bits 10: in 0xC3 0xA9 the byte
// 0xA9 is one, the lead 0xC3 is not. Backspace and Length find character bounds with it.
bool IsContinuationByte(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The bytes of the UTF-8 sequence that starts with lead (1 for a stray byte).
size_t SequenceLength(unsigned char lead)
{
    // Each mask keeps just the marker bits: 0xC3 & 0xE0 is 0xC0, so 0xC3 starts two bytes. ASCII
    // falls through to 1 as well.
    if ((lead & 0xE0) == 0xC0) return 2;
    if ((lead & 0xF0) == 0xE0) return 3;
    if ((lead & 0xF8) == 0xF0) return 4;
    return 1;
}

} // namespace

void SecretEdit::Type(std::string_view text)
{
    if (!TakesInput()) return;
    // Room for the longest text at once, so that the secret is never copied
    // into a larger block and left behind in the old one.
    m_text.reserve(kMaxSecretBytes);
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // A sequence cut off by the end of text is limited to the bytes left. The length stays at
        // least 1, so the loop moves on each time.
        const size_t length = std::min(SequenceLength(lead), text.size() - i);
        // Control characters are skipped and the rest is kept: "a", tab, "b" types "ab".
        const bool control = lead < 0x20 || lead == 0x7F;
        if (!control) {
            // The limit counts bytes, not characters, and a character goes in whole or not at all:
            // with one byte of room left, a two-byte character ends the typing and the rest of
            // text is dropped.
            if (m_text.size() + length > kMaxSecretBytes) break;
            m_text.append(text.substr(i, length));
        }
        i += length;
    }
}

void SecretEdit::Backspace()
{
    if (!TakesInput()) return;
    while (!m_text.empty() && IsContinuationByte(static_cast<unsigned char>(m_text.back()))) m_text.back() = 0, m_text.pop_back();
    // The loop above took the continuation bytes, so this is the lead byte or an ASCII character:
    // one call removes one whole character. Bytes are zeroed before they are popped, so they do
    // not linger in the string's block.
    if (!m_text.empty()) m_text.back() = 0, m_text.pop_back();
}

size_t SecretEdit::Length() const
{
    // Counts characters by their first bytes: 0x61 0xC3 0xA9 is three bytes but two characters,
    // and PaintField draws two stars for it.
    return static_cast<size_t>(
        std::count_if(m_text.begin(), m_text.end(), [](char c) { return !IsContinuationByte(static_cast<unsigned char>(c)); }));
}

// The caller gets a copy of the secret and has to wipe it after use, as Verify and Button1Click do
// with WipeSecret.
std::string SecretEdit::Take()
{
    std::string text = m_text;
    Clear();
    return text;
}

// --- PasswordForm: input ------------------------------------------------------

const FontSpec PasswordForm::kFont { "Arial", 10, false, false };

PasswordForm::PasswordForm(std::string caption, int clientWidth, int clientHeight)
    : Caption(std::move(caption))
    , ClientWidth(clientWidth)
    , ClientHeight(clientHeight)
{
    Button1.Caption = "OK";
    Button2.Caption = "Cancel";
    // Cancel just finishes the form. What OK does is left to the derived forms, which set
    // Button1.OnClick themselves.
    Button2.OnClick = [this](form::Control&) { Finish(); };
}

// This one order serves three purposes: MoveFocus steps through it, ControlAt searches it and
// Paint draws by it. The form keeps plain pointers, so the controls must live as long as it uses
// them.
void PasswordForm::SetControls(std::vector<form::Control*> tabOrder)
{
    m_controls = std::move(tabOrder);
}

std::vector<SecretEdit*> PasswordForm::Fields() const
{
    std::vector<SecretEdit*> fields;
    for (form::Control* control : m_controls)
        if (auto* field = dynamic_cast<SecretEdit*>(control)) fields.push_back(field);
    return fields;
}

// Null when a button has the focus or nothing has; UserKey tests for that before it types.
SecretEdit* PasswordForm::FocusedField() const
{
    return dynamic_cast<SecretEdit*>(m_focus);
}

void PasswordForm::MoveFocus(int step)
{
    const int count = static_cast<int>(m_controls.size());
    const auto at = std::find(m_controls.begin(), m_controls.end(), m_focus);
    // With no focus yet, the start is chosen so that the first step lands on an end of the list:
    // -1 + 1 gives the first control, 0 - 1 wraps to the last.
    int index = at == m_controls.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - m_controls.begin());
    for (int tried = 0; tried < count; ++tried) {
        // Adding count keeps the remainder from going negative: from 0 with step -1 among 5
        // controls, (0 - 1 + 5) % 5 is 4. An empty list never gets here, so there is no division
        // by zero. If no control qualifies, the focus stays where it was.
        index = (index + step + count) % count;
        if (m_controls[size_t(index)]->TabStop() && m_controls[size_t(index)]->TakesInput()) {
            m_focus = m_controls[size_t(index)];
            return;
        }
    }
}

void PasswordForm::UserKey(FormKey key, std::string_view text)
{
    if (m_done) return;
    BeforeInput();
    // Read after BeforeInput, so that a focus changed there already applies to this key.
    SecretEdit* field = FocusedField();
    switch (key) {
    case FormKey::Text:
        if (field) field->Type(text);
        break;
    case FormKey::Backspace:
        if (field) field->Backspace();
        break;
    case FormKey::Enter:
        // Goes to OK whatever has the focus, even Cancel; Space is the key that presses the
        // focused button.
        Button1.UserClick();
        break;
    case FormKey::Escape:
        Button2.UserClick();
        break;
    case FormKey::Tab:
        MoveFocus(1);
        break;
    case FormKey::BackTab:
        MoveFocus(-1);
        break;
    case FormKey::Space:
        if (field)
            field->Type(" ");
        else if (auto* button = dynamic_cast<form::Button*>(m_focus))
            button->UserClick();
        break;
    }
}

form::Control* PasswordForm::ControlAt(int x, int y) const
{
    // The first match in tab order wins. Label1 is not in the list, so a press on it hits nothing.
    for (form::Control* control : m_controls)
        if (control->Visible() && control->Contains(x, y)) return control;
    return nullptr;
}

void PasswordForm::PointerPress(int x, int y, form::MouseButton button)
{
    if (m_done || button != form::MouseButton::Left) return;
    BeforeInput();
    form::Control* control = ControlAt(x, y);
    // A press on a disabled control or on bare form leaves the focus alone.
    if (!control || !control->TakesInput()) return;
    m_focus = control;
    // Null for a field, so PointerRelease clicks nothing after a press that began there.
    m_pressed = dynamic_cast<form::Button*>(control);
}

void PasswordForm::PointerRelease(int x, int y, form::MouseButton button)
{
    if (button != form::MouseButton::Left || !m_pressed) return;
    form::Button* pressed = m_pressed;
    // Cleared before the click, so the form no longer counts the button as held while its handler
    // runs.
    m_pressed = nullptr;
    // The click needs the release over the same button; dragging off it before letting go cancels.
    if (!m_done && ControlAt(x, y) == pressed) pressed->UserClick();
}

// --- PasswordForm: painting -----------------------------------------------------

namespace {

// The height of a line of text in the forms' font, in design pixels.
int LineHeight(const FontSpec& font)
{
    // A line is five quarters of the font's pixel size, rounded down: 13 pixels give 16.
    return PixelsForPoints(font.SizePoints) * 5 / 4;
}

// Frames right..bottom (exclusive) with one pixel: the top and left edges in
// topLeft, the bottom and right ones in bottomRight.
void Frame(Canvas& canvas, int left, int top, int right, int bottom, Colour topLeft, Colour bottomRight)
{
    // One path goes round the edge: up the left side and along the top, then, in the second
    // colour, down the right side and back along the bottom. Each line starts where the previous
    // one ended, so the order of the calls matters.
    canvas.SetPenColour(topLeft);
    canvas.MoveTo(left, bottom - 1);
    canvas.LineTo(left, top);
    canvas.LineTo(right - 1, top);
    canvas.SetPenColour(bottomRight);
    canvas.LineTo(right - 1, bottom - 1);
    canvas.LineTo(left - 1, bottom - 1);
}

void Fill(Canvas& canvas, int left, int top, int right, int bottom, Colour colour)
{
    // Text leaves the brush clear, so each fill has to switch it back to solid first.
    canvas.SetBrushClear(false);
    canvas.SetBrushColour(colour);
    canvas.FillRect(left, top, right, bottom);
}

// Every other pixel of a rectangle's edge, as a focused button shows it.
void DottedFrame(Canvas& canvas, int left, int top, int right, int bottom, Colour colour)
{
    canvas.SetBrushClear(false);
    canvas.SetBrushColour(colour);
    // Starts at left and takes every second column: from 4 to 9 (exclusive) the dots lie at 4, 6
    // and 8, on the top and bottom rows alike.
    for (int x = left; x < right; x += 2) {
        canvas.FillRect(x, top, x + 1, top + 1);
        canvas.FillRect(x, bottom - 1, x + 1, bottom);
    }
    for (int y = top; y < bottom; y += 2) {
        canvas.FillRect(left, y, left + 1, y + 1);
        canvas.FillRect(right - 1, y, right, y + 1);
    }
}

void Text(Canvas& canvas, int x, int y, std::string_view text, Colour ink)
{
    canvas.SetBrushClear(true);
    canvas.SetFontColour(ink);
    canvas.TextOut(x, y, text);
}

// Lines parted by '\n', centred as a block on the control's height.
void PaintLabel(Canvas& canvas, const form::Label& label)
{
    std::vector<std::string_view> lines;
    std::string_view rest = label.Caption();
    for (size_t end; (end = rest.find('\n')) != std::string_view::npos; rest.remove_prefix(end + 1))
        lines.push_back(rest.substr(0, end));
    lines.push_back(rest);
    const int lineHeight = LineHeight(canvas.Font());
    // Two lines of 16 pixels in a label at top 8 and 36 high start at 8 + (36 - 32) / 2 = 10 and
    // 26.
    int y = label.Top() + (label.Height() - lineHeight * static_cast<int>(lines.size())) / 2;
    for (std::string_view line : lines) {
        Text(canvas, label.Left(), y, line, canvas.System().WindowText);
        y += lineHeight;
    }
}

} // namespace

void PasswordForm::PaintField(Canvas& canvas, const SecretEdit& field) const
{
    const SystemColours& system = canvas.System();
    const int left = field.Left(), top = field.Top(), right = left + field.Width(), bottom = top + field.Height();
    const int textTop = top + (field.Height() - LineHeight(canvas.Font())) / 2;
    const Colour ink = field.Enabled() ? system.WindowText : system.BtnShadow;

    // The caption has no bounds of its own: it is set to end 4 pixels left of the field, so the
    // form must leave room there.
    Text(canvas, left - 4 - canvas.TextWidth(field.Caption), textTop, field.Caption, ink);
    Fill(canvas, left + 2, top + 2, right - 2, bottom - 2, field.Enabled() ? system.White : system.BtnFace);
    Frame(canvas, left, top, right, bottom, system.BtnShadow, system.BtnHighlight);
    Frame(canvas, left + 1, top + 1, right - 1, bottom - 1, system.WindowText, system.BtnFace);

    // As many stars as fit, the last ones typed: the caret stays in sight.
    const int room = field.Width() - 10;
    // At least 1, because room is divided by it below.
    const int starWidth = std::max(1, canvas.TextWidth("*"));
    // The inner max keeps a field narrower than 10 pixels from turning into a huge unsigned count.
    // A field 260 wide with stars of 5 has room for 250 / 5 = 50, however long the text is.
    const size_t shown = std::min(field.Length(), static_cast<size_t>(std::max(0, room / starWidth)));
    const std::string stars(shown, '*');
    Text(canvas, left + 4, textTop, stars, ink);
    if (&field == m_focus && field.TakesInput()) {
        const int caretX = left + 4 + canvas.TextWidth(stars);
        canvas.SetPenColour(system.WindowText);
        canvas.MoveTo(caretX, top + 5);
        canvas.LineTo(caretX, bottom - 5);
    }
}

void PasswordForm::PaintButton(Canvas& canvas, const form::Button& button) const
{
    const SystemColours& system = canvas.System();
    int left = button.Left(), top = button.Top(), right = left + button.Width(), bottom = top + button.Height();
    const bool pressed = &button == m_pressed;
    // Enter presses OK from anywhere: it carries the dark outer frame.
    if (&button == &Button1) {
        Frame(canvas, left, top, right, bottom, system.WindowText, system.WindowText);
        // The rest of the button is drawn one pixel further in, inside the dark frame: an OK
        // button from 180 to 260 goes on as 181 to 259.
        ++left, ++top, --right, --bottom;
    }
    Fill(canvas, left, top, right, bottom, system.BtnFace);
    if (pressed) {
        Frame(canvas, left, top, right, bottom, system.BtnShadow, system.BtnShadow);
    } else {
        Frame(canvas, left, top, right, bottom, system.BtnHighlight, system.WindowText);
        Frame(canvas, left + 1, top + 1, right - 1, bottom - 1, system.BtnFace, system.BtnShadow);
    }
    // A held button's caption moves one pixel right and down, along with its flat frame.
    const int shift = pressed ? 1 : 0;
    const int textX = left + (right - left - canvas.TextWidth(button.Caption)) / 2 + shift;
    const int textY = top + (bottom - top - LineHeight(canvas.Font())) / 2 + shift;
    Text(canvas, textX, textY, button.Caption, button.Enabled() ? system.WindowText : system.BtnShadow);
    if (&button == m_focus) DottedFrame(canvas, left + 4, top + 4, right - 4, bottom - 4, system.WindowText);
}

void PasswordForm::Paint(Canvas& canvas) const
{
    const SystemColours& system = canvas.System();
    Fill(canvas, 0, 0, ClientWidth, ClientHeight, system.BtnFace);
    Frame(canvas, 0, 0, ClientWidth, ClientHeight, system.BtnHighlight, system.BtnShadow);
    // Must come before the label and controls are painted: their text positions are worked out
    // from the canvas's current font.
    canvas.SetFont(kFont);
    PaintLabel(canvas, Label1);
    for (const form::Control* control : m_controls) {
        if (!control->Visible()) continue;
        if (auto* field = dynamic_cast<const SecretEdit*>(control)) PaintField(canvas, *field);
        if (auto* button = dynamic_cast<const form::Button*>(control)) PaintButton(canvas, *button);
    }
}

// --- SaverPasswordPrompt --------------------------------------------------------

namespace {

constexpr const char* kPromptText = "Enter the password to end the screen saver.";

std::string PauseText(int seconds)
{
    return "The password is not correct. Try again in " + std::to_string(seconds) + " s.";
}

} // namespace

SaverPasswordPrompt::SaverPasswordPrompt(GuessPause& pause)
    : PasswordForm("Mirvane", 370, 120)
    , m_pause(pause)
{
    Label1.SetBounds(15, 10, 340, 25);
    Edit1.SetBounds(95, 42, 260, 26);
    Edit1.Caption = "Password:";
    Button1.SetBounds(180, 80, 80, 28);
    Button2.SetBounds(275, 80, 80, 28);
    // Both buttons finish the form; m_answered is what tells Verify that it was OK and not Cancel.
    Button1.OnClick = [this](form::Control&) {
        m_answered = true;
        Finish();
    };
    SetControls({ &Edit1, &Button1, &Button2 });
    Focus(Edit1);
    Refresh();
}

// Brings the form in line with the pause and returns whether anything changed, so a caller can
// repaint only then. Going from 3 to 2 changes the caption; a second call within the same second
// returns false.
bool SaverPasswordPrompt::Refresh()
{
    const int seconds = m_pause.SecondsLeft();
    if (seconds == m_secondsShown) return false;
    // Worked out before m_secondsShown is overwritten. Only the step from a running pause to 0
    // moves the focus back to the field, which was disabled meanwhile.
    const bool pauseEnds = seconds == 0 && m_secondsShown > 0;
    m_secondsShown = seconds;
    Label1.SetCaption(seconds > 0 ? PauseText(seconds) : kPromptText);
    Edit1.SetEnabled(seconds == 0);
    Button1.SetEnabled(seconds == 0);
    if (pauseEnds) Focus(Edit1);
    return true;
}

bool SaverPasswordPrompt::Verify(PasswordStore& store)
{
    // Taken before the outcome is looked at, so the field is emptied after Cancel too.
    std::string password = Edit1.Take();
    const bool answered = Done() && m_answered;
    bool matches = false;
    try {
        // After Cancel the store is not asked at all.
        matches = answered && store.Matches(password);
    } catch (...) {
        // The copy is wiped on this way out as well. A check that raises passes on to the caller
        // and counts as neither a right nor a wrong guess.
        WipeSecret(password);
        throw;
    }
    WipeSecret(password);
    // Only an answer given with OK reaches the pause; Cancel leaves it as it was.
    if (matches)
        m_pause.RightGuess();
    else if (answered)
        m_pause.WrongGuess();
    return matches;
}

// --- PasswordChangeForm ---------------------------------------------------------

PasswordChangeForm::PasswordChangeForm(PasswordStore& store, std::function<void(const FormNotice&)> showNotice)
    : PasswordForm("Mirvane password", 400, 200)
    , m_store(store)
    , m_showNotice(std::move(showNotice))
{
    // With no password stored there is no old one to give: the first field is disabled and the
    // caption asks for a new password only.
    const bool hasPassword = store.HasPassword();
    Label1.SetBounds(15, 8, 370, 36);
    Label1.SetCaption(hasPassword ? "Change the screen saver's password.\nLeave the new password empty to remove it."
                                  : "Set a password that ends the screen saver.");
    Edit1.SetBounds(185, 50, 200, 26);
    Edit1.Caption = "Old password:";
    Edit1.SetEnabled(hasPassword);
    Edit2.SetBounds(185, 82, 200, 26);
    Edit2.Caption = "New password:";
    Edit3.SetBounds(185, 114, 200, 26);
    Edit3.Caption = "Confirm new password:";
    Button1.SetBounds(210, 158, 80, 28);
    Button2.SetBounds(305, 158, 80, 28);
    Button1.OnClick = [this](form::Control&) { Button1Click(); };
    SetControls({ &Edit1, &Edit2, &Edit3, &Button1, &Button2 });
    FocusFirstField();
}

// Starts at the old password when it can be typed, otherwise at the new one. It is used at opening
// and after each failed try.
void PasswordChangeForm::FocusFirstField()
{
    Focus(Edit1.TakesInput() ? static_cast<form::Control&>(Edit1) : Edit2);
}

void PasswordChangeForm::Button1Click()
{
    // Taking the texts empties all three fields, so after a failure the user types everything
    // again.
    std::string oldPassword = Edit1.Take(), newPassword = Edit2.Take(), confirmation = Edit3.Take();
    auto wipe = [&] { WipeSecret(oldPassword), WipeSecret(newPassword), WipeSecret(confirmation); };
    PasswordChange result = PasswordChange::WrongPassword;
    try {
        // The store may raise while it saves or removes. An MvError is shown as a notice and the
        // form stays open for another try.
        result = ChangeSaverPassword(m_store, oldPassword, newPassword, confirmation);
    } catch (const MvError& error) {
        wipe();
        FocusFirstField();
        m_showNotice({ Caption, error.what(), true });
        return;
    }
    // The secrets are wiped before the notice is shown, so they do not stay in memory while the
    // user reads it.
    wipe();
    const bool changed = result == PasswordChange::Set || result == PasswordChange::Removed;
    if (!changed) FocusFirstField();
    m_showNotice({ Caption, PasswordChangeMessage(result), !changed });
    // Only a change that took effect ends the form, and only after its notice was handed on; a
    // wrong old password or a mismatch leaves it open.
    if (changed) Finish();
}

} // namespace mv
