// Helpers for driving mirvane.scr from outside, as Windows does: starting it
// with a switch, finding its windows, capturing the screen, and waiting for
// it to end.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mv::wintest {

constexpr DWORD kStartMs = 30000; // Wine's first window in a process is slow
constexpr DWORD kEndMs = 15000; // and so is its last: it waits for the X server
// What a step brings about (a window in front, a field's text, a list's new
// entry, a frame drawn): a busy machine may take seconds for it, and a wait
// ends as soon as it is there.
constexpr DWORD kStateMs = 20000;

// The file under test (MV_SCR), empty when it is not set.
std::string ScreenSaverPath();

// A started program, ended by force when the object goes if it still runs.
class ChildProcess {
public:
    // The file under test with these arguments.
    explicit ChildProcess(const std::string& arguments);
    // Another program (found as CreateProcess finds it) with these arguments.
    ChildProcess(const std::string& program, const std::string& arguments);
    // A process someone else started, such as ShellExecuteEx; takes the handle.
    explicit ChildProcess(HANDLE process);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return m_info.hProcess != nullptr; }
    DWORD Id() const { return m_info.dwProcessId; }
    HANDLE Handle() const { return m_info.hProcess; }
    // True once the program ended within timeoutMs; exitCode is then set.
    // Messages of this program keep flowing meanwhile.
    bool WaitForExit(DWORD timeoutMs, DWORD* exitCode = nullptr);
    bool Running() { return !WaitForExit(0); }

private:
    PROCESS_INFORMATION m_info {};
};

// The first visible top-level window of process id whose class (when not
// null) and caption (when not null) match, waiting up to timeoutMs.
HWND FindWindowOf(DWORD processId, const char* className, const char* caption, DWORD timeoutMs);

// The visible child window of parent with this class and text.
HWND FindChild(HWND parent, const char* className, const char* text);

// Handles this program's messages for ms milliseconds.
void PumpMessagesFor(DWORD ms);

// Handles this program's messages until done() holds, asking every stepMs,
// for at most timeoutMs; whether it came to hold.
bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD stepMs = 50);

// A key pressed and released, as the keyboard would; with Ctrl held down.
void PressKey(WORD key);
void PressWithControl(WORD key);
// Brings window to the front, waits until it is there, then presses key.
void PressKeyIn(HWND window, WORD key);
// Brings window to the front; whether it came there within kStateMs.
bool BringToFront(HWND window);
// Whether control has the keyboard focus of its thread (of any process).
bool HasKeyboard(HWND control);
// Brings window to the front and clicks control at a point of its client
// area, then waits until the click gave control the keyboard.
::testing::AssertionResult ClickForKeyboard(HWND window, HWND control, POINT at);

// Types text into the window that has the keyboard, key by key as the
// keyboard would (Shift where a character needs it).
void TypeText(const std::string& text);

// Moves the pointer to a point of window's client area, as the mouse does.
void MovePointerTo(HWND window, POINT at);
// A mouse button pressed or released where the pointer is, as the mouse
// does; the message (WM_RBUTTONDOWN, WM_RBUTTONUP, ...) names which.
void SendMouseButton(UINT message);

// The visible child of parent under a point of parent's client area.
HWND ChildAt(HWND parent, POINT at);
// A window's text, a control's too (of any process).
std::string WindowText(HWND window);
// The screen's pixel (0x00RRGGBB) at a point of window's client area.
uint32_t PixelAt(HWND window, POINT at);

// A click of this button (WM_LBUTTONDOWN, WM_RBUTTONDOWN or WM_MBUTTONDOWN)
// at a point of control's client area: the press, then the release there.
void PostClick(HWND control, POINT at, UINT pressMessage = WM_LBUTTONDOWN);
// The press or release message alone, with the buttons' state a real one
// carries.
void PostMouse(HWND control, UINT message, POINT at);

// Whether program ended within timeoutMs with this exit status; the failure
// says which of the two it missed.
::testing::AssertionResult EndsWith(ChildProcess& program, DWORD expectedCode, DWORD timeoutMs = kEndMs);

// Clicks the button of this text among window's children, as a click does
// (BM_CLICK, posted: a modal loop the click opens must not block the test).
::testing::AssertionResult PressButton(HWND window, const char* text);

// The text of a message box.
std::string MessageBoxText(HWND box);

// A program started with arguments and the first visible top-level window
// of it with this class and caption (either may be null): the start, find,
// press and wait steps every window test takes.
class ProgramWindow {
public:
    // mirvane.scr (MV_SCR) with these arguments.
    ProgramWindow(const std::string& arguments, const char* className, const char* caption, DWORD timeoutMs = kStartMs);
    ProgramWindow(const ProgramWindow&) = delete;
    ProgramWindow& operator=(const ProgramWindow&) = delete;

    // Started, and its window found; the failure says which step failed.
    ::testing::AssertionResult Opened() const;
    HWND Handle() const { return m_window; }
    ChildProcess& Process() { return m_process; }
    DWORD Id() const { return m_process.Id(); }
    bool Running() { return m_process.Running(); }

    // The window's visible control of this class and text.
    HWND Control(const char* className, const char* text) const { return FindChild(m_window, className, text); }
    ::testing::AssertionResult Press(const char* button) const { return PressButton(m_window, button); }
    // Another visible top-level window of the same program (a dialog it
    // opened, a message box: class "#32770"), waiting up to timeoutMs.
    HWND WaitForWindow(const char* className, const char* caption, DWORD timeoutMs = kStartMs) const
    {
        return FindWindowOf(m_process.Id(), className, caption, timeoutMs);
    }
    // The program ended within timeoutMs with status 0.
    ::testing::AssertionResult Ends(DWORD timeoutMs = kEndMs) { return EndsWith(m_process, 0, timeoutMs); }
    // Presses the button, then the program must end with status 0.
    ::testing::AssertionResult PressAndEnd(const char* button);

private:
    std::string m_arguments;
    const char* m_className;
    const char* m_caption;
    ChildProcess m_process;
    HWND m_window = nullptr;
};

// A copy of the screen's pixels (0x00RRGGBB, rows top-down).
struct ScreenImage {
    int Width = 0;
    int Height = 0;
    std::vector<uint32_t> Pixels;

    uint32_t At(int x, int y) const { return Pixels[static_cast<size_t>(y) * Width + x]; }
    // How many different colours the rectangle holds, up to limit.
    int DistinctColours(RECT rect, int limit = 64) const;
};

ScreenImage CaptureScreen();
// Captures of the screen until one passes shows (a frame drawn, a window
// painted again), for at most timeoutMs; the last capture either way, so
// that the test's checks say what it showed.
ScreenImage CaptureScreenUntil(const std::function<bool(const ScreenImage&)>& shows, DWORD timeoutMs = kStartMs);

// Whether a capture shows the configuration window's preview drawn: its
// corner (the smallest tile's place, 80 pixels) holds more than the
// window's one background colour. For screenshots kept for people.
std::function<bool(const ScreenImage&)> PreviewDrawnIn(HWND configurationWindow);

// Writes image to MV_SHOTS\name as a .bmp, when MV_SHOTS is set.
void SaveScreenshot(const ScreenImage& image, const std::string& name);

// control.ini in the Windows directory, where older versions kept it.
std::string SystemSettingsFile();
// The user's own settings file: Mirvane\control.ini in %APPDATA%.
std::string UserSettingsFile();
// Stores one value in the user's settings file, making its folder as needed.
void StoreUserSetting(const char* key, const char* value);
// The whole file, or nothing when it cannot be read.
std::optional<std::string> FileText(const std::string& path);

} // namespace mv::wintest
