// A window of another program as the preview and the XScreenSaver run draw
// into it, through Xlib on their own connection.
#pragma once

#include "platform/x11/tile_painter.h"
#include "saver/preview.h"

#include <X11/Xlib.h>

#include <memory>

namespace mv::x11 {

class X11HostWindowCanvas : public HostWindowCanvas {
public:
    // display stays owned by the caller.
    X11HostWindowCanvas(Display* display, Window window);
    ~X11HostWindowCanvas() override;

    std::optional<HostWindowInfo> QueryWindow() override;
    void WaitForWindowChange(int timeoutMs) override;
    void FillBlack(int32_t width, int32_t height) override;
    void DrawTiled(const FrameImage& frame, int32_t width, int32_t height) override;
    int64_t NowMs() override;
    void SleepUntil(int64_t deadlineMs) override;
    bool StopRequested() override;

    // SIGTERM and SIGINT end the loops cleanly from now on.
    static void StopOnTerminationSignals();

private:
    bool EnsurePainter();
    void DiscardEvents();

    Display* m_display;
    Window m_window;
    bool m_watching = false;
    std::unique_ptr<TilePainter> m_painter;
};

// From now on X errors are counted and otherwise ignored: a foreign window
// may vanish between any two calls, and that must not end the process.
void IgnoreXErrors();

} // namespace mv::x11
