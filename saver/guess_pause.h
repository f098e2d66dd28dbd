// The pause after a wrong password: the saver's password prompt takes no
// password for a while after each wrong one, 1 s after the first, twice as
// long after each further one, at most 30 s; only the right password (which
// ends the saver) starts the count again. One GuessPause lives for the
// saver's whole run, so closing the prompt and opening it again does not cut
// a pause short.
//
// It reads a clock of milliseconds that only goes forward (the steady clock
// unless a test gives its own), so a pause ends by itself without any timer.
#pragma once

#include "common/steady_time.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace mv {

class GuessPause {
public:
    static constexpr int64_t kFirstPauseMs = 1000;
    static constexpr int64_t kLongestPauseMs = 30000;

    using Clock = std::function<int64_t()>;

    explicit GuessPause(Clock nowMs = SteadyNowMs);

    // A wrong password was given: the next pause starts now.
    void WrongGuess();
    // The right password was given: no pause, and the next wrong one pauses
    // for kFirstPauseMs again.
    void RightGuess();

    bool Paused() const { return RemainingMs() > 0; }
    // What is left of the pause now (0 when none runs); never more than the
    // pause's length, should the clock go back.
    int64_t RemainingMs() const;
    // The same in whole seconds, rounded up, as the prompt shows them.
    int SecondsLeft() const;

private:
    Clock m_now;
    int64_t m_nextPauseMs = kFirstPauseMs;
    int64_t m_pauseMs = 0; // the length of the running (or last) pause
    std::optional<int64_t> m_endsAtMs;
};

// For a password dialog that only answers yes or no (the system's own on
// Windows), so that a wrong password cannot be told from Cancel: while a
// pause runs the dialog is not shown and the answer is no; each no starts the
// next pause and a yes ends them.
bool AskUnlessPaused(GuessPause& pause, const std::function<bool()>& ask);

} // namespace mv
