// The program's entry on Windows. mingw's screen-saver library has only empty
// stubs, so mirvane.scr brings its own WinMain and reads the usual switches
// (/s, /p HWND, /c, /a HWND) with the portable start-up rules, on the one
// host Windows has and the scene and presets the entry owns.
#include "platform/win32/startup_host.h"
#include "platform/win32/wide_text.h"

#include <shellapi.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The arguments after the program's name, in UTF-8: read from the wide
// command line, so an argument beyond the ANSI code page (shown back in an
// error message) arrives whole.
std::vector<std::string> Arguments()
{
    std::vector<std::string> args;
    int count = 0;
    LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!words) return args;
    for (int i = 1; i < count; ++i) args.push_back(mv::win32::Utf8(words[i]));
    LocalFree(words);
    return args;
}

} // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int)
{
    const auto state = std::make_unique<mv::ProgramState>();
    mv::win32::Win32StartupHost host(instance);
    return mv::RunMirvane(mv::ReadProgramRequest(Arguments(), nullptr), host, *state);
}
