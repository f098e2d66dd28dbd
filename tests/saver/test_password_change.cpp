// Setting, changing and removing the saver's password.
#include "saver/password_change.h"

#include <gtest/gtest.h>

#include <optional>

namespace mv {
namespace {

class FakeStore : public PasswordStore {
public:
    std::optional<std::string> password;
    bool on = false;
    int writes = 0;

    bool IsOn() override { return on && password; }
    bool HasPassword() override { return password.has_value(); }
    bool Matches(const std::string& given) override { return password && *password == given; }
    void Store(const std::string& given) override { password = given, on = true, ++writes; }
    void Remove() override { password.reset(), on = false, ++writes; }
};

TEST(PasswordChangeTest, FirstPasswordNeedsNoOldOne)
{
    FakeStore store;
    EXPECT_EQ(ChangeSaverPassword(store, "ignored", "hunter22", "hunter22"), PasswordChange::Set);
    EXPECT_EQ(store.password, "hunter22");
    EXPECT_TRUE(store.IsOn());
}

TEST(PasswordChangeTest, ChangingNeedsTheOldPasswordAndAMatchingConfirmation)
{
    struct Case {
        const char *old, *fresh, *confirm;
        PasswordChange result;
        const char* after;
    };
    const Case cases[] = {
        {"wrong", "new1", "new1", PasswordChange::WrongPassword, "old"},
        {"", "new1", "new1", PasswordChange::WrongPassword, "old"},
        {"old", "new1", "new2", PasswordChange::Mismatch, "old"},
        {"old", "new1", "", PasswordChange::Mismatch, "old"},
        {"old", "new1", "new1", PasswordChange::Set, "new1"},
    };
    for (const Case& c : cases) {
        FakeStore store;
        store.password = "old", store.on = true;
        EXPECT_EQ(ChangeSaverPassword(store, c.old, c.fresh, c.confirm), c.result) << c.old << "/" << c.fresh;
        EXPECT_EQ(store.password, c.after);
        EXPECT_EQ(store.writes, c.result == PasswordChange::Set ? 1 : 0);
    }
}

TEST(PasswordChangeTest, EmptyNewPasswordRemovesIt)
{
    FakeStore store;
    store.password = "old", store.on = true;
    EXPECT_EQ(ChangeSaverPassword(store, "old", "", ""), PasswordChange::Removed);
    EXPECT_FALSE(store.HasPassword());
    EXPECT_FALSE(store.IsOn());
}

TEST(PasswordChangeTest, EveryResultHasASentence)
{
    for (auto result : {PasswordChange::Set, PasswordChange::Removed, PasswordChange::WrongPassword, PasswordChange::Mismatch})
        EXPECT_NE(std::string(PasswordChangeMessage(result)), "");
}

} // namespace
} // namespace mv
