// The rules that hold the saver's windows against other programs: which
// events count when another client made them up, and what goes back after
// each way another client can move a window out of the way.
#include "saver/window_guard.h"

#include <gtest/gtest.h>

#include <string>

namespace mv {
namespace {

// Every kind is asked about twice, once as a real event and once as one sent by a client. The five
// kinds a user produces by hand flip from taken to refused, while CloseRequest and Other are taken
// both ways, so the sent flag alone must never be enough to drop an event.
TEST(WindowGuardTest, InputMadeUpByAnotherClientNeverCountsButItsCloseRequestDoes)
{
    using Kind = WindowEventKind;
    struct Case {
        Kind kind;
        const char* name;
        bool takenReal;
        bool takenSent;
    };
    const Case cases[] = {
        { Kind::Key, "key", true, false },
        { Kind::Button, "button", true, false },
        { Kind::Motion, "motion", true, false },
        { Kind::Focus, "focus change", true, false },
        { Kind::Crossing, "pointer crossing", true, false },
        { Kind::CloseRequest, "close request", true, true },
        { Kind::Other, "other", true, true },
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TakesEvent(c.kind, false), c.takenReal) << c.name << " from the devices";
        EXPECT_EQ(TakesEvent(c.kind, true), c.takenSent) << c.name << " sent by a client";
    }
}

TEST(WindowGuardTest, EachWayOfMovingAWindowAsidePutsBackWhatItChangedAndNoMore)
{
    const ScreenRect full { 0, 0, 1280, 1024 };
    // The undisturbed state: on the root, mapped, viewable, filling the screen, uncovered and
    // focused. It must need no restoring with or without wantsFocus, otherwise the cases built
    // from it would expect more than their own change.
    const SeenWindow inPlace { true, true, true, full, false, true };
    struct Case {
        const char* what;
        SeenWindow seen;
        bool wantsFocus;
        Restoration restore; // Reparent, Place, Map, Raise, Focus, RetakeInput
    };
    // Works on a copy of inPlace, so one case's change cannot leak into the next and each row
    // names only the fields that differ.
    auto seen = [&](auto change) {
        SeenWindow window = inPlace;
        change(window);
        return window;
    };
    // Unmapping calls for Map, Raise and RetakeInput together, and reparenting adds Reparent and
    // Place to those three. Focus joins them only when wantsFocus is set, and losing the focus
    // alone asks for nothing without it.
    const Case cases[] = {
        { "untouched", inPlace, false, {} },
        { "untouched prompt", inPlace, true, {} },
        { "lowered below another window", seen([](SeenWindow& w) { w.Covered = true; }), false,
            { false, false, false, true, false, false } },
        { "resized to 1x1", seen([](SeenWindow& w) {
             w.Geometry = { 0, 0, 1, 1 };
         }),
            false, { false, true, false, false, false, false } },
        { "moved off the screen", seen([](SeenWindow& w) {
             // The size is still the screen's, so this row fails if only width and height are
             // compared and the position is ignored.
             w.Geometry = { 5000, -3, 1280, 1024 };
         }),
            false, { false, true, false, false, false, false } },
        { "left at 640x480 by a screen that grew", seen([](SeenWindow& w) {
             // The target is the screen's present size, so a window nobody touched still needs
             // Place once the screen is larger than it.
             w.Geometry = { 0, 0, 640, 480 };
         }),
            false, { false, true, false, false, false, false } },
        { "unmapped", seen([](SeenWindow& w) { w.Mapped = w.Viewable = false; }), false,
            { false, false, true, true, false, true } },
        { "unmapped prompt", seen([](SeenWindow& w) { w.Mapped = w.Viewable = false; }), true,
            { false, false, true, true, true, true } },
        { "reparented into an unmapped window", seen([](SeenWindow& w) {
             // Mapped stays true here, yet Map is expected: leaving the root is enough to ask for
             // it, as the next row shows with a window that is even still viewable.
             w.OnRoot = w.Viewable = false;
             // This equals the full rectangle and Place is expected all the same. A position
             // counts from the parent window, so matching numbers prove nothing while the parent
             // is not the root.
             w.Geometry = { 0, 0, 1280, 1024 };
         }),
            false, { true, true, true, true, false, true } },
        { "reparented into a shown window, still viewable", seen([](SeenWindow& w) { w.OnRoot = false; }), false,
            { true, true, true, true, false, true } },
        { "reparented prompt", seen([](SeenWindow& w) { w.OnRoot = w.Viewable = false; }), true,
            { true, true, true, true, true, true } },
        { "prompt that lost the focus", seen([](SeenWindow& w) { w.Focused = false; }), true,
            { false, false, false, false, true, false } },
        { "saver without the focus (its grab keeps the keys)", seen([](SeenWindow& w) { w.Focused = false; }), false, {} },
    };
    for (const Case& c : cases) {
        const Restoration got = WhatToRestore(c.seen, full, c.wantsFocus);
        EXPECT_EQ(got, c.restore) << c.what << ": reparent " << got.Reparent << " place " << got.Place << " map " << got.Map
                                  << " raise " << got.Raise << " focus " << got.Focus << " retake " << got.RetakeInput;
        // Any() has to agree with the whole-struct comparison: false for the rows that expect {},
        // true as soon as one action is set.
        EXPECT_EQ(got.Any(), !(c.restore == Restoration {})) << c.what;
    }
}

} // namespace
} // namespace mv
