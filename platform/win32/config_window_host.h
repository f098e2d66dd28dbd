// The configuration window on Windows, as one object: it makes a child
// window for each of the form's controls, keeps them in step with their
// controls, maps the windows' messages onto the form's events, and runs the
// window's dialogs. Its parts live in config_window.cpp (building and
// running), config_messages.cpp, config_sync.cpp and config_dialogs.cpp.
#pragma once

#include "platform/win32/gdi_canvas.h"   // first: it tames <windows.h>'s TextOut

#include "config/mv_cfg.h"
#include "config/scaled_canvas.h"
#include "platform/win32/desktop_services.h"
#include "platform/win32/dpi.h"
#include "platform/win32/saver_window.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mv::win32 {

constexpr const char* kConfigClass = "MirvaneConfigWindow";
constexpr const char* kPanelClass = "MirvanePanel";   // the swatches and the link
constexpr const char* kSaveClass = "MirvaneSaveAs";
constexpr int kFirstControlId = 100;   // clear of IDOK and IDCANCEL: Enter and Esc do nothing here
constexpr int kSpinButtonWidth = 15;
constexpr int kListItemHeight = 15;
constexpr DWORD kConfigStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kSaveStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kSaveExStyle = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;

// The text of a window, such as an edit field's.
std::string WindowText(HWND window);

// The GDI fonts of the controls, one per font the form names, made on
// first use and kept for the window's life.
class FontCache {
public:
    FontCache() = default;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;
    ~FontCache()
    {
        for (const auto& entry : m_fonts) DeleteObject(entry.second);
    }

    HFONT For(const FontSpec& font)
    {
        for (const auto& entry : m_fonts)
            if (entry.first == font) return entry.second;
        m_fonts.emplace_back(font, CreateGdiFont(font));
        return m_fonts.back().second;
    }

private:
    std::vector<std::pair<FontSpec, HFONT>> m_fonts;
};

class Win32ConfigHost : public ConfigHost, public form::FormObserver {
public:
    Win32ConfigHost(HINSTANCE instance, Win32DesktopServices& services)
        : m_instance(instance), m_services(services), m_form(*this, services, Engine(), Presets()), m_saver(false, services)
    {
    }
    ~Win32ConfigHost() override;

    bool Build();
    int Run();

    Canvas& WindowCanvas() override { return m_scaledWindowCanvas; }
    bool ExecuteColourDialog(Colour& colour) override;
    void ShowTestSaver() override;
    WindowPlacement ConfigWindowPlacement() override;
    int DialogOuterHeight(int clientHeight) override;
    void RunModal(Tsavescreen& dialog) override;
    void CloseWindow() override;

    void ControlChanged(form::Control& control, form::Property property) override;

private:
    // The windows of one control: a spin edit has its field and its arrows.
    struct Widget {
        HWND Window = nullptr;
        HWND Arrows = nullptr;
    };

    static LRESULT CALLBACK ConfigProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SaveProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ChildProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);
    LRESULT OnConfigMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnPanelMessage(HWND window, form::Panel& panel, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnSaveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void RegisterClasses();
    bool CreateConfigWindow();
    void CreateControls();
    void CreateSaveDialog();
    HWND MakeChild(HWND parent, const char* className, const std::string& text, DWORD style, const form::Control& model,
                   int id);
    void AddSpinEdit(form::SpinEdit& spin, int id);
    void Bind(form::Control& model, Widget widget);
    void Sync(form::Control& control, form::Property property);
    void SyncText(form::Control& control, const Widget& widget);
    void SyncList(form::Property property, HWND list);
    void Command(int id, int code, HWND from);
    void Paint(HWND window);
    void PaintPanel(HWND window, form::Panel& panel);
    void ForwardMouseMove(HWND from, LPARAM lParam);
    // The layout at scale: every control window placed and lettered anew,
    // the window sized to it (at suggested, when the system proposes a
    // place), everything painted again.
    void ApplyScale(DisplayScale scale, const RECT* suggested);
    DeviceRect Bounds(const form::Control& control) const;
    HFONT FontFor(const form::Control& control);

    HINSTANCE m_instance;
    Win32DesktopServices& m_services;
    Tconfigscreen m_form;
    HWND m_window = nullptr;
    HWND m_saveWindow = nullptr;
    GdiCanvas m_windowCanvas;
    DisplayScale m_scale;   // the scale of the monitor the window is on
    ScaledCanvas m_scaledWindowCanvas {m_windowCanvas, m_scale};
    SaverWindow m_saver;   // ends no program: a test run
    FontCache m_fonts;
    std::map<const form::Control*, Widget> m_widgets;
    std::map<HWND, form::Control*> m_models;
    std::map<int, form::Control*> m_ids;
    bool m_syncing = false;   // a change made by Sync is no user input
};

} // namespace mv::win32
