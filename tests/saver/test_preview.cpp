// The loops that draw into another program's window: the preview and the
// XScreenSaver run, with a scripted fake window.
#include "common/mv_error.h"
#include "presets/mv_util.h"
#include "saver/preview.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace mv {
namespace {

// A window whose state follows a script: each QueryWindow takes the next
// entry, and the last one repeats. Time advances only when the loop sleeps.
class FakeCanvas : public HostWindowCanvas {
public:
    std::deque<std::optional<HostWindowInfo>> script;
    int queries = 0, waits = 0, draws = 0, fills = 0;
    int drawWidth = 0, drawHeight = 0, fillWidth = 0, fillHeight = 0;
    int64_t now = 1000;
    std::vector<int64_t> sleeps; // how long each sleep lasted
    std::function<void()> onDraw;
    int stopAfterSleeps = -1;
    // The pixels the window takes, and the layout of each frame drawn
    // (nothing: blue, green, red bytes).
    std::optional<PixelFormat> wordPixels;
    std::vector<std::optional<PixelFormat>> drawnPixels;

    std::optional<HostWindowInfo> QueryWindow() override
    {
        ++queries;
        auto info = script.front();
        if (script.size() > 1) script.pop_front();
        return info;
    }
    void WaitForWindowChange(int) override { ++waits; }
    void FillBlack(int32_t width, int32_t height) override { ++fills, fillWidth = width, fillHeight = height; }
    void DrawTiled(const FrameImage& frame, int32_t width, int32_t height) override
    {
        ++draws, drawWidth = width, drawHeight = height;
        drawnPixels.push_back(frame.HasWordPixels() ? std::optional(frame.WordFormat()) : std::nullopt);
        if (onDraw) onDraw();
    }
    int64_t NowMs() override { return now; }
    void SleepUntil(int64_t deadline) override
    {
        sleeps.push_back(deadline - now);
        if (deadline > now) now = deadline;
    }
    bool StopRequested() override { return stopAfterSleeps >= 0 && int(sleeps.size()) >= stopAfterSleeps; }
    std::optional<PixelFormat> WordPixels() override { return wordPixels; }
};

HostWindowInfo Shown(int width, int height)
{
    return { true, width, height };
}
HostWindowInfo Hidden(int width, int height)
{
    return { false, width, height };
}

class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PrepareEngine(Engine(), 3);
        store.PresetList.assign(BuiltInPresets.begin(), BuiltInPresets.end());
        store.PresetIndex = 14; // Sugar
    }
    PresetStore store;
    FakeCanvas canvas;
};

TEST(PreviewTileSize, OnePixelWiderThanTheWindowWithinTheEnginesRange)
{
    const std::pair<int, int> cases[]
        = { { 152, 153 }, { 100, 101 }, { 0, 2 }, { 1, 2 }, { -5, 2 }, { 319, 320 }, { 320, 320 }, { 5000, 320 } };
    for (auto [width, tile] : cases) EXPECT_EQ(PreviewTileSize(width), tile) << width;
}

TEST(FrameClockTest, DeadlinesDoNotDriftAndMissedTicksAreNotCaughtUp)
{
    FrameClock clock(40);
    clock.Start(0);
    EXPECT_EQ(clock.Advance(0), 40);
    EXPECT_EQ(clock.Advance(55), 80); // a frame that took 15 ms too long keeps the phase
    EXPECT_EQ(clock.Advance(79), 120);
    EXPECT_EQ(clock.Advance(300), 340); // far behind: start afresh from now
    EXPECT_EQ(clock.Advance(340), 380);
}

TEST_F(PreviewTest, SizesTheTileFromTheWindowAndDrawsOneCopy)
{
    canvas.script = { Shown(152, 112), Shown(152, 112), Shown(152, 112), Shown(152, 112), Shown(152, 112), Hidden(152, 112) };
    RunPreview(canvas, store, Engine());
    EXPECT_EQ(Engine().Settings.ImageSize, 153);
    EXPECT_EQ(Engine().Settings.PresetName, "Sugar");
    EXPECT_EQ(canvas.fills, 1);
    EXPECT_EQ(canvas.fillWidth, 153);
    EXPECT_EQ(canvas.fillHeight, 113);
    EXPECT_EQ(canvas.draws, 2);
    EXPECT_EQ(canvas.drawWidth, 153); // one copy at the origin, clipped by the window
    EXPECT_EQ(canvas.drawHeight, 153);
    for (int64_t pause : canvas.sleeps) EXPECT_EQ(pause, kPreviewPauseMs);
}

TEST_F(PreviewTest, TallWindowKeepsASquareTile)
{
    canvas.script = { Shown(100, 150), Shown(100, 150), Hidden(100, 150) };
    RunPreview(canvas, store, Engine());
    EXPECT_EQ(Engine().Frame.Width(), 101);
    EXPECT_EQ(Engine().Frame.Height(), 101);
    EXPECT_EQ(canvas.fillHeight, 151);
}

TEST_F(PreviewTest, WideOrEmptyWindowsStayWithinTheEnginesTileSizes)
{
    canvas.script = { Shown(640, 200), Shown(640, 200), Shown(640, 200), Hidden(640, 200) };
    RunPreview(canvas, store, Engine());
    EXPECT_EQ(Engine().Frame.Width(), 320);
    EXPECT_EQ(canvas.drawWidth, 641); // tiled across the whole window
    EXPECT_EQ(canvas.drawHeight, 201);

    FakeCanvas empty;
    empty.script = { Shown(0, 0), Shown(0, 0), Shown(0, 0), Hidden(0, 0) };
    RunPreview(empty, store, Engine());
    EXPECT_EQ(Engine().Frame.Width(), 2);
    EXPECT_EQ(empty.draws, 1);
}

TEST_F(PreviewTest, WaitsForAHiddenWindowWithoutSpinning)
{
    canvas.script
        = { Hidden(80, 60), Hidden(80, 60), Hidden(80, 60), Shown(80, 60), Shown(80, 60), Shown(80, 60), Hidden(80, 60) };
    RunPreview(canvas, store, Engine());
    EXPECT_EQ(canvas.waits, 3);
    EXPECT_EQ(canvas.fills, 1);
    EXPECT_EQ(canvas.draws, 1);
}

TEST_F(PreviewTest, AWindowHiddenDuringTheRenderIsNotDrawnAndTheLoopEndsAfterOneSleep)
{
    // Start, first pass drawn; second pass: hidden between its two tests.
    canvas.script = { Shown(60, 60), Shown(60, 60), Shown(60, 60), Shown(60, 60), Hidden(60, 60) };
    RunPreview(canvas, store, Engine());
    EXPECT_EQ(canvas.draws, 1);
    EXPECT_EQ(canvas.sleeps.size(), 2u);
}

TEST_F(PreviewTest, NoSuchWindowIsAnErrorAndAVanishingOneEndsTheLoop)
{
    canvas.script = { std::nullopt };
    EXPECT_THROW(RunPreview(canvas, store, Engine()), MvError);
    EXPECT_EQ(canvas.fills, 0);

    FakeCanvas vanishing;
    vanishing.script = { Shown(60, 60), Shown(60, 60), Shown(60, 60), std::nullopt };
    RunPreview(vanishing, store, Engine());
    EXPECT_EQ(vanishing.draws, 1);
}

TEST_F(PreviewTest, SelectPresetErrorsReachTheCaller)
{
    store.PresetList.push_back("Bad|1x");
    store.PresetIndex = BuiltInPresetCount;
    canvas.script = { Shown(60, 60) };
    EXPECT_THROW(RunPreview(canvas, store, Engine()), MvError);
}

TEST_F(PreviewTest, HostWindowRunFollowsTheWindowsSizeAtTheSaversRate)
{
    canvas.script = { Shown(300, 200), Shown(300, 200), Shown(500, 400), Hidden(500, 400), Shown(640, 480) };
    canvas.stopAfterSleeps = 4;
    AnimateHostWindow(canvas, store, Engine());
    EXPECT_EQ(Engine().Settings.PresetName, "Sugar");
    EXPECT_EQ(canvas.fillWidth, 300);
    EXPECT_EQ(canvas.draws, 4);
    EXPECT_EQ(canvas.drawWidth, 640);
    EXPECT_EQ(canvas.drawHeight, 480);
    EXPECT_EQ(canvas.waits, 1); // waited while hidden instead of drawing
    for (int64_t pause : canvas.sleeps) EXPECT_EQ(pause, kFrameIntervalMs);
}

// A window that is covered or on a dark display is waited on like a hidden
// one: no frames, no spinning, and drawing again as soon as it can be seen.
TEST_F(PreviewTest, HostWindowRunWaitsWhileNothingCanBeSeen)
{
    HostWindowInfo covered = Shown(300, 200), dark = Shown(300, 200);
    covered.FullyCovered = true;
    dark.DisplayDark = true;
    canvas.script = { Shown(300, 200), Shown(300, 200), covered, covered, dark, dark, dark, Shown(300, 200) };
    canvas.stopAfterSleeps = 3;
    AnimateHostWindow(canvas, store, Engine());
    EXPECT_EQ(canvas.waits, 5);
    EXPECT_EQ(canvas.draws, 3);
    EXPECT_EQ(canvas.sleeps.size(), 3u);
}

TEST_F(PreviewTest, HostWindowRunKeepsItsPaceWhenFramesTakeTime)
{
    canvas.script = { Shown(64, 64) };
    canvas.onDraw = [&] { canvas.now += 15; }; // each frame costs 15 ms
    canvas.stopAfterSleeps = 5;
    AnimateHostWindow(canvas, store, Engine());
    for (int64_t pause : canvas.sleeps) EXPECT_EQ(pause, kFrameIntervalMs - 15);
}

TEST_F(PreviewTest, HostWindowRunEndsWhenTheWindowIsDestroyed)
{
    canvas.script = { Shown(64, 64), Shown(64, 64), std::nullopt };
    AnimateHostWindow(canvas, store, Engine());
    EXPECT_EQ(canvas.draws, 1);

    FakeCanvas missing;
    missing.script = { std::nullopt };
    EXPECT_THROW(AnimateHostWindow(missing, store, Engine()), MvError);
}

// Both loops draw frames in the window's own pixels where it takes 32-bit
// ones, and leave the frame in blue, green, red bytes however they end.
TEST_F(PreviewTest, FramesAreInTheWindowsPixelsWhileALoopDraws)
{
    using Loop = void (*)(HostWindowCanvas&, PresetStore&, EngineState&);
    struct Case {
        const char* what;
        Loop loop;
        std::optional<PixelFormat> wordPixels;
    };
    const PixelFormat swapped { 0x0000FF, 0x00FF00, 0xFF0000 };
    const Case cases[] = {
        { "preview, word pixels", RunPreview, swapped },
        { "preview, no word pixels", RunPreview, std::nullopt },
        { "host window run, word pixels", AnimateHostWindow, swapped },
        { "host window run, no word pixels", AnimateHostWindow, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeCanvas window;
        window.script = { Shown(64, 64), Shown(64, 64), Shown(64, 64), Shown(64, 64), Shown(64, 64), std::nullopt };
        window.wordPixels = c.wordPixels;
        c.loop(window, store, Engine());
        ASSERT_GE(window.draws, 1);
        for (const auto& drawn : window.drawnPixels) EXPECT_EQ(drawn, c.wordPixels);
        EXPECT_FALSE(Engine().Frame.HasWordPixels());
    }
    // An error ends the loop too.
    FakeCanvas failing;
    failing.script = { Shown(64, 64) };
    failing.wordPixels = swapped;
    store.PresetList.push_back("Bad|1x");
    store.PresetIndex = BuiltInPresetCount;
    EXPECT_THROW(RunPreview(failing, store, Engine()), MvError);
    EXPECT_FALSE(Engine().Frame.HasWordPixels());
}

} // namespace
} // namespace mv
