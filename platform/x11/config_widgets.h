// The FLTK widgets that stand for the configuration window's controls and
// windows: each shows what the binding tells it and forwards the user's raw
// input (its mouse button, its key) to the binding, which decides.
#pragma once

#include "config/form_binding.h"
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

namespace mv::x11 {

// Asks the window manager for a frame with a title bar and a close box but
// no minimise or maximise box, and no resizing; a tool window also gets the
// dialog type, for its smaller title bar where the desktop has one.
void AskForFixedFrame(Fl_Window& window, bool toolWindow);

// A widget's label, or an input's text, in font.
void UseFont(Fl_Widget& widget, const FontSpec& font);
void UseTextFont(Fl_Input& input, const FontSpec& font);
void Place(Fl_Widget& widget, const DeviceRect& r);

// The mouse button of the event being handled; the left one when a key
// clicked the widget.
form::MouseButton EventButton();
// A key as the binding knows it, from FLTK's key code (Fl::event_key()), the
// state of the modifiers (Fl::event_state()) and the text the key typed.
KeyStroke KeyOf(int code, int state, const char* text);
// The key of the keyboard event being handled.
KeyStroke EventKey();

// A widget's number in the binding, kept by the host for as long as the
// widget lives, for the FLTK callbacks that take one pointer.
struct WidgetTarget {
    FormBinding* Binding;
    WidgetId Id;
};
// A button's click goes to the binding as a release over it with the
// event's mouse button; an input's every change as its text.
void ForwardClick(Fl_Widget* widget, WidgetTarget& target);
void ForwardText(Fl_Input* input, WidgetTarget& target);

// A spin edit: the number field with two small arrow buttons at its right.
class SpinWidget : public Fl_Group {
public:
    SpinWidget(FormBinding& binding, WidgetId id, const WidgetPlace& place);
    void PlaceParts(const WidgetPlace& place);
    void ShowText(const std::string& text);

private:
    class Field : public Fl_Input {
    public:
        Field(FormBinding& binding, WidgetId id);
        int handle(int event) override;

    private:
        FormBinding& m_binding;
        WidgetId m_id;
    };

    Field m_field;
    Fl_Repeat_Button m_up;
    Fl_Repeat_Button m_down;
    FormBinding& m_binding;
    WidgetId m_id;
};

// A panel: a colour swatch, or the link. The form paints it; presses and
// releases over it go to the binding.
class PanelWidget : public Fl_Widget {
public:
    PanelWidget(FormBinding& binding, WidgetId id, Tconfigscreen& form)
        : Fl_Widget(0, 0, 1, 1)
        , m_binding(binding)
        , m_id(id)
        , m_form(form)
    {
    }
    void draw() override;
    int handle(int event) override;

private:
    FormBinding& m_binding;
    WidgetId m_id;
    Tconfigscreen& m_form;
};

// A list whose keys go to the binding first.
class ListWidget : public Fl_Hold_Browser {
public:
    ListWidget(FormBinding& binding, WidgetId id);
    int handle(int event) override;
    void ShowItems(const std::vector<std::string>& items);

private:
    FormBinding& m_binding;
    WidgetId m_id;
};

// A window of the program: its keys, its close box and (for the
// configuration window) its mouse moves, iconifying and painting go to the
// binding and the form.
class FormWindowWidget : public Fl_Window {
public:
    FormWindowWidget(FormBinding& binding, FormWindow window, Tconfigscreen& form, int width, int height);
    void draw() override;
    int handle(int event) override;

private:
    FormBinding& m_binding;
    FormWindow m_window;
    Tconfigscreen& m_form;
};

} // namespace mv::x11
