// One configuration window per user: a second start claims, or finds the
// first one's window and brings it forward, waiting a bounded time for a
// first one that is still starting.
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
        { "no claim can be made: run without", { Claim::Unavailable }, { false }, ConfigurationStart::Run, { "claim" } },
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

} // namespace
} // namespace mv
