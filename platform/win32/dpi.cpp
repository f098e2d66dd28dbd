#include "platform/win32/dpi.h"

namespace mv::win32 {

namespace {

// Windows 10's functions, looked up once: older systems lack them.
template <typename Function> Function User32Function(const char* name)
{
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user32, name))) : nullptr;
}

using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
using AdjustForDpiFunction = BOOL(WINAPI*)(LPRECT, DWORD, BOOL, DWORD, UINT);

} // namespace

DisplayScale SystemScale()
{
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : kDesignDpi;
    if (screen) ReleaseDC(nullptr, screen);
    return DisplayScale(dpi);
}

DisplayScale WindowScale(HWND window)
{
    static const auto getDpiForWindow = User32Function<GetDpiForWindowFunction>("GetDpiForWindow");
    if (getDpiForWindow && window) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0) return DisplayScale(static_cast<int>(dpi));
    }
    return SystemScale();
}

SIZE OuterSizeForScale(int clientWidth, int clientHeight, DWORD style, DWORD exStyle, DisplayScale scale)
{
    static const auto adjustForDpi = User32Function<AdjustForDpiFunction>("AdjustWindowRectExForDpi");
    RECT rect { 0, 0, clientWidth, clientHeight };
    if (!adjustForDpi || !adjustForDpi(&rect, style, FALSE, exStyle, static_cast<UINT>(scale.Dpi())))
        AdjustWindowRectEx(&rect, style, FALSE, exStyle);
    return { rect.right - rect.left, rect.bottom - rect.top };
}

// The frame a system draws at a scale can differ from what it computes for
// it (Wine's does), so the window's own frame is measured.
void SetClientSize(HWND window, int width, int height)
{
    RECT outer {}, client {};
    if (!GetWindowRect(window, &outer) || !GetClientRect(window, &client)) return;
    const int frameWidth = (outer.right - outer.left) - client.right;
    const int frameHeight = (outer.bottom - outer.top) - client.bottom;
    SetWindowPos(window, nullptr, 0, 0, width + frameWidth, height + frameHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

} // namespace mv::win32
