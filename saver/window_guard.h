// Holding the saver's windows against other programs on a system where any
// client may move, restack, reparent or unmap another's window and send it
// made-up input (X11): which events count, and what to put back once a
// window was seen out of place. The host observes its windows and does the
// calls; the decisions live here, so that they are tested without a server.
//
// Sections:
//   input        - WindowEventKind, TakesEvent
//   restoring    - SeenWindow, Restoration, WhatToRestore
#pragma once

#include "saver/monitor_tiling.h"

namespace mv {

// --- input --------------------------------------------------------------------

// The events a guarded window can receive, as far as the rules tell them apart.
enum class WindowEventKind {
    Key, // a key pressed or released
    Button, // a pointer button pressed or released, the wheel
    Motion, // the pointer moved
    Focus, // the keyboard focus came or went
    Crossing, // the pointer entered or left the window
    CloseRequest, // the window manager's close (WM_DELETE_WINDOW)
    Other,
};

// Whether the window takes an event. Any program can send a window an event
// of its own making (flagged as sent by a client); input made that way never
// counts, so that no program can type the password or end the saver by
// sending keys. Input through the server's devices, the test extension's
// included, is real. A close request only ever comes sent by a client, and
// asks for the password like input does.
bool TakesEvent(WindowEventKind kind, bool sentByClient);

// --- restoring ------------------------------------------------------------------

// A guarded window as the host found it.
struct SeenWindow {
    bool OnRoot = true; // its parent is the root window
    bool Mapped = true; // mapped itself, whatever its parent is
    bool Viewable = true; // mapped, and every ancestor too
    ScreenRect Geometry; // relative to its parent
    bool Covered = false; // a window that is not one of ours lies above it
    bool Focused = true; // it has the keyboard focus
};

// What the host puts back, in this order: the window back on the root, at
// its place and size, mapped, above every other window, with the keyboard
// focus; then the grabs, which a window that left the screen lost.
struct Restoration {
    bool Reparent = false;
    bool Place = false;
    bool Map = false;
    bool Raise = false;
    bool Focus = false;
    bool RetakeInput = false;

    bool Any() const { return Reparent || Place || Map || Raise || Focus || RetakeInput; }
    bool operator==(const Restoration&) const = default;
};

// What to put back so that the window lies at wanted on the root, shown
// above every other window; wantsFocus: it must also have the keyboard (a
// prompt being typed into, which the saver's grab does not give it).
Restoration WhatToRestore(const SeenWindow& seen, const ScreenRect& wanted, bool wantsFocus);

} // namespace mv
