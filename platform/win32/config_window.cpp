// Building and running the configuration window on Windows (see
// config_window_host.h).
#include "platform/win32/config_window.h"
#include "platform/win32/config_window_host.h"

#include "platform/win32/message_loop.h"
#include "platform/win32/system_services.h"

#include <commctrl.h>

#include <memory>

namespace mv::win32 {

std::string WindowText(HWND window)
{
    const int length = GetWindowTextLengthA(window);
    std::string text(static_cast<size_t>(length) + 1, '\0');
    GetWindowTextA(window, text.data(), length + 1);
    text.resize(static_cast<size_t>(length));
    return text;
}

Win32ConfigHost::~Win32ConfigHost()
{
    m_windowCanvas.SetDc(nullptr);
    if (m_saveWindow) DestroyWindow(m_saveWindow);
    if (m_window) DestroyWindow(m_window);
}

void Win32ConfigHost::RegisterClasses()
{
    WNDCLASSA windowClass {};
    windowClass.hInstance = m_instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);

    windowClass.style = CS_OWNDC;   // one device context for painting and for the live preview
    windowClass.lpfnWndProc = ConfigProcedure;
    windowClass.hIcon = LoadIconA(m_instance, MAKEINTRESOURCEA(1));
    windowClass.lpszClassName = kConfigClass;
    RegisterClassA(&windowClass);

    windowClass.style = 0;
    windowClass.hIcon = nullptr;
    windowClass.lpfnWndProc = PanelProcedure;
    windowClass.lpszClassName = kPanelClass;
    RegisterClassA(&windowClass);

    windowClass.lpfnWndProc = SaveProcedure;
    windowClass.lpszClassName = kSaveClass;
    RegisterClassA(&windowClass);
}

// The windows in the order the program makes them: the configuration window,
// the full-screen window (hidden until Test), the "Save as..." dialog.
bool Win32ConfigHost::Build()
{
    RegisterClasses();
    m_form.FormCreate();
    if (!CreateConfigWindow()) return false;
    if (!m_saver.Create(m_instance, m_window)) return false;
    CreateSaveDialog();
    m_form.SetObserver(this);
    return true;
}

// Made at the scale of the primary monitor, where it is centred; a window
// that the system puts on a monitor of another scale takes that one.
bool Win32ConfigHost::CreateConfigWindow()
{
    m_scale = SystemScale();
    const SIZE outer =
        OuterSizeForScale(m_scale.Px(kConfigClientWidth), m_scale.Px(kConfigClientHeight), kConfigStyle, 0, m_scale);
    const int left = (GetSystemMetrics(SM_CXSCREEN) - outer.cx) / 2;
    const int top = (GetSystemMetrics(SM_CYSCREEN) - outer.cy) / 2;
    m_window = CreateWindowExA(WS_EX_CONTROLPARENT, kConfigClass, m_form.Caption.c_str(), kConfigStyle, left, top, outer.cx,
                               outer.cy, nullptr, nullptr, m_instance, this);
    if (!m_window) return false;
    m_scale = WindowScale(m_window);
    m_scaledWindowCanvas.SetScale(m_scale);
    SetClientSize(m_window, m_scale.Px(kConfigClientWidth), m_scale.Px(kConfigClientHeight));
    m_services.SetOwner(m_window);   // message boxes and the browser belong to this window
    m_windowCanvas.SetDc(GetDC(m_window));   // the class's own DC: released with the window
    CreateControls();
    return true;
}

HWND Win32ConfigHost::MakeChild(HWND parent, const char* className, const std::string& text, DWORD style,
                                const form::Control& model, int id)
{
    style |= WS_CHILD | (model.Visible() ? WS_VISIBLE : 0) | (model.Enabled() ? 0 : WS_DISABLED) | (model.TabStop() ? WS_TABSTOP : 0);
    const DWORD exStyle = lstrcmpA(className, "EDIT") == 0 || lstrcmpA(className, "LISTBOX") == 0 ? WS_EX_CLIENTEDGE : 0;
    const DeviceRect r = Bounds(model);
    HWND child = CreateWindowExA(exStyle, className, text.c_str(), style, r.Left, r.Top, r.Width, r.Height, parent,
                                 reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), m_instance, this);
    SendMessageA(child, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(model)), FALSE);
    SetWindowSubclass(child, ChildProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    return child;
}

void Win32ConfigHost::AddSpinEdit(form::SpinEdit& spin, int id)
{
    Widget widget;
    widget.Window = MakeChild(m_window, "EDIT", spin.Text(), ES_AUTOHSCROLL, spin, id);
    widget.Arrows = CreateWindowExA(0, UPDOWN_CLASSA, nullptr, WS_CHILD | WS_VISIBLE | (spin.Enabled() ? 0 : WS_DISABLED), 0,
                                    0, 0, 0, m_window, nullptr, m_instance, nullptr);
    // The arrows only report a step; the number is the model's business.
    SendMessageA(widget.Arrows, UDM_SETRANGE32, 0, 100);
    SendMessageA(widget.Arrows, UDM_SETPOS32, 0, 50);
    SetWindowSubclass(widget.Arrows, ChildProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    Bind(spin, widget);
    m_models[widget.Arrows] = &spin;
    Sync(spin, form::Property::Bounds);   // the arrows take the field's right end
}

void Win32ConfigHost::Bind(form::Control& model, Widget widget)
{
    m_widgets[&model] = widget;
    m_models[widget.Window] = &model;
    m_ids[GetDlgCtrlID(widget.Window)] = &model;
}

// Windows are made in the order of the tab key.
void Win32ConfigHost::CreateControls()
{
    int id = kFirstControlId;
    for (form::Control* control : m_form.Controls()) {
        ++id;
        if (auto* spin = dynamic_cast<form::SpinEdit*>(control)) {
            AddSpinEdit(*spin, id);
        } else if (auto* button = dynamic_cast<form::Button*>(control)) {
            Bind(*button, {MakeChild(m_window, "BUTTON", button->Caption, BS_PUSHBUTTON, *button, id)});
        } else if (auto* check = dynamic_cast<form::CheckBox*>(control)) {
            Bind(*check, {MakeChild(m_window, "BUTTON", check->Caption, BS_CHECKBOX, *check, id)});
        } else if (auto* radio = dynamic_cast<form::RadioButton*>(control)) {
            HWND round = MakeChild(m_window, "BUTTON", radio->Caption, BS_RADIOBUTTON, *radio, id);
            SendMessageA(round, BM_SETCHECK, radio->Checked() ? BST_CHECKED : BST_UNCHECKED, 0);
            Bind(*radio, {round});
        } else if (auto* list = dynamic_cast<form::ListBox*>(control)) {
            HWND box = MakeChild(m_window, "LISTBOX", "", WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT, *list, id);
            SendMessageA(box, LB_SETITEMHEIGHT, 0, m_scale.Px(kListItemHeight));
            Bind(*list, {box});
        } else if (auto* panel = dynamic_cast<form::Panel*>(control)) {
            Bind(*panel, {MakeChild(m_window, kPanelClass, "", 0, *panel, id)});
        } else if (control == &m_form.Label1) {
            Bind(*control, {MakeChild(m_window, "STATIC", m_form.Label1.Caption(), SS_CENTER, *control, id)});
        }
    }
}

DeviceRect Win32ConfigHost::Bounds(const form::Control& control) const
{
    return m_scale.Rect(control.Left(), control.Top(), control.Width(), control.Height());
}

HFONT Win32ConfigHost::FontFor(const form::Control& control)
{
    FontSpec font = control.Font;
    font.Dpi = m_scale.Dpi();
    return m_fonts.For(font);
}

void Win32ConfigHost::ApplyScale(DisplayScale scale, const RECT* suggested)
{
    m_scale = scale;
    m_scaledWindowCanvas.SetScale(scale);
    if (suggested) {
        SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetClientSize(m_window, m_scale.Px(kConfigClientWidth), m_scale.Px(kConfigClientHeight));
    for (const auto& [control, widget] : m_widgets) {
        Sync(*const_cast<form::Control*>(control), form::Property::Bounds);
        SendMessageA(widget.Window, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(*control)), TRUE);
        if (control == &m_form.ListBox1) SendMessageA(widget.Window, LB_SETITEMHEIGHT, 0, m_scale.Px(kListItemHeight));
    }
    InvalidateRect(m_window, nullptr, TRUE);
}

int Win32ConfigHost::Run()
{
    ShowWindow(m_window, SW_SHOW);
    UpdateWindow(m_window);
    m_form.UserEvent([this] { m_form.FormShow(); });
    AddDialogWindow(m_window);   // Tab and the arrow keys move between the controls
    const int code = RunMessageLoop();
    RemoveDialogWindow(m_window);
    return code;
}

int RunConfigurationWindow(HINSTANCE instance, Win32DesktopServices& services)
{
    auto host = std::make_unique<Win32ConfigHost>(instance, services);
    if (!host->Build()) return 1;
    return host->Run();
}

} // namespace mv::win32
