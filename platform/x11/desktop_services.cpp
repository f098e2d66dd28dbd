#include "platform/x11/desktop_services.h"

#include "presets/ini_file.h"
#include "presets/mv_util.h"

#include <FL/Fl.H>
#include <FL/fl_ask.H>

#include <chrono>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace mv::x11 {

namespace {

int64_t NowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

X11DesktopServices::~X11DesktopServices()
{
    for (const auto& [id, timer] : m_timers) Fl::remove_timeout(TimerFired, timer.get());
    Fl::remove_timeout(ReapChildren, this);
}

std::unique_ptr<ProfileFile> X11DesktopServices::OpenSettingsFile()
{
    return std::make_unique<IniFile>(DefaultSettingsDirectory() / kSettingsFileName);
}

// Messages part their lines the Windows way; FLTK's box wants "\n" alone.
void X11DesktopServices::ShowMessage(const std::string& text)
{
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    fl_message_title("Mirvane");
    fl_message("%s", lines.c_str());
}

void X11DesktopServices::OpenWebPage(const std::string& address)
{
    // Started without a shell: the address is one argument, never parsed.
    std::string program = "xdg-open";
    std::vector<char*> arguments {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) return;
    m_children.push_back(child);
    if (m_children.size() == 1) Fl::add_timeout(1.0, ReapChildren, this);
}

void X11DesktopServices::ReapChildren(void* self)
{
    auto* services = static_cast<X11DesktopServices*>(self);
    std::erase_if(services->m_children, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
    if (!services->m_children.empty()) Fl::repeat_timeout(1.0, ReapChildren, self);
}

int X11DesktopServices::StartTimer(int intervalMs, std::function<void()> tick)
{
    const int id = ++m_lastTimerId;
    auto timer = std::make_unique<Timer>(Timer {this, id, FrameClock(intervalMs), std::move(tick)});
    const int64_t now = NowMs();
    timer->Clock.Start(now);
    Fl::add_timeout((timer->Clock.Advance(now) - now) / 1000.0, TimerFired, timer.get());
    m_timers[id] = std::move(timer);
    return id;
}

void X11DesktopServices::StopTimer(int id)
{
    const auto found = m_timers.find(id);
    if (found == m_timers.end()) return;
    Timer& timer = *found->second;
    Fl::remove_timeout(TimerFired, &timer);
    if (timer.Ticking)
        timer.Stopped = true;   // TimerFired lets it go once its tick returns
    else
        m_timers.erase(found);
}

void X11DesktopServices::TimerFired(void* data)
{
    auto* timer = static_cast<Timer*>(data);
    timer->Ticking = true;
    timer->Tick();
    timer->Ticking = false;
    if (timer->Stopped) {
        timer->Owner->m_timers.erase(timer->Id);
        return;
    }
    const int64_t now = NowMs();
    Fl::add_timeout((timer->Clock.Advance(now) - now) / 1000.0, TimerFired, data);
}

} // namespace mv::x11
