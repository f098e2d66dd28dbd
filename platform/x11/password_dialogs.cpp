// The saver's password dialogs (see password_dialogs.h).
//
// Sections:
//   helpers
//   the password prompt over the saver
//   the change dialog
#include "platform/x11/password_dialogs.h"

#include "common/mv_error.h"
#include "platform/x11/desktop_scale.h"
#include "platform/x11/monitors.h"
#include "platform/x11/password_file.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Secret_Input.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/x.H>

#include <algorithm>
#include <string>

namespace mv::x11 {

// --- helpers ---------------------------------------------------------------

namespace {

std::string TakeSecret(Fl_Secret_Input& input)
{
    std::string secret = input.value();
    input.value("");
    return secret;
}

// Without a window manager nobody gives a new window the keyboard, and an
// override-redirect window never gets it from one: hand it over once the
// window is on screen.
void FocusWhenMapped(Fl_Window& window)
{
    for (int i = 0; i < 100 && window.shown(); ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(fl_display, fl_xid(&window), &attributes) && attributes.map_state == IsViewable) {
            XRaiseWindow(fl_display, fl_xid(&window));
            XSetInputFocus(fl_display, fl_xid(&window), RevertToParent, CurrentTime);
            return;
        }
        Fl::wait(0.01);
    }
}

// A dialog laid out for 96 dpi at the desktop's scale: its size, and each
// widget's place, size and letters.
void ScaleDialog(Fl_Window& dialog, DisplayScale scale)
{
    if (scale.IsOne()) return;
    dialog.resizable(nullptr);   // the widgets are placed below, not stretched
    dialog.size(scale.Px(dialog.w()), scale.Px(dialog.h()));
    for (int i = 0; i < dialog.children(); ++i) {
        Fl_Widget& widget = *dialog.child(i);
        const DeviceRect r = scale.Rect(widget.x(), widget.y(), widget.w(), widget.h());
        widget.resize(r.Left, r.Top, r.Width, r.Height);
        widget.labelsize(scale.Px(widget.labelsize()));
        if (auto* input = dynamic_cast<Fl_Input_*>(&widget)) input->textsize(scale.Px(input->textsize()));
    }
}

enum class Answer { Pending, Ok, Cancel };

void AnswerOk(Fl_Widget*, void* answer) { *static_cast<Answer*>(answer) = Answer::Ok; }
void AnswerCancel(Fl_Widget*, void* answer) { *static_cast<Answer*>(answer) = Answer::Cancel; }

} // namespace

// --- the password prompt over the saver ------------------------------------

bool AskForSaverPassword(PasswordStore& store)
{
    constexpr int kWidth = 370, kHeight = 120;
    Fl_Window dialog(kWidth, kHeight, "Mirvane");
    dialog.box(FL_UP_BOX);
    Fl_Box prompt(15, 10, kWidth - 30, 25, "Enter the password to end the screen saver.");
    prompt.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
    Fl_Secret_Input input(95, 42, kWidth - 110, 26, "Password:");
    Fl_Return_Button ok(kWidth - 190, kHeight - 40, 80, 28, "OK");
    Fl_Button cancel(kWidth - 95, kHeight - 40, 80, 28, "Cancel");
    dialog.end();
    ScaleDialog(dialog, DesktopScale(fl_display));
    // In the middle of the primary monitor, never across two.
    const DesktopMonitors desktop = ScreenMonitors(fl_display, fl_screen);
    const ScreenRect& screen = desktop.Monitors.empty() ? desktop.Screen : desktop.Monitors.front();
    dialog.position(screen.Left + (screen.Width - dialog.w()) / 2, screen.Top + (screen.Height - dialog.h()) / 2);

    Answer answer = Answer::Pending;
    ok.callback(AnswerOk, &answer);
    cancel.callback(AnswerCancel, &answer);
    dialog.callback(AnswerCancel, &answer);   // Escape
    dialog.set_override();   // above the saver, which is override-redirect too
    dialog.set_modal();
    dialog.show();
    XStoreName(fl_display, fl_xid(&dialog), "Mirvane password prompt");   // FLTK names only managed windows
    FocusWhenMapped(dialog);
    input.take_focus();
    while (answer == Answer::Pending && dialog.shown()) Fl::wait();
    std::string password = TakeSecret(input);
    dialog.hide();
    const bool matches = answer == Answer::Ok && store.Matches(password);
    WipeSecret(password);
    return matches;
}

// --- the change dialog -------------------------------------------------------

namespace {

class ChangeDialog {
public:
    ChangeDialog(PasswordStore& store, bool hasPassword);
    void Run(unsigned long parent);

private:
    static void OkClicked(Fl_Widget*, void* self);
    static void CancelClicked(Fl_Widget*, void* self);
    void Apply();
    void ClearFields();
    void PlaceOver(unsigned long parent);

    PasswordStore& m_store;
    Fl_Window m_window {400, 200, "Mirvane password"};
    Fl_Box m_intro {15, 8, 370, 36};
    Fl_Secret_Input m_old {185, 50, 200, 26, "Old password:"};
    Fl_Secret_Input m_new {185, 82, 200, 26, "New password:"};
    Fl_Secret_Input m_confirm {185, 114, 200, 26, "Confirm new password:"};
    Fl_Return_Button m_ok {210, 158, 80, 28, "OK"};
    Fl_Button m_cancel {305, 158, 80, 28, "Cancel"};
};

ChangeDialog::ChangeDialog(PasswordStore& store, bool hasPassword) : m_store(store)
{
    m_window.end();
    ScaleDialog(m_window, DesktopScale(fl_display));
    m_intro.label(hasPassword ? "Change the screen saver's password.\nLeave the new password empty to remove it."
                              : "Set a password that ends the screen saver.");
    m_intro.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    if (!hasPassword) m_old.deactivate();
    m_ok.callback(OkClicked, this);
    m_cancel.callback(CancelClicked, this);
    m_window.callback(CancelClicked, this);
}

void ChangeDialog::OkClicked(Fl_Widget*, void* self) { static_cast<ChangeDialog*>(self)->Apply(); }
void ChangeDialog::CancelClicked(Fl_Widget*, void* self) { static_cast<ChangeDialog*>(self)->m_window.hide(); }

void ChangeDialog::ClearFields()
{
    m_old.value("");
    m_new.value("");
    m_confirm.value("");
}

void ChangeDialog::Apply()
{
    std::string oldPassword = TakeSecret(m_old), newPassword = TakeSecret(m_new), confirmation = TakeSecret(m_confirm);
    PasswordChange result = PasswordChange::WrongPassword;
    try {
        result = ChangeSaverPassword(m_store, oldPassword, newPassword, confirmation);
    } catch (const MvError& error) {
        WipeSecret(oldPassword), WipeSecret(newPassword), WipeSecret(confirmation);
        fl_alert("%s", error.what());
        return;
    }
    WipeSecret(oldPassword), WipeSecret(newPassword), WipeSecret(confirmation);
    fl_message_title("Mirvane password");
    if (result == PasswordChange::Set || result == PasswordChange::Removed) {
        fl_message("%s", PasswordChangeMessage(result));
        m_window.hide();
        return;
    }
    fl_alert("%s", PasswordChangeMessage(result));
    ClearFields();
    (m_old.active() ? m_old : m_new).take_focus();
}

// Over the middle of the parent window, or of the screen without one.
void ChangeDialog::PlaceOver(unsigned long parent)
{
    int left = 0, top = 0;
    int width = DisplayWidth(fl_display, fl_screen), height = DisplayHeight(fl_display, fl_screen);
    XWindowAttributes attributes {};
    Window child = 0;
    // A parent id that names no window is a window the dialog need not follow.
    XSync(fl_display, False);
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const bool overParent = parent && XGetWindowAttributes(fl_display, parent, &attributes) && attributes.map_state == IsViewable &&
        XTranslateCoordinates(fl_display, parent, attributes.root, 0, 0, &left, &top, &child);
    XSync(fl_display, False);
    XSetErrorHandler(previous);
    if (overParent) {
        width = attributes.width;
        height = attributes.height;
    } else {
        left = top = 0;
    }
    const int screenWidth = DisplayWidth(fl_display, fl_screen), screenHeight = DisplayHeight(fl_display, fl_screen);
    const int x = std::clamp(left + (width - m_window.w()) / 2, 0, std::max(0, screenWidth - m_window.w()));
    const int y = std::clamp(top + (height - m_window.h()) / 2, 0, std::max(0, screenHeight - m_window.h()));
    m_window.position(x, y);
}

void ChangeDialog::Run(unsigned long parent)
{
    PlaceOver(parent);
    m_window.show();
    if (parent) XSetTransientForHint(fl_display, fl_xid(&m_window), parent);
    FocusWhenMapped(m_window);
    (m_old.active() ? static_cast<Fl_Widget&>(m_old) : m_new).take_focus();
    while (m_window.shown()) Fl::wait();
}

} // namespace

int RunPasswordChangeDialog(PasswordStore& store, unsigned long parent)
{
    fl_open_display();
    fl_message_font(FL_HELVETICA, DesktopScale(fl_display).Px(FL_NORMAL_SIZE));   // the answer's box, at the same scale
    ChangeDialog dialog(store, store.HasPassword());
    dialog.Run(parent);
    return 0;
}

} // namespace mv::x11
