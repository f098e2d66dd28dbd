// The settings file through the system's profile calls
// (GetPrivateProfileStringW / WritePrivateProfileStringW), which read a file
// that older versions wrote in the ANSI code page as that code page; names,
// keys and values are UTF-8 here. A bare file name such as "control.ini"
// lives in the Windows directory; tests pass a full path.
#pragma once

#include "presets/profile_file.h"

#include <string>
#include <vector>

namespace mv::win32 {

class PrivateProfileFile : public ProfileFile {
public:
    explicit PrivateProfileFile(std::string fileName);

    std::optional<std::string> ReadValue(const std::string& section, const std::string& key) override;
    // Asks the system for the section's key list in one call (a null key
    // name), so a section of a few keys is read in a few calls whatever
    // count the file claims.
    std::vector<std::string> KeyNames(const std::string& section) override;
    void WriteValue(const std::string& section, const std::string& key, const std::string& value) override;
    // The system caches profile files; this writes its cache out.
    void Commit() override;

private:
    std::string m_fileName;
};

// The text that names the file in "Unable to write to <name>": the name
// without its folder.
std::string ProfileDisplayName(const std::string& fileName);

// A key list as the system returns it: names ended by a zero each, the list
// ended by one more zero. used is the count of characters the call reported.
std::vector<std::string> SplitZeroSeparated(const char* buffer, size_t used);

} // namespace mv::win32
