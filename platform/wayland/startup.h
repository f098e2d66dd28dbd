// The Wayland host's entry: decides, before anything touches X11, whether
// this run belongs to the Wayland host, and runs it there.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mv::wayland {

// The exit code of the run when the Wayland host ran it (or ended it with a
// message); nothing when the X11 host is to run it.
std::optional<int> RunIfWaylandHost(const std::vector<std::string>& args, const char* windowVariable);

} // namespace mv::wayland
