// The tile upload against a real X server (the display in DISPLAY): through
// shared memory and through the connection, frames in three-byte pixels and
// in the screen's own, tiles of several sizes. What the server ends up
// drawing is read back and compared pixel by pixel.
// gtest first: Xlib's macros (None, Bool, Status) clash with its names.
#include <gtest/gtest.h>

#include "platform/x11/tile_painter.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace mv::x11 {
namespace {

class TilePainterOnServer : public ::testing::TestWithParam<UploadPath> {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        m_display = XOpenDisplay(nullptr);
        ASSERT_NE(m_display, nullptr);
        const int screen = DefaultScreen(m_display);
        m_visual = DefaultVisual(m_display, screen);
        m_depth = DefaultDepth(m_display, screen);
        m_target = XCreatePixmap(m_display, RootWindow(m_display, screen), kWidth, kHeight, static_cast<unsigned>(m_depth));
    }

    void TearDown() override
    {
        if (!m_display) return;
        XFreePixmap(m_display, m_target);
        XCloseDisplay(m_display);
    }

    std::unique_ptr<EngineState> Scene(int size, uint8_t shade)
    {
        auto e = std::make_unique<EngineState>();
        PrepareEngine(*e, 42 + size);
        e->Settings.ShadeMode = shade;
        e->Settings.ColourLevels = 8;
        e->Settings.BlobCount = 30;
        e->Settings.BlobRadius = 30;
        e->Settings.ImageSize = size;
        for (int i = 0; i < kPaletteSize; ++i) {
            e->Settings.PaletteRed[i] = static_cast<uint8_t>(20 + 29 * i);
            e->Settings.PaletteGreen[i] = static_cast<uint8_t>(250 - 27 * i);
            e->Settings.PaletteBlue[i] = static_cast<uint8_t>(13 * i * i);
        }
        InitScene(*e);
        return e;
    }

    // Every pixel of the target must be the tile's pixel at (x mod w, y mod h),
    // in the screen's format.
    void ExpectTiledFrame(const FrameImage& bytes, const std::string& what)
    {
        XImage* image = XGetImage(m_display, m_target, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        ASSERT_NE(image, nullptr);
        const PixelFormat screen { static_cast<uint32_t>(m_visual->red_mask), static_cast<uint32_t>(m_visual->green_mask),
            static_cast<uint32_t>(m_visual->blue_mask) };
        int wrong = 0;
        for (int y = 0; y < kHeight && wrong < 5; ++y)
            for (int x = 0; x < kWidth && wrong < 5; ++x) {
                const uint8_t* bgr = bytes.Row(y % bytes.Height()) + 3 * (x % bytes.Width());
                const unsigned long expected = PackPixel(screen, bgr[2], bgr[1], bgr[0]);
                const unsigned long seen = XGetPixel(image, x, y);
                if (seen != expected) {
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << std::hex << seen << ", not " << expected;
                    ++wrong;
                }
            }
        XDestroyImage(image);
    }

    static constexpr int kWidth = 700;
    static constexpr int kHeight = 430;
    Display* m_display = nullptr;
    Visual* m_visual = nullptr;
    int m_depth = 0;
    Pixmap m_target = 0;
};

TEST_P(TilePainterOnServer, DrawsTheFrameTiledInEitherPixelLayout)
{
    TilePainter painter(m_display, m_target, m_visual, m_depth, GetParam());
    // Xvfb offers shared memory to local clients; the plain path never uses it.
    EXPECT_EQ(painter.UsesSharedMemory(), GetParam() == UploadPath::SharedMemoryWhereOffered);
    ASSERT_TRUE(painter.WordFormat().has_value()) << "a 24-bit TrueColor screen takes 32-bit pixels";
    EXPECT_EQ(TilePainter::WordFormatFor(m_display, m_visual, m_depth), painter.WordFormat())
        << "known before any painter is made, whichever way it uploads";
    const uint8_t shades[] = { ShadeFlat, ShadeSoft, ShadeGoo };
    int round = 0;
    for (const int size : { 97, 320, 40 }) {
        auto bytes = Scene(size, shades[round % 3]);
        auto words = Scene(size, shades[round++ % 3]);
        words->Frame.UseWordPixels(*painter.WordFormat());
        for (int frame = 0; frame < 2; ++frame) {
            RenderFrame(*bytes);
            RenderFrame(*words);
            painter.Upload(bytes->Frame);
            painter.DrawTiled(kWidth, kHeight);
            ExpectTiledFrame(bytes->Frame, "three-byte frame, tile " + std::to_string(size));
            painter.Upload(words->Frame);
            painter.DrawTiled(kWidth, kHeight);
            ExpectTiledFrame(bytes->Frame, "frame in the screen's pixels, tile " + std::to_string(size));
        }
    }
}

// A frame in 32-bit pixels of another layout than the screen's is converted.
TEST_P(TilePainterOnServer, ConvertsWordsOfAnotherLayout)
{
    TilePainter painter(m_display, m_target, m_visual, m_depth, GetParam());
    auto bytes = Scene(64, ShadeSoft);
    auto words = Scene(64, ShadeSoft);
    words->Frame.UseWordPixels(PixelFormat { 0x0000FF, 0x00FF00, 0xFF0000 });
    RenderFrame(*bytes);
    RenderFrame(*words);
    painter.Upload(words->Frame);
    painter.DrawTiled(kWidth, kHeight);
    ExpectTiledFrame(bytes->Frame, "red and blue swapped");
}

// The shared segment is written again only once the server has read it. The
// put's completion event comes back with the frame unasked, and the next
// upload is then the put alone, without a round trip of its own (which
// would wake the server a second time per frame).
TEST_P(TilePainterOnServer, LearnsThatThePutIsDoneWithoutARoundTripOfItsOwn)
{
    TilePainter painter(m_display, m_target, m_visual, m_depth, GetParam());
    auto scene = Scene(64, ShadeSoft);
    for (int frame = 0; frame < 3; ++frame) {
        RenderFrame(*scene);
        const unsigned long put = NextRequest(m_display);
        painter.Upload(scene->Frame);
        // (The first upload also makes the pixmap the tile goes into.)
        if (frame > 0) {
            EXPECT_EQ(NextRequest(m_display) - put, 1u) << "frame " << frame << ": the upload is the put alone";
        }
        painter.DrawTiled(kWidth, kHeight);
        XFlush(m_display);
        if (!painter.UsesSharedMemory()) continue;
        // What the server sends back without being asked (a few seconds at
        // most): the put's completion event.
        const int completion = XShmGetEventBase(m_display) + ShmCompletion;
        XEvent event {};
        pollfd connection { ConnectionNumber(m_display), POLLIN, 0 };
        bool done = false;
        for (int i = 0; i < 50 && !done; ++i) {
            done = XCheckTypedEvent(m_display, completion, &event);
            if (!done) ::poll(&connection, 1, 100);
        }
        EXPECT_TRUE(done) << "frame " << frame << ": no word that the put is done";
    }
    ExpectTiledFrame(scene->Frame, "the last of the frames");
}

INSTANTIATE_TEST_SUITE_P(UploadPaths, TilePainterOnServer,
    ::testing::Values(UploadPath::SharedMemoryWhereOffered, UploadPath::Plain),
    [](const ::testing::TestParamInfo<UploadPath>& path) { return path.param == UploadPath::Plain ? "Plain" : "SharedMemory"; });

} // namespace
} // namespace mv::x11
