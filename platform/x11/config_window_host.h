// The configuration window on X11, as one object: the FormDriver that makes
// an FLTK widget for each widget the binding asks for and shows what it is
// told, and the ConfigHost that runs the window's dialogs. Its parts live in
// config_window.cpp (building and running), config_sync.cpp (the driver's
// updates) and config_dialogs.cpp.
#pragma once

#include "config/form_binding.h"
#include "platform/x11/config_canvas.h"
#include "platform/x11/config_widgets.h"
#include "platform/x11/saver_window.h"

#include <memory>
#include <vector>

namespace mv::x11 {

class X11ConfigHost : public ConfigHost, public FormDriver {
public:
    X11ConfigHost(DesktopServices& services, ProgramState& state)
        : m_services(services)
        , m_form(*this, services, state.Engine, state.Presets)
        , m_binding(m_form, *this)
        , m_testSaver(services, state)
    {
    }

    void Build();
    int Run();

    Canvas& WindowCanvas() override { return *m_scaledWindowCanvas; }
    bool ExecuteColourDialog(Colour& colour) override;
    void ShowTestSaver() override;
    WindowPlacement ConfigWindowPlacement() override;
    int DialogOuterHeight(int clientHeight) override;
    void RunModal(Tsavescreen& dialog) override;
    void CloseWindow() override { m_window->hide(); }

    void CreateWidget(WidgetId id, const WidgetSetup& setup) override;
    void PlaceWidget(WidgetId id, const WidgetPlace& place) override;
    void ShowWidget(WidgetId id, bool visible) override;
    void EnableWidget(WidgetId id, bool enabled) override;
    void SetWidgetText(WidgetId id, const std::string& text) override;
    void SetWidgetChecked(WidgetId id, bool checked, bool tabStop) override;
    void SetWidgetItems(WidgetId id, const std::vector<std::string>& items) override;
    void SelectWidgetItem(WidgetId id, int index) override;
    void InvalidateWidget(WidgetId id) override;
    void Beep() override;

private:
    Fl_Widget* MakeWidget(WidgetId id, const WidgetSetup& setup);
    int BorderWidth() const { return (m_window->decorated_w() - m_window->w()) / 2; }

    DesktopServices& m_services;
    Tconfigscreen m_form;
    FormBinding m_binding;
    TestSaver m_testSaver;
    std::unique_ptr<FormWindowWidget> m_window;
    std::unique_ptr<FormWindowWidget> m_dialogWindow;
    std::unique_ptr<LiveWindowCanvas> m_windowCanvas;
    std::unique_ptr<ScaledCanvas> m_scaledWindowCanvas;
    std::vector<Fl_Widget*> m_widgets; // by WidgetId; the windows own them
    std::vector<std::unique_ptr<WidgetTarget>> m_targets;
};

} // namespace mv::x11
