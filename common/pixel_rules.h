// How a line and a fill land on whole pixels, written once for every canvas
// that sets pixels itself: the X11 canvas, the raster canvases of a host that
// paints into its own pixel buffer, and the tests' canvas in memory. Sharing
// the rule keeps what the painting tests check the same as what a user sees.
//
// A line leaves out its end pixel; a fill leaves out its right column and its
// bottom row (see canvas.h).
#pragma once

#include <algorithm>
#include <cstdlib>

namespace mv {

// Calls plot(x, y) for each pixel of the line from (fromX, fromY) towards
// (toX, toY), in order from the start, leaving (toX, toY) out.
template <class Plot> void ForEachLinePixel(int fromX, int fromY, int toX, int toY, Plot&& plot)
{
    const int dx = std::abs(toX - fromX), dy = -std::abs(toY - fromY);
    const int sx = fromX < toX ? 1 : -1, sy = fromY < toY ? 1 : -1;
    int error = dx + dy;
    int x = fromX, y = fromY;
    while (x != toX || y != toY) {
        plot(x, y);
        const int twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += sx;
        }
        if (twice <= dx) {
            error += dx;
            y += sy;
        }
    }
}

// The pixels a fill covers within a surface of width x height: left..right-1
// by top..bottom-1, cut to the surface. Empty when nothing is left.
struct PixelSpan {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;

    bool Empty() const { return Right <= Left || Bottom <= Top; }
};

inline PixelSpan FillSpan(int left, int top, int right, int bottom, int width, int height)
{
    return { std::max(left, 0), std::max(top, 0), std::min(right, width), std::min(bottom, height) };
}

} // namespace mv
