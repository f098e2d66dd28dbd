// The saver's password dialogs on X11 (see password_dialogs.h): FLTK windows
// that paint the portable password forms and forward their input; what the
// forms do lives in saver/password_prompt.cpp.
//
// Sections:
//   the form window
//   the password prompt over the saver
//   the change dialog
// The portable forms come before any X header, whose macros (None, Bool)
// would clash with their names.
#include "config/scaled_canvas.h"
#include "saver/password_prompt.h"

#include "platform/x11/config_canvas.h"
#include "platform/x11/desktop_scale.h"
#include "platform/x11/monitors.h"
#include "platform/x11/password_dialogs.h"
#include "platform/x11/scaled_dialogs.h"
#include "platform/x11/window_identity.h"
#include "platform/x11/window_keeper.h"

#include <FL/Fl.H>
#include <FL/Fl_Double_Window.H>
#include <FL/x.H>

#include <algorithm>
#include <string>

namespace mv::x11 {

// --- the form window -------------------------------------------------------

namespace {

form::MouseButton ButtonOf(int flButton)
{
    if (flButton == FL_LEFT_MOUSE) return form::MouseButton::Left;
    return flButton == FL_MIDDLE_MOUSE ? form::MouseButton::Middle : form::MouseButton::Right;
}

// A window of the form's size at the desktop's scale, painted by the form.
class FormWindow : public Fl_Double_Window {
public:
    FormWindow(PasswordForm& form, DisplayScale scale)
        : Fl_Double_Window(scale.Px(form.ClientWidth), scale.Px(form.ClientHeight), form.Caption.c_str())
        , m_form(form)
        , m_scale(scale)
    {
        end();
        callback(CloseBoxPressed, this);
    }

    void draw() override
    {
        FlCanvas device;
        ScaledCanvas canvas(device, m_scale);
        m_form.Paint(canvas);
    }

    int handle(int event) override
    {
        switch (event) {
        case FL_FOCUS:
        case FL_UNFOCUS:
            return 1;
        case FL_KEYBOARD:
            return Forward(KeyPressed());
        case FL_PASTE:
            m_form.UserKey(FormKey::Text, std::string_view(Fl::event_text(), size_t(std::max(0, Fl::event_length()))));
            return Forward(true);
        case FL_PUSH:
            m_form.PointerPress(m_scale.ToDesign(Fl::event_x()), m_scale.ToDesign(Fl::event_y()), ButtonOf(Fl::event_button()));
            return Forward(true);
        case FL_RELEASE:
            m_form.PointerRelease(m_scale.ToDesign(Fl::event_x()), m_scale.ToDesign(Fl::event_y()), ButtonOf(Fl::event_button()));
            return Forward(true);
        default:
            return Fl_Double_Window::handle(event);
        }
    }

private:
    static void CloseBoxPressed(Fl_Widget*, void* self)
    {
        auto* window = static_cast<FormWindow*>(self);
        window->m_form.CloseBox();
        window->redraw();
    }

    int Forward(bool handled)
    {
        if (handled) redraw();
        return handled ? 1 : 0;
    }

    // Maps the key just pressed onto the form's keys; false for a key the form
    // has no use for.
    bool KeyPressed()
    {
        const int key = Fl::event_key();
        const bool shift = Fl::event_state(FL_SHIFT) != 0;
        if (key == FL_BackSpace) return m_form.UserKey(FormKey::Backspace), true;
        if (key == FL_Enter || key == FL_KP_Enter) return m_form.UserKey(FormKey::Enter), true;
        if (key == FL_Escape) return m_form.UserKey(FormKey::Escape), true;
        if (key == FL_Tab) return m_form.UserKey(shift ? FormKey::BackTab : FormKey::Tab), true;
        if (Fl::event_state(FL_CTRL) && (key == 'v' || key == 'V')) {
            Fl::paste(*this, 1); // arrives as FL_PASTE
            return true;
        }
        if (Fl::event_state(FL_CTRL | FL_ALT | FL_META)) return false;
        if (key == ' ') return m_form.UserKey(FormKey::Space), true;
        if (Fl::event_length() <= 0) return false;
        m_form.UserKey(FormKey::Text, std::string_view(Fl::event_text(), size_t(Fl::event_length())));
        return true;
    }

    PasswordForm& m_form;
    DisplayScale m_scale;
};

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
            window.take_focus();
            return;
        }
        Fl::wait(0.01);
    }
}

void RunUntilDone(Fl_Window& window, const PasswordForm& form)
{
    while (!form.Done() && window.shown()) Fl::wait();
    window.hide();
}

// The prompt over the saver is kept where it was shown, above the saver and
// with the keyboard focus, as the saver's window is kept: another client
// that hides it must not leave the password typed into nothing. One that
// destroys it ends the prompt as Cancel does; the saver goes on.
void RunKeptUntilDone(Fl_Window& window, const PasswordForm& form)
{
    WindowKeeper& keeper = WindowKeeper::Instance();
    const Window prompt = fl_xid(&window);
    const ScreenRect wanted { window.x(), window.y(), window.w(), window.h() };
    keeper.Keep(prompt, [prompt, wanted](const SeenWindow& seen) {
        const Restoration restore = WhatToRestore(seen, wanted, true);
        if (restore.Any()) ApplyRestoration(fl_display, prompt, restore, wanted);
        return restore;
    });
    while (!form.Done() && window.shown() && !keeper.Destroyed(prompt)) Fl::wait();
    keeper.Let(prompt);
    window.hide();
}

// Counts the pause down in the prompt's text, and gives the field back when
// it ends, while the prompt is shown.
class PromptRefresh {
public:
    PromptRefresh(SaverPasswordPrompt& prompt, Fl_Window& window)
        : m_prompt(prompt)
        , m_window(window)
    {
        Fl::add_timeout(kIntervalSeconds, Tick, this);
    }
    ~PromptRefresh() { Fl::remove_timeout(Tick, this); }
    PromptRefresh(const PromptRefresh&) = delete;
    PromptRefresh& operator=(const PromptRefresh&) = delete;

private:
    static constexpr double kIntervalSeconds = SaverPasswordPrompt::kRefreshMs / 1000.0;
    static void Tick(void* self)
    {
        auto* refresh = static_cast<PromptRefresh*>(self);
        if (refresh->m_prompt.Refresh()) refresh->m_window.redraw();
        Fl::repeat_timeout(kIntervalSeconds, Tick, self);
    }

    SaverPasswordPrompt& m_prompt;
    Fl_Window& m_window;
};

} // namespace

// --- the password prompt over the saver ------------------------------------

bool AskForSaverPassword(PasswordStore& store, GuessPause& pause)
{
    fl_open_display();
    RegisterConfigFonts();
    SaverPasswordPrompt prompt(pause);
    FormWindow window(prompt, DesktopScale(fl_display));
    // In the middle of the primary monitor, never across two.
    const DesktopMonitors desktop = ScreenMonitors(fl_display, fl_screen);
    const ScreenRect& screen = desktop.Monitors.empty() ? desktop.Screen : desktop.Monitors.front();
    window.position(screen.Left + (screen.Width - window.w()) / 2, screen.Top + (screen.Height - window.h()) / 2);
    window.set_override(); // above the saver, which is override-redirect too
    window.set_modal();
    window.show();
    MarkUnmanagedWindow(window, "Mirvane password prompt");
    FocusWhenMapped(window);
    {
        PromptRefresh refresh(prompt, window);
        RunKeptUntilDone(window, prompt);
    }
    return prompt.Verify(store);
}

// --- the change dialog -------------------------------------------------------

namespace {

// Over the middle of the parent window, or of the screen without one.
void PlaceOver(Fl_Window& window, unsigned long parent)
{
    int left = 0, top = 0;
    int width = DisplayWidth(fl_display, fl_screen), height = DisplayHeight(fl_display, fl_screen);
    XWindowAttributes attributes {};
    Window child = 0;
    // A parent id that names no window is a window the dialog need not follow.
    XSync(fl_display, False);
    const XErrorHandler previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const bool overParent = parent && XGetWindowAttributes(fl_display, parent, &attributes) && attributes.map_state == IsViewable
        && XTranslateCoordinates(fl_display, parent, attributes.root, 0, 0, &left, &top, &child);
    XSync(fl_display, False);
    XSetErrorHandler(previous);
    if (overParent) {
        width = attributes.width;
        height = attributes.height;
    } else {
        left = top = 0;
    }
    const int screenWidth = DisplayWidth(fl_display, fl_screen), screenHeight = DisplayHeight(fl_display, fl_screen);
    const int x = std::clamp(left + (width - window.w()) / 2, 0, std::max(0, screenWidth - window.w()));
    const int y = std::clamp(top + (height - window.h()) / 2, 0, std::max(0, screenHeight - window.h()));
    window.position(x, y);
}

void ShowNotice(const FormNotice& notice)
{
    ShowMessageBox(notice.Title.c_str(), notice.Text, DesktopScale(fl_display));
}

} // namespace

int RunPasswordChangeDialog(PasswordStore& store, unsigned long parent)
{
    fl_open_display();
    RegisterConfigFonts();
    const DisplayScale scale = DesktopScale(fl_display);
    PasswordChangeForm form(store, ShowNotice);
    FormWindow window(form, scale);
    PlaceOver(window, parent);
    window.show();
    if (parent) XSetTransientForHint(fl_display, fl_xid(&window), parent);
    FocusWhenMapped(window);
    RunUntilDone(window, form);
    return 0;
}

} // namespace mv::x11
