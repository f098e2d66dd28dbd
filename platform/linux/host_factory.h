// The one place that builds the host a process runs on under Linux: X11 or
// Wayland, as DecideHost (saver/host_choice.h) chooses from the command line,
// the environment and, where it matters, what the compositor offers.
#pragma once

#include "saver/mirvane.h"

#include <memory>
#include <string>

namespace mv {

// The chosen host, or (Host null) the message that ends the program: the
// host the run needs cannot run here.
struct ChosenHost {
    std::unique_ptr<StartupHost> Host;
    std::string Error;
};

ChosenHost MakeLinuxHost(const ProgramRequest& request);

} // namespace mv
