// The program's entry (see mirvane.h).
//
// Sections:
//   run mode and command line
//   information requests
//   host window requests
//   start-up
#include "saver/mirvane.h"

#include "common/int_text.h"
#include "common/mv_error.h"
#include "engine/engine.h"
#include "presets/mv_util.h"

#include <cmath>

namespace mv {

// RunMirvane sets this just before HandOver, which branches on it. A host window run returns
// earlier and so leaves it at ModeSaver. Nothing puts it back afterwards, so a second RunMirvane
// call in one process, as a test may make, starts with the mode of the first.
RunModeKind RunMode = ModeSaver;

const char* const kTooFewColoursMessage
    = "Your screen is set at 256 colours (or less).\r\nThis saver only works at hi- or true-color.";

// --- run mode and command line ---------------------------------------------

namespace {

// Works on its own copy, so the caller's argument keeps its spelling. Bytes outside a to z pass
// through unchanged, whatever the locale.
std::string UpperCase(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "/X" or "-X" at the start, or a bare "X".
bool IsSwitch(std::string_view argument, char letter)
{
    // Only the letter behind the sign counts, so "/P" and "-PRESET" both match 'P'. "--P" does
    // not, because its second character is a dash.
    if (argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-') && argument[1] == letter) return true;
    // The empty test must come first: a string_view has no element 0 to read when it is empty.
    return !argument.empty() && argument[0] == letter;
}

} // namespace

// Arguments after the second are ignored. Upper-casing reaches the window id too: "0x1a" arrives
// at WindowIdOf as "0X1A" from here, but unchanged from ReadHostWindowRequest, so the conversion
// has to take both spellings.
CommandLine ReadCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    if (args.size() > 0) line.First = UpperCase(args[0]);
    if (args.size() > 1) line.Second = UpperCase(args[1]);
    return line;
}

// An argument that is not empty matches at most one of the rules: "/PREVIEW" gives ModePreview,
// while "/SAVER" matches none and keeps the initial ModeSaver. The letters are compared in upper
// case only, so a raw "/c" passed here would also end as ModeSaver.
RunModeKind RunModeOf(std::string_view first)
{
    RunModeKind mode = ModeSaver;
    if (IsSwitch(first, 'P')) mode = ModePreview;
    if (IsSwitch(first, 'A') || first.empty()) mode = ModeChangePassword;
    if (IsSwitch(first, 'C') || first.empty()) mode = ModeConfigure;
    return mode;
}

// A failed conversion throws and never yields a substitute id. ReadProgramRequest catches the
// error in both places where it can arise and keeps its text for later.
uint32_t WindowIdOf(std::string_view text)
{
    return static_cast<uint32_t>(StrToInt(text, HexPrefix::DollarOrZeroX));
}

// --- information requests ----------------------------------------------------

InformationRequest InformationRequestOf(const std::vector<std::string>& args)
{
    // Needs the raw arguments, not those of ReadCommandLine: once upper-cased, "-h" and "-H" could
    // not be told apart.
    if (args.empty()) return InformationRequest::Nothing;
    if (args[0] == "--help" || args[0] == "-h") return InformationRequest::Usage;
    if (args[0] == "--version") return InformationRequest::Version;
    return InformationRequest::Nothing;
}

namespace {

// This text is not derived from the parsing code. RunModeOf, InformationRequestOf and
// ReadHostWindowRequest decide what the switches do, so a change to their rules needs a matching
// change here.
const char* const kUsage = "usage: mirvane [/c | /s | /p ID | /a ID]\n"
                           "       mirvane -root [-preset N|NAME] [-output NAME]\n"
                           "       mirvane -window-id ID [-preset N|NAME]\n"
                           "       mirvane --idle SECONDS\n"
                           "       mirvane --help | -h | --version\n"
                           "\n"
                           "Mirvane, a metaball screen saver.\n"
                           "\n"
                           "Modes (only the first letter of the first argument counts, in any case,\n"
                           "with /, - or nothing in front):\n"
                           "  (none), /c      the configuration window: the presets and the chosen one\n"
                           "  /s              the full-screen saver (also any first argument not listed here)\n"
                           "  /p ID           the preview inside the X window ID\n"
                           "  /a ID           set, change or remove the saver's password, over window ID (0: none)\n"
                           "\n"
                           "As a display mode of XScreenSaver or xsecurelock, or a Wayland background,\n"
                           "until SIGTERM:\n"
                           "  -root           animate the window XSCREENSAVER_WINDOW names, else the root window,\n"
                           "                  or in a Wayland session a background layer of every output\n"
                           "  -window-id ID   animate window ID\n"
                           "  -preset N|NAME  show preset N of the preset list or the preset NAME\n"
                           "                  (-1: one at random), not the stored choice\n"
                           "  -output NAME    on Wayland, only the output NAME\n"
                           "  --root, --window-id, --preset and --output work too.\n"
                           "A window id is decimal, or hexadecimal behind 0x or $.\n"
                           "\n"
                           "The idle watcher, for a desktop's autostart:\n"
                           "  --idle SECONDS  start the full-screen saver (/s) each time the session has been idle\n"
                           "                  for SECONDS (1 to 86400): not while something inhibits idleness, never\n"
                           "                  over the desktop's lock screen, which ends it; one per user\n"
                           "                  (GNOME's idle monitor, ext-idle-notify-v1, org_kde_kwin_idle, or\n"
                           "                  MIT-SCREEN-SAVER on X11)\n"
                           "\n"
                           "Options:\n"
                           "  -h, --help      print this text and end\n"
                           "  --version       print the version and end\n"
                           "\n"
                           "Files:\n"
                           "  $XDG_CONFIG_HOME/mirvane/control.ini  the user presets and the chosen preset\n"
                           "                                        (~/.config/mirvane/ when XDG_CONFIG_HOME is not set)\n"
                           "  $XDG_CONFIG_HOME/mirvane/password     the saver's password, as a salted hash\n"
                           "  $XDG_RUNTIME_DIR/SimpleSaverSemaphore held while a full-screen saver runs\n"
                           "                                        (/tmp/mirvane-UID/ when XDG_RUNTIME_DIR is not set)\n"
                           "  $XDG_CONFIG_HOME/mirvane/mirvane-configuration.lock  held while the configuration window\n"
                           "                                        is open: a second one brings it forward and ends\n"
                           "  $XDG_RUNTIME_DIR/mirvane-idle.lock    held while the idle watcher runs\n"
                           "\n"
                           "Environment:\n"
                           "  DISPLAY              the X display to show on\n"
                           "  XSCREENSAVER_WINDOW  the window -root draws into\n"
                           "  WAYLAND_DISPLAY      a Wayland session: -root draws there when the compositor\n"
                           "                       offers layer-shell surfaces\n"
                           "  MIRVANE_HOST         x11 or wayland: the host -root runs on, whatever the session\n"
                           "  SWAYLOCK_PLUGIN_OUTPUT_NAME  the output -root draws on, when -output names none\n"
                           "  MIRVANE_SCALE        the scale of the windows (1 to 4, e.g. 1.5); else from Xft.dpi\n"
                           "  XDG_CONFIG_HOME, XDG_RUNTIME_DIR  where the files above live\n"
                           "\n"
                           "See mirvane(6).\n";

} // namespace

// Nothing gives an empty string. MV_VERSION has to be a string literal, since it is joined to its
// neighbours at compile time.
std::string InformationText(InformationRequest request)
{
    switch (request) {
    case InformationRequest::Usage:
        return kUsage;
    case InformationRequest::Version:
        return "mirvane " MV_VERSION "\n";
    case InformationRequest::Nothing:
        break;
    }
    return {};
}

// --- host window requests ----------------------------------------------------

namespace {

// "-name" and "--name" are the same option.
std::string_view OptionName(std::string_view argument)
{
    // Takes off one dash only: "--root" becomes "-root", but "---root" becomes "--root" and
    // matches no option. The result points into the caller's string and must not outlive it.
    if (argument.starts_with("--")) argument.remove_prefix(1);
    return argument;
}

bool IsHostWindowOption(std::string_view argument)
{
    const std::string_view name = OptionName(argument);
    return name == "-root" || name == "-window-id";
}

} // namespace

std::optional<HostWindowRequest> ReadHostWindowRequest(const std::vector<std::string>& args, const char* windowVariable)
{
    // Without arguments, a window named by the variable makes the run act like "-root" instead of
    // opening the configuration window. A variable that is set but empty counts as not set.
    const bool fromVariableAlone = args.empty() && windowVariable && *windowVariable;
    // The first argument alone decides the form. "-root -preset 3" is a host window request;
    // "-preset 3 -root" is not, and goes on to RunModeOf, where its P selects the preview.
    if (!fromVariableAlone && (args.empty() || !IsHostWindowOption(args[0]))) return std::nullopt;

    HostWindowRequest request;
    // A variable of "0x2a" gives UseRoot false and WindowId 42; without one UseRoot is true. As
    // "-window-id" sets the same fields, the later option wins: "-window-id 5 -root" without the
    // variable ends on the root window, and the 5 left in WindowId does not count.
    auto useVariableOrRoot = [&] {
        request.UseRoot = !(windowVariable && *windowVariable);
        if (!request.UseRoot) request.WindowId = WindowIdOf(windowVariable);
    };
    if (fromVariableAlone) useVariableOrRoot();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view name = OptionName(args[i]);
        // A value is taken as it stands, even with a dash in front, because "-preset -1" is valid.
        // So "-preset -output" asks for a preset called "-output".
        const bool hasValue = i + 1 < args.size();
        if (name == "-root") {
            useVariableOrRoot();
        } else if (name == "-window-id" && hasValue) {
            request.UseRoot = false;
            request.WindowId = WindowIdOf(args[++i]);
        } else if (name == "-preset" && hasValue) {
            request.Preset = args[++i];
        } else if (name == "-output" && hasValue) {
            request.Output = args[++i];
        } else if (name == "-window-id" || name == "-preset" || name == "-output") {
            // Reached only when the option is the last argument, since the branches above take it
            // whenever a value follows. The index has not moved, so the message shows the option
            // as the user typed it.
            throw MvError("Option " + args[i] + " needs a value");
        } else {
            // Once the first argument has chosen this form, Mirvane's own switches are unknown as
            // well: "-root /s" ends here.
            throw MvError("Unknown option: " + args[i]);
        }
    }
    return request;
}

// --- the request ---------------------------------------------------------------

ProgramRequest ReadProgramRequest(const std::vector<std::string>& args, const char* windowVariable)
{
    ProgramRequest request;
    request.Information = InformationRequestOf(args);
    try {
        // If this throws, HostWindow stays empty, just as for a command line in the other form.
        // Only HostWindowError tells the two apart.
        request.HostWindow = ReadHostWindowRequest(args, windowVariable);
    } catch (const std::exception& error) {
        request.HostWindowError = error.what();
    }
    // Read for the host window form too, where the results go unused: "-root" simply yields
    // ModeSaver.
    const CommandLine line = ReadCommandLine(args);
    request.Mode = RunModeOf(line.First);
    try {
        // The error is only stored, because "/c" and "/s" normally have no second argument to
        // convert. RequestedWindowId raises it if the mode needs the id.
        request.WindowId = WindowIdOf(line.Second);
    } catch (const std::exception& error) {
        request.WindowIdError = error.what();
    }
    return request;
}

// --- start-up ------------------------------------------------------------

namespace {

// At 8 bits per pixel or fewer the palette cannot show the colour ramps.
bool TooFewColours(int bitsPerPixel)
{
    // 8 bits give 256 and count as too few; 15 bits give 32768 and pass. Zero or a negative depth
    // also counts as too few.
    return std::pow(2.0, bitsPerPixel) < 257.0;
}

// The file is open only for the length of this call. It has to run before ChooseRequestedPreset,
// which checks numbers and names against the loaded list.
void LoadStoredSettings(StartupHost& host, PresetStore& store)
{
    std::unique_ptr<ProfileFile> file = host.Services().OpenSettingsFile();
    LoadSettings(store, *file);
}

// "-preset" takes an index of the preset list or a preset's name.
void ChooseRequestedPreset(const std::string& preset, PresetStore& store)
{
    // With a Count() of 12, -1 to 11 are taken as indexes. "12" is out of range and falls through
    // to the name lookup, so a preset with that name can still be chosen.
    if (const auto index = ParseInteger(preset); index && *index >= -1 && *index < store.Count()) {
        store.PresetIndex = *index;
        return;
    }
    if (const auto named = store.IndexOfName(preset)) {
        store.PresetIndex = *named;
        return;
    }
    throw MvError("There is no preset '" + preset + "'");
}

// The display must be open before its depth can be asked for. A failed InitialiseApplication has
// already reported its error, so only the exit code is left to give. An unknown preset throws, and
// RunMirvane turns that into a report and exit code 1.
int RunHostWindowMode(const HostWindowRequest& request, StartupHost& host, ProgramState& state)
{
    if (!host.InitialiseApplication()) return 1;
    // The screen belongs to the screen saver daemon here: no message box.
    if (TooFewColours(host.ScreenBitsPerPixel())) {
        host.ReportError(kTooFewColoursMessage);
        return 1;
    }
    PrepareEngine(state.Engine);
    LoadStoredSettings(host, state.Presets);
    if (request.Preset) ChooseRequestedPreset(*request.Preset, state.Presets);
    return host.RunInHostWindow(request, state);
}

// A second configuration window brings the first forward and ends, before
// it reads the settings: its OK would write over what the first one saves.
std::optional<int> EndForFirstConfigurationWindow(StartupHost& host)
{
    // An empty result tells HandOver to carry on with the start-up; a number is the exit code to
    // end with.
    ConfigurationClaimServices* claim = host.ConfigurationClaim();
    if (!claim) return std::nullopt;
    switch (ClaimOrRaiseConfigurationWindow(*claim)) {
    case ConfigurationStart::Run:
        return std::nullopt;
    case ConfigurationStart::RunWithoutSaving:
        // The window opens all the same and says why when it does; no OK
        // of it can then write over another window's presets.
        host.Services().RefuseSaving(claim->ClaimProblem());
        return std::nullopt;
    case ConfigurationStart::RaisedFirst:
        return 0;
    case ConfigurationStart::FirstNotFound:
        break;
    }
    host.Services().ShowMessage(kConfigurationWindowNotFoundMessage);
    return 1;
}

// The window id of /p and /a, or the error its argument raised.
uint32_t RequestedWindowId(const ProgramRequest& request)
{
    // Tests whether an id exists, not its value, so an id of 0 is passed on: "/a 0" means no
    // parent window.
    if (!request.WindowId) throw MvError(request.WindowIdError);
    return *request.WindowId;
}

int HandOver(const ProgramRequest& request, StartupHost& host, ProgramState& state)
{
    // Returns before the display is opened and before the engine and settings are loaded, so the
    // host must prepare whatever the password change needs. The lambda delays the error for a bad
    // id until the host asks for it.
    if (RunMode == ModeChangePassword) return host.ChangePassword([&request] { return RequestedWindowId(request); });
    // Taken before the display is opened, so a second saver ends at once with code 0. Unavailable
    // does not stop the run.
    if (RunMode == ModeSaver && host.TakeSaverMarker() == StartupHost::MarkerResult::HeldElsewhere) return 0;
    if (!host.InitialiseApplication()) return 1;
    if (TooFewColours(host.ScreenBitsPerPixel())) {
        host.Services().ShowMessage(kTooFewColoursMessage);
        // The exit code is 0 once the message has been shown, whereas RunHostWindowMode returns 1
        // for the same screen.
        return 0;
    }
    if (RunMode == ModeConfigure)
        if (const auto ended = EndForFirstConfigurationWindow(host)) return *ended;
    PrepareEngine(state.Engine);
    LoadStoredSettings(host, state.Presets);
    // ModeChangePassword returned at the top, so only ModeSaver leaves this switch for RunSaver
    // below.
    switch (RunMode) {
    case ModePreview:
        return host.RunPreview(RequestedWindowId(request), state);
    case ModeConfigure:
        return host.RunConfiguration(state);
    case ModeSaver:
    case ModeChangePassword:
        break;
    }
    return host.RunSaver(state);
}

} // namespace

// When the host cannot print, an information request falls through to the usual rules, under which
// "--help" starts the saver. Errors derived from std::exception end here, including those raised
// inside the host's hand-over calls.
int RunMirvane(const ProgramRequest& request, StartupHost& host, ProgramState& state)
{
    try {
        // Answered before anything is opened, taken or grabbed.
        if (request.Information != InformationRequest::Nothing)
            if (host.PrintInformation(InformationText(request.Information))) return 0;
        // Must come before the HostWindow test. With "-root -bogus" HostWindow is empty, and
        // without this throw the run would go on as the full-screen saver.
        if (request.HostWindowError) throw MvError(*request.HostWindowError);
        if (request.HostWindow) return RunHostWindowMode(*request.HostWindow, host, state);
        RunMode = request.Mode;
        return HandOver(request, host, state);
    } catch (const std::exception& error) {
        host.ReportError(error.what());
        return 1;
    }
}

} // namespace mv
