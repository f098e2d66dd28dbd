/*
 * Turns FLTK events into calls on the binding, and the binding's places and texts into FLTK widget
 * settings. Clicks, keys and text changes travel through widget callbacks or handle() overrides,
 * which pass the widget's id along. Where a key is offered to the binding, that happens before
 * FLTK's own handling, and a true answer ends the event there. Panels and the configuration window
 * hold no picture of their own: their draw() has the form paint through a scaled canvas over the
 * current FLTK drawable.
 */
#include "platform/x11/config_widgets.h"

#include <FL/x.H>
#include <X11/Xatom.h>

namespace mv::x11 {

void AskForFixedFrame(Fl_Window& window, bool toolWindow)
{
    // The hints are properties of the X window, which exists only once the widget is shown; a call
    // before show() does nothing.
    if (!window.shown()) return;
    // Xlib reads property data of format 32 as an array of longs, even where a long has 64 bits,
    // so the fields must stay long-sized and their number must match the count passed below.
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } hints { 1 | 2, 4 | 32, 2 | 8 | 16, 0, 0 }; // functions: move, close; decorations: border, title, menu
    const Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(&window), motif, motif, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&hints), 5);
    if (toolWindow) {
        const Atom type = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE", False);
        Atom dialog = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(
            fl_display, fl_xid(&window), type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&dialog), 1);
    }
}

void UseFont(Fl_Widget& widget, const FontSpec& font)
{
    widget.labelfont(FaceFor(font));
    widget.labelsize(PixelsForPoints(font.SizePoints, font.Dpi));
}

void UseTextFont(Fl_Input& input, const FontSpec& font)
{
    input.textfont(FaceFor(font));
    input.textsize(PixelsForPoints(font.SizePoints, font.Dpi));
}

void Place(Fl_Widget& widget, const DeviceRect& r)
{
    widget.resize(r.Left, r.Top, r.Width, r.Height);
}

form::MouseButton EventButton()
{
    const int event = Fl::event();
    // Fl::event_button() has a meaning for mouse events alone; a button clicked with the space bar
    // arrives here during a key event and counts as a left click.
    if (event != FL_PUSH && event != FL_RELEASE && event != FL_DRAG) return form::MouseButton::Left;
    switch (Fl::event_button()) {
    case FL_MIDDLE_MOUSE:
        return form::MouseButton::Middle;
    case FL_RIGHT_MOUSE:
        return form::MouseButton::Right;
    default:
        return form::MouseButton::Left;
    }
}

// Ctrl+C, for instance, comes with code 0x63 and text "\x03"; the code wins, so Character is 'c'.
// Without Ctrl the first byte of the text is taken, which keeps the effect of Shift. A key with
// neither leaves Character at its default.
KeyStroke KeyOf(int code, int state, const char* text)
{
    KeyStroke key;
    if (code == FL_Up)
        key.Code = KeyCode::Up;
    else if (code == FL_Down)
        key.Code = KeyCode::Down;
    else if (code == FL_Enter || code == FL_KP_Enter)
        key.Code = KeyCode::Enter;
    else if (code == FL_Escape)
        key.Code = KeyCode::Escape;
    key.Ctrl = (state & FL_CTRL) != 0;
    key.Alt = (state & (FL_ALT | FL_META)) != 0;
    // With Ctrl held the text is a control character; the key names the letter.
    if (key.Ctrl && code >= 0x20 && code < 0x7F)
        key.Character = static_cast<char32_t>(code);
    else if (text && text[0])
        key.Character = static_cast<unsigned char>(text[0]);
    return key;
}

KeyStroke EventKey()
{
    return KeyOf(Fl::event_key(), Fl::event_state(), Fl::event_text());
}

// FLTK keeps the bare address of target, so it must outlive the widget. A button runs its callback
// when it is released over itself, hence the fixed true for "inside".
void ForwardClick(Fl_Widget* widget, WidgetTarget& target)
{
    widget->callback(
        [](Fl_Widget*, void* data) {
            const auto* clicked = static_cast<WidgetTarget*>(data);
            clicked->Binding->Release(clicked->Id, EventButton(), true);
        },
        &target);
}

void ForwardText(Fl_Input* input, WidgetTarget& target)
{
    // By default an input reports a change when it loses focus or Enter is pressed; this makes it
    // report each edit at once.
    input->when(FL_WHEN_CHANGED);
    input->callback(
        [](Fl_Widget* widget, void* data) {
            const auto* changed = static_cast<WidgetTarget*>(data);
            changed->Binding->Text(changed->Id, static_cast<Fl_Input*>(widget)->value());
        },
        &target);
}

// --- SpinWidget -----------------------------------------------------------

SpinWidget::Field::Field(FormBinding& binding, WidgetId id)
    : Fl_Input(0, 0, 1, 1)
    , m_binding(binding)
    , m_id(id)
{
    when(FL_WHEN_CHANGED);
    callback([](Fl_Widget* widget, void*) {
        auto* self = static_cast<Field*>(widget);
        self->m_binding.Text(self->m_id, self->value());
    });
}

int SpinWidget::Field::handle(int event)
{
    if (event == FL_KEYBOARD && m_binding.Key(m_id, EventKey())) return 1;
    // The input finishes its own handling first, so a text that the binding sets on losing focus
    // is not touched by the rest of this event.
    const int handled = Fl_Input::handle(event);
    if (event == FL_UNFOCUS) m_binding.FocusLost(m_id);
    return handled;
}

// The Fl_Group constructor makes this group the current one, so the three member widgets join it
// as they are constructed. They are destroyed before the group base and take themselves out of it,
// so the group does not try to delete them.
SpinWidget::SpinWidget(FormBinding& binding, WidgetId id, const WidgetPlace& place)
    : Fl_Group(0, 0, 1, 1)
    , m_field(binding, id)
    , m_up(0, 0, 1, 1, "@-18>")
    , m_down(0, 0, 1, 1, "@-12>")
    , m_binding(binding)
    , m_id(id)
{
    end();
    for (Fl_Repeat_Button* button : { &m_up, &m_down }) {
        // Clicking an arrow then leaves the keyboard focus where it was.
        button->clear_visible_focus();
        button->callback(
            [](Fl_Widget* widget, void* data) {
                auto* self = static_cast<SpinWidget*>(data);
                self->m_binding.Arrow(self->m_id, widget == &self->m_up ? 1 : -1);
            },
            this);
    }
    PlaceParts(place);
}

void SpinWidget::PlaceParts(const WidgetPlace& place)
{
    const DeviceRect& arrows = place.Arrows;
    // Fl_Group::resize would also move and stretch the children, which are placed one by one
    // below.
    Fl_Widget::resize(place.Bounds.Left, place.Bounds.Top, place.Bounds.Width, place.Bounds.Height);
    Place(m_field, place.Field);
    m_up.resize(arrows.Left, arrows.Top, arrows.Width, arrows.Height / 2);
    // The lower arrow takes the odd pixel: a height of 21 gives 10 above and 11 below, with no
    // gap.
    m_down.resize(arrows.Left, arrows.Top + arrows.Height / 2, arrows.Width, arrows.Height - arrows.Height / 2);
    UseTextFont(m_field, place.Font);
    for (Fl_Repeat_Button* button : { &m_up, &m_down }) button->labelsize(PixelsForPoints(6, place.Font.Dpi));
}

void SpinWidget::ShowText(const std::string& text)
{
    if (text != m_field.value()) m_field.value(text.c_str());
}

// --- PanelWidget ----------------------------------------------------------

void PanelWidget::draw()
{
    const auto& panel = static_cast<const form::Panel&>(m_binding.ControlOf(m_id));
    // FLTK draws a widget in the coordinates of its window, so the canvas origin is moved to the
    // panel's corner.
    FlCanvas device(x(), y());
    ScaledCanvas canvas(device, m_binding.Scale(), panel.Left(), panel.Top());
    m_form.PaintPanel(panel, canvas);
}

int PanelWidget::handle(int event)
{
    if (event == FL_PUSH) {
        m_binding.Press(m_id, EventButton());
        // Taking the push makes FLTK send the matching release here even when the pointer has left
        // the panel, which is why the release is tested with event_inside().
        return 1;
    }
    if (event == FL_RELEASE) {
        m_binding.Release(m_id, EventButton(), Fl::event_inside(this));
        return 1;
    }
    return Fl_Widget::handle(event);
}

// --- ListWidget -----------------------------------------------------------

ListWidget::ListWidget(FormBinding& binding, WidgetId id)
    : Fl_Hold_Browser(0, 0, 1, 1)
    , m_binding(binding)
    , m_id(id)
{
    // Otherwise a name beginning with "@" would be read as formatting codes.
    format_char(0); // names are shown as typed
    has_scrollbar(Fl_Browser_::VERTICAL);
    when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED); // a click on the selected entry counts too
    callback([](Fl_Widget* widget, void*) {
        auto* self = static_cast<ListWidget*>(widget);
        // FLTK numbers lines from 1 and gives 0 for none, so the binding receives -1 when nothing
        // is selected.
        self->m_binding.Select(self->m_id, self->value() - 1);
    });
}

int ListWidget::handle(int event)
{
    if (event == FL_KEYBOARD && m_binding.Key(m_id, EventKey())) return 1;
    return Fl_Hold_Browser::handle(event);
}

// Refilling drops the selection, so a caller that wants one must select again afterwards.
void ListWidget::ShowItems(const std::vector<std::string>& items)
{
    const int top = topline(); // the list stays where it was scrolled
    clear();
    for (const std::string& item : items) add(item.c_str());
    // A shorter list pulls the position back: a top line of 12 with 5 entries becomes 5, and an
    // empty list gives 1.
    topline(std::min(top, std::max(size(), 1)));
}

// --- FormWindowWidget -----------------------------------------------------

FormWindowWidget::FormWindowWidget(FormBinding& binding, FormWindow window, Tconfigscreen& form, int width, int height)
    : Fl_Window(width, height)
    , m_binding(binding)
    , m_window(window)
    , m_form(form)
{
    end();
    size_range(width, height, width, height);
    // This replaces FLTK's default callback, which would hide the window without asking the
    // binding.
    callback([](Fl_Widget* widget, void*) {
        auto* self = static_cast<FormWindowWidget*>(widget);
        self->m_binding.CloseBox(self->m_window);
    });
}

void FormWindowWidget::draw()
{
    // When children alone are damaged, the form is not repainted, as that would paint over
    // children that are not due to be redrawn.
    if (m_window == FormWindow::Config && (damage() & ~FL_DAMAGE_CHILD)) {
        FlCanvas device;
        ScaledCanvas canvas(device, m_binding.Scale());
        m_form.PaintWindow(canvas);
    }
    // Fl_Window::draw() would fill the background over what the form has just painted, so the
    // configuration window draws just its children.
    if (m_window == FormWindow::Config)
        draw_children();
    else
        Fl_Window::draw();
}

int FormWindowWidget::handle(int event)
{
    // Keys that no widget took come here as shortcuts, before FLTK's own Esc
    // would close the window.
    if ((event == FL_SHORTCUT || event == FL_KEYBOARD) && m_binding.WindowKey(m_window, EventKey())) return 1;
    const int handled = Fl_Window::handle(event);
    if (m_window != FormWindow::Config) return handled;
    if (event == FL_MOVE || event == FL_ENTER) {
        m_binding.MouseMove(Fl::event_x(), Fl::event_y());
        // FLTK sends moves to a widget that has accepted FL_ENTER, so both events are reported as
        // taken.
        return 1;
    }
    // FLTK reports an iconified window as hidden while it stays shown().
    if (event == FL_HIDE && shown())
        m_binding.Shown(m_window, false);
    else if (event == FL_SHOW)
        m_binding.Shown(m_window, true);
    return handled;
}

} // namespace mv::x11
