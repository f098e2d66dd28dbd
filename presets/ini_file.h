// The settings file as a plain text file: "[Section]" headers and key=value
// lines, readable and editable by hand and the same on every platform, so a
// section can be carried from one system to another.
#pragma once

#include "presets/profile_file.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// The file's text in memory. Parsing never fails: lines it does not
// understand are kept as they are and written back unchanged.
class IniDocument {
public:
    static IniDocument Parse(std::string_view text);
    std::string Serialize() const;

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::vector<std::string> Keys(std::string_view section) const;
    // Replaces the key's value, or adds the key at the end of its section,
    // adding the section at the end of the file when it is missing. Line
    // breaks in a value would split it into lines of their own, so they are
    // stored as spaces.
    void Set(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Line {
        std::string text;      // the line as read, for lines kept verbatim
        std::string section;   // for every line: the section it belongs to
        std::string key;       // empty unless this is a key=value line
        std::string value;
        bool isHeader = false;
    };

    const Line* Find(std::string_view section, std::string_view key) const;
    static std::string Render(const Line& line);

    std::vector<Line> m_lines;
};

// A settings file held in memory: what the file on disk is between reading
// and committing, and what tests and tools use where no disk is wanted.
class MemoryProfileFile : public ProfileFile {
public:
    explicit MemoryProfileFile(std::string_view text = {}) : m_document(IniDocument::Parse(text)) {}

    std::optional<std::string> ReadValue(const std::string& section, const std::string& key) override;
    std::vector<std::string> KeyNames(const std::string& section) override;
    void WriteValue(const std::string& section, const std::string& key, const std::string& value) override;
    // Takes in a value from elsewhere as if the file held it: it is read like
    // the others and written with them by the next save, but taking it in
    // alone changes nothing on disk.
    void Adopt(const std::string& section, const std::string& key, const std::string& value)
    {
        m_document.Set(section, key, value);
    }

    const IniDocument& Document() const { return m_document; }
    bool Changed() const { return m_changed; }

protected:
    void MarkCommitted() { m_changed = false; }

private:
    IniDocument m_document;
    bool m_changed = false;
};

// The settings file on disk. The whole file is read when the object is made;
// writes go to memory and Commit replaces the file in one step (a temporary
// file renamed over it), so a crash mid-save never leaves half a file.
class IniFile : public MemoryProfileFile {
public:
    explicit IniFile(std::filesystem::path path);

    void Commit() override;

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

// Who may read a file that is written anew.
enum class FileAccess {
    AsBefore,   // what the old file allowed; the user alone for a new file
    UserOnly,   // the user alone, whatever the old file allowed
};

// Writes text to path through a temporary file in the same folder that is
// then renamed over it. False when anything fails; the old file is then left
// as it was. Supplied by the platform layer; Windows has no such permissions
// and takes the folder's.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text, FileAccess access = FileAccess::AsBefore);

} // namespace mv
