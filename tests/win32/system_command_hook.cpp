// A CBT hook that the window tests set on the running saver's thread, in the
// saver's own process. The default window procedure calls it before it
// carries out a system command; it signals the event named after the command
// ("MirvaneTestSystemCommand" and the command in hex, such as ...F170 for
// SC_MONITORPOWER) and stops the command there, so that nothing is powered
// off. A command that the saver's window answers itself never reaches it.
#include <windows.h>

#include <cstdio>

extern "C" __declspec(dllexport) LRESULT CALLBACK RecordSystemCommand(int code, WPARAM wParam, LPARAM lParam)
{
    if (code != HCBT_SYSCOMMAND) return CallNextHookEx(nullptr, code, wParam, lParam);
    char name[64];
    std::snprintf(name, sizeof name, "MirvaneTestSystemCommand%04X", static_cast<unsigned>(wParam & 0xFFF0));
    if (HANDLE event = OpenEventA(EVENT_MODIFY_STATE, FALSE, name)) {
        SetEvent(event);
        CloseHandle(event);
    }
    return 1;
}
