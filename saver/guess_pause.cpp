// The pause after a wrong password (see guess_pause.h).
#include "saver/guess_pause.h"

#include <algorithm>

namespace mv {

// Each wrong guess stores an end time and doubles the next length; queries subtract the clock from
// that end time, and a right guess clears it.
GuessPause::GuessPause(Clock nowMs)
    : m_now(std::move(nowMs))
{
}

void GuessPause::WrongGuess()
{
    m_pauseMs = m_nextPauseMs;
    m_endsAtMs = m_now() + m_pauseMs;
    // The lengths run 1000, 2000, 4000, 8000, 16000 and then 30000, because 32000 is cut to the
    // cap.
    m_nextPauseMs = std::min(m_nextPauseMs * 2, kLongestPauseMs);
}

void GuessPause::RightGuess()
{
    m_endsAtMs.reset();
    m_pauseMs = 0;
    m_nextPauseMs = kFirstPauseMs;
}

int64_t GuessPause::RemainingMs() const
{
    if (!m_endsAtMs) return 0;
    return std::clamp<int64_t>(*m_endsAtMs - m_now(), 0, m_pauseMs);
}

int GuessPause::SecondsLeft() const
{
    // Adding 999 rounds up: 1 ms gives 1, 1001 ms gives 2, and 0 stays 0.
    return static_cast<int>((RemainingMs() + 999) / 1000);
}

bool AskUnlessPaused(GuessPause& pause, const std::function<bool()>& ask)
{
    if (pause.Paused()) return false;
    const bool yes = ask();
    if (yes)
        pause.RightGuess();
    else
        pause.WrongGuess();
    return yes;
}

} // namespace mv
