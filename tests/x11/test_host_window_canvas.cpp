// The foreign-window canvas against a real X server (the display in
// DISPLAY): what it reports of a window that another program changes, and
// that a frame costs one round trip. Another connection plays the program
// that owns the window.
// gtest first: Xlib's macros (None, Bool, Status) clash with its names.
#include <gtest/gtest.h>

#include "platform/x11/host_window_canvas.h"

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
        IgnoreXErrors();   // as the program does: the window may vanish between two calls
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
        pollfd connection {ConnectionNumber(m_drawer), POLLIN, 0};
        for (int i = 0; i < 50 && XEventsQueued(m_drawer, QueuedAfterReading) == 0; ++i)
            ::poll(&connection, 1, 100);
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

// Unmapping a parent sends the window itself no event; the look at the end
// of the next frame finds it hidden.
TEST_F(HostWindowCanvasOnServer, SeesAHiddenAncestorAfterTheNextFrame)
{
    X11HostWindowCanvas canvas(m_drawer, m_window);
    const auto shown = canvas.QueryWindow();
    ASSERT_TRUE(shown.has_value() && shown->Viewable);
    XUnmapWindow(m_owner, m_parent);
    XSync(m_owner, False);
    DrawFrame(canvas, *shown);
    const auto after = canvas.QueryWindow();
    ASSERT_TRUE(after.has_value());
    EXPECT_FALSE(after->Viewable);
}

// A frame's requests and the look for the next frame reach the server
// together and are answered in the same wake-up of the server: after the
// first look, the question between two frames sends nothing, and nothing in
// a frame waits for a round trip of its own. (The display
// power is read once a second; Xvfb offers no DPMS, so after the first
// reading that sends nothing.)
TEST_F(HostWindowCanvasOnServer, AFrameIsOneTripToTheServer)
{
    X11HostWindowCanvas canvas(m_drawer, m_window);
    auto info = canvas.QueryWindow();
    ASSERT_TRUE(info.has_value());
    DrawFrame(canvas, *info);
    for (int frame = 0; frame < 5; ++frame) {
        const unsigned long sentBefore = NextRequest(m_drawer);
        const unsigned long answeredBefore = LastKnownRequestProcessed(m_drawer);
        info = canvas.QueryWindow();
        ASSERT_TRUE(info.has_value());
        EXPECT_EQ(info->Width, 200);
        EXPECT_EQ(NextRequest(m_drawer), sentBefore) << "frame " << frame << ": the question sent a request";
        DrawFrame(canvas, *info);
        EXPECT_EQ(LastKnownRequestProcessed(m_drawer), answeredBefore) << "frame " << frame << ": a call waited";
    }
}

} // namespace
} // namespace mv::x11
