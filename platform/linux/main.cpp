// The mirvane program on Linux: the idle watcher, or the start-up sequence on
// the host the factory builds, with the scene and the presets it owns.
#include "platform/linux/host_factory.h"
#include "platform/linux/idle_watcher.h"
#include "saver/mirvane.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    // The idle watcher opens no window: it starts "mirvane /s" when idle.
    if (const auto idleExit = mv::idle::RunIfIdleWatcher(args)) return *idleExit;
    const auto state = std::make_unique<mv::ProgramState>();
    const mv::ProgramRequest request = mv::ReadProgramRequest(args, std::getenv("XSCREENSAVER_WINDOW"));
    // The full-screen saver and the daemon's run go to the Wayland host in a
    // Wayland session whose compositor can show them; everything else, and
    // those where it cannot, to X11.
    const mv::ChosenHost chosen = mv::MakeLinuxHost(request);
    if (!chosen.Host) {
        std::fprintf(stderr, "mirvane: %s\n", chosen.Error.c_str());
        return 1;
    }
    return mv::RunMirvane(request, *chosen.Host, *state);
}
