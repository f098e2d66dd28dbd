// The command line: which mode each first argument asks for, the window id,
// and the XScreenSaver forms.
#include "common/mv_error.h"
#include "saver/mirvane.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

struct ModeCase {
    std::vector<std::string> args;
    RunModeKind mode;
};

TEST(CommandLine, FirstArgumentDecidesTheMode)
{
    const ModeCase cases[] = {
        {{}, ModeConfigure},
        {{""}, ModeConfigure},
        {{"/c"}, ModeConfigure},
        {{"/C"}, ModeConfigure},
        {{"-c"}, ModeConfigure},
        {{"c"}, ModeConfigure},
        {{"/c:1234"}, ModeConfigure},
        {{"config"}, ModeConfigure},
        {{"/s"}, ModeSaver},
        {{"-S"}, ModeSaver},
        {{"x"}, ModeSaver},
        {{"/"}, ModeSaver},
        {{"settings"}, ModeSaver},
        {{"/p", "1234"}, ModePreview},
        {{"P", "1234"}, ModePreview},
        {{"preview"}, ModePreview},
        {{"-p"}, ModePreview},
        {{"/a", "1234"}, ModeChangePassword},
        {{"abc"}, ModeChangePassword},
        {{"-A"}, ModeChangePassword},
        {{"/x", "/c"}, ModeSaver},   // only the first argument counts
    };
    for (const ModeCase& c : cases) {
        const CommandLine line = ReadCommandLine(c.args);
        EXPECT_EQ(RunModeOf(line.First), c.mode) << (c.args.empty() ? "(none)" : c.args[0]);
    }
}

TEST(CommandLine, ArgumentsAreUpperCasedOnlyForAsciiLetters)
{
    const CommandLine line = ReadCommandLine({"/p", "0xab\xc3\xa9"});
    EXPECT_EQ(line.First, "/P");
    EXPECT_EQ(line.Second, "0XAB\xc3\xa9");
    EXPECT_EQ(ReadCommandLine({"/s"}).Second, "");
}

TEST(CommandLine, WindowIdFollowsTheIntegerRules)
{
    EXPECT_EQ(WindowIdOf("1234"), 1234u);
    EXPECT_EQ(WindowIdOf("0X2A00007"), 0x2A00007u);
    EXPECT_EQ(WindowIdOf("$1F"), 0x1Fu);
    EXPECT_EQ(WindowIdOf("  77"), 77u);
    for (const char* bad : {"", "12ab", "0x", "1 2", "99999999999"}) {
        try {
            WindowIdOf(bad);
            ADD_FAILURE() << bad << " converted";
        } catch (const MvError& error) {
            EXPECT_EQ(std::string(error.what()), "'" + std::string(bad) + "' is not a valid integer value");
        }
    }
}

TEST(CommandLine, OnlyTheExactInformationWordsAskForText)
{
    struct Case {
        std::vector<std::string> args;
        InformationRequest request;
    };
    const Case cases[] = {
        {{"--help"}, InformationRequest::Usage},
        {{"-h"}, InformationRequest::Usage},
        {{"--version"}, InformationRequest::Version},
        {{"--help", "/s"}, InformationRequest::Usage},
        {{"--version", "--help"}, InformationRequest::Version},
        // Everything else keeps its meaning: a mode switch or the saver.
        {{}, InformationRequest::Nothing},
        {{""}, InformationRequest::Nothing},
        {{"-H"}, InformationRequest::Nothing},
        {{"/h"}, InformationRequest::Nothing},
        {{"h"}, InformationRequest::Nothing},
        {{"--HELP"}, InformationRequest::Nothing},
        {{"-help"}, InformationRequest::Nothing},
        {{"--help=all"}, InformationRequest::Nothing},
        {{"--Version"}, InformationRequest::Nothing},
        {{"-version"}, InformationRequest::Nothing},
        {{"-v"}, InformationRequest::Nothing},
        {{"/s", "--help"}, InformationRequest::Nothing},
        {{"-root", "--version"}, InformationRequest::Nothing},
    };
    for (const Case& c : cases) {
        const std::string shown = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(InformationRequestOf(c.args), c.request) << shown;
    }
    // The words that are no request still decide the mode as before.
    EXPECT_EQ(RunModeOf(ReadCommandLine({"-H"}).First), ModeSaver);
    EXPECT_EQ(RunModeOf(ReadCommandLine({"-help"}).First), ModeSaver);
}

TEST(CommandLine, UsageNamesEveryModeOptionFileAndVariable)
{
    const std::string usage = InformationText(InformationRequest::Usage);
    for (const char* word : {"/c", "/s", "/p ID", "/a ID", "-root", "-window-id ID", "-preset N|NAME", "--root",
                             "--window-id", "--preset", "-h, --help", "--version", "control.ini", "password",
                             "SimpleSaverSemaphore", "mirvane-configuration.lock", "DISPLAY", "XSCREENSAVER_WINDOW",
                             "MIRVANE_SCALE", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR", "-output NAME", "--output",
                             "WAYLAND_DISPLAY", "MIRVANE_HOST", "SWAYLOCK_PLUGIN_OUTPUT_NAME"})
        EXPECT_NE(usage.find(word), std::string::npos) << word;
    EXPECT_EQ(usage.back(), '\n');
    const std::string version = InformationText(InformationRequest::Version);
    EXPECT_TRUE(version.starts_with("mirvane ") && version.back() == '\n') << version;
    EXPECT_GT(version.size(), std::string("mirvane \n").size());
    EXPECT_EQ(InformationText(InformationRequest::Nothing), "");
}

TEST(HostWindowRequest, OwnSwitchesAreNotXScreenSaverRuns)
{
    EXPECT_FALSE(ReadHostWindowRequest({"/s"}, nullptr));
    EXPECT_FALSE(ReadHostWindowRequest({"/s"}, "0x400001"));
    EXPECT_FALSE(ReadHostWindowRequest({"/p", "12"}, nullptr));
    EXPECT_FALSE(ReadHostWindowRequest({}, nullptr));
    EXPECT_FALSE(ReadHostWindowRequest({}, ""));
    EXPECT_FALSE(ReadHostWindowRequest({"-r"}, nullptr));   // still the saver's "-r..." switch
}

TEST(HostWindowRequest, RootMeansTheDaemonsWindowWhenItNamesOne)
{
    auto request = ReadHostWindowRequest({"-root"}, "0x400001");
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->UseRoot);
    EXPECT_EQ(request->WindowId, 0x400001u);

    request = ReadHostWindowRequest({"--root"}, nullptr);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->UseRoot);

    request = ReadHostWindowRequest({}, "4194305");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->WindowId, 4194305u);
}

TEST(HostWindowRequest, WindowIdAndPreset)
{
    auto request = ReadHostWindowRequest({"-window-id", "0x1e00003", "-preset", "Lava"}, nullptr);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->UseRoot);
    EXPECT_EQ(request->WindowId, 0x1e00003u);
    EXPECT_EQ(request->Preset, "Lava");

    request = ReadHostWindowRequest({"--window-id", "77", "--preset", "-1"}, "0x400001");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->WindowId, 77u);
    EXPECT_EQ(request->Preset, "-1");
}

TEST(HostWindowRequest, OutputNamesOneOutput)
{
    auto request = ReadHostWindowRequest({"-root", "-output", "HDMI-A-1", "-preset", "Lava"}, nullptr);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->UseRoot);
    EXPECT_EQ(request->Output, "HDMI-A-1");
    EXPECT_EQ(request->Preset, "Lava");
    request = ReadHostWindowRequest({"--root", "--output", "DP-2"}, nullptr);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Output, "DP-2");
    request = ReadHostWindowRequest({"-root"}, nullptr);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->Output, std::nullopt);
}

TEST(HostWindowRequest, MalformedCommandLinesAreErrors)
{
    EXPECT_THROW(ReadHostWindowRequest({"-root", "-output"}, nullptr), MvError);
    EXPECT_THROW(ReadHostWindowRequest({"-root", "-fps"}, nullptr), MvError);
    EXPECT_THROW(ReadHostWindowRequest({"-window-id"}, nullptr), MvError);
    EXPECT_THROW(ReadHostWindowRequest({"-window-id", "abc"}, nullptr), MvError);
    EXPECT_THROW(ReadHostWindowRequest({"-root", "-preset"}, nullptr), MvError);
    EXPECT_THROW(ReadHostWindowRequest({"-root"}, "not-a-window"), MvError);
}

} // namespace
} // namespace mv
