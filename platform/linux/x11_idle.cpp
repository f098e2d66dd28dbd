// The X server's idle time, from the MIT-SCREEN-SAVER extension: the time
// since the last input, read when it can first have reached the idle time
// (a wake-up timed to the moment, not a fixed poll). Once idle, the server
// tells nothing of the next input, so the watcher then reads once a second
// to see the user come back.
#include "platform/linux/idle_sources.h"

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstdlib>

namespace mv::idle {

namespace {

constexpr int kWhileIdleMs = 1000;

[[noreturn]] int EndOnLostServer(Display* display)
{
    std::fprintf(stderr, "mirvane: lost the connection to the X server %s\n", DisplayString(display));
    std::fflush(stderr);
    std::_Exit(1);
}

class X11Idle : public EventSource {
public:
    X11Idle(Display* display, uint32_t idleMs)
        : m_display(display)
        , m_idleMs(idleMs)
        , m_info(XScreenSaverAllocInfo())
    {
        Read();
    }
    ~X11Idle() override
    {
        XFree(m_info);
        XCloseDisplay(m_display);
    }

    int Fd() const override { return ConnectionNumber(m_display); }
    int TimeoutMs() const override
    {
        if (m_idle) return kWhileIdleMs;
        // A few milliseconds late rather than early, so one wake-up does.
        return m_lastIdleMs >= m_idleMs ? 0 : static_cast<int>(m_idleMs - m_lastIdleMs) + 5;
    }
    void Flush() override { XFlush(m_display); }
    bool Dispatch(std::vector<IdleEvent>& events) override
    {
        // Events are not asked for; this reads what the server sent (and
        // meets a closed connection through the I/O error handler).
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
        }
        const unsigned long before = m_lastIdleMs;
        Read();
        if (!m_idle && m_lastIdleMs >= m_idleMs) {
            m_idle = true;
            events.push_back(IdleEvent::Idle);
        } else if (m_idle && (m_lastIdleMs < m_idleMs || m_lastIdleMs < before)) {
            m_idle = false;
            events.push_back(IdleEvent::Active);
        }
        return true;
    }
    std::string Lost() const override { return "lost the connection to the X server"; }

private:
    void Read()
    {
        XScreenSaverQueryInfo(m_display, DefaultRootWindow(m_display), m_info);
        m_lastIdleMs = m_info->idle;
    }

    Display* m_display;
    unsigned long m_idleMs;
    XScreenSaverInfo* m_info;
    unsigned long m_lastIdleMs = 0;
    bool m_idle = false;
};

} // namespace

std::unique_ptr<EventSource> OpenX11Idle(uint32_t idleMs, std::string& name, std::string& why)
{
    const char* displayName = std::getenv("DISPLAY");
    if (!displayName || !*displayName) {
        why = "DISPLAY is not set";
        return nullptr;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        why = std::string("cannot open display ") + displayName;
        return nullptr;
    }
    int eventBase = 0;
    int errorBase = 0;
    if (!XScreenSaverQueryExtension(display, &eventBase, &errorBase)) {
        why = std::string("the X server ") + displayName + " offers no MIT-SCREEN-SAVER extension";
        XCloseDisplay(display);
        return nullptr;
    }
    XSetIOErrorHandler(EndOnLostServer);
    name = std::string("the X server ") + displayName + "'s MIT-SCREEN-SAVER extension";
    return std::make_unique<X11Idle>(display, idleMs);
}

} // namespace mv::idle
