// The preview in a window of another program (/p HWND): the host window's
// state through IsWindow / IsWindowVisible / GetWindowRect, and drawing
// through one device context of it, taken once with GetDC.
#pragma once

#include "platform/win32/frame_blitter.h"
#include "saver/preview.h"

#include <windows.h>

namespace mv::win32 {

class PreviewCanvas : public HostWindowCanvas {
public:
    explicit PreviewCanvas(HWND host);
    ~PreviewCanvas() override;
    PreviewCanvas(const PreviewCanvas&) = delete;
    PreviewCanvas& operator=(const PreviewCanvas&) = delete;

    std::optional<HostWindowInfo> QueryWindow() override;
    // Handles this program's waiting messages while it waits.
    void WaitForWindowChange(int timeoutMs) override;
    void FillBlack(int32_t width, int32_t height) override;
    void DrawTiled(const FrameImage& frame, int32_t width, int32_t height) override;
    int64_t NowMs() override;
    void SleepUntil(int64_t deadlineMs) override;
    bool StopRequested() override { return false; }
    // Frames in the DIB's pixels are copied as they are.
    std::optional<PixelFormat> WordPixels() override { return FrameBlitter::kDibFormat; }

private:
    HDC DeviceContext();

    HWND m_host;
    HDC m_dc = nullptr;
    FrameBlitter m_blitter;
};

} // namespace mv::win32
