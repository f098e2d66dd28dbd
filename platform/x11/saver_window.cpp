// The full-screen saver window on X11: an FLTK window that maps MainScreen's
// behaviour onto X events and keyboard and pointer grabs.
//
// Sections:
//   the FLTK window
//   the host object (SaverWindowHost and PasswordService)
//   input: classifying X events
//   grabs
//   entry points
// The portable rules come before any X header, whose macros (None, Bool)
// would clash with their names.
#include "saver/surface_rules.h"

#include "platform/x11/full_screen_saver.h"
#include "platform/x11/saver_window.h"

#include "platform/posix/password_file.h"
#include "platform/x11/display_power.h"
#include "platform/x11/monitors.h"
#include "platform/x11/password_dialogs.h"
#include "platform/x11/tile_painter.h"
#include "platform/x11/window_identity.h"
#include "platform/x11/window_keeper.h"
#include "saver/mirvane.h"
#include "saver/mv_main.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace mv::x11 {

namespace {

// --- the FLTK window ---------------------------------------------------------

class SaverFlWindow : public Fl_Window {
public:
    SaverFlWindow()
        : Fl_Window(0, 0, 64, 64, "Mirvane")
    {
        end();
        border(0);
        box(FL_FLAT_BOX);
        color(FL_BLACK);
        set_override(); // no decoration, above every managed window
    }

    std::function<void()> OnHidden;
    TilePainter* Painter = nullptr;
    const std::vector<TileArea>* Areas = nullptr;

    // Paints what the last tick drew, or black before the first one.
    void draw() override
    {
        if (Painter && Painter->HasTile() && Areas)
            Painter->DrawAreas(*Areas);
        else
            fl_rectf(0, 0, w(), h(), FL_BLACK);
    }

    // Keys reach the saver through the system handler, before any widget;
    // the window's own handling (Escape calling the callback) would end the
    // saver a second way.
    int handle(int event) override
    {
        if (event == FL_KEYBOARD || event == FL_KEYUP || event == FL_SHORTCUT) return 1;
        return Fl_Window::handle(event);
    }

    void hide() override
    {
        const bool wasShown = shown();
        if (wasShown) WindowKeeper::Instance().Let(fl_xid(this)); // its own destruction follows
        Fl_Window::hide();
        if (wasShown && OnHidden) OnHidden();
    }
};

// --- the host object ---------------------------------------------------------

// The pixels the window's tile painter sends as they are.
std::optional<PixelFormat> ScreenWordPixels()
{
    fl_open_display();
    return TilePainter::WordFormatFor(fl_display, fl_visual->visual, fl_visual->depth);
}

} // namespace

class X11SaverWindow : public SaverWindowHost, public PasswordService {
public:
    X11SaverWindow(DesktopServices& services, ProgramState& state)
        : m_screen(*this, *this, services, state.Engine, state.Presets, ScreenWordPixels())
    {
        m_window.OnHidden = [this] { WindowHidden(); };
        // The close request (WM_DELETE_WINDOW, from the window manager or any
        // other client) goes through the same check as input.
        m_window.callback([](Fl_Widget*, void* self) { static_cast<X11SaverWindow*>(self)->m_screen.CloseRequested(); }, this);
    }
    ~X11SaverWindow() override;

    void Show(std::function<void()> onHidden);

    // SaverWindowHost
    DesktopMonitors DesktopToCover() override;
    void PlaceWindow(int32_t left, int32_t top, int32_t width, int32_t height) override;
    CursorPoint CursorPosition() override;
    void SetInputWatch(bool installed) override;
    void SetInputLock(bool) override { } // the grabs below keep the input
    GrabResult TakeInput(InputHold wanted) override;
    void ReleaseInput() override;
    void RestoreWindow(const Restoration& restore, const ScreenRect& wanted) override;
    void SetCursorVisible(bool visible) override;
    void DrawTiled(const FrameImage& frame, const std::vector<TileArea>& areas) override;
    void CloseWindow() override { m_window.hide(); }
    DisplayPowerReading ReadDisplayPower() override { return x11::ReadDisplayPower(fl_display); }

    // PasswordService
    bool IsPasswordOn() override { return posix::PasswordFile(posix::PasswordFile::DefaultPath()).IsOn(); }
    bool VerifyPassword() override;

private:
    static int SystemHandler(void* event, void* self);
    static void CallOnHidden(void* self);
    bool HandleXEvent(const XEvent& event);
    void WatchVisibility();
    void WatchScreenChanges();
    void KeepInPlace();
    InputEvent Classify(const XEvent& event) const;
    void WindowHidden();

    SaverFlWindow m_window;
    MainScreen m_screen;
    std::unique_ptr<TilePainter> m_painter;
    std::function<void()> m_onHidden;
    bool m_watching = false;
    bool m_handlerInstalled = false;
    bool m_cursorVisible = true;
    InputHold m_held;
    int m_randrEvents = -1; // the first RandR event code; -1 without RandR
    GuessPause m_guessPause; // the pause after wrong passwords, for the whole run
};

// Made and ended outside FLTK's loop: nothing the loop calls may keep
// pointing at the window after it. The process has one saver window at a
// time, so its handler is known by the function alone.
X11SaverWindow::~X11SaverWindow()
{
    if (m_handlerInstalled) Fl::remove_system_handler(SystemHandler);
    Fl::remove_timeout(CallOnHidden, this);
    WindowKeeper::Instance().OnDestroyed = nullptr;
}

// The window covers the whole X screen; each monitor shows the tile from its
// own corner.
DesktopMonitors X11SaverWindow::DesktopToCover()
{
    fl_open_display();
    return ScreenMonitors(fl_display, fl_screen);
}

// Once shown, the window is placed directly: the toolkit keeps a window
// within one monitor.
void X11SaverWindow::PlaceWindow(int32_t left, int32_t top, int32_t width, int32_t height)
{
    m_window.resize(left, top, width, height);
    if (m_window.shown())
        XMoveResizeWindow(fl_display, fl_xid(&m_window), left, top, static_cast<unsigned>(std::max(1, width)),
            static_cast<unsigned>(std::max(1, height)));
}

CursorPoint X11SaverWindow::CursorPosition()
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    XQueryPointer(fl_display, RootWindow(fl_display, fl_screen), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return { rootX, rootY };
}

// FLTK walks its list of system handlers while it calls them, so a handler
// removed from inside one (the saver closing on a key press) would leave it
// walking freed memory. The handler is installed once and only switched.
void X11SaverWindow::SetInputWatch(bool installed)
{
    m_watching = installed;
    if (installed && !m_handlerInstalled) {
        Fl::add_system_handler(SystemHandler, this);
        m_handlerInstalled = true;
    }
}

void X11SaverWindow::SetCursorVisible(bool visible)
{
    m_cursorVisible = visible;
    if (m_window.shown()) m_window.cursor(visible ? FL_CURSOR_DEFAULT : FL_CURSOR_NONE);
}

void X11SaverWindow::DrawTiled(const FrameImage& frame, const std::vector<TileArea>& areas)
{
    if (!m_window.shown()) return;
    if (!m_painter) {
        m_painter = std::make_unique<TilePainter>(fl_display, fl_xid(&m_window), fl_visual->visual, fl_visual->depth);
        m_window.Painter = m_painter.get();
        m_window.Areas = &m_screen.Layout().Areas;
    }
    m_painter->Upload(frame);
    m_painter->DrawAreas(areas);
    XFlush(fl_display);
}

bool X11SaverWindow::VerifyPassword()
{
    posix::PasswordFile store(posix::PasswordFile::DefaultPath());
    return AskForSaverPassword(store, m_guessPause);
}

void X11SaverWindow::Show(std::function<void()> onHidden)
{
    if (m_window.shown()) return;
    m_onHidden = std::move(onHidden);
    fl_open_display();
    m_screen.FormShow();
    m_window.show();
    // FLTK keeps a new window within the one monitor at its position; this
    // one spans them all.
    const ScreenRect& placed = m_screen.Layout().Window;
    XMoveResizeWindow(fl_display, fl_xid(&m_window), placed.Left, placed.Top, static_cast<unsigned>(placed.Width),
        static_cast<unsigned>(placed.Height));
    MarkUnmanagedWindow(m_window, m_window.label());
    SetCursorVisible(m_cursorVisible);
    WatchVisibility();
    WatchScreenChanges();
    KeepInPlace();
    m_screen.WindowOnScreen();
}

// Another client may move the window aside in every way X11 allows; it goes
// back. One that destroys it ends the saver: X11 lets any client do that, and
// the program can only say so (its grabs went with the window). A test run
// from the configuration window only ends, as on input, so that the window's
// unsaved settings live on.
void X11SaverWindow::KeepInPlace()
{
    WindowKeeper& keeper = WindowKeeper::Instance();
    const Window saver = fl_xid(&m_window);
    keeper.OnDestroyed = [this, saver](Window window) {
        if (window != saver) return;
        if (RunMode != ModeSaver || TestRun) {
            TestRun = false;
            m_window.hide();
            return;
        }
        std::fprintf(stderr,
            "mirvane: another program destroyed the screen saver's window, which X11 lets any program do; the "
            "screen saver ends\n");
        std::fflush(stderr);
        std::_Exit(1);
    };
    keeper.Keep(saver, [this](const SeenWindow& seen) { return m_screen.WindowSeen(seen); });
}

// A screen that grows or shrinks, or monitors that come and go, while the
// saver runs are covered as they would be at the start.
void X11SaverWindow::WatchScreenChanges()
{
    // A monitor set by a client (xrandr --setmonitor) shows only as a
    // ConfigureNotify of the root window.
    const Window root = RootWindow(fl_display, fl_screen);
    XWindowAttributes attributes {};
    if (XGetWindowAttributes(fl_display, root, &attributes))
        XSelectInput(fl_display, root, attributes.your_event_mask | StructureNotifyMask);
    int errorBase = 0;
    if (m_randrEvents < 0 && !XRRQueryExtension(fl_display, &m_randrEvents, &errorBase)) {
        m_randrEvents = -1;
        return;
    }
    XRRSelectInput(fl_display, root, RRScreenChangeNotifyMask | RRCrtcChangeNotifyMask | RROutputChangeNotifyMask);
}

void X11SaverWindow::RestoreWindow(const Restoration& restore, const ScreenRect& wanted)
{
    if (restore.RetakeInput) m_held = {}; // the grabs ended when the window left the screen
    if (!m_window.shown()) return;
    ApplyRestoration(fl_display, fl_xid(&m_window), restore, wanted);
}

// Adds visibility changes to what FLTK asks the server for: a window that
// another one covers completely draws nothing.
void X11SaverWindow::WatchVisibility()
{
    XWindowAttributes attributes {};
    const Window saver = fl_xid(&m_window);
    if (!XGetWindowAttributes(fl_display, saver, &attributes)) return;
    XSelectInput(fl_display, saver, attributes.your_event_mask | VisibilityChangeMask);
}

void X11SaverWindow::WindowHidden()
{
    m_screen.FormHide(); // lets the grabs go
    m_window.Painter = nullptr;
    m_painter.reset();
    if (m_onHidden) Fl::add_timeout(0.0, CallOnHidden, this);
}

void X11SaverWindow::CallOnHidden(void* self)
{
    auto* window = static_cast<X11SaverWindow*>(self);
    std::function<void()> onHidden = std::move(window->m_onHidden);
    window->m_onHidden = nullptr;
    if (onHidden) onHidden();
}

// --- input: classifying X events ----------------------------------------------

namespace {

// The rule the Wayland host follows too, on the key's unshifted symbol.
bool IsSystemKey(const XKeyEvent& key)
{
    const KeySym symbol = XLookupKeysym(const_cast<XKeyEvent*>(&key), 0);
    return IsSystemKeySym(static_cast<uint32_t>(symbol), (key.state & Mod1Mask) != 0);
}

} // namespace

InputEvent X11SaverWindow::Classify(const XEvent& event) const
{
    const Window saver = fl_xid(&m_window);
    switch (event.type) {
    case MotionNotify:
        return { InputKind::PointerMove, event.xmotion.x_root, event.xmotion.y_root };
    case KeyPress:
        return { IsSystemKey(event.xkey) ? InputKind::SystemKey : InputKind::KeyDown };
    case ButtonPress:
        if (event.xbutton.button == Button1 && event.xbutton.window == saver) return { InputKind::LeftClick };
        return { InputKind::OtherButton };
    case FocusOut:
        // Focus moving inside the window, or grabs starting and ending, is
        // not a change of activation.
        if (event.xfocus.window == saver && event.xfocus.mode == NotifyNormal && event.xfocus.detail != NotifyInferior
            && event.xfocus.detail != NotifyPointer)
            return { InputKind::Activation };
        return {};
    default:
        return {};
    }
}

// Input that another client made up is dropped before anything sees it,
// the password prompt over the saver included; every other event still
// reaches its window.
int X11SaverWindow::SystemHandler(void* event, void* self)
{
    return static_cast<X11SaverWindow*>(self)->HandleXEvent(*static_cast<const XEvent*>(event)) ? 1 : 0;
}

bool X11SaverWindow::HandleXEvent(const XEvent& event)
{
    if (!m_window.shown()) return false;
    if (WindowKeeper::Instance().Filter(event)) return true;
    const bool rootChanged = event.type == ConfigureNotify && event.xconfigure.window == RootWindow(fl_display, fl_screen);
    if (rootChanged
        || (m_randrEvents >= 0
            && (event.type == m_randrEvents + RRScreenChangeNotify || event.type == m_randrEvents + RRNotify))) {
        XRRUpdateConfiguration(const_cast<XEvent*>(&event));
        m_screen.DesktopChanged();
        return false;
    }
    if (event.type == VisibilityNotify && event.xvisibility.window == fl_xid(&m_window)) {
        m_screen.View().SetFullyCovered(event.xvisibility.state == VisibilityFullyObscured);
        return false;
    }
    if (!m_watching) return false;
    const InputEvent input = Classify(event);
    if (input.Kind == InputKind::LeftClick)
        m_screen.FormClick();
    else
        m_screen.MessageFilter(input);
    return false;
}

// --- grabs -----------------------------------------------------------

// A grab fails as "not viewable" while another client keeps the window off
// the screen: nobody else need hold anything then.
GrabResult X11SaverWindow::TakeInput(InputHold wanted)
{
    if (!m_window.shown()) return { m_held };
    const Window saver = fl_xid(&m_window);
    bool hidden = false;
    if (wanted.Keyboard && !m_held.Keyboard) {
        const int status = XGrabKeyboard(fl_display, saver, True, GrabModeAsync, GrabModeAsync, CurrentTime);
        m_held.Keyboard = status == GrabSuccess;
        hidden = hidden || status == GrabNotViewable;
    }
    if (wanted.Pointer && !m_held.Pointer) {
        const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        const int status = XGrabPointer(fl_display, saver, True, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
        m_held.Pointer = status == GrabSuccess;
        hidden = hidden || status == GrabNotViewable;
    }
    if (hidden) WindowKeeper::Instance().CheckSoon();
    return { m_held, hidden };
}

void X11SaverWindow::ReleaseInput()
{
    if (m_held.Keyboard) XUngrabKeyboard(fl_display, CurrentTime);
    if (m_held.Pointer) XUngrabPointer(fl_display, CurrentTime);
    m_held = {};
    XFlush(fl_display);
}

// --- entry points --------------------------------------------------------------

TestSaver::TestSaver(DesktopServices& services, ProgramState& state)
    : m_services(services)
    , m_state(state)
{
}

TestSaver::~TestSaver() = default;

void TestSaver::Show(std::function<void()> onHidden)
{
    if (!m_window) m_window = std::make_unique<X11SaverWindow>(m_services, m_state);
    m_window->Show(std::move(onHidden));
}

int RunFullScreenSaver(DesktopServices& services, ProgramState& state)
{
    X11SaverWindow window(services, state);
    window.Show(nullptr);
    return Fl::run();
}

} // namespace mv::x11
