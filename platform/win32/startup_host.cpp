/*
 * Carries out the start-up sequence's requests with Win32 calls and runs each mode to its end.
 * Results of the system helpers are translated into the portable types, and window ids into
 * handles. The mode methods return the exit code, and the saver, configuration and preview modes
 * work on the ProgramState their caller passes in.
 */
#include "platform/win32/startup_host.h"

#include "platform/win32/config_window.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/preview_canvas.h"
#include "platform/win32/saver_window.h"
#include "platform/win32/system_services.h"
#include "platform/win32/wide_text.h"

#include <commctrl.h>
#include <cstdio>

namespace mv::win32 {

namespace {

constexpr const wchar_t* kProgramTitle = L"Mirvane";

} // namespace

HWND WindowFromId(uint32_t id)
{
    // Widened to pointer size before the cast: id 1234 becomes handle 0x4D2.
    return reinterpret_cast<HWND>(static_cast<uintptr_t>(id));
}

StartupHost::MarkerResult Win32StartupHost::TakeSaverMarker()
{
    switch (TakeSaverSemaphore()) {
    case SaverSemaphore::Taken:
        return MarkerResult::Taken;
    case SaverSemaphore::HeldElsewhere:
        return MarkerResult::HeldElsewhere;
    case SaverSemaphore::Unavailable:
        break;
    }
    return MarkerResult::Unavailable;
}

bool Win32StartupHost::InitialiseApplication()
{
    INITCOMMONCONTROLSEX controls { sizeof controls, ICC_STANDARD_CLASSES | ICC_UPDOWN_CLASS };
    // The control classes must be registered before a window uses them. The result is ignored, so
    // start-up goes on either way.
    InitCommonControlsEx(&controls);
    return true;
}

int Win32StartupHost::ScreenBitsPerPixel()
{
    return DesktopBitsPerPixel();
}

// A GUI program has no console to speak of: the error is shown in a box, and
// also written to the standard error stream for whoever started the program.
void Win32StartupHost::ReportError(const std::string& text)
{
    // Written and flushed first, because the box blocks until the user closes it.
    std::fprintf(stderr, "mirvane: %s\n", text.c_str());
    std::fflush(stderr);
    MessageBoxW(nullptr, Utf16(text).c_str(), kProgramTitle, MB_OK | MB_ICONERROR | MB_TASKMODAL);
}

int Win32StartupHost::ChangePassword(const std::function<uint32_t()>& parentWindow)
{
    // The id is converted inside the lambda, so a bad one raises its error only when the parent is
    // asked for. The outcome of the call does not reach the exit code.
    ChangeScreenSavePassword([&parentWindow] { return WindowFromId(parentWindow()); }, SystemDirectoryFile("MPR.DLL"));
    return 0;
}

int Win32StartupHost::RunSaver(ProgramState& state)
{
    // The window object lives on this stack frame and has to outlast the message loop that serves
    // it.
    SaverWindow saver(/*endsProgram=*/true, m_services, state);
    if (!saver.Create(m_instance)) return 1;
    saver.Show();
    return RunMessageLoop();
}

int Win32StartupHost::RunConfiguration(ProgramState& state)
{
    return RunConfigurationWindow(m_instance, m_services, state);
}

int Win32StartupHost::RunPreview(uint32_t hostWindow, ProgramState& state)
{
    PreviewCanvas canvas(WindowFromId(hostWindow));
    // The qualifier is needed: inside this class the plain name finds the member, which takes
    // other arguments.
    mv::RunPreview(canvas, state.Presets, state.Engine);
    return 0;
}

int Win32StartupHost::RunInHostWindow(const HostWindowRequest&, ProgramState&)
{
    ReportError("-root and -window-id are options of the X11 build; on Windows use /s, /p, /c or /a");
    return 2;
}

} // namespace mv::win32
