// Building and running the configuration window on X11 (see
// config_window_host.h).
#include "platform/x11/config_window.h"
#include "platform/x11/config_window_host.h"

#include <FL/Fl_Check_Button.H>
#include <FL/Fl_Round_Button.H>
#include <FL/x.H>

#include "platform/x11/desktop_scale.h"

namespace mv::x11 {

// The order matters: FormCreate comes before the captions are read, and both windows must exist
// before CreateWidgets, which calls back into CreateWidget to fill them.
void X11ConfigHost::Build()
{
    m_form.FormCreate();
    // fl_display is null until the display is open, and DesktopScale reads the desktop's
    // resolution from it.
    fl_open_display();
    const DisplayScale scale = DesktopScale(fl_display);
    m_window = std::make_unique<FormWindowWidget>(
        m_binding, FormWindow::Config, m_form, scale.Px(kConfigClientWidth), scale.Px(kConfigClientHeight));
    m_window->copy_label(m_form.Caption.c_str());
    const Tsavescreen& dialog = m_form.savescreen;
    m_dialogWindow = std::make_unique<FormWindowWidget>(
        m_binding, FormWindow::SaveDialog, m_form, scale.Px(dialog.ClientWidth), scale.Px(dialog.ClientHeight));
    // label() keeps the pointer, not a copy. The string lives in m_form, which is declared before
    // the windows and so outlives them; changing the caption later could leave the pointer
    // dangling.
    m_dialogWindow->label(dialog.Caption.c_str());
    m_dialogWindow->set_modal();
    m_windowCanvas = std::make_unique<LiveWindowCanvas>(*m_window);
    m_scaledWindowCanvas = std::make_unique<ScaledCanvas>(*m_windowCanvas, scale);
    m_binding.CreateWidgets(scale);
    const DevicePoint corner = CentredOnScreen(Fl::w(), Fl::h(), m_window->w(), m_window->h());
    m_window->position(corner.X, corner.Y);
}

Fl_Widget* X11ConfigHost::MakeWidget(WidgetId id, const WidgetSetup& setup)
{
    // Each target is allocated separately so that its address, held by FLTK callbacks, stays the
    // same when the vector grows.
    m_targets.push_back(std::make_unique<WidgetTarget>(WidgetTarget { &m_binding, id }));
    WidgetTarget& target = *m_targets.back();
    switch (setup.Kind) {
    case WidgetKind::SpinEdit:
        return new SpinWidget(m_binding, id, setup.Place);
    case WidgetKind::Button:
    case WidgetKind::CheckBox:
    case WidgetKind::RadioButton: {
        Fl_Button* button = nullptr;
        if (setup.Kind == WidgetKind::Button)
            button = new Fl_Button(0, 0, 1, 1);
        else if (setup.Kind == WidgetKind::CheckBox)
            button = new Fl_Check_Button(0, 0, 1, 1);
        else
            button = new Fl_Round_Button(0, 0, 1, 1);
        button->value(setup.Checked);
        ForwardClick(button, target);
        return button;
    }
    case WidgetKind::ListBox:
        return new ListWidget(m_binding, id);
    case WidgetKind::Panel:
        return new PanelWidget(m_binding, id, m_form);
    case WidgetKind::Label: {
        // The flat box fills its background, so a new text wipes out the old one when the label
        // alone is redrawn.
        auto* label = new Fl_Box(FL_FLAT_BOX, 0, 0, 1, 1, nullptr);
        label->align(setup.Window == FormWindow::Config ? FL_ALIGN_CENTER | FL_ALIGN_INSIDE | FL_ALIGN_CLIP
                                                        : FL_ALIGN_LEFT | FL_ALIGN_INSIDE);
        return label;
    }
    case WidgetKind::Edit: {
        auto* input = new Fl_Input(0, 0, 1, 1);
        ForwardText(input, target);
        return input;
    }
    }
    return nullptr;
}

void X11ConfigHost::CreateWidget(WidgetId id, const WidgetSetup& setup)
{
    // FLTK adds a new widget to the current group; with none set, the explicit add() below decides
    // the window.
    Fl_Group::current(nullptr);
    Fl_Widget* widget = MakeWidget(id, setup);
    (setup.Window == FormWindow::Config ? *m_window : *m_dialogWindow).add(widget);
    // Ids must arrive in ascending order, because a lower one would shrink the vector and lose
    // entries. Id 3 makes the size 4.
    m_widgets.resize(size_t(id) + 1, nullptr);
    m_widgets[size_t(id)] = widget;
    // FLTK draws the label of these three kinds outside the widget.
    if (setup.Kind != WidgetKind::SpinEdit && setup.Kind != WidgetKind::ListBox && setup.Kind != WidgetKind::Edit)
        widget->copy_label(setup.Text.c_str());
    // This needs the entry in m_widgets and the parent window, both set above.
    PlaceWidget(id, setup.Place);
    SetWidgetText(id, setup.Text);
    if (!setup.Visible) widget->hide();
    if (!setup.Enabled) widget->deactivate();
    widget->visible_focus(setup.TabStop);
}

int X11ConfigHost::Run()
{
    m_window->show();
    // Must follow show(), since the hints need an existing X window.
    AskForFixedFrame(*m_window, false);
    m_binding.Opened();
    // Returns once no window is shown, so CloseWindow() ends the program's loop by hiding this
    // one.
    return Fl::run();
}

int RunConfigurationWindow(DesktopServices& services, ProgramState& state)
{
    RegisterConfigFonts();
    const SystemColours system;
    Fl::background(system.BtnFace.Red, system.BtnFace.Green, system.BtnFace.Blue);
    X11ConfigHost host(services, state);
    host.Build();
    return host.Run();
}

} // namespace mv::x11
