// Where the full-screen saver draws its tile when the desktop spans several
// monitors.
//
// One window covers the whole desktop. Each monitor shows the tile side by
// side from its own top-left corner, so every monitor looks like the primary
// one: a tile starting in the corner, the last column and row cut off at the
// monitor's edge. Parts of the window that no monitor shows (the gap beside
// a smaller monitor, a screen larger than its monitors) are tiled from the
// window's corner, so nothing of the desktop stays visible.
//
// The hosts report the screen and the monitors; this file decides the rest,
// so that the geometry is tested without a display.
#pragma once

#include <cstdint>
#include <vector>

namespace mv {

// A rectangle in pixels: its top-left corner and its size.
struct ScreenRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;

    int64_t Right() const { return int64_t(Left) + Width; }
    int64_t Bottom() const { return int64_t(Top) + Height; }
    bool Empty() const { return Width <= 0 || Height <= 0; }
    bool operator==(const ScreenRect&) const = default;
};

// The desktop as a host sees it, in screen pixels.
struct DesktopMonitors {
    // The area the window must cover (the X screen, Windows' virtual screen).
    // Empty: the smallest rectangle around the monitors.
    ScreenRect Screen;
    // The monitors, the primary one first. None: the screen is one monitor.
    std::vector<ScreenRect> Monitors;
};

// One part of the window, filled with copies of the tile side by side; the
// copy in the part's top-left corner starts at (OriginX, OriginY).
struct TileArea {
    ScreenRect Clip; // in window coordinates
    int32_t OriginX = 0;
    int32_t OriginY = 0;

    bool operator==(const TileArea&) const = default;
};

struct SaverLayout {
    ScreenRect Window; // where the window goes, in screen pixels
    std::vector<TileArea> Areas; // drawn in this order; they never overlap

    // The part of the window that the primary monitor shows, in window
    // coordinates (the whole window when there is one monitor).
    ScreenRect Primary;
};

// Monitors overlap only when the system mirrors one onto another or is set up
// oddly; the primary monitor then keeps its own picture and the others show
// the rest of theirs.
SaverLayout LayOutSaver(const DesktopMonitors& desktop);

} // namespace mv
