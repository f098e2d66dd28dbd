// The configuration window on X11: FLTK widgets mapped onto the portable form
// model of config/, and the services the window needs from the desktop.
//
// Sections:
//   widgets       - spin edit, swatch, link, the window itself
//   save dialog   - the "Save as..." window
//   host          - ConfigHost on FLTK: canvases, dialogs, link, settings file
//   observer      - keeps every widget in step with its control
//   entry         - RunConfigurationWindow
#include "platform/x11/config_window.h"

#include "config/mv_cfg.h"
#include "platform/x11/config_canvas.h"
#include "platform/x11/saver_window.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Input.H>
#include <FL/Fl_Repeat_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/Fl_Window.H>
#include <FL/fl_ask.H>
#include <FL/x.H>
#include <X11/Xatom.h>

// Xlib, which FLTK's drawing header brings in, defines these as macros; the
// form's controls bear the same names.
#undef None
#undef Button1
#undef Button2
#undef Button3
#undef Button4
#undef Button5

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace mv::x11 {

namespace {

// Asks the window manager for a frame with a title bar and a close box but
// no minimise or maximise box, and no resizing; a tool window also gets the
// dialog type, for its smaller title bar where the desktop has one.
void AskForFixedFrame(Fl_Window& window, bool toolWindow)
{
    if (!window.shown()) return;
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } hints {1 | 2, 4 | 32, 2 | 8 | 16, 0, 0};   // functions: move, close; decorations: border, title, menu
    const Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(&window), motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
    if (toolWindow) {
        const Atom type = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE", False);
        Atom dialog = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(fl_display, fl_xid(&window), type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&dialog), 1);
    }
}

// A widget's label in its control's font.
void UseFont(Fl_Widget& widget, const form::Control& control)
{
    widget.labelfont(FaceFor(control.Font));
    widget.labelsize(PixelsForPoints(control.Font.SizePoints));
}

// An input's text in its control's font.
void UseTextFont(Fl_Input& input, const form::Control& control)
{
    input.textfont(FaceFor(control.Font));
    input.textsize(PixelsForPoints(control.Font.SizePoints));
}

// Every FLTK callback goes through the form, which shows a failure in a box.
struct Context;
using Action = void (*)(Context&, Fl_Widget&);

// --- widgets --------------------------------------------------------------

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
    SpinWidget(form::SpinEdit& model, Tconfigscreen& form)
        : Fl_Group(model.Left(), model.Top(), model.Width(), model.Height()),
          m_input(model.Left(), model.Top(), model.Width() - kButtonWidth, model.Height(), model, form),
          m_up(model.Left() + model.Width() - kButtonWidth, model.Top(), kButtonWidth, model.Height() / 2, "@-18>"),
          m_down(model.Left() + model.Width() - kButtonWidth, model.Top() + model.Height() / 2, kButtonWidth,
                 model.Height() - model.Height() / 2, "@-12>"),
          m_model(model), m_form(form)
    {
        end();
        UseTextFont(m_input, model);
        for (Fl_Repeat_Button* button : {&m_up, &m_down}) {
            button->clear_visible_focus();
            button->labelsize(8);
            button->callback([](Fl_Widget* widget, void* data) {
                auto* self = static_cast<SpinWidget*>(data);
                const int direction = widget == &self->m_up ? 1 : -1;
                self->m_form.UserEvent([self, direction] { self->m_model.UserStep(direction); });
            }, this);
        }
        Sync();
    }

    void Sync()
    {
        if (m_model.Text() != m_input.value()) m_input.value(m_model.Text().c_str());
        if (m_model.Enabled()) activate(); else deactivate();
    }

private:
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
    PanelWidget(form::Panel& model, Tconfigscreen& form)
        : Fl_Widget(model.Left(), model.Top(), model.Width(), model.Height()), m_model(model), m_form(form)
    {
    }

    void draw() override
    {
        FlCanvas canvas(x(), y());
        m_form.PaintPanel(m_model, canvas);
    }

    int handle(int event) override
    {
        if (event == FL_PUSH) {
            m_form.UserEvent([this] { m_model.UserMouseDown(); });
            return 1;
        }
        if (event == FL_RELEASE) {
            if (Fl::event_inside(this)) m_form.UserEvent([this] { m_model.UserClick(); });
            return 1;
        }
        return Fl_Widget::handle(event);
    }

private:
    form::Panel& m_model;
    Tconfigscreen& m_form;
};

// The window: the form paints it beneath the widgets; every mouse move goes
// to the form.
class ConfigWindowWidget : public Fl_Window {
public:
    explicit ConfigWindowWidget(Tconfigscreen& form) : Fl_Window(kConfigClientWidth, kConfigClientHeight), m_form(form) {}

    void draw() override
    {
        if (damage() & ~FL_DAMAGE_CHILD) {
            FlCanvas canvas;
            m_form.PaintWindow(canvas);
        }
        draw_children();
    }

    int handle(int event) override
    {
        const int handled = Fl_Window::handle(event);
        if (event == FL_MOVE || event == FL_ENTER) {
            m_form.UserEvent([this] { m_form.MouseMoveAt(Fl::event_x(), Fl::event_y()); });
            return 1;
        }
        return handled;
    }

private:
    Tconfigscreen& m_form;
};

// --- save dialog ----------------------------------------------------------

class SaveDialogWidget : public Fl_Window {
public:
    explicit SaveDialogWidget(Tsavescreen& dialog)
        : Fl_Window(dialog.ClientWidth, dialog.ClientHeight), m_dialog(dialog),
          m_label(dialog.Label1.Left(), dialog.Label1.Top(), dialog.Label1.Width(), dialog.Label1.Height()),
          m_name(dialog.Edit1.Left(), dialog.Edit1.Top(), dialog.Edit1.Width(), dialog.Edit1.Height()),
          m_ok(dialog.Button1.Left(), dialog.Button1.Top(), dialog.Button1.Width(), dialog.Button1.Height()),
          m_cancel(dialog.Button2.Left(), dialog.Button2.Top(), dialog.Button2.Width(), dialog.Button2.Height())
    {
        end();
        label(dialog.Caption.c_str());
        set_modal();
        size_range(w(), h(), w(), h());
        m_label.copy_label(dialog.Label1.Caption().c_str());
        m_label.align(FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        UseTextFont(m_name, dialog.Edit1);
        m_name.when(FL_WHEN_CHANGED);
        m_name.callback([](Fl_Widget*, void* data) {
            auto* self = static_cast<SaveDialogWidget*>(data);
            self->m_dialog.Edit1.UserSetText(self->m_name.value());
        }, this);
        m_ok.copy_label(dialog.Button1.Caption.c_str());
        m_ok.shortcut(FL_Enter);
        m_ok.callback([](Fl_Widget*, void* data) { static_cast<SaveDialogWidget*>(data)->m_dialog.Button1.UserClick(); }, this);
        m_cancel.copy_label(dialog.Button2.Caption.c_str());
        m_cancel.callback([](Fl_Widget*, void* data) { static_cast<SaveDialogWidget*>(data)->m_dialog.Button2.UserClick(); }, this);
        // Esc and the close box both close like Cancel.
        callback([](Fl_Widget*, void* data) { static_cast<SaveDialogWidget*>(data)->m_dialog.CloseBox(); }, this);
        UseFont(m_label, dialog.Label1);
        UseFont(m_name, dialog.Edit1);
        UseFont(m_ok, dialog.Button1);
        UseFont(m_cancel, dialog.Button2);
    }

    // Brings every widget in line with the dialog's controls.
    void Sync()
    {
        const auto place = [](Fl_Widget& widget, const form::Control& control) {
            widget.resize(control.Left(), control.Top(), control.Width(), control.Height());
        };
        place(m_name, m_dialog.Edit1);
        place(m_ok, m_dialog.Button1);
        place(m_cancel, m_dialog.Button2);
        if (m_dialog.Edit1.Text() != m_name.value()) m_name.value(m_dialog.Edit1.Text().c_str());
        redraw();
    }

    void Focus() { Fl::focus(&m_name); m_name.position(m_name.size(), 0); }

private:
    Tsavescreen& m_dialog;
    Fl_Box m_label;
    Fl_Input m_name;
    Fl_Button m_ok;
    Fl_Button m_cancel;
};

// --- host -----------------------------------------------------------------

class X11ConfigHost : public ConfigHost, public form::FormObserver {
public:
    explicit X11ConfigHost(DesktopServices& services) : m_services(services), m_form(*this, services, Engine(), Presets()) {}

    void Build();
    int Run();

    Canvas& WindowCanvas() override { return *m_windowCanvas; }
    bool ExecuteColourDialog(Colour& colour) override;
    void ShowTestSaver() override
    {
        // Once the full-screen window is gone, this one is painted afresh:
        // the preview stays empty until the mouse comes back over it.
        mv::x11::ShowTestSaver(m_services, [this] { m_window->redraw(); });
    }
    WindowPlacement ConfigWindowPlacement() override;
    int DialogOuterHeight(int clientHeight) override;
    void RunModal(Tsavescreen& dialog) override;
    void CloseWindow() override { m_window->hide(); }

    void ControlChanged(form::Control& control, form::Property property) override;

private:
    void AddButton(form::Button& model);
    // Sends the widget's clicks to model's UserClick.
    template <typename Model>
    void BindClick(Fl_Widget* widget, Model& model);
    void AddWidget(form::Control& model, Fl_Widget* widget);
    void SyncWidget(form::Control& control, form::Property property);
    int BorderWidth() const { return (m_window->decorated_w() - m_window->w()) / 2; }

    DesktopServices& m_services;
    Tconfigscreen m_form;
    std::unique_ptr<ConfigWindowWidget> m_window;
    std::unique_ptr<LiveWindowCanvas> m_windowCanvas;
    std::unique_ptr<SaveDialogWidget> m_dialogWindow;
    std::map<const form::Control*, Fl_Widget*> m_widgets;
    std::map<const form::Control*, SpinWidget*> m_spins;
    std::vector<std::unique_ptr<std::function<void()>>> m_clicks;
};

template <typename Model>
void X11ConfigHost::BindClick(Fl_Widget* widget, Model& model)
{
    m_clicks.push_back(std::make_unique<std::function<void()>>([this, &model] {
        m_form.UserEvent([&model] { model.UserClick(); });
    }));
    widget->callback([](Fl_Widget*, void* data) { (*static_cast<std::function<void()>*>(data))(); }, m_clicks.back().get());
}

void X11ConfigHost::AddWidget(form::Control& model, Fl_Widget* widget)
{
    m_widgets[&model] = widget;
    if (!model.Visible()) widget->hide();
    if (!model.Enabled()) widget->deactivate();
    widget->visible_focus(model.TabStop());
}

void X11ConfigHost::AddButton(form::Button& model)
{
    auto* button = new Fl_Button(model.Left(), model.Top(), model.Width(), model.Height());
    button->copy_label(model.Caption.c_str());
    UseFont(*button, model);
    BindClick(button, model);
    AddWidget(model, button);
}

void X11ConfigHost::Build()
{
    m_form.FormCreate();
    m_window = std::make_unique<ConfigWindowWidget>(m_form);
    m_window->copy_label(m_form.Caption.c_str());
    m_window->size_range(kConfigClientWidth, kConfigClientHeight, kConfigClientWidth, kConfigClientHeight);
    m_window->callback([](Fl_Widget*, void* data) {
        // The close box; Esc alone does not close this window.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        auto* self = static_cast<X11ConfigHost*>(data);
        self->m_form.UserEvent([self] { self->m_form.Label4Click(); });
    }, this);
    m_windowCanvas = std::make_unique<LiveWindowCanvas>(*m_window);

    // Widgets are made in the order of the tab key.
    for (form::Control* control : m_form.Controls()) {
        if (auto* spin = dynamic_cast<form::SpinEdit*>(control)) {
            auto* widget = new SpinWidget(*spin, m_form);
            m_spins[spin] = widget;
            AddWidget(*spin, widget);
        } else if (auto* button = dynamic_cast<form::Button*>(control)) {
            AddButton(*button);
        } else if (auto* panel = dynamic_cast<form::Panel*>(control)) {
            AddWidget(*panel, new PanelWidget(*panel, m_form));
        } else if (auto* check = dynamic_cast<form::CheckBox*>(control)) {
            auto* box = new Fl_Check_Button(check->Left(), check->Top(), check->Width(), check->Height());
            box->copy_label(check->Caption.c_str());
            UseFont(*box, *check);
            BindClick(box, *check);
            AddWidget(*check, box);
        } else if (auto* radio = dynamic_cast<form::RadioButton*>(control)) {
            auto* round = new Fl_Round_Button(radio->Left(), radio->Top(), radio->Width(), radio->Height());
            round->copy_label(radio->Caption.c_str());
            round->value(radio->Checked());
            UseFont(*round, *radio);
            BindClick(round, *radio);
            AddWidget(*radio, round);
        } else if (auto* list = dynamic_cast<form::ListBox*>(control)) {
            auto* browser = new Fl_Hold_Browser(list->Left(), list->Top(), list->Width(), list->Height());
            browser->format_char(0);   // names are shown as typed
            browser->has_scrollbar(Fl_Browser_::VERTICAL);
            browser->textfont(FaceFor(list->Font));
            browser->textsize(PixelsForPoints(list->Font.SizePoints));
            browser->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);   // a click on the selected entry counts too
            browser->callback([](Fl_Widget* widget, void* data) {
                auto* self = static_cast<X11ConfigHost*>(data);
                const int index = static_cast<Fl_Hold_Browser*>(widget)->value() - 1;
                self->m_form.UserEvent([self, index] { self->m_form.ListBox1.UserSelect(index); });
            }, this);
            AddWidget(*list, browser);
        } else if (control == &m_form.Label1) {
            auto* label = new Fl_Box(FL_FLAT_BOX, control->Left(), control->Top(), control->Width(), control->Height(), nullptr);
            UseFont(*label, *control);
            label->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
            AddWidget(*control, label);
        }
    }
    m_window->end();
    m_window->position((Fl::w() - kConfigClientWidth) / 2, (Fl::h() - kConfigClientHeight) / 2);
    m_dialogWindow = std::make_unique<SaveDialogWidget>(m_form.savescreen);
    m_form.SetObserver(this);
}

int X11ConfigHost::Run()
{
    m_window->show();
    AskForFixedFrame(*m_window, false);
    m_form.UserEvent([this] { m_form.FormShow(); });
    return Fl::run();
}

bool X11ConfigHost::ExecuteColourDialog(Colour& colour)
{
    uchar red = colour.Red, green = colour.Green, blue = colour.Blue;
    if (!fl_color_chooser("Colour", red, green, blue, 1)) return false;
    colour = {red, green, blue};
    return true;
}

WindowPlacement X11ConfigHost::ConfigWindowPlacement()
{
    const int border = BorderWidth();
    const int outerHeight = m_window->decorated_h();
    const int titleHeight = outerHeight - m_window->h() - border;
    return {m_window->x() - border, m_window->y() - titleHeight, outerHeight, m_window->h()};
}

int X11ConfigHost::DialogOuterHeight(int clientHeight)
{
    // The dialog gets the same frame from the window manager as this window.
    return clientHeight + m_window->decorated_h() - m_window->h();
}

void X11ConfigHost::RunModal(Tsavescreen& dialog)
{
    const int border = BorderWidth();
    const int titleHeight = m_window->decorated_h() - m_window->h() - border;
    m_dialogWindow->Sync();
    m_dialogWindow->position(dialog.Left + border, dialog.Top + titleHeight);
    m_dialogWindow->show();
    AskForFixedFrame(*m_dialogWindow, true);
    m_dialogWindow->Focus();
    while (dialog.ModalResult == kModalNone && m_dialogWindow->shown()) Fl::wait();
    m_dialogWindow->hide();
}

// --- observer -------------------------------------------------------------

void X11ConfigHost::ControlChanged(form::Control& control, form::Property property) { SyncWidget(control, property); }

void X11ConfigHost::SyncWidget(form::Control& control, form::Property property)
{
    if (auto spin = m_spins.find(&control); spin != m_spins.end()) {
        spin->second->Sync();
        return;
    }
    if (m_dialogWindow && (&control == &m_form.savescreen.Edit1 || &control == &m_form.savescreen.Button1 ||
                           &control == &m_form.savescreen.Button2)) {
        m_dialogWindow->Sync();
        return;
    }
    const auto found = m_widgets.find(&control);
    if (found == m_widgets.end()) return;
    Fl_Widget& widget = *found->second;
    switch (property) {
    case form::Property::Bounds:
        widget.resize(control.Left(), control.Top(), control.Width(), control.Height());
        m_window->redraw();
        break;
    case form::Property::Visible:
        if (control.Visible()) widget.show(); else widget.hide();
        break;
    case form::Property::Enabled:
        if (control.Enabled()) widget.activate(); else widget.deactivate();
        break;
    case form::Property::Checked:
        widget.visible_focus(control.TabStop());
        if (auto* radio = dynamic_cast<form::RadioButton*>(&control))
            static_cast<Fl_Button&>(widget).value(radio->Checked());
        else if (auto* check = dynamic_cast<form::CheckBox*>(&control))
            static_cast<Fl_Button&>(widget).value(check->Checked());
        break;
    case form::Property::Text:
        if (auto* label = dynamic_cast<form::Label*>(&control)) widget.copy_label(label->Caption().c_str());
        break;
    case form::Property::Items:
    case form::Property::Selection: {
        auto& browser = static_cast<Fl_Hold_Browser&>(widget);
        if (property == form::Property::Items) {
            const int top = browser.topline();   // the list stays where it was scrolled
            browser.clear();
            for (const std::string& item : m_form.ListBox1.Items()) browser.add(item.c_str());
            browser.topline(std::min(top, std::max(browser.size(), 1)));
        }
        if (m_form.ListBox1.ItemIndex() >= 0) browser.select(m_form.ListBox1.ItemIndex() + 1);
        else browser.deselect();
        break;
    }
    case form::Property::Colour:
    case form::Property::Look:
        break;
    }
    widget.redraw();
}

} // namespace

// --- entry ----------------------------------------------------------------

int RunConfigurationWindow(DesktopServices& services)
{
    RegisterConfigFonts();
    const SystemColours system;
    Fl::background(system.BtnFace.Red, system.BtnFace.Green, system.BtnFace.Blue);
    X11ConfigHost host(services);
    host.Build();
    return host.Run();
}

} // namespace mv::x11
