#include "platform/win32/profile_file_win32.h"

#include "common/mv_error.h"
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace mv::win32 {

namespace {

// Never part of a value read from a file of lines, so it tells a missing key
// from an empty value.
constexpr const wchar_t* kMissingMarker = L"\n";

// GetPrivateProfileString reports a buffer too small for the key list by
// returning its size less two; the buffer then grows until the list fits.
constexpr DWORD kFirstKeyListSize = 4096;
constexpr DWORD kLargestKeyListSize = 64u << 20;

} // namespace

PrivateProfileFile::PrivateProfileFile(std::string fileName)
    : m_fileName(std::move(fileName))
{
}

std::optional<std::string> PrivateProfileFile::ReadValue(const std::string& section, const std::string& key)
{
    wchar_t buffer[kMaxProfileValueLength + 1] = {};
    const DWORD length = GetPrivateProfileStringW(Utf16(section).c_str(), Utf16(key).c_str(), kMissingMarker, buffer,
        kMaxProfileValueLength + 1, Utf16(m_fileName).c_str());
    const std::wstring_view value(buffer, length);
    if (value == kMissingMarker) return std::nullopt;
    // As many bytes as any settings file gives, cut before a character.
    std::string text = Utf8(value);
    if (text.size() > kMaxProfileValueLength) {
        size_t end = kMaxProfileValueLength;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
        text.resize(end);
    }
    return text;
}

std::vector<std::string> PrivateProfileFile::KeyNames(const std::string& section)
{
    const std::wstring wideSection = Utf16(section), wideFile = Utf16(m_fileName);
    std::vector<wchar_t> buffer(kFirstKeyListSize);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD used = GetPrivateProfileStringW(wideSection.c_str(), nullptr, L"", buffer.data(), size, wideFile.c_str());
        if (used + 2 < size || size >= kLargestKeyListSize) {
            const std::string names = Utf8(std::wstring_view(buffer.data(), used)); // the zeros stay
            return SplitZeroSeparated(names.data(), names.size());
        }
        buffer.assign(buffer.size() * 4, L'\0');
    }
}

void PrivateProfileFile::WriteValue(const std::string& section, const std::string& key, const std::string& value)
{
    const std::string line = OneLine(value);
    if (!WritePrivateProfileStringW(Utf16(section).c_str(), Utf16(key).c_str(), Utf16(line).c_str(), Utf16(m_fileName).c_str()))
        throw WriteError(ProfileDisplayName(m_fileName));
}

void PrivateProfileFile::Commit()
{
    WritePrivateProfileStringW(nullptr, nullptr, nullptr, Utf16(m_fileName).c_str());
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
