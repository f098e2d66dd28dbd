// The Wayland host's start-up: what a compositor offers, for the host choice
// (saver/host_choice.h), and the StartupHost that runs the full-screen saver
// and the background run once the choice fell on Wayland.
#pragma once

#include "platform/wayland/connection.h"
#include "saver/host_choice.h"
#include "saver/mirvane.h"

#include <memory>

namespace mv::wayland {

// What the compositor behind connection offers the saver; NoConnection
// when none answered (connection is null).
WaylandProbe Probe(const Connection* connection);

// The host of a run that the choice gave to Wayland, on the connection that
// was probed. It keeps the connection until it ends.
std::unique_ptr<StartupHost> MakeStartupHost(std::unique_ptr<Connection> connection);

} // namespace mv::wayland
