// What the configuration window needs of its own windows on the platform it
// runs on; the desktop's services (settings file, message box, timer,
// browser) come apart, as DesktopServices. The X11 host implements it with
// FLTK, the Windows host with Win32; tests implement it with fakes.
// Everything here is called on the one GUI thread.
#pragma once

#include "common/canvas.h"
#include <string>

namespace mv {

class Tsavescreen;

// A window's place on the screen, outer edges (title bar and borders
// included), and the height of its client area, in device pixels.
struct WindowPlacement {
    int OuterLeft = 0;
    int OuterTop = 0;
    int OuterHeight = 0;
    int ClientHeight = 0;
};

class ConfigHost {
public:
    virtual ~ConfigHost() = default;

    // The configuration window's client area, for drawing outside a paint
    // (the preview and the preview frame), at the window's display scale.
    // Draws nothing while the window is not on the screen.
    virtual Canvas& WindowCanvas() = 0;

    // The colour dialog, modal, opened on colour. True when the user confirms;
    // colour then holds the choice.
    virtual bool ExecuteColourDialog(Colour& colour) = 0;
    // Shows the full-screen window over everything in test mode: it keeps
    // the current scene settings and hides on the first input. Returns at
    // once.
    virtual void ShowTestSaver() = 0;

    virtual WindowPlacement ConfigWindowPlacement() = 0;
    // The "Save as..." dialog's outer height in device pixels for its client
    // height in the layout's pixels.
    virtual int DialogOuterHeight(int clientHeight) = 0;
    // Shows the dialog at its Left and Top and runs it modally until its
    // ModalResult is set; the dialog's close box sets 2.
    virtual void RunModal(Tsavescreen& dialog) = 0;

    // Closes the configuration window, which ends the program.
    virtual void CloseWindow() = 0;
};

} // namespace mv
