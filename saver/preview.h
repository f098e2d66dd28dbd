// Drawing into a window of another program: the preview of the display
// settings (/p ID) and the XScreenSaver window (-root, -window-id ID).
//
// Both loops are portable; the platform reaches the foreign window through
// HostWindowCanvas. Neither loop reads input: the host window's state (and,
// for the XScreenSaver run, a stop request) is all that ends them.
#pragma once

#include "engine/engine.h"
#include "presets/desktop_services.h"
#include "presets/mv_util.h"

#include <cstdint>
#include <optional>

namespace mv {

// Ticks on absolute deadlines, so the frame rate does not drift with the time
// each frame takes. A tick that comes too late is not caught up: the next one
// is a whole interval after now.
class FrameClock {
public:
    explicit FrameClock(int64_t intervalMs)
        : m_interval(intervalMs)
    {
    }

    void Start(int64_t nowMs) { m_next = nowMs; }
    // The deadline of the next tick, after the tick due now ran at nowMs.
    int64_t Advance(int64_t nowMs);

private:
    int64_t m_interval;
    int64_t m_next = 0;
};

struct HostWindowInfo {
    bool Viewable = false; // mapped, and all its ancestors too
    int32_t Width = 0;
    int32_t Height = 0;
    bool FullyCovered = false; // other windows hide every pixel of it
    bool DisplayDark = false; // the display's power saving blanked it
};

class HostWindowCanvas {
public:
    virtual ~HostWindowCanvas() = default;

    // The window's state; nothing once it names no window (destroyed, or
    // never was one). A canvas may answer from what it last read while the
    // window reported no change since, and catch unreported changes (an
    // ancestor hidden) within a second.
    virtual std::optional<HostWindowInfo> QueryWindow() = 0;
    // Blocks until something about the window may have changed, at most
    // timeoutMs; never spins.
    virtual void WaitForWindowChange(int timeoutMs) = 0;
    // Paints the rectangle (0, 0, width, height) black.
    virtual void FillBlack(int32_t width, int32_t height) = 0;
    // Covers (0, 0, width, height) with copies of frame from the origin,
    // clipped to the window.
    virtual void DrawTiled(const FrameImage& frame, int32_t width, int32_t height) = 0;
    // A monotonic clock in milliseconds, and a sleep until one of its times.
    virtual int64_t NowMs() = 0;
    virtual void SleepUntil(int64_t deadlineMs) = 0;
    // True once the process was asked to stop (SIGTERM for the XScreenSaver run).
    virtual bool StopRequested() = 0;
    // The 32-bit pixels the window takes as they are, asked once the window
    // exists: frames are made in them while a loop draws, and are back in
    // blue, green, red bytes when it ends. Nothing: the window takes none,
    // and DrawTiled converts.
    virtual std::optional<PixelFormat> WordPixels() { return std::nullopt; }
};

constexpr int kPreviewPauseMs = 70;
// How long a wait for a hidden window lasts before the window is looked at again.
constexpr int kHiddenWindowRecheckMs = 250;

// The tile size for a preview of width hostWidth: one pixel wider than the
// window, within what the engine can draw.
int32_t PreviewTileSize(int32_t hostWidth);

// The preview: waits for the window to be shown, starts a scene whose tile is
// as wide as the window, and draws one frame every 70 ms until the window is
// hidden or destroyed. Raises MvError when the id names no window, and passes
// on the errors of SelectPreset.
void RunPreview(HostWindowCanvas& canvas, PresetStore& store, EngineState& engine);

// The XScreenSaver run: animates the window with the chosen preset, tiled and
// following its size, at the saver's 40 ms rate, until a stop is requested or
// the window is destroyed. Nothing is drawn while it is not viewable, fully
// covered or on a dark display; the loop then waits for the window to change.
void AnimateHostWindow(HostWindowCanvas& canvas, PresetStore& store, EngineState& engine);

} // namespace mv
