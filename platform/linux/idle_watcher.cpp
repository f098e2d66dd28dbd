// The idle watcher's process: one source of idle periods, the session bus
// for the lock screen and the inhibitors, and the saver as a child process
// ("mirvane /s"), so that every rule of the saver holds and a crash of the
// saver never takes the watcher with it.
#include "platform/linux/idle_watcher.h"

#include "common/mv_error.h"
#include "platform/linux/idle_sources.h"
#include "platform/posix/saver_marker.h"
#include "saver/idle_watch.h"

#include <array>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <spawn.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs one loop that turns idle, lock and signal news into starting and stopping a saver process.
// An event travels from a source's Dispatch, or from a reaped child, into the events list, and at
// the top of the next round IdleWatch turns it into an action for SaverChild. The marker is taken
// first, signals are blocked before a child can be started, and the idle source is chosen before
// the loop begins. The result becomes the exit status: 0 after a stop signal or when another
// watcher holds the marker, 1 on failure.
extern char** environ;

namespace mv::idle {

namespace {

constexpr const char* kWatcherMarkerName = "mirvane-idle.lock";

void Say(const std::string& text)
{
    std::fprintf(stderr, "mirvane: %s\n", text.c_str());
    std::fflush(stderr);
}

// This program's own file, so that the saver is the same build as the
// watcher; "mirvane" from PATH when it cannot be read.
std::string OwnProgram()
{
    std::array<char, PATH_MAX> path {};
    // readlink adds no terminating zero, so the string below is built from the returned length.
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (length <= 0) return "mirvane";
    std::string own(path.data(), static_cast<size_t>(length));
    // Replaced by an upgrade while the watcher ran.
    if (own.ends_with(" (deleted)")) return "mirvane";
    return own;
}

// Holds at most one child process; m_pid is 0 when there is none. Stop only asks the child to end,
// and Reap is what clears m_pid, so a stopped saver still counts as running until its SIGCHLD has
// been handled.
class SaverChild {
public:
    bool Start(const std::string& program)
    {
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none;
        sigemptyset(&none);
        // The watcher blocks SIGTERM, SIGINT, SIGHUP and SIGCHLD, and a child inherits the mask.
        // Without this empty mask the saver would never receive the SIGTERM that Stop sends.
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
        char* const argv[] = { const_cast<char*>("mirvane"), const_cast<char*>("/s"), nullptr };
        // A bare name such as "mirvane" is looked up in PATH; a name with a slash is run as the
        // path it is.
        const int result = program.find('/') == std::string::npos
            ? posix_spawnp(&m_pid, program.c_str(), nullptr, &attributes, argv, environ)
            : posix_spawn(&m_pid, program.c_str(), nullptr, &attributes, argv, environ);
        posix_spawnattr_destroy(&attributes);
        if (result != 0) {
            // posix_spawn returns the error number itself, so the text comes from result and not
            // from errno.
            Say("cannot start the saver " + program + ": " + std::strerror(result));
            // After a failed spawn the pid is unspecified, and Stop must not signal it.
            m_pid = 0;
            return false;
        }
        return true;
    }
    void Stop()
    {
        if (m_pid > 0) ::kill(m_pid, SIGTERM);
    }
    // True when the saver has ended; says so when it did not end by itself.
    bool Reap()
    {
        if (m_pid <= 0) return false;
        int status = 0;
        // WNOHANG keeps the loop from blocking when SIGCHLD came for something other than the
        // child's end.
        const pid_t ended = ::waitpid(m_pid, &status, WNOHANG);
        if (ended != m_pid) return false;
        m_pid = 0;
        // SIGTERM is what Stop sends, so an end by that signal is expected and not reported.
        if (WIFSIGNALED(status) && WTERMSIG(status) != SIGTERM)
            Say("the saver ended with signal " + std::to_string(WTERMSIG(status)) + "; it starts again at the next idle time");
        else if (WIFEXITED(status) && WEXITSTATUS(status) != 0)
            Say("the saver ended with status " + std::to_string(WEXITSTATUS(status)));
        return true;
    }
    bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = 0;
};

int WatchIdleTime(int seconds)
{
    // A marker that is unavailable does not prevent the run; only one held by another process
    // does.
    switch (posix::TakeMarker(kWatcherMarkerName)) {
    case StartupHost::MarkerResult::Taken:
    case StartupHost::MarkerResult::Unavailable:
        break;
    case StartupHost::MarkerResult::HeldElsewhere: {
        const pid_t holder = posix::MarkerHolder(kWatcherMarkerName);
        Say("an idle watcher already runs for this user"
            + (holder > 0 ? " (process " + std::to_string(holder) + ")" : std::string()));
        return 0;
    }
    }

    // Signals arrive as reads of one descriptor, so the loop has one wait.
    sigset_t handled;
    sigemptyset(&handled);
    for (const int signal : { SIGCHLD, SIGTERM, SIGINT, SIGHUP }) sigaddset(&handled, signal);
    // Signals must be blocked to stay pending for the descriptor; otherwise their default action
    // would end the watcher or drop the news of the child.
    sigprocmask(SIG_BLOCK, &handled, nullptr);
    const int signals = ::signalfd(-1, &handled, SFD_CLOEXEC | SFD_NONBLOCK);
    if (signals < 0) throw MvError(std::string("cannot watch for signals: ") + std::strerror(errno));

    const uint32_t idleMs = static_cast<uint32_t>(seconds) * 1000;
    std::string busWhy;
    std::unique_ptr<SessionBus> bus = SessionBus::Open(busWhy);
    std::unique_ptr<EventSource> idleSource;
    std::string sourceName;
    std::vector<std::string> reasons;
    // GNOME's monitor is tried first and reports through the bus itself, so idleSource stays null
    // in that case. Otherwise the Wayland protocol is tried, then X11, and the reasons gathered on
    // the way are shown only when all have failed.
    if (bus && bus->WatchMutterIdleTime(idleMs)) {
        sourceName = "GNOME's idle monitor (org.gnome.Mutter.IdleMonitor)";
    } else {
        reasons.push_back(bus ? "no org.gnome.Mutter.IdleMonitor on the session bus" : busWhy);
        std::string why;
        idleSource = OpenWaylandIdle(idleMs, sourceName, why);
        if (!idleSource) {
            reasons.push_back(why);
            idleSource = OpenX11Idle(idleMs, sourceName, why);
            if (!idleSource) reasons.push_back(why);
        }
        if (!idleSource) {
            std::string text = "this session offers no idle time to watch:";
            for (size_t i = 0; i < reasons.size(); ++i) text += (i ? "; " : " ") + reasons[i];
            Say(text);
            return 1;
        }
    }
    Say(IdleWatcherStartedText(sourceName, seconds));

    IdleWatch watch;
    SaverChild saver;
    const std::string program = OwnProgram();
    std::vector<IdleEvent> events;
    // A screen already locked at start sends no change signal, so the state is queued as an event
    // ahead of the first wait.
    if (bus && bus->FollowLockScreen()) events.push_back(IdleEvent::Locked);
    // Without a session bus nothing counts as inhibiting.
    const auto inhibited = [&bus] { return bus && bus->IdleInhibited(); };

    std::vector<pollfd> waits;
    std::vector<EventSource*> sources;
    for (;;) {
        for (const IdleEvent event : events) {
            const IdleAction action = watch.Handle(event, inhibited);
            if (const std::string text = IdleActionText(action); !text.empty()) Say(text);
            switch (action) {
            case IdleAction::StartSaver:
                // No SIGCHLD will come for a child that never started, so its end is reported to
                // the watch here.
                if (!saver.Start(program)) watch.Handle(IdleEvent::SaverEnded);
                break;
            case IdleAction::StopSaver:
                saver.Stop();
                break;
            case IdleAction::Nothing:
            case IdleAction::NotWhileInhibited:
            case IdleAction::NotOverLock:
                break;
            }
        }
        events.clear();

        waits.clear();
        sources.clear();
        for (EventSource* source : { static_cast<EventSource*>(bus.get()), idleSource.get() }) {
            if (!source) continue;
            // Queued requests must leave before the wait, or poll could sleep on an answer to
            // something not yet sent.
            source->Flush();
            waits.push_back({ source->Fd(), source->PollEvents(), 0 });
            sources.push_back(source);
        }
        // The signal descriptor goes last, so that waits[i] and sources[i] keep describing the
        // same source.
        waits.push_back({ signals, POLLIN, 0 });
        int timeout = -1;
        for (EventSource* source : sources)
            if (const int wanted = source->TimeoutMs(); wanted >= 0 && (timeout < 0 || wanted < timeout)) timeout = wanted;
        if (::poll(waits.data(), waits.size(), timeout) < 0 && errno != EINTR)
            throw MvError(std::string("cannot wait for events: ") + std::strerror(errno));

        signalfd_siginfo info {};
        bool stop = false;
        // Reads until the non-blocking descriptor is empty, since several signals may be waiting
        // at once.
        while (::read(signals, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
            if (info.ssi_signo == SIGCHLD) {
                if (saver.Reap()) events.push_back(IdleEvent::SaverEnded);
            } else {
                stop = true;
            }
        }
        if (stop) {
            // The saver this watcher started goes with it.
            saver.Stop();
            return 0;
        }
        for (size_t i = 0; i < sources.size(); ++i) {
            // A Wayland read blocks without input; the bus and the X server's
            // timed reads have work of their own even without it.
            if (waits[i].revents == 0 && sources[i]->TimeoutMs() < 0) continue;
            if (!sources[i]->Dispatch(events)) {
                Say(sources[i]->Lost());
                // Losing either source ends the watcher, even if the other still works.
                saver.Stop();
                return 1;
            }
        }
    }
}

} // namespace

std::optional<int> RunIfIdleWatcher(const std::vector<std::string>& args)
{
    try {
        const std::optional<int> seconds = ReadIdleRequest(args);
        if (!seconds) return std::nullopt;
        return WatchIdleTime(*seconds);
    } catch (const std::exception& error) {
        Say(error.what());
        return 1;
    }
}

} // namespace mv::idle
