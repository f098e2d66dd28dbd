// Holding the saver's windows against other programs (see window_guard.h).
#include "saver/window_guard.h"

namespace mv {

bool TakesEvent(WindowEventKind kind, bool sentByClient)
{
    switch (kind) {
    case WindowEventKind::Key:
    case WindowEventKind::Button:
    case WindowEventKind::Motion:
    case WindowEventKind::Focus:
    case WindowEventKind::Crossing:
        return !sentByClient;
    case WindowEventKind::CloseRequest:
    case WindowEventKind::Other:
        return true;
    }
    return true;
}

// A window taken off the root went through an unmap on the way, and a window
// that stopped being viewable lost its grabs and its focus: both are taken
// again once it is back. Mapping and reparenting put a window on top of its
// new siblings, which may still be foreign ones above it, so it is raised as
// well.
Restoration WhatToRestore(const SeenWindow& seen, const ScreenRect& wanted, bool wantsFocus)
{
    Restoration restore;
    restore.Reparent = !seen.OnRoot;
    restore.Place = restore.Reparent || seen.Geometry != wanted;
    restore.Map = restore.Reparent || !seen.Mapped;
    restore.Raise = restore.Map || seen.Covered;
    const bool leftScreen = restore.Reparent || !seen.Viewable || !seen.Mapped;
    restore.Focus = wantsFocus && (leftScreen || !seen.Focused);
    restore.RetakeInput = leftScreen;
    return restore;
}

} // namespace mv
