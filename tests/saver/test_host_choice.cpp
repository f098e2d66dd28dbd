// Which display host runs a process: the Wayland host for /s and -root in a
// Wayland session whose compositor offers layer-shell, X11 otherwise, and a
// message where neither can run it.
#include "common/mv_error.h"
#include "saver/host_choice.h"

#include <gtest/gtest.h>

#include <map>

namespace mv {
namespace {

DisplayEnvironment EnvironmentOf(const std::map<std::string, std::string>& variables)
{
    return ReadDisplayEnvironment([&variables](const char* name) -> const char* {
        const auto found = variables.find(name);
        return found == variables.end() ? nullptr : found->second.c_str();
    });
}

TEST(HostChoice, EnvironmentIsReadFromTheVariables)
{
    const DisplayEnvironment session = EnvironmentOf({ { "WAYLAND_DISPLAY", "wayland-1" }, { "DISPLAY", ":0" } });
    EXPECT_TRUE(session.WaylandSession);
    EXPECT_TRUE(session.X11Display);
    EXPECT_EQ(session.WaylandName, "wayland-1");

    const DisplayEnvironment handedOver = EnvironmentOf({ { "WAYLAND_SOCKET", "5" } });
    EXPECT_TRUE(handedOver.WaylandSession);
    EXPECT_FALSE(handedOver.X11Display);

    const DisplayEnvironment emptyValues
        = EnvironmentOf({ { "WAYLAND_DISPLAY", "" }, { "DISPLAY", "" }, { "MIRVANE_HOST", "x11" } });
    EXPECT_FALSE(emptyValues.WaylandSession);
    EXPECT_FALSE(emptyValues.X11Display);
    EXPECT_EQ(emptyValues.Forced, "x11");
}

struct ModeCase {
    std::vector<std::string> args;
    const char* windowVariable;
    bool wayland;
};

TEST(HostChoice, OnlyTheSaverAndTheRootRunFitTheWaylandHost)
{
    const ModeCase cases[] = {
        { { "/s" }, nullptr, true }, { { "-S" }, nullptr, true },
        { { "x" }, nullptr, true }, // any other first argument is the saver
        { { "-root" }, nullptr, true }, { { "--root", "-preset", "Lava" }, nullptr, true },
        { { "-root", "-output", "DP-1" }, nullptr, true }, { { "-root" }, "0x400001", false }, // the daemon names an X11 window
        { {}, "1234", false }, { { "-window-id", "12" }, nullptr, false },
        { { "-root", "-bogus" }, nullptr, false }, // malformed: X11 reports it
        { { "/p", "12" }, nullptr, false }, { { "/c" }, nullptr, false }, { {}, nullptr, false },
        { { "/a", "0" }, nullptr, false }, { { "--help" }, nullptr, false }, // answered without any display
        { { "--version" }, nullptr, false }, { { "-H" }, nullptr, true }, // not the help switch: the saver
    };
    for (const ModeCase& c : cases)
        EXPECT_EQ(WaylandRunsMode(c.args, c.windowVariable), c.wayland) << (c.args.empty() ? "(none)" : c.args[0]);
}

struct DecisionCase {
    const char* what;
    bool modeFits;
    std::map<std::string, std::string> variables;
    bool probes;
    WaylandProbe probe;
    std::optional<DisplayHost> host;
    const char* errorPart; // a part of the message when no host runs
};

TEST(HostChoice, DecisionFollowsTheSessionTheCompositorAndTheForcing)
{
    const std::map<std::string, std::string> wayland = { { "WAYLAND_DISPLAY", "wayland-1" } };
    const std::map<std::string, std::string> both = { { "WAYLAND_DISPLAY", "wayland-1" }, { "DISPLAY", ":0" } };
    const std::map<std::string, std::string> x11 = { { "DISPLAY", ":0" } };
    auto forced = [](std::map<std::string, std::string> variables, const char* host) {
        variables["MIRVANE_HOST"] = host;
        return variables;
    };
    const DecisionCase cases[] = {
        { "layer shell offered", true, both, true, WaylandProbe::Ready, DisplayHost::Wayland, "" },
        { "X11 session", true, x11, false, WaylandProbe::NotTried, DisplayHost::X11, "" },
        { "no session at all: X11 says what is missing", true, {}, false, WaylandProbe::NotTried, DisplayHost::X11, "" },
        { "GNOME: no layer shell, XWayland", true, both, true, WaylandProbe::NoLayerShell, DisplayHost::X11, "" },
        { "no layer shell, no XWayland", true, wayland, true, WaylandProbe::NoLayerShell, std::nullopt,
            "offers no wlr-layer-shell" },
        { "no compositor, no XWayland", true, wayland, true, WaylandProbe::NoConnection, std::nullopt,
            "cannot connect to the Wayland compositor wayland-1" },
        { "no compositor, XWayland", true, both, true, WaylandProbe::NoConnection, DisplayHost::X11, "" },
        { "the preview stays on X11", false, both, false, WaylandProbe::NotTried, DisplayHost::X11, "" },
        { "forced X11", true, forced(both, "x11"), false, WaylandProbe::NotTried, DisplayHost::X11, "" },
        { "forced Wayland outside a session", true, forced({}, "wayland"), true, WaylandProbe::Ready, DisplayHost::Wayland, "" },
        { "forced Wayland without layer shell", true, forced(both, "wayland"), true, WaylandProbe::NoLayerShell, std::nullopt,
            "MIRVANE_HOST=wayland" },
        { "forced Wayland, the preview", false, forced(both, "wayland"), false, WaylandProbe::NotTried, DisplayHost::X11, "" },
    };
    for (const DecisionCase& c : cases) {
        const DisplayEnvironment environment = EnvironmentOf(c.variables);
        EXPECT_EQ(ShouldProbeWayland(c.modeFits, environment), c.probes) << c.what;
        const HostDecision decision = DecideHost(c.modeFits, environment, c.probe);
        EXPECT_EQ(decision.Host, c.host) << c.what;
        EXPECT_NE(decision.Error.find(c.errorPart), std::string::npos) << c.what << ": " << decision.Error;
        EXPECT_EQ(decision.Error.empty(), decision.Host.has_value()) << c.what;
    }
}

TEST(HostChoice, AMissingXDisplaySaysWhatAWaylandSessionLacks)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> variables;
        const char* display;
        std::string message;
    };
    const std::string xwayland = "; in a Wayland session the configuration window, the preview and the password "
                                 "dialog are X11 windows, shown through XWayland, which this session does not offer";
    const Case cases[] = {
        { "no session at all", {}, nullptr, "cannot open display (DISPLAY is not set)" },
        { "a display that does not open", { { "DISPLAY", ":7" } }, ":7", "cannot open display :7" },
        { "Wayland without XWayland", { { "WAYLAND_DISPLAY", "wayland-1" } }, nullptr,
            "cannot open display (DISPLAY is not set)" + xwayland },
        { "Wayland with a display that does not open", { { "WAYLAND_DISPLAY", "wayland-1" }, { "DISPLAY", ":7" } }, ":7",
            "cannot open display :7" },
    };
    for (const Case& c : cases) EXPECT_EQ(NoX11DisplayMessage(EnvironmentOf(c.variables), c.display), c.message) << c.what;
}

TEST(HostChoice, UnknownForcedHostIsAnError)
{
    const DisplayEnvironment environment = EnvironmentOf({ { "WAYLAND_DISPLAY", "wayland-1" }, { "MIRVANE_HOST", "mir" } });
    EXPECT_THROW(ShouldProbeWayland(true, environment), MvError);
    try {
        DecideHost(true, environment, WaylandProbe::Ready);
        ADD_FAILURE() << "an unknown host was accepted";
    } catch (const MvError& error) {
        EXPECT_EQ(std::string(error.what()), "MIRVANE_HOST must be x11 or wayland, not 'mir'");
    }
}

} // namespace
} // namespace mv
