// Keeping the keyboard and the pointer (see input_keeper.h).
#include "saver/input_keeper.h"

namespace mv {

// Counts frames to time the grab attempts and the reminders, and merges what each attempt got.
// After Start, the host tries when Tick or Due says so and passes the result to Attempted, which
// sets the next countdown and may return a line to print.
void InputKeeper::Start(InputHold wanted)
{
    *this = InputKeeper {};
    m_wanted = wanted;
    m_running = true;
}

void InputKeeper::Stop()
{
    *this = InputKeeper {};
}

void InputKeeper::Lost()
{
    // m_failing and the reminder countdown stay as they are, so a loss during a run of failures
    // brings no extra line.
    m_held = {};
    m_ticksToAttempt = 0;
}

bool InputKeeper::Tick()
{
    if (!m_running) return false;
    --m_ticksToAttempt;
    --m_ticksToReminder;
    return Due();
}

namespace {

std::string Named(bool keyboard, bool pointer)
{
    if (keyboard && pointer) return "the keyboard and the pointer";
    return keyboard ? "the keyboard" : "the pointer";
}

} // namespace

std::string InputKeeper::Missing() const
{
    return Named(m_wanted.Keyboard && !m_held.Keyboard, m_wanted.Pointer && !m_held.Pointer);
}

std::optional<std::string> InputKeeper::Attempted(const GrabResult& result)
{
    if (!m_running) return std::nullopt;
    const InputHold held = result.Held;
    // What the host held before stays held: it only tries what is missing.
    m_held = { m_held.Keyboard || held.Keyboard, m_held.Pointer || held.Pointer };
    m_ticksToAttempt = kRetryTicks;
    if (m_held.Covers(m_wanted)) {
        if (!m_failing) return std::nullopt;
        m_failing = false;
        return "mirvane: the screen saver now holds " + Named(m_wanted.Keyboard, m_wanted.Pointer);
    }
    // A hidden window leaves m_failing unchanged, so the first real failure after it is still
    // reported at once.
    if (result.WindowHidden || (m_failing && m_ticksToReminder > 0)) return std::nullopt;
    m_failing = true;
    m_ticksToReminder = kReminderTicks;
    return "mirvane: another program holds " + Missing() + "; the screen saver keeps trying to take it";
}

} // namespace mv
