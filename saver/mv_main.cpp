// The full-screen saver window's behaviour (see mv_main.h).
//
// Sections:
//   input rules
//   showing and hiding
//   ticks and input
//   closing and the password
#include "saver/mv_main.h"

#include "common/mv_error.h"
#include "saver/mirvane.h"

#include <cstdio>
#include <cstdlib>

namespace mv {

bool TestRun = false;
CursorPoint StartCursorPos;

// --- input rules ------------------------------------------------------------------

bool CloseRules::MovedTooFar(int32_t position, int32_t start)
{
    return std::abs(int64_t(position) - start) > kPointerTolerance;
}

bool CloseRules::ShouldClose(const InputEvent& event, CursorPoint start)
{
    switch (event.Kind) {
    case InputKind::PointerMove:
        return MovedTooFar(event.X, start.X) || MovedTooFar(event.Y, start.Y);
    case InputKind::KeyDown:
    case InputKind::LeftClick:
    case InputKind::Activation:
        return true;
    case InputKind::SystemKey:
    case InputKind::OtherButton:
    case InputKind::Other:
        return false;
    }
    return false;
}

// --- showing and hiding ----------------------------------------------------------

void SaverWindowHost::Warn(const std::string& line)
{
    std::fprintf(stderr, "%s\n", line.c_str());
}

MainScreen::MainScreen(SaverWindowHost& host, PasswordService& passwords, DesktopServices& services, EngineState& engine,
    PresetStore& store, std::optional<PixelFormat> screenPixels)
    : m_host(host)
    , m_passwords(passwords)
    , m_services(services)
    , m_engine(engine)
    , m_store(store)
    , m_screenPixels(screenPixels)
    , m_timer(services, [this] { Timer1Timer(); })
{
}

void MainScreen::FormShow()
{
    m_view = Sight {};
    m_ticksToPowerReading = 0;
    m_layout = LayOutSaver(m_host.DesktopToCover());
    const ScreenRect& window = m_layout.Window;
    m_host.PlaceWindow(window.Left, window.Top, window.Width, window.Height);
    if (!TestRun) LoadChosenPreset();
    InitScene(m_engine);
    StartCursorPos = m_host.CursorPosition();
    m_host.SetInputWatch(true);
    const bool lockedOut = PasswordGuards();
    m_host.SetInputLock(lockedOut);
    // Key presses reach the saver wherever the focus was; the pointer is
    // kept only while the password guards the screen.
    m_input.Start({ true, lockedOut });
    // Frames come out ready for the window from the first tick.
    if (m_screenPixels) m_engine.Frame.UseWordPixels(*m_screenPixels);
    m_shown = true;
    ShowCursor(false);
    m_timer.Start(kFrameIntervalMs);
}

// A stored preset that does not convert cannot start a scene, and a message
// box over a blank screen helps nobody: the saver shows the first built-in
// preset instead, as it does for an entry without a bar.
void MainScreen::LoadChosenPreset()
{
    {
        std::unique_ptr<ProfileFile> file = m_services.OpenSettingsFile();
        LoadSettings(m_store, *file);
    }
    try {
        SelectPreset(m_store, m_engine.Settings, m_engine.Rng);
    } catch (const MvError&) {
        DecodePreset(std::string(BuiltInPresets[0]), m_engine.Settings);
    }
}

// Whether the saver must keep input from other programs: only the real saver
// with the password on, so that nothing behind it can be used while it asks.
bool MainScreen::PasswordGuards()
{
    if (RunMode != ModeSaver || TestRun) return false;
    try {
        return m_passwords.IsPasswordOn();
    } catch (...) {
        return false;
    }
}

void MainScreen::FormHide()
{
    if (!m_shown) return;
    m_shown = false;
    m_host.SetInputWatch(false);
    m_host.SetInputLock(false);
    m_input.Stop();
    m_host.ReleaseInput();
    m_timer.Stop();
    m_engine.Frame.UseBgrBytes();
    ShowCursor(true);
}

void MainScreen::FormClose()
{
    m_timer.Stop();
}

void MainScreen::WindowOnScreen()
{
    if (m_shown) TakeInput();
}

// Without the password a window that another program shows over the saver
// (a notification, a dialog) may stay there: any input ends the saver
// anyway. With it, nothing lies over the saver for long.
Restoration MainScreen::WindowSeen(const SeenWindow& seen)
{
    if (!m_shown) return {};
    SeenWindow judged = seen;
    if (!m_input.Wanted().Pointer) judged.Covered = false; // the pointer is kept only with the password on
    const Restoration restore = WhatToRestore(judged, m_layout.Window, false);
    if (!restore.Any()) return restore;
    m_host.RestoreWindow(restore, m_layout.Window);
    if (restore.RetakeInput) {
        m_input.Lost();
        TakeInput();
    }
    return restore;
}

// The scene and its tile stay; only where the window lies and what each
// monitor shows change.
void MainScreen::DesktopChanged()
{
    if (!m_shown) return;
    m_layout = LayOutSaver(m_host.DesktopToCover());
    const ScreenRect& window = m_layout.Window;
    m_host.PlaceWindow(window.Left, window.Top, window.Width, window.Height);
}

void MainScreen::TakeInput()
{
    if (const auto line = m_input.Attempted(m_host.TakeInput(m_input.Wanted()))) m_host.Warn(*line);
}

void MainScreen::ShowCursor(bool show)
{
    const bool wasVisible = m_cursorCount >= 0;
    m_cursorCount += show ? 1 : -1;
    const bool visible = m_cursorCount >= 0;
    if (visible != wasVisible) m_host.SetCursorVisible(visible);
}

// --- ticks and input -------------------------------------------------------------

// A tick that nobody would see draws nothing and moves nothing; the scene
// goes on where it stopped once the window can be seen again.
void MainScreen::Timer1Timer()
{
    if (m_input.Tick()) TakeInput();
    if (--m_ticksToPowerReading < 0) {
        m_ticksToPowerReading = kTicksBetweenPowerReadings - 1;
        const DisplayPowerReading power = m_host.ReadDisplayPower();
        if (power.Available) m_view.SetDisplayDark(DisplayIsDark(power));
    }
    if (!m_view.Seen()) return;
    RenderFrame(m_engine);
    m_host.DrawTiled(m_engine.Frame, m_layout.Areas);
}

// Input that reaches the program while the password dialog is open belongs
// to the dialog; it never starts a second check.
void MainScreen::MessageFilter(const InputEvent& event)
{
    if (!m_shown || m_askingForPassword) return;
    if (event.Kind == InputKind::LeftClick) return; // FormClick's business
    if (CloseRules::ShouldClose(event, StartCursorPos)) TryClose();
}

void MainScreen::FormClick()
{
    if (!m_shown || m_askingForPassword) return;
    TryClose();
}

void MainScreen::CloseRequested()
{
    if (!m_shown || m_askingForPassword) return;
    TryClose();
}

// --- closing and the password ----------------------------------------------------

void MainScreen::TryClose()
{
    if (RunMode != ModeSaver || TestRun) {
        TestRun = false;
        FormClose();
        m_host.CloseWindow();
        return;
    }
    if (!MayClose()) return; // wrong password or Cancel: the saver goes on
    FormClose();
    m_host.CloseWindow();
}

// Every failure of the check lets the saver end: a saver that cannot ask for
// its password must not lock the user out.
bool MainScreen::MayClose()
{
    bool mayClose = false;
    m_askingForPassword = true;
    ShowCursor(true);
    try {
        mayClose = !m_passwords.IsPasswordOn() || m_passwords.VerifyPassword();
    } catch (...) {
        mayClose = true;
    }
    ShowCursor(false);
    m_askingForPassword = false;
    return mayClose;
}

} // namespace mv
