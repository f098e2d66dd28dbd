// Setting, changing and removing the saver's password.
#include "saver/password_change.h"

#include <gtest/gtest.h>

#include <optional>

namespace mv {
namespace {

// Keeps the password in memory and counts writes, so a test can tell a refused change from one
// that wrote the same password again.
class FakeStore : public PasswordStore {
public:
    std::optional<std::string> password;
    bool on = false;
    int writes = 0;

    // Takes both the switch and a password, so a store without a password is off whatever the
    // switch says.
    bool IsOn() override { return on && password; }
    bool HasPassword() override { return password.has_value(); }
    // With nothing stored no password matches, not even an empty one.
    bool Matches(const std::string& given) override { return password && *password == given; }
    void Store(const std::string& given) override { password = given, on = true, ++writes; }
    void Remove() override { password.reset(), on = false, ++writes; }
};

TEST(PasswordChangeTest, FirstPasswordNeedsNoOldOne)
{
    // The store starts empty, so the old password given below has nothing to be compared with and
    // must not stop the change.
    FakeStore store;
    EXPECT_EQ(ChangeSaverPassword(store, "ignored", "hunter22", "hunter22"), PasswordChange::Set);
    EXPECT_EQ(store.password, "hunter22");
    EXPECT_TRUE(store.IsOn());
}

TEST(PasswordChangeTest, ChangingNeedsTheOldPasswordAndAMatchingConfirmation)
{
    // The store holds "old" before each case, and after is what it must hold when the call
    // returns.
    struct Case {
        const char *old, *fresh, *confirm;
        PasswordChange result;
        const char* after;
    };
    const Case cases[] = {
        { "wrong", "new1", "new1", PasswordChange::WrongPassword, "old" },
        { "", "new1", "new1", PasswordChange::WrongPassword, "old" },
        { "old", "new1", "new2", PasswordChange::Mismatch, "old" },
        { "old", "new1", "", PasswordChange::Mismatch, "old" },
        { "old", "new1", "new1", PasswordChange::Set, "new1" },
    };
    for (const Case& c : cases) {
        FakeStore store;
        store.password = "old", store.on = true;
        EXPECT_EQ(ChangeSaverPassword(store, c.old, c.fresh, c.confirm), c.result) << c.old << "/" << c.fresh;
        EXPECT_EQ(store.password, c.after);
        // A refused change may not touch the store at all; a successful one writes once.
        EXPECT_EQ(store.writes, c.result == PasswordChange::Set ? 1 : 0);
    }
}

TEST(PasswordChangeTest, EmptyNewPasswordRemovesIt)
{
    FakeStore store;
    store.password = "old", store.on = true;
    // An empty new password only removes the stored one when the old password matches and the
    // confirmation is empty as well.
    EXPECT_EQ(ChangeSaverPassword(store, "old", "", ""), PasswordChange::Removed);
    EXPECT_FALSE(store.HasPassword());
    EXPECT_FALSE(store.IsOn());
}

// Each result tells the user what happened, in its own sentence.
TEST(PasswordChangeTest, EveryResultHasASentence)
{
    // The change dialog shows these same sentences as its notices, so new wording has to be
    // changed in that dialog's test too.
    const std::pair<PasswordChange, std::string> messages[] = {
        { PasswordChange::Set, "The saver's password has been set." },
        { PasswordChange::Removed, "The saver no longer asks for a password." },
        { PasswordChange::WrongPassword, "The old password is not correct." },
        { PasswordChange::Mismatch, "The new password and its confirmation do not match." },
    };
    for (const auto& [result, message] : messages) EXPECT_EQ(PasswordChangeMessage(result), message);
}

TEST(PasswordChangeTest, AHashIsVerifiableOnlyWhenTheLibrarysTrialHasItsForm)
{
    // The setting runs up to and including the last dollar; the 15 characters after it are the
    // hash.
    const std::string stored = "$y$j9T$saltsaltsalt$ABCdef0123./xyz";
    struct Case {
        const char* what;
        std::string stored, trial;
        bool verifiable;
    };
    // The trial's hash characters may differ from the stored ones, since only the form is
    // compared: an equal setting, an equal length and allowed characters. The shorter stored hash
    // has 14 characters against the trial's 15. Agreement alone is not enough either: the last
    // three rows have a matching stored and trial string, or one of the same form, and still fail
    // for lack of a hash or a leading dollar.
    const Case cases[] = {
        { "same setting and length", stored, "$y$j9T$saltsaltsalt$zzzzzzzzzzzzzzz", true },
        { "the library refused the setting", stored, "*0", false },
        { "no trial at all", stored, "", false },
        { "a shorter stored hash", "$y$j9T$saltsaltsalt$ABCdef0123./xy", "$y$j9T$saltsaltsalt$zzzzzzzzzzzzzzz", false },
        { "another setting came back", stored, "$y$j9T$saltsaltsalX$zzzzzzzzzzzzzzz", false },
        { "a character outside the alphabet", "$y$j9T$saltsaltsalt$ABCdef0123./xy!", "$y$j9T$saltsaltsalt$zzzzzzzzzzzzzzz",
            false },
        { "nothing after the setting", "$y$j9T$saltsaltsalt$", "$y$j9T$saltsaltsalt$", false },
        { "no dollar to start", "y$j9T$saltsaltsalt$ABCdef0123./xyz", "y$j9T$saltsaltsalt$zzzzzzzzzzzzzzz", false },
        { "a lone dollar", "$", "$", false },
    };
    for (const Case& c : cases) EXPECT_EQ(HashIsVerifiable(c.stored, c.trial), c.verifiable) << c.what;
}

} // namespace
} // namespace mv
