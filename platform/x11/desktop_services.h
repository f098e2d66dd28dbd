// The desktop's services on X11, one object for the whole program: the
// settings file in the user's settings folder, FLTK's message box and
// timeouts, and the browser through xdg-open.
#pragma once

#include "presets/desktop_services.h"
#include "saver/preview.h"

#include <sys/types.h>

#include <map>
#include <memory>
#include <vector>

namespace mv::x11 {

class X11DesktopServices : public DesktopServices {
public:
    X11DesktopServices() = default;
    X11DesktopServices(const X11DesktopServices&) = delete;
    X11DesktopServices& operator=(const X11DesktopServices&) = delete;
    ~X11DesktopServices() override;

    std::unique_ptr<ProfileFile> OpenSettingsFile() override;
    void ShowMessage(const std::string& text) override;
    void OpenWebPage(const std::string& address) override;
    int StartTimer(int intervalMs, std::function<void()> tick) override;
    void StopTimer(int timer) override;

private:
    // One running timer: ticks on absolute deadlines, so the frame rate does
    // not drift with the time each frame takes.
    struct Timer {
        X11DesktopServices* Owner = nullptr;
        int Id = 0;
        FrameClock Clock;
        std::function<void()> Tick;
        bool Ticking = false;   // inside Tick: stopping only marks it
        bool Stopped = false;
    };

    static void TimerFired(void* timer);
    static void ReapChildren(void* self);

    std::map<int, std::unique_ptr<Timer>> m_timers;
    int m_lastTimerId = 0;
    std::vector<pid_t> m_children;   // browsers started, until they end
};

} // namespace mv::x11
