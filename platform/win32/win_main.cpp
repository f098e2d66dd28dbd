// The program's entry on Windows. mingw's screen-saver library has only empty
// stubs, so mirvane.scr brings its own WinMain and reads the usual switches
// (/s, /p HWND, /c, /a HWND) with the portable start-up rules.
#include "platform/win32/startup_host.h"

#include <cstdlib>
#include <string>
#include <vector>

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    std::vector<std::string> args;
    for (int i = 1; i < __argc; ++i) args.emplace_back(__argv[i]);
    mv::win32::Win32StartupHost host(instance);
    return mv::RunMirvane(args, nullptr, host);
}
