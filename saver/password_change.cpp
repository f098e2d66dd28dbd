// The saver's own password (see password_change.h).
#include "saver/password_change.h"

namespace mv {

// The old password is tested before the confirmation, so when both are wrong the caller gets
// WrongPassword. Both tests return before Store or Remove is reached.
PasswordChange ChangeSaverPassword(
    PasswordStore& store, const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation)
{
    if (store.HasPassword() && !store.Matches(oldPassword)) return PasswordChange::WrongPassword;
    if (newPassword != confirmation) return PasswordChange::Mismatch;
    // It equals its confirmation by now, so both fields were left empty.
    if (newPassword.empty()) {
        store.Remove();
        return PasswordChange::Removed;
    }
    store.Store(newPassword);
    return PasswordChange::Set;
}

const char* PasswordChangeMessage(PasswordChange result)
{
    switch (result) {
    case PasswordChange::Set:
        return "The saver's password has been set.";
    case PasswordChange::Removed:
        return "The saver no longer asks for a password.";
    case PasswordChange::WrongPassword:
        return "The old password is not correct.";
    case PasswordChange::Mismatch:
        return "The new password and its confirmation do not match.";
    }
    return "";
}

bool HashIsVerifiable(std::string_view stored, std::string_view trial)
{
    // For "$6$salt$abc" the last '$' is at 7: the first 8 characters must equal trial's, and "abc"
    // is the hash to check. A lone '$' at 0 leaves no setting and fails.
    const size_t settingEnd = stored.rfind('$');
    if (stored.empty() || stored.front() != '$' || settingEnd == 0 || settingEnd == std::string_view::npos) return false;
    if (trial.empty() || trial.front() == '*' || trial.size() != stored.size()) return false;
    if (trial.substr(0, settingEnd + 1) != stored.substr(0, settingEnd + 1)) return false;
    const std::string_view hash = stored.substr(settingEnd + 1);
    constexpr std::string_view kAlphabet = "./0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The emptiness test is needed because find_first_not_of also returns npos for an empty
    // string, as when stored ends with '$'.
    return !hash.empty() && hash.find_first_not_of(kAlphabet) == std::string_view::npos;
}

void WipeSecret(std::string& secret)
{
    // Through a volatile pointer, so that the compiler cannot drop the stores
    // to memory that is about to be freed.
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    // Must come after the loop, which takes its bound from size().
    secret.clear();
}

} // namespace mv
