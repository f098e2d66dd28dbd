// The settings file as a plain text file: "[Section]" headers and key=value
// lines, readable and editable by hand and the same on every platform, so a
// section can be carried from one system to another.
#pragma once

#include "presets/profile_file.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace mv {

// The file's text in memory. Parsing never fails: lines it does not
// understand are kept as they are and written back unchanged. Every line a
// change does not touch is written back byte for byte (its blanks, quotes and
// line end); new lines take the line end of the file's first line, so a file
// with CRLF ends keeps them, and a file without a line yet takes the line
// end it was parsed with (the system's own for a new file). A UTF-8 byte-order mark at the start (as Notepad
// writes) is read past and written back.
//
// Each section's keys are indexed when the file is parsed, so reading a key
// or adding one costs the same in a file of a hundred thousand lines as in
// one of ten. A key written twice in a section reads as its first line, and
// a change goes to that line.
class IniDocument {
public:
    static IniDocument Parse(std::string_view text, std::string_view newLineEnd = "\n");
    std::string Serialize() const;

    std::optional<std::string> Get(std::string_view section, std::string_view key) const;
    std::vector<std::string> Keys(std::string_view section) const;
    // Replaces the key's value, or adds the key at the end of its section,
    // adding the section at the end of the file when it is missing. Line
    // breaks in a value would split it into lines of their own, so they are
    // stored as spaces. Setting the value a key already has leaves its line
    // as it was.
    void Set(std::string_view section, std::string_view key, std::string_view value);

private:
    struct Line {
        std::string text; // the line as read, without its line end
        std::string end; // "\n", "\r\n", or empty for a last line without one
        std::string section; // for every line: the section it belongs to
        std::string key; // empty unless this is a key=value line
        std::string value;
        bool isHeader = false;
        bool changed = false; // written as key=value instead of its text
        // Keys added since parsing that follow this line, in file order. A
        // key added in the middle of the file goes here, so that no line
        // moves and the index's places stay valid.
        std::vector<Line> added;
    };

    // Where a line is: m_lines[at], or its added line [after] when after
    // is not kNotAdded.
    static constexpr size_t kNotAdded = static_cast<size_t>(-1);
    struct Place {
        size_t at = 0;
        size_t after = kNotAdded;
    };

    // What a lookup or a new key needs of one section, under the section's
    // name in lower case (names match regardless of ASCII case).
    struct SectionIndex {
        std::unordered_map<std::string, Place> keys; // the first line of each key, by its name in lower case
        std::optional<Place> last; // the section's last header or key line: a new key goes after it
        bool hasHeader = false;
    };

    std::optional<Place> Find(std::string_view section, std::string_view key) const;
    Line& At(Place place);
    const Line& At(Place place) const;
    bool EndsTheFile(Place place) const;
    // Adds a line to the index: called for each line in file order, and for
    // a key added after the last line of its section.
    void Index(Place place);
    void Append(Line line);
    void AddAfter(Place place, Line line);
    static std::string Render(const Line& line);
    Line NewLine() const;
    std::string CompleteLineEnd(const std::string& end) const;

    std::vector<Line> m_lines;
    std::unordered_map<std::string, SectionIndex> m_sections;
    bool m_byteOrderMark = false;
    std::string m_lineEnd = "\n";
};

// A settings file held in memory: what the file on disk is between reading
// and committing, and what tests and tools use where no disk is wanted.
class MemoryProfileFile : public ProfileFile {
public:
    explicit MemoryProfileFile(std::string_view text = {})
        : m_document(IniDocument::Parse(text))
    {
    }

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
    void Reset(IniDocument document) { m_document = std::move(document); }

private:
    IniDocument m_document;
    bool m_changed = false;
};

// Who may read a file that is written anew.
enum class FileAccess {
    AsBefore, // what the old file allowed; the user alone for a new file
    UserOnly, // the user alone, whatever the old file allowed
};

// The largest settings file read: far above what 1024 presets and any other
// sections take, far below what would hurt to hold in memory.
constexpr size_t kMaxSettingsFileBytes = 16u << 20;

// The settings file on disk. The whole file is read when the object is made;
// writes go to memory and Commit replaces the file in one step (a temporary
// file renamed over it), so a crash mid-save never leaves half a file.
//
// A file that exists but cannot be read (no permission, a read error, not a
// regular file, too large) reads as empty and is never written: whatever it
// holds is the user's, and a save would replace it with a list that lacks
// it. An empty path means there is no folder for the file at all; it too
// reads as empty and refuses every save.
class IniFile : public MemoryProfileFile {
public:
    explicit IniFile(
        std::filesystem::path path, FileAccess access = FileAccess::AsBefore, size_t maxBytes = kMaxSettingsFileBytes);

    // Raises ReadProblem() instead of writing when there is one.
    void Commit() override;
    std::optional<std::string> ReadProblem() const override { return m_readProblem; }

    const std::filesystem::path& Path() const { return m_path; }

private:
    std::filesystem::path m_path;
    FileAccess m_access;
    std::optional<std::string> m_readProblem;
};

// Said when no folder for the settings is known.
inline constexpr const char* kNoSettingsFolderMessage
    = "Mirvane cannot find your home folder, so it has nowhere to keep its settings: nothing is read or saved.";

// What reading a whole file found.
struct FileContents {
    enum class Result {
        Read, // text holds the file
        Missing, // no such file (nor folder): nothing to keep
        Unreadable, // it exists, but opening or reading it failed
        NotRegular, // a folder, FIFO, device or socket
        TooLarge, // longer than the bound asked for
    };
    Result status = Result::Missing;
    std::string text;
};

// Reads path whole, following symbolic links. Never blocks on what is not a
// plain file (a FIFO without a writer, a device): such files are refused
// unread. Supplied by the platform layer.
FileContents ReadRegularFile(const std::filesystem::path& path, size_t maxBytes);

// Whether text is well-formed UTF-8.
bool IsUtf8(std::string_view text);

// Text read from a file that is not UTF-8, as UTF-8: on Windows it is taken
// as the system's ANSI code page (what older versions wrote); elsewhere it
// is kept as it is. Supplied by the platform layer.
std::string LegacyTextAsUtf8(std::string_view text);

// The line end of a settings file written anew: "\r\n" on Windows, where
// Notepad before Windows 10 1809 shows a file of bare LFs as one line, and
// "\n" elsewhere. Supplied by the platform layer.
std::string_view NewFileLineEnd();

// Writes text to path through a temporary file in the same folder that is
// then renamed over it. False when anything fails; the old file is then left
// as it was. A symbolic link is followed: its target is replaced, through a
// temporary file in the target's folder, and the link stays. A file that
// nobody may write (read-only) is refused. Temporary files left by a save
// that was killed part-way are removed. Supplied by the platform layer;
// Windows has no such permissions and takes the folder's.
bool WriteFileAtomically(const std::filesystem::path& path, std::string_view text, FileAccess access = FileAccess::AsBefore);

} // namespace mv
