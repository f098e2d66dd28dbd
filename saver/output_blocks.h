// How a host with one surface per output (the Wayland host) lays each
// output's frames out in device pixels: the buffer size that reaches the
// screen pixel for pixel at any output scale, integer or fractional, and the
// blocks of whole tiles the output is cut into, so that one small buffer,
// filled once a frame, is shown side by side in place of a buffer of the
// whole output.
//
// A block starts where the output's tiling starts a tile, and lies at a
// whole logical pixel that the compositor maps back onto the same device
// pixel: every block then shows the same pixels, the tile repeated from the
// block's corner, and the output shows the tile repeated from its corner as
// one buffer of its full size would.
#pragma once

#include <cstdint>

namespace mv {

// What the compositor tells of an output and the surface that covers it.
struct OutputScaleFacts {
    int32_t LogicalWidth = 0; // the surface's size as configured, logical pixels
    int32_t LogicalHeight = 0;
    int32_t OutputScale = 1; // wl_output's integer scale (a fractional one rounded up)
    int32_t ModeWidth = 0; // the output's current mode as shown, device pixels; 0 when unknown
    int32_t ModeHeight = 0;
    uint32_t PreferredScale120 = 0; // the fractional scale the compositor asks for, in 120ths; 0 when none
    bool Viewporter = false; // a buffer can be shown at a size of its own (wp_viewporter)
};

// One edge of an output: its size in device and logical pixels, and how a
// device position maps to a logical one (times Num, divided by Den).
struct AxisMap {
    int32_t Device = 0;
    int32_t Logical = 0;
    int64_t Num = 1;
    int64_t Den = 1;
    // Whether device position x lies on a whole logical pixel.
    bool Exact(int64_t x) const { return (x * Num) % Den == 0; }
    int32_t LogicalOf(int64_t x) const { return static_cast<int32_t>(x * Num / Den); }
    bool operator==(const AxisMap&) const = default;
};

// How the surface's buffers are shown: Viewport (buffer scale 1, each
// surface's viewport destination set to its logical size) or the integer
// buffer scale BufferScale.
struct DevicePlan {
    AxisMap X;
    AxisMap Y;
    bool Viewport = false;
    int32_t BufferScale = 1;
    bool Empty() const { return X.Device <= 0 || Y.Device <= 0; }
    bool operator==(const DevicePlan&) const = default;
};

// The output's device pixels: with the fractional scale and a viewport, the
// logical size times the scale (rounded halfway away from zero, as the
// compositor rounds it); with a viewport but no fractional scale, the
// output's mode, shown at the logical size; without a viewport, the logical
// size times the integer scale, which is exact only at integer scales.
DevicePlan PlanDevicePixels(const OutputScaleFacts& facts);

// The blocks one output is cut into: a block is a whole number of tiles,
// at least leastEdge device pixels where the output is larger, on whole
// logical pixels; the last column and row are cut at the output's edges.
// Where no such block is smaller than the output, one block covers it all.
struct BlockGrid {
    int32_t BlockWidth = 0; // device pixels
    int32_t BlockHeight = 0;
    int32_t Columns = 0;
    int32_t Rows = 0;
    int32_t Count() const { return Columns * Rows; }
    bool operator==(const BlockGrid&) const = default;
};
BlockGrid PlanBlocks(const DevicePlan& plan, int32_t tileWidth, int32_t tileHeight, int32_t leastEdge);

// Where block (column, row) lies on the output and how large it is, in
// device and in logical pixels (relative to the output's top-left corner).
struct BlockPlace {
    int32_t DeviceX = 0;
    int32_t DeviceY = 0;
    int32_t DeviceWidth = 0;
    int32_t DeviceHeight = 0;
    int32_t LogicalX = 0;
    int32_t LogicalY = 0;
    int32_t LogicalWidth = 0;
    int32_t LogicalHeight = 0;
    bool operator==(const BlockPlace&) const = default;
};
BlockPlace PlaceOfBlock(const DevicePlan& plan, const BlockGrid& grid, int32_t column, int32_t row);

} // namespace mv
