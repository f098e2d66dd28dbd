// Markers between processes of one user: a lock on a file in the user's
// runtime folder. The kernel drops the lock when the process ends, also when
// it crashes, so a stale marker never blocks the next start.
//
// "A full-screen saver runs" is held here; the configuration window's lock
// lives beside the settings file instead (see lock_file.h).
#pragma once

#include "saver/mirvane.h"

#include <sys/types.h>

#include <filesystem>

namespace mv::posix {

// The folder that holds the markers: $XDG_RUNTIME_DIR, else a private folder
// under /tmp, else (when someone else holds that name) the settings folder.
// Empty when none is usable.
std::filesystem::path MarkerDirectory();

inline constexpr const char* kSaverMarkerName = "SimpleSaverSemaphore";

// Takes the marker file `name` in MarkerDirectory() and holds it until the
// process ends. The file then holds this process's id, which the next start
// reads through MarkerHolder.
StartupHost::MarkerResult TakeMarker(const char* name);

// The process id written into the marker file `name`, or 0 when there is
// none (no file, or its holder has not written it yet).
pid_t MarkerHolder(const char* name);

// The full-screen saver's marker.
inline StartupHost::MarkerResult TakeSaverMarker()
{
    return TakeMarker(kSaverMarkerName);
}

} // namespace mv::posix
