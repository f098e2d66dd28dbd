// The one-configuration-window claim on X11: the lock file beside the
// settings file (see lock_file.h), and the search for its holder's window by
// class and process id, which is then brought forward.
#pragma once

#include "platform/posix/lock_file.h"
#include "saver/configuration_claim.h"

#include <X11/Xlib.h>
#include <sys/types.h>

#include <vector>

namespace mv::x11 {

class X11ConfigurationClaim : public ConfigurationClaimServices {
public:
    // display: the open connection, where the first window is looked for.
    explicit X11ConfigurationClaim(Display* display);

    Claim ClaimConfigurationWindow() override;
    std::string ClaimProblem() const override { return m_problem; }
    bool RaiseConfigurationWindow() override;
    void Pause(int milliseconds) override;

private:
    Display* m_display;
    std::filesystem::path m_lockPath;
    posix::PosixLockFile m_lockFile;
    std::string m_problem;
};

// The windows to bring forward, bottom first: process `holder`'s shown
// top-level window of Mirvane's class that is no one's dialog, then the
// chain of its dialogs (WM_TRANSIENT_FOR), the last being the one that has
// the input. Empty when the holder shows no such window.
std::vector<Window> FirstWindowChain(Display* display, pid_t holder);

// Maps (so a minimised window comes back) and raises each window of the
// chain in turn, and asks the window manager to activate the last one.
void BringForward(Display* display, const std::vector<Window>& chain);

} // namespace mv::x11
