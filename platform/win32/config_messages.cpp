// The configuration window's messages on Windows: each window procedure turns
// what the system reports into the form's events, and paints by asking the
// form (see config_window_host.h).
#include "platform/win32/config_window_host.h"

#include "platform/win32/config_keys.h"

#include <commctrl.h>

namespace mv::win32 {

namespace {

// The host that a window of the configuration window belongs to, kept in the
// window's user data from its creation on.
template <typename Host> Host* HostOf(HWND window, UINT message, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    return reinterpret_cast<Host*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

form::MouseButton ButtonOf(UINT message)
{
    if (message == WM_RBUTTONDOWN || message == WM_RBUTTONUP) return form::MouseButton::Right;
    if (message == WM_MBUTTONDOWN || message == WM_MBUTTONUP) return form::MouseButton::Middle;
    return form::MouseButton::Left;
}

} // namespace

LRESULT CALLBACK Win32ConfigHost::ConfigProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = HostOf<Win32ConfigHost>(window, message, lParam);
    return self ? self->OnConfigMessage(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32ConfigHost::OnConfigMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        Paint(window);
        return 0;
    case WM_ERASEBKGND:
        return 1; // WM_PAINT covers every pixel
    case WM_MOUSEMOVE:
        m_binding.MouseMove(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)));
        return 0;
    case WM_DPICHANGED: // moved to a monitor of another scale
        ApplyScale(DisplayScale(HIWORD(wParam)), reinterpret_cast<const RECT*>(lParam));
        return 0;
    case WM_SIZE: // minimised, or back
        if (wParam == SIZE_MINIMIZED)
            m_binding.Shown(FormWindow::Config, false);
        else if (wParam == SIZE_RESTORED || wParam == SIZE_MAXIMIZED)
            m_binding.Shown(FormWindow::Config, true);
        return 0;
    case WM_COMMAND:
        if (lParam) Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lParam);
        if (header->code != UDN_DELTAPOS) break;
        m_binding.Arrow(WidgetOf(header->hwndFrom), reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
        return TRUE; // the arrows keep their own position
    }
    case WM_VKEYTOITEM: // the preset list asks about each key it gets
        return m_binding.Key(WidgetOf(reinterpret_cast<HWND>(lParam)), HeldKeyOf(LOWORD(wParam), 0)) ? -2 : -1;
    case WM_CLOSE:
        m_binding.CloseBox(FormWindow::Config);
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
    return DefWindowProcW(window, message, wParam, lParam);
}

// A control's notice: a field's new text or lost focus, a list's choice, a
// button's click (the left button's, or the keyboard's).
void Win32ConfigHost::Command(int controlId, int code, HWND from)
{
    const WidgetId id = controlId - kFirstControlId - 1;
    if (id < 0 || id >= m_binding.WidgetCount()) return;
    switch (code) {
    case EN_CHANGE:
        return m_binding.Text(id, WindowText(from));
    case EN_KILLFOCUS:
        return m_binding.FocusLost(id);
    case LBN_SELCHANGE:
        return m_binding.Select(id, static_cast<int>(SendMessageW(from, LB_GETCURSEL, 0, 0)));
    case BN_CLICKED:
        return m_binding.Release(id, form::MouseButton::Left, true);
    default:
        return;
    }
}

void Win32ConfigHost::Paint(HWND window)
{
    PAINTSTRUCT paint;
    BeginPaint(window, &paint); // the class's own DC, which the window canvas holds
    m_form.PaintWindow(m_scaledWindowCanvas);
    EndPaint(window, &paint);
}

LRESULT CALLBACK Win32ConfigHost::PanelProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = HostOf<Win32ConfigHost>(window, message, lParam);
    const WidgetId id = self ? self->WidgetOf(window) : kNoWidget;
    if (id == kNoWidget) return DefWindowProcW(window, message, wParam, lParam);
    return self->OnPanelMessage(window, id, message, wParam, lParam);
}

LRESULT Win32ConfigHost::OnPanelMessage(HWND window, WidgetId id, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT:
        PaintPanel(window, id);
        return 0;
    case WM_ERASEBKGND:
        return 1; // WM_PAINT covers every pixel
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
        m_binding.Press(id, ButtonOf(message));
        SetCapture(window);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP: {
        ReleaseCapture();
        RECT inside {};
        GetClientRect(window, &inside);
        const POINT at { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
        m_binding.Release(id, ButtonOf(message), PtInRect(&inside, at) != 0);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

void Win32ConfigHost::PaintPanel(HWND window, WidgetId id)
{
    const auto& panel = static_cast<const form::Panel&>(m_binding.ControlOf(id));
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
    return self ? self->OnSaveMessage(window, message, wParam, lParam) : DefWindowProcW(window, message, wParam, lParam);
}

LRESULT Win32ConfigHost::OnSaveMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND:
        if (lParam) Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam));
        return 0;
    case WM_CLOSE:
        m_binding.CloseBox(FormWindow::SaveDialog);
        return 0;
    case WM_DPICHANGED: // the dialog lies over the configuration window and keeps its scale
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Every control window passes its mouse moves on to the binding, which
// decides by the control under the pointer, and its keys, which the binding
// may take (a spin edit's arrow keys and refused characters).
LRESULT CALLBACK Win32ConfigHost::ChildProcedure(
    HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* self = reinterpret_cast<Win32ConfigHost*>(data);
    if (message == WM_MOUSEMOVE && GetParent(window) == self->m_window) self->ForwardMouseMove(window, lParam);
    if (message == WM_KEYDOWN && (wParam == VK_UP || wParam == VK_DOWN)
        && self->m_binding.Key(self->WidgetOf(window), HeldKeyOf(static_cast<UINT>(wParam), 0)))
        return 0;
    if (message == WM_CHAR) return self->ForwardCharacter(window, wParam, lParam);
    return DefSubclassProc(window, message, wParam, lParam);
}

// A typed character, judged by the binding once it is whole; what the binding
// does not take goes on to the control unit by unit, as it came.
LRESULT Win32ConfigHost::ForwardCharacter(HWND window, WPARAM wParam, LPARAM lParam)
{
    const Utf16Typing::Typed typed = m_typing.Take(static_cast<char16_t>(wParam));
    if (typed.Character && m_binding.Key(WidgetOf(window), HeldKeyOf(0, typed.Character))) return 0;
    if (typed.Before) DefSubclassProc(window, WM_CHAR, typed.Before, lParam);
    return typed.Character ? DefSubclassProc(window, WM_CHAR, wParam, lParam) : 0;
}

void Win32ConfigHost::ForwardMouseMove(HWND from, LPARAM lParam)
{
    POINT at { static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam)) };
    MapWindowPoints(from, m_window, &at, 1);
    m_binding.MouseMove(at.x, at.y);
}

} // namespace mv::win32
