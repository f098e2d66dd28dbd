#include "platform/win32/desktop_services.h"

#include "platform/win32/settings_location.h"
#include "platform/win32/system_services.h"

#include <shellapi.h>

#include <cstring>

namespace mv::win32 {

namespace {

constexpr const char* kTimerClass = "MirvaneTimers";

} // namespace

Win32DesktopServices::~Win32DesktopServices()
{
    if (m_timerWindow) DestroyWindow(m_timerWindow);
}

// Without an owner window the system drops what is put on the clipboard.
HWND Win32DesktopServices::ClipboardOwner()
{
    return m_owner ? m_owner : EnsureTimerWindow() ? m_timerWindow : nullptr;
}

// Text in the ANSI code page, as the windows show it; the system offers it
// to programs that ask for Unicode text as well.
void Win32DesktopServices::CopyToClipboard(const std::string& text)
{
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!memory) return;
    if (void* bytes = GlobalLock(memory)) {
        std::memcpy(bytes, text.c_str(), text.size() + 1);
        GlobalUnlock(memory);
    }
    if (!OpenClipboard(ClipboardOwner())) {
        GlobalFree(memory);
        return;
    }
    EmptyClipboard();
    if (!SetClipboardData(CF_TEXT, memory)) GlobalFree(memory);   // the clipboard owns it once it is set
    CloseClipboard();
}

void Win32DesktopServices::RequestClipboardText(std::function<void(const std::string&)> received)
{
    if (!IsClipboardFormatAvailable(CF_TEXT) || !OpenClipboard(ClipboardOwner())) return;
    std::string text;
    bool found = false;
    if (HANDLE data = GetClipboardData(CF_TEXT)) {
        if (const auto* bytes = static_cast<const char*>(GlobalLock(data))) {
            text.assign(bytes, strnlen(bytes, GlobalSize(data)));
            found = true;
            GlobalUnlock(data);
        }
    }
    CloseClipboard();
    if (found) received(text);
}

std::unique_ptr<ProfileFile> Win32DesktopServices::OpenSettingsFile()
{
    return win32::OpenSettingsFile();
}

void Win32DesktopServices::ShowMessage(const std::string& text)
{
    MessageBoxA(m_owner, text.c_str(), "Mirvane", MB_OK | (m_owner ? 0 : MB_TASKMODAL));
}

void Win32DesktopServices::OpenWebPage(const std::string& address)
{
    ShellExecuteA(m_owner, nullptr, address.c_str(), "", ".", SW_SHOWNORMAL);
}

void Win32DesktopServices::SwitchOnFontSmoothing() { win32::SwitchOnFontSmoothing(); }

bool Win32DesktopServices::EnsureTimerWindow()
{
    if (m_timerWindow) return true;
    HINSTANCE instance = GetModuleHandleA(nullptr);
    WNDCLASSA windowClass {};
    windowClass.lpfnWndProc = TimerProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kTimerClass;
    RegisterClassA(&windowClass);   // fails harmlessly when already registered
    m_timerWindow = CreateWindowExA(0, kTimerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    if (m_timerWindow) SetWindowLongPtrA(m_timerWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return m_timerWindow != nullptr;
}

int Win32DesktopServices::StartTimer(int intervalMs, std::function<void()> tick)
{
    if (!EnsureTimerWindow()) return 0;
    const int id = m_timers.Add(std::move(tick));
    if (!::SetTimer(m_timerWindow, static_cast<UINT_PTR>(id), static_cast<UINT>(intervalMs), nullptr)) {
        m_timers.Remove(id);
        return 0;
    }
    return id;
}

void Win32DesktopServices::StopTimer(int id)
{
    if (m_timers.Remove(id)) KillTimer(m_timerWindow, static_cast<UINT_PTR>(id));
}

LRESULT CALLBACK Win32DesktopServices::TimerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Win32DesktopServices*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message != WM_TIMER || !self) return DefWindowProcA(window, message, wParam, lParam);
    const int id = static_cast<int>(wParam);
    if (!self->m_timers.Fire(id)) KillTimer(window, wParam);   // stopped by its own tick
    return 0;
}

} // namespace mv::win32
