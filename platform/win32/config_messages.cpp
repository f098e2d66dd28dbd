// The configuration window's messages on Windows: each window procedure turns
// what the system reports into the form's events, and paints by asking the
// form (see config_window_host.h).
#include "platform/win32/config_window_host.h"

#include <commctrl.h>

namespace mv::win32 {

namespace {

// The host that a window of the configuration window belongs to, kept in the
// window's user data from its creation on.
template <typename Host> Host* HostOf(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<Host*>(GetWindowLongPtrA(window, GWLP_USERDATA));
}

} // namespace

LRESULT CALLBACK Win32ConfigHost::ConfigProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = HostOf<Win32ConfigHost>(window, message, lParam);
    return self ? self->OnConfigMessage(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT Win32ConfigHost::OnConfigMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;   // WM_PAINT covers every pixel
    case WM_MOUSEMOVE: {
        const int x = m_scale.ToDesign(static_cast<short>(LOWORD(lParam)));
        const int y = m_scale.ToDesign(static_cast<short>(HIWORD(lParam)));
        m_form.UserEvent([this, x, y] { m_form.MouseMoveAt(x, y); });
        return 0;
    }
    case WM_DPICHANGED:   // moved to a monitor of another scale
        ApplyScale(DisplayScale(HIWORD(wParam)), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SIZE:   // minimised, or back
        if (wParam == SIZE_MINIMIZED) m_form.UserEvent([this] { m_form.WindowShown(false); });
        else if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED) m_form.UserEvent([this] { m_form.WindowShown(true); });
        return 0;
    case WM_COMMAND:
        if (!m_syncing && lParam) Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code != UDN_DELTAPOS) break;
        const auto* step = reinterpret_cast<const NMUPDOWN*>(lParam);
        if (auto* spin = dynamic_cast<form::SpinEdit*>(m_models[header->hwndFrom])) {
            const int direction = step->iDelta > 0 ? 1 : -1;
            m_form.UserEvent([spin, direction] { spin->UserStep(direction); });
        }
        return TRUE;   // the arrows keep their own position
    }
    case WM_VKEYTOITEM: {
        // The preset list asks about each key it gets: Ctrl+C and Ctrl+V
        // are the window's, the rest the list's own.
        const auto found = m_models.find(reinterpret_cast<HWND>(lParam));
        auto* list = found == m_models.end() ? nullptr : dynamic_cast<form::ListBox*>(found->second);
        const WORD key = LOWORD(wParam);
        const bool control = GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0;
        if (!list || !control || (key != 'C' && key != 'V')) return -1;
        if (key == 'C') m_form.UserEvent([list] { list->UserCopy(); });
        else m_form.UserEvent([list] { list->UserPaste(); });
        return -2;
    }
    case WM_CLOSE:   // the close box: like Cancel
        m_form.UserEvent([this] { m_form.Label4Click(); });
        return 0;
    case WM_DESTROY:
        m_form.Timer1.SetEnabled(false);
        m_services.SetOwner(nullptr);
        m_window = nullptr;
        PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Win32ConfigHost::Command(int id, int code, HWND from)
{
    const auto found = m_ids.find(id);
    if (found == m_ids.end()) return;
    form::Control* model = found->second;
    if (auto* spin = dynamic_cast<form::SpinEdit*>(model)) {
        if (code == EN_CHANGE) {
            const std::string text = WindowText(from);
            m_form.UserEvent([spin, text] { spin->UserSetText(text); });
        } else if (code == EN_KILLFOCUS) {
            m_form.UserEvent([spin] { spin->UserLeave(); });
        }
    } else if (auto* list = dynamic_cast<form::ListBox*>(model)) {
        if (code != LBN_SELCHANGE) return;
        const int index = static_cast<int>(SendMessageA(from, LB_GETCURSEL, 0, 0));
        m_form.UserEvent([list, index] { list->UserSelect(index); });
    } else if (code == BN_CLICKED) {
        if (auto* button = dynamic_cast<form::Button*>(model)) m_form.UserEvent([button] { button->UserClick(); });
        if (auto* check = dynamic_cast<form::CheckBox*>(model)) m_form.UserEvent([check] { check->UserClick(); });
        if (auto* radio = dynamic_cast<form::RadioButton*>(model)) m_form.UserEvent([radio] { radio->UserClick(); });
    }
}

void Win32ConfigHost::Paint(HWND window)
{
    PAINTSTRUCT paint;
    BeginPaint(window, &paint);   // the class's own DC, which the window canvas holds
    m_form.PaintWindow(m_scaledWindowCanvas);
    EndPaint(window, &paint);
}

LRESULT CALLBACK Win32ConfigHost::PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = HostOf<Win32ConfigHost>(window, message, lParam);
    auto* panel = self ? dynamic_cast<form::Panel*>(self->m_models[window]) : nullptr;
    if (!panel) return DefWindowProcA(window, message, wParam, lParam);
    return self->OnPanelMessage(window, *panel, message, wParam, lParam);
}

LRESULT Win32ConfigHost::OnPanelMessage(HWND window, form::Panel& panel, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintPanel(window, panel);
        return 0;
    case WM_ERASEBKGND:
        return 1;   // WM_PAINT covers every pixel
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        m_form.UserEvent([&panel] { panel.UserMouseDown(); });
        SetCapture(window);
        return 0;
    case WM_LBUTTONUP: {
        ReleaseCapture();
        RECT inside {};
        GetClientRect(window, &inside);
        const POINT at {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
        if (PtInRect(&inside, at)) m_form.UserEvent([&panel] { panel.UserClick(); });
        return 0;
    }
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
        ReleaseCapture();
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void Win32ConfigHost::PaintPanel(HWND window, form::Panel& panel)
{
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(window, &paint);
    GdiCanvas device(dc);
    ScaledCanvas canvas(device, m_scale, panel.Left(), panel.Top());
    m_form.PaintPanel(panel, canvas);
    device.SetDc(nullptr);
    EndPaint(window, &paint);
}

LRESULT CALLBACK Win32ConfigHost::SaveProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = HostOf<Win32ConfigHost>(window, message, lParam);
    return self ? self->OnSaveMessage(window, message, wParam, lParam) : DefWindowProcA(window, message, wParam, lParam);
}

LRESULT Win32ConfigHost::OnSaveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    Tsavescreen& dialog = m_form.savescreen;
    switch (message) {
    case WM_COMMAND:
        if (m_syncing) return 0;
        if (LOWORD(wParam) == IDOK) {
            dialog.Button1.UserClick();   // also Enter
        } else if (LOWORD(wParam) == IDCANCEL) {
            dialog.Button2.UserClick();   // also Esc
        } else if (HIWORD(wParam) == EN_CHANGE) {
            dialog.Edit1.UserSetText(WindowText(reinterpret_cast<HWND>(lParam)));
        }
        return 0;
    case WM_CLOSE:
        dialog.CloseBox();
        return 0;
    case WM_DPICHANGED:   // the dialog lies over the configuration window and keeps its scale
        return 0;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

// Every control window passes its mouse moves on to the form, which decides
// by the control under the pointer; a spin edit's field also steps with the
// arrow keys and refuses keys that no number holds.
LRESULT CALLBACK Win32ConfigHost::ChildProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                                 DWORD_PTR data)
{
    auto* self = reinterpret_cast<Win32ConfigHost*>(data);
    if (message == WM_MOUSEMOVE && GetParent(window) == self->m_window) self->ForwardMouseMove(window, lParam);
    if (auto* spin = dynamic_cast<form::SpinEdit*>(self->m_models[window]); spin && self->m_widgets[spin].Window == window) {
        if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)) {
            const int direction = wParam == VK_UP ? 1 : -1;
            self->m_form.UserEvent([spin, direction] { spin->UserStep(direction); });
            return 0;
        }
        if (message == WM_CHAR && !form::SpinEdit::AcceptsKey(static_cast<char32_t>(wParam))) {
            MessageBeep(MB_OK);
            return 0;
        }
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

void Win32ConfigHost::ForwardMouseMove(HWND from, LPARAM lParam)
{
    POINT at {static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    MapWindowPoints(from, m_window, &at, 1);
    const int x = m_scale.ToDesign(at.x), y = m_scale.ToDesign(at.y);
    m_form.UserEvent([this, x, y] { m_form.MouseMoveAt(x, y); });
}

} // namespace mv::win32
