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
    X11DesktopServices();
    X11DesktopServices(const X11DesktopServices&) = delete;
    X11DesktopServices& operator=(const X11DesktopServices&) = delete;
    ~X11DesktopServices() override;

    std::unique_ptr<ProfileFile> OpenStoredSettingsFile() override;
    void ShowMessage(const std::string& text) override;
    void OpenWebPage(const std::string& address) override;
    // Beside the running program: /usr/share/mirvane/web for /usr/bin/mirvane.
    std::string InstalledWebPage() override;
    // X has no desktop-wide switch for smoothing fonts: FLTK's Xft text is
    // smoothed by the font configuration.
    void SwitchOnFontSmoothing() override { }
    int StartTimer(int intervalMs, std::function<void()> tick) override;
    void StopTimer(int timer) override;
    void CopyToClipboard(const std::string& text) override;
    void RequestClipboardText(std::function<void(const std::string&)> received) override;

private:
    // Where a running timer is: its next deadline, on absolute deadlines so
    // that the frame rate does not drift with the time each frame takes.
    struct TimerSchedule {
        X11DesktopServices* Owner = nullptr;
        int Id = 0;
        FrameClock Clock;
    };

    static void TimerFired(void* schedule);
    static void ReapChildren(void* self);
    void ScheduleNext(TimerSchedule& schedule);

    // FLTK hands pasted text to a widget as an event; this one, in no
    // window, passes it on to the request waiting for it.
    class ClipboardReceiver;
    std::unique_ptr<ClipboardReceiver> m_clipboardReceiver;

    TimerTable m_timers;
    std::map<int, std::unique_ptr<TimerSchedule>> m_schedules;
    std::vector<pid_t> m_children; // browsers started, until they end
};

} // namespace mv::x11
