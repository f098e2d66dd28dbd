// One configuration window per user. Each window's OK writes its own preset
// list, so a second window's OK would silently drop the presets the first one
// saved: a second start brings the first window forward and ends instead.
//
// The decision lives here, portable; the hosts supply the claim (a lock the
// system drops when the holder ends in any way, also by a crash) and the
// search for the holder's window through ConfigurationClaimServices, and
// tests fake both.
#pragma once

#include <cstdint>

namespace mv {

class ConfigurationClaimServices {
public:
    virtual ~ConfigurationClaimServices() = default;

    enum class Claim {
        Taken, // this process now runs the one configuration window
        HeldElsewhere, // another process holds the claim
        Unavailable, // no claim can be made here: run without one
    };

    // Takes the per-user claim and keeps it for the life of the process. May
    // be asked again after HeldElsewhere: a holder that ended meanwhile has
    // let it go.
    virtual Claim ClaimConfigurationWindow() = 0;

    // Brings the claim holder's configuration window forward: restored when
    // minimised, and its open modal dialog in front when it has one. False
    // when the holder shows no window (yet).
    virtual bool RaiseConfigurationWindow() = 0;

    // Waits before the next try.
    virtual void Pause(int milliseconds) = 0;
};

// How long a second start waits for a first one that holds the claim but
// shows no window yet (it is still starting): Tries attempts, PauseMs apart.
// About 10 s: a first window on a slow or busy machine can take seconds, and
// the whole wait is paid only when the holder never shows one.
struct ClaimPatience {
    int Tries = 100;
    int PauseMs = 100;
};

enum class ConfigurationStart : uint8_t {
    Run, // open the configuration window
    RaisedFirst, // the first one is in front now: end with status 0
    FirstNotFound, // the first one holds the claim but shows no window
};

ConfigurationStart ClaimOrRaiseConfigurationWindow(ConfigurationClaimServices& services, ClaimPatience patience = {});

// Shown for FirstNotFound (it may run on another display, or be stuck): the
// second start then ends with status 1 without opening a window, so the
// first window's presets stay safe.
extern const char* const kConfigurationWindowNotFoundMessage;

} // namespace mv
