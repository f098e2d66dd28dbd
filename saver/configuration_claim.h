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
#include <string>

namespace mv {

class ConfigurationClaimServices {
public:
    virtual ~ConfigurationClaimServices() = default;

    enum class Claim {
        Taken, // this process now runs the one configuration window
        HeldElsewhere, // another process holds the claim
        Unavailable, // no claim can be made: the window opens, but saves nothing
    };

    // Takes the per-user claim and keeps it for the life of the process. May
    // be asked again after HeldElsewhere: a holder that ended meanwhile has
    // let it go.
    virtual Claim ClaimConfigurationWindow() = 0;

    // After Unavailable: why no claim could be made, in the words the user
    // is shown.
    virtual std::string ClaimProblem() const = 0;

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
    RunWithoutSaving, // no claim could be made: open it, say why, save nothing
    RaisedFirst, // the first one is in front now: end with status 0
    FirstNotFound, // the first one holds the claim but shows no window
};

ConfigurationStart ClaimOrRaiseConfigurationWindow(ConfigurationClaimServices& services, ClaimPatience patience = {});

// Shown for FirstNotFound (it may run on another display, or be stuck): the
// second start then ends with status 1 without opening a window, so the
// first window's presets stay safe.
extern const char* const kConfigurationWindowNotFoundMessage;

// --- the claim as a lock file ------------------------------------------------
//
// The claim is a lock on a file in the settings file's own folder: one
// settings file, one lock, so every start that would write the same file
// meets the same lock, whatever else differs between the starts (a runtime
// folder that one has and the other has not, for one). A lock that cannot
// be made is no reason to open a second writer: the window then says why
// and saves nothing, as it does for a settings file it cannot read.

inline constexpr const char* kConfigurationLockName = "mirvane-configuration.lock";

// What a host found where the lock file goes.
struct LockFileFacts {
    enum class Kind : uint8_t {
        NoFolder, // no settings folder is known, or it cannot be made
        Missing, // nothing there, and no file could be made
        RegularFile,
        Folder,
        Link, // a symbolic link, never followed
        Pipe,
        Other, // a socket, a device
    };
    Kind What = Kind::NoFolder;
    // The file belongs to the user this process runs as (a host without
    // owners says true).
    bool OwnedByUser = false;
    // It is open for writing now (made when it was missing), opened without
    // following a link and without waiting for a pipe's other end.
    bool Opened = false;
};

// The host's side of the lock file; tests fake it.
class LockFileServices {
public:
    virtual ~LockFileServices() = default;

    // Opens the lock file, making it when missing, and tells what is there.
    virtual LockFileFacts OpenLockFile() = 0;

    enum class Lock : uint8_t {
        Taken, // held by this process until it ends
        HeldElsewhere,
        Failed, // the file system would not lock it
    };
    // Locks the opened file without waiting. Once Taken, the file names
    // this process for the next start to find.
    virtual Lock LockOpenedFile() = 0;

    // Lets go of the opened file, when it is refused or held elsewhere.
    virtual void CloseLockFile() = 0;

    // Where the lock file is, as the user is told.
    virtual std::string LockFilePath() const = 0;
};

struct LockFileClaim {
    ConfigurationClaimServices::Claim Outcome = ConfigurationClaimServices::Claim::Unavailable;
    std::string Problem; // for Unavailable: why, in the words the user is shown
};

// Takes the lock file only when it is this user's own regular file; anything
// else there (a folder, a pipe, a link, another user's file, one that cannot
// be opened or locked) gives Unavailable and says what is wrong.
LockFileClaim ClaimLockFile(LockFileServices& files);

} // namespace mv
