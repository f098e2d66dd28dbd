// The configuration window's dialogs on X11: the colour chooser, the
// "Save as..." dialog run modally in its place, and the test run of the
// full-screen window (see config_window_host.h).
#include "platform/x11/config_window_host.h"

#include "platform/x11/scaled_dialogs.h"

namespace mv::x11 {

bool X11ConfigHost::ExecuteColourDialog(Colour& colour)
{
    uchar red = colour.Red, green = colour.Green, blue = colour.Blue;
    if (!ChooseColour("Colour", red, green, blue, m_binding.Scale())) return false;
    colour = { red, green, blue };
    return true;
}

WindowPlacement X11ConfigHost::ConfigWindowPlacement()
{
    const int border = BorderWidth();
    const int outerHeight = m_window->decorated_h();
    const int titleHeight = outerHeight - m_window->h() - border;
    return { m_window->x() - border, m_window->y() - titleHeight, outerHeight, m_window->h() };
}

int X11ConfigHost::DialogOuterHeight(int clientHeight)
{
    // The dialog gets the same frame from the window manager as this window.
    return m_binding.Scale().Px(clientHeight) + m_window->decorated_h() - m_window->h();
}

void X11ConfigHost::RunModal(Tsavescreen& dialog)
{
    const int border = BorderWidth();
    const int titleHeight = m_window->decorated_h() - m_window->h() - border;
    m_dialogWindow->position(dialog.Left + border, dialog.Top + titleHeight);
    m_dialogWindow->show();
    AskForFixedFrame(*m_dialogWindow, true);
    for (WidgetId id = 0; id < m_binding.WidgetCount(); ++id)
        if (&m_binding.ControlOf(id) == &dialog.Edit1) {
            auto& name = static_cast<Fl_Input&>(*m_widgets[size_t(id)]);
            Fl::focus(&name);
            name.position(name.size(), 0);
        }
    while (dialog.ModalResult == kModalNone && m_dialogWindow->shown()) Fl::wait();
    m_dialogWindow->hide();
}

// Once the full-screen window is gone, this one is painted afresh: the
// preview stays empty until the mouse comes back over it.
void X11ConfigHost::ShowTestSaver()
{
    m_testSaver.Show([this] { m_window->redraw(); });
}

} // namespace mv::x11
