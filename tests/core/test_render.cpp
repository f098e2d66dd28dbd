// Scenes and frames: InitScene, RenderFrame against the plain reference, the
// shading formulas and the blobs' motion.
#include "engine/engine.h"
#include "engine/stamp_sum.h"
#include "engine/vector_paths.h"
#include "tests/reference/reference_render.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace mv {
namespace {

SceneSettings Settings(uint8_t shade, int levels, int count, int radius, int size)
{
    SceneSettings s;
    s.ShadeMode = shade;
    s.ColourLevels = levels;
    s.BlobCount = count;
    s.BlobRadius = radius;
    s.ImageSize = size;
    for (int i = 0; i < kPaletteSize; ++i) {
        s.PaletteRed[i] = static_cast<uint8_t>(30 * i);
        s.PaletteGreen[i] = static_cast<uint8_t>(255 - 25 * i);
        s.PaletteBlue[i] = static_cast<uint8_t>(17 * i * i % 256);
    }
    return s;
}

std::unique_ptr<EngineState> SceneWith(const SceneSettings& settings, uint64_t seed = 1)
{
    auto e = std::make_unique<EngineState>();
    PrepareEngine(*e, seed);
    e->Settings = settings;
    InitScene(*e);
    return e;
}

bool SameFrame(const EngineState& a, const EngineState& b)
{
    if (a.Frame.Width() != b.Frame.Width()) return false;
    for (int y = 0; y < a.Frame.Height(); ++y)
        if (std::memcmp(a.Frame.Row(y), b.Frame.Row(y), static_cast<size_t>(3 * a.Frame.Width())) != 0) return false;
    return true;
}

// Puts one still blob of Bias 0 at (x, y) and parks the rest.
void LoneBlob(EngineState& e, int x, int y)
{
    e.Settings.BlobCount = 1;
    e.Blobs[0] = Blob { x, y, 0, 0, 0 };
}

TEST(InitScene, PlacesEveryBlobInsideTheTileAndMoving)
{
    for (int size : { 40, 97, 320 }) {
        auto e = SceneWith(Settings(ShadeFlat, 8, 4, 16, size), size);
        EXPECT_EQ(e->Frame.Width(), size);
        EXPECT_EQ(e->Frame.Height(), size);
        for (const Blob& b : e->Blobs) {
            ASSERT_GE(b.X, 0);
            ASSERT_LT(b.X, size);
            ASSERT_GE(b.Y, 0);
            ASSERT_LT(b.Y, size);
            ASSERT_GE(b.Bias, 0);
            ASSERT_LE(b.Bias, 15);
            ASSERT_GE(b.DX, -4);
            ASSERT_LE(b.DX, 4);
            ASSERT_GE(b.DY, -4);
            ASSERT_LE(b.DY, 4);
            ASSERT_NE(std::abs(b.DX) + std::abs(b.DY), 0);
        }
    }
}

TEST(InitScene, DrawsPositionBiasThenStepsInOrder)
{
    auto e = SceneWith(Settings(ShadeFlat, 8, 4, 16, 200), 99);
    Random rng(99);
    for (const Blob& b : e->Blobs) {
        EXPECT_EQ(b.X, rng.R(200));
        EXPECT_EQ(b.Y, rng.R(200));
        EXPECT_EQ(b.Bias, rng.R(16));
        int dx, dy;
        do {
            dx = rng.R(9) - 4;
            dy = rng.R(9) - 4;
        } while (dx == 0 && dy == 0);
        EXPECT_EQ(b.DX, dx);
        EXPECT_EQ(b.DY, dy);
    }
}

TEST(RenderFrame, OnlyTheCountedBlobsMoveAndTheRestWait)
{
    auto e = SceneWith(Settings(ShadeFlat, 8, 4, 16, 40));
    const BlobArray start = e->Blobs;
    RenderFrame(*e);
    for (int b = 0; b < 4; ++b) EXPECT_NE(e->Blobs[b], start[b]);
    for (int b = 4; b < kBlobCapacity; ++b) ASSERT_EQ(e->Blobs[b], start[b]);
    e->Settings.BlobCount = 128;
    RenderFrame(*e);
    for (int b = 4; b < kBlobCapacity; ++b) ASSERT_EQ(e->Blobs[b].X, start[b].X + start[b].DX);
}

TEST(RenderFrame, LoneBlobCentreAndBands)
{
    auto e = SceneWith(Settings(ShadeFlat, 8, 1, 16, 100));
    LoneBlob(*e, 50, 50);
    RenderFrame(*e);
    EXPECT_EQ(e->Field(50, 50), 25);
    EXPECT_EQ(e->Field(10, 10), 1);
    const uint8_t* centre = e->Frame.Row(50) + 3 * 50;
    EXPECT_EQ(centre[2], e->Settings.PaletteRed[1]);
    EXPECT_EQ(centre[1], e->Settings.PaletteGreen[1]);
    EXPECT_EQ(centre[0], e->Settings.PaletteBlue[1]);
    const uint8_t* empty = e->Frame.Row(10) + 3 * 10;
    EXPECT_EQ(empty[2], e->Settings.PaletteRed[0]);

    e->Settings.ColourLevels = 1;
    BuildTables(*e, 16);
    RenderFrame(*e);
    EXPECT_EQ(e->Frame.Row(50)[3 * 50 + 1], e->Settings.PaletteGreen[0]);
}

TEST(RenderFrame, WrapRowAndColumnCopyTheTileEdge)
{
    for (int size : { 2, 40, 97, 320 }) {
        auto e = SceneWith(Settings(ShadeSoft, 8, 128, 48, size), size);
        RenderFrame(*e);
        const int n = size;
        for (int i = 0; i <= n; ++i) {
            ASSERT_EQ(e->Field(i, n), e->Field(i, 0));
            ASSERT_EQ(e->Field(n, i), e->Field(0, i));
        }
        EXPECT_EQ(e->Field(n, n), e->Field(0, 0));
    }
}

TEST(RenderFrame, BlobLargerThanTheTileFoldsAndClamps)
{
    auto e = SceneWith(Settings(ShadeFlat, 8, 1, 128, 40));
    LoneBlob(*e, 0, 0);
    RenderFrame(*e);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(e->Field(y, x), kMaxFieldValue);
}

TEST(RenderFrame, BlobEdgeWrapsToTheFarSide)
{
    auto e = SceneWith(Settings(ShadeFlat, 8, 1, 48, 97));
    LoneBlob(*e, 0, 0);
    RenderFrame(*e);
    // N = 2r + 1: every offset lands on its own cell, mirrored across the edge.
    for (int d = 1; d <= 48; ++d) {
        ASSERT_EQ(e->Field(0, 97 - d), e->Field(0, d)) << d;
        ASSERT_EQ(e->Field(97 - d, 0), e->Field(d, 0)) << d;
    }
    EXPECT_EQ(e->Field(0, 0), 1 + e->Kernel(0, 0));
}

TEST(RenderFrame, BlobTurnsOneStepBeforeTheEdge)
{
    auto e = SceneWith(Settings(ShadeFlat, 8, 1, 16, 40));
    e->Blobs[0] = Blob { 396, 200, 0, 3, 0 };
    RenderFrame(*e);
    EXPECT_EQ(e->Blobs[0].X, 399);
    EXPECT_EQ(e->Blobs[0].DX, -3);

    // An overshoot after a fresh step: summed at 1, moves to -3, turns; the
    // next frame sums it centred on column N - 3 and brings it back to 1.
    e->Blobs[0] = Blob { 1, 200, 0, -4, 0 };
    RenderFrame(*e);
    EXPECT_EQ(e->Blobs[0].X, -3);
    EXPECT_EQ(e->Blobs[0].DX, 4);
    const int row = ((e->Blobs[0].Y % 40) + 40) % 40;
    RenderFrame(*e);
    EXPECT_EQ(e->Blobs[0].X, 1);
    EXPECT_EQ(e->Field(row, 37), 1 + e->Kernel(0, 0));
}

// Worked examples of the reference's Soft and Goo formulas, which the
// frames of RenderFrame must match byte for byte (below).
TEST(Shading, WorkedExamples)
{
    using reference::GooPosition;
    using reference::SoftPosition;
    EXPECT_EQ(SoftPosition(100, 120, 1600), 33);
    EXPECT_EQ(SoftPosition(100, 90, 1600), 21);
    EXPECT_EQ(SoftPosition(2048, 1500, 1600), 1);
    auto engine = std::make_unique<EngineState>(); // too large for a 1 MB thread stack
    EngineState& e = *engine;
    e.Settings.BlobRadius = 40;
    BuildTables(e, 40);
    EXPECT_EQ(GooPosition(e, 100, 110, 105, 120, 1600), 97);
    EXPECT_EQ(GooPosition(e, 100, 90, 85, 80, 1600), 51);
    // A plateau of 2048 at radius 128 and 16.
    EXPECT_EQ(SoftPosition(2048, 2048, 128 * 128), 48);
    EXPECT_EQ(SoftPosition(2048, 2048, 16 * 16), 255);
    EXPECT_EQ(GooPosition(e, 2048, 2048, 2048, 2048, 128 * 128), 72);
    EXPECT_EQ(GooPosition(e, 2048, 2048, 2048, 2048, 16 * 16), 255);
}

TEST(RenderFrame, BackgroundTakesRampEntryZeroAndHighShadeModesAreGoo)
{
    auto goo = SceneWith(Settings(ShadeGoo, 8, 16, 40, 128), 5);
    auto seven = SceneWith(Settings(7, 8, 16, 40, 128), 5);
    for (int i = 0; i < 3; ++i) {
        RenderFrame(*goo);
        RenderFrame(*seven);
        ASSERT_TRUE(SameFrame(*goo, *seven));
    }
    auto soft = SceneWith(Settings(ShadeSoft, 8, 1, 16, 100));
    LoneBlob(*soft, 50, 50);
    RenderFrame(*soft);
    const uint8_t* background = soft->Frame.Row(5) + 15;
    EXPECT_EQ(background[2], soft->RampRed[0]);
    EXPECT_EQ(background[1], soft->RampGreen[0]);
    EXPECT_EQ(soft->RampGreen[0], (31 * soft->Settings.PaletteGreen[0]) / 32);
}

// --- the production frame against the plain reference ----------------------

// Runs body once per vector path this processor has (baseline, then AVX2),
// leaving the fastest one on afterwards.
template <typename Body> void ForEachVectorPath(Body body)
{
    AllowWideVectors(false);
    body("baseline");
    if (WideVectorsAvailable()) {
        AllowWideVectors(true);
        body("avx2");
    }
    AllowWideVectors(true);
}

// Renders frames on both engines and stops at the first difference in the
// image, the field or the blobs.
void ExpectSameFrames(EngineState& production, EngineState& reference, int frames, const std::string& what)
{
    for (int frame = 0; frame < frames; ++frame) {
        RenderFrame(production);
        reference::RenderFrame(reference);
        ASSERT_TRUE(SameFrame(production, reference)) << what << ", frame " << frame;
        ASSERT_TRUE(production.FieldGrid == reference.FieldGrid) << what << ", frame " << frame;
        ASSERT_EQ(production.Blobs, reference.Blobs) << what << ", frame " << frame;
    }
}

// Places blob b on an edge of the tile or of the motion space, or just past
// one, and gives the blobs every Bias in turn.
void SpreadOverEdgesAndBiases(EngineState& e, Random& pick, int offset)
{
    const int n = e.Settings.ImageSize;
    const int spots[] = { -4, -1, 0, 1, n - 1, n, n + 1, 2 * n - 1, 399, 400, 403 };
    for (int b = 0; b < kBlobCapacity; ++b) {
        Blob& blob = e.Blobs[b];
        blob.Bias = (b + offset) % 16;
        if (b % 3 == 0) blob.X = spots[pick.R(11)];
        if (b % 3 != 2) blob.Y = spots[pick.R(11)];
    }
}

// The production frame must equal the plain reference on every input within
// the hard limits: every size, radius, count, style, Bias and edge position.
// Scenes take the baseline and the AVX2 loops in turn.
TEST(RenderFrame, MatchesTheReferenceOnRandomScenes)
{
    const int sizes[] = { 2, 3, 40, 64, 65, 97, 128, 257, 320 };
    const int radii[] = { 1, 16, 48, 128, 144 };
    const uint8_t shades[] = { ShadeFlat, ShadeSoft, ShadeGoo, 9, 255 };
    Random pick(2024);
    int scene = 0;
    for (int size : sizes) {
        for (int radius : radii) {
            AllowWideVectors(scene % 2 == 1);
            // Large blobs are few, so that the sanitizer run stays quick.
            const int count = radius >= 128 ? 1 + pick.R(20) : pick.R(129);
            SceneSettings s = Settings(shades[scene % 5], 1 + pick.R(8), count, radius, size);
            if (scene % 4 == 0) s.ColourLevels = 0;
            auto production = SceneWith(s, 1000 + scene);
            auto reference = SceneWith(s, 1000 + scene);
            SpreadOverEdgesAndBiases(*production, pick, scene);
            reference->Blobs = production->Blobs;
            ExpectSameFrames(*production, *reference, 2,
                std::string(WideVectorsInUse() ? "avx2" : "baseline") + " size " + std::to_string(size) + " radius "
                    + std::to_string(radius));
            ++scene;
        }
    }
    AllowWideVectors(true);
}

// The ways a blob can meet the tile: folded onto a small tile once per Bias,
// rows longer than the tile wrapping several times, the rows above and below
// the centre landing on the same tile row, a tile of exactly 2r + 1, and a
// tile roomier than the blob.
TEST(RenderFrame, EveryWayOfMeetingTheTileMatchesTheReference)
{
    struct Fit {
        int size, radius;
        bool folded;
    };
    const Fit fits[] = {
        { 2, 1, true },
        { 2, 144, true },
        { 3, 1, false },
        { 40, 16, false },
        { 40, 128, true },
        { 64, 48, true },
        { 64, 144, true },
        { 65, 48, false },
        { 80, 128, false },
        { 96, 48, false },
        { 97, 48, false },
        { 98, 48, false },
        { 100, 70, false },
        { 153, 128, false },
        { 200, 144, false },
        { 320, 144, false },
    };
    const uint8_t shades[] = { ShadeFlat, ShadeSoft, ShadeGoo, 200 };
    ForEachVectorPath([&](const char* path) {
        Random pick(7);
        int scene = 0;
        for (const Fit& fit : fits) {
            const uint8_t shade = shades[scene % 4];
            const int count = fit.radius >= 128 ? 4 + pick.R(4) : 16 + pick.R(8);
            auto production = SceneWith(Settings(shade, 8, count, fit.radius, fit.size), 300 + scene);
            auto reference = SceneWith(production->Settings, 300 + scene);
            EXPECT_TRUE(StampsMatchSettings(*production)) << fit.size << " " << fit.radius;
            EXPECT_EQ(production->Stamps.FoldedSize == fit.size, fit.folded) << fit.size << " " << fit.radius;
            SpreadOverEdgesAndBiases(*production, pick, scene);
            reference->Blobs = production->Blobs;
            ExpectSameFrames(*production, *reference, 3,
                std::string(path) + " size " + std::to_string(fit.size) + " radius " + std::to_string(fit.radius));
            ++scene;
        }
    });
}

// Callers are to rebuild the tables after changing the radius or the style,
// and a tile may change size without any rebuild. Frames drawn in between
// must still equal the reference, which reads the kernel as it stands: a
// larger radius reads cells an earlier, larger build left behind, and so
// does a kernel built for another radius than BlobRadius.
TEST(RenderFrame, SettingsChangedSinceBuildTablesStillMatchTheReference)
{
    struct Change {
        const char* what;
        uint8_t shade;
        int size;
        void (*apply)(SceneSettings&);
        bool stampsStillMatch;
        int builtRadius = 48; // what BuildTables is handed; BlobRadius is 48
    };
    const Change changes[] = {
        { "smaller radius", ShadeSoft, 97, [](SceneSettings& s) { s.BlobRadius = 16; }, false },
        { "larger radius", ShadeFlat, 97, [](SceneSettings& s) { s.BlobRadius = 100; }, false },
        { "Flat to Soft", ShadeFlat, 97, [](SceneSettings& s) { s.ShadeMode = ShadeSoft; }, false },
        { "Soft to Flat", ShadeSoft, 97, [](SceneSettings& s) { s.ShadeMode = ShadeFlat; }, false },
        { "Goo to Soft", ShadeGoo, 97, [](SceneSettings& s) { s.ShadeMode = ShadeSoft; }, true },
        { "tile folded for 40 now 50", ShadeGoo, 40, [](SceneSettings& s) { s.ImageSize = 50; }, true },
        { "tile 200 now 40", ShadeFlat, 200, [](SceneSettings& s) { s.ImageSize = 40; }, true },
        // The larger tile's sums stay past the new edge of each row.
        { "tile 200 now 97 under Goo", ShadeGoo, 200, [](SceneSettings& s) { s.ImageSize = 97; }, true },
        { "kernel built for radius 30", ShadeSoft, 97, [](SceneSettings&) {}, false, 30 },
    };
    Random pick(11);
    int seed = 40;
    for (const Change& change : changes) {
        auto production = SceneWith(Settings(change.shade, 8, 24, 120, change.size), seed);
        auto reference = SceneWith(production->Settings, seed++);
        for (EngineState* e : { production.get(), reference.get() }) {
            e->Settings.BlobRadius = 48;
            BuildTables(*e, change.builtRadius);
            change.apply(e->Settings);
        }
        EXPECT_EQ(StampsMatchSettings(*production), change.stampsStillMatch) << change.what;
        SpreadOverEdgesAndBiases(*production, pick, seed);
        reference->Blobs = production->Blobs;
        ExpectSameFrames(*production, *reference, 2, change.what);
    }
}

// Bias is 0..15 from InitScene on; a blob given any other value by hand is
// summed cell by cell, like the reference does.
TEST(RenderFrame, BiasOutsideTheStampsMatchesTheReference)
{
    auto production = SceneWith(Settings(ShadeSoft, 8, 6, 40, 96), 3);
    auto reference = SceneWith(production->Settings, 3);
    const int biases[] = { 16, 40, 59, 60, 200, -3 };
    for (int b = 0; b < 6; ++b) production->Blobs[b].Bias = biases[b];
    reference->Blobs = production->Blobs;
    ExpectSameFrames(*production, *reference, 2, "odd biases");
}

// The sums are kept in 16-bit cells that saturate: scenes whose true sums
// pass 65535 (checked here in 64 bits) must still clamp exactly as the plain
// 32-bit sum does, whether the blobs come from stamps, folded blocks or cell
// by cell (a Bias of -40 is summed cell by cell).
TEST(RenderFrame, SumsFarBeyondSixteenBitsStillClampExactly)
{
    struct Heavy {
        int size, radius, count;
        uint8_t shade;
        int oddBias;
    };
    const Heavy scenes[] = {
        { 2, 144, 128, ShadeSoft, 0 },
        { 3, 128, 128, ShadeFlat, 0 },
        { 40, 144, 128, ShadeGoo, 0 },
        { 64, 128, 128, ShadeSoft, -40 },
        { 97, 144, 128, ShadeFlat, -40 },
        { 160, 144, 128, ShadeSoft, 0 },
    };
    for (const Heavy& h : scenes) {
        auto production = SceneWith(Settings(h.shade, 8, h.count, h.radius, h.size), 500 + h.size);
        auto reference = SceneWith(production->Settings, 500 + h.size);
        for (int b = 0; b < 8; ++b) production->Blobs[b].Bias = h.oddBias;
        reference->Blobs = production->Blobs;
        const EngineState& e = *production;
        std::vector<int64_t> sums(static_cast<size_t>(h.size) * h.size, 1);
        for (int b = 0; b < h.count; ++b) {
            const Blob& blob = e.Blobs[b];
            for (int dy = -h.radius; dy <= h.radius; ++dy)
                for (int dx = -h.radius; dx <= h.radius; ++dx) {
                    const int64_t above = int64_t(e.Kernel(dy, dx)) - blob.Bias;
                    if (above <= 0) continue;
                    const int64_t add = h.shade == ShadeFlat ? above : 4 * above * above / h.radius;
                    const int y = ((blob.Y + dy) % h.size + h.size) % h.size, x = ((blob.X + dx) % h.size + h.size) % h.size;
                    sums[static_cast<size_t>(y) * h.size + x] += add;
                }
        }
        const int64_t largest = *std::max_element(sums.begin(), sums.end());
        ASSERT_GT(largest, 65535) << "size " << h.size;
        ExpectSameFrames(*production, *reference, 2, "size " + std::to_string(h.size) + " sums up to " + std::to_string(largest));
    }
}

// A frame asked for in a screen's 32-bit pixels holds, pixel for pixel, the
// colour the three-byte frame holds, placed in that format; layouts with
// short channels keep each colour's top bits, and a padding byte set in the
// format is set in every pixel (black included).
TEST(RenderFrame, WordPixelsCarryTheSameColoursInTheScreensFormat)
{
    const PixelFormat formats[] = {
        { 0xFF0000, 0x00FF00, 0x0000FF },
        { 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000 },
        { 0x0000FF, 0x00FF00, 0xFF0000 },
        { 0xF800, 0x07E0, 0x001F },
        { 0x3FF00000, 0x000FFC00, 0x000003FF },
    };
    const uint8_t shades[] = { ShadeFlat, ShadeSoft, ShadeGoo };
    int scene = 0;
    for (const PixelFormat& format : formats) {
        for (const uint8_t shade : shades) {
            // The last scene lies on a plateau of 2048 almost everywhere.
            const std::array<int, 3> scenes[] = { { 40, 40, 40 }, { 40, 40, 97 }, { 40, 40, 320 }, { 128, 128, 320 } };
            for (const auto& [count, radius, size] : scenes) {
                auto bytes = SceneWith(Settings(shade, 8, count, radius, size), 900 + scene);
                auto words = SceneWith(bytes->Settings, 900 + scene++);
                words->Frame.UseWordPixels(format);
                ASSERT_EQ(words->Frame.Stride(), 4 * size);
                for (int frame = 0; frame < 2; ++frame) {
                    RenderFrame(*bytes);
                    RenderFrame(*words);
                    for (int y = 0; y < size; ++y)
                        for (int x = 0; x < size; ++x) {
                            const uint8_t* bgr = bytes->Frame.Row(y) + 3 * x;
                            uint32_t word;
                            std::memcpy(&word, words->Frame.Row(y) + 4 * x, sizeof word);
                            ASSERT_EQ(word, PackPixel(format, bgr[2], bgr[1], bgr[0])) << size << " " << x << "," << y;
                        }
                }
            }
        }
    }
    // Short channels keep the top bits; 10-bit ones scale up.
    EXPECT_EQ(PackPixel({ 0xF800, 0x07E0, 0x001F }, 0xFF, 0x80, 0x08), 0xF800u | (0x20u << 5) | 0x01u);
    EXPECT_EQ(PackPixel({ 0x3FF00000, 0x000FFC00, 0x000003FF }, 0xFF, 0, 1), (0x3FCu << 20) | 4u);
    // The padding byte comes on top of the colour, never in its place.
    EXPECT_EQ(PackPixel({ 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000 }, 0, 0, 0), 0xFF000000u);
    EXPECT_EQ(PackPixel({ 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000 }, 0x12, 0x9C, 0xE7), 0xFF129CE7u);
}

// UnpackPixel gives back what PackPixel took, to the bits the format keeps,
// and reads a frame in either layout the same.
TEST(RenderFrame, UnpackPixelUndoesPackPixelInEveryLayout)
{
    struct Case {
        PixelFormat Format;
        uint8_t KeptMask[3]; // the bits of red, green and blue that survive
    };
    const Case cases[] = {
        { { 0xFF0000, 0x00FF00, 0x0000FF }, { 0xFF, 0xFF, 0xFF } }, { { 0x0000FF, 0x00FF00, 0xFF0000 }, { 0xFF, 0xFF, 0xFF } },
        { { 0xF800, 0x07E0, 0x001F }, { 0xF8, 0xFC, 0xF8 } }, { { 0x3FF00000, 0x000FFC00, 0x000003FF }, { 0xFF, 0xFF, 0xFF } },
        { { 0xFF0000, 0, 0x0000FF }, { 0xFF, 0x00, 0xFF } }, // no green at all
        { { 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000 }, { 0xFF, 0xFF, 0xFF } }, // a padding byte set
    };
    const uint8_t colours[][3] = { { 0, 0, 0 }, { 255, 255, 255 }, { 0x12, 0x9C, 0xE7 }, { 1, 128, 254 } };
    for (const Case& c : cases)
        for (const auto& colour : colours) {
            uint8_t red = 7, green = 7, blue = 7;
            UnpackPixel(c.Format, PackPixel(c.Format, colour[0], colour[1], colour[2]), red, green, blue);
            EXPECT_EQ(red, colour[0] & c.KeptMask[0]) << std::hex << c.Format.RedMask;
            EXPECT_EQ(green, colour[1] & c.KeptMask[1]) << std::hex << c.Format.RedMask;
            EXPECT_EQ(blue, colour[2] & c.KeptMask[2]) << std::hex << c.Format.RedMask;
        }

    auto bytes = SceneWith(Settings(ShadeGoo, 8, 20, 30, 40), 5);
    auto words = SceneWith(bytes->Settings, 5);
    words->Frame.UseWordPixels({ 0x0000FF, 0x00FF00, 0xFF0000 });
    RenderFrame(*bytes);
    RenderFrame(*words);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) {
            uint8_t fromBytes[3], fromWords[3];
            UnpackPixel(bytes->Frame, bytes->Frame.Row(y), x, fromBytes[0], fromBytes[1], fromBytes[2]);
            UnpackPixel(words->Frame, words->Frame.Row(y), x, fromWords[0], fromWords[1], fromWords[2]);
            const uint8_t* bgr = bytes->Frame.Row(y) + 3 * x;
            ASSERT_EQ(fromBytes[0], bgr[2]) << x << "," << y;
            ASSERT_EQ(fromBytes[2], bgr[0]) << x << "," << y;
            ASSERT_TRUE(std::equal(fromBytes, fromBytes + 3, fromWords)) << x << "," << y;
        }
}

// Going back to three-byte pixels gives the standard frame again.
TEST(RenderFrame, SwitchingBackToBytesRestoresTheStandardFrame)
{
    auto plain = SceneWith(Settings(ShadeGoo, 8, 20, 30, 100), 3);
    auto switched = SceneWith(plain->Settings, 3);
    switched->Frame.UseWordPixels(PixelFormat {});
    RenderFrame(*plain);
    RenderFrame(*switched);
    switched->Frame.UseBgrBytes();
    EXPECT_EQ(switched->Frame.Stride(), 300);
    RenderFrame(*plain);
    RenderFrame(*switched);
    EXPECT_TRUE(SameFrame(*plain, *switched));
}

// Two engines stepped in turns agree with each other and with a third run
// alone beforehand: state shared between engines would make the pair agree
// and still differ from the lone run.
TEST(RenderFrame, TwoEnginesInLockStepGiveTheSameFrames)
{
    const SceneSettings s = Settings(ShadeGoo, 8, 48, 16, 192);
    const auto bytesOf = [](const EngineState& e) {
        std::vector<uint8_t> bytes;
        for (int y = 0; y < e.Frame.Height(); ++y)
            bytes.insert(bytes.end(), e.Frame.Row(y), e.Frame.Row(y) + 3 * e.Frame.Width());
        return bytes;
    };
    std::vector<std::vector<uint8_t>> alone;
    {
        auto lone = SceneWith(s, 77);
        for (int frame = 0; frame < 25; ++frame) {
            RenderFrame(*lone);
            alone.push_back(bytesOf(*lone));
        }
    }
    auto a = SceneWith(s, 77);
    auto b = SceneWith(s, 77);
    for (int frame = 0; frame < 25; ++frame) {
        RenderFrame(*a);
        RenderFrame(*b);
        ASSERT_TRUE(SameFrame(*a, *b)) << frame;
        ASSERT_EQ(bytesOf(*a), alone[size_t(frame)]) << frame;
    }
}

TEST(HardLimits, OutOfRangeSettingsNeverReachTheTables)
{
    SceneSettings s = Settings(ShadeSoft, 99, 1000, 999, 999);
    s.ColourLevels = -12;
    auto e = SceneWith(s);
    EXPECT_EQ(e->Settings.ImageSize, 320);
    EXPECT_EQ(e->Settings.BlobRadius, 144);
    EXPECT_EQ(e->Settings.BlobCount, 128);
    EXPECT_EQ(e->Settings.ColourLevels, 0);
    e->Settings.ImageSize = 0;
    e->Settings.BlobRadius = 0;
    RenderFrame(*e); // limited again before use: no division by zero
    EXPECT_EQ(e->Frame.Width(), kMinImageSize);
    EXPECT_EQ(e->Settings.BlobRadius, 1);
}

} // namespace
} // namespace mv
