// The full-screen saver window (mainscreen): what it does when shown, on each
// tick, on input and when it closes, apart from any toolkit.
//
// A host (X11 in platform/x11/saver_window.cpp, Win32 in platform/win32/)
// owns the real window and forwards its events here; MainScreen answers
// through SaverWindowHost and PasswordService. It works on the engine and
// the preset store it is given (the program's own, or a test's), and it
// switches the engine's frame to the window's pixels while it is shown.
// Tests drive it with fakes.
//
// Sections:
//   shared state     - TestRun, StartCursorPos
//   input rules      - InputEvent, CloseRules
//   services         - SaverWindowHost, PasswordService
//   the window       - MainScreen
#pragma once

#include "engine/engine.h"
#include "presets/desktop_services.h"
#include "presets/mv_util.h"
#include "saver/input_keeper.h"
#include "saver/monitor_tiling.h"
#include "saver/sight.h"
#include "saver/window_guard.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mv {

// --- shared state ------------------------------------------------------------

struct CursorPoint {
    int32_t X = 0;
    int32_t Y = 0;
};

// Set by the configuration window's Test button just before it shows the
// saver; the saver then keeps the edited settings and ends without a password.
extern bool TestRun;

// Where the pointer stood when the saver was shown, in screen pixels.
extern CursorPoint StartCursorPos;

// --- input rules ---------------------------------------------------------------

// Input as the host classifies it before handing it on. The host decides what
// counts as a system key: Alt alone, any key with Alt held, and F10.
enum class InputKind {
    PointerMove, // X, Y: the pointer's screen position
    KeyDown,
    SystemKey,
    LeftClick,
    OtherButton, // right or middle button, wheel
    Activation, // the window lost or gained activation
    Other,
};

struct InputEvent {
    InputKind Kind = InputKind::Other;
    int32_t X = 0;
    int32_t Y = 0;
};

// Which input ends the saver. A pointer that drifts slowly still ends it: the
// distance is always measured from the show-time position, per axis.
class CloseRules {
public:
    // A pointer may wander this far on each axis without ending the saver.
    static constexpr int32_t kPointerTolerance = 5;

    static bool ShouldClose(const InputEvent& event, CursorPoint start);

private:
    static bool MovedTooFar(int32_t position, int32_t start);
};

// --- services ----------------------------------------------------------------

// What the window needs from the toolkit and the system.
class SaverWindowHost {
public:
    virtual ~SaverWindowHost() = default;

    // The screen to cover and its monitors.
    virtual DesktopMonitors DesktopToCover() = 0;
    // Places the window at (left, top) of the screen. Pointer positions are
    // screen positions wherever the window lies.
    virtual void PlaceWindow(int32_t left, int32_t top, int32_t width, int32_t height) = 0;
    virtual CursorPoint CursorPosition() = 0;
    // Whether the input watch (MainScreen::MessageFilter) sees the program's input.
    virtual void SetInputWatch(bool installed) = 0;
    // Keeps all keyboard and pointer input for the program while lockedOut is
    // true, so that nothing reaches other programs behind the saver.
    virtual void SetInputLock(bool lockedOut) = 0;
    // Tries to take what wanted asks for and the program does not hold yet
    // (a grab of the keyboard, of the pointer) and returns what it holds now.
    // A host that keeps input by other means holds whatever is wanted.
    virtual GrabResult TakeInput(InputHold wanted) { return { wanted }; }
    // Lets go of what TakeInput took.
    virtual void ReleaseInput() { }
    // Puts back what another program changed, as restore says (the grabs
    // excepted, which MainScreen takes again), so that the window lies at
    // wanted (screen pixels) on the root, above every other window.
    virtual void RestoreWindow(const Restoration& /*restore*/, const ScreenRect& /*wanted*/) { }
    // A line for the user on the program's error output.
    virtual void Warn(const std::string& line);
    virtual void SetCursorVisible(bool visible) = 0;
    // Fills each area with copies of frame side by side, from the area's
    // tile origin (window coordinates).
    virtual void DrawTiled(const FrameImage& frame, const std::vector<TileArea>& areas) = 0;
    // Ends the program's loop (the real saver) or hides the window (a test
    // run). Either way the host calls MainScreen::FormHide once the window
    // is hidden.
    virtual void CloseWindow() = 0;
    // The display's power now, read once a second; a host that is told of
    // changes instead (Windows) reports them through MainScreen::View.
    virtual DisplayPowerReading ReadDisplayPower() { return {}; }
};

// The saver's own password. Either call may raise; the saver then ends, as
// it does whenever the check cannot be made.
class PasswordService {
public:
    virtual ~PasswordService() = default;

    // Whether the user asked for a password; off when the setting is missing
    // or unreadable.
    virtual bool IsPasswordOn() = 0;

    // Asks for the password in a dialog over the saver. True when the saver
    // may end; false after a wrong password or Cancel.
    virtual bool VerifyPassword() = 0;
};

// --- the window ----------------------------------------------------------------

class MainScreen {
public:
    // screenPixels: the 32-bit pixels the host's window takes as they are,
    // which frames come out in while the window is shown; nothing when it
    // takes none (the frames stay blue, green, red bytes, converted on the
    // way). Hidden, the frame is back in those bytes, which the
    // configuration window's preview copies.
    MainScreen(SaverWindowHost& host, PasswordService& passwords, DesktopServices& services, EngineState& engine,
        PresetStore& store, std::optional<PixelFormat> screenPixels);

    void FormShow();
    void FormHide();
    void FormClose();
    void FormClick();
    void Timer1Timer();
    void MessageFilter(const InputEvent& event);
    void TryClose();
    // The system asks the window to close (the window manager's close, or
    // any program sending it): it closes as input does, through the
    // password check.
    void CloseRequested();
    // The host's window is on the screen: the saver takes the keyboard (and,
    // with the password on, the pointer) now.
    void WindowOnScreen();
    // The host looked at its window (after another program changed it, or
    // now and then): whatever is out of place goes back, and the grabs are
    // taken again when the window left the screen; only with the password
    // on does it also go back above windows that cover it. Returns what was
    // put back.
    Restoration WindowSeen(const SeenWindow& seen);
    // The screen or its monitors changed while the saver runs: the window is
    // laid out again for them as it was when shown.
    void DesktopChanged();
    // What of the keyboard and pointer the saver holds and wants.
    const InputKeeper& Input() const { return m_input; }

    bool Shown() const { return m_shown; }
    // Where the window lies and what each part of it shows, from FormShow.
    const SaverLayout& Layout() const { return m_layout; }
    bool AskingForPassword() const { return m_askingForPassword; }
    // The cursor display count: the cursor shows while it is 0 or more.
    int CursorCount() const { return m_cursorCount; }
    // Whether the frames can be seen; the host reports covering and power.
    Sight& View() { return m_view; }

private:
    void LoadChosenPreset();
    bool PasswordGuards();
    bool MayClose();
    void ShowCursor(bool show);
    void TakeInput();

    SaverWindowHost& m_host;
    PasswordService& m_passwords;
    DesktopServices& m_services;
    EngineState& m_engine;
    PresetStore& m_store;
    std::optional<PixelFormat> m_screenPixels;
    RepeatingTimer m_timer; // Timer1: one frame per tick
    SaverLayout m_layout;
    Sight m_view;
    InputKeeper m_input;
    int m_ticksToPowerReading = 0;
    int m_cursorCount = 0;
    bool m_shown = false;
    bool m_askingForPassword = false;
};

} // namespace mv
