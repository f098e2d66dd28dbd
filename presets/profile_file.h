// The profile-file service behind the settings file: one section of
// key=value lines. Each platform supplies the real one (a text file on Linux,
// the system's profile calls on Windows); the preset code uses only this.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// Values are read back as at most their first 1023 characters: the size the
// settings file was always read with.
constexpr size_t kMaxProfileValueLength = 1023;

// A value as one line of the file: line breaks (and zero bytes) would split
// or cut it, so they are stored as spaces.
std::string OneLine(std::string_view value);

class ProfileFile {
public:
    virtual ~ProfileFile() = default;

    // The value of key, cut to kMaxProfileValueLength, or nothing when the
    // key is missing. Section and key names match regardless of case.
    virtual std::optional<std::string> ReadValue(const std::string& section, const std::string& key) = 0;

    // The names of the keys that exist in section, in file order.
    virtual std::vector<std::string> KeyNames(const std::string& section) = 0;

    // Writes or replaces one value; raises "Unable to write to <name>" when
    // the file cannot be written.
    virtual void WriteValue(const std::string& section, const std::string& key, const std::string& value) = 0;

    // Makes every write so far durable. Files that write through do nothing.
    virtual void Commit() { }

    // Why the file on disk could not be read, when it exists but could not
    // be: it is then never written over, and Commit raises this text.
    virtual std::optional<std::string> ReadProblem() const { return std::nullopt; }

    // ReadValue's value when it is an integer (leading spaces, sign, decimal
    // digits, or $/0x hex), otherwise fallback.
    int32_t ReadInteger(const std::string& section, const std::string& key, int32_t fallback);
    std::string ReadString(const std::string& section, const std::string& key, const std::string& fallback);
    void WriteInteger(const std::string& section, const std::string& key, int32_t value);
    void WriteString(const std::string& section, const std::string& key, const std::string& value);
};

} // namespace mv
