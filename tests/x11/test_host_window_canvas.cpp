// The foreign-window canvas against a real X server (the display in
// DISPLAY): what it reports of a window that another program changes, and
// that a frame costs one round trip. Another connection plays the program
// that owns the window.
// gtest first: Xlib's macros (None, Bool, Status) clash with its names.
#include <gtest/gtest.h>

#include "platform/x11/host_window_canvas.h"

#include <X11/extensions/XShm.h>

#include <poll.h>

#include <cstdlib>
#include <memory>

namespace mv::x11 {
namespace {

class HostWindowCanvasOnServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs an X display";
        m_owner = XOpenDisplay(nullptr);
        m_drawer = XOpenDisplay(nullptr);
        ASSERT_NE(m_owner, nullptr);
        ASSERT_NE(m_drawer, nullptr);
        IgnoreXErrors(); // as the program does: the window may vanish between two calls
        const Window root = DefaultRootWindow(m_owner);
        m_parent = XCreateSimpleWindow(m_owner, root, 0, 0, 400, 300, 0, 0, 0);
        m_window = XCreateSimpleWindow(m_owner, m_parent, 0, 0, 200, 150, 0, 0, 0);
        XMapWindow(m_owner, m_window);
        XMapWindow(m_owner, m_parent);
        XSync(m_owner, False);
        m_engine = std::make_unique<EngineState>();
        PrepareEngine(*m_engine, 7);
        m_engine->Settings.ImageSize = 64;
        InitScene(*m_engine);
        RenderFrame(*m_engine);
    }

    void TearDown() override
    {
        XSetErrorHandler(nullptr);
        if (m_drawer) XCloseDisplay(m_drawer);
        if (m_owner) XCloseDisplay(m_owner);
    }

    // What the owner did reaches the drawer's connection as events; waits
    // (a few seconds at most) until some are there, without taking them.
    void WaitForEvents()
    {
        XSync(m_owner, False);
        pollfd connection { ConnectionNumber(m_drawer), POLLIN, 0 };
        for (int i = 0; i < 50 && XEventsQueued(m_drawer, QueuedAfterReading) == 0; ++i) ::poll(&connection, 1, 100);
        ASSERT_GT(XEventsQueued(m_drawer, QueuedAlready), 0) << "no event reached the drawing connection";
    }

    void DrawFrame(X11HostWindowCanvas& canvas, const HostWindowInfo& info)
    {
        canvas.DrawTiled(m_engine->Frame, info.Width, info.Height);
    }

    Display* m_owner = nullptr;
    Display* m_drawer = nullptr;
    Window m_parent = 0;
    Window m_window = 0;
    std::unique_ptr<EngineState> m_engine;
};

// Between frames the canvas answers from the look that ended the last frame,
// so each change the window reports must make it look again.
TEST_F(HostWindowCanvasOnServer, SeesTheChangesTheWindowReportsBeforeTheNextFrame)
{
    X11HostWindowCanvas canvas(m_drawer, m_window);
    auto info = canvas.QueryWindow();
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->Viewable);
    EXPECT_EQ(info->Width, 200);
    DrawFrame(canvas, *info);

    XResizeWindow(m_owner, m_window, 320, 240);
    WaitForEvents();
    info = canvas.QueryWindow();
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->Width, 320) << "a resize";
    EXPECT_EQ(info->Height, 240) << "a resize";
    DrawFrame(canvas, *info);

    XUnmapWindow(m_owner, m_window);
    WaitForEvents();
    info = canvas.QueryWindow();
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->Viewable) << "an unmap";
    DrawFrame(canvas, *info);

    XMapWindow(m_owner, m_window);
    WaitForEvents();
    info = canvas.QueryWindow();
    ASSERT_TRUE(info.has_value());
    EXPECT_TRUE(info->Viewable) << "a map";
    DrawFrame(canvas, *info);

    XDestroyWindow(m_owner, m_window);
    WaitForEvents();
    EXPECT_FALSE(canvas.QueryWindow().has_value()) << "a destroyed window";
}

// Unmapping a parent sends the window itself no event; the read once a
// second finds it hidden all the same.
TEST_F(HostWindowCanvasOnServer, SeesAHiddenAncestorWithinASecondOrSo)
{
    X11HostWindowCanvas canvas(m_drawer, m_window);
    auto info = canvas.QueryWindow();
    ASSERT_TRUE(info.has_value() && info->Viewable);
    XUnmapWindow(m_owner, m_parent);
    XSync(m_owner, False);
    for (int frame = 0; frame < 100 && info && info->Viewable; ++frame) {
        DrawFrame(canvas, *info);
        ::poll(nullptr, 0, 40); // the saver's frame interval
        info = canvas.QueryWindow();
    }
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->Viewable) << "still viewable after 100 frames";
}

// Between the reads, a frame is the put and the fill: the question before a
// frame sends nothing, and the frame waits for no round trip. Over
// the frames below at most one read per second started may come on top.
// (The display power is read once a second too; Xvfb offers no DPMS, so
// after the first reading that sends nothing.)
TEST_F(HostWindowCanvasOnServer, AFrameIsOneTripToTheServer)
{
    X11HostWindowCanvas canvas(m_drawer, m_window);
    auto info = canvas.QueryWindow();
    ASSERT_TRUE(info.has_value());
    DrawFrame(canvas, *info);
    const int64_t start = canvas.NowMs();
    int questionsThatAsked = 0;
    constexpr int kFrames = 10;
    const int completion = XShmGetEventBase(m_drawer) + ShmCompletion;
    for (int frame = 0; frame < kFrames; ++frame) {
        // The saver's next frame comes 40 ms later, by when the server has
        // long said that the last put is done; here that word is awaited.
        XEvent event {};
        pollfd connection { ConnectionNumber(m_drawer), POLLIN, 0 };
        bool done = false;
        for (int i = 0; i < 50 && !done; ++i) {
            done = XCheckTypedEvent(m_drawer, completion, &event);
            if (!done) ::poll(&connection, 1, 100);
        }
        ASSERT_TRUE(done) << "frame " << frame << ": no word that the last put is done";
        const unsigned long sentBefore = NextRequest(m_drawer);
        info = canvas.QueryWindow();
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->Width, 200);
        if (NextRequest(m_drawer) != sentBefore) ++questionsThatAsked;
        const unsigned long drawn = NextRequest(m_drawer);
        DrawFrame(canvas, *info);
        // A round trip needs a request of its own; the put and the fill have no answer.
        EXPECT_EQ(NextRequest(m_drawer) - drawn, 2u) << "frame " << frame << ": the put and the fill alone";
    }
    const int64_t secondsStarted = (canvas.NowMs() - start) / 1000 + 1;
    EXPECT_LE(questionsThatAsked, secondsStarted);
}

} // namespace
} // namespace mv::x11
