// The FLTK widgets that stand for the configuration window's controls and
// windows: each shows its control, passes the user's input to it through the
// form, and lets the form paint what it paints.
#pragma once

#include "config/mv_cfg.h"
#include "config/scaled_canvas.h"
#include "platform/x11/config_canvas.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Repeat_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>

namespace mv::x11 {

// Asks the window manager for a frame with a title bar and a close box but
// no minimise or maximise box, and no resizing; a tool window also gets the
// dialog type, for its smaller title bar where the desktop has one.
void AskForFixedFrame(Fl_Window& window, bool toolWindow);

// A widget's label in its control's font, at the display scale.
void UseFont(Fl_Widget& widget, const form::Control& control, DisplayScale scale);
// An input's text in its control's font, at the display scale.
void UseTextFont(Fl_Input& input, const form::Control& control, DisplayScale scale);
// Moves and sizes widget to its control's place at the display scale.
void Place(Fl_Widget& widget, const form::Control& control, DisplayScale scale);

// The mouse button of the event being handled; the left one when a key
// clicked the widget. FLTK's buttons answer every mouse button, so the
// controls are told which one it was.
form::MouseButton ClickingButton();

// The number field of a spin edit: refuses what no number holds, steps with
// the arrow keys and reports losing the focus.
class SpinInput : public Fl_Input {
public:
    SpinInput(int x, int y, int w, int h, form::SpinEdit& model, Tconfigscreen& form)
        : Fl_Input(x, y, w, h), m_model(model), m_form(form)
    {
        when(FL_WHEN_CHANGED);
        callback([](Fl_Widget* widget, void*) {
            auto* self = static_cast<SpinInput*>(widget);
            self->m_form.UserEvent([self] { self->m_model.UserSetText(self->value()); });
        });
    }

    int handle(int event) override
    {
        if (event == FL_KEYBOARD) {
            const int key = Fl::event_key();
            if (key == FL_Up || key == FL_Down) {
                m_form.UserEvent([&] { m_model.UserStep(key == FL_Up ? 1 : -1); });
                return 1;
            }
            const char* typed = Fl::event_text();
            if (key == FL_Enter || key == FL_KP_Enter || (typed && typed[0] && !form::SpinEdit::AcceptsKey(static_cast<unsigned char>(typed[0])))) {
                fl_beep();
                return 1;
            }
        }
        const int handled = Fl_Input::handle(event);
        if (event == FL_UNFOCUS) m_form.UserEvent([&] { m_model.UserLeave(); });
        return handled;
    }

private:
    form::SpinEdit& m_model;
    Tconfigscreen& m_form;
};

// A spin edit: the field with two small arrow buttons at its right edge.
class SpinWidget : public Fl_Group {
    static constexpr int kButtonWidth = 15;

public:
    SpinWidget(form::SpinEdit& model, Tconfigscreen& form, DisplayScale scale)
        : SpinWidget(model, form, scale, scale.Rect(model.Left(), model.Top(), model.Width(), model.Height()),
                     scale.Px(kButtonWidth))
    {
    }

    void Sync()
    {
        if (m_model.Text() != m_input.value()) m_input.value(m_model.Text().c_str());
        if (m_model.Enabled()) activate(); else deactivate();
    }

private:
    SpinWidget(form::SpinEdit& model, Tconfigscreen& form, DisplayScale scale, DeviceRect r, int buttonWidth)
        : Fl_Group(r.Left, r.Top, r.Width, r.Height), m_input(r.Left, r.Top, r.Width - buttonWidth, r.Height, model, form),
          m_up(r.Left + r.Width - buttonWidth, r.Top, buttonWidth, r.Height / 2, "@-18>"),
          m_down(r.Left + r.Width - buttonWidth, r.Top + r.Height / 2, buttonWidth, r.Height - r.Height / 2, "@-12>"),
          m_model(model), m_form(form)
    {
        end();
        UseTextFont(m_input, model, scale);
        for (Fl_Repeat_Button* button : {&m_up, &m_down}) {
            button->clear_visible_focus();
            button->labelsize(scale.Px(8));
            button->callback([](Fl_Widget* widget, void* data) {
                auto* self = static_cast<SpinWidget*>(data);
                const int direction = widget == &self->m_up ? 1 : -1;
                self->m_form.UserEvent([self, direction] { self->m_model.UserStep(direction); });
            }, this);
        }
        Sync();
    }

    SpinInput m_input;
    Fl_Repeat_Button m_up;
    Fl_Repeat_Button m_down;
    form::SpinEdit& m_model;
    Tconfigscreen& m_form;
};

// A panel: a colour swatch, or the link. The form paints it; a press and a
// release over it are its mouse-down and click.
class PanelWidget : public Fl_Widget {
public:
    PanelWidget(form::Panel& model, Tconfigscreen& form, DisplayScale scale)
        : Fl_Widget(0, 0, 1, 1), m_model(model), m_form(form), m_scale(scale)
    {
        Place(*this, model, scale);
    }

    void draw() override
    {
        FlCanvas device(x(), y());
        ScaledCanvas canvas(device, m_scale, m_model.Left(), m_model.Top());
        m_form.PaintPanel(m_model, canvas);
    }

    int handle(int event) override
    {
        if (event == FL_PUSH) {
            const form::MouseButton button = ClickingButton();
            m_form.UserEvent([this, button] { m_model.UserMouseDown(button); });
            return 1;
        }
        if (event == FL_RELEASE) {
            const form::MouseButton button = ClickingButton();
            if (Fl::event_inside(this)) m_form.UserEvent([this, button] { m_model.UserClick(button); });
            return 1;
        }
        return Fl_Widget::handle(event);
    }

private:
    form::Panel& m_model;
    Tconfigscreen& m_form;
    DisplayScale m_scale;
};

// The preset list: FLTK's list with Ctrl+C and Ctrl+V going to the form.
class PresetListWidget : public Fl_Hold_Browser {
public:
    PresetListWidget(form::ListBox& model, Tconfigscreen& form)
        : Fl_Hold_Browser(model.Left(), model.Top(), model.Width(), model.Height()), m_model(model), m_form(form)
    {
    }

    int handle(int event) override
    {
        if (event == FL_KEYBOARD && (Fl::event_state() & FL_CTRL) && !(Fl::event_state() & (FL_ALT | FL_META))) {
            const int key = Fl::event_key();
            if (key == 'c') {
                m_form.UserEvent([this] { m_model.UserCopy(); });
                return 1;
            }
            if (key == 'v') {
                m_form.UserEvent([this] { m_model.UserPaste(); });
                return 1;
            }
        }
        return Fl_Hold_Browser::handle(event);
    }

private:
    form::ListBox& m_model;
    Tconfigscreen& m_form;
};

// The window: the form paints it beneath the widgets; every mouse move goes
// to the form.
class ConfigWindowWidget : public Fl_Window {
public:
    ConfigWindowWidget(Tconfigscreen& form, DisplayScale scale)
        : Fl_Window(scale.Px(kConfigClientWidth), scale.Px(kConfigClientHeight)), m_form(form), m_scale(scale)
    {
    }

    void draw() override
    {
        if (damage() & ~FL_DAMAGE_CHILD) {
            FlCanvas device;
            ScaledCanvas canvas(device, m_scale);
            m_form.PaintWindow(canvas);
        }
        draw_children();
    }

    int handle(int event) override
    {
        const int handled = Fl_Window::handle(event);
        if (event == FL_MOVE || event == FL_ENTER) {
            const int x = m_scale.ToDesign(Fl::event_x()), y = m_scale.ToDesign(Fl::event_y());
            m_form.UserEvent([this, x, y] { m_form.MouseMoveAt(x, y); });
            return 1;
        }
        // FLTK reports an iconified window as hidden while it stays shown().
        if (event == FL_HIDE && shown())
            m_form.UserEvent([this] { m_form.WindowShown(false); });
        else if (event == FL_SHOW)
            m_form.UserEvent([this] { m_form.WindowShown(true); });
        return handled;
    }

private:
    Tconfigscreen& m_form;
    DisplayScale m_scale;
};

// The "Save as..." dialog's window.
class SaveDialogWidget : public Fl_Window {
public:
    SaveDialogWidget(Tsavescreen& dialog, DisplayScale scale)
        : Fl_Window(scale.Px(dialog.ClientWidth), scale.Px(dialog.ClientHeight)), m_dialog(dialog), m_scale(scale),
          m_label(0, 0, 1, 1), m_name(0, 0, 1, 1), m_ok(0, 0, 1, 1), m_cancel(0, 0, 1, 1)
    {
        end();
        Place(m_label, dialog.Label1, scale);
        label(dialog.Caption.c_str());
        set_modal();
        size_range(w(), h(), w(), h());
        m_label.copy_label(dialog.Label1.Caption().c_str());
        m_label.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        UseTextFont(m_name, dialog.Edit1, scale);
        m_name.when(FL_WHEN_CHANGED);
        m_name.callback([](Fl_Widget*, void* data) {
            auto* self = static_cast<SaveDialogWidget*>(data);
            self->m_dialog.Edit1.UserSetText(self->m_name.value());
        }, this);
        m_ok.copy_label(dialog.Button1.Caption.c_str());
        m_ok.shortcut(FL_Enter);
        m_ok.callback([](Fl_Widget*, void* data) { static_cast<SaveDialogWidget*>(data)->m_dialog.Button1.UserClick(ClickingButton()); }, this);
        m_cancel.copy_label(dialog.Button2.Caption.c_str());
        m_cancel.callback([](Fl_Widget*, void* data) { static_cast<SaveDialogWidget*>(data)->m_dialog.Button2.UserClick(ClickingButton()); }, this);
        // Esc and the close box both close like Cancel.
        callback([](Fl_Widget*, void* data) { static_cast<SaveDialogWidget*>(data)->m_dialog.CloseBox(); }, this);
        UseFont(m_label, dialog.Label1, scale);
        UseFont(m_name, dialog.Edit1, scale);
        UseFont(m_ok, dialog.Button1, scale);
        UseFont(m_cancel, dialog.Button2, scale);
        Sync();
    }

    // Brings every widget in line with the dialog's controls.
    void Sync()
    {
        Place(m_name, m_dialog.Edit1, m_scale);
        Place(m_ok, m_dialog.Button1, m_scale);
        Place(m_cancel, m_dialog.Button2, m_scale);
        if (m_dialog.Edit1.Text() != m_name.value()) m_name.value(m_dialog.Edit1.Text().c_str());
        redraw();
    }

    void Focus() { Fl::focus(&m_name); m_name.position(m_name.size(), 0); }

private:
    Tsavescreen& m_dialog;
    DisplayScale m_scale;
    Fl_Box m_label;
    Fl_Input m_name;
    Fl_Button m_ok;
    Fl_Button m_cancel;
};

} // namespace mv::x11
