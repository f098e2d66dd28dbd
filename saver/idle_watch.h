// The idle watcher: "mirvane --idle SECONDS" waits until the session has
// been idle that long and then starts the full-screen saver, for desktops
// whose own idle daemon runs no screen-saver programs (GNOME), and with the
// same line on every other Linux desktop.
//
// This part is portable: the command line and the decisions. Where the idle
// time, the lock screen and the inhibitors come from (the desktop's D-Bus
// services, a Wayland idle protocol, the X server) is the platform's part;
// it turns what it hears into IdleEvents and carries out the IdleActions.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace mv {

// --- command line ----------------------------------------------------------

inline constexpr int kMinIdleSeconds = 1;
inline constexpr int kMaxIdleSeconds = 86400; // a day

// "--idle SECONDS" (or "-idle SECONDS") as the whole command line: the idle
// time in seconds. Nothing when the first argument is something else. Raises
// MvError for a missing or bad number of seconds, or an argument after it.
std::optional<int> ReadIdleRequest(const std::vector<std::string>& args);

// --- decisions ---------------------------------------------------------------

enum class IdleEvent : uint8_t {
    Idle, // the session has been idle for the chosen time
    Active, // the user came back after an idle period
    Locked, // the desktop's lock screen came up
    Unlocked, // it went away
    SaverEnded, // the saver this watcher started has ended (input, a crash, a stop)
};

enum class IdleAction : uint8_t {
    Nothing,
    StartSaver, // start the full-screen saver
    StopSaver, // end the running saver: the lock screen takes over
    // Nothing, for a reason worth a line in the session's log:
    NotWhileInhibited, // idle, but something holds the session awake
    NotOverLock, // idle, but the lock screen is up
};

// The line the watcher writes for an action (empty for Nothing).
std::string IdleActionText(IdleAction action);

// What the watcher does about each event. The saver ends itself on input by
// its own rules, so the watcher never stops it for activity; it only gives
// way to the desktop's lock screen, which is the desktop's and never
// Mirvane's.
class IdleWatch {
public:
    // inhibited is asked only when an idle period would start the saver:
    // whether something (a video, a presentation) holds the session awake.
    IdleAction Handle(IdleEvent event, const std::function<bool()>& inhibited = {});

    bool SaverRunning() const { return m_saverRunning; }
    bool Locked() const { return m_locked; }
    bool Idle() const { return m_idle; }

private:
    bool m_saverRunning = false; // started and not yet seen to end
    bool m_stopAsked = false; // StopSaver given for the running saver
    bool m_locked = false;
    bool m_idle = false;
};

// What the watcher writes on stderr when it starts: which idle source it uses.
std::string IdleWatcherStartedText(const std::string& source, int seconds);

} // namespace mv
