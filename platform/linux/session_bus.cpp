// The session bus through sd-bus: GNOME's idle monitor, its lock screen and
// the session manager's inhibitors.
#include "platform/linux/idle_sources.h"

#include <systemd/sd-bus.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <poll.h>

namespace mv::idle {

namespace {

// Turns D-Bus signals into idle and lock events over one sd-bus connection. WatchMutterIdleTime
// and FollowLockScreen register signal matches and read the starting state with blocking calls;
// the handlers then run inside Dispatch, which points m_events at the caller's list for that time.
// OnMutterGone leaves its text in m_lost, and Dispatch then reports the connection as lost.
// IdleInhibited stands apart: it asks the session manager afresh at each call and keeps no state.
constexpr const char* kMutterIdleName = "org.gnome.Mutter.IdleMonitor";
constexpr const char* kMutterIdlePath = "/org/gnome/Mutter/IdleMonitor/Core";
// The lock screens that say when they are up: GNOME Shell's, and the
// freedesktop.org interface that KDE Plasma's (and Xfce's) answer.
struct LockScreenService {
    // Serves both as the bus name to call and as the interface name, in calls and in signals, so
    // the two must be equal for an entry added here.
    const char* Name;
    const char* Path;
};
constexpr LockScreenService kLockScreens[] = {
    { "org.gnome.ScreenSaver", "/org/gnome/ScreenSaver" },
    { "org.freedesktop.ScreenSaver", "/ScreenSaver" },
};
constexpr const char* kSessionManagerName = "org.gnome.SessionManager";
// GSM_INHIBITOR_FLAG_IDLE: "do not treat the session as idle".
constexpr uint32_t kInhibitIdle = 8;
// Questions to services that hang must not hold up the watcher for long.
constexpr uint64_t kCallTimeoutUs = 2'000'000;

class SdBusSession : public SessionBus {
public:
    // Takes over the caller's reference to the bus; the destructor releases it.
    explicit SdBusSession(sd_bus* bus)
        : m_bus(bus)
    {
        sd_bus_set_method_call_timeout(m_bus, kCallTimeoutUs);
    }
    ~SdBusSession() override
    {
        // The slots go before the connection, because their handlers carry a pointer to this
        // object.
        for (sd_bus_slot* slot : m_slots) sd_bus_slot_unref(slot);
        sd_bus_flush_close_unref(m_bus);
    }

    int Fd() const override { return sd_bus_get_fd(m_bus); }
    short PollEvents() const override
    {
        const int events = sd_bus_get_events(m_bus);
        // If sd-bus cannot say what it waits for, input is still watched, so that Dispatch gets to
        // run and notice a broken connection.
        return static_cast<short>(events < 0 ? POLLIN : events);
    }
    int TimeoutMs() const override
    {
        uint64_t until = 0;
        // The value is a point in time on the monotonic clock, not a duration. When messages were
        // read and queued during a blocking call it is 0, which gives a wait of 0 below, so they
        // are handled without waiting for new input.
        if (sd_bus_get_timeout(m_bus, &until) <= 0 || until == UINT64_MAX) return -1;
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        const uint64_t nowUs = static_cast<uint64_t>(now.tv_sec) * 1'000'000 + static_cast<uint64_t>(now.tv_nsec) / 1000;
        // Rounds up, so that poll does not wake just before the deadline: 1500 microseconds left
        // give (1500 + 999) / 1000 = 2 ms.
        return until <= nowUs ? 0 : static_cast<int>((until - nowUs + 999) / 1000);
    }
    void Flush() override { sd_bus_flush(m_bus); }

    bool Dispatch(std::vector<IdleEvent>& events) override
    {
        m_events = &events;
        int result = 0;
        // One call handles at most one message, so this repeats until sd-bus has nothing left to
        // do.
        while ((result = sd_bus_process(m_bus, nullptr)) > 0) { }
        m_events = nullptr;
        if (result < 0 || !sd_bus_is_open(m_bus)) {
            m_lost = "lost the connection to the session bus";
            return false;
        }
        // A handler may have set m_lost during the loop above. It is never cleared, so later calls
        // fail as well.
        return m_lost.empty();
    }
    std::string Lost() const override { return m_lost; }

    bool WatchMutterIdleTime(uint64_t idleMs) override;
    bool FollowLockScreen() override;
    bool IdleInhibited() override;

private:
    bool HasOwner(const char* name);
    void AddMatch(const char* rule, sd_bus_message_handler_t handler);
    void Push(IdleEvent event)
    {
        // Outside Dispatch there is no list to append to, and the event is dropped.
        if (m_events) m_events->push_back(event);
    }

    static int OnWatchFired(sd_bus_message* message, void* self, sd_bus_error*);
    static int OnMutterGone(sd_bus_message* message, void* self, sd_bus_error*);
    static int OnLockChanged(sd_bus_message* message, void* self, sd_bus_error*);
    // Either lock screen being up counts; each says Locked and Unlocked
    // once, as the state of the two together changes.
    void SetLockUp(size_t service, bool up);

    sd_bus* m_bus;
    std::vector<sd_bus_slot*> m_slots;
    std::vector<IdleEvent>* m_events = nullptr;
    std::string m_lost;
    // Ids handed out by the compositor; 0 means no watch.
    uint32_t m_idleWatch = 0;
    uint32_t m_activeWatch = 0;
    // Indexed like kLockScreens.
    bool m_lockUp[std::size(kLockScreens)] = {};
};

// Asking the bus daemon does not start the service, whereas a call to the name itself could. A
// failed question counts as no owner.
bool SdBusSession::HasOwner(const char* name)
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    int has = 0;
    if (sd_bus_call_method(m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "NameHasOwner", &error,
            &reply, "s", name)
        >= 0)
        sd_bus_message_read(reply, "b", &has);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return has != 0;
}

void SdBusSession::AddMatch(const char* rule, sd_bus_message_handler_t handler)
{
    sd_bus_slot* slot = nullptr;
    // The slot keeps the match alive, so it is stored until the destructor runs.
    if (sd_bus_add_match(m_bus, &slot, rule, handler, this) >= 0) m_slots.push_back(slot);
}

bool SdBusSession::WatchMutterIdleTime(uint64_t idleMs)
{
    if (!HasOwner(kMutterIdleName)) return false;
    // Watches belong to this connection, and the compositor sends their
    // signal to it alone; the idle watch fires every time the idle time
    // passes idleMs, the active watch once, at the next input.
    AddMatch("type='signal',interface='org.gnome.Mutter.IdleMonitor',member='WatchFired'", OnWatchFired);
    // Both matches are in place before the watch is requested, so a signal sent right after the
    // reply is not missed. It is handled in a later Dispatch, when m_idleWatch is already set.
    AddMatch("type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged',"
             "arg0='org.gnome.Mutter.IdleMonitor'",
        OnMutterGone);
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    const int result = sd_bus_call_method(
        m_bus, kMutterIdleName, kMutterIdlePath, kMutterIdleName, "AddIdleWatch", &error, &reply, "t", idleMs);
    if (result >= 0) sd_bus_message_read(reply, "u", &m_idleWatch);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return result >= 0 && m_idleWatch != 0;
}

int SdBusSession::OnWatchFired(sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& session = *static_cast<SdBusSession*>(self);
    uint32_t id = 0;
    // Id 0 is refused because it would equal a watch field that is not set.
    if (sd_bus_message_read(message, "u", &id) < 0 || id == 0) return 0;
    // With idle watch 5, a signal for 5 pushes Idle and requests an active watch, say 6; a signal
    // for 6 pushes Active and clears that id. Watch 5 stays in place for the next idle period.
    if (id == session.m_idleWatch) {
        session.Push(IdleEvent::Idle);
        // One-shot: tells of the next input.
        sd_bus_message* reply = nullptr;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        session.m_activeWatch = 0;
        if (sd_bus_call_method(
                session.m_bus, kMutterIdleName, kMutterIdlePath, kMutterIdleName, "AddUserActiveWatch", &error, &reply, "")
            >= 0)
            sd_bus_message_read(reply, "u", &session.m_activeWatch);
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
    } else if (id == session.m_activeWatch) {
        session.m_activeWatch = 0;
        session.Push(IdleEvent::Active);
    }
    return 0;
}

int SdBusSession::OnMutterGone(sd_bus_message* message, void* self, sd_bus_error*)
{
    auto& session = *static_cast<SdBusSession*>(self);
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    if (sd_bus_message_read(message, "sss", &name, &before, &after) < 0) return 0;
    // A new owner knows nothing of this connection's watches either.
    if (name && std::strcmp(name, kMutterIdleName) == 0)
        session.m_lost = "GNOME's compositor left the session bus (org.gnome.Mutter.IdleMonitor is gone)";
    return 0;
}

bool SdBusSession::FollowLockScreen()
{
    for (const LockScreenService& service : kLockScreens) {
        const std::string rule = std::string("type='signal',interface='") + service.Name + "',member='ActiveChanged'";
        // Matches are added for services not on the bus as well, so a lock screen that starts
        // later is heard. Adding them before asking for the state means that a change in between
        // is queued, not lost.
        AddMatch(rule.c_str(), OnLockChanged);
    }
    for (size_t i = 0; i < std::size(kLockScreens); ++i) {
        if (!HasOwner(kLockScreens[i].Name)) continue;
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int active = 0;
        if (sd_bus_call_method(
                m_bus, kLockScreens[i].Name, kLockScreens[i].Path, kLockScreens[i].Name, "GetActive", &error, &reply, "")
            >= 0)
            sd_bus_message_read(reply, "b", &active);
        sd_bus_error_free(&error);
        sd_bus_message_unref(reply);
        // Set directly and not through SetLockUp: the caller learns the starting state from the
        // return value, as no event list exists yet.
        m_lockUp[i] = active != 0;
    }
    return std::find(std::begin(m_lockUp), std::end(m_lockUp), true) != std::end(m_lockUp);
}

void SdBusSession::SetLockUp(size_t service, bool up)
{
    const auto anyUp = [this] { return std::find(std::begin(m_lockUp), std::end(m_lockUp), true) != std::end(m_lockUp); };
    const bool before = anyUp();
    m_lockUp[service] = up;
    // With both down, the first going up pushes Locked and the second nothing; when one goes down
    // nothing is pushed, and when the other follows, Unlocked is. Whenever the combined state
    // changes, it equals up, so up picks the event.
    if (anyUp() != before) Push(up ? IdleEvent::Locked : IdleEvent::Unlocked);
}

int SdBusSession::OnLockChanged(sd_bus_message* message, void* self, sd_bus_error*)
{
    int active = 0;
    if (sd_bus_message_read(message, "b", &active) < 0) return 0;
    // The interface name tells which lock screen spoke, since one handler serves them all.
    const char* interface = sd_bus_message_get_interface(message);
    for (size_t i = 0; i < std::size(kLockScreens); ++i)
        if (interface && std::strcmp(interface, kLockScreens[i].Name) == 0)
            static_cast<SdBusSession*>(self)->SetLockUp(i, active != 0);
    return 0;
}

bool SdBusSession::IdleInhibited()
{
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    // Stays 0 when the call fails or times out, so the saver is then not held back.
    int inhibited = 0;
    if (sd_bus_call_method(m_bus, kSessionManagerName, "/org/gnome/SessionManager", kSessionManagerName, "IsInhibited", &error,
            &reply, "u", kInhibitIdle)
        >= 0)
        sd_bus_message_read(reply, "b", &inhibited);
    sd_bus_error_free(&error);
    sd_bus_message_unref(reply);
    return inhibited != 0;
}

} // namespace

std::unique_ptr<SessionBus> SessionBus::Open(std::string& why)
{
    sd_bus* bus = nullptr;
    // Failure is returned as a negative errno value, hence the sign change for strerror.
    const int result = sd_bus_open_user(&bus);
    if (result < 0) {
        why = std::string("no session bus (") + std::strerror(-result) + ")";
        return nullptr;
    }
    return std::make_unique<SdBusSession>(bus);
}

} // namespace mv::idle
