// A helper of the idle watcher's display tests, on the test's session bus.
//
//   mv-test-gnome-session services
//     Stands in for GNOME's session manager and lock screen, which cannot
//     run in a headless test: org.gnome.SessionManager with Inhibit,
//     Uninhibit and IsInhibited (an inhibitor goes when its caller leaves
//     the bus, as gnome-session drops it), and one lock screen behind both
//     org.gnome.ScreenSaver (GNOME) and org.freedesktop.ScreenSaver at
//     /ScreenSaver (KDE Plasma), with GetActive and SetActive, which
//     announces ActiveChanged on the interface it was asked through.

#include <systemd/sd-bus.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// Answers D-Bus calls from one thread, with the state kept in globals that the handlers share.
// main opens the user bus and RunServices puts the two method tables at their paths, claims the
// names and then loops, so handlers run only inside sd_bus_process and need no locking. Inhibit
// adds entries to g_inhibitors, Uninhibit and OwnerChanged take them out, and IsInhibited searches
// them. Both screen saver paths read and set the same g_lockActive.
struct Inhibitor {
    uint32_t Cookie;
    uint32_t Flags;
    std::string Owner;
};

std::vector<Inhibitor> g_inhibitors;
uint32_t g_nextCookie = 1;
// An int and not a bool, because sd-bus reads and appends the type "b" as an int through its
// variable arguments.
int g_lockActive = 0;

int Inhibit(sd_bus_message* message, void*, sd_bus_error*)
{
    const char* app = nullptr;
    uint32_t window = 0;
    const char* reason = nullptr;
    uint32_t flags = 0;
    int result = sd_bus_message_read(message, "susu", &app, &window, &reason, &flags);
    if (result < 0) return result;
    g_inhibitors.push_back({ g_nextCookie, flags, sd_bus_message_get_sender(message) });
    std::fprintf(stderr, "session stand-in: inhibitor %u (flags %u) from %s: %s\n", g_nextCookie, flags, app, reason);
    // The entry above was stored under the same number, as the counter moves on only after its
    // value is passed: the first caller gets 1, the next 2.
    return sd_bus_reply_method_return(message, "u", g_nextCookie++);
}

int Uninhibit(sd_bus_message* message, void*, sd_bus_error*)
{
    uint32_t cookie = 0;
    int result = sd_bus_message_read(message, "u", &cookie);
    if (result < 0) return result;
    // An unknown cookie removes nothing and still gets the empty success reply.
    std::erase_if(g_inhibitors, [cookie](const Inhibitor& inhibitor) { return inhibitor.Cookie == cookie; });
    return sd_bus_reply_method_return(message, "");
}

int IsInhibited(sd_bus_message* message, void*, sd_bus_error*)
{
    uint32_t flags = 0;
    int result = sd_bus_message_read(message, "u", &flags);
    if (result < 0) return result;
    // One shared bit is enough: an inhibitor with flags 12 answers a query for 8 with true (12 & 8
    // = 8) and one for 3 with false. A query for 0 is false whatever is held.
    int inhibited = 0;
    for (const Inhibitor& inhibitor : g_inhibitors)
        if (inhibitor.Flags & flags) inhibited = 1;
    return sd_bus_reply_method_return(message, "b", inhibited);
}

int OwnerChanged(sd_bus_message* message, void*, sd_bus_error*)
{
    const char* name = nullptr;
    const char* before = nullptr;
    const char* after = nullptr;
    // The signal carries a name, its old owner and its new one. Only an empty new owner means that
    // the name has left the bus; names that appear or change hands are passed over.
    if (sd_bus_message_read(message, "sss", &name, &before, &after) < 0 || !after || *after) return 0;
    // Owner holds the sender's unique name, such as :1.42, so all the inhibitors of that
    // connection go at once.
    std::erase_if(g_inhibitors, [name](const Inhibitor& inhibitor) { return inhibitor.Owner == name; });
    return 0;
}

int GetActive(sd_bus_message* message, void*, sd_bus_error*)
{
    return sd_bus_reply_method_return(message, "b", g_lockActive);
}

int SetActive(sd_bus_message* message, void*, sd_bus_error*)
{
    int active = 0;
    int result = sd_bus_message_read(message, "b", &active);
    if (result < 0) return result;
    // Announced on the interface that was asked, as each desktop has one.
    if ((active != 0) != (g_lockActive != 0)) {
        g_lockActive = active;
        // Sent only on a real change, and before the reply: setting true twice announces once.
        sd_bus_emit_signal(sd_bus_message_get_bus(message), sd_bus_message_get_path(message),
            sd_bus_message_get_interface(message), "ActiveChanged", "b", g_lockActive);
    }
    return sd_bus_reply_method_return(message, "");
}

const sd_bus_vtable kSessionManager[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("Inhibit", "susu", "u", Inhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("Uninhibit", "u", "", Uninhibit, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("IsInhibited", "u", "b", IsInhibited, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_VTABLE_END,
};

const sd_bus_vtable kScreenSaver[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetActive", "", "b", GetActive, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_METHOD("SetActive", "b", "", SetActive, SD_BUS_VTABLE_UNPRIVILEGED),
    SD_BUS_SIGNAL("ActiveChanged", "b", 0),
    SD_BUS_VTABLE_END,
};

int Fail(const char* what, int error)
{
    std::fprintf(stderr, "mv-test-gnome-session: %s: %s\n", what, std::strerror(-error));
    return 1;
}

int RunServices(sd_bus* bus)
{
    int result = sd_bus_add_object_vtable(
        bus, nullptr, "/org/gnome/SessionManager", "org.gnome.SessionManager", kSessionManager, nullptr);
    if (result >= 0)
        result = sd_bus_add_object_vtable(bus, nullptr, "/org/gnome/ScreenSaver", "org.gnome.ScreenSaver", kScreenSaver, nullptr);
    if (result >= 0)
        result = sd_bus_add_object_vtable(bus, nullptr, "/ScreenSaver", "org.freedesktop.ScreenSaver", kScreenSaver, nullptr);
    if (result >= 0)
        result = sd_bus_match_signal(bus, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
            "NameOwnerChanged", OwnerChanged, nullptr);
    // The names come last, so a client that waits for one to appear finds its object already in
    // place. With flags 0 a name that another process owns is an error, which ends the helper.
    if (result >= 0) result = sd_bus_request_name(bus, "org.gnome.SessionManager", 0);
    if (result >= 0) result = sd_bus_request_name(bus, "org.gnome.ScreenSaver", 0);
    if (result >= 0) result = sd_bus_request_name(bus, "org.freedesktop.ScreenSaver", 0);
    if (result < 0) return Fail("cannot offer the services", result);
    for (;;) {
        result = sd_bus_process(bus, nullptr);
        if (result < 0) return Fail("lost the bus", result);
        // Waits only once sd_bus_process returns 0, meaning nothing is left to handle; a positive
        // result goes straight round again, so queued messages are not left lying during a wait
        // without time limit.
        if (result == 0 && (result = sd_bus_wait(bus, UINT64_MAX)) < 0) return Fail("lost the bus", result);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode != "services") {
        std::fprintf(stderr, "usage: mv-test-gnome-session services\n");
        return 2;
    }
    sd_bus* bus = nullptr;
    if (const int result = sd_bus_open_user(&bus); result < 0) return Fail("no session bus", result);
    const int status = RunServices(bus);
    sd_bus_flush_close_unref(bus);
    return status;
}
