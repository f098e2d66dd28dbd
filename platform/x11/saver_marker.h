// The "a full-screen saver runs" marker between processes: a lock on a file
// in the user's runtime folder. The kernel drops the lock when the process
// ends, also when it crashes, so a stale marker never blocks the next saver.
#pragma once

#include "saver/mirvane.h"

#include <filesystem>

namespace mv::x11 {

// The folder that holds the marker: $XDG_RUNTIME_DIR, or a private folder
// under /tmp when that is not set. Empty when neither is usable.
std::filesystem::path MarkerDirectory();

// Takes the marker and holds it until the process ends.
StartupHost::MarkerResult TakeSaverMarker();

} // namespace mv::x11
