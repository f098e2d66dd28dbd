// The configuration window on Windows, as one object: the FormDriver that
// makes a child window for each widget the binding asks for and shows what
// it is told, the window procedures that forward each raw message to the
// binding, and the ConfigHost that runs the window's dialogs. Its parts live
// in config_window.cpp (building and running), config_messages.cpp,
// config_sync.cpp (the driver's updates) and config_dialogs.cpp.
#pragma once

#include "platform/win32/gdi_canvas.h" // first: it tames <windows.h>'s TextOut

#include "config/form_binding.h"
#include "config/scaled_canvas.h"
#include "platform/win32/desktop_services.h"
#include "platform/win32/dpi.h"
#include "platform/win32/saver_window.h"
#include "platform/win32/wide_text.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace mv::win32 {

constexpr const wchar_t* kConfigClass = L"MirvaneConfigWindow";
constexpr const wchar_t* kPanelClass = L"MirvanePanel"; // the swatches and the link
constexpr const wchar_t* kSaveClass = L"MirvaneSaveAs";
constexpr int kFirstControlId = 100; // clear of IDOK and IDCANCEL: Enter and Esc do nothing here
constexpr DWORD kConfigStyle = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kSaveStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU;
constexpr DWORD kSaveExStyle = WS_EX_TOOLWINDOW | WS_EX_DLGMODALFRAME;

// The text of a window, such as an edit field's, in UTF-8.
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

class Win32ConfigHost : public ConfigHost, public FormDriver {
public:
    Win32ConfigHost(HINSTANCE instance, Win32DesktopServices& services, ProgramState& state)
        : m_instance(instance)
        , m_services(services)
        , m_form(*this, services, state.Engine, state.Presets)
        , m_binding(m_form, *this)
        , m_saver(false, services, state)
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
    // The windows of one widget: a spin edit has its field and its arrows.
    struct Widget {
        HWND Window = nullptr;
        HWND Arrows = nullptr;
    };
    static constexpr int kNoWidget = -1;

    static LRESULT CALLBACK ConfigProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK SaveProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK ChildProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data);
    LRESULT OnConfigMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnPanelMessage(HWND window, WidgetId id, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnSaveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    void RegisterClasses();
    bool CreateConfigWindow();
    void CreateSaveDialog();
    HWND MakeChild(WidgetId id, const WidgetSetup& setup, const wchar_t* className, DWORD style);
    // The widget a child window (a field, its arrows, a button) belongs to.
    WidgetId WidgetOf(HWND window) const;
    void Command(int id, int code, HWND from);
    void Paint(HWND window);
    void PaintPanel(HWND window, WidgetId id);
    void ForwardMouseMove(HWND from, LPARAM lParam);
    LRESULT ForwardCharacter(HWND window, WPARAM wParam, LPARAM lParam);
    // The layout at scale: the window sized to it (at suggested, when the
    // system proposes a place), every widget placed and lettered anew,
    // everything painted again.
    void ApplyScale(DisplayScale scale, const RECT* suggested);

    HINSTANCE m_instance;
    Win32DesktopServices& m_services;
    Tconfigscreen m_form;
    FormBinding m_binding;
    Utf16Typing m_typing; // a character's first UTF-16 half, until its second comes
    HWND m_window = nullptr;
    HWND m_saveWindow = nullptr;
    GdiCanvas m_windowCanvas;
    DisplayScale m_scale; // the scale of the monitor the window is on
    ScaledCanvas m_scaledWindowCanvas { m_windowCanvas, m_scale };
    SaverWindow m_saver; // ends no program: a test run
    FontCache m_fonts;
    std::vector<Widget> m_widgets; // by WidgetId
};

} // namespace mv::win32
