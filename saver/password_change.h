// The saver's own password: what setting, changing and removing it means,
// apart from where it is kept and how the dialogs look.
#pragma once

#include <string>
#include <string_view>

namespace mv {

// Where the password lives. The platform keeps only a salted slow hash of it,
// in a place that the user alone can read.
class PasswordStore {
public:
    virtual ~PasswordStore() = default;

    // Whether the saver asks for the password; off when the setting is
    // missing or unreadable, or when no password is stored.
    virtual bool IsOn() = 0;
    // Whether a password is stored at all (the change dialog then asks for it).
    virtual bool HasPassword() = 0;
    virtual bool Matches(const std::string& password) = 0;
    // Stores the password and switches it on. Raises MvError on failure.
    virtual void Store(const std::string& password) = 0;
    // Forgets the password and switches it off. Raises MvError on failure.
    virtual void Remove() = 0;
};

enum class PasswordChange {
    Set, // a new password is stored and on
    Removed, // no password any more
    WrongPassword, // the old password was not given correctly
    Mismatch, // the new password and its confirmation differ
};

// Applies the change dialog's three fields: the old password (ignored when
// none is stored), the new one and its confirmation. An empty new password
// removes the password. Nothing changes unless the result is Set or Removed.
PasswordChange ChangeSaverPassword(
    PasswordStore& store, const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation);

// The sentence the dialog shows for a result.
const char* PasswordChangeMessage(PasswordChange result);

// Whether a stored hash is one the hash library can check a password
// against: trial, the library's hash of any password with stored as its
// setting, must have stored's method, parameters and salt (all up to the last
// '$') and as many characters, and stored's own hash must be written in the
// library's alphabet. A hash that fails can match no password: a damaged file,
// which counts as no password at all rather than as a lock nobody can open.
bool HashIsVerifiable(std::string_view stored, std::string_view trial);

// Overwrites a string that held a password before it is freed or reused; the
// string keeps its room, so text typed into it later lands in the same place.
void WipeSecret(std::string& secret);

} // namespace mv
