#include "presets/desktop_services.h"

#include "common/mv_error.h"

namespace mv {

namespace {

// The settings file read as it is, whose saves are refused: each write is
// kept in memory, and Commit raises the refusal instead of writing.
class SaveRefusingFile : public ProfileFile {
public:
    SaveRefusingFile(std::unique_ptr<ProfileFile> file, std::string why)
        : m_file(std::move(file))
        , m_why(std::move(why))
    {
    }
    std::optional<std::string> ReadValue(const std::string& section, const std::string& key) override
    {
        return m_file->ReadValue(section, key);
    }
    std::vector<std::string> KeyNames(const std::string& section) override { return m_file->KeyNames(section); }
    void WriteValue(const std::string&, const std::string&, const std::string&) override { m_written = true; }
    void Commit() override
    {
        if (m_written) throw MvError(*ReadProblem());
    }
    // The file's own problem too, when it has one: both stand in the way.
    std::optional<std::string> ReadProblem() const override
    {
        const std::optional<std::string> own = m_file->ReadProblem();
        return own ? *own + "\r\n\r\n" + m_why : m_why;
    }

private:
    std::unique_ptr<ProfileFile> m_file;
    std::string m_why;
    bool m_written = false;
};

} // namespace

std::unique_ptr<ProfileFile> DesktopServices::OpenSettingsFile()
{
    std::unique_ptr<ProfileFile> file = OpenStoredSettingsFile();
    if (m_savingRefused.empty() || !file) return file;
    return std::make_unique<SaveRefusingFile>(std::move(file), m_savingRefused);
}

int TimerTable::Add(std::function<void()> tick)
{
    const int id = ++m_lastId;
    m_entries[id] = { std::move(tick) };
    return id;
}

bool TimerTable::Remove(int id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end() || found->second.Stopped) return false;
    if (found->second.Ticking)
        found->second.Stopped = true; // Fire lets it go once the tick returns
    else
        m_entries.erase(found);
    return true;
}

bool TimerTable::Fire(int id)
{
    const auto found = m_entries.find(id);
    if (found == m_entries.end() || found->second.Stopped) return false;
    Entry& entry = found->second;
    if (entry.Ticking) return true;
    entry.Ticking = true;
    entry.Tick();
    entry.Ticking = false;
    if (!entry.Stopped) return true;
    m_entries.erase(id);
    return false;
}

} // namespace mv
