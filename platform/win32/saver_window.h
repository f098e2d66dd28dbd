// The full-screen saver window (mainscreen) on Windows: a borderless,
// topmost, black popup window that forwards its events to MainScreen and
// answers MainScreen's requests with Win32 calls.
#pragma once

#include "platform/win32/frame_blitter.h"
#include "saver/guess_pause.h"
#include "saver/mirvane.h"
#include "saver/mv_main.h"

#include <windows.h>

namespace mv::win32 {

// The system's screen-saver password: the registry setting and PASSWORD.CPL,
// whose dialog waits out the pause after each refusal.
class SystemPasswords : public PasswordService {
public:
    void SetOwner(HWND owner) { m_owner = owner; }
    bool IsPasswordOn() override;
    bool VerifyPassword() override;

private:
    HWND m_owner = nullptr;
    GuessPause m_guessPause; // for the whole run
};

class SaverWindow : public SaverWindowHost {
public:
    // endsProgram: closing the window ends the message loop (the real saver)
    // rather than hiding it (a test run from the configuration window).
    SaverWindow(bool endsProgram, DesktopServices& services, ProgramState& state);
    ~SaverWindow() override;

    // Creates the window, hidden. False when the system refuses. A window
    // with an owner (the configuration window's Test) gets no taskbar button
    // of its own.
    bool Create(HINSTANCE instance, HWND owner = nullptr);
    // FormShow, then shows the window over everything.
    void Show();
    HWND Handle() const { return m_window; }
    // Whether the window answers WM_SYSCOMMAND with this command itself
    // (refusing it) instead of passing it to DefWindowProcW.
    static bool RefusesSystemCommand(WPARAM command);
    MainScreen& Screen() { return m_screen; }

    DesktopMonitors DesktopToCover() override;
    void PlaceWindow(int32_t left, int32_t top, int32_t width, int32_t height) override;
    CursorPoint CursorPosition() override;
    void SetInputWatch(bool installed) override;
    void SetInputLock(bool lockedOut) override;
    void SetCursorVisible(bool visible) override;
    void DrawTiled(const FrameImage& frame, const std::vector<TileArea>& areas) override;
    void CloseWindow() override;

private:
    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void DisplayPowerChanged(const POWERBROADCAST_SETTING* setting);

    bool m_endsProgram;
    HWND m_window = nullptr;
    SystemPasswords m_passwords;
    MainScreen m_screen;
    FrameBlitter m_blitter;
    bool m_inputLocked = false;
    HPOWERNOTIFY m_powerNotification = nullptr;
};

} // namespace mv::win32
