// Where the idle watcher hears of the session: the desktop's D-Bus services
// (GNOME's idle monitor, its lock screen, the session manager's inhibitors),
// a Wayland compositor's idle protocol, or the X server's screen-saver
// extension. Each is one connection with a descriptor that the watcher's
// loop waits on.
#pragma once

#include "saver/idle_watch.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace mv::idle {

// A connection that tells of idle periods (and, for the session bus, of the
// lock screen).
class EventSource {
public:
    virtual ~EventSource() = default;

    // The descriptor to wait on, and for what (poll's events).
    virtual int Fd() const = 0;
    virtual short PollEvents() const { return 0x001; } // POLLIN
    // The longest wait before Dispatch must be called even without input,
    // in milliseconds; -1 for none.
    virtual int TimeoutMs() const { return -1; }
    // Sends what is queued before the wait.
    virtual void Flush() { }
    // Handles what arrived, appending what it means. False when the
    // connection is lost: Lost() then says so for the user.
    virtual bool Dispatch(std::vector<IdleEvent>& events) = 0;
    virtual std::string Lost() const = 0;
};

// The user's session bus (sd-bus).
class SessionBus : public EventSource {
public:
    // Null, with why in `why`, when there is no session bus.
    static std::unique_ptr<SessionBus> Open(std::string& why);

    // Asks GNOME's compositor for a watch of idleMs of idle time. False when
    // no org.gnome.Mutter.IdleMonitor is on the bus.
    virtual bool WatchMutterIdleTime(uint64_t idleMs) = 0;
    // Follows the desktop's lock screen (org.gnome.ScreenSaver, or
    // org.freedesktop.ScreenSaver as KDE Plasma offers it); true when it is
    // up now.
    virtual bool FollowLockScreen() = 0;
    // Whether the session manager has an idle inhibitor (a video playing, a
    // presentation); false without a session manager.
    virtual bool IdleInhibited() = 0;
};

// A Wayland compositor's idle notifications (ext-idle-notify-v1, else
// org_kde_kwin_idle). Null, with why, when there is no compositor or it
// offers neither.
std::unique_ptr<EventSource> OpenWaylandIdle(uint32_t idleMs, std::string& name, std::string& why);

// The X server's MIT-SCREEN-SAVER idle time. Null, with why, when there is
// no X display or it lacks the extension.
std::unique_ptr<EventSource> OpenX11Idle(uint32_t idleMs, std::string& name, std::string& why);

} // namespace mv::idle
