// The saver's password file (see password_file.h).
#include "platform/posix/password_file.h"

#include "common/int_text.h"
#include "common/mv_error.h"
#include "platform/posix/settings_directory.h"
#include "presets/ini_file.h"

#include <crypt.h>
#include <string.h>

#include <memory>

namespace mv::posix {

namespace {

constexpr const char* kSection = "Password";
constexpr const char* kUseKey = "ScreenSaveUsePassword";
constexpr const char* kHashKey = "Hash";
constexpr const char* kHashMethod = "$y$"; // yescrypt at libxcrypt's default cost

// Far more than the two lines the file holds: a link to a device or a huge
// file is refused instead of read without end.
constexpr size_t kMaxPasswordFileBytes = 64u << 10;

// The file as the saver reads and writes it: written anew as the user's
// alone, whatever mode an older copy had; one that exists but cannot be read
// (not a plain file, too large) counts as holding no password and is never
// written over.
IniFile OpenFile(const std::filesystem::path& path)
{
    return IniFile(path, FileAccess::UserOnly, kMaxPasswordFileBytes);
}

// A hash as crypt writes it and can check a password against; anything else
// (a hand-edited value, a damaged file) counts as none. The check costs one
// hash of an empty password.
bool LooksLikeHash(const std::string& hash)
{
    if (hash.size() <= 3 || hash[0] != '$' || hash.find_first_of(" \t\r\n") != std::string::npos) return false;
    auto data = std::make_unique<crypt_data>();
    const char* trial = crypt_rn("", hash.c_str(), data.get(), sizeof(crypt_data));
    const bool verifiable = trial && HashIsVerifiable(hash, trial);
    explicit_bzero(data.get(), sizeof(crypt_data));
    return verifiable;
}

bool EqualInConstantTime(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    unsigned char difference = 0;
    for (size_t i = 0; i < a.size(); ++i) difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

} // namespace

PasswordFile::PasswordFile(std::filesystem::path path)
    : m_path(std::move(path))
{
}

std::filesystem::path PasswordFile::DefaultPath()
{
    return SettingsFilePath("password");
}

std::string PasswordFile::StoredHash()
{
    IniFile file = OpenFile(m_path);
    std::string hash = file.ReadString(kSection, kHashKey, "");
    return LooksLikeHash(hash) ? hash : std::string();
}

bool PasswordFile::IsOn()
{
    IniFile file = OpenFile(m_path);
    const auto use = ParseInteger(file.ReadString(kSection, kUseKey, ""), HexPrefix::DollarOrZeroX);
    return use && *use != 0 && LooksLikeHash(file.ReadString(kSection, kHashKey, ""));
}

bool PasswordFile::HasPassword()
{
    return !StoredHash().empty();
}

bool PasswordFile::Matches(const std::string& password)
{
    const std::string hash = StoredHash();
    if (hash.empty()) return false;
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_rn(password.c_str(), hash.c_str(), data.get(), sizeof(crypt_data));
    const bool matches = result && result[0] != '*' && EqualInConstantTime(result, hash);
    explicit_bzero(data.get(), sizeof(crypt_data));
    return matches;
}

void PasswordFile::Store(const std::string& password)
{
    char setting[CRYPT_GENSALT_OUTPUT_SIZE];
    if (!crypt_gensalt_rn(kHashMethod, 0, nullptr, 0, setting, sizeof setting)) throw MvError("Unable to make a password hash");
    auto data = std::make_unique<crypt_data>();
    const char* result = crypt_rn(password.c_str(), setting, data.get(), sizeof(crypt_data));
    if (!result || result[0] == '*') {
        explicit_bzero(data.get(), sizeof(crypt_data));
        throw MvError("Unable to make a password hash");
    }
    const std::string hash = result;
    explicit_bzero(data.get(), sizeof(crypt_data));
    Write(true, hash);
}

void PasswordFile::Remove()
{
    Write(false, "");
}

// Keeps any other line of the file as it was.
void PasswordFile::Write(bool on, const std::string& hash)
{
    IniFile file = OpenFile(m_path);
    file.WriteString(kSection, kUseKey, on ? "1" : "0");
    file.WriteString(kSection, kHashKey, hash);
    file.Commit();
}

} // namespace mv::posix
