// An output's device pixels and the blocks it is cut into (see output_blocks.h).
#include "saver/output_blocks.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

namespace mv {

namespace {

// More device pixels than any output has; keeps a buffer's size
// (edge x edge x 4 bytes) within 32 bits.
constexpr int32_t kMaxDeviceEdge = 16384;

AxisMap Reduced(int32_t device, int32_t logical, int64_t num, int64_t den)
{
    const int64_t common = std::gcd(num, den);
    return { device, logical, num / common, den / common };
}

// Logical size times scale/120, rounded halfway away from zero.
AxisMap FractionalAxis(int32_t logical, uint32_t scale120)
{
    const int64_t device = std::min<int64_t>((int64_t(logical) * scale120 + 60) / 120, kMaxDeviceEdge);
    return Reduced(static_cast<int32_t>(device), logical, 120, scale120);
}

AxisMap ModeAxis(int32_t logical, int32_t mode)
{
    const int32_t device = std::min(mode, kMaxDeviceEdge);
    return Reduced(device, logical, logical, device);
}

AxisMap IntegerAxis(int32_t logical, int32_t scale)
{
    const int64_t device = std::min<int64_t>(int64_t(logical) * scale, kMaxDeviceEdge / scale * scale);
    return { static_cast<int32_t>(device), logical, 1, scale };
}

// The mode describes the surface when the surface covers the whole output:
// both edges then shrink by one scale (each rounded to a whole logical
// pixel), never by more than the integer scale that wl_output rounds up to.
// A surface smaller than its output (a compositor that kept a panel's
// space) is not stretched over the mode's pixels.
bool ModeFits(const OutputScaleFacts& facts, int32_t scale)
{
    if (facts.ModeWidth <= 0 || facts.ModeHeight <= 0) return false;
    if (int64_t(facts.ModeWidth) > int64_t(facts.LogicalWidth) * scale) return false;
    if (int64_t(facts.ModeHeight) > int64_t(facts.LogicalHeight) * scale) return false;
    const int64_t skew
        = std::llabs(int64_t(facts.ModeWidth) * facts.LogicalHeight - int64_t(facts.ModeHeight) * facts.LogicalWidth);
    return skew <= std::max(facts.ModeWidth, facts.ModeHeight);
}

// The least whole number of tiles that ends on a whole logical pixel and
// spans at least leastEdge; the whole edge where that is no shorter.
int32_t BlockEdge(const AxisMap& axis, int32_t tile, int32_t leastEdge)
{
    if (axis.Device <= 0) return 0;
    if (tile <= 0) return axis.Device;
    const int64_t step = std::lcm(int64_t(tile), axis.Den / std::gcd(axis.Num, axis.Den));
    if (step >= axis.Device) return axis.Device;
    const int64_t block = step * std::max<int64_t>(1, (int64_t(std::max(leastEdge, 0)) + step - 1) / step);
    return static_cast<int32_t>(std::min<int64_t>(block, axis.Device));
}

} // namespace

DevicePlan PlanDevicePixels(const OutputScaleFacts& facts)
{
    DevicePlan plan;
    if (facts.LogicalWidth <= 0 || facts.LogicalHeight <= 0) return plan;
    const int32_t scale = std::max(facts.OutputScale, 1);
    if (facts.Viewporter && facts.PreferredScale120 > 0) {
        plan.X = FractionalAxis(facts.LogicalWidth, facts.PreferredScale120);
        plan.Y = FractionalAxis(facts.LogicalHeight, facts.PreferredScale120);
        plan.Viewport = true;
    } else if (facts.Viewporter && ModeFits(facts, scale)) {
        plan.X = ModeAxis(facts.LogicalWidth, facts.ModeWidth);
        plan.Y = ModeAxis(facts.LogicalHeight, facts.ModeHeight);
        plan.Viewport = true;
    } else {
        plan.X = IntegerAxis(facts.LogicalWidth, scale);
        plan.Y = IntegerAxis(facts.LogicalHeight, scale);
        plan.BufferScale = scale;
    }
    return plan;
}

BlockGrid PlanBlocks(const DevicePlan& plan, int32_t tileWidth, int32_t tileHeight, int32_t leastEdge)
{
    BlockGrid grid;
    if (plan.Empty()) return grid;
    grid.BlockWidth = BlockEdge(plan.X, tileWidth, leastEdge);
    grid.BlockHeight = BlockEdge(plan.Y, tileHeight, leastEdge);
    grid.Columns = (plan.X.Device + grid.BlockWidth - 1) / grid.BlockWidth;
    grid.Rows = (plan.Y.Device + grid.BlockHeight - 1) / grid.BlockHeight;
    return grid;
}

namespace {

// One block's span on one edge: its device start and length, and the same
// in logical pixels; the last block ends where the output ends.
void PlaceOnAxis(const AxisMap& axis, int32_t block, int32_t index, int32_t count, int32_t& device, int32_t& deviceLength,
    int32_t& logical, int32_t& logicalLength)
{
    device = index * block;
    deviceLength = std::min(block, axis.Device - device);
    logical = axis.LogicalOf(device);
    logicalLength = index == count - 1 ? axis.Logical - logical : axis.LogicalOf(int64_t(device) + block) - logical;
}

} // namespace

BlockPlace PlaceOfBlock(const DevicePlan& plan, const BlockGrid& grid, int32_t column, int32_t row)
{
    BlockPlace place;
    PlaceOnAxis(
        plan.X, grid.BlockWidth, column, grid.Columns, place.DeviceX, place.DeviceWidth, place.LogicalX, place.LogicalWidth);
    PlaceOnAxis(plan.Y, grid.BlockHeight, row, grid.Rows, place.DeviceY, place.DeviceHeight, place.LogicalY, place.LogicalHeight);
    return place;
}

} // namespace mv
