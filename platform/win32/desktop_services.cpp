/*
 * Carries out the program's requests to the desktop through Win32 calls: clipboard, message boxes,
 * browser, installed page and timers. Two window handles are shared between them: m_owner, which
 * may be null, and m_timerWindow, a hidden window made on first need that also stands in as
 * clipboard owner. A timer has the same id in m_timers and in the system, so TimerProcedure can
 * get from a WM_TIMER message to its tick. Ticks therefore run on the thread that made the window,
 * while it dispatches messages.
 */
#include "platform/win32/desktop_services.h"

#include "platform/win32/settings_location.h"
#include "platform/win32/system_services.h"
#include "platform/win32/wide_text.h"
#include "presets/web_page.h"

#include <shellapi.h>

#include <cstring>
#include <filesystem>

namespace mv::win32 {

namespace {

constexpr const wchar_t* kTimerClass = L"MirvaneTimers";

} // namespace

Win32DesktopServices::~Win32DesktopServices()
{
    // The system ends a window's timers along with it, so no tick reaches this object afterwards.
    if (m_timerWindow) DestroyWindow(m_timerWindow);
}

// Without an owner window the system drops what is put on the clipboard.
HWND Win32DesktopServices::ClipboardOwner()
{
    return m_owner ? m_owner : EnsureTimerWindow() ? m_timerWindow : nullptr;
}

// Unicode text, so a name beyond the ANSI code page travels whole; the
// system offers it to programs that ask for ANSI text as well.
void Win32DesktopServices::CopyToClipboard(const std::string& text)
{
    const std::wstring wide = Utf16(text);
    // Counted in bytes with the closing null: "abc" takes 4 units, 8 bytes.
    const size_t size = (wide.size() + 1) * sizeof(wchar_t);
    // The clipboard requires movable memory. It is filled before the clipboard is opened, so a
    // failure up to there leaves the old contents alone.
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, size);
    if (!memory) return;
    void* bytes = GlobalLock(memory);
    if (!bytes) {
        GlobalFree(memory);
        return;
    }
    std::memcpy(bytes, wide.c_str(), size);
    GlobalUnlock(memory);
    if (!OpenClipboard(ClipboardOwner())) {
        GlobalFree(memory);
        return;
    }
    // Besides clearing the old contents, this makes the window given to OpenClipboard the owner,
    // so it has to come before SetClipboardData.
    EmptyClipboard();
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory); // the clipboard owns it once it is set
    CloseClipboard();
}

// Calls received before returning, once, or not at all when no text could be read. An empty text
// still counts as read.
void Win32DesktopServices::RequestClipboardText(std::function<void(const std::string&)> received)
{
    // Another program's ANSI text is offered as Unicode text too.
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(ClipboardOwner())) return;
    std::string text;
    bool found = false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const wchar_t*>(GlobalLock(data))) {
            // The search for the null stops at the end of the block, since another program filled
            // it: 10 bytes are read as 5 units at most.
            text = Utf8(std::wstring_view(units, wcsnlen(units, GlobalSize(data) / sizeof(wchar_t))));
            found = true;
            GlobalUnlock(data);
        }
    }
    // Closed before the callback runs, so that received may use the clipboard itself. The text is
    // already a copy, as the data belongs to the clipboard.
    CloseClipboard();
    if (found) received(text);
}

std::unique_ptr<ProfileFile> Win32DesktopServices::OpenStoredSettingsFile()
{
    return win32::OpenSettingsFile();
}

void Win32DesktopServices::ShowMessage(const std::string& text)
{
    MessageBoxW(m_owner, Utf16(text).c_str(), L"Mirvane", MB_OK | (m_owner ? 0 : MB_TASKMODAL));
}

void Win32DesktopServices::OpenWebPage(const std::string& address)
{
    ShellExecuteW(m_owner, nullptr, Utf16(address).c_str(), L"", L".", SW_SHOWNORMAL);
}

std::string Win32DesktopServices::InstalledWebPage()
{
    wchar_t folder[MAX_PATH + 1] = {};
    // In bytes, one unit less than the buffer: 520 of 522, so the last unit stays null.
    DWORD size = sizeof folder - sizeof(wchar_t);
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Mirvane", L"InstallDir", RRF_RT_REG_SZ, nullptr, folder, &size)
        != ERROR_SUCCESS)
        return {};
    return InstalledPageIn(std::filesystem::path(folder), kInstalledPageInInstallFolder);
}

void Win32DesktopServices::SwitchOnFontSmoothing()
{
    // The qualifier picks the namespace's function; the bare name would call this method again
    // without end.
    win32::SwitchOnFontSmoothing();
}

bool Win32DesktopServices::EnsureTimerWindow()
{
    if (m_timerWindow) return true;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW windowClass {};
    windowClass.lpfnWndProc = TimerProcedure;
    windowClass.hInstance = instance;
    windowClass.lpszClassName = kTimerClass;
    RegisterClassW(&windowClass); // fails harmlessly when already registered
    m_timerWindow = CreateWindowExW(0, kTimerClass, nullptr, 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, instance, nullptr);
    // Set only after creation, so messages sent while the window is being made find null and get
    // the default handling.
    if (m_timerWindow) SetWindowLongPtrW(m_timerWindow, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    return m_timerWindow != nullptr;
}

int Win32DesktopServices::StartTimer(int intervalMs, std::function<void()> tick)
{
    if (!EnsureTimerWindow()) return 0;
    // The tick is stored first because the table supplies the id for the system timer. If that
    // timer cannot be started, the entry is taken out again and the caller gets 0.
    const int id = m_timers.Add(std::move(tick));
    if (!::SetTimer(m_timerWindow, static_cast<UINT_PTR>(id), static_cast<UINT>(intervalMs), nullptr)) {
        m_timers.Remove(id);
        return 0;
    }
    return id;
}

void Win32DesktopServices::StopTimer(int id)
{
    // An id the table does not know, such as one stopped before, is ignored.
    if (m_timers.Remove(id)) KillTimer(m_timerWindow, static_cast<UINT_PTR>(id));
}

LRESULT CALLBACK Win32DesktopServices::TimerProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    auto* self = reinterpret_cast<Win32DesktopServices*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message != WM_TIMER || !self) return DefWindowProcW(window, message, wParam, lParam);
    const int id = static_cast<int>(wParam);
    if (!self->m_timers.Fire(id)) KillTimer(window, wParam); // stopped by its own tick
    return 0;
}

} // namespace mv::win32
