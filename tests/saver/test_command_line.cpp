// The command line: which mode each first argument asks for, the window id,
// and the XScreenSaver forms.
#include "common/mv_error.h"
#include "saver/mirvane.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

// One row holds the whole argument list and the mode expected from it; an empty list is a start
// without arguments.
struct ModeCase {
    std::vector<std::string> args;
    RunModeKind mode;
};

// The rows pin a rule of one letter: a leading slash or dash does not count, nor does case, and C,
// P or A picks its mode whatever follows, as in "config" or "abc". Other text is the saver, even a
// lone "/", while an absent or empty first argument configures.
TEST(CommandLine, FirstArgumentDecidesTheMode)
{
    const ModeCase cases[] = {
        { {}, ModeConfigure },
        { { "" }, ModeConfigure },
        { { "/c" }, ModeConfigure },
        { { "/C" }, ModeConfigure },
        { { "-c" }, ModeConfigure },
        { { "c" }, ModeConfigure },
        { { "/c:1234" }, ModeConfigure },
        { { "config" }, ModeConfigure },
        { { "/s" }, ModeSaver },
        { { "-S" }, ModeSaver },
        { { "x" }, ModeSaver },
        { { "/" }, ModeSaver },
        { { "settings" }, ModeSaver },
        { { "/p", "1234" }, ModePreview },
        { { "P", "1234" }, ModePreview },
        { { "preview" }, ModePreview },
        { { "-p" }, ModePreview },
        { { "/a", "1234" }, ModeChangePassword },
        { { "abc" }, ModeChangePassword },
        { { "-A" }, ModeChangePassword },
        { { "/x", "/c" }, ModeSaver }, // only the first argument counts
        // Near the information words, but none of them: switches as any other.
        { { "-H" }, ModeSaver },
        { { "-help" }, ModeSaver },
    };
    for (const ModeCase& c : cases) {
        const CommandLine line = ReadCommandLine(c.args);
        // The label reads args[0] only when there is one, because the first row has an empty list.
        EXPECT_EQ(RunModeOf(line.First), c.mode) << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

TEST(CommandLine, ArgumentsAreUpperCasedOnlyForAsciiLetters)
{
    // The last two bytes are one accented letter in UTF-8. They must come through unchanged, since
    // upper-casing them one by one could break the character.
    const CommandLine line = ReadCommandLine({ "/p", "0xab\xc3\xa9" });
    EXPECT_EQ(line.First, "/P");
    EXPECT_EQ(line.Second, "0XAB\xc3\xa9");
    // A missing second argument reads as empty text and is no error at this stage; WindowIdOf is
    // what refuses it.
    EXPECT_EQ(ReadCommandLine({ "/s" }).Second, "");
}

TEST(CommandLine, WindowIdFollowsTheIntegerRules)
{
    // Hexadecimal may be written with 0X or $, so $1F is 31, and leading spaces are allowed. The
    // capital X matters because ReadCommandLine upper-cases an id before it is converted.
    const struct {
        const char* text;
        uint32_t id;
    } good[] = { { "1234", 1234u }, { "0X2A00007", 0x2A00007u }, { "$1F", 0x1Fu }, { "  77", 77u } };
    for (const auto& c : good) EXPECT_EQ(WindowIdOf(c.text), c.id) << c.text;
    // Refused are empty text, trailing letters, a prefix without digits, a space between digits,
    // and a number beyond the 32-bit limit of 4294967295.
    for (const char* bad : { "", "12ab", "0x", "1 2", "99999999999" }) {
        try {
            WindowIdOf(bad);
            // Reached only when the conversion returns. ADD_FAILURE does not stop the test, so the
            // remaining texts are still tried.
            ADD_FAILURE() << bad << " converted";
        } catch (const MvError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

// Unlike the mode switches, these words are matched with their case and dashes, and only in first
// place: "-h" asks for the usage while "-H" starts the saver, and "--help" after "/s" asks for
// nothing.
TEST(CommandLine, OnlyTheExactInformationWordsAskForText)
{
    struct Case {
        std::vector<std::string> args;
        InformationRequest request;
    };
    const Case cases[] = {
        { { "--help" }, InformationRequest::Usage },
        { { "-h" }, InformationRequest::Usage },
        { { "--version" }, InformationRequest::Version },
        { { "--help", "/s" }, InformationRequest::Usage },
        { { "--version", "--help" }, InformationRequest::Version },
        // Everything else keeps its meaning: a mode switch or the saver.
        { {}, InformationRequest::Nothing },
        { { "" }, InformationRequest::Nothing },
        { { "-H" }, InformationRequest::Nothing },
        { { "/h" }, InformationRequest::Nothing },
        { { "h" }, InformationRequest::Nothing },
        { { "--HELP" }, InformationRequest::Nothing },
        { { "-help" }, InformationRequest::Nothing },
        { { "--help=all" }, InformationRequest::Nothing },
        { { "--Version" }, InformationRequest::Nothing },
        { { "-version" }, InformationRequest::Nothing },
        { { "-v" }, InformationRequest::Nothing },
        { { "/s", "--help" }, InformationRequest::Nothing },
        { { "-root", "--version" }, InformationRequest::Nothing },
    };
    for (const Case& c : cases) {
        // Only the first argument labels a failure, so rows that differ in later arguments share a
        // label.
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(InformationRequestOf(c.args), c.request) << shown;
    }
}

TEST(CommandLine, UsageNamesEveryModeOptionFileAndVariable)
{
    const std::string usage = InformationText(InformationRequest::Usage);
    // Each word is looked for anywhere in the text, so the usage may be reworded or reordered
    // freely as long as these names stay in it.
    for (const char* word :
        { "/c", "/s", "/p ID", "/a ID", "-root", "-window-id ID", "-preset N|NAME", "--root", "--window-id", "--preset",
            "-h, --help", "--version", "control.ini", "password", "SimpleSaverSemaphore", "mirvane-configuration.lock",
            "--idle SECONDS", "mirvane-idle.lock", "DISPLAY", "XSCREENSAVER_WINDOW", "MIRVANE_SCALE", "XDG_CONFIG_HOME",
            "XDG_RUNTIME_DIR", "-output NAME", "--output", "WAYLAND_DISPLAY", "MIRVANE_HOST", "SWAYLOCK_PLUGIN_OUTPUT_NAME" })
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    EXPECT_EQ(usage.back(), '\n');
    const std::string version = InformationText(InformationRequest::Version);
    EXPECT_TRUE(version.starts_with("mirvane ") && version.back() == '\n') << version;
    // The name, space and newline alone make 9 characters, so a longer text proves that something
    // stands where the version belongs.
    EXPECT_GT(version.size(), std::string("mirvane \n").size());
    EXPECT_EQ(InformationText(InformationRequest::Nothing), "");
}

// Every field of a request, or what stands in its place, in one line.
std::string Describe(const std::optional<HostWindowRequest>& request)
{
    if (!request) return "no XScreenSaver run";
    // The root form leaves out WindowId, and the bracketed words mark options that were not given,
    // so a missing preset differs from an empty one.
    return (request->UseRoot ? std::string("the root window") : "window " + std::to_string(request->WindowId)) + ", preset "
        + request->Preset.value_or("(stored)") + ", output " + request->Output.value_or("(every)");
}

// What each command line asks in the XScreenSaver form: nothing (Mirvane's
// own switches), a window to draw in with its options, or an error.
TEST(HostWindowRequest, EachCommandLineGivesItsRequestOrAnError)
{
    // Any MvError becomes this one text, so the table checks that a command line is refused but
    // not how the refusal is worded.
    constexpr const char* kMalformed = "an error";
    // Expected requests go through the same Describe as the results, so a change to its wording
    // cannot make the two sides differ.
    const auto root = [](std::optional<std::string> preset = {}, std::optional<std::string> output = {}) {
        return Describe(HostWindowRequest { true, 0, std::move(preset), std::move(output) });
    };
    const auto window = [](uint32_t id, std::optional<std::string> preset = {}) {
        return Describe(HostWindowRequest { false, id, std::move(preset), std::nullopt });
    };
    const std::string none = Describe(std::nullopt);
    struct Case {
        std::vector<std::string> args;
        const char* windowVariable; // XSCREENSAVER_WINDOW, or null when not set
        std::string expected;
    };
    // The variable counts only with -root or with no arguments at all: "/s" ignores it, an empty
    // value is the same as none, and an explicit window id wins over it. Its decimal and
    // hexadecimal forms agree, 4194305 being 0x400001. A preset is kept as text, so "-1" is
    // accepted as a value although it starts with a dash.
    const Case cases[] = {
        // Mirvane's own switches are no XScreenSaver runs.
        { { "/s" }, nullptr, none },
        { { "/s" }, "0x400001", none },
        { { "/p", "12" }, nullptr, none },
        { {}, nullptr, none },
        { {}, "", none },
        { { "-r" }, nullptr, none }, // still the saver's "-r..." switch
        // -root means the daemon's window when it names one.
        { { "-root" }, "0x400001", window(0x400001) },
        { { "--root" }, nullptr, root() },
        { {}, "4194305", window(4194305) },
        // A window of its own, and a preset.
        { { "-window-id", "0x1e00003", "-preset", "Lava" }, nullptr, window(0x1e00003, "Lava") },
        { { "--window-id", "77", "--preset", "-1" }, "0x400001", window(77, "-1") },
        // One output.
        { { "-root", "-output", "HDMI-A-1", "-preset", "Lava" }, nullptr, root("Lava", "HDMI-A-1") },
        { { "--root", "--output", "DP-2" }, nullptr, root(std::nullopt, "DP-2") },
        { { "-root" }, nullptr, root() },
        // Malformed command lines.
        { { "-root", "-output" }, nullptr, kMalformed },
        { { "-root", "-fps" }, nullptr, kMalformed },
        { { "-window-id" }, nullptr, kMalformed },
        { { "-window-id", "abc" }, nullptr, kMalformed },
        { { "-root", "-preset" }, nullptr, kMalformed },
        { { "-root" }, "not-a-window", kMalformed },
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        // A null pointer must not reach std::string, so an unset variable gets a word of its own,
        // which also tells it from an empty one.
        shown += std::string("XSCREENSAVER_WINDOW=") + (c.windowVariable ? c.windowVariable : "(unset)");
        std::string got;
        try {
            // Only MvError counts as a refusal; another exception leaves the loop and fails the
            // test.
            got = Describe(ReadHostWindowRequest(c.args, c.windowVariable));
        } catch (const MvError&) {
            got = kMalformed;
        }
        EXPECT_EQ(got, c.expected) << shown;
    }
}

// The request in one line: each part the start-up sequence may reach, or
// the error kept in its place.
std::string Describe(const ProgramRequest& request)
{
    // Both arrays are indexed by the numeric value of the enumerators, so their order must follow
    // the enums. A new enumerator needs its name here, or the lookup runs past the end.
    const char* const information[] = { "none", "usage", "version" };
    const char* const modes[] = { "password", "preview", "configure", "saver" };
    // A kept error is shown before the request itself, so an empty HostWindow beside an error is
    // not mistaken for a run without XScreenSaver.
    return std::string("information ") + information[static_cast<int>(request.Information)] + "; "
        + (request.HostWindowError ? "error " + *request.HostWindowError : Describe(request.HostWindow)) + "; mode "
        + modes[request.Mode] + ", window "
        + (request.WindowId ? std::to_string(*request.WindowId) : "error " + request.WindowIdError);
}

// The command line is read whole, once: a part that does not read keeps its
// error for the step that needs the part, and ends nothing by itself.
TEST(ProgramRequest, EveryPartIsReadOnceAndAPartThatFailsKeepsItsError)
{
    struct Case {
        std::vector<std::string> args;
        const char* windowVariable;
        std::string expected;
    };
    // The window part always comes from the second argument, whatever the mode, so "-root -preset
    // Lava" keeps an error about '-PRESET' while its host window reads well. Errors from that part
    // show the upper-cased text, '12X' for "12x", and those of the XScreenSaver form the text as
    // typed. With "--help" first the XScreenSaver options are not judged, so "-bogus" leaves no
    // error.
    const Case cases[] = {
        { { "/p", "0x2a" }, nullptr, "information none; no XScreenSaver run; mode preview, window 42" },
        { { "/a" }, nullptr,
            "information none; no XScreenSaver run; mode password, window error '' is not a valid integer value" },
        { { "/s", "12x" }, nullptr,
            "information none; no XScreenSaver run; mode saver, window error '12X' is not a valid integer value" },
        { { "--help", "-root", "-bogus" }, nullptr,
            "information usage; no XScreenSaver run; mode saver, window error '-ROOT' is not a valid integer value" },
        { { "-root", "-preset", "Lava" }, "0x400001",
            "information none; window 4194305, preset Lava, output (every); mode saver, window error '-PRESET' is not a valid "
            "integer value" },
        { { "-root", "-bogus" }, nullptr,
            "information none; error Unknown option: -bogus; mode saver, window error '-BOGUS' is not a valid integer value" },
        { {}, "not-a-window",
            "information none; error 'not-a-window' is not a valid integer value; mode configure, window error '' is not a valid "
            "integer value" },
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& arg : c.args) shown += arg + " ";
        // There is no try here on purpose of the rule above: an exception from ReadProgramRequest,
        // instead of an error kept in its field, fails the test.
        EXPECT_EQ(Describe(ReadProgramRequest(c.args, c.windowVariable)), c.expected) << shown;
    }
}

} // namespace
} // namespace mv
