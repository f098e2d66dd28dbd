#include "presets/ini_file.h"

#include "common/mv_error.h"

#include <algorithm>
#include <cstdlib>

namespace mv {

namespace {

// How many of text's first limit bytes end on a character boundary: a
// UTF-8 character that does not fit whole is left out rather than cut. At
// most three bytes are given back, so text that is not UTF-8 is cut at the
// limit all the same.
size_t WholeCharactersWithin(std::string_view text, size_t limit)
{
    if (text.size() <= limit) return text.size();
    size_t end = limit;
    while (end > 0 && limit - end < 3 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80 ? limit : end;
}

char LowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return LowerAscii(x) == LowerAscii(y); });
}

// A name as the index holds it: two names are the same section or key when
// they read the same in lower case.
std::string IndexName(std::string_view name)
{
    std::string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), LowerAscii);
    return folded;
}

std::string_view Trim(std::string_view text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const size_t last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// A value wrapped in one pair of matching quotes reads without them.
std::string_view Unquote(std::string_view value)
{
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        return value.substr(1, value.size() - 2);
    return value;
}

} // namespace

std::string OneLine(std::string_view value)
{
    std::string text(value);
    std::replace_if(
        text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return text;
}

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

IniDocument IniDocument::Parse(std::string_view text, std::string_view newLineEnd)
{
    IniDocument doc;
    doc.m_lineEnd = std::string(newLineEnd);
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark) {
        doc.m_byteOrderMark = true;
        text.remove_prefix(kByteOrderMark.size());
    }
    doc.m_lines.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), '\n')) + 1);
    std::string section;
    bool first = true;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);

        Line line;
        if (end != std::string_view::npos) line.end = "\n";
        if (!raw.empty() && raw.back() == '\r') {
            raw.remove_suffix(1);
            line.end = "\r" + line.end;
        }
        if (first && end != std::string_view::npos) doc.m_lineEnd = line.end;
        first = false;
        line.text = std::string(raw);
        const std::string_view trimmed = Trim(raw);
        const size_t equals = raw.find('=');
        if (!trimmed.empty() && trimmed.front() == '[' && trimmed.find(']') != std::string_view::npos) {
            section = std::string(Trim(trimmed.substr(1, trimmed.find(']') - 1)));
            line.isHeader = true;
        } else if (equals != std::string_view::npos && !trimmed.empty() && trimmed.front() != ';') {
            line.key = std::string(Trim(raw.substr(0, equals)));
            line.value = std::string(Unquote(Trim(raw.substr(equals + 1))));
        }
        line.section = section;
        doc.Append(std::move(line));
    }
    return doc;
}

IniDocument::Line& IniDocument::At(Place place)
{
    Line& line = m_lines[place.at];
    return place.after == kNotAdded ? line : line.added[place.after];
}

const IniDocument::Line& IniDocument::At(Place place) const
{
    const Line& line = m_lines[place.at];
    return place.after == kNotAdded ? line : line.added[place.after];
}

bool IniDocument::EndsTheFile(Place place) const
{
    if (place.at + 1 != m_lines.size()) return false;
    const size_t added = m_lines.back().added.size();
    return place.after == kNotAdded ? added == 0 : place.after + 1 == added;
}

void IniDocument::Index(Place place)
{
    const Line& line = At(place);
    if (!line.isHeader && line.key.empty()) return;
    SectionIndex& section = m_sections[IndexName(line.section)];
    section.last = place;
    if (line.isHeader)
        section.hasHeader = true;
    else
        section.keys.try_emplace(IndexName(line.key), place); // a later duplicate leaves the first in place
}

void IniDocument::Append(Line line)
{
    m_lines.push_back(std::move(line));
    Index({ m_lines.size() - 1, kNotAdded });
}

// The new line goes right after place. Every line the index holds among the
// added ones became its section's last when it was added, and a new key goes
// after its section's last line: so the added lines it passes can only be
// lines without a key name, which the index does not hold.
void IniDocument::AddAfter(Place place, Line line)
{
    std::vector<Line>& added = m_lines[place.at].added;
    const size_t after = place.after == kNotAdded ? 0 : place.after + 1;
    added.insert(added.begin() + static_cast<std::ptrdiff_t>(after), std::move(line));
    Index({ place.at, after });
}

std::string IniDocument::Render(const Line& line)
{
    if (!line.changed) return line.text;
    return line.key + "=" + line.value;
}

std::string IniDocument::Serialize() const
{
    std::string text;
    if (m_byteOrderMark) text += kByteOrderMark;
    // Each line is written once the next is known: the last keeps its own
    // line end, or none.
    const Line* previous = nullptr;
    auto write = [&](const Line& line) {
        if (previous) text += Render(*previous) + CompleteLineEnd(previous->end);
        previous = &line;
    };
    for (const Line& line : m_lines) {
        write(line);
        for (const Line& added : line.added) write(added);
    }
    if (previous) text += Render(*previous) + previous->end;
    return text;
}

// A last line without a line end gets one when lines follow it now; one that
// ends in a lone CR (a CRLF file cut short) gets its LF, since a CR alone
// does not end a line here and the next line would run into it.
std::string IniDocument::CompleteLineEnd(const std::string& end) const
{
    if (end.empty()) return m_lineEnd;
    if (end.back() != '\n') return end + "\n";
    return end;
}

IniDocument::Line IniDocument::NewLine() const
{
    Line line;
    line.end = m_lineEnd;
    line.changed = true;
    return line;
}

std::optional<IniDocument::Place> IniDocument::Find(std::string_view section, std::string_view key) const
{
    const auto indexed = m_sections.find(IndexName(section));
    if (indexed == m_sections.end()) return std::nullopt;
    const auto line = indexed->second.keys.find(IndexName(key));
    if (line == indexed->second.keys.end()) return std::nullopt;
    return line->second;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const
{
    const auto place = Find(section, key);
    if (!place) return std::nullopt;
    return At(*place).value;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const
{
    std::vector<std::string> keys;
    auto take = [&](const Line& line) {
        if (!line.key.empty() && EqualNoCase(line.section, section)) keys.push_back(line.key);
    };
    for (const Line& line : m_lines) {
        take(line);
        for (const Line& added : line.added) take(added);
    }
    return keys;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value)
{
    if (const auto place = Find(section, key)) {
        Line& existing = At(*place);
        std::string line = OneLine(value);
        if (line == existing.value) return;
        existing.value = std::move(line);
        existing.changed = true;
        return;
    }
    Line line = NewLine();
    line.key = OneLine(key);
    line.value = OneLine(value);
    line.section = std::string(section);

    // After the last line of the section that holds a key or its header. A
    // section with no such line, or one without a header of its own (keys
    // above the first header) whose last key ends the file, gets a header at
    // the end of the file and the key below it.
    const SectionIndex& index = m_sections[IndexName(section)];
    const std::optional<Place> last = index.last;
    if (!last || (!index.hasHeader && EndsTheFile(*last))) {
        Line header = NewLine();
        header.isHeader = true;
        header.changed = false;
        header.section = std::string(section);
        header.text = "[" + header.section + "]";
        Append(std::move(header));
        Append(std::move(line));
        return;
    }
    AddAfter(*last, std::move(line));
}

// --- the file on disk -----------------------------------------------------

std::optional<std::string> MemoryProfileFile::ReadValue(const std::string& section, const std::string& key)
{
    auto value = m_document.Get(section, key);
    if (value && value->size() > kMaxProfileValueLength) value->resize(WholeCharactersWithin(*value, kMaxProfileValueLength));
    return value;
}

std::vector<std::string> MemoryProfileFile::KeyNames(const std::string& section)
{
    return m_document.Keys(section);
}

void MemoryProfileFile::WriteValue(const std::string& section, const std::string& key, const std::string& value)
{
    m_document.Set(section, key, value);
    m_changed = true;
}

bool IsUtf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        const auto byte = static_cast<unsigned char>(text[i]);
        size_t length = 0;
        unsigned lowest = 0;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2, lowest = 0x80;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3, lowest = 0x800;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4, lowest = 0x10000;
        } else {
            return false;
        }
        if (i + length > text.size()) return false;
        unsigned code = byte & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3F);
        }
        if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
        i += length;
    }
    return true;
}

namespace {

std::string FileName(const std::filesystem::path& path)
{
    return path.filename().string();
}

// Why a file that exists could not be read, in the words the user is shown.
std::optional<std::string> ReadProblemOf(const std::filesystem::path& path, const FileContents& contents, size_t maxBytes)
{
    std::string why;
    switch (contents.status) {
    case FileContents::Result::Read:
    case FileContents::Result::Missing:
        return std::nullopt;
    case FileContents::Result::Unreadable:
        why = "it cannot be read";
        break;
    case FileContents::Result::NotRegular:
        why = "it is not a plain file";
        break;
    case FileContents::Result::TooLarge:
        why = "it is larger than " + std::to_string(maxBytes) + " bytes";
        break;
    }
    return FileName(path) + " exists, but " + why
        + ". Mirvane leaves it as it is and saves nothing over it until it can be read (" + path.string() + ").";
}

} // namespace

IniFile::IniFile(std::filesystem::path path, FileAccess access, size_t maxBytes)
    : m_path(std::move(path))
    , m_access(access)
{
    Reset(IniDocument::Parse({}, NewFileLineEnd()));
    if (m_path.empty()) {
        m_readProblem = kNoSettingsFolderMessage;
        return;
    }
    FileContents contents = ReadRegularFile(m_path, maxBytes);
    m_readProblem = ReadProblemOf(m_path, contents, maxBytes);
    if (contents.status != FileContents::Result::Read) return;
    if (!IsUtf8(contents.text)) contents.text = LegacyTextAsUtf8(contents.text);
    Reset(IniDocument::Parse(contents.text, NewFileLineEnd()));
}

void IniFile::Commit()
{
    if (!Changed()) return;
    if (m_readProblem) throw MvError(*m_readProblem);
    std::error_code ignored;
    if (m_path.has_parent_path()) std::filesystem::create_directories(m_path.parent_path(), ignored);
    if (!WriteFileAtomically(m_path, Document().Serialize(), m_access)) throw WriteError(FileName(m_path));
    MarkCommitted();
}

} // namespace mv
