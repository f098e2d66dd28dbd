// The saver's own password (see password_change.h).
#include "saver/password_change.h"

namespace mv {

PasswordChange ChangeSaverPassword(PasswordStore& store, const std::string& oldPassword,
                                   const std::string& newPassword, const std::string& confirmation)
{
    if (store.HasPassword() && !store.Matches(oldPassword)) return PasswordChange::WrongPassword;
    if (newPassword != confirmation) return PasswordChange::Mismatch;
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

void WipeSecret(std::string& secret)
{
    // Through a volatile pointer, so that the compiler cannot drop the stores
    // to memory that is about to be freed.
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i) bytes[i] = 0;
    secret.clear();
}

} // namespace mv
