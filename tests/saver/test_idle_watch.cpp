// The idle watcher's command line and its decisions over sequences of
// events from the desktop.
#include "common/mv_error.h"
#include "saver/idle_watch.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

// The first argument alone decides whether this is an idle request: { "/s", "--idle" } gives
// nullopt, while { "--idle", "300", "/s" } is a request and throws over what follows the value. A
// request either yields its seconds or throws an MvError, whose text is compared whole.
TEST(IdleCommandLine, ReadsTheSecondsOrSaysWhatIsWrong)
{
    struct Good {
        std::vector<std::string> args;
        std::optional<int> seconds;
    };
    // 1 and 86400 are the accepted ends of the range; the bad table has 0 and 86401, one step
    // outside. A blank before the number is accepted, a letter after it is not, and the option's
    // case matters.
    const Good good[] = {
        { { "--idle", "300" }, 300 },
        { { "-idle", "1" }, 1 },
        { { "--idle", "86400" }, 86400 },
        { { "--idle", " 5" }, 5 },
        // Not the idle watcher: the other modes keep their meaning.
        { {}, std::nullopt },
        { { "/s" }, std::nullopt },
        { { "--IDLE", "5" }, std::nullopt },
        { { "-i" }, std::nullopt },
        { { "/s", "--idle" }, std::nullopt },
    };
    // The empty command line has no args[0] to print, hence the check before it.
    for (const Good& c : good) EXPECT_EQ(ReadIdleRequest(c.args), c.seconds) << (c.args.empty() ? "(none)" : c.args[0]);

    struct Bad {
        std::vector<std::string> args;
        std::string message;
    };
    // The message repeats the option as it was typed, so "-idle" with "-5" is reported as "-idle".
    // The eleven-digit value does not fit a 32-bit int and must still end in the range message.
    const Bad bad[] = {
        { { "--idle" }, "Option --idle needs a value" },
        { { "--idle", "0" }, "--idle takes the idle time in seconds, from 1 to 86400, not '0'" },
        { { "-idle", "-5" }, "-idle takes the idle time in seconds, from 1 to 86400, not '-5'" },
        { { "--idle", "86401" }, "--idle takes the idle time in seconds, from 1 to 86400, not '86401'" },
        { { "--idle", "5m" }, "--idle takes the idle time in seconds, from 1 to 86400, not '5m'" },
        { { "--idle", "" }, "--idle takes the idle time in seconds, from 1 to 86400, not ''" },
        { { "--idle", "99999999999" }, "--idle takes the idle time in seconds, from 1 to 86400, not '99999999999'" },
        { { "--idle", "300", "/s" }, "Unknown option: /s" },
    };
    for (const Bad& c : bad) {
        try {
            ReadIdleRequest(c.args);
            // Reached only when the call returned without throwing. The failure is recorded and
            // the loop goes on, so the other rows are still checked.
            ADD_FAILURE() << c.message << ": accepted";
        } catch (const MvError& error) {
            EXPECT_EQ(std::string(error.what()), c.message);
        }
    }
}

// One step of a sequence: the event, what the session's inhibitors say at
// that moment, and the action the watcher must take.
struct Step {
    IdleEvent event;
    // Has an effect only if the watcher asks. In { Idle, true, Lock } the lock settles the answer
    // first, so the result is not Held.
    bool inhibited;
    IdleAction action;
};

constexpr IdleEvent Idle = IdleEvent::Idle;
constexpr IdleEvent Active = IdleEvent::Active;
constexpr IdleEvent Locked = IdleEvent::Locked;
constexpr IdleEvent Unlocked = IdleEvent::Unlocked;
constexpr IdleEvent Ended = IdleEvent::SaverEnded;
constexpr IdleAction None = IdleAction::Nothing;
constexpr IdleAction Start = IdleAction::StartSaver;
constexpr IdleAction Stop = IdleAction::StopSaver;
constexpr IdleAction Held = IdleAction::NotWhileInhibited;
constexpr IdleAction Lock = IdleAction::NotOverLock;

TEST(IdleWatch, SequencesOfEvents)
{
    struct Sequence {
        const char* name;
        std::vector<Step> steps;
    };
    // Between events the watcher must remember whether a saver runs and whether the session is
    // locked. Idle, Locked, Locked gives Start, Stop, Nothing: the stop is requested once, even
    // though the saver's end is reported only later.
    const Sequence sequences[] = {
        { "idle starts the saver; input ends it by the saver's own rules, then the next idle starts it again",
            { { Idle, false, Start }, { Active, false, None }, { Ended, false, None }, { Idle, false, Start } } },
        { "a saver that crashed is started again at the next idle period",
            { { Idle, false, Start }, { Ended, false, None }, { Active, false, None }, { Idle, false, Start } } },
        { "a second idle period while the saver still runs starts no second saver",
            { { Idle, false, Start }, { Active, false, None }, { Idle, false, None }, { Ended, false, None },
                { Idle, false, Start } } },
        { "an inhibitor held at the idle time keeps the saver off; released, the next idle starts it",
            { { Idle, true, Held }, { Active, false, None }, { Idle, false, Start } } },
        { "the lock ends the running saver once, and no saver starts over the lock",
            { { Idle, false, Start }, { Locked, false, Stop }, { Locked, false, None }, { Ended, false, None },
                { Idle, false, Lock }, { Active, false, None }, { Idle, true, Lock } } },
        { "after the unlock the next idle period starts the saver",
            { { Locked, false, None }, { Idle, false, Lock }, { Unlocked, false, None }, { Active, false, None },
                { Idle, false, Start } } },
        { "a lock while no saver runs stops nothing",
            { { Locked, false, None }, { Unlocked, false, None }, { Idle, false, Start } } },
        { "a saver that ends before the lock is not stopped, and a new one after the unlock can be stopped again",
            { { Idle, false, Start }, { Ended, false, None }, { Locked, false, None }, { Unlocked, false, None },
                { Idle, false, Start }, { Locked, false, Stop } } },
        { "an early end report or activity alone starts nothing",
            { { Ended, false, None }, { Active, false, None }, { Unlocked, false, None } } },
    };
    for (const Sequence& sequence : sequences) {
        // A new watcher for each sequence, because state carries over from step to step. The first
        // sequence ends with a saver started, which would spoil the second.
        IdleWatch watch;
        for (size_t i = 0; i < sequence.steps.size(); ++i) {
            const Step& step = sequence.steps[i];
            // The answer is passed as a callable, so the watcher chooses whether to ask. A wrong
            // step can upset the ones after it, so read the first failure of a sequence first.
            EXPECT_EQ(watch.Handle(step.event, [&] { return step.inhibited; }), step.action) << sequence.name << ", step " << i;
        }
    }
}

TEST(IdleWatch, AsksForInhibitorsOnlyWhenTheSaverWouldStart)
{
    // The question costs a round trip to the session manager: it is asked
    // when an idle period would otherwise start the saver, and not otherwise.
    IdleWatch watch;
    int asked = 0;
    const auto inhibited = [&] {
        ++asked;
        return false;
    };
    EXPECT_EQ(watch.Handle(IdleEvent::Active, inhibited), IdleAction::Nothing);
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(watch.Handle(IdleEvent::Idle, inhibited), IdleAction::StartSaver);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(watch.Handle(IdleEvent::Idle, inhibited), IdleAction::Nothing); // still running
    // The saver ends before the lock, so the lock is the only reason left to refuse the next Idle.
    // A saver still running would have given Nothing, as above.
    watch.Handle(IdleEvent::SaverEnded);
    watch.Handle(IdleEvent::Locked);
    EXPECT_EQ(watch.Handle(IdleEvent::Idle, inhibited), IdleAction::NotOverLock);
    // Covers both refused Idle events, the one during the running saver and the one over the lock:
    // neither asked.
    EXPECT_EQ(asked, 1);
    // Without a way to ask (no session manager), nothing inhibits.
    watch.Handle(IdleEvent::Unlocked);
    EXPECT_EQ(watch.Handle(IdleEvent::Idle), IdleAction::StartSaver);
}

} // namespace
} // namespace mv
