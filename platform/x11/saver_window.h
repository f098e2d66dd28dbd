// The full-screen saver window on X11, as the rest of the X11 host sees it.
#pragma once

#include "presets/desktop_services.h"
#include "saver/mirvane.h"

#include <functional>
#include <memory>

namespace mv::x11 {

class X11SaverWindow;

// The full-screen saver window of the configuration window's Test button:
// made at the first Show and kept for the next, until the owner ends.
class TestSaver {
public:
    TestSaver(DesktopServices& services, ProgramState& state);
    ~TestSaver();

    // Shows the window in test mode: it keeps the engine's settings as they
    // are (no preset is loaded), ends on the first qualifying input without
    // any password, hides itself and then calls onHidden. Returns at once;
    // the caller's FLTK event loop (Fl::run) drives the window.
    void Show(std::function<void()> onHidden);

private:
    DesktopServices& m_services;
    ProgramState& m_state;
    std::unique_ptr<X11SaverWindow> m_window;
};

} // namespace mv::x11
