// The installer's one custom action: makes the installed mirvane.scr the
// installing user's screen saver, when the install was asked to with
// SETSCREENSAVER=1.
//
// The choice is written by this action rather than by a component of the
// package: Windows Installer rewrites an installed component's registry
// values on every repair, reinstall and upgrade, which would take back a
// saver the user picked since. The action runs only in the session whose
// command line asks for it, and nothing of it is recorded, so nothing is
// rewritten or removed later: once set, the choice is the user's, changed in
// Screen Saver Settings.
#include <windows.h>

#include <msi.h>
#include <msiquery.h>

#include <string>

namespace {

// The value of a formatted text such as "[#MirvaneScr]" (the installed path
// of a file) in this install session.
std::wstring Formatted(MSIHANDLE install, const wchar_t* text)
{
    PMSIHANDLE record = MsiCreateRecord(0);
    if (!record || MsiRecordSetStringW(record, 0, text) != ERROR_SUCCESS) return {};
    wchar_t empty[1] = {};
    DWORD length = 0;
    if (MsiFormatRecordW(install, record, empty, &length) != ERROR_MORE_DATA) return {};
    std::wstring value(length + 1, L'\0');
    length = static_cast<DWORD>(value.size());
    if (MsiFormatRecordW(install, record, value.data(), &length) != ERROR_SUCCESS) return {};
    value.resize(length);
    return value;
}

void Log(MSIHANDLE install, const wchar_t* text)
{
    PMSIHANDLE record = MsiCreateRecord(0);
    if (!record) return;
    MsiRecordSetStringW(record, 0, text);
    MsiProcessMessage(install, INSTALLMESSAGE_INFO, record);
}

bool SetValue(HKEY key, const wchar_t* name, const std::wstring& value)
{
    const auto bytes = static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()), bytes) == ERROR_SUCCESS;
}

} // namespace

// A failure is logged and the install goes on: the saver is installed and
// the user can still choose it in Screen Saver Settings.
extern "C" __declspec(dllexport) UINT __stdcall MakeCurrentScreenSaver(MSIHANDLE install)
{
    const std::wstring saver = Formatted(install, L"[#MirvaneScr]");
    if (saver.empty()) {
        Log(install, L"Mirvane: the installed mirvane.scr is not known; the screen saver is left as it was.");
        return ERROR_SUCCESS;
    }
    HKEY desktop = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_SET_VALUE, nullptr, &desktop, nullptr)
        != ERROR_SUCCESS) {
        Log(install, L"Mirvane: Control Panel\\Desktop cannot be opened; the screen saver is left as it was.");
        return ERROR_SUCCESS;
    }
    if (!SetValue(desktop, L"SCRNSAVE.EXE", saver) || !SetValue(desktop, L"ScreenSaveActive", L"1"))
        Log(install, L"Mirvane: the screen saver could not be set.");
    RegCloseKey(desktop);
    return ERROR_SUCCESS;
}
