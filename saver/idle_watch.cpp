// The idle watcher's command line and decisions (see idle_watch.h).
#include "saver/idle_watch.h"

#include "common/int_text.h"
#include "common/mv_error.h"

namespace mv {

// Reads the idle option from the command line and decides, from session events, when the saver
// starts or stops. Handle records a start or a stop in its flags as it returns the action, so the
// caller has to carry the action out and report SaverEnded afterwards. Until that event arrives,
// no further start is given.
std::optional<int> ReadIdleRequest(const std::vector<std::string>& args)
{
    if (args.empty() || (args[0] != "--idle" && args[0] != "-idle")) return std::nullopt;
    if (args.size() < 2) throw MvError("Option " + args[0] + " needs a value");
    const std::optional<int32_t> seconds = ParseInteger(args[1]);
    // Text that is no number and a number out of range get the same message: 0 and 86401 throw, 1
    // and 86400 pass.
    if (!seconds || *seconds < kMinIdleSeconds || *seconds > kMaxIdleSeconds)
        throw MvError(args[0] + " takes the idle time in seconds, from " + std::to_string(kMinIdleSeconds) + " to "
            + std::to_string(kMaxIdleSeconds) + ", not '" + args[1] + "'");
    if (args.size() > 2) throw MvError("Unknown option: " + args[2]);
    return *seconds;
}

IdleAction IdleWatch::Handle(IdleEvent event, const std::function<bool()>& inhibited)
{
    switch (event) {
    case IdleEvent::Idle:
        m_idle = true;
        // One saver at a time, never over the lock screen, and not while
        // something asks the session to stay awake.
        if (m_saverRunning) return IdleAction::Nothing;
        if (m_locked) return IdleAction::NotOverLock;
        // An empty callback means that nothing inhibits; calling it without this test would throw
        // std::bad_function_call.
        if (inhibited && inhibited()) return IdleAction::NotWhileInhibited;
        m_saverRunning = true;
        m_stopAsked = false;
        return IdleAction::StartSaver;
    case IdleEvent::Active:
        m_idle = false;
        return IdleAction::Nothing;
    case IdleEvent::Locked:
        m_locked = true;
        // A second Locked while the saver is still ending gives no second stop, since m_stopAsked
        // stays set until SaverEnded, even across an Unlocked.
        if (!m_saverRunning || m_stopAsked) return IdleAction::Nothing;
        m_stopAsked = true;
        return IdleAction::StopSaver;
    case IdleEvent::Unlocked:
        // A start refused under the lock is not made up for here, even if m_idle is still true; it
        // takes another Idle event.
        m_locked = false;
        return IdleAction::Nothing;
    case IdleEvent::SaverEnded:
        // Also after a crash: the next idle period starts a new one.
        m_saverRunning = false;
        m_stopAsked = false;
        return IdleAction::Nothing;
    }
    return IdleAction::Nothing;
}

std::string IdleActionText(IdleAction action)
{
    switch (action) {
    case IdleAction::StartSaver:
        return "idle: starting the saver";
    case IdleAction::StopSaver:
        return "the lock screen came up: ending the saver";
    case IdleAction::NotWhileInhibited:
        return "idle, but an inhibitor holds the session awake: no saver";
    case IdleAction::NotOverLock:
        return "idle, but the lock screen is up: no saver";
    case IdleAction::Nothing:
        break;
    }
    return {};
}

std::string IdleWatcherStartedText(const std::string& source, int seconds)
{
    return "watching the idle time through " + source + ": the saver starts after " + std::to_string(seconds) + " s";
}

} // namespace mv
