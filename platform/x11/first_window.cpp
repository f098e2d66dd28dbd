// Finding and raising the first configuration window (see first_window.h).
#include "platform/x11/first_window.h"

#include "platform/posix/settings_directory.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>

namespace mv::x11 {

namespace {

// A window that vanishes during the search or before the raise (or one a
// window manager's stale client list still names) costs an X error, which
// must not end the program: Xlib's own handler would.
class IgnoringXErrors {
public:
    explicit IgnoringXErrors(Display* display)
        : m_display(display)
        , m_previous(XSetErrorHandler(Ignore))
    {
    }
    ~IgnoringXErrors()
    {
        XSync(m_display, False); // the errors of requests still under way come in here
        XSetErrorHandler(m_previous);
    }
    IgnoringXErrors(const IgnoringXErrors&) = delete;
    IgnoringXErrors& operator=(const IgnoringXErrors&) = delete;

private:
    static int Ignore(Display*, XErrorEvent*) { return 0; }
    Display* m_display;
    XErrorHandler m_previous;
};

struct Candidate {
    Window Id = 0;
    Window DialogOf = 0; // WM_TRANSIENT_FOR, or 0
};

std::optional<unsigned long> CardinalProperty(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count, &after, &data) != Success
        || !data) {
        return std::nullopt;
    }
    std::optional<unsigned long> value;
    if (actualType == type && format == 32 && count == 1) value = *reinterpret_cast<unsigned long*>(data);
    XFree(data);
    return value;
}

bool HasMirvaneClass(Display* display, Window window)
{
    XClassHint hint {};
    if (!XGetClassHint(display, window, &hint)) return false;
    const bool ours = hint.res_class && std::strcmp(hint.res_class, "Mirvane") == 0;
    XFree(hint.res_name);
    XFree(hint.res_class);
    return ours;
}

// Mapped, or unmapped by a window manager that still manages it: minimised
// (IconicState), or on another workspace (NormalState, which some managers
// keep there). A window FLTK has hidden is withdrawn: no WM_STATE, or
// WithdrawnState.
bool IsShown(Display* display, Window window, const XWindowAttributes& attributes)
{
    if (attributes.map_state != IsUnmapped) return true;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const auto state = CardinalProperty(display, window, wmState, wmState);
    return state && *state != WithdrawnState;
}

std::optional<Candidate> CandidateOf(Display* display, Window window, pid_t holder)
{
    XWindowAttributes attributes {};
    // The full-screen Test run and the password prompt over it are unmanaged:
    // they are not the window to bring forward.
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.override_redirect) return std::nullopt;
    if (!HasMirvaneClass(display, window)) return std::nullopt;
    const auto pid = CardinalProperty(display, window, XInternAtom(display, "_NET_WM_PID", False), XA_CARDINAL);
    if (!pid || static_cast<pid_t>(*pid) != holder || !IsShown(display, window, attributes)) return std::nullopt;
    Candidate candidate { window, 0 };
    XGetTransientForHint(display, window, &candidate.DialogOf);
    return candidate;
}

std::vector<Window> Children(Display* display, Window parent)
{
    Window root = 0, up = 0;
    Window* list = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, parent, &root, &up, &list, &count)) return {};
    std::vector<Window> children(list, list + count);
    if (list) XFree(list);
    return children;
}

// The clients a window manager with the desktop hints lists (_NET_CLIENT_LIST),
// wherever it put them in the tree.
std::vector<Window> ManagedClients(Display* display, Window root)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, root, XInternAtom(display, "_NET_CLIENT_LIST", False), 0, 65536, False, XA_WINDOW,
            &actualType, &format, &count, &after, &data)
            != Success
        || !data) {
        return {};
    }
    std::vector<Window> clients;
    if (actualType == XA_WINDOW && format == 32) {
        const auto* ids = reinterpret_cast<const unsigned long*>(data);
        clients.assign(ids, ids + count);
    }
    XFree(data);
    return clients;
}

// Every top-level client window: those the window manager lists, the root's
// children, and one level below them, where a reparenting window manager
// puts a client inside its frame. Minimised windows stay in the tree,
// unmapped.
std::vector<Candidate> Candidates(Display* display, pid_t holder)
{
    const Window root = RootWindow(display, DefaultScreen(display));
    std::vector<Window> windows = ManagedClients(display, root);
    for (Window top : Children(display, root)) {
        windows.push_back(top);
        for (Window inner : Children(display, top)) windows.push_back(inner);
    }
    std::vector<Candidate> found;
    for (Window window : windows) {
        const bool seen = std::any_of(found.begin(), found.end(), [window](const Candidate& c) { return c.Id == window; });
        if (seen) continue;
        if (const auto candidate = CandidateOf(display, window, holder)) found.push_back(*candidate);
    }
    return found;
}

void AskToActivate(Display* display, Window window)
{
    const Window root = RootWindow(display, DefaultScreen(display));
    XEvent message {};
    message.xclient.type = ClientMessage;
    message.xclient.window = window;
    message.xclient.message_type = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    message.xclient.format = 32;
    // Source indication 2: a request on the user's behalf (as a pager or a
    // task bar sends it), which window managers grant without the focus
    // stealing prevention they apply to applications.
    message.xclient.data.l[0] = 2;
    message.xclient.data.l[1] = CurrentTime;
    message.xclient.data.l[2] = 0;
    XSendEvent(display, root, False, SubstructureRedirectMask | SubstructureNotifyMask, &message);
}

} // namespace

std::vector<Window> FirstWindowChain(Display* display, pid_t holder)
{
    if (holder <= 0) return {};
    const IgnoringXErrors guard(display);
    const std::vector<Candidate> candidates = Candidates(display, holder);
    std::vector<Window> chain;
    for (const Candidate& candidate : candidates)
        if (!candidate.DialogOf) {
            chain.push_back(candidate.Id);
            break;
        }
    // Each dialog's own dialog, as far as they go (a message over "Save
    // as..." over the window); a bounded walk, whatever the hints say.
    for (size_t step = 0; !chain.empty() && step < candidates.size(); ++step) {
        bool extended = false;
        for (const Candidate& candidate : candidates)
            if (candidate.DialogOf == chain.back() && candidate.Id != chain.front()) {
                chain.push_back(candidate.Id);
                extended = true;
                break;
            }
        if (!extended) break;
    }
    return chain;
}

void BringForward(Display* display, const std::vector<Window>& chain)
{
    if (chain.empty()) return;
    const IgnoringXErrors guard(display);
    // For window managers without the desktop hints (and for none at all):
    // mapping a minimised window brings it back, raising puts it on top.
    for (Window window : chain) XMapRaised(display, window);
    AskToActivate(display, chain.back());
}

X11ConfigurationClaim::X11ConfigurationClaim(Display* display)
    : m_display(display)
    , m_lockPath(SettingsFilePath(kConfigurationLockName))
    , m_lockFile(m_lockPath)
{
}

ConfigurationClaimServices::Claim X11ConfigurationClaim::ClaimConfigurationWindow()
{
    LockFileClaim claim = ClaimLockFile(m_lockFile);
    m_problem = std::move(claim.Problem);
    return claim.Outcome;
}

bool X11ConfigurationClaim::RaiseConfigurationWindow()
{
    if (!m_display) return false;
    const std::vector<Window> chain = FirstWindowChain(m_display, posix::LockHolder(m_lockPath));
    BringForward(m_display, chain);
    return !chain.empty();
}

void X11ConfigurationClaim::Pause(int milliseconds)
{
    const timespec pause { milliseconds / 1000, (milliseconds % 1000) * 1000000L };
    nanosleep(&pause, nullptr);
}

} // namespace mv::x11
