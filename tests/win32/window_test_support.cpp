/*
 * Starts a program, finds its windows by polling, feeds it input and reads back texts, pixels and
 * exit status. ProgramWindow ties the steps together: its ChildProcess starts the program,
 * FindWindowOf looks for the window, and presses and waits then work on the two handles it holds.
 * Waits pump the test's own messages between looks, directly or through WaitUntil, so windows
 * owned by the test thread stay responsive. Input takes two routes: SendInput goes through the
 * system's shared keyboard and pointer, so the right window must be in front first, while posted
 * messages go straight to a chosen control.
 */
#include "tests/win32/window_test_support.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace mv::wintest {

namespace {

// An unset variable, an empty one and a value too long for the buffer all come back as an empty
// string: for a long value the call returns the size it needs, which fails the length test.
std::string Environment(const char* name)
{
    char value[MAX_PATH] = {};
    const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
    return length && length < sizeof value ? std::string(value, length) : std::string();
}

// Carries the criteria into the enumeration callbacks through their LPARAM and the result back
// out. A null ClassName or Caption matches anything; CheckChild does not look at ProcessId.
struct WindowSearch {
    DWORD ProcessId;
    const char* ClassName;
    const char* Caption;
    HWND Found;
};

// The class is compared without regard to case, as Windows treats class names, but the caption
// must match exactly. Texts are cut to 255 characters by the buffer, so a longer caption cannot
// match.
bool Matches(HWND window, const char* className, const char* caption)
{
    char text[256] = {};
    if (className) {
        GetClassNameA(window, text, sizeof text);
        if (lstrcmpiA(text, className) != 0) return false;
    }
    if (caption) {
        GetWindowTextA(window, text, sizeof text);
        if (std::string(text) != caption) return false;
    }
    return IsWindowVisible(window) != FALSE;
}

BOOL CALLBACK CheckTopLevel(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<WindowSearch*>(data);
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    // In an enumeration callback TRUE means go on and FALSE means stop, so the first match ends
    // the walk and stays in Found.
    if (owner != search->ProcessId || !Matches(window, search->ClassName, search->Caption)) return TRUE;
    search->Found = window;
    return FALSE;
}

BOOL CALLBACK CheckChild(HWND window, LPARAM data)
{
    auto* search = reinterpret_cast<WindowSearch*>(data);
    if (!Matches(window, search->ClassName, search->Caption)) return TRUE;
    search->Found = window;
    return FALSE;
}

} // namespace

std::string ScreenSaverPath()
{
    return Environment("MV_SCR");
}

ChildProcess::ChildProcess(const std::string& arguments)
    : ChildProcess(ScreenSaverPath(), arguments)
{
}

ChildProcess::ChildProcess(const std::string& program, const std::string& arguments)
{
    // The program is quoted so that a path with spaces stays one token, while the arguments go in
    // as they are: C:\a b\x.scr with /s becomes "C:\a b\x.scr" /s. CreateProcessA takes the
    // program from that first token because its first parameter is null.
    std::string line(1, '"');
    line.append(program).append("\" ").append(arguments);
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    // Clearing m_info after a failure makes Started() false and leaves the destructor nothing to
    // close.
    if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &m_info)) m_info = {};
}

// The object owns the handle from here on: the destructor ends the process if it still runs and
// closes the handle. hThread stays null, which is why the destructor tests it separately.
ChildProcess::ChildProcess(HANDLE process)
{
    m_info.hProcess = process;
    m_info.dwProcessId = process ? GetProcessId(process) : 0;
}

ChildProcess::~ChildProcess()
{
    if (!m_info.hProcess) return;
    if (Running()) {
        TerminateProcess(m_info.hProcess, 99);
        // TerminateProcess returns before the process is gone, so its end is awaited, for at most
        // five seconds, before the handles are closed.
        WaitForSingleObject(m_info.hProcess, 5000);
    }
    if (m_info.hThread) CloseHandle(m_info.hThread);
    CloseHandle(m_info.hProcess);
}

bool ChildProcess::WaitForExit(DWORD timeoutMs, DWORD* exitCode)
{
    // With no process there is nothing to wait for: the answer is true at once and exitCode is
    // left as the caller set it.
    if (!m_info.hProcess) return true;
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        // The process is looked at before the clock, so a timeout of 0 still makes one real check,
        // which Running() relies on, and an end during the last pump is still noticed.
        if (WaitForSingleObject(m_info.hProcess, 0) == WAIT_OBJECT_0) {
            if (exitCode) GetExitCodeProcess(m_info.hProcess, exitCode);
            return true;
        }
        if (GetTickCount64() >= end) return false;
        PumpMessagesFor(20);
    }
}

HWND FindWindowOf(DWORD processId, const char* className, const char* caption, DWORD timeoutMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        // A fresh search for each round, since windows come and go between looks. At least one
        // round runs even with a timeout of 0.
        WindowSearch search { processId, className, caption, nullptr };
        EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&search));
        if (search.Found || GetTickCount64() >= end) return search.Found;
        PumpMessagesFor(50);
    }
}

// Looks once, without waiting, and reaches nested children too, because EnumChildWindows also
// walks the children of children.
HWND FindChild(HWND parent, const char* className, const char* text)
{
    WindowSearch search { 0, className, text, nullptr };
    EnumChildWindows(parent, CheckChild, reinterpret_cast<LPARAM>(&search));
    return search.Found;
}

void PumpMessagesFor(DWORD ms)
{
    const ULONGLONG end = GetTickCount64() + ms;
    // Tests the time last, so even 0 ms drains the queue once.
    do {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        // Sleeps until input arrives or 10 ms pass, which avoids a busy loop while keeping the
        // overshoot past the deadline small.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    } while (GetTickCount64() < end);
}

bool WaitUntil(const std::function<bool()>& done, DWORD timeoutMs, DWORD stepMs)
{
    const ULONGLONG end = GetTickCount64() + timeoutMs;
    for (;;) {
        // Asked before the deadline is tested, so done runs at least once, and once more after the
        // last pump.
        if (done()) return true;
        if (GetTickCount64() >= end) return false;
        PumpMessagesFor(stepMs);
    }
}

// Press and release go in one SendInput call, so no other input can slip between them.
void PressKey(WORD key)
{
    INPUT presses[2] {};
    presses[0].type = presses[1].type = INPUT_KEYBOARD;
    presses[0].ki.wVk = presses[1].ki.wVk = key;
    presses[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, presses, sizeof presses[0]);
}

// The order matters: Ctrl down, key down, key up, Ctrl up, so that Ctrl is held for the whole
// stroke and is not left down afterwards.
void PressWithControl(WORD key)
{
    INPUT presses[4] {};
    for (INPUT& press : presses) press.type = INPUT_KEYBOARD;
    presses[0].ki.wVk = presses[3].ki.wVk = VK_CONTROL;
    presses[1].ki.wVk = presses[2].ki.wVk = key;
    presses[2].ki.dwFlags = presses[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, presses, sizeof presses[0]);
}

// Asked again at each look: a window of the program under test that was
// still opening (a dialog found once shown, before it took the activation)
// may take the front after the first request.
bool BringToFront(HWND window)
{
    // A request alone does not count as success: the lambda returns false after asking, and the
    // next look must find the window really in front.
    return WaitUntil(
        [window] {
            if (GetForegroundWindow() == window) return true;
            SetForegroundWindow(window);
            return false;
        },
        kStateMs);
}

bool HasKeyboard(HWND control)
{
    // GetFocus would see only the calling thread's focus, so the control's own thread is asked.
    // The call fails unless cbSize is set.
    GUITHREADINFO info {};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(GetWindowThreadProcessId(control, nullptr), &info) && info.hwndFocus == control;
}

::testing::AssertionResult ClickForKeyboard(HWND window, HWND control, POINT at)
{
    if (!BringToFront(window)) return ::testing::AssertionFailure() << "the window did not come to the front";
    // The click is posted and handled later by the control's thread, so the focus has to be
    // awaited rather than read straight away.
    PostClick(control, at);
    if (WaitUntil([control] { return HasKeyboard(control); }, kStateMs)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the click did not give the control the keyboard";
}

// The key goes to whichever window is in front: pressed even when the window
// did not come there, so that the test's own check says what the key missed.
void PressKeyIn(HWND window, WORD key)
{
    BringToFront(window);
    PressKey(key);
}

void TypeText(const std::string& text)
{
    for (char character : text) {
        // The low byte is the virtual key and bit 0 of the high byte means Shift. On a US layout
        // 'A' gives 0x0141, so four events are sent around key 0x41; 'a' gives 0x0041 and two
        // events.
        const SHORT key = VkKeyScanA(character);
        const bool shift = (key >> 8) & 1;
        INPUT presses[4] {};
        int count = 0;
        const auto add = [&](WORD virtualKey, bool up) {
            presses[count].type = INPUT_KEYBOARD;
            presses[count].ki.wVk = virtualKey;
            presses[count].ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
            ++count;
        };
        if (shift) add(VK_SHIFT, false);
        add(LOBYTE(key), false);
        add(LOBYTE(key), true);
        if (shift) add(VK_SHIFT, true);
        SendInput(count, presses, sizeof presses[0]);
        PumpMessagesFor(30);
    }
}

void MovePointerTo(HWND window, POINT at)
{
    ClientToScreen(window, &at);
    INPUT move {};
    move.type = INPUT_MOUSE;
    // Absolute coordinates span the primary screen in 65536 steps. With a width of 1920, x = 100
    // gives 3413, which maps back to 99.99 and would land on pixel 99; adding 1 gives 3414, or
    // 100.02.
    move.mi.dx = MulDiv(at.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1; // the pixel's middle, not its edge
    move.mi.dy = MulDiv(at.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
    move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &move, sizeof move);
}

void SendMouseButton(UINT message)
{
    INPUT button {};
    button.type = INPUT_MOUSE;
    switch (message) {
    case WM_LBUTTONDOWN:
        button.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
        break;
    case WM_LBUTTONUP:
        button.mi.dwFlags = MOUSEEVENTF_LEFTUP;
        break;
    case WM_RBUTTONDOWN:
        button.mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
        break;
    case WM_RBUTTONUP:
        button.mi.dwFlags = MOUSEEVENTF_RIGHTUP;
        break;
    case WM_MBUTTONDOWN:
        button.mi.dwFlags = MOUSEEVENTF_MIDDLEDOWN;
        break;
    case WM_MBUTTONUP:
        button.mi.dwFlags = MOUSEEVENTF_MIDDLEUP;
        break;
    default:
        // A message that names no button sends nothing.
        return;
    }
    SendInput(1, &button, sizeof button);
}

// Windows returns the parent itself when the point hits none of its children; that case becomes
// null, like a point outside the parent. Only direct children are considered.
HWND ChildAt(HWND parent, POINT at)
{
    HWND child = ChildWindowFromPointEx(parent, at, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    return child == parent ? nullptr : child;
}

std::string WindowText(HWND window)
{
    // GetWindowText reads only the caption of another process's window,
    // never a control's text: the control is asked instead.
    char text[1024] = {};
    DWORD_PTR copied = 0;
    // The timeout and SMTO_ABORTIFHUNG keep a stuck program from blocking the test; text then
    // stays empty. Longer texts are cut to 1023 characters.
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000, &copied);
    return text;
}

// Reads the screen, not the window, so whatever covers the point is what is seen. A COLORREF keeps
// red in its low byte, hence the rebuild: 0x00332211 becomes 0x112233.
uint32_t PixelAt(HWND window, POINT at)
{
    ClientToScreen(window, &at);
    HDC screen = GetDC(nullptr);
    const COLORREF pixel = GetPixel(screen, at.x, at.y);
    ReleaseDC(nullptr, screen);
    return (GetRValue(pixel) << 16) | (GetGValue(pixel) << 8) | GetBValue(pixel);
}

void PostMouse(HWND control, UINT message, POINT at)
{
    WPARAM held = 0; // a press carries its own button, a release none
    if (message == WM_LBUTTONDOWN) held = MK_LBUTTON;
    if (message == WM_RBUTTONDOWN) held = MK_RBUTTON;
    if (message == WM_MBUTTONDOWN) held = MK_MBUTTON;
    PostMessageA(control, message, held, MAKELPARAM(at.x, at.y));
}

void PostClick(HWND control, POINT at, UINT pressMessage)
{
    PostMouse(control, pressMessage, at);
    PostMouse(control, pressMessage + 1, at); // each button's WM_xBUTTONUP follows its WM_xBUTTONDOWN
}

::testing::AssertionResult EndsWith(ChildProcess& program, DWORD expectedCode, DWORD timeoutMs)
{
    // Stays in place when WaitForExit has no process to ask, so the failure then reports status
    // 1234.
    DWORD code = 1234;
    if (!program.WaitForExit(timeoutMs, &code))
        return ::testing::AssertionFailure() << "still running after " << timeoutMs << " ms";
    if (code != expectedCode) return ::testing::AssertionFailure() << "ended with status " << code << ", not " << expectedCode;
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult PressButton(HWND window, const char* text)
{
    // A null window is turned away first, because EnumChildWindows with a null parent would walk
    // the desktop's top-level windows instead.
    HWND button = window ? FindChild(window, "Button", text) : nullptr;
    if (!button) return ::testing::AssertionFailure() << "no visible \"" << text << "\" button";
    PostMessageA(button, BM_CLICK, 0, 0);
    return ::testing::AssertionSuccess();
}

std::string MessageBoxText(HWND box)
{
    char text[512] = {};
    GetDlgItemTextA(box, 0xFFFF, text, sizeof text); // a message box's static text
    return text;
}

// className and caption are kept as pointers for Opened()'s message, so the strings must outlive
// the object. The search is skipped when the start failed, which saves waiting out the timeout.
ProgramWindow::ProgramWindow(const std::string& arguments, const char* className, const char* caption, DWORD timeoutMs)
    : m_arguments(arguments)
    , m_className(className)
    , m_caption(caption)
    , m_process(arguments)
{
    if (m_process.Started()) m_window = FindWindowOf(m_process.Id(), className, caption, timeoutMs);
}

::testing::AssertionResult ProgramWindow::Opened() const
{
    // Tested first, since a failed start also leaves m_window null and would otherwise be reported
    // as a missing window.
    if (!m_process.Started()) return ::testing::AssertionFailure() << "\"" << m_arguments << "\" did not start";
    if (!m_window)
        return ::testing::AssertionFailure()
            << "\"" << m_arguments << "\" opened no window of class " << (m_className ? m_className : "(any)") << " captioned "
            << (m_caption ? m_caption : "(any)");
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ProgramWindow::PressAndEnd(const char* button)
{
    ::testing::AssertionResult pressed = Press(button);
    // Without a press the program has no reason to end, so waiting for it would only use up the
    // timeout and hide the real failure.
    if (!pressed) return pressed;
    ::testing::AssertionResult ended = Ends();
    if (!ended) return ::testing::AssertionFailure() << "after " << button << ": " << ended.message();
    return ended;
}

// The rectangle is clipped to the image, with right and bottom exclusive, so one wholly outside
// gives 0. Counting stops at limit, which keeps a yes-or-no question such as PreviewDrawnIn's
// cheap.
int ScreenImage::DistinctColours(RECT rect, int limit) const
{
    std::set<uint32_t> colours;
    for (int y = std::max<LONG>(rect.top, 0); y < std::min<LONG>(rect.bottom, Height); ++y)
        for (int x = std::max<LONG>(rect.left, 0); x < std::min<LONG>(rect.right, Width); ++x) {
            colours.insert(At(x, y));
            if (static_cast<int>(colours.size()) >= limit) return limit;
        }
    return static_cast<int>(colours.size());
}

ScreenImage CaptureScreen()
{
    ScreenImage image;
    image.Width = GetSystemMetrics(SM_CXSCREEN);
    image.Height = GetSystemMetrics(SM_CYSCREEN);
    image.Pixels.resize(static_cast<size_t>(image.Width) * image.Height);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info {};
    // The negative height asks for rows from the top down, as ScreenImage stores them. At 32 bits
    // a pixel the rows need no padding, so the bits can be copied as one run.
    info.bmiHeader = { sizeof info.bmiHeader, image.Width, -image.Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, image.Width, image.Height, screen, 0, 0, SRCCOPY);
    // GDI may batch drawing calls; the copy must be finished before the bits are read directly.
    GdiFlush();
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // Clears the unused top byte, so that equal colours compare equal. The copy must come before
    // DeleteObject, which frees the bits.
    for (size_t i = 0; i < image.Pixels.size(); ++i) image.Pixels[i] = pixels[i] & 0xFFFFFFu;
    // A bitmap cannot be deleted properly while selected into a device context, so the previous
    // one goes back first.
    SelectObject(memory, previous);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return image;
}

ScreenImage CaptureScreenUntil(const std::function<bool(const ScreenImage&)>& shows, DWORD timeoutMs)
{
    ScreenImage image;
    WaitUntil(
        [&] {
            // Each capture replaces the last in the outer variable, so the final one is returned
            // even when shows never accepted it.
            image = CaptureScreen();
            return shows(image);
        },
        timeoutMs, 200);
    return image;
}

std::function<bool(const ScreenImage&)> PreviewDrawnIn(HWND configurationWindow)
{
    RECT corner { 201, 5, 201 + 80, 5 + 80 };
    // The corner is turned into screen coordinates once, here, and the lambda keeps that copy: the
    // window must not move between this call and the captures.
    MapWindowPoints(configurationWindow, HWND_DESKTOP, reinterpret_cast<POINT*>(&corner), 2);
    return [corner](const ScreenImage& shot) { return shot.DistinctColours(corner, 2) > 1; };
}

void SaveScreenshot(const ScreenImage& image, const std::string& name)
{
    const std::string folder = Environment("MV_SHOTS");
    if (folder.empty()) return;
    // Rows in a .bmp fill whole groups of four bytes: a width of 5 needs 15 bytes and is rounded
    // up to 16.
    const int rowBytes = (image.Width * 3 + 3) & ~3;
    BITMAPFILEHEADER file {};
    BITMAPINFOHEADER header { sizeof header, image.Width, -image.Height, 1, 24, BI_RGB, 0, 0, 0, 0, 0 };
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof header;
    file.bfSize = file.bfOffBits + static_cast<DWORD>(rowBytes) * image.Height;
    std::ofstream out(folder + "\\" + name + ".bmp", std::ios::binary);
    out.write(reinterpret_cast<const char*>(&file), sizeof file);
    out.write(reinterpret_cast<const char*>(&header), sizeof header);
    // One row buffer serves the whole image; its padding bytes stay zero because the loop writes
    // only the 3 * Width colour bytes.
    std::vector<char> row(rowBytes, 0);
    for (int y = 0; y < image.Height; ++y) {
        for (int x = 0; x < image.Width; ++x) {
            const uint32_t pixel = image.At(x, y);
            // A 24-bit .bmp stores blue, green, red, so the low byte of 0x00RRGGBB goes first.
            row[3 * x] = static_cast<char>(pixel & 0xFF);
            row[3 * x + 1] = static_cast<char>((pixel >> 8) & 0xFF);
            row[3 * x + 2] = static_cast<char>((pixel >> 16) & 0xFF);
        }
        out.write(row.data(), rowBytes);
    }
}

std::string SystemSettingsFile()
{
    char folder[MAX_PATH] = {};
    GetWindowsDirectoryA(folder, MAX_PATH);
    return std::string(folder) + "\\control.ini";
}

std::string UserSettingsFile()
{
    return Environment("APPDATA") + "\\Mirvane\\control.ini";
}

void StoreUserSetting(const char* key, const char* value)
{
    // Fails harmlessly when the folder is already there. It makes just this last level, so the
    // APPDATA folder itself must exist.
    CreateDirectoryA((Environment("APPDATA") + "\\Mirvane").c_str(), nullptr);
    // A null value removes the key instead of storing one.
    WritePrivateProfileStringA("Mirvane", key, value, UserSettingsFile().c_str());
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, UserSettingsFile().c_str()); // out of the cache
}

// An empty file gives an empty string, distinct from nullopt for one that cannot be opened. Binary
// mode keeps line endings as they are stored.
std::optional<std::string> FileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace mv::wintest
