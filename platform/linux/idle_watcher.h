// "mirvane --idle SECONDS" on Linux: the idle watcher's process.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace mv::idle {

// Runs the idle watcher when the command line asks for it, returning its
// exit status; nothing for every other command line.
std::optional<int> RunIfIdleWatcher(const std::vector<std::string>& args);

} // namespace mv::idle
