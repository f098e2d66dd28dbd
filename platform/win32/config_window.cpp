// Building and running the configuration window on Windows (see
// config_window_host.h).
#include "platform/win32/config_window.h"
#include "platform/win32/config_window_host.h"

#include "platform/win32/message_loop.h"
#include "platform/win32/system_services.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

namespace mv::win32 {

std::string WindowText(HWND window)
{
    // The length only sizes the buffer. A window without text, like a call that fails, gives an
    // empty string.
    const int length = GetWindowTextLengthW(window);
    if (length <= 0) return {};
    // One place more than the length, because the limit given to GetWindowTextW counts the closing
    // null: a text of 5 units needs a limit of 6 to arrive whole.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int got = GetWindowTextW(window, text.data(), length + 1);
    // The reported length may be more than the text really has, so the string is cut to what was
    // copied, which also drops the place of the null.
    text.resize(static_cast<size_t>(got > 0 ? got : 0));
    return Utf8(text);
}

// The canvas lets go of its device context before the window that owns it goes. Both handles may
// still be null when Build stopped early. Members outlive this body, so messages sent during
// destruction still find them, and the fonts are deleted after the windows.
Win32ConfigHost::~Win32ConfigHost()
{
    m_windowCanvas.SetDc(nullptr);
    if (m_saveWindow) DestroyWindow(m_saveWindow);
    if (m_window) DestroyWindow(m_window);
}

// One structure serves all three classes, so a field set for one stays set for the next unless it
// is changed. Results are not checked here: without its class, CreateConfigWindow gets no window
// and Build fails.
void Win32ConfigHost::RegisterClasses()
{
    WNDCLASSW windowClass {};
    windowClass.hInstance = m_instance;
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    // A system colour passed as a brush is its index plus one, which keeps index 0 apart from a
    // null brush.
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);

    windowClass.style = CS_OWNDC; // one device context for painting and for the live preview
    windowClass.lpfnWndProc = ConfigProcedure;
    windowClass.hIcon = LoadIconW(m_instance, MAKEINTRESOURCEW(1));
    windowClass.lpszClassName = kConfigClass;
    RegisterClassW(&windowClass);

    // The private device context and the icon are for the configuration window alone, so both are
    // cleared before the other classes are registered.
    windowClass.style = 0;
    windowClass.hIcon = nullptr;
    windowClass.lpfnWndProc = PanelProcedure;
    windowClass.lpszClassName = kPanelClass;
    RegisterClassW(&windowClass);

    windowClass.lpfnWndProc = SaveProcedure;
    windowClass.lpszClassName = kSaveClass;
    RegisterClassW(&windowClass);
}

// The windows in the order the program makes them: the configuration window,
// the full-screen window (hidden until Test), the "Save as..." dialog.
bool Win32ConfigHost::Build()
{
    // Each step needs the ones before it: windows need their classes, the title is read from the
    // form, the full-screen window is given m_window, and the widgets need their parent windows
    // and the final m_scale. After a failure the destructor removes what was made.
    RegisterClasses();
    m_form.FormCreate();
    if (!CreateConfigWindow()) return false;
    if (!m_saver.Create(m_instance, m_window)) return false;
    CreateSaveDialog();
    m_binding.CreateWidgets(m_scale);
    return true;
}

// Made at the scale of the primary monitor, where it is centred; a window
// that the system puts on a monitor of another scale takes that one.
bool Win32ConfigHost::CreateConfigWindow()
{
    m_scale = SystemScale();
    const SIZE outer
        = OuterSizeForScale(m_scale.Px(kConfigClientWidth), m_scale.Px(kConfigClientHeight), kConfigStyle, 0, m_scale);
    const DevicePoint corner = CentredOnScreen(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), outer.cx, outer.cy);
    // The last argument hands this object to the window procedure with the creation messages,
    // which arrive before m_window is assigned. WS_EX_CONTROLPARENT lets Tab navigation reach the
    // child controls.
    m_window = CreateWindowExW(WS_EX_CONTROLPARENT, kConfigClass, Utf16(m_form.Caption).c_str(), kConfigStyle, corner.X, corner.Y,
        outer.cx, outer.cy, nullptr, nullptr, m_instance, this);
    if (!m_window) return false;
    // The first scale was a forecast from the primary monitor. The window now gives its own, and
    // the canvas, the client size and later the widgets follow that one.
    m_scale = WindowScale(m_window);
    m_scaledWindowCanvas.SetScale(m_scale);
    SetClientSize(m_window, m_scale.Px(kConfigClientWidth), m_scale.Px(kConfigClientHeight));
    m_services.SetOwner(m_window); // message boxes and the browser belong to this window
    m_windowCanvas.SetDc(GetDC(m_window)); // the class's own DC: released with the window
    return true;
}

// Makes the control at a token size of 1 by 1; CreateWidget gives it its real place through
// PlaceWidget once the control is stored.
HWND Win32ConfigHost::MakeChild(WidgetId id, const WidgetSetup& setup, const wchar_t* className, DWORD style)
{
    style |= WS_CHILD | (setup.Visible ? WS_VISIBLE : 0) | (setup.Enabled ? 0 : WS_DISABLED) | (setup.TabStop ? WS_TABSTOP : 0);
    const DWORD exStyle = lstrcmpW(className, L"EDIT") == 0 || lstrcmpW(className, L"LISTBOX") == 0 ? WS_EX_CLIENTEDGE : 0;
    HWND parent = setup.Window == FormWindow::Config ? m_window : m_saveWindow;
    // For a child window the menu argument carries the control's id: widget 0 becomes 101 and
    // widget 5 becomes 106.
    HWND child = CreateWindowExW(exStyle, className, Utf16(setup.Text).c_str(), style, 0, 0, 1, 1, parent,
        reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstControlId + 1 + id)), m_instance, this);
    SetWindowSubclass(child, ChildProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
    return child;
}

// The native control of each kind of widget, made in the binding's order:
// the order of the tab key.
void Win32ConfigHost::CreateWidget(WidgetId id, const WidgetSetup& setup)
{
    // Grows the table when needed and never shrinks it: with 3 entries, id 5 makes it 6, leaving
    // entries 3 and 4 empty. The reference below is taken afterwards, as growing may move the
    // entries.
    m_widgets.resize(std::max(m_widgets.size(), size_t(id) + 1));
    Widget& widget = m_widgets[size_t(id)];
    switch (setup.Kind) {
    case WidgetKind::SpinEdit:
        widget.Window = MakeChild(id, setup, L"EDIT", ES_AUTOHSCROLL);
        widget.Arrows = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | (setup.Enabled ? 0 : WS_DISABLED), 0,
            0, 0, 0, m_window, nullptr, m_instance, nullptr);
        // The arrows only report a step; the number is the form's business.
        SendMessageW(widget.Arrows, UDM_SETRANGE32, 0, 100);
        // Halfway through the range, so that there is room for a step both up and down.
        SendMessageW(widget.Arrows, UDM_SETPOS32, 0, 50);
        SetWindowSubclass(widget.Arrows, ChildProcedure, 0, reinterpret_cast<DWORD_PTR>(this));
        break;
    case WidgetKind::Button:
        widget.Window = MakeChild(id, setup, L"BUTTON", setup.DefaultButton ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        break;
    case WidgetKind::CheckBox:
        // Not the automatic style: a click does not change the tick by itself, it shows only what
        // the program sets. The radio buttons below work the same way.
        widget.Window = MakeChild(id, setup, L"BUTTON", BS_CHECKBOX);
        break;
    case WidgetKind::RadioButton:
        widget.Window = MakeChild(id, setup, L"BUTTON", BS_RADIOBUTTON);
        SendMessageW(widget.Window, BM_SETCHECK, setup.Checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    case WidgetKind::ListBox:
        // LBS_NOINTEGRALHEIGHT keeps the exact height asked for instead of cutting it to whole
        // rows, and LBS_WANTKEYBOARDINPUT lets the parent see key presses before the list acts on
        // them.
        widget.Window = MakeChild(id, setup, L"LISTBOX", WS_VSCROLL | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | LBS_WANTKEYBOARDINPUT);
        break;
    case WidgetKind::Panel:
        widget.Window = MakeChild(id, setup, kPanelClass, 0);
        break;
    case WidgetKind::Label:
        widget.Window = MakeChild(id, setup, L"STATIC", setup.Window == FormWindow::Config ? SS_CENTER : 0);
        break;
    case WidgetKind::Edit:
        widget.Window = MakeChild(id, setup, L"EDIT", ES_AUTOHSCROLL);
        break;
    }
    PlaceWidget(id, setup.Place);
}

// Searches both handles of each entry, so a spin edit is found by its field or its arrows. Expects
// a real handle: null would match a widget that has no arrows.
WidgetId Win32ConfigHost::WidgetOf(HWND window) const
{
    for (size_t id = 0; id < m_widgets.size(); ++id)
        if (m_widgets[id].Window == window || m_widgets[id].Arrows == window) return WidgetId(id);
    return kNoWidget;
}

void Win32ConfigHost::ApplyScale(DisplayScale scale, const RECT* suggested)
{
    m_scale = scale;
    m_scaledWindowCanvas.SetScale(scale);
    if (suggested) {
        // The suggested rectangle settles the position; SetClientSize then corrects the size and
        // keeps that corner.
        SetWindowPos(m_window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
            suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    SetClientSize(m_window, m_scale.Px(kConfigClientWidth), m_scale.Px(kConfigClientHeight));
    m_binding.ChangeScale(scale);
    InvalidateRect(m_window, nullptr, TRUE);
}

int Win32ConfigHost::Run()
{
    ShowWindow(m_window, SW_SHOW);
    // Paints the window at once, before the binding hears that it is open.
    UpdateWindow(m_window);
    m_binding.Opened();
    AddDialogWindow(m_window); // Tab and the arrow keys move between the controls
    const int code = RunMessageLoop();
    // The window counts as a dialog window just as long as the loop runs.
    RemoveDialogWindow(m_window);
    return code;
}

int RunConfigurationWindow(HINSTANCE instance, Win32DesktopServices& services, ProgramState& state)
{
    auto host = std::make_unique<Win32ConfigHost>(instance, services, state);
    // A failed Build gives exit code 1, and the host removes its windows on either way out.
    if (!host->Build()) return 1;
    return host->Run();
}

} // namespace mv::win32
