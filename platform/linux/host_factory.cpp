// The Linux host factory (see host_factory.h).
#include "platform/linux/host_factory.h"

#include "common/mv_error.h"
#include "platform/wayland/startup.h"
#include "platform/x11/startup_host.h"
#include "saver/host_choice.h"

#include <cstdlib>

namespace mv {

// The compositor is asked only for the runs it could take; a connection made
// for the question is kept for the Wayland host and closed before X11 runs.
ChosenHost MakeLinuxHost(const ProgramRequest& request)
{
    const DisplayEnvironment environment = ReadDisplayEnvironment([](const char* name) { return std::getenv(name); });
    const WaylandMode mode = WaylandModeOf(request);
    std::unique_ptr<wayland::Connection> connection;
    HostDecision decision;
    try {
        const bool probing = ShouldProbeWayland(mode, environment);
        if (probing) connection = wayland::Connection::Open();
        const WaylandProbe probe = probing ? wayland::Probe(connection.get()) : WaylandProbe::NotTried;
        decision = DecideHost(mode, environment, probe);
    } catch (const MvError& error) {
        decision = { std::nullopt, error.what() };
    }
    if (!decision.Host) return { nullptr, decision.Error };
    if (*decision.Host == DisplayHost::Wayland) return { wayland::MakeStartupHost(std::move(connection)), {} };
    connection.reset();
    return { x11::MakeStartupHost(), {} };
}

} // namespace mv
