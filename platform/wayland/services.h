// The desktop's services for the Wayland host, and its event loop: the
// settings file in the user's settings folder, messages on stderr (the saver
// has no window to show a box in), timers on absolute deadlines run between
// the compositor's events.
#pragma once

#include "platform/wayland/connection.h"
#include "presets/desktop_services.h"
#include "saver/preview.h"

#include <map>
#include <vector>

namespace mv::wayland {

int64_t NowMs();

class WaylandServices : public DesktopServices {
public:
    explicit WaylandServices(Connection& connection)
        : m_connection(connection)
    {
    }

    std::unique_ptr<ProfileFile> OpenStoredSettingsFile() override;
    void ShowMessage(const std::string& text) override;
    void OpenWebPage(const std::string&) override { }
    // Wayland leaves font smoothing to each client's font configuration.
    void SwitchOnFontSmoothing() override { }
    int StartTimer(int intervalMs, std::function<void()> tick) override;
    void StopTimer(int timer) override;
    void CopyToClipboard(const std::string&) override { }
    void RequestClipboardText(std::function<void(const std::string&)>) override { }

    // Handles events and runs timers until Quit, or until stop returns true
    // (checked after every wake-up; a signal wakes the loop).
    void Run(const std::function<bool()>& stop = nullptr);
    void Quit() { m_quit = true; }
    // While held, no timer wakes the loop: a saver with nothing to show
    // sleeps until the compositor has news. Released, each timer's next tick
    // is one interval from then.
    void HoldTimers(bool held);
    // Runs task from the loop once the events at hand are handled, outside
    // any protocol event (a task may run the loop again, as a prompt does).
    void Post(std::function<void()> task) { m_posted.push_back(std::move(task)); }

private:
    int TimeoutMs(int64_t now) const;
    void RunDueTimers(int64_t now);

    Connection& m_connection;
    TimerTable m_timers;
    std::map<int, std::pair<FrameClock, int64_t>> m_deadlines; // clock and next deadline
    std::vector<std::function<void()>> m_posted;
    bool m_quit = false;
    bool m_held = false;
};

} // namespace mv::wayland
