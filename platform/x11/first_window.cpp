// Finding and raising the first configuration window (see first_window.h).
#include "platform/x11/first_window.h"

#include "platform/x11/saver_marker.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <cstring>
#include <ctime>
#include <optional>

namespace mv::x11 {

namespace {

struct Candidate {
    Window Id = 0;
    Window DialogOf = 0;   // WM_TRANSIENT_FOR, or 0
};

std::optional<unsigned long> CardinalProperty(Display* display, Window window, Atom property, Atom type)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format, &count, &after, &data) !=
            Success ||
        !data) {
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

// Mapped, or minimised: a window manager unmaps a minimised window and
// marks it IconicState. A window FLTK has hidden is neither.
bool IsShown(Display* display, Window window, const XWindowAttributes& attributes)
{
    if (attributes.map_state != IsUnmapped) return true;
    const Atom wmState = XInternAtom(display, "WM_STATE", False);
    const auto state = CardinalProperty(display, window, wmState, wmState);
    return state && *state == IconicState;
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
    Candidate candidate {window, 0};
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

// Every top-level client window: the root's children, and one level below
// them, where a reparenting window manager puts a client inside its frame.
// Minimised windows stay in the tree, unmapped.
std::vector<Candidate> Candidates(Display* display, pid_t holder)
{
    std::vector<Candidate> found;
    for (Window top : Children(display, RootWindow(display, DefaultScreen(display)))) {
        if (const auto candidate = CandidateOf(display, top, holder)) {
            found.push_back(*candidate);
            continue;
        }
        for (Window inner : Children(display, top))
            if (const auto candidate = CandidateOf(display, inner, holder)) found.push_back(*candidate);
    }
    return found;
}

// A window that vanished between the search and the raise costs an X
// error, which must not end the program.
int IgnoreError(Display*, XErrorEvent*) { return 0; }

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
    XErrorHandler previous = XSetErrorHandler(IgnoreError);
    // For window managers without the desktop hints (and for none at all):
    // mapping a minimised window brings it back, raising puts it on top.
    for (Window window : chain) XMapRaised(display, window);
    AskToActivate(display, chain.back());
    XSync(display, False);
    XSetErrorHandler(previous);
}

ConfigurationClaimServices::Claim X11ConfigurationClaim::ClaimConfigurationWindow()
{
    switch (TakeMarker(kConfigurationMarkerName)) {
    case StartupHost::MarkerResult::Taken:
        return Claim::Taken;
    case StartupHost::MarkerResult::HeldElsewhere:
        return Claim::HeldElsewhere;
    case StartupHost::MarkerResult::Unavailable:
        break;
    }
    return Claim::Unavailable;
}

bool X11ConfigurationClaim::RaiseConfigurationWindow()
{
    if (!m_display) return false;
    const std::vector<Window> chain = FirstWindowChain(m_display, MarkerHolder(kConfigurationMarkerName));
    BringForward(m_display, chain);
    return !chain.empty();
}

void X11ConfigurationClaim::Pause(int milliseconds)
{
    const timespec pause {milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

} // namespace mv::x11
