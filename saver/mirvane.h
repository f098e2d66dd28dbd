// The program's entry: the command line, the run mode and the start-up
// sequence that hands over to the saver, the configuration window, the
// preview or the password change.
//
// Everything here is portable. The operating system's services reach it only
// through StartupHost, which each platform implements (X11 and Wayland,
// chosen in platform/linux/, Win32 in platform/win32/) and tests fake.
//
// Sections:
//   run mode and command line  - RunModeKind, RunMode, ReadCommandLine
//   information requests       - --help, -h and --version
//   host window requests       - the XScreenSaver conventions
//   the request                - ProgramRequest, ReadProgramRequest
//   start-up                   - ProgramState, StartupHost, RunMirvane
#pragma once

#include "presets/desktop_services.h"
#include "presets/mv_util.h"
#include "saver/configuration_claim.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// --- run mode and command line ---------------------------------------------

enum RunModeKind : uint8_t {
    ModeChangePassword = 0, // change the saver's password, then end
    ModePreview = 1, // animate inside a window of another program
    ModeConfigure = 2, // the configuration window
    ModeSaver = 3, // the full-screen saver; also when nothing matches
};

// The process's run mode: ModeSaver until the command line is decided, then
// fixed for the life of the process. The full-screen window reads it.
extern RunModeKind RunMode;

// The first and second arguments, upper-cased (a to z only); a missing
// argument is empty.
struct CommandLine {
    std::string First;
    std::string Second;
};

CommandLine ReadCommandLine(const std::vector<std::string>& args);

// The run mode that a first argument (already upper-cased) asks for. Later
// rules override earlier ones, so an empty argument ends as ModeConfigure.
RunModeKind RunModeOf(std::string_view first);

// A window id as text: decimal, or hexadecimal behind $ or 0x. Raises
// "'text' is not a valid integer value".
uint32_t WindowIdOf(std::string_view text);

// --- information requests ----------------------------------------------------
//
// "--help", "-h" and "--version" as the first argument, exactly as written,
// ask for text on the terminal. Every other first argument keeps its meaning
// ("-H", "--HELP" and "-help" still start the saver, as any unknown switch
// does).

enum class InformationRequest : uint8_t { Nothing, Usage, Version };

InformationRequest InformationRequestOf(const std::vector<std::string>& args);

// The text printed for a request: the usage (modes, options, files and
// environment of the Linux program) or "mirvane VERSION".
std::string InformationText(InformationRequest request);

// --- host window requests ----------------------------------------------------
//
// XScreenSaver starts its display modes with "-root" and names the window to
// draw in through XSCREENSAVER_WINDOW; "-window-id ID" names one directly.
// Such a run animates the given window, tiled, until the process is stopped.

struct HostWindowRequest {
    bool UseRoot = false; // the screen's root window
    uint32_t WindowId = 0; // when not UseRoot
    std::optional<std::string> Preset; // "-preset N|NAME", else the stored choice
    // "-output NAME": on Wayland, the one output to draw on (else every one,
    // or the one a locker names in SWAYLOCK_PLUGIN_OUTPUT_NAME). The X11
    // host draws into its window whatever this says.
    std::optional<std::string> Output;
};

// Recognises the XScreenSaver form of the command line. Nothing when the
// arguments are Mirvane's own switches (/s, /p ID, ...). Raises MvError for a
// malformed XScreenSaver command line. windowVariable is the value of
// XSCREENSAVER_WINDOW, or null when it is not set.
std::optional<HostWindowRequest> ReadHostWindowRequest(const std::vector<std::string>& args, const char* windowVariable);

// --- the request ---------------------------------------------------------------
//
// The command line read once, by the entry point, into what the process is
// asked for; the host choice and the start-up sequence both take it from
// there. A part that cannot be read keeps its error, raised only where the
// start-up sequence reaches it: --help still answers, and a mode that needs
// no window id never sees a bad one.

struct ProgramRequest {
    InformationRequest Information = InformationRequest::Nothing;
    // The XScreenSaver form, when the command line has it; then the switches
    // below do not count.
    std::optional<HostWindowRequest> HostWindow;
    std::optional<std::string> HostWindowError; // a malformed XScreenSaver form
    // Mirvane's own switches: the mode, and the second argument as a window
    // id (/p ID, /a ID) or why it is none.
    RunModeKind Mode = ModeSaver;
    std::optional<uint32_t> WindowId;
    std::string WindowIdError;
};

// args excludes the program name; windowVariable is the value of
// XSCREENSAVER_WINDOW, or null when it is not set.
ProgramRequest ReadProgramRequest(const std::vector<std::string>& args, const char* windowVariable);

// --- start-up ------------------------------------------------------------

// The scene and the preset list the process runs on. Each system's entry
// point owns them (on the heap: the engine's tables are large); the start-up
// sequence loads them and lends them to the mode it hands over to. Tests
// make their own.
struct ProgramState {
    EngineState Engine;
    PresetStore Presets;
};

// What the start-up sequence needs from the platform. Each call is made at
// most once per process.
class StartupHost {
public:
    virtual ~StartupHost() = default;

    enum class MarkerResult {
        Taken, // this process is now the one full-screen saver
        HeldElsewhere, // another full-screen saver runs: end silently
        Unavailable, // no marker could be made: run without one
    };

    // Takes the system-wide "a full-screen saver runs" marker, which the
    // system releases when this process ends in any way.
    virtual MarkerResult TakeSaverMarker() = 0;

    // Connects to the display. False, with an error already reported, when
    // there is no display to run on.
    virtual bool InitialiseApplication() = 0;

    // Bits per pixel of the screen the program would show on.
    virtual int ScreenBitsPerPixel() = 0;

    // A failure that ends the program, for the user to read (stderr).
    virtual void ReportError(const std::string& text) = 0;

    // Prints the answer to --help or --version on the terminal; true when it
    // was printed. A host without a terminal answers false, and the argument
    // then keeps its usual meaning.
    virtual bool PrintInformation(const std::string& /*text*/) { return false; }

    // The desktop's services: the settings file and the message box here.
    virtual DesktopServices& Services() = 0;

    // The one-configuration-window claim and the search for the holder's
    // window, asked once the display is open. Nothing: this host keeps no
    // claim (it runs no configuration window).
    virtual ConfigurationClaimServices* ConfigurationClaim() { return nullptr; }

    // The mode hand-overs; each returns the process's exit code. The state
    // is loaded: the stored settings, and for a host window the preset it
    // asks for.
    //
    // parentWindow converts the window-id argument and raises the conversion
    // error for a bad one. A host whose password service can be missing calls
    // it only once the service is there, so that a system without one ends
    // quietly whatever the argument says.
    virtual int ChangePassword(const std::function<uint32_t()>& parentWindow) = 0;
    virtual int RunSaver(ProgramState& state) = 0;
    virtual int RunConfiguration(ProgramState& state) = 0;
    virtual int RunPreview(uint32_t hostWindow, ProgramState& state) = 0;
    virtual int RunInHostWindow(const HostWindowRequest& request, ProgramState& state) = 0;
};

// The message shown on displays of 256 colours or fewer.
extern const char* const kTooFewColoursMessage;

// The whole life of the process after main: decides the mode the request
// asks for, and hands over. Returns the exit code.
int RunMirvane(const ProgramRequest& request, StartupHost& host, ProgramState& state);

} // namespace mv
