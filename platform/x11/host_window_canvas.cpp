// Drawing into a foreign window (see host_window_canvas.h).
#include "platform/x11/host_window_canvas.h"

#include "platform/x11/display_power.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>

namespace mv::x11 {

namespace {

volatile std::sig_atomic_t g_stopRequested = 0;

void RequestStop(int)
{
    g_stopRequested = 1;
}

int CountError(Display*, XErrorEvent*)
{
    return 0;
}

} // namespace

void IgnoreXErrors()
{
    XSetErrorHandler(CountError);
}

void X11HostWindowCanvas::StopOnTerminationSignals()
{
    struct sigaction action { };
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0; // no SA_RESTART: a signal wakes a sleep at once
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

X11HostWindowCanvas::X11HostWindowCanvas(Display* display, Window window)
    : m_display(display)
    , m_window(window)
{
}

// The window's state is read once and then followed through the events it
// reports (resize, map, unmap, destroy), each of which makes the next
// question read it again; a change it does not report (an ancestor unmapped)
// is caught by a read once a second, and drawing into a hidden window
// meanwhile harms nothing. A read on every frame was a round trip of its
// own, which woke the X server a second time per frame.
std::optional<HostWindowInfo> X11HostWindowCanvas::QueryWindow()
{
    TakeEvents();
    if (!m_known || NowMs() >= m_nextLookMs) ReadWindow();
    if (!m_known->Exists) return std::nullopt;
    if (!m_watching) {
        // Map, unmap, resize and destroy wake WaitForWindowChange.
        XSelectInput(m_display, m_window, StructureNotifyMask | VisibilityChangeMask);
        m_watching = true;
    }
    return HostWindowInfo { m_known->Viewable, m_known->Width, m_known->Height, m_fullyCovered, DisplayDark() };
}

void X11HostWindowCanvas::ReadWindow()
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(m_display, m_window, &attributes))
        m_known = WindowState {};
    else
        m_known = WindowState { true, attributes.map_state == IsViewable, attributes.width, attributes.height };
    m_nextLookMs = NowMs() + 1000;
}

// Only the window's visibility is kept; any event about the window makes
// the next question ask the server again.
void X11HostWindowCanvas::TakeEvents()
{
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.xany.window != m_window) continue; // the tile's put completions, say
        m_known.reset();
        if (event.type == VisibilityNotify)
            m_fullyCovered = event.xvisibility.state == VisibilityFullyObscured;
        else if (event.type == UnmapNotify)
            m_fullyCovered = false; // a mapped window reports its visibility anew
    }
}

// The power is read once a second at most: the loop asks on every tick.
bool X11HostWindowCanvas::DisplayDark()
{
    const int64_t now = NowMs();
    if (now >= m_nextPowerReadingMs) {
        m_displayDark = DisplayIsDark(ReadDisplayPower(m_display));
        m_nextPowerReadingMs = now + 1000;
    }
    return m_displayDark;
}

void X11HostWindowCanvas::WaitForWindowChange(int timeoutMs)
{
    m_known.reset(); // whatever wakes the wait, the next question asks the server
    XFlush(m_display);
    if (XPending(m_display) > 0 || g_stopRequested) return;
    pollfd connection { ConnectionNumber(m_display), POLLIN, 0 };
    ::poll(&connection, 1, timeoutMs);
}

bool X11HostWindowCanvas::EnsurePainter()
{
    if (m_painter) return true;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(m_display, m_window, &attributes)) return false;
    m_painter = std::make_unique<TilePainter>(m_display, m_window, attributes.visual, attributes.depth);
    return true;
}

std::optional<PixelFormat> X11HostWindowCanvas::WordPixels()
{
    if (!EnsurePainter()) return std::nullopt;
    return m_painter->WordFormat();
}

void X11HostWindowCanvas::FillBlack(int32_t width, int32_t height)
{
    if (!EnsurePainter()) return;
    m_painter->FillBlack(width, height);
    XFlush(m_display);
}

void X11HostWindowCanvas::DrawTiled(const FrameImage& frame, int32_t width, int32_t height)
{
    if (!EnsurePainter()) return;
    m_painter->Upload(frame);
    m_painter->DrawTiled(width, height);
    XFlush(m_display);
}

int64_t X11HostWindowCanvas::NowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void X11HostWindowCanvas::SleepUntil(int64_t deadlineMs)
{
    timespec deadline {};
    deadline.tv_sec = deadlineMs / 1000;
    deadline.tv_nsec = (deadlineMs % 1000) * 1000000;
    while (!g_stopRequested && clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) { }
}

bool X11HostWindowCanvas::StopRequested()
{
    return g_stopRequested != 0;
}

} // namespace mv::x11
