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

    std::optional<HostWindowInfo> QueryWindow() override;
    void WaitForWindowChange(int timeoutMs) override;
    void FillBlack(int32_t width, int32_t height) override;
    void DrawTiled(const FrameImage& frame, int32_t width, int32_t height) override;
    int64_t NowMs() override;
    void SleepUntil(int64_t deadlineMs) override;
    bool StopRequested() override;
    // The window's own pixels, where it takes 32-bit ones.
    std::optional<PixelFormat> WordPixels() override;

    // SIGTERM and SIGINT end the loops cleanly from now on.
    static void StopOnTerminationSignals();

private:
    // What the server said of the window at the last look: its map state and
    // size, or that it names no window.
    struct WindowState {
        bool Exists = false;
        bool Viewable = false;
        int32_t Width = 0;
        int32_t Height = 0;
    };

    bool EnsurePainter();
    void TakeEvents();
    void ReadWindow();
    bool DisplayDark();

    Display* m_display;
    Window m_window;
    bool m_watching = false;
    // m_window as last read, while nothing has said it changed since.
    std::optional<WindowState> m_known;
    int64_t m_nextLookMs = 0;
    bool m_fullyCovered = false;
    bool m_displayDark = false;
    int64_t m_nextPowerReadingMs = 0;
    std::unique_ptr<TilePainter> m_painter;
};

// From now on X errors are counted and otherwise ignored: a foreign window
// may vanish between any two calls, and that must not end the process.
void IgnoreXErrors();

} // namespace mv::x11
