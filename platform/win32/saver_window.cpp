// Sections:
//   password      - SystemPasswords
//   window        - class registration, creation, showing
//   host requests - what MainScreen asks of the window
//   messages      - the window procedure
#include "platform/win32/saver_window.h"

#include "platform/win32/message_loop.h"
#include "platform/win32/system_services.h"

#include <cstring>

namespace mv::win32 {

namespace {

// GUID_CONSOLE_DISPLAY_STATE, spelt out: the headers only declare it.
constexpr GUID kConsoleDisplayState = { 0x6fe69556, 0x704a, 0x47a0, { 0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47 } };
constexpr const wchar_t* kSaverClass = L"MirvaneSaverWindow";
// The task list and the taskbar show the saver under the program's name.
constexpr const wchar_t* kSaverCaption = L"Mirvane";

// Adds one monitor to the list, the primary one in front.
BOOL CALLBACK AddMonitor(HMONITOR monitor, HDC, LPRECT, LPARAM data)
{
    MONITORINFO info {};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info)) return TRUE;
    const RECT& r = info.rcMonitor;
    const ScreenRect rect { r.left, r.top, r.right - r.left, r.bottom - r.top };
    auto& monitors = *reinterpret_cast<std::vector<ScreenRect>*>(data);
    if (info.dwFlags & MONITORINFOF_PRIMARY)
        monitors.insert(monitors.begin(), rect);
    else
        monitors.push_back(rect);
    return TRUE;
}

// A pointer position of a queued mouse message, relative to the window that
// it went to, as a screen position.
InputEvent OnScreen(InputEvent event, HWND window)
{
    if (event.Kind != InputKind::PointerMove || !window) return event;
    POINT point { event.X, event.Y };
    ClientToScreen(window, &point);
    event.X = point.x;
    event.Y = point.y;
    return event;
}

} // namespace

// --- password ---------------------------------------------------------------------

bool SystemPasswords::IsPasswordOn()
{
    return ReadPasswordSetting() == PasswordSetting::On;
}

// A missing PASSWORD.CPL or entry lets the saver end: a check that cannot be
// made must not lock the user out. The system's dialog cannot show the pause
// after a wrong password, nor tell one from Cancel: after each refusal it is
// not shown again until the pause is over, and the saver goes on meanwhile.
bool SystemPasswords::VerifyPassword()
{
    return AskUnlessPaused(m_guessPause,
        [this] { return VerifyScreenSavePassword(m_owner, SystemDirectoryFile("PASSWORD.CPL")) != PasswordCheck::Refused; });
}

// --- window -----------------------------------------------------------------------

SaverWindow::SaverWindow(bool endsProgram, DesktopServices& services, ProgramState& state)
    : m_endsProgram(endsProgram)
    , m_screen(*this, m_passwords, services, state.Engine, state.Presets, FrameBlitter::kDibFormat)
{
}

SaverWindow::~SaverWindow()
{
    if (m_powerNotification) UnregisterPowerSettingNotification(m_powerNotification);
    if (m_window) DestroyWindow(m_window);
}

bool SaverWindow::Create(HINSTANCE instance, HWND owner)
{
    WNDCLASSW windowClass {};
    windowClass.style = CS_DBLCLKS;
    windowClass.lpfnWndProc = WindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    windowClass.hCursor = LoadCursor(nullptr, IDC_ARROW);
    windowClass.lpszClassName = kSaverClass;
    RegisterClassW(&windowClass); // fails harmlessly when already registered
    m_window = CreateWindowExW(WS_EX_TOPMOST, kSaverClass, kSaverCaption, WS_POPUP, 0, 0, 0, 0, owner, nullptr, instance, this);
    m_passwords.SetOwner(m_window);
    // The system tells the window when the display goes off and on again.
    if (m_window)
        m_powerNotification = RegisterPowerSettingNotification(m_window, &kConsoleDisplayState, DEVICE_NOTIFY_WINDOW_HANDLE);
    return m_window != nullptr;
}

void SaverWindow::Show()
{
    m_screen.FormShow();
    ShowWindow(m_window, SW_SHOW);
    SetForegroundWindow(m_window);
    UpdateWindow(m_window);
}

// --- host requests ----------------------------------------------------------------

// The window spans the virtual screen, the rectangle around every monitor.
DesktopMonitors SaverWindow::DesktopToCover()
{
    DesktopMonitors desktop;
    desktop.Screen = { GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN),
        GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN) };
    if (desktop.Screen.Empty()) desktop.Screen = { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    EnumDisplayMonitors(nullptr, nullptr, AddMonitor, reinterpret_cast<LPARAM>(&desktop.Monitors));
    return desktop;
}

void SaverWindow::PlaceWindow(int32_t left, int32_t top, int32_t width, int32_t height)
{
    SetWindowPos(m_window, HWND_TOPMOST, left, top, width, height, SWP_NOACTIVATE);
}

CursorPoint SaverWindow::CursorPosition()
{
    POINT point {};
    GetCursorPos(&point);
    return { point.x, point.y };
}

void SaverWindow::SetInputWatch(bool installed)
{
    if (!installed) {
        SetMessageHook({});
        return;
    }
    SetMessageHook([this](const MSG& message) {
        m_screen.MessageFilter(OnScreen(ClassifyMessage(message.message, message.wParam, message.lParam), message.hwnd));
    });
}

// Tells the system a saver runs, which on the systems that honour it keeps the
// task switch keys away from the programs behind the saver.
void SaverWindow::SetInputLock(bool lockedOut)
{
    if (lockedOut == m_inputLocked) return;
    m_inputLocked = lockedOut;
    BOOL previous = FALSE;
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, lockedOut ? TRUE : FALSE, &previous, 0);
}

void SaverWindow::SetCursorVisible(bool visible)
{
    ShowCursor(visible ? TRUE : FALSE);
}

void SaverWindow::DrawTiled(const FrameImage& frame, const std::vector<TileArea>& areas)
{
    HDC dc = GetDC(m_window);
    m_blitter.DrawAreas(dc, frame, areas);
    ReleaseDC(m_window, dc);
}

void SaverWindow::CloseWindow()
{
    if (m_endsProgram) {
        DestroyWindow(m_window); // WM_DESTROY hides it and ends the loop
        return;
    }
    ShowWindow(m_window, SW_HIDE);
    m_screen.FormHide();
}

// --- messages ---------------------------------------------------------------------

// Windows keeps a saver running after it powers the display off: ticks draw
// nothing while it is off (0) and draw again from the first tick after it is
// on (1) or dimmed (2), which still shows the frames.
void SaverWindow::DisplayPowerChanged(const POWERBROADCAST_SETTING* setting)
{
    if (!setting || !IsEqualGUID(setting->PowerSetting, kConsoleDisplayState) || setting->DataLength < sizeof(DWORD)) return;
    DWORD state = 0;
    std::memcpy(&state, setting->Data, sizeof state);
    m_screen.View().SetDisplayDark(state == 0);
}

// A second saver over this one, or a close from the window menu, is refused.
// Everything else goes on to the system: above all SC_MONITORPOWER, which
// powers the display down after its idle time while the saver runs (a window
// that swallows it keeps the display on for as long as it shows).
bool SaverWindow::RefusesSystemCommand(WPARAM command)
{
    const WPARAM kind = command & 0xFFF0; // the low four bits are the system's own
    return kind == SC_SCREENSAVE || kind == SC_CLOSE;
}

LRESULT CALLBACK SaverWindow::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<SaverWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!self) return DefWindowProcW(window, message, wParam, lParam);
    return self->OnMessage(window, message, wParam, lParam);
}

LRESULT SaverWindow::OnMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_LBUTTONUP:
        m_screen.FormClick();
        return 0;
    case WM_ACTIVATEAPP:
        // Activation messages are sent straight to the window and never pass
        // the loop's hook: losing the activation to another program is input.
        if (!wParam) m_screen.MessageFilter({ InputKind::Activation, 0, 0 });
        return 0;
    case WM_POWERBROADCAST:
        if (wParam == PBT_POWERSETTINGCHANGE) {
            DisplayPowerChanged(reinterpret_cast<const POWERBROADCAST_SETTING*>(lParam));
            return TRUE;
        }
        break;
    case WM_SYSCOMMAND:
        if (RefusesSystemCommand(wParam)) return 0;
        break;
    case WM_CLOSE:
        m_screen.FormClose();
        CloseWindow();
        return 0;
    case WM_DESTROY:
        m_screen.FormHide();
        m_window = nullptr;
        if (m_endsProgram) PostQuitMessage(0);
        return 0;
    default:
        break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

} // namespace mv::win32
