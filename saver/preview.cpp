// Drawing into a window of another program (see preview.h).
#include "saver/preview.h"

#include "common/mv_error.h"
#include "common/zed_code.h"

#include <algorithm>

namespace mv {

int64_t FrameClock::Advance(int64_t nowMs)
{
    m_next += m_interval;
    if (m_next <= nowMs) m_next = nowMs + m_interval;
    return m_next;
}

int32_t PreviewTileSize(int32_t hostWidth)
{
    const int64_t wanted = int64_t(hostWidth) + 1;
    return Clamp(static_cast<int32_t>(std::min<int64_t>(wanted, kMaxImageSize)), kMinImageSize, kMaxImageSize);
}

namespace {

MvError NoSuchWindow()
{
    return MvError("The window to draw in does not exist");
}

// Waits, without spinning, until the window is viewable. Raises when it
// names no window.
HostWindowInfo WaitUntilViewable(HostWindowCanvas& canvas)
{
    for (;;) {
        const auto info = canvas.QueryWindow();
        if (!info) throw NoSuchWindow();
        if (info->Viewable) return *info;
        canvas.WaitForWindowChange(kHiddenWindowRecheckMs);
    }
}

// Switches the frame to the window's pixels for as long as a loop draws,
// however the loop ends.
class WindowPixels {
public:
    WindowPixels(FrameImage& frame, std::optional<PixelFormat> format)
        : m_frame(frame)
    {
        if (format) frame.UseWordPixels(*format);
    }
    ~WindowPixels() { m_frame.UseBgrBytes(); }
    WindowPixels(const WindowPixels&) = delete;
    WindowPixels& operator=(const WindowPixels&) = delete;

private:
    FrameImage& m_frame;
};

bool StillViewable(HostWindowCanvas& canvas)
{
    const auto info = canvas.QueryWindow();
    return info && info->Viewable;
}

} // namespace

// A window narrower than the engine's largest tile gets one copy, one pixel
// wider than itself; a wider one gets the largest tile side by side, so it is
// covered all the same.
void RunPreview(HostWindowCanvas& canvas, PresetStore& store, EngineState& engine)
{
    const HostWindowInfo host = WaitUntilViewable(canvas);
    const WindowPixels pixels(engine.Frame, canvas.WordPixels());
    const int32_t width = host.Width + 1;
    const int32_t height = host.Height + 1;
    canvas.FillBlack(width, height);
    SelectPreset(store, engine.Settings, engine.Rng);
    engine.Settings.ImageSize = PreviewTileSize(host.Width);
    InitScene(engine);
    const FrameImage& frame = engine.Frame;
    const bool oneCopy = width <= frame.Width();
    while (StillViewable(canvas)) {
        RenderFrame(engine);
        if (StillViewable(canvas)) {
            if (oneCopy)
                canvas.DrawTiled(frame, frame.Width(), frame.Height());
            else
                canvas.DrawTiled(frame, width, height);
        }
        canvas.SleepUntil(canvas.NowMs() + kPreviewPauseMs);
    }
}

void AnimateHostWindow(HostWindowCanvas& canvas, PresetStore& store, EngineState& engine)
{
    auto info = canvas.QueryWindow();
    if (!info) throw NoSuchWindow();
    const WindowPixels pixels(engine.Frame, canvas.WordPixels());
    SelectPreset(store, engine.Settings, engine.Rng);
    InitScene(engine);
    canvas.FillBlack(info->Width, info->Height);
    FrameClock clock(kFrameIntervalMs);
    clock.Start(canvas.NowMs());
    while (!canvas.StopRequested()) {
        info = canvas.QueryWindow();
        if (!info) return; // the daemon destroyed the window: nothing left to do
        if (!info->Viewable || info->FullyCovered || info->DisplayDark) {
            canvas.WaitForWindowChange(kHiddenWindowRecheckMs);
            clock.Start(canvas.NowMs());
            continue;
        }
        RenderFrame(engine);
        canvas.DrawTiled(engine.Frame, info->Width, info->Height);
        canvas.SleepUntil(clock.Advance(canvas.NowMs()));
    }
}

} // namespace mv
