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

#include "platform/x11/display_power.h"
#include "platform/x11/monitors.h"
#include "platform/x11/password_dialogs.h"
#include "platform/x11/password_file.h"
#include "platform/x11/tile_painter.h"
#include "platform/x11/window_identity.h"
#include "saver/mv_main.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>
#include <FL/fl_draw.H>
#include <FL/x.H>
#include <X11/keysym.h>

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

class X11SaverWindow : public SaverWindowHost, public PasswordService {
public:
    explicit X11SaverWindow(DesktopServices& services)
        : m_screen(*this, *this, services, Engine(), Presets(), ScreenWordPixels())
    {
        m_window.OnHidden = [this] { WindowHidden(); };
        // The close request (WM_DELETE_WINDOW, from the window manager or any
        // other client) goes through the same check as input.
        m_window.callback([](Fl_Widget*, void* self) { static_cast<X11SaverWindow*>(self)->m_screen.CloseRequested(); }, this);
    }

    void Show(std::function<void()> onHidden);

    // SaverWindowHost
    DesktopMonitors DesktopToCover() override;
    void PlaceWindow(int32_t left, int32_t top, int32_t width, int32_t height) override;
    CursorPoint CursorPosition() override;
    void SetInputWatch(bool installed) override;
    void SetInputLock(bool) override { } // the grabs below keep the input
    InputHold TakeInput(InputHold wanted) override;
    void ReleaseInput() override;
    void MapWindowAgain() override;
    void SetCursorVisible(bool visible) override;
    void DrawTiled(const FrameImage& frame, const std::vector<TileArea>& areas) override;
    void CloseWindow() override { m_window.hide(); }
    DisplayPowerReading ReadDisplayPower() override { return x11::ReadDisplayPower(fl_display); }

    // PasswordService
    bool IsPasswordOn() override { return PasswordFile(PasswordFile::DefaultPath()).IsOn(); }
    bool VerifyPassword() override;

private:
    static int SystemHandler(void* event, void* self);
    static void CallOnHidden(void* self);
    void HandleXEvent(const XEvent& event);
    void WatchVisibility();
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
};

// The window covers the whole X screen; each monitor shows the tile from its
// own corner.
DesktopMonitors X11SaverWindow::DesktopToCover()
{
    fl_open_display();
    return ScreenMonitors(fl_display, fl_screen);
}

void X11SaverWindow::PlaceWindow(int32_t left, int32_t top, int32_t width, int32_t height)
{
    m_window.resize(left, top, width, height);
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
    PasswordFile store(PasswordFile::DefaultPath());
    return AskForSaverPassword(store);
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
    m_screen.WindowOnScreen();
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

// The rule the Wayland host follows too, on the key's unshifted symbol.
bool IsSystemKey(const XKeyEvent& key)
{
    const KeySym symbol = XLookupKeysym(const_cast<XKeyEvent*>(&key), 0);
    return IsSystemKeySym(static_cast<uint32_t>(symbol), (key.state & Mod1Mask) != 0);
}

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

int X11SaverWindow::SystemHandler(void* event, void* self)
{
    static_cast<X11SaverWindow*>(self)->HandleXEvent(*static_cast<const XEvent*>(event));
    return 0; // every event still reaches its window
}

void X11SaverWindow::HandleXEvent(const XEvent& event)
{
    if (!m_window.shown()) return;
    if (event.type == VisibilityNotify && event.xvisibility.window == fl_xid(&m_window)) {
        m_screen.View().SetFullyCovered(event.xvisibility.state == VisibilityFullyObscured);
        return;
    }
    // The program itself unmaps the window only by destroying it, after which
    // it is no longer shown: this unmap is another client's doing.
    if (event.type == UnmapNotify && event.xunmap.window == fl_xid(&m_window) && !event.xunmap.send_event) {
        m_screen.WindowUnmapped();
        return;
    }
    if (!m_watching) return;
    const InputEvent input = Classify(event);
    if (input.Kind == InputKind::LeftClick)
        m_screen.FormClick();
    else
        m_screen.MessageFilter(input);
}

// --- grabs -----------------------------------------------------------

InputHold X11SaverWindow::TakeInput(InputHold wanted)
{
    if (!m_window.shown()) return m_held;
    const Window saver = fl_xid(&m_window);
    if (wanted.Keyboard && !m_held.Keyboard)
        m_held.Keyboard = XGrabKeyboard(fl_display, saver, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    if (wanted.Pointer && !m_held.Pointer) {
        const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
        m_held.Pointer
            = XGrabPointer(fl_display, saver, True, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime) == GrabSuccess;
    }
    return m_held;
}

void X11SaverWindow::ReleaseInput()
{
    if (m_held.Keyboard) XUngrabKeyboard(fl_display, CurrentTime);
    if (m_held.Pointer) XUngrabPointer(fl_display, CurrentTime);
    m_held = {};
    XFlush(fl_display);
}

// An unmapped window has lost its grabs with it.
void X11SaverWindow::MapWindowAgain()
{
    m_held = {};
    if (!m_window.shown()) return;
    XMapRaised(fl_display, fl_xid(&m_window));
    XSync(fl_display, False);
}

// The program's one saver window; like every window it lives until the
// process ends.
X11SaverWindow& MainScreenWindow(DesktopServices& services)
{
    static X11SaverWindow* window = new X11SaverWindow(services);
    return *window;
}

} // namespace

// --- entry points --------------------------------------------------------------

void ShowTestSaver(DesktopServices& services, std::function<void()> onHidden)
{
    MainScreenWindow(services).Show(std::move(onHidden));
}

int RunFullScreenSaver(DesktopServices& services)
{
    MainScreenWindow(services).Show(nullptr);
    return Fl::run();
}

} // namespace mv::x11
