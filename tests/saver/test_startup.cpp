// The start-up sequence: which steps run in which mode, in what order, and
// how it ends.
#include "common/mv_error.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"
#include "saver/mirvane.h"
#include "tests/fake_timers.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

using MemoryProfile = MemoryProfileFile;

// Records each call as a word, in order.
class FakeStartupHost : public StartupHost, public test::FakeTimers, public ConfigurationClaimServices {
public:
    // The defaults describe a run in which no step fails: the marker is taken, the display opens
    // at 24 bits per pixel and the claim succeeds. A test sets only the fields for the branch it
    // wants to reach.
    MarkerResult marker = MarkerResult::Taken;
    bool displayOpens = true;
    int bitsPerPixel = 24;
    std::string settingsText = "[Mirvane]\npreset=5\n";
    std::vector<std::string> calls;
    std::string message;
    std::string error;
    // Set from the parent callback in ChangePassword or from the id given to RunPreview; it stays
    // 0 if neither gets that far.
    uint32_t window = 0;
    HostWindowRequest hostRequest;
    bool hasTerminal = true;
    std::string printed;
    Claim claim = Claim::Taken;
    std::string claimProblem;
    // The answer RaiseConfigurationWindow gives. With the default false, a claim held elsewhere
    // ends in the "not found" message and exit code 1.
    bool firstWindowShown = false;
    // What the entry point owns, and what a hand-over was given.
    std::unique_ptr<ProgramState> state = std::make_unique<ProgramState>();
    // Stays null until one of the Run methods is called. Tests compare it with state.get(), which
    // shows that the caller's own object was passed on and not a copy.
    ProgramState* handed = nullptr;

    // The comma operator logs the step first and then yields the scripted result, so even a step
    // that reports failure leaves its word in calls.
    MarkerResult TakeSaverMarker() override { return log("marker"), marker; }
    bool InitialiseApplication() override { return log("application"), displayOpens; }
    int ScreenBitsPerPixel() override { return log("colours"), bitsPerPixel; }
    void ShowMessage(const std::string& text) override { log("message"), message = text; }
    void ReportError(const std::string& text) override { log("error"), error = text; }
    // The terminal test comes before the log, so a refused print leaves no word in calls and the
    // run carries on as if nothing had been asked.
    bool PrintInformation(const std::string& text) override
    {
        if (!hasTerminal) return false;
        log("print");
        printed += text;
        return true;
    }
    // Each call builds a new file from settingsText, so a test has to set the text before the run
    // that reads it.
    std::unique_ptr<ProfileFile> OpenStoredSettingsFile() override
    {
        log("settings");
        return std::make_unique<MemoryProfile>(settingsText);
    }
    void OpenWebPage(const std::string&) override { log("browser"); }
    DesktopServices& Services() override { return *this; }
    // The word is logged before parent() converts the window id. When the conversion throws, calls
    // therefore already holds "password" and window is left at 0.
    int ChangePassword(const std::function<uint32_t()>& parent) override { return log("password"), window = parent(), 0; }
    int RunSaver(ProgramState& given) override { return log("saver"), handed = &given, 0; }
    int RunConfiguration(ProgramState& given) override { return log("configuration"), handed = &given, 0; }
    int RunPreview(uint32_t host, ProgramState& given) override { return log("preview"), window = host, handed = &given, 0; }
    int RunInHostWindow(const HostWindowRequest& request, ProgramState& given) override
    {
        return log("host-window"), hostRequest = request, handed = &given, 0;
    }
    // The fake is its own claim service, so "claim" and "raise" land in the same list as the other
    // steps and their place in the order can be checked.
    ConfigurationClaimServices* ConfigurationClaim() override { return this; }
    Claim ClaimConfigurationWindow() override { return log("claim"), claim; }
    std::string ClaimProblem() const override { return claimProblem; }
    bool RaiseConfigurationWindow() override { return log("raise"), firstWindowShown; }
    void Pause(int) override { log("pause"); }

private:
    void log(const char* call) { calls.push_back(call); }
};

using Calls = std::vector<std::string>;

// The qualified call reaches the function declared in mv itself, not this helper in the unnamed
// namespace. Arguments are read before that function is entered, so an exception thrown while
// reading them would escape to the test; the tests that expect exit code 1 rely on errors
// surfacing inside the start-up instead.
int RunMirvane(const std::vector<std::string>& args, const char* windowVariable, FakeStartupHost& host)
{
    return mv::RunMirvane(ReadProgramRequest(args, windowVariable), host, *host.state);
}

TEST(Startup, EachModeRunsItsSteps)
{
    struct Case {
        std::vector<std::string> args;
        RunModeKind mode;
        Calls calls;
    };
    // The lists are compared whole, so an extra or swapped step fails. The claim stands before the
    // settings, the marker before the display, and a password change touches neither display nor
    // settings.
    const Case cases[] = {
        { { "/s" }, ModeSaver, { "marker", "application", "colours", "settings", "saver" } },
        { {}, ModeConfigure, { "application", "colours", "claim", "settings", "configuration" } },
        { { "/c" }, ModeConfigure, { "application", "colours", "claim", "settings", "configuration" } },
        { { "/p", "1234" }, ModePreview, { "application", "colours", "settings", "preview" } },
        { { "/a", "1234" }, ModeChangePassword, { "password" } },
    };
    for (const Case& c : cases) {
        FakeStartupHost host;
        EXPECT_EQ(RunMirvane(c.args, nullptr, host), 0);
        // RunMode is shared by all runs in the process and not kept in the host, so it is checked
        // before the next case overwrites it.
        EXPECT_EQ(RunMode, c.mode);
        EXPECT_EQ(host.calls, c.calls) << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

TEST(Startup, InformationIsPrintedBeforeAnythingElse)
{
    struct Case {
        std::vector<std::string> args;
        const char* windowVariable;
        InformationRequest request;
    };
    const Case cases[] = {
        { { "--help" }, nullptr, InformationRequest::Usage }, { { "-h" }, nullptr, InformationRequest::Usage },
        { { "--version" }, nullptr, InformationRequest::Version },
        { { "-h" }, "0x400001", InformationRequest::Usage }, // even under XScreenSaver's variable
    };
    for (const Case& c : cases) {
        FakeStartupHost host;
        // A held marker would end a saver run, so this also shows that printing does not depend on
        // it.
        host.marker = StartupHost::MarkerResult::HeldElsewhere;
        EXPECT_EQ(RunMirvane(c.args, c.windowVariable, host), 0) << c.args[0];
        EXPECT_EQ(host.calls, Calls({ "print" })) << c.args[0]; // no marker, display, settings or window
        EXPECT_EQ(host.printed, InformationText(c.request)) << c.args[0];
    }
    // A host with no terminal to print to keeps the old meaning: the saver.
    FakeStartupHost windowsLike;
    windowsLike.hasTerminal = false;
    RunMirvane({ "--help" }, nullptr, windowsLike);
    EXPECT_EQ(windowsLike.calls.back(), "saver");
    EXPECT_EQ(RunMode, ModeSaver);
}

TEST(Startup, LoadsTheSettingsBeforeHandingOver)
{
    FakeStartupHost host;
    host.settingsText = "[Mirvane]\npreset=7\npreset_num=1\npreset_0=Mine|0\n";
    RunMirvane({ "/s" }, nullptr, host);
    // An assertion that stops the test, because the next lines dereference handed and it is null
    // if no Run method was reached.
    ASSERT_EQ(host.handed, host.state.get());
    EXPECT_EQ(host.handed->Presets.PresetIndex, 7);
    // preset_num=1 makes the loader add the single entry preset_0 after the built-in presets.
    EXPECT_EQ(host.handed->Presets.Count(), BuiltInPresetCount + 1);
}

TEST(Startup, SecondSaverEndsSilently)
{
    FakeStartupHost host;
    host.marker = StartupHost::MarkerResult::HeldElsewhere;
    EXPECT_EQ(RunMirvane({ "/s" }, nullptr, host), 0);
    EXPECT_EQ(host.calls, Calls({ "marker" }));

    // Without a marker the saver still runs.
    FakeStartupHost unmarked;
    // Unavailable differs from HeldElsewhere: only the latter means that another saver is running,
    // so only it ends the run.
    unmarked.marker = StartupHost::MarkerResult::Unavailable;
    RunMirvane({ "/s" }, nullptr, unmarked);
    EXPECT_EQ(unmarked.calls.back(), "saver");
}

TEST(Startup, PreviewAndConfigurationNeverLookAtTheMarker)
{
    // The first element spells out its type because the list's element type is deduced from it;
    // the bare braces after it are then converted to the same vector type.
    for (const std::vector<std::string>& args : { std::vector<std::string> { "/c" }, { "/p", "5" } }) {
        FakeStartupHost host;
        host.marker = StartupHost::MarkerResult::HeldElsewhere;
        RunMirvane(args, nullptr, host);
        EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "marker"), 0);
        EXPECT_NE(host.calls.back(), "marker");
    }
}

TEST(Startup, OnlyTheConfigurationWindowClaims)
{
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "/s" }, { "/p", "5" }, { "-root" }, { "/a", "0" } }) {
        FakeStartupHost host;
        // A claim held elsewhere would cut the run short if one of these modes asked for it.
        host.claim = ConfigurationClaimServices::Claim::HeldElsewhere;
        RunMirvane(args, nullptr, host);
        EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "claim"), 0) << args[0];
    }
}

TEST(Startup, SecondConfigurationWindowRaisesTheFirstAndEnds)
{
    // Without an argument too, which opens the configuration window.
    for (const std::vector<std::string>& args : { std::vector<std::string> { "/c" }, {} }) {
        FakeStartupHost host;
        host.claim = ConfigurationClaimServices::Claim::HeldElsewhere;
        // With the first window raised there is nothing to report, so the exit code is 0 and no
        // message is shown.
        host.firstWindowShown = true;
        EXPECT_EQ(RunMirvane(args, nullptr, host), 0);
        // The settings file is never opened: nothing read, nothing written.
        EXPECT_EQ(host.calls, Calls({ "application", "colours", "claim", "raise" }));
    }
}

TEST(Startup, FirstConfigurationWindowNotFoundSaysSoAndEnds)
{
    FakeStartupHost host;
    // firstWindowShown keeps its default false, so the raise fails and the run ends with the
    // message instead of opening a second window.
    host.claim = ConfigurationClaimServices::Claim::HeldElsewhere;
    EXPECT_EQ(RunMirvane({ "/c" }, nullptr, host), 1);
    EXPECT_EQ(host.calls.back(), "message");
    EXPECT_EQ(host.message, kConfigurationWindowNotFoundMessage);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "settings"), 0);
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "configuration"), 0);
}

// No claim can be made (the lock file is a folder, another user's): the
// window opens on the stored settings, but every settings file it opens
// gives the reason as its problem and refuses to save, so it cannot write
// over another window's presets.
TEST(Startup, AConfigurationWindowWithoutAClaimReadsButSavesNothing)
{
    FakeStartupHost host;
    host.claim = ConfigurationClaimServices::Claim::Unavailable;
    host.claimProblem = "the lock file is a folder";
    host.settingsText = "[Mirvane]\npreset=7\n";
    EXPECT_EQ(RunMirvane({ "/c" }, nullptr, host), 0);
    EXPECT_EQ(host.calls.back(), "configuration");

    // Opened after the run has finished: the missing claim still applies to files the host opens
    // later, not just to the one read at start-up.
    const std::unique_ptr<ProfileFile> file = host.OpenSettingsFile();
    EXPECT_EQ(file->ReadInteger(kSettingsSection, "preset", 0), 7);
    EXPECT_EQ(file->ReadProblem(), std::optional<std::string>(host.claimProblem));
    PresetStore store;
    LoadSettings(store, *file);
    // Caught by hand and not with EXPECT_THROW, because the error's text has to match the claim
    // problem as well.
    try {
        SaveSettings(store, *file);
        ADD_FAILURE() << "the save went through";
    } catch (const MvError& error) {
        EXPECT_EQ(std::string(error.what()), host.claimProblem);
    }
}

TEST(Startup, TooFewColoursShowsTheMessageAndEnds)
{
    for (const std::vector<std::string>& args : { std::vector<std::string> { "/s" }, { "/c" }, { "/p", "1234" } }) {
        // 8 bits is the deepest screen refused here and 15 the shallowest accepted below. Refusal
        // still exits with 0 in these modes, and it comes before the settings are opened.
        for (int bits : { 1, 4, 8 }) {
            FakeStartupHost host;
            host.bitsPerPixel = bits;
            EXPECT_EQ(RunMirvane(args, nullptr, host), 0);
            EXPECT_EQ(host.calls.back(), "message");
            EXPECT_EQ(
                host.message, "Your screen is set at 256 colours (or less).\r\nThis saver only works at hi- or true-color.");
            EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "settings"), 0);
        }
    }
    for (int bits : { 15, 16, 24, 32 }) {
        FakeStartupHost host;
        host.bitsPerPixel = bits;
        RunMirvane({ "/s" }, nullptr, host);
        EXPECT_EQ(host.calls.back(), "saver") << bits;
    }
}

TEST(Startup, PasswordChangeNeedsNoDisplayTest)
{
    FakeStartupHost host;
    // A depth of 8 would stop the other modes with the colours message; here the depth is not even
    // asked for.
    host.bitsPerPixel = 8;
    EXPECT_EQ(RunMirvane({ "/a", "0x2a" }, nullptr, host), 0);
    EXPECT_EQ(host.calls, Calls({ "password" }));
    EXPECT_EQ(host.window, 0x2au);
}

TEST(Startup, BadWindowIdEndsWithTheConversionError)
{
    FakeStartupHost preview;
    // Without an id the text to convert is empty. The conversion fails before the host's
    // RunPreview is entered, so "preview" is missing from the list.
    EXPECT_EQ(RunMirvane({ "/p" }, nullptr, preview), 1);
    // Reported after the colour test and the settings, as the last step.
    EXPECT_EQ(preview.calls, Calls({ "application", "colours", "settings", "error" }));
    EXPECT_EQ(preview.error, "'' is not a valid integer value");

    FakeStartupHost password;
    // The host reads the id only once its password service is there.
    EXPECT_EQ(RunMirvane({ "/a", "12x" }, nullptr, password), 1);
    EXPECT_EQ(password.calls, Calls({ "password", "error" }));
    // The id was given as "12x" but is quoted as '12X': arguments are upper-cased before the
    // conversion.
    EXPECT_EQ(password.error, "'12X' is not a valid integer value");
}

TEST(Startup, NoDisplayEndsWithAnError)
{
    FakeStartupHost host;
    host.displayOpens = false;
    EXPECT_EQ(RunMirvane({ "/s" }, nullptr, host), 1);
    // The marker is taken before the display is opened, so it is already in the list when opening
    // fails. The start-up adds neither a message nor an error of its own here; only the exit code
    // tells.
    EXPECT_EQ(host.calls, Calls({ "marker", "application" }));
}

TEST(Startup, XScreenSaverRunsInItsWindowWithoutTheMarker)
{
    FakeStartupHost host;
    // This would end a "/s" run at once, so reaching the host window shows that the marker plays
    // no part.
    host.marker = StartupHost::MarkerResult::HeldElsewhere;
    EXPECT_EQ(RunMirvane({ "-root", "-preset", "Lava" }, "0x400001", host), 0);
    EXPECT_EQ(host.calls, Calls({ "application", "colours", "settings", "host-window" }));
    // "-root" carries no number; the id comes from the window variable, 0x400001.
    EXPECT_EQ(host.hostRequest.WindowId, 0x400001u);
    ASSERT_EQ(host.handed, host.state.get());
    // The name on the command line wins over the stored preset=5.
    EXPECT_EQ(host.handed->Presets.PresetIndex, 7); // Lava

    FakeStartupHost byIndex;
    // "-1" is taken as the value of "-preset" although it starts with a dash, and the negative
    // index is kept as given.
    RunMirvane({ "-window-id", "9", "-preset", "-1" }, nullptr, byIndex);
    EXPECT_EQ(byIndex.state->Presets.PresetIndex, -1);
}

TEST(Startup, XScreenSaverErrorsGoToStandardError)
{
    FakeStartupHost unknown;
    EXPECT_EQ(RunMirvane({ "-root", "-preset", "No such" }, nullptr, unknown), 1);
    EXPECT_EQ(unknown.error, "There is no preset 'No such'");
    EXPECT_EQ(unknown.calls.back(), "error");

    FakeStartupHost lowColour;
    lowColour.bitsPerPixel = 8;
    // The same 8-bit screen gives "/s" a message and exit code 0; here it is reported as an error
    // with exit code 1, and the settings are not opened.
    EXPECT_EQ(RunMirvane({ "-root" }, nullptr, lowColour), 1);
    EXPECT_EQ(lowColour.calls, Calls({ "application", "colours", "error" }));

    FakeStartupHost badOption;
    EXPECT_EQ(RunMirvane({ "-root", "-bogus" }, nullptr, badOption), 1);
    EXPECT_EQ(badOption.error, "Unknown option: -bogus");
}

} // namespace
} // namespace mv
