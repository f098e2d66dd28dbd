#include "platform/win32/profile_file_win32.h"

#include "common/mv_error.h"

#include <windows.h>

namespace mv::win32 {

namespace {

// Never part of a value read from a file of lines, so it tells a missing key
// from an empty value.
constexpr const char* kMissingMarker = "\n";

// GetPrivateProfileString reports a buffer too small for the key list by
// returning its size less two; the buffer then grows until the list fits.
constexpr DWORD kFirstKeyListSize = 4096;
constexpr DWORD kLargestKeyListSize = 64u << 20;

} // namespace

PrivateProfileFile::PrivateProfileFile(std::string fileName) : m_fileName(std::move(fileName)) {}

std::optional<std::string> PrivateProfileFile::ReadValue(const std::string& section, const std::string& key)
{
    char buffer[kMaxProfileValueLength + 1] = {};
    const DWORD length = GetPrivateProfileStringA(section.c_str(), key.c_str(), kMissingMarker, buffer, sizeof buffer,
                                                  m_fileName.c_str());
    std::string value(buffer, length);
    if (value == kMissingMarker) return std::nullopt;
    return value;
}

std::vector<std::string> PrivateProfileFile::KeyNames(const std::string& section)
{
    std::vector<char> buffer(kFirstKeyListSize);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD used = GetPrivateProfileStringA(section.c_str(), nullptr, "", buffer.data(), size, m_fileName.c_str());
        if (used + 2 < size || size >= kLargestKeyListSize) return SplitZeroSeparated(buffer.data(), used);
        buffer.assign(buffer.size() * 4, '\0');
    }
}

void PrivateProfileFile::WriteValue(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string line = OneLine(value);
    if (!WritePrivateProfileStringA(section.c_str(), key.c_str(), line.c_str(), m_fileName.c_str()))
        throw WriteError(ProfileDisplayName(m_fileName));
}

void PrivateProfileFile::Commit()
{
    WritePrivateProfileStringA(nullptr, nullptr, nullptr, m_fileName.c_str());
}

std::string ProfileDisplayName(const std::string& fileName)
{
    const size_t slash = fileName.find_last_of("\\/");
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

std::vector<std::string> SplitZeroSeparated(const char* buffer, size_t used)
{
    std::vector<std::string> names;
    size_t start = 0;
    for (size_t i = 0; i < used; ++i) {
        if (buffer[i] != '\0') continue;
        if (i > start) names.emplace_back(buffer + start, i - start);
        start = i + 1;
    }
    if (start < used) names.emplace_back(buffer + start, used - start);
    return names;
}

} // namespace mv::win32
