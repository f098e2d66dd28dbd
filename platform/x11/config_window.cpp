// Building and running the configuration window on X11 (see
// config_window_host.h).
#include "platform/x11/config_window.h"
#include "platform/x11/config_window_host.h"

#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Hold_Browser.H>
#include <FL/Fl_Round_Button.H>
#include <FL/x.H>

#include "platform/x11/desktop_scale.h"

namespace mv::x11 {

template <typename Model>
void X11ConfigHost::BindClick(Fl_Widget* widget, Model& model)
{
    m_clicks.push_back(std::make_unique<std::function<void()>>([this, &model] {
        const form::MouseButton button = ClickingButton();
        m_form.UserEvent([&model, button] { model.UserClick(button); });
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
    auto* button = new Fl_Button(0, 0, 1, 1);
    Place(*button, model, m_scale);
    button->copy_label(model.Caption.c_str());
    UseFont(*button, model, m_scale);
    BindClick(button, model);
    AddWidget(model, button);
}

void X11ConfigHost::Build()
{
    m_form.FormCreate();
    fl_open_display();
    m_scale = DesktopScale(fl_display);
    m_window = std::make_unique<ConfigWindowWidget>(m_form, m_scale);
    m_window->copy_label(m_form.Caption.c_str());
    m_window->size_range(m_window->w(), m_window->h(), m_window->w(), m_window->h());
    m_window->callback([](Fl_Widget*, void* data) {
        // The close box; Esc alone does not close this window.
        if (Fl::event() == FL_SHORTCUT && Fl::event_key() == FL_Escape) return;
        auto* self = static_cast<X11ConfigHost*>(data);
        self->m_form.UserEvent([self] { self->m_form.Label4Click(); });
    }, this);
    m_windowCanvas = std::make_unique<LiveWindowCanvas>(*m_window);
    m_scaledWindowCanvas = std::make_unique<ScaledCanvas>(*m_windowCanvas, m_scale);

    // Widgets are made in the order of the tab key.
    for (form::Control* control : m_form.Controls()) {
        if (auto* spin = dynamic_cast<form::SpinEdit*>(control)) {
            auto* widget = new SpinWidget(*spin, m_form, m_scale);
            m_spins[spin] = widget;
            AddWidget(*spin, widget);
        } else if (auto* button = dynamic_cast<form::Button*>(control)) {
            AddButton(*button);
        } else if (auto* panel = dynamic_cast<form::Panel*>(control)) {
            AddWidget(*panel, new PanelWidget(*panel, m_form, m_scale));
        } else if (auto* check = dynamic_cast<form::CheckBox*>(control)) {
            auto* box = new Fl_Check_Button(0, 0, 1, 1);
            Place(*box, *check, m_scale);
            box->copy_label(check->Caption.c_str());
            UseFont(*box, *check, m_scale);
            BindClick(box, *check);
            AddWidget(*check, box);
        } else if (auto* radio = dynamic_cast<form::RadioButton*>(control)) {
            auto* round = new Fl_Round_Button(0, 0, 1, 1);
            Place(*round, *radio, m_scale);
            round->copy_label(radio->Caption.c_str());
            round->value(radio->Checked());
            UseFont(*round, *radio, m_scale);
            BindClick(round, *radio);
            AddWidget(*radio, round);
        } else if (auto* list = dynamic_cast<form::ListBox*>(control)) {
            auto* browser = new PresetListWidget(*list, m_form);
            Place(*browser, *list, m_scale);
            browser->format_char(0);   // names are shown as typed
            browser->has_scrollbar(Fl_Browser_::VERTICAL);
            browser->scrollbar_size(m_scale.Px(Fl::scrollbar_size()));
            browser->textfont(FaceFor(list->Font));
            browser->textsize(PixelsForPoints(list->Font.SizePoints, m_scale.Dpi()));
            browser->when(FL_WHEN_CHANGED | FL_WHEN_NOT_CHANGED);   // a click on the selected entry counts too
            browser->callback([](Fl_Widget* widget, void* data) {
                auto* self = static_cast<X11ConfigHost*>(data);
                const int index = static_cast<Fl_Hold_Browser*>(widget)->value() - 1;
                self->m_form.UserEvent([self, index] { self->m_form.ListBox1.UserSelect(index); });
            }, this);
            AddWidget(*list, browser);
        } else if (control == &m_form.Label1) {
            auto* label = new Fl_Box(FL_FLAT_BOX, 0, 0, 1, 1, nullptr);
            Place(*label, *control, m_scale);
            UseFont(*label, *control, m_scale);
            label->align(FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP);
            AddWidget(*control, label);
        }
    }
    m_window->end();
    m_window->position((Fl::w() - m_window->w()) / 2, (Fl::h() - m_window->h()) / 2);
    m_dialogWindow = std::make_unique<SaveDialogWidget>(m_form.savescreen, m_scale);
    m_form.SetObserver(this);
}

int X11ConfigHost::Run()
{
    m_window->show();
    AskForFixedFrame(*m_window, false);
    m_form.UserEvent([this] { m_form.FormShow(); });
    return Fl::run();
}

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
