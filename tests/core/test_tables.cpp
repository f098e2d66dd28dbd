// The lookup tables built by BuildTables.
#include "engine/engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace mv {
namespace {

// Fills engine states with BuildTables and compares the resulting tables with worked values.
// EngineWith writes the settings before it builds, because the bands depend on ColourLevels and
// the ramps on ShadeMode. Two of the tests build again in the same state, to pin down which
// contents of an earlier build survive the next one.
std::unique_ptr<EngineState> EngineWith(int radius, int levels = 8, uint8_t shade = ShadeFlat)
{
    auto e = std::make_unique<EngineState>();
    e->Settings.BlobRadius = radius;
    e->Settings.ColourLevels = levels;
    e->Settings.ShadeMode = shade;
    e->Settings.ImageSize = 40;
    BuildTables(*e, radius);
    return e;
}

TEST(KernelTable, RadiusSixteenMatchesTheDesignedShape)
{
    auto e = EngineWith(16);
    const int row[] = { 24, 24, 24, 23, 22, 21, 20, 19, 17, 15, 13, 11, 9, 7, 5, 2, 0 };
    for (int dx = 0; dx <= 16; ++dx) {
        EXPECT_EQ(e->Kernel(0, dx), row[dx]) << "dx " << dx;
        EXPECT_EQ(e->Kernel(0, -dx), row[dx]) << "dx " << -dx;
        EXPECT_EQ(e->Kernel(dx, 0), row[dx]) << "dy " << dx;
    }
    // The value follows the distance from the centre: (4, 3) is 5 away and gives row[5], 21; (9,
    // 12) is 15 away and gives row[15], 2.
    EXPECT_EQ(e->Kernel(4, 3), 21);
    EXPECT_EQ(e->Kernel(8, 8), 11);
    EXPECT_EQ(e->Kernel(11, 11), 1);
    EXPECT_EQ(e->Kernel(9, 12), 2);
    for (int dy = -16; dy <= 16; ++dy)
        for (int dx = -16; dx <= 16; ++dx)
            if (dx * dx + dy * dy >= 256) {
                EXPECT_EQ(e->Kernel(dy, dx), 0) << dy << "," << dx;
            }
}

TEST(KernelTable, CentreIsOneAndAHalfRadiiRoundedToEven)
{
    // Odd radii end in a half, which goes to the even neighbour: 25.5 becomes 26, but 28.5 becomes
    // 28.
    const std::pair<int, int> centres[]
        = { { 16, 24 }, { 17, 26 }, { 19, 28 }, { 127, 190 }, { 128, 192 }, { 144, 216 }, { 1, 2 } };
    for (auto [radius, centre] : centres) EXPECT_EQ(EngineWith(radius)->Kernel(0, 0), centre) << "radius " << radius;
}

TEST(KernelTable, SmallerBuildLeavesOuterCellsAndLargerOverwritesThem)
{
    auto e = EngineWith(128);
    const int32_t outer = e->Kernel(0, 100);
    // Were this cell 0, the comparisons below could not tell a kept value from a cleared one.
    ASSERT_GT(outer, 0);
    e->Settings.BlobRadius = 16;
    BuildTables(*e, 16);
    EXPECT_EQ(e->Kernel(0, 100), outer);
    // The rim itself belongs to the smaller build: its 0 replaces what radius 128 had left there.
    EXPECT_EQ(e->Kernel(0, 16), 0);
    // A marker that the build for 128 has to replace.
    e->Kernel(0, 100) = -7;
    e->Settings.BlobRadius = 128;
    BuildTables(*e, 128);
    EXPECT_EQ(e->Kernel(0, 100), outer);
}

TEST(KernelTable, SymmetricAndFallingTowardsTheRim)
{
    auto e = EngineWith(97);
    for (int dy = -97; dy <= 97; ++dy)
        for (int dx = -97; dx <= 97; ++dx) {
            // With the swap of dy and dx below, this also covers the mirror from left to right.
            ASSERT_EQ(e->Kernel(dy, dx), e->Kernel(-dy, dx));
            ASSERT_EQ(e->Kernel(dy, dx), e->Kernel(dx, dy));
            if (dx > 0) {
                ASSERT_LE(e->Kernel(dy, dx), e->Kernel(dy, dx - 1));
            }
        }
}

TEST(BandTable, FirstIndexOfEachBand)
{
    const std::pair<int, std::vector<int>> table[] = {
        { 1, { 16 } },
        { 2, { 16, 96 } },
        { 4, { 16, 48, 72, 96 } },
        { 6, { 16, 32, 48, 64, 80, 96 } },
        { 7, { 14, 28, 42, 55, 69, 83, 96 } },
        { 8, { 12, 24, 36, 48, 60, 72, 84, 96 } },
    };
    for (const auto& [levels, starts] : table) {
        auto e = EngineWith(16, levels);
        int band = 0;
        for (int i = 0; i <= 1024; ++i) {
            // The size test comes first, so starts is not read past its end; after the last start
            // the band stays the same up to index 1024.
            if (band < static_cast<int>(starts.size()) && i == starts[band]) ++band;
            ASSERT_EQ(e->BandTable[i], band) << "levels " << levels << " index " << i;
        }
        EXPECT_EQ(band, levels);
    }
}

TEST(SquareTable, ScaledSquareOfKernelLessBias)
{
    // The entries fit 4 * (kernel - bias)^2 / radius: 4 * 72 * 72 / 48 = 432, and with bias 5, 4 *
    // 67 * 67 / 48 = 374.08, stored as 374.
    auto e48 = EngineWith(48);
    EXPECT_EQ(e48->SquareTable[72][0], 432);
    EXPECT_EQ(e48->SquareTable[72][5], 374);
    EXPECT_EQ(EngineWith(16)->SquareTable[24][0], 144);
    auto e128 = EngineWith(128);
    EXPECT_EQ(e128->SquareTable[192][0], 1152);
    EXPECT_EQ(e128->SquareTable[1024][0], 4194304 / 128);
}

TEST(RootTable, NegativeRoundedRoots)
{
    auto e = EngineWith(16);
    // Roots go to the nearest whole number and keep the minus sign: 6 has 2.45 and gives -2, 7 has
    // 2.65 and gives -3.
    const std::pair<int, int> cases[]
        = { { -1, -1 }, { -2, -1 }, { -3, -2 }, { -6, -2 }, { -7, -3 }, { -16, -4 }, { -1024, -32 }, { 0, 0 } };
    for (auto [i, root] : cases) EXPECT_EQ(e->Root(i), root) << i;
}

TEST(ColourRamp, LavaRampAndFlatLeavesRampsAlone)
{
    auto e = std::make_unique<EngineState>();
    SceneSettings& s = e->Settings;
    s = {};
    s.PaletteRed = { 0, 192, 255, 255, 255, 255, 255, 255, 255 };
    s.PaletteGreen = { 0, 40, 80, 120, 160, 200, 240, 255, 255 };
    s.PaletteBlue = { 0, 0, 0, 0, 0, 32, 96, 160, 224 };
    s.BlobRadius = 40;
    s.ColourLevels = 8;
    s.ShadeMode = ShadeFlat;
    BuildTables(*e, 40);
    EXPECT_EQ(e->RampRed[40], 0); // Flat does not build them

    s.ShadeMode = ShadeSoft;
    BuildTables(*e, 40);
    EXPECT_EQ(e->RampRed[40], 201);
    EXPECT_EQ(e->RampGreen[40], 48);
    EXPECT_EQ(e->RampBlue[40], 0);
    EXPECT_EQ(e->RampRed[0], 0);
    // The end of the ramp stays a little below the last palette entry: 255 gives 247 and 224 gives
    // 217, about 31/32.
    EXPECT_EQ(e->RampRed[255], 247);
    EXPECT_EQ(e->RampGreen[255], 247);
    EXPECT_EQ(e->RampBlue[255], 217);

    // With red at 255 throughout, a rebuilt ramp would no longer hold 201 at index 40.
    s.PaletteRed.fill(255);
    s.ShadeMode = ShadeFlat;
    BuildTables(*e, 40);
    EXPECT_EQ(e->RampRed[40], 201); // the old ramp stays while Flat
}

} // namespace
} // namespace mv
