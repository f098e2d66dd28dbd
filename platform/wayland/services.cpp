// The desktop's services for the Wayland host (see services.h).
#include "platform/wayland/services.h"

#include "common/steady_time.h"
#include "platform/posix/settings_directory.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"

#include <climits>
#include <cstdio>
#include <vector>

namespace mv::wayland {

// Runs timers and posted tasks between compositor events, on the steady clock. Run waits no longer
// than the soonest deadline, then empties the task queue, then fires the due timers; StartTimer,
// StopTimer and HoldTimers change the deadlines it waits for. m_timers holds the ticks and
// m_deadlines the times, under the same ids.
int64_t NowMs()
{
    return SteadyNowMs();
}

std::unique_ptr<ProfileFile> WaylandServices::OpenStoredSettingsFile()
{
    return std::make_unique<IniFile>(SettingsFilePath(kSettingsFileName));
}

void WaylandServices::ShowMessage(const std::string& text)
{
    std::string line;
    // A carriage return and line feed together become one space, so the message stays one line of
    // output.
    for (char c : text)
        if (c != '\r') line += c == '\n' ? ' ' : c;
    std::fprintf(stderr, "mirvane: %s\n", line.c_str());
}

int WaylandServices::StartTimer(int intervalMs, std::function<void()> tick)
{
    const int id = m_timers.Add(std::move(tick));
    FrameClock clock(intervalMs);
    const int64_t now = NowMs();
    clock.Start(now);
    const int64_t first = clock.Advance(now);
    m_deadlines.insert_or_assign(id, std::make_pair(clock, first));
    return id;
}

void WaylandServices::StopTimer(int timer)
{
    if (m_timers.Remove(timer)) m_deadlines.erase(timer);
}

void WaylandServices::HoldTimers(bool held)
{
    if (held == m_held) return;
    m_held = held;
    if (held) return;
    const int64_t now = NowMs();
    for (auto& [id, schedule] : m_deadlines) {
        schedule.first.Start(now);
        schedule.second = schedule.first.Advance(now);
    }
}

int WaylandServices::TimeoutMs(int64_t now) const
{
    if (m_held) return -1;
    int64_t soonest = INT64_MAX;
    for (const auto& [id, schedule] : m_deadlines) soonest = std::min(soonest, schedule.second);
    if (soonest == INT64_MAX) return -1;
    // At 1000, with deadlines 1016 and 1300, this gives 16; a deadline already past gives 0, since
    // -1 stands for no deadline at all.
    return static_cast<int>(std::clamp<int64_t>(soonest - now, 0, INT_MAX));
}

void WaylandServices::RunDueTimers(int64_t now)
{
    if (m_held) return;
    // Ids are gathered first, since a tick may start or stop timers and so change the map under
    // the loop.
    std::vector<int> due;
    for (const auto& [id, schedule] : m_deadlines)
        if (schedule.second <= now) due.push_back(id);
    for (int id : due) {
        // A tick may stop its own timer or others.
        if (!m_deadlines.contains(id)) continue;
        if (!m_timers.Fire(id)) {
            m_deadlines.erase(id);
            continue;
        }
        // Looked up again, as the tick may have erased its own entry.
        auto found = m_deadlines.find(id);
        if (found != m_deadlines.end()) found->second.second = found->second.first.Advance(NowMs());
    }
}

void WaylandServices::Run(const std::function<bool()>& stop)
{
    m_quit = false;
    while (!m_quit && !(stop && stop())) {
        m_connection.DispatchAtDeadline(m_posted.empty() ? TimeoutMs(NowMs()) : 0);
        while (!m_posted.empty() && !m_quit && !(stop && stop())) {
            const std::function<void()> task = std::move(m_posted.front());
            // Out of the queue before it runs: the task may post more or run this loop again,
            // which would otherwise move or repeat it.
            m_posted.erase(m_posted.begin());
            task();
        }
        if (m_quit || (stop && stop())) break;
        RunDueTimers(NowMs());
    }
}

} // namespace mv::wayland
