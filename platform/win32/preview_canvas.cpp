/*
 * Draws into a host window through a device context that is fetched at the first drawing call and
 * released with the canvas. The window's state is asked afresh at each query, and waiting first
 * runs the message loop's ProcessMessages.
 */
#include "platform/win32/preview_canvas.h"

#include "platform/win32/message_loop.h"

namespace mv::win32 {

PreviewCanvas::PreviewCanvas(HWND host)
    : m_host(host)
{
}

PreviewCanvas::~PreviewCanvas()
{
    if (m_dc) ReleaseDC(m_host, m_dc);
}

std::optional<HostWindowInfo> PreviewCanvas::QueryWindow()
{
    if (!IsWindow(m_host)) return std::nullopt;
    HostWindowInfo info;
    info.Viewable = IsWindowVisible(m_host) != FALSE;
    RECT rect {};
    if (GetWindowRect(m_host, &rect)) {
        info.Width = rect.right - rect.left;
        info.Height = rect.bottom - rect.top;
    }
    return info;
}

void PreviewCanvas::WaitForWindowChange(int timeoutMs)
{
    ProcessMessages();
    // With no handles to wait for, this returns on new input or after timeoutMs; the next call
    // handles what arrived.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(timeoutMs), QS_ALLINPUT);
}

// Taken when first needed, once the window is shown, and kept to the end.
HDC PreviewCanvas::DeviceContext()
{
    if (!m_dc) m_dc = GetDC(m_host);
    return m_dc;
}

void PreviewCanvas::FillBlack(int32_t width, int32_t height)
{
    const RECT rect { 0, 0, width, height };
    if (HDC dc = DeviceContext()) FillRect(dc, &rect, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
}

void PreviewCanvas::DrawTiled(const FrameImage& frame, int32_t width, int32_t height)
{
    m_blitter.DrawTiled(DeviceContext(), frame, width, height);
}

int64_t PreviewCanvas::NowMs()
{
    return static_cast<int64_t>(GetTickCount64());
}

void PreviewCanvas::SleepUntil(int64_t deadlineMs)
{
    const int64_t wait = deadlineMs - NowMs();
    // A passed deadline must not reach Sleep: -1 cast to DWORD is INFINITE.
    if (wait > 0) Sleep(static_cast<DWORD>(wait));
}

} // namespace mv::win32
