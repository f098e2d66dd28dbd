/*
 * Provides clipboard, message, web page and timer services on top of FLTK's event loop. Clipboard
 * text and timer ticks come back later through stored functions, so they need that loop to be
 * running. FLTK holds raw pointers to this object and to its timer schedules, and these must be
 * withdrawn before what they point to is freed. Started browser processes are collected by a
 * one-second poll that lasts as long as some are left.
 */
#include "platform/x11/desktop_services.h"
#include "platform/x11/desktop_scale.h"
#include "platform/x11/scaled_dialogs.h"

#include "common/steady_time.h"
#include "platform/posix/settings_directory.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"
#include "presets/web_page.h"

#include <FL/Fl.H>
#include <FL/Fl_Group.H>
#include <FL/Fl_Widget.H>
#include <FL/x.H>

#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace mv::x11 {

namespace {

int64_t NowMs()
{
    return SteadyNowMs();
}

} // namespace

// FLTK delivers pasted text as an event to a widget, so this one, of no size and in no window,
// exists to receive it.
class X11DesktopServices::ClipboardReceiver : public Fl_Widget {
public:
    ClipboardReceiver()
        : Fl_Widget(0, 0, 0, 0)
    {
    }

    std::function<void(const std::string&)> Waiting;

    int handle(int event) override
    {
        if (event != FL_PASTE) return Fl_Widget::handle(event);
        // The function is moved out and the slot cleared before the call, so it can make a new
        // request without that request being wiped afterwards.
        auto received = std::move(Waiting);
        Waiting = nullptr;
        if (received) received(std::string(Fl::event_text(), static_cast<size_t>(Fl::event_length())));
        return 1;
    }
    void draw() override { }
};

X11DesktopServices::X11DesktopServices() = default;

X11DesktopServices::~X11DesktopServices()
{
    // Pending timeouts would otherwise fire with pointers to freed schedules.
    for (const auto& [id, schedule] : m_schedules) Fl::remove_timeout(TimerFired, schedule.get());
    Fl::remove_timeout(ReapChildren, this);
}

// The clipboard that Ctrl+C and Ctrl+V use, not the primary selection.
constexpr int kClipboard = 1;

void X11DesktopServices::CopyToClipboard(const std::string& text)
{
    Fl::copy(text.data(), static_cast<int>(text.size()), kClipboard);
}

void X11DesktopServices::RequestClipboardText(std::function<void(const std::string&)> received)
{
    if (!m_clipboardReceiver) {
        // Made outside any window that is being built, which would adopt it.
        Fl_Group* const building = Fl_Group::current();
        Fl_Group::current(nullptr);
        m_clipboardReceiver = std::make_unique<ClipboardReceiver>();
        Fl_Group::current(building);
    }
    // Set before the paste, because FLTK may deliver the text from within Fl::paste(). A second
    // request replaces one still waiting.
    m_clipboardReceiver->Waiting = std::move(received);
    Fl::paste(*m_clipboardReceiver, kClipboard);
}

std::unique_ptr<ProfileFile> X11DesktopServices::OpenStoredSettingsFile()
{
    return std::make_unique<IniFile>(SettingsFilePath(kSettingsFileName));
}

// Messages part their lines the Windows way; FLTK's box wants "\n" alone.
void X11DesktopServices::ShowMessage(const std::string& text)
{
    std::string lines;
    for (char c : text)
        if (c != '\r') lines += c;
    ShowMessageBox("Mirvane", lines, DesktopScale(fl_display));
}

void X11DesktopServices::OpenWebPage(const std::string& address)
{
    // Started without a shell: the address is one argument, never parsed.
    std::string program = "xdg-open";
    // The list must end in a null pointer. The cast suits the function's signature; the strings
    // are not modified.
    std::vector<char*> arguments { program.data(), const_cast<char*>(address.c_str()), nullptr };
    pid_t child = 0;
    if (posix_spawnp(&child, program.c_str(), nullptr, nullptr, arguments.data(), environ) != 0) return;
    m_children.push_back(child);
    // The first child starts the poll and later ones join it; starting it for each would leave
    // several running.
    if (m_children.size() == 1) Fl::add_timeout(1.0, ReapChildren, this);
}

std::string X11DesktopServices::InstalledWebPage()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    return InstalledPageIn(program.parent_path(), kInstalledPageFromProgramFolder);
}

void X11DesktopServices::ReapChildren(void* self)
{
    auto* services = static_cast<X11DesktopServices*>(self);
    // waitpid gives 0 while the child still runs. Its id (now collected) or -1 (nothing to wait
    // for) both take it off the list.
    std::erase_if(services->m_children, [](pid_t child) { return waitpid(child, nullptr, WNOHANG) != 0; });
    if (!services->m_children.empty()) Fl::repeat_timeout(1.0, ReapChildren, self);
}

int X11DesktopServices::StartTimer(int intervalMs, std::function<void()> tick)
{
    const int id = m_timers.Add(std::move(tick));
    // The schedule has its own allocation because FLTK keeps its address while the map changes.
    auto& schedule = m_schedules[id] = std::make_unique<TimerSchedule>(this, id, FrameClock(intervalMs));
    schedule->Clock.Start(NowMs());
    ScheduleNext(*schedule);
    return id;
}

void X11DesktopServices::ScheduleNext(TimerSchedule& schedule)
{
    const int64_t now = NowMs();
    // Advance gives the next due time in milliseconds and FLTK wants a delay in seconds: due at
    // 1040 with now at 1024 gives 0.016.
    Fl::add_timeout((schedule.Clock.Advance(now) - now) / 1000.0, TimerFired, &schedule);
}

void X11DesktopServices::StopTimer(int id)
{
    // An unknown or already stopped id ends here, so found below is a valid entry.
    if (!m_timers.Remove(id)) return;
    const auto found = m_schedules.find(id);
    Fl::remove_timeout(TimerFired, found->second.get());
    m_schedules.erase(found);
}

void X11DesktopServices::TimerFired(void* data)
{
    auto* schedule = static_cast<TimerSchedule*>(data);
    // Taken before the tick, since schedule may be gone after it.
    X11DesktopServices& self = *schedule->Owner;
    // The tick may stop the timer, which frees its schedule.
    if (self.m_timers.Fire(schedule->Id)) self.ScheduleNext(*schedule);
}

} // namespace mv::x11
