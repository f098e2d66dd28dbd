#include "presets/ini_file.h"

#include "common/mv_error.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mv {

namespace {

bool EqualNoCase(std::string_view a, std::string_view b)
{
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return lower(x) == lower(y); });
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
    std::replace_if(text.begin(), text.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; }, ' ');
    return text;
}

IniDocument IniDocument::Parse(std::string_view text)
{
    IniDocument doc;
    std::string section;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view {} : text.substr(end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);

        Line line;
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
        doc.m_lines.push_back(std::move(line));
    }
    return doc;
}

std::string IniDocument::Render(const Line& line)
{
    if (line.isHeader || line.key.empty()) return line.text;
    return line.key + "=" + line.value;
}

std::string IniDocument::Serialize() const
{
    std::string text;
    for (const Line& line : m_lines) {
        text += Render(line);
        text += '\n';
    }
    return text;
}

const IniDocument::Line* IniDocument::Find(std::string_view section, std::string_view key) const
{
    for (const Line& line : m_lines)
        if (!line.key.empty() && EqualNoCase(line.section, section) && EqualNoCase(line.key, key)) return &line;
    return nullptr;
}

std::optional<std::string> IniDocument::Get(std::string_view section, std::string_view key) const
{
    const Line* line = Find(section, key);
    if (!line) return std::nullopt;
    return line->value;
}

std::vector<std::string> IniDocument::Keys(std::string_view section) const
{
    std::vector<std::string> keys;
    for (const Line& line : m_lines)
        if (!line.key.empty() && EqualNoCase(line.section, section)) keys.push_back(line.key);
    return keys;
}

void IniDocument::Set(std::string_view section, std::string_view key, std::string_view value)
{
    if (Line* existing = const_cast<Line*>(Find(section, key))) {
        existing->value = OneLine(value);
        return;
    }
    Line line;
    line.key = OneLine(key);
    line.value = OneLine(value);

    // After the last line of the section that holds a key or its header.
    auto insertAt = m_lines.end();
    for (auto it = m_lines.begin(); it != m_lines.end(); ++it)
        if (EqualNoCase(it->section, section) && (it->isHeader || !it->key.empty())) insertAt = it + 1;
    if (insertAt == m_lines.end() && std::none_of(m_lines.begin(), m_lines.end(), [&](const Line& l) {
            return l.isHeader && EqualNoCase(l.section, section);
        })) {
        Line header;
        header.isHeader = true;
        header.section = std::string(section);
        header.text = "[" + header.section + "]";
        m_lines.push_back(header);
        insertAt = m_lines.end();
    }
    line.section = std::string(section);
    m_lines.insert(insertAt, std::move(line));
}

// --- the file on disk -----------------------------------------------------

std::optional<std::string> MemoryProfileFile::ReadValue(const std::string& section, const std::string& key)
{
    auto value = m_document.Get(section, key);
    if (value && value->size() > kMaxProfileValueLength) value->resize(kMaxProfileValueLength);
    return value;
}

std::vector<std::string> MemoryProfileFile::KeyNames(const std::string& section) { return m_document.Keys(section); }

void MemoryProfileFile::WriteValue(const std::string& section, const std::string& key, const std::string& value)
{
    m_document.Set(section, key, value);
    m_changed = true;
}

namespace {

std::string FileText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

IniFile::IniFile(std::filesystem::path path) : MemoryProfileFile(FileText(path)), m_path(std::move(path)) {}

void IniFile::Commit()
{
    if (!Changed()) return;
    std::error_code ignored;
    if (m_path.has_parent_path()) std::filesystem::create_directories(m_path.parent_path(), ignored);
    if (!WriteFileAtomically(m_path, Document().Serialize())) throw WriteError(m_path.filename().string());
    MarkCommitted();
}

} // namespace mv
