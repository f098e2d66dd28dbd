// One configuration window per user: a second start claims, or finds the
// first one's window and brings it forward, waiting a bounded time for a
// first one that is still starting; the claim is a lock file that is taken
// only when it is the user's own plain file.
#include "saver/configuration_claim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace mv {
namespace {

using Claim = ConfigurationClaimServices::Claim;

// Answers each try from a script; the last answer repeats once the script
// runs out.
class ScriptedClaim : public ConfigurationClaimServices {
public:
    std::vector<Claim> claims;
    std::vector<bool> windowShown;
    std::vector<std::string> calls;
    int waitedMs = 0;

    Claim ClaimConfigurationWindow() override { return calls.push_back("claim"), Next(claims, m_claimsAsked); }
    std::string ClaimProblem() const override { return "no lock"; }
    bool RaiseConfigurationWindow() override { return calls.push_back("raise"), Next(windowShown, m_raisesAsked); }
    void Pause(int milliseconds) override { calls.push_back("pause"), waitedMs += milliseconds; }

private:
    template <typename T> static T Next(const std::vector<T>& script, size_t& asked)
    {
        const size_t at = std::min(asked++, script.size() - 1);
        return script[at];
    }
    size_t m_claimsAsked = 0;
    size_t m_raisesAsked = 0;
};

using Calls = std::vector<std::string>;

TEST(ConfigurationClaim, ClaimsRaisesOrGivesUp)
{
    const ClaimPatience patience { 4, 100 };
    struct Case {
        const char* what;
        std::vector<Claim> claims;
        std::vector<bool> windowShown;
        ConfigurationStart start;
        Calls calls;
    };
    const Case cases[] = {
        { "the first start takes the claim", { Claim::Taken }, { false }, ConfigurationStart::Run, { "claim" } },
        { "no claim can be made: run, saving nothing", { Claim::Unavailable }, { false }, ConfigurationStart::RunWithoutSaving,
            { "claim" } },
        { "held, the window is there", { Claim::HeldElsewhere }, { true }, ConfigurationStart::RaisedFirst,
            { "claim", "raise" } },
        { "held, the window comes on the third try", { Claim::HeldElsewhere }, { false, false, true },
            ConfigurationStart::RaisedFirst, { "claim", "raise", "pause", "claim", "raise", "pause", "claim", "raise" } },
        { "held, no window ever: gives up after the last try", { Claim::HeldElsewhere }, { false },
            ConfigurationStart::FirstNotFound,
            { "claim", "raise", "pause", "claim", "raise", "pause", "claim", "raise", "pause", "claim", "raise" } },
        // The holder was killed before it showed a window: the system let its
        // claim go, and this start runs.
        { "held, then the holder dies", { Claim::HeldElsewhere, Claim::HeldElsewhere, Claim::Taken }, { false },
            ConfigurationStart::Run, { "claim", "raise", "pause", "claim", "raise", "pause", "claim" } },
    };
    for (const Case& c : cases) {
        ScriptedClaim services;
        services.claims = c.claims;
        services.windowShown = c.windowShown;
        EXPECT_EQ(ClaimOrRaiseConfigurationWindow(services, patience), c.start) << c.what;
        EXPECT_EQ(services.calls, c.calls) << c.what;
    }
}

TEST(ConfigurationClaim, TheDefaultWaitIsBounded)
{
    // A first start that holds the claim and never shows a window costs the
    // second a few seconds, not forever, and not a blink that would miss a
    // first start still loading.
    ScriptedClaim services;
    services.claims = { Claim::HeldElsewhere };
    services.windowShown = { false };
    EXPECT_EQ(ClaimOrRaiseConfigurationWindow(services), ConfigurationStart::FirstNotFound);
    EXPECT_GE(services.waitedMs, 2000);
    EXPECT_LE(services.waitedMs, 10000);
}

// --- the lock file -------------------------------------------------------------

// Tells what a script says is there, and records what it is asked.
class FakeLockFile : public LockFileServices {
public:
    LockFileFacts facts;
    Lock lock = Lock::Taken;
    std::vector<std::string> calls;

    LockFileFacts OpenLockFile() override { return calls.push_back("open"), facts; }
    Lock LockOpenedFile() override { return calls.push_back("lock"), lock; }
    void CloseLockFile() override { calls.push_back("close"); }
    std::string LockFilePath() const override { return "/home/u/.config/mirvane/mirvane-configuration.lock"; }
};

TEST(ConfigurationLockFile, OnlyTheUsersOwnPlainFileIsLocked)
{
    using Kind = LockFileFacts::Kind;
    using Lock = LockFileServices::Lock;
    struct Case {
        const char* what;
        LockFileFacts facts;
        Lock lock;
        Claim claim;
        const char* why; // in the problem, for Unavailable
        Calls calls;
    };
    const Case cases[] = {
        { "the user's own file, free", { Kind::RegularFile, true, true }, Lock::Taken, Claim::Taken, "", { "open", "lock" } },
        { "the user's own file, held by another start", { Kind::RegularFile, true, true }, Lock::HeldElsewhere,
            Claim::HeldElsewhere, "", { "open", "lock", "close" } },
        { "a folder", { Kind::Folder, true, false }, Lock::Taken, Claim::Unavailable, "it is a folder", { "open" } },
        // A pipe opens at once without blocking: it is let go unlocked.
        { "a FIFO", { Kind::Pipe, true, true }, Lock::Taken, Claim::Unavailable, "it is a pipe", { "open", "close" } },
        { "a symbolic link", { Kind::Link, true, false }, Lock::Taken, Claim::Unavailable, "it is a symbolic link", { "open" } },
        { "a socket or a device", { Kind::Other, true, true }, Lock::Taken, Claim::Unavailable, "not a plain file",
            { "open", "close" } },
        // As "sudo -E mirvane" leaves it: the user cannot open it, while root
        // can, but must not write the user's settings through it either.
        { "another user's file, not opened", { Kind::RegularFile, false, false }, Lock::Taken, Claim::Unavailable,
            "it belongs to another user", { "open" } },
        { "another user's file, opened", { Kind::RegularFile, false, true }, Lock::Taken, Claim::Unavailable,
            "it belongs to another user", { "open", "close" } },
        { "the user's own file, not writable", { Kind::RegularFile, true, false }, Lock::Taken, Claim::Unavailable,
            "it cannot be opened for writing", { "open" } },
        { "none there, none can be made", { Kind::Missing, false, false }, Lock::Taken, Claim::Unavailable, "it cannot be made",
            { "open" } },
        { "no settings folder", { Kind::NoFolder, false, false }, Lock::Taken, Claim::Unavailable,
            "no settings folder can be made", { "open" } },
        { "a file system that does not lock", { Kind::RegularFile, true, true }, Lock::Failed, Claim::Unavailable,
            "it cannot be locked", { "open", "lock", "close" } },
    };
    for (const Case& c : cases) {
        FakeLockFile files;
        files.facts = c.facts;
        files.lock = c.lock;
        const LockFileClaim claim = ClaimLockFile(files);
        EXPECT_EQ(claim.Outcome, c.claim) << c.what;
        EXPECT_EQ(files.calls, c.calls) << c.what;
        if (c.claim != Claim::Unavailable) {
            EXPECT_EQ(claim.Problem, "") << c.what;
            continue;
        }
        // The user is told what is wrong, where, and that nothing is saved.
        EXPECT_NE(claim.Problem.find(c.why), std::string::npos) << c.what << ": " << claim.Problem;
        EXPECT_NE(claim.Problem.find(files.LockFilePath()), std::string::npos) << c.what << ": " << claim.Problem;
        EXPECT_NE(claim.Problem.find("saves nothing"), std::string::npos) << c.what << ": " << claim.Problem;
    }
}

} // namespace
} // namespace mv
