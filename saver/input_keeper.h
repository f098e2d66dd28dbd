// Keeping the keyboard and the pointer for the saver: which to take, how
// often to try again while another program holds them, and what to tell the
// user meanwhile. The host only tries and reports what it holds.
//
// The rules:
//   - the saver keeps trying, every kRetryTicks frames, for as long as it
//     runs: a program that holds the keyboard at the start (an open menu, a
//     hostile client) must not leave the saver without it for good;
//   - while it cannot take them it says so on the error output: at the first
//     failure, then every kReminderTicks frames, and once more when it has
//     them at last;
//   - when it loses them (another program unmapped its window) it tries again
//     at once;
//   - an attempt that failed because its own window was off the screen blames
//     no other program: it says nothing and tries again.
#pragma once

#include <optional>
#include <string>

namespace mv {

// What of the keyboard and the pointer the program holds, or wants to hold.
struct InputHold {
    bool Keyboard = false;
    bool Pointer = false;

    bool operator==(const InputHold&) const = default;
    // Whether this holds everything that wanted asks for.
    bool Covers(const InputHold& wanted) const { return (Keyboard || !wanted.Keyboard) && (Pointer || !wanted.Pointer); }
};

// What an attempt to take them got: what the program holds now, and whether
// its window was off the screen, where nothing can be grabbed whoever holds
// what (another program that moved the window away; the host puts it back).
struct GrabResult {
    InputHold Held;
    bool WindowHidden = false;
};

class InputKeeper {
public:
    static constexpr int kRetryTicks = 3; // about 0.1 s at the frame rate
    static constexpr int kReminderTicks = 84 * kRetryTicks; // about 10 s

    // Starts keeping wanted; the first attempt is due at once.
    void Start(InputHold wanted);
    void Stop();
    // What is held was lost: the next attempt is due at once.
    void Lost();
    // A frame went by; true when an attempt is due now.
    bool Tick();
    bool Due() const { return m_running && !m_held.Covers(m_wanted) && m_ticksToAttempt <= 0; }

    InputHold Wanted() const { return m_wanted; }
    InputHold Held() const { return m_held; }

    // The outcome of an attempt: what the host holds now. Returns the line to
    // write on the error output, if one is due.
    std::optional<std::string> Attempted(const GrabResult& result);

private:
    std::string Missing() const;

    InputHold m_wanted;
    InputHold m_held;
    bool m_running = false;
    bool m_failing = false;
    int m_ticksToAttempt = 0;
    int m_ticksToReminder = 0;
};

} // namespace mv
