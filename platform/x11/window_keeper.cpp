// Keeping the saver's windows in place (see window_keeper.h).
#include "platform/x11/window_keeper.h"

#include <FL/Fl.H>
#include <FL/x.H>

#include <algorithm>
#include <cstdio>

namespace mv::x11 {

namespace {

// A look at most this often after changes, and this often regardless.
constexpr double kCheckDelay = 0.02;
constexpr double kCheckPeriod = 1.0;
// X errors said on the error output; any more are only counted.
constexpr int kErrorsToSay = 3;

int g_errors = 0;

} // namespace

WindowKeeper& WindowKeeper::Instance()
{
    static WindowKeeper* keeper = new WindowKeeper; // lives as long as the process, like the windows
    return *keeper;
}

// Requests about windows that another client destroyed fail (a window
// manager that went away leaves the toolkit reading the properties of its
// windows); the program goes on, and a kept window of its own that is gone is
// noted. Nothing here may talk to the server.
int WindowKeeper::KeepGoing(Display*, XErrorEvent* error)
{
    ++g_errors;
    WindowKeeper& keeper = Instance();
    if ((error->error_code == BadWindow || error->error_code == BadDrawable) && keeper.IsKept(error->resourceid)
        && std::find(keeper.m_destroyed.begin(), keeper.m_destroyed.end(), error->resourceid) == keeper.m_destroyed.end())
        keeper.m_destroyed.push_back(error->resourceid);
    if (g_errors <= kErrorsToSay)
        std::fprintf(stderr, "mirvane: the X server refused a request (error %d, request %d.%d, resource 0x%lx); going on\n",
            error->error_code, error->request_code, error->minor_code, error->resourceid);
    return 0;
}

void WindowKeeper::Keep(Window window, Look look)
{
    if (!m_handlerInstalled) {
        XSync(fl_display, False); // earlier requests' errors go to the handler they were made under
        XSetErrorHandler(KeepGoing);
        m_handlerInstalled = true;
    }
    // The server may give a new window the id of one destroyed before.
    std::erase(m_destroyed, window);
    std::erase(m_announced, window);
    m_kept.push_back({ window, std::move(look), false });
    WatchRoot();
    if (!m_periodic) {
        m_periodic = true;
        Fl::add_timeout(kCheckPeriod, PeriodicCheck, this);
    }
}

void WindowKeeper::Let(Window window)
{
    m_kept.erase(std::remove_if(m_kept.begin(), m_kept.end(), [&](const Kept& kept) { return kept.Id == window; }), m_kept.end());
    if (m_kept.empty() && m_periodic) {
        Fl::remove_timeout(PeriodicCheck, this);
        m_periodic = false;
    }
}

bool WindowKeeper::IsKept(Window window) const
{
    return std::any_of(m_kept.begin(), m_kept.end(), [&](const Kept& kept) { return kept.Id == window; });
}

bool WindowKeeper::Destroyed(Window window) const
{
    return std::find(m_destroyed.begin(), m_destroyed.end(), window) != m_destroyed.end();
}

// Restacking among the root's children shows only there: the root's
// substructure is watched, added to what the toolkit asked for.
void WindowKeeper::WatchRoot()
{
    if (m_rootWatched) return;
    const Window root = RootWindow(fl_display, fl_screen);
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(fl_display, root, &attributes)) return;
    XSelectInput(fl_display, root, attributes.your_event_mask | SubstructureNotifyMask);
    m_rootWatched = true;
}

WindowEventKind KindOf(const XEvent& event)
{
    switch (event.type) {
    case KeyPress:
    case KeyRelease:
        return WindowEventKind::Key;
    case ButtonPress:
    case ButtonRelease:
        return WindowEventKind::Button;
    case MotionNotify:
        return WindowEventKind::Motion;
    case FocusIn:
    case FocusOut:
        return WindowEventKind::Focus;
    case EnterNotify:
    case LeaveNotify:
        return WindowEventKind::Crossing;
    case ClientMessage:
        return WindowEventKind::CloseRequest; // the only client message that concerns the rules
    default:
        return WindowEventKind::Other;
    }
}

bool WindowKeeper::Filter(const XEvent& event)
{
    if (m_kept.empty()) return false;
    if (!TakesEvent(KindOf(event), event.xany.send_event)) return true;
    const Window root = RootWindow(fl_display, fl_screen);
    switch (event.type) {
    case DestroyNotify:
        // A request about the window may have failed before this event was
        // read (the error handler noted it then): it is told of all the same.
        if (IsKept(event.xdestroywindow.window)) NoteDestroyed(event.xdestroywindow.window);
        AnnounceDestroyed();
        break;
    case ConfigureNotify:
    case ReparentNotify:
    case MapNotify:
    case UnmapNotify:
    case CirculateNotify:
    case VisibilityNotify:
    case FocusOut:
        // The root's substructure events name the root as their window.
        if (event.xany.window == root || IsKept(event.xany.window)) CheckSoon();
        break;
    default:
        break;
    }
    return false;
}

void WindowKeeper::NoteDestroyed(Window window)
{
    if (!Destroyed(window)) m_destroyed.push_back(window);
}

// OnDestroyed hears of each destroyed window once, outside the error handler
// (its answer may talk to the server), from the window's DestroyNotify or,
// should that never come, from the next look.
void WindowKeeper::AnnounceDestroyed()
{
    const std::vector<Window> destroyed = m_destroyed; // the answer may end keeping
    for (Window window : destroyed) {
        if (std::find(m_announced.begin(), m_announced.end(), window) != m_announced.end()) continue;
        m_announced.push_back(window);
        if (OnDestroyed) OnDestroyed(window);
    }
}

void WindowKeeper::CheckSoon()
{
    if (m_checkPending || m_kept.empty()) return;
    m_checkPending = true;
    Fl::add_timeout(kCheckDelay, CheckTimeout, this);
}

void WindowKeeper::CheckTimeout(void* self)
{
    auto* keeper = static_cast<WindowKeeper*>(self);
    keeper->m_checkPending = false;
    keeper->CheckNow();
}

void WindowKeeper::PeriodicCheck(void* self)
{
    auto* keeper = static_cast<WindowKeeper*>(self);
    keeper->CheckNow();
    if (keeper->m_periodic) Fl::repeat_timeout(kCheckPeriod, PeriodicCheck, self);
}

SeenWindow WindowKeeper::LookAt(
    const std::vector<Kept>& stack, size_t index, const Window* rootChildren, unsigned count, Window focus)
{
    const Kept& kept = stack[index];
    SeenWindow seen;
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(fl_display, kept.Id, &attributes)) return seen; // gone: its DestroyNotify follows
    seen.Mapped = attributes.map_state != IsUnmapped;
    seen.Viewable = attributes.map_state == IsViewable;
    seen.Geometry = { attributes.x, attributes.y, attributes.width, attributes.height };
    seen.Focused = focus == kept.Id;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned childCount = 0;
    if (XQueryTree(fl_display, kept.Id, &root, &parent, &children, &childCount)) {
        if (children) XFree(children);
        seen.OnRoot = parent == root;
    }
    // Above it on the root may lie only the kept windows above it.
    const Window* self = std::find(rootChildren, rootChildren + count, kept.Id);
    for (const Window* above = self == rootChildren + count ? self : self + 1; above != rootChildren + count; ++above) {
        const bool oursAbove = std::any_of(
            stack.begin() + static_cast<std::ptrdiff_t>(index) + 1, stack.end(), [&](const Kept& k) { return k.Id == *above; });
        if (!oursAbove) seen.Covered = true;
    }
    return seen;
}

void WindowKeeper::CheckNow()
{
    AnnounceDestroyed();
    if (m_kept.empty()) return;
    const Window root = RootWindow(fl_display, fl_screen);
    Window rootOfRoot = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(fl_display, root, &rootOfRoot, &parent, &children, &count)) return;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(fl_display, &focus, &revert);
    // A window raised goes above the kept windows over it, which then are
    // raised after it. The owners may end keeping while they answer.
    bool raisedBelow = false;
    const std::vector<Kept> kept = m_kept;
    for (size_t i = 0; i < kept.size(); ++i) {
        if (Destroyed(kept[i].Id) || !IsKept(kept[i].Id)) continue;
        SeenWindow seen = LookAt(kept, i, children, count, focus);
        seen.Covered = seen.Covered || raisedBelow;
        raisedBelow = kept[i].Answer(seen).Raise || raisedBelow;
    }
    if (children) XFree(children);
}

void ApplyRestoration(Display* display, Window window, const Restoration& restore, const ScreenRect& wanted)
{
    const unsigned width = static_cast<unsigned>(std::max(1, wanted.Width));
    const unsigned height = static_cast<unsigned>(std::max(1, wanted.Height));
    if (restore.Reparent) XReparentWindow(display, window, RootWindow(display, DefaultScreen(display)), wanted.Left, wanted.Top);
    if (restore.Place) XMoveResizeWindow(display, window, wanted.Left, wanted.Top, width, height);
    if (restore.Map) XMapWindow(display, window);
    if (restore.Raise) XRaiseWindow(display, window);
    XSync(display, False);
    // The focus can go only to a window that is viewable by now.
    if (restore.Focus) {
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
    }
}

} // namespace mv::x11
