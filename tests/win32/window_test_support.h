// Helpers for driving mirvane.scr from outside, as Windows does: starting it
// with a switch, finding its windows, capturing the screen, and waiting for
// it to end.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace mv::wintest {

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
