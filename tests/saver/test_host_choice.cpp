// Which display host runs a process: the Wayland host for /s and -root in a
// Wayland session whose compositor offers layer-shell, and for /s where it
// offers full-screen windows only; X11 outside a Wayland session; and a
// message, saying what the user can do, where neither may run it.
#include "common/mv_error.h"
#include "saver/host_choice.h"
#include "saver/mirvane.h"

#include <gtest/gtest.h>

#include <map>

namespace mv {
namespace {

// Stands in for the process environment, so the tests neither read nor change the real one. As
// with getenv, an absent variable gives null and an empty one gives empty text. The pointers lead
// into the caller's map, which ends with the statement when it is written in place, so whatever
// outlives the call must be a copy.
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

    // WAYLAND_SOCKET carries the number of an already open connection, so it makes a session by
    // itself, without WAYLAND_DISPLAY.
    const DisplayEnvironment handedOver = EnvironmentOf({ { "WAYLAND_SOCKET", "5" } });
    EXPECT_TRUE(handedOver.WaylandSession);
    EXPECT_FALSE(handedOver.X11Display);

    // Variables set to empty text count as not set, so neither display is reported, while the
    // forced host is still read.
    const DisplayEnvironment emptyValues
        = EnvironmentOf({ { "WAYLAND_DISPLAY", "" }, { "DISPLAY", "" }, { "MIRVANE_HOST", "x11" } });
    EXPECT_FALSE(emptyValues.WaylandSession);
    EXPECT_FALSE(emptyValues.X11Display);
    EXPECT_EQ(emptyValues.Forced, "x11");
}

// The command line tests have a ModeCase too; the unnamed namespace keeps the two types apart if
// both files are linked into one program.
struct ModeCase {
    std::vector<std::string> args;
    const char* windowVariable;
    WaylandMode mode;
};

TEST(HostChoice, OnlyTheSaverAndTheRootRunFitTheWaylandHost)
{
    constexpr WaylandMode saver = WaylandMode::Saver, root = WaylandMode::Background, none = WaylandMode::Elsewhere;
    // The variable changes the answer for the same arguments: "-root" alone is the background, but
    // with a window id it becomes a run in that X11 window. Without arguments neither case fits
    // Wayland, since it is either the configuration window or a window handed over.
    const ModeCase cases[] = {
        { { "/s" }, nullptr, saver }, { { "-S" }, nullptr, saver },
        { { "x" }, nullptr, saver }, // any other first argument is the saver
        { { "-root" }, nullptr, root }, { { "--root", "-preset", "Lava" }, nullptr, root },
        { { "-root", "-output", "DP-1" }, nullptr, root }, { { "-root" }, "0x400001", none }, // the daemon names an X11 window
        { {}, "1234", none }, { { "-window-id", "12" }, nullptr, none },
        { { "-root", "-bogus" }, nullptr, none }, // malformed: X11 reports it
        { { "/p", "12" }, nullptr, none }, { { "/c" }, nullptr, none }, { {}, nullptr, none }, { { "/a", "0" }, nullptr, none },
        { { "--help" }, nullptr, none }, // answered without any display
        { { "--version" }, nullptr, none }, { { "-H" }, nullptr, saver }, // not the help switch: the saver
    };
    // The mode is taken from the whole parsed request, because the first argument alone cannot
    // show a malformed option or a window named by the variable.
    for (const ModeCase& c : cases)
        EXPECT_EQ(WaylandModeOf(ReadProgramRequest(c.args, c.windowVariable)), c.mode) << (c.args.empty() ? "(none)" : c.args[0]);
}

// One row carries both questions the start-up asks: whether to probe the compositor, and which
// host to use given the answer. The probe result is plain data, so no compositor is needed.
struct DecisionCase {
    const char* what;
    WaylandMode mode;
    std::map<std::string, std::string> variables;
    bool probes;
    WaylandProbe probe;
    // Empty when no host may run; error then holds the message, and in the other rows it must be
    // empty.
    std::optional<DisplayHost> host;
    std::string error; // the whole message when no host runs
};

TEST(HostChoice, DecisionFollowsTheSessionTheCompositorAndTheForcing)
{
    constexpr WaylandMode saver = WaylandMode::Saver, root = WaylandMode::Background, other = WaylandMode::Elsewhere;
    const std::map<std::string, std::string> wayland = { { "WAYLAND_DISPLAY", "wayland-1" } };
    const std::map<std::string, std::string> both = { { "WAYLAND_DISPLAY", "wayland-1" }, { "DISPLAY", ":0" } };
    const std::map<std::string, std::string> x11 = { { "DISPLAY", ":0" } };
    // The map is taken by value, so forcing a host in one row leaves the shared maps as they were
    // for the others.
    auto forced = [](std::map<std::string, std::string> variables, const char* host) {
        variables["MIRVANE_HOST"] = host;
        return variables;
    };
    // Messages are compared whole, down to the compositor's name, which comes from WAYLAND_DISPLAY
    // in the maps above.
    const std::string useSaver = "-root draws under the windows, which needs wlr-layer-shell, and the Wayland compositor "
                                 "wayland-1 does not offer it; use the full-screen saver, mirvane /s, on this desktop, "
                                 "or -root under sway, KDE Plasma or another compositor with wlr-layer-shell";
    const std::string noSurfaces = "the Wayland compositor wayland-1 offers neither wlr-layer-shell nor full-screen windows "
                                   "(xdg-shell), so Mirvane cannot cover its outputs; run it under sway, KDE Plasma or "
                                   "another compositor with wlr-layer-shell, or a desktop with xdg-shell such as GNOME or "
                                   "Weston";
    // The message is kept in two halves because the row without DISPLAY expects a further clause
    // between them.
    const std::string noConnection = "cannot connect to the Wayland compositor wayland-1";
    const std::string checkConnection = "; check that WAYLAND_DISPLAY names the session's running compositor";
    const std::string x11InWayland = "MIRVANE_HOST=x11 cannot run the full-screen saver in a Wayland session: its X11 "
                                     "window gets no hold on the keyboard, and keys would reach the window behind it; "
                                     "unset MIRVANE_HOST to run it on the Wayland compositor wayland-1";
    // An unreachable compositor shows how the inputs combine. With DISPLAY set the saver falls
    // back to X11; without it there is an error; and with MIRVANE_HOST=wayland there is an error
    // even though DISPLAY is set, since forcing rules out the fallback. That last row has no
    // WAYLAND_DISPLAY, so its message names no compositor. Forcing X11 is refused only for the
    // saver in a Wayland session, and forcing Wayland does not move the preview off X11.
    const DecisionCase cases[] = {
        { "layer shell: the saver", saver, both, true, WaylandProbe::Ready, DisplayHost::Wayland, "" },
        { "layer shell: the background", root, both, true, WaylandProbe::Ready, DisplayHost::Wayland, "" },
        { "X11 session", saver, x11, false, WaylandProbe::NotTried, DisplayHost::X11, "" },
        { "no session at all: X11 says what is missing", saver, {}, false, WaylandProbe::NotTried, DisplayHost::X11, "" },
        // GNOME, Weston, cage: never the X11 host, whose window the keys pass by
        { "full-screen windows only: the saver", saver, both, true, WaylandProbe::FullScreenOnly, DisplayHost::Wayland, "" },
        { "full-screen windows only, no XWayland", saver, wayland, true, WaylandProbe::FullScreenOnly, DisplayHost::Wayland, "" },
        { "full-screen windows only: the background", root, both, true, WaylandProbe::FullScreenOnly, std::nullopt, useSaver },
        { "no surfaces at all", saver, both, true, WaylandProbe::NoSurfaces, std::nullopt, noSurfaces },
        { "no surfaces at all: the background", root, wayland, true, WaylandProbe::NoSurfaces, std::nullopt, noSurfaces },
        { "no compositor, no XWayland", saver, wayland, true, WaylandProbe::NoConnection, std::nullopt,
            noConnection + ", and DISPLAY is not set for the X11 host" + checkConnection },
        { "no compositor, a display: a variable left over in an X11 session", saver, both, true, WaylandProbe::NoConnection,
            DisplayHost::X11, "" },
        { "the preview stays on X11", other, both, false, WaylandProbe::NotTried, DisplayHost::X11, "" },
        { "forced X11: the saver in a Wayland session", saver, forced(both, "x11"), false, WaylandProbe::NotTried, std::nullopt,
            x11InWayland },
        { "forced X11: the saver in an X11 session", saver, forced(x11, "x11"), false, WaylandProbe::NotTried, DisplayHost::X11,
            "" },
        { "forced X11: the background", root, forced(both, "x11"), false, WaylandProbe::NotTried, DisplayHost::X11, "" },
        { "forced X11: the configuration window", other, forced(both, "x11"), false, WaylandProbe::NotTried, DisplayHost::X11,
            "" },
        { "forced Wayland outside a session", saver, forced({}, "wayland"), true, WaylandProbe::Ready, DisplayHost::Wayland, "" },
        { "forced Wayland, full-screen windows only", saver, forced(both, "wayland"), true, WaylandProbe::FullScreenOnly,
            DisplayHost::Wayland, "" },
        { "forced Wayland, the background without layer shell", root, forced(both, "wayland"), true, WaylandProbe::FullScreenOnly,
            std::nullopt, useSaver + " (MIRVANE_HOST=wayland)" },
        { "forced Wayland, no compositor", saver, forced(x11, "wayland"), true, WaylandProbe::NoConnection, std::nullopt,
            "cannot connect to the Wayland compositor (MIRVANE_HOST=wayland)" + checkConnection },
        { "forced Wayland, the preview", other, forced(both, "wayland"), false, WaylandProbe::NotTried, DisplayHost::X11, "" },
    };
    for (const DecisionCase& c : cases) {
        const DisplayEnvironment environment = EnvironmentOf(c.variables);
        // Rows that expect no probe pass NotTried below, so DecideHost must settle them from the
        // mode and the environment alone.
        EXPECT_EQ(ShouldProbeWayland(c.mode, environment), c.probes) << c.what;
        const HostDecision decision = DecideHost(c.mode, environment, c.probe);
        // Host and message are both compared, so a row fails if a host is chosen but an error is
        // left beside it.
        EXPECT_EQ(decision.Host, c.host) << c.what;
        EXPECT_EQ(decision.Error, c.error) << c.what;
    }
}

// The XWayland hint needs both a Wayland session and a missing DISPLAY. When a named display fails
// to open, as :7 does in the last row, the message names it and leaves the hint out, session or
// not.
TEST(HostChoice, AMissingXDisplaySaysWhatAWaylandSessionLacks)
{
    struct Case {
        const char* what;
        std::map<std::string, std::string> variables;
        // The display name that was tried, or null when there was none; it is passed apart from
        // the variables.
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
    // The forced value is checked in both functions, so a wrong one is reported before any probe
    // and also by a direct call to DecideHost.
    EXPECT_THROW(ShouldProbeWayland(WaylandMode::Saver, environment), MvError);
    try {
        // Ready is the answer that lets the saver run on Wayland, so only the unknown host name
        // can cause the refusal here.
        DecideHost(WaylandMode::Saver, environment, WaylandProbe::Ready);
        ADD_FAILURE() << "an unknown host was accepted";
    } catch (const MvError& error) {
        // The message repeats the value in quotes, so a user can spot a misspelling, and lists the
        // two accepted ones.
        EXPECT_EQ(std::string(error.what()), "MIRVANE_HOST must be x11 or wayland, not 'mir'");
    }
}

} // namespace
} // namespace mv
