// Keeps the saver's windows (the full-screen window, then the password
// prompt above it) where they belong while other clients act on them: any X
// client may restack, move, resize, reparent, unmap or destroy another's
// window, and send it input of its own making.
//
// The keeper looks at its windows whenever the server reports a change that
// could concern them (their own structure, visibility and focus, and every
// change among the root's children) and once a second besides, and hands
// what it saw to each window's owner, which decides with WhatToRestore what
// goes back. It also drops input that another client made up, and keeps the
// X errors that other clients' vanishing windows cause from ending the
// program: Xlib's default handler would end it at the first one.
#pragma once

#include "saver/window_guard.h"

#include <X11/Xlib.h>

#include <functional>
#include <vector>

namespace mv::x11 {

class WindowKeeper {
public:
    // The owner's answer to a look: what it put back.
    using Look = std::function<Restoration(const SeenWindow&)>;

    // The program's one keeper.
    static WindowKeeper& Instance();

    // Keeps window above the ones kept so far. From now on an X error no
    // longer ends the program.
    void Keep(Window window, Look look);
    // Stops keeping window: call before the program destroys it itself.
    void Let(Window window);
    // Whether a kept window was destroyed by another client.
    bool Destroyed(Window window) const;
    // Called once when another client destroys a kept window.
    std::function<void(Window)> OnDestroyed;

    // Every X event passes here before the toolkit sees it; true: the event
    // is dropped (input that another client sent).
    bool Filter(const XEvent& event);
    // A look after the events now queued, no more often than a few times a
    // frame however fast another client moves things.
    void CheckSoon();
    void CheckNow();

private:
    struct Kept {
        Window Id = 0;
        Look Answer;
        bool Destroyed = false;
    };
    static void CheckTimeout(void* self);
    static void PeriodicCheck(void* self);
    static int KeepGoing(Display* display, XErrorEvent* error);
    void WatchRoot();
    bool IsKept(Window window) const;
    void NoteDestroyed(Window window);
    void AnnounceDestroyed();
    static SeenWindow LookAt(
        const std::vector<Kept>& stack, size_t index, const Window* rootChildren, unsigned count, Window focus);

    std::vector<Kept> m_kept; // bottom to top
    std::vector<Window> m_destroyed; // kept windows another client destroyed
    std::vector<Window> m_announced; // those of them OnDestroyed was told of
    bool m_checkPending = false;
    bool m_periodic = false;
    bool m_handlerInstalled = false;
    bool m_rootWatched = false;
};

// Puts back what restore says, so that window lies at wanted on the root,
// above every other window; waits until the server has done it.
void ApplyRestoration(Display* display, Window window, const Restoration& restore, const ScreenRect& wanted);

// The kind of an X event, as the rules in window_guard.h tell them apart.
WindowEventKind KindOf(const XEvent& event);

} // namespace mv::x11
