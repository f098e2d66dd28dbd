// An output's device pixels at integer and fractional scales, and the
// blocks of whole tiles it is cut into: every block boundary a whole logical
// pixel, the blocks covering the output edge to edge in both kinds of pixel.
#include "saver/output_blocks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace mv {
namespace {

// Arguments go straight into the fields in declaration order, so a new or moved field in
// OutputScaleFacts shifts the meaning of every row below. A mode of 0 by 0 stands for no mode
// known and a scale120 of 0 for no fractional scale. scale120 counts in 120ths: 150 is 1.25, 180
// is 1.5 and 210 is 1.75.
OutputScaleFacts Facts(
    int32_t logicalW, int32_t logicalH, int32_t scale, int32_t modeW, int32_t modeH, uint32_t scale120, bool viewporter)
{
    return { logicalW, logicalH, scale, modeW, modeH, scale120, viewporter };
}

TEST(OutputBlocks, DevicePixelsAtEachScale)
{
    // Width and height are the device pixels expected. In each row with a viewport the buffer
    // scale is 1, because the viewport then does the scaling; without one the buffer scale has to
    // carry it.
    struct Case {
        std::string what;
        OutputScaleFacts facts;
        int32_t width, height;
        bool viewport;
        int32_t bufferScale;
    };
    // The fractional scale goes before the mode: 180/120 is 1.5, so 853 gives 1279.5, rounded up
    // to 1280, and 683 gives 1024.5, rounded up to 1025 although the mode says 1024. An edge is
    // cut at 16384, and at scale 3 at 16383, which is 3 times 5461, so that the buffer stays a
    // multiple of its scale.
    const Case cases[] = {
        { "scale 1", Facts(640, 480, 1, 640, 480, 0, true), 640, 480, true, 1 },
        { "scale 2 without a viewporter", Facts(400, 300, 2, 800, 600, 0, false), 800, 600, false, 2 },
        { "scale 2 from the mode", Facts(400, 300, 2, 800, 600, 0, true), 800, 600, true, 1 },
        // wl_output says 2 for these; the mode has the pixels that are shown.
        { "1.25 from the mode", Facts(1024, 800, 2, 1280, 1000, 0, true), 1280, 1000, true, 1 },
        { "1.5 from the mode", Facts(800, 600, 2, 1200, 900, 0, true), 1200, 900, true, 1 },
        { "1.75 from the mode", Facts(800, 600, 2, 1400, 1050, 0, true), 1400, 1050, true, 1 },
        { "1.5 with a logical size cut down", Facts(853, 682, 2, 1280, 1024, 0, true), 1280, 1024, true, 1 },
        { "1.5 without a viewporter stays at 2", Facts(800, 600, 2, 1200, 900, 0, false), 1600, 1200, false, 2 },
        { "the fractional scale, rounded halfway up", Facts(853, 683, 2, 1280, 1024, 180, true), 1280, 1025, true, 1 },
        { "1.25 as a fractional scale", Facts(1024, 800, 2, 0, 0, 150, true), 1280, 1000, true, 1 },
        { "a fractional scale without a viewporter is not used", Facts(800, 600, 2, 1200, 900, 180, false), 1600, 1200, false,
            2 },
        { "no mode known", Facts(800, 600, 2, 0, 0, 0, true), 1600, 1200, false, 2 },
        // A compositor that kept a panel's 30 pixels: the surface is not the output.
        { "a surface smaller than its output", Facts(1280, 994, 1, 1280, 1024, 0, true), 1280, 994, false, 1 },
        { "a mode of another shape", Facts(800, 600, 2, 1600, 900, 0, true), 1600, 1200, false, 2 },
        { "a scale below 1 counts as 1", Facts(640, 480, 0, 0, 0, 0, false), 640, 480, false, 1 },
        { "an edge beyond any buffer", Facts(20000, 100, 1, 0, 0, 0, false), 16384, 100, false, 1 },
        { "at scale 3 the cut keeps whole scaled pixels", Facts(6000, 100, 3, 0, 0, 0, false), 16383, 300, false, 3 },
    };
    for (const Case& c : cases) {
        const DevicePlan plan = PlanDevicePixels(c.facts);
        EXPECT_EQ(plan.X.Device, c.width) << c.what;
        EXPECT_EQ(plan.Y.Device, c.height) << c.what;
        EXPECT_EQ(plan.Viewport, c.viewport) << c.what;
        EXPECT_EQ(plan.BufferScale, c.bufferScale) << c.what;
    }
    // One logical edge of zero or less empties the whole plan, even with a usable mode beside it.
    EXPECT_TRUE(PlanDevicePixels(Facts(0, 480, 1, 640, 480, 0, true)).Empty());
    EXPECT_TRUE(PlanDevicePixels(Facts(640, -1, 1, 640, 480, 0, true)).Empty());
}

TEST(OutputBlocks, BlocksAreWholeTilesOnWholeLogicalPixels)
{
    // The tile edge serves both axes here, and least is the smallest block edge wanted, in device
    // pixels like the tile. The grid reads block width, block height, columns, rows.
    struct Case {
        std::string what;
        OutputScaleFacts facts;
        int32_t tile, least;
        BlockGrid grid;
    };
    // A block grows by whole tiles until it reaches the least edge and also ends on a whole
    // logical pixel. At scale 1, four tiles of 144 make 576, the first multiple not below 512, and
    // 1280 by 1024 then needs 3 by 2 blocks. At 1.25 a tile is 115.2 logical pixels, so only every
    // fifth tile ends on a whole one: 720 device pixels are 576 logical. Where no such block fits,
    // the output is one block of its own size.
    const Case cases[] = {
        { "scale 1", Facts(1280, 1024, 1, 1280, 1024, 0, true), 144, 512, { 576, 576, 3, 2 } },
        { "scale 2: a tile of 144 is 72 logical pixels", Facts(400, 300, 2, 800, 600, 0, false), 144, 512, { 576, 576, 2, 2 } },
        { "scale 3 and a tile of 320: 3 tiles make 320 logical", Facts(640, 480, 3, 1920, 1440, 0, false), 320, 512,
            { 960, 960, 2, 2 } },
        { "1.5: 144 is 96 logical", Facts(800, 600, 2, 1200, 900, 0, true), 144, 512, { 576, 576, 3, 2 } },
        { "1.25: five tiles make 576 logical", Facts(1024, 800, 2, 1280, 1000, 0, true), 144, 512, { 720, 720, 2, 2 } },
        { "1.75: seven tiles make 576 logical", Facts(800, 600, 2, 1400, 1050, 0, true), 144, 512, { 1008, 1008, 2, 2 } },
        { "1.75 as a fractional scale", Facts(800, 600, 2, 0, 0, 210, true), 144, 512, { 1008, 1008, 2, 2 } },
        { "a logical size that is not the mode over the scale: one block", Facts(853, 682, 2, 1280, 1024, 0, true), 144, 512,
            { 1280, 1024, 1, 1 } },
        { "a tile larger than the output", Facts(200, 150, 1, 200, 150, 0, true), 320, 512, { 200, 150, 1, 1 } },
        { "no least edge: one tile a block", Facts(640, 480, 1, 640, 480, 0, true), 144, 0, { 144, 144, 5, 4 } },
        { "a least edge beyond the output: one block", Facts(640, 480, 1, 640, 480, 0, true), 144, 100000, { 640, 480, 1, 1 } },
        { "no tile: one block", Facts(640, 480, 1, 640, 480, 0, true), 0, 512, { 640, 480, 1, 1 } },
        { "a small tile", Facts(1280, 1024, 1, 1280, 1024, 0, true), 40, 100, { 120, 120, 11, 9 } },
    };
    for (const Case& c : cases) {
        const DevicePlan plan = PlanDevicePixels(c.facts);
        EXPECT_EQ(PlanBlocks(plan, c.tile, c.tile, c.least), c.grid) << c.what;
    }
    // Default facts have no size, so the plan is empty and the grid must be the empty one too.
    EXPECT_EQ(PlanBlocks(PlanDevicePixels({}), 144, 144, 512), BlockGrid {});
    const DevicePlan wide = PlanDevicePixels(Facts(1280, 1024, 1, 1280, 1024, 0, true));
    // The axes are planned apart: a tile 144 wide already reaches 100, while a height of 40 needs
    // three tiles, 120. Rounded up, 1280/144 and 1024/120 both give 9.
    EXPECT_EQ(PlanBlocks(wide, 144, 40, 100), (BlockGrid { 144, 120, 9, 9 }));
}

// Every block of every plan: interior blocks are whole tiles and start on a
// tile's corner, the blocks cover the output edge to edge without gaps or
// overlaps in device and in logical pixels, and each block's device size is
// its logical size at the output's scale.
TEST(OutputBlocks, BlocksCoverTheOutputExactly)
{
    // The scale is written out by hand and not read from the plan, so the corner checks below do
    // not depend on the code they test.
    struct Case {
        OutputScaleFacts facts;
        int32_t tile;
        double scale;
    };
    const Case cases[] = {
        { Facts(1280, 1024, 1, 1280, 1024, 0, true), 144, 1.0 },
        { Facts(1920, 1080, 2, 3840, 2160, 0, true), 144, 2.0 },
        { Facts(1920, 1080, 2, 0, 0, 0, false), 320, 2.0 },
        { Facts(1024, 800, 2, 1280, 1000, 0, true), 144, 1.25 },
        { Facts(800, 600, 2, 1200, 900, 0, true), 144, 1.5 },
        { Facts(800, 600, 2, 1400, 1050, 0, true), 144, 1.75 },
        { Facts(3072, 1728, 2, 3840, 2160, 0, true), 144, 1.25 },
        { Facts(853, 683, 2, 0, 0, 180, true), 144, 1.5 },
        { Facts(2194, 1234, 2, 0, 0, 210, true), 56, 1.75 },
        { Facts(1280, 1024, 1, 1280, 1024, 0, true), 40, 1.0 },
    };
    for (const Case& c : cases) {
        const DevicePlan plan = PlanDevicePixels(c.facts);
        const BlockGrid grid = PlanBlocks(plan, c.tile, c.tile, 512);
        const std::string what = std::to_string(c.facts.LogicalWidth) + " at " + std::to_string(c.scale);
        // Without this stop an empty grid would skip both loops and check no block at all.
        ASSERT_GT(grid.Count(), 0) << what;
        // Running sums of the sizes seen so far. Each is where the next block has to start, so a
        // gap or an overlap shows at the first block that is off.
        int32_t deviceX = 0, logicalX = 0;
        for (int32_t column = 0; column < grid.Columns; ++column) {
            int32_t deviceY = 0, logicalY = 0;
            // Declared outside the row loop because the last row's place supplies the column's
            // width afterwards; the count check above means there is at least one row.
            BlockPlace place;
            for (int32_t row = 0; row < grid.Rows; ++row) {
                place = PlaceOfBlock(plan, grid, column, row);
                EXPECT_EQ(place.DeviceX, deviceX) << what;
                EXPECT_EQ(place.DeviceY, deviceY) << what;
                EXPECT_EQ(place.LogicalX, logicalX) << what;
                EXPECT_EQ(place.LogicalY, logicalY) << what;
                // Only the start is held to the tile: the last column and row may end inside one,
                // where the output ends.
                EXPECT_EQ(place.DeviceX % c.tile, 0) << what;
                EXPECT_EQ(place.DeviceY % c.tile, 0) << what;
                // Where the compositor puts the block's far corner, rounding as it does.
                EXPECT_EQ(static_cast<int32_t>(std::lround((place.LogicalX + place.LogicalWidth) * c.scale)),
                    place.DeviceX + place.DeviceWidth)
                    << what << " column " << column;
                // lround takes halves away from zero, as the plan does: 683 logical rows at 1.5
                // end at 1024.5, which must be device row 1025.
                EXPECT_EQ(static_cast<int32_t>(std::lround((place.LogicalY + place.LogicalHeight) * c.scale)),
                    place.DeviceY + place.DeviceHeight)
                    << what << " row " << row;
                deviceY += place.DeviceHeight;
                logicalY += place.LogicalHeight;
            }
            // The sums must end exactly at the output's edge, so the last row is neither short nor
            // too long.
            EXPECT_EQ(deviceY, plan.Y.Device) << what;
            EXPECT_EQ(logicalY, plan.Y.Logical) << what;
            deviceX += place.DeviceWidth;
            logicalX += place.LogicalWidth;
        }
        EXPECT_EQ(deviceX, plan.X.Device) << what;
        EXPECT_EQ(logicalX, plan.X.Logical) << what;
    }
}

} // namespace
} // namespace mv
