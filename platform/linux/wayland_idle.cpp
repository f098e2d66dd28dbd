// A Wayland compositor's idle notifications: ext-idle-notify-v1 where the
// compositor offers it (KWin, newer wlroots), else KDE's org_kde_kwin_idle
// (which sway 1.7 and older wlroots compositors offer).
#include "platform/linux/idle_sources.h"

#include "ext-idle-notify-client.h"
#include "kde-idle-client.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace mv::idle {

namespace {

// Turns a compositor's idle and resumed events into IdleEvent values for the caller of Dispatch.
// Start connects, lets Global collect the seat and the idle managers during a first round trip,
// and then asks one manager for a notification on that seat. From then on the callbacks run inside
// Dispatch, which lends them the caller's list through m_events, and Push appends to it. Start
// must have succeeded before Fd, Flush or Dispatch is used, since they need m_display.
class WaylandIdle : public EventSource {
public:
    // Start can stop half way, so each pointer is tested. The display goes last because the other
    // objects belong to its connection and may not be destroyed after it.
    ~WaylandIdle() override
    {
        if (m_notification) ext_idle_notification_v1_destroy(m_notification);
        if (m_kdeTimeout) org_kde_kwin_idle_timeout_release(m_kdeTimeout);
        if (m_notifier) ext_idle_notifier_v1_destroy(m_notifier);
        if (m_kdeIdle) org_kde_kwin_idle_destroy(m_kdeIdle);
        // The seat is bound at version 1, which has no release request yet, so only the client's
        // side is destroyed.
        if (m_seat) wl_seat_destroy(m_seat);
        if (m_registry) wl_registry_destroy(m_registry);
        if (m_display) wl_display_disconnect(m_display);
    }

    // Connects and asks for the notifications; the name of the protocol used,
    // or empty with why.
    std::string Start(uint32_t idleMs, std::string& why);

    int Fd() const override { return wl_display_get_fd(m_display); }
    void Flush() override { wl_display_flush(m_display); }
    bool Dispatch(std::vector<IdleEvent>& events) override
    {
        m_events = &events;
        // Blocks when no event is queued and the socket has nothing to read, so it is best called
        // once Fd is readable. A negative result means the connection has failed.
        const bool ok = wl_display_dispatch(m_display) >= 0;
        // Cleared so that no pointer to the caller's list outlives the call.
        m_events = nullptr;
        return ok;
    }
    std::string Lost() const override { return "lost the connection to the Wayland compositor"; }

private:
    static void Global(void* self, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void GlobalRemove(void*, wl_registry*, uint32_t) { }
    static void Idled(void* self, ext_idle_notification_v1*) { static_cast<WaylandIdle*>(self)->Push(IdleEvent::Idle); }
    static void Resumed(void* self, ext_idle_notification_v1*) { static_cast<WaylandIdle*>(self)->Push(IdleEvent::Active); }
    static void KdeIdle(void* self, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdle*>(self)->Push(IdleEvent::Idle); }
    static void KdeResumed(void* self, org_kde_kwin_idle_timeout*) { static_cast<WaylandIdle*>(self)->Push(IdleEvent::Active); }
    void Push(IdleEvent event)
    {
        // No list is set while Start makes its round trips, so an event that arrives then is
        // dropped.
        if (m_events) m_events->push_back(event);
    }

    // libwayland keeps the pointer to a listener and does not copy it, so these must live as long
    // as the objects; the functions stand in the order of the protocol's events.
    static constexpr wl_registry_listener kRegistryListener = { Global, GlobalRemove };
    static constexpr ext_idle_notification_v1_listener kNotificationListener = { Idled, Resumed };
    static constexpr org_kde_kwin_idle_timeout_listener kKdeTimeoutListener = { KdeIdle, KdeResumed };

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    ext_idle_notifier_v1* m_notifier = nullptr;
    org_kde_kwin_idle* m_kdeIdle = nullptr;
    ext_idle_notification_v1* m_notification = nullptr;
    org_kde_kwin_idle_timeout* m_kdeTimeout = nullptr;
    std::vector<IdleEvent>* m_events = nullptr;
};

// Called once for each object the compositor announces. Version 1 is bound throughout, which every
// compositor that offers the interface supports.
void WaylandIdle::Global(void* self, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto& idle = *static_cast<WaylandIdle*>(self);
    // The first seat: idle time is the seat's, and a desktop has one.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !idle.m_seat)
        idle.m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, ext_idle_notifier_v1_interface.name) == 0)
        idle.m_notifier
            = static_cast<ext_idle_notifier_v1*>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    else if (std::strcmp(interface, org_kde_kwin_idle_interface.name) == 0)
        idle.m_kdeIdle = static_cast<org_kde_kwin_idle*>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
}

std::string WaylandIdle::Start(uint32_t idleMs, std::string& why)
{
    const char* socketName = std::getenv("WAYLAND_DISPLAY");
    const std::string compositor
        = socketName && *socketName ? std::string("the Wayland compositor ") + socketName : "the Wayland compositor";
    // With nullptr the library picks the socket itself, WAYLAND_SOCKET before WAYLAND_DISPLAY; the
    // name read above serves the messages only.
    m_display = wl_display_connect(nullptr);
    if (!m_display) {
        why = "cannot connect to " + compositor;
        return {};
    }
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &kRegistryListener, this);
    // Returns after the compositor has answered everything sent so far, so Global has seen the
    // whole list of objects and a null member now means not offered.
    if (wl_display_roundtrip(m_display) < 0) {
        why = "lost the connection to " + compositor;
        return {};
    }
    if (!m_seat) {
        why = compositor + " offers no seat";
        return {};
    }
    std::string used;
    // The standard protocol wins when both are there. Note that the two requests take the seat and
    // the time in opposite order.
    if (m_notifier) {
        m_notification = ext_idle_notifier_v1_get_idle_notification(m_notifier, idleMs, m_seat);
        ext_idle_notification_v1_add_listener(m_notification, &kNotificationListener, this);
        used = "ext-idle-notify-v1";
    } else if (m_kdeIdle) {
        m_kdeTimeout = org_kde_kwin_idle_get_idle_timeout(m_kdeIdle, m_seat, idleMs);
        org_kde_kwin_idle_timeout_add_listener(m_kdeTimeout, &kKdeTimeoutListener, this);
        used = "org_kde_kwin_idle";
    } else {
        why = compositor + " offers neither ext-idle-notify-v1 nor org_kde_kwin_idle";
        return {};
    }
    // Sends the request and waits for the answer, so a connection that fails over it is reported
    // here and not at the first Dispatch.
    if (wl_display_roundtrip(m_display) < 0) {
        why = "lost the connection to " + compositor;
        return {};
    }
    // With WAYLAND_DISPLAY set to wayland-0 this gives "the Wayland compositor wayland-0's
    // ext-idle-notify-v1".
    return compositor + "'s " + used;
}

} // namespace

std::unique_ptr<EventSource> OpenWaylandIdle(uint32_t idleMs, std::string& name, std::string& why)
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    const char* socket = std::getenv("WAYLAND_SOCKET");
    // Checked first because wl_display_connect would otherwise try the default socket wayland-0.
    if (!(display && *display) && !(socket && *socket)) {
        why = "WAYLAND_DISPLAY is not set";
        return nullptr;
    }
    auto idle = std::make_unique<WaylandIdle>();
    name = idle->Start(idleMs, why);
    // An empty name is Start's sign of failure; why is already filled, and the destructor frees
    // whatever was opened.
    if (name.empty()) return nullptr;
    return idle;
}

} // namespace mv::idle
