// The configuration window on X11, as one object: it makes a widget for each
// of the form's controls, keeps the widgets in step with their controls, and
// runs the window's dialogs. Its parts live in config_window.cpp (building
// and running), config_sync.cpp (keeping in step) and config_dialogs.cpp.
#pragma once

#include "config/mv_cfg.h"
#include "platform/x11/config_canvas.h"
#include "platform/x11/config_widgets.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace mv::x11 {

class X11ConfigHost : public ConfigHost, public form::FormObserver {
public:
    explicit X11ConfigHost(DesktopServices& services) : m_services(services), m_form(*this, services, Engine(), Presets()) {}

    void Build();
    int Run();

    Canvas& WindowCanvas() override { return *m_scaledWindowCanvas; }
    bool ExecuteColourDialog(Colour& colour) override;
    void ShowTestSaver() override;
    WindowPlacement ConfigWindowPlacement() override;
    int DialogOuterHeight(int clientHeight) override;
    void RunModal(Tsavescreen& dialog) override;
    void CloseWindow() override { m_window->hide(); }

    void ControlChanged(form::Control& control, form::Property property) override;

private:
    void AddButton(form::Button& model);
    // Sends the widget's clicks to model's UserClick, with their mouse button.
    template <typename Model>
    void BindClick(Fl_Widget* widget, Model& model);
    void AddWidget(form::Control& model, Fl_Widget* widget);
    void SyncWidget(form::Control& control, form::Property property);
    int BorderWidth() const { return (m_window->decorated_w() - m_window->w()) / 2; }

    DesktopServices& m_services;
    Tconfigscreen m_form;
    DisplayScale m_scale;   // from the desktop, once, when the window is built
    std::unique_ptr<ConfigWindowWidget> m_window;
    std::unique_ptr<LiveWindowCanvas> m_windowCanvas;
    std::unique_ptr<ScaledCanvas> m_scaledWindowCanvas;
    std::unique_ptr<SaveDialogWidget> m_dialogWindow;
    std::map<const form::Control*, Fl_Widget*> m_widgets;
    std::map<const form::Control*, SpinWidget*> m_spins;
    std::vector<std::unique_ptr<std::function<void()>>> m_clicks;
};

} // namespace mv::x11
