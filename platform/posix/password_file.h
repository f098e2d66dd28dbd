// The saver's password on Linux: a salted yescrypt hash (libxcrypt) in the
// file "password" of the settings folder, readable by the user alone.
//
//   [Password]
//   ScreenSaveUsePassword=1
//   Hash=$y$...
//
// The password itself is never written, logged or shown.
#pragma once

#include "saver/password_change.h"

#include <filesystem>
#include <string>

namespace mv::posix {

class PasswordFile : public PasswordStore {
public:
    explicit PasswordFile(std::filesystem::path path);

    // The file in DefaultSettingsDirectory().
    static std::filesystem::path DefaultPath();

    bool IsOn() override;
    bool HasPassword() override;
    bool Matches(const std::string& password) override;
    void Store(const std::string& password) override;
    void Remove() override;

private:
    std::string StoredHash();
    void Write(bool on, const std::string& hash);

    std::filesystem::path m_path;
};

} // namespace mv::posix
