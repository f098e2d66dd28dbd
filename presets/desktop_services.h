// What the portable code asks of the desktop it runs on, in one object per
// host: the settings file, the message box, the frame timer, the browser and
// the clipboard.
// Each host implements it: the X11 host with FLTK and the file system, the
// Wayland host with the file system, messages on stderr and timers run
// between the compositor's events, the Windows host with Win32; tests
// implement it with fakes that record the calls. Everything here is called
// on the one GUI thread.
//
// It lives beside the settings file it opens: the lowest unit that both the
// saver and the configuration window build on.
#pragma once

#include "presets/profile_file.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace mv {

// The interval of every animation that a timer drives: the full-screen
// saver, the configuration window's preview and the XScreenSaver run.
constexpr int kFrameIntervalMs = 40;

class DesktopServices {
public:
    virtual ~DesktopServices() = default;

    // The settings file, opened anew for each load or save. After
    // RefuseSaving it reads as before, but its ReadProblem is the refusal
    // and no save writes it.
    std::unique_ptr<ProfileFile> OpenSettingsFile();
    // From now on every settings file opened here refuses to save, for the
    // reason given: what the user is told when the window opens and on
    // each save.
    void RefuseSaving(std::string why) { m_savingRefused = std::move(why); }
    // A modal message box with an OK button, titled with the program's name;
    // returns when it is dismissed. Lines are parted by "\r\n".
    virtual void ShowMessage(const std::string& text) = 0;
    // Opens address in the user's web browser; failures pass unnoticed.
    virtual void OpenWebPage(const std::string& address) = 0;
    // The file:// address of the web gallery and editor installed with the
    // program, found from where it is installed; empty when it is not there
    // (a host without one, a build run from its build folder).
    virtual std::string InstalledWebPage() { return {}; }
    // Switches the desktop's smoothing of screen fonts on for good, as the
    // configuration window asks when it is made. A desktop without such a
    // setting does nothing; a failure passes unnoticed.
    virtual void SwitchOnFontSmoothing() = 0;

    // Calls tick every intervalMs from the program's event loop until
    // StopTimer. Returns a nonzero id. tick may stop its own timer.
    virtual int StartTimer(int intervalMs, std::function<void()> tick) = 0;
    // Stops a timer; an id that runs no timer (0 among them) is ignored.
    virtual void StopTimer(int timer) = 0;

    // Puts text on the clipboard, where other programs can paste it.
    virtual void CopyToClipboard(const std::string& text) = 0;
    // Asks for the clipboard's text. received runs with it once it is there:
    // at once on Windows, later from the event loop on X11, where the
    // clipboard's owner answers in its own time; never when the clipboard
    // holds no text. A new request replaces one still waiting.
    virtual void RequestClipboardText(std::function<void(const std::string&)> received) = 0;

protected:
    // The host's settings file, as OpenSettingsFile hands it out.
    virtual std::unique_ptr<ProfileFile> OpenStoredSettingsFile() = 0;

private:
    std::string m_savingRefused;
};

// The ticks of a host's running timers by id, for a host to keep beside its
// own clocks. A tick may stop its own timer, or others.
class TimerTable {
public:
    // Keeps tick under a new nonzero id.
    int Add(std::function<void()> tick);
    // Forgets a timer; one whose tick runs now goes once the tick returns.
    // False when id names no running timer.
    bool Remove(int id);
    // Runs the timer's tick. False when the timer runs no more afterwards
    // (stopped by its own tick, or never there): nothing more is to be
    // scheduled for it. A tick that comes back while it runs is dropped.
    bool Fire(int id);

private:
    struct Entry {
        std::function<void()> Tick;
        bool Ticking = false;
        bool Stopped = false;
    };
    std::map<int, Entry> m_entries;
    int m_lastId = 0;
};

// A timer that runs while it is enabled, stopped when it goes.
class RepeatingTimer {
public:
    RepeatingTimer(DesktopServices& services, std::function<void()> tick)
        : m_services(services)
        , m_tick(std::move(tick))
    {
    }
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;
    ~RepeatingTimer() { Stop(); }

    // Starts ticking every intervalMs; a running timer goes on as it is.
    void Start(int intervalMs)
    {
        if (m_id == 0) m_id = m_services.StartTimer(intervalMs, [this] { m_tick(); });
    }
    void Stop()
    {
        const int id = m_id;
        m_id = 0;
        m_services.StopTimer(id);
    }
    bool Running() const { return m_id != 0; }

private:
    DesktopServices& m_services;
    std::function<void()> m_tick;
    int m_id = 0;
};

} // namespace mv
