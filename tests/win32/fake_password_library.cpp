// Stands in for the system's password libraries (PASSWORD.CPL and MPR.DLL),
// which Wine does not have, so the tests can follow the whole call: load,
// look up the entry, call it with the right arguments, free.
//   VerifyScreenSavePwd returns MV_FAKE_VERIFY_RESULT (0 when unset) and
//   records the owner window in MV_FAKE_VERIFY_OWNER.
//   PwdChangePasswordA records "provider|parent|reserved1|reserved2" in
//   MV_FAKE_CHANGE_CALL.
#include <windows.h>

#include <cstdio>
#include <cstdlib>

extern "C" __declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND owner)
{
    char text[32];
    std::snprintf(text, sizeof text, "%llu", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(owner)));
    SetEnvironmentVariableA("MV_FAKE_VERIFY_OWNER", text);
    char result[16] = {};
    GetEnvironmentVariableA("MV_FAKE_VERIFY_RESULT", result, sizeof result);
    return std::atoi(result);
}

extern "C" __declspec(dllexport) DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD reserved1, DWORD reserved2)
{
    char text[128];
    std::snprintf(text, sizeof text, "%s|%llu|%lu|%lu", provider,
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(parent)), static_cast<unsigned long>(reserved1),
        static_cast<unsigned long>(reserved2));
    SetEnvironmentVariableA("MV_FAKE_CHANGE_CALL", text);
    return 0;
}
