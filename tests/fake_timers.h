// The timer and clipboard parts of DesktopServices for fakes: timers are only
// recorded, and a test ticks them when it wants to; the clipboard is a string.
#pragma once

#include "presets/desktop_services.h"

#include <functional>
#include <map>
#include <optional>
#include <string>

namespace mv::test {

class FakeTimers : public DesktopServices {
public:
    struct Running {
        int IntervalMs = 0;
        std::function<void()> Tick;
    };
    std::map<int, Running> Timers;

    int StartTimer(int intervalMs, std::function<void()> tick) override
    {
        Timers[++m_lastId] = { intervalMs, std::move(tick) };
        return m_lastId;
    }
    void StopTimer(int timer) override { Timers.erase(timer); }

    // The clipboard's text; nothing when it holds no text.
    std::optional<std::string> Clipboard;

    void CopyToClipboard(const std::string& text) override { Clipboard = text; }
    void RequestClipboardText(std::function<void(const std::string&)> received) override
    {
        if (Clipboard) received(*Clipboard);
    }

    // How often the desktop's font smoothing was switched on.
    int FontSmoothingSwitches = 0;
    void SwitchOnFontSmoothing() override { ++FontSmoothingSwitches; }

    // The interval of the one running timer, or 0 when none runs.
    int RunningInterval() const { return Timers.size() == 1 ? Timers.begin()->second.IntervalMs : 0; }

private:
    int m_lastId = 0;
};

} // namespace mv::test
