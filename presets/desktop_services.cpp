#include "presets/desktop_services.h"

namespace mv {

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
