// The program's entry (see mirvane.h).
//
// Sections:
//   run mode and command line
//   host window requests
//   start-up
#include "saver/mirvane.h"

#include "common/int_text.h"
#include "common/mv_error.h"
#include "engine/engine.h"
#include "presets/mv_util.h"

#include <cmath>

namespace mv {

RunModeKind RunMode = ModeSaver;

const char* const kTooFewColoursMessage =
    "Your screen is set at 256 colours (or less).\r\nThis saver only works at hi- or true-color.";

// --- run mode and command line ---------------------------------------------

namespace {

std::string UpperCase(std::string text)
{
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// "/X" or "-X" at the start, or a bare "X".
bool IsSwitch(std::string_view argument, char letter)
{
    if (argument.size() >= 2 && (argument[0] == '/' || argument[0] == '-') && argument[1] == letter) return true;
    return !argument.empty() && argument[0] == letter;
}

} // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args)
{
    CommandLine line;
    if (args.size() > 0) line.First = UpperCase(args[0]);
    if (args.size() > 1) line.Second = UpperCase(args[1]);
    return line;
}

RunModeKind RunModeOf(std::string_view first)
{
    RunModeKind mode = ModeSaver;
    if (IsSwitch(first, 'P')) mode = ModePreview;
    if (IsSwitch(first, 'A') || first.empty()) mode = ModeChangePassword;
    if (IsSwitch(first, 'C') || first.empty()) mode = ModeConfigure;
    return mode;
}

uint32_t WindowIdOf(std::string_view text)
{
    return static_cast<uint32_t>(StrToInt(text, HexPrefix::DollarOrZeroX));
}

// --- host window requests ----------------------------------------------------

namespace {

// "-name" and "--name" are the same option.
std::string_view OptionName(std::string_view argument)
{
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
    const bool fromVariableAlone = args.empty() && windowVariable && *windowVariable;
    if (!fromVariableAlone && (args.empty() || !IsHostWindowOption(args[0]))) return std::nullopt;

    HostWindowRequest request;
    auto useVariableOrRoot = [&] {
        request.UseRoot = !(windowVariable && *windowVariable);
        if (!request.UseRoot) request.WindowId = WindowIdOf(windowVariable);
    };
    if (fromVariableAlone) useVariableOrRoot();
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string_view name = OptionName(args[i]);
        const bool hasValue = i + 1 < args.size();
        if (name == "-root") {
            useVariableOrRoot();
        } else if (name == "-window-id" && hasValue) {
            request.UseRoot = false;
            request.WindowId = WindowIdOf(args[++i]);
        } else if (name == "-preset" && hasValue) {
            request.Preset = args[++i];
        } else if (name == "-window-id" || name == "-preset") {
            throw MvError("Option " + args[i] + " needs a value");
        } else {
            throw MvError("Unknown option: " + args[i]);
        }
    }
    return request;
}

// --- start-up ------------------------------------------------------------

namespace {

// At 8 bits per pixel or fewer the palette cannot show the colour ramps.
bool TooFewColours(int bitsPerPixel) { return std::pow(2.0, bitsPerPixel) < 257.0; }

void LoadStoredSettings(StartupHost& host)
{
    std::unique_ptr<ProfileFile> file = host.Services().OpenSettingsFile();
    LoadSettings(Presets(), *file);
}

// "-preset" takes an index of the preset list or a preset's name.
void ChooseRequestedPreset(const std::string& preset)
{
    PresetStore& store = Presets();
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

int RunHostWindowMode(const HostWindowRequest& request, StartupHost& host)
{
    if (!host.InitialiseApplication()) return 1;
    // The screen belongs to the screen saver daemon here: no message box.
    if (TooFewColours(host.ScreenBitsPerPixel())) {
        host.ReportError(kTooFewColoursMessage);
        return 1;
    }
    PrepareEngine(Engine());
    LoadStoredSettings(host);
    if (request.Preset) ChooseRequestedPreset(*request.Preset);
    return host.RunInHostWindow(request);
}

int HandOver(const CommandLine& line, StartupHost& host)
{
    if (RunMode == ModeChangePassword) return host.ChangePassword([&line] { return WindowIdOf(line.Second); });
    if (RunMode == ModeSaver && host.TakeSaverMarker() == StartupHost::MarkerResult::HeldElsewhere) return 0;
    if (!host.InitialiseApplication()) return 1;
    if (TooFewColours(host.ScreenBitsPerPixel())) {
        host.Services().ShowMessage(kTooFewColoursMessage);
        return 0;
    }
    PrepareEngine(Engine());
    LoadStoredSettings(host);
    switch (RunMode) {
    case ModePreview:
        return host.RunPreview(WindowIdOf(line.Second));
    case ModeConfigure:
        return host.RunConfiguration();
    case ModeSaver:
    case ModeChangePassword:
        break;
    }
    return host.RunSaver();
}

} // namespace

int RunMirvane(const std::vector<std::string>& args, const char* windowVariable, StartupHost& host)
{
    try {
        if (const auto request = ReadHostWindowRequest(args, windowVariable)) return RunHostWindowMode(*request, host);
        const CommandLine line = ReadCommandLine(args);
        RunMode = RunModeOf(line.First);
        return HandOver(line, host);
    } catch (const std::exception& error) {
        host.ReportError(error.what());
        return 1;
    }
}

} // namespace mv
