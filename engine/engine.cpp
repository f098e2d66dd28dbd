// Scene set-up and the lookup tables.
#include "engine/engine.h"

#include "common/zed_code.h"
#include "engine/stamp_sum.h"

#include <bit>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>

namespace mv {

bool KeepWithinHardLimits(SceneSettings& s)
{
    // The whole struct is compared, but only the four fields clamped below can differ; palette,
    // ShadeMode and name pass through unchanged.
    const SceneSettings before = s;
    s.ImageSize = Clamp(s.ImageSize, kMinImageSize, kMaxImageSize);
    s.BlobRadius = Clamp(s.BlobRadius, 1, kMaxRadius);
    s.BlobCount = Clamp(s.BlobCount, 0, kBlobCapacity);
    s.ColourLevels = Clamp(s.ColourLevels, 0, kMaxColourLevels);
    return !(before == s);
}

void FrameImage::Resize(int edge)
{
    edge = Clamp(edge, 0, kMaxImageSize);
    m_width = edge;
    m_height = edge;
    // Three-byte rows are rounded up to a multiple of four: an edge of 41 needs 123 bytes and gets
    // a stride of 124.
    m_stride = m_words ? 4 * edge : (3 * edge + 3) & ~3;
}

void FrameImage::UseWordPixels(const PixelFormat& format)
{
    m_words = true;
    m_format = format;
    // The edge stays the same; this only works out the stride again. Pixels already stored are not
    // converted, so they make no sense in the new layout until a frame is drawn.
    Resize(m_width);
}

void FrameImage::UseBgrBytes()
{
    m_words = false;
    Resize(m_width);
}

namespace {

uint32_t PlaceChannel(uint8_t value, uint32_t mask)
{
    // A zero mask has no lowest set bit: countr_zero would give 32, and shifting a 32-bit value
    // that far is undefined.
    if (mask == 0) return 0;
    // The count of set bits serves as the channel's width, so a mask's bits must be contiguous.
    // With mask 0xF800, 203 becomes 203 >> 3 = 25, stored from bit 11 up; TakeChannel returns 25
    // << 3 = 200.
    const int bits = std::popcount(mask);
    const uint32_t scaled = bits >= 8 ? uint32_t(value) << (bits - 8) : uint32_t(value) >> (8 - bits);
    return (scaled << std::countr_zero(mask)) & mask;
}

uint8_t TakeChannel(uint32_t pixel, uint32_t mask)
{
    if (mask == 0) return 0;
    const int bits = std::popcount(mask);
    const uint32_t value = (pixel & mask) >> std::countr_zero(mask);
    return static_cast<uint8_t>(bits >= 8 ? value >> (bits - 8) : value << (8 - bits));
}

} // namespace

uint32_t PackPixel(const PixelFormat& format, uint8_t red, uint8_t green, uint8_t blue)
{
    return PlaceChannel(red, format.RedMask) | PlaceChannel(green, format.GreenMask) | PlaceChannel(blue, format.BlueMask)
        | format.SetBits;
}

void UnpackPixel(const PixelFormat& format, uint32_t pixel, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    red = TakeChannel(pixel, format.RedMask);
    green = TakeChannel(pixel, format.GreenMask);
    blue = TakeChannel(pixel, format.BlueMask);
}

void UnpackPixel(const FrameImage& frame, const uint8_t* row, int x, uint8_t& red, uint8_t& green, uint8_t& blue)
{
    if (!frame.HasWordPixels()) {
        blue = row[3 * x], green = row[3 * x + 1], red = row[3 * x + 2];
        return;
    }
    uint32_t pixel;
    std::memcpy(&pixel, row + 4 * x, sizeof pixel);
    UnpackPixel(frame.WordFormat(), pixel, red, green, blue);
}

EngineState& Engine()
{
    // Allocated on first use and deliberately left undestroyed, so code that runs during program
    // exit can still reach it.
    static EngineState* const instance = new EngineState();
    return *instance;
}

void PrepareEngine(EngineState& engine, uint64_t seed)
{
    engine.Rng.Seed(seed);
    engine.Frame.Resize(0);
}

void PrepareEngine(EngineState& engine)
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    PrepareEngine(engine, static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::nanoseconds>(now).count()));
}

namespace {

void PlaceBlobs(EngineState& engine)
{
    const int32_t n = engine.Settings.ImageSize;
    Random& rng = engine.Rng;
    // Every blob in the array is placed, not just the first BlobCount, so raising the count later
    // brings in blobs that already have a position and a step. The order of the draws decides what
    // a given seed produces.
    for (Blob& blob : engine.Blobs) {
        blob.X = rng.R(n);
        blob.Y = rng.R(n);
        blob.Bias = rng.R(16);
        // Both steps are drawn again while both are 0, so no blob starts out standing still.
        do {
            blob.DX = rng.R(9) - 4;
            blob.DY = rng.R(9) - 4;
        } while (std::abs(blob.DX) + std::abs(blob.DY) == 0);
    }
}

// A quarter sine wave: 1.5 x radius at the centre, falling to 0 at the rim.
void BuildKernel(EngineState& engine, int32_t radius)
{
    const double r = radius;
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            const double d = Distance(dx, dy);
            int32_t value = 0;
            // For radius 100 and distance 50 this is sin(pi / 4) x 150, rounded to 106. The test d
            // < r also keeps radius 0 from dividing by zero. Only the square within the radius is
            // written; cells beyond it keep what an earlier, larger kernel left.
            if (d < r) value = static_cast<int32_t>(std::nearbyint(std::sin((r - d) * std::numbers::pi * 0.5 / r) * (r * 1.5)));
            engine.Kernel(dy, dx) = value;
        }
    }
}

void BuildBands(EngineState& engine)
{
    const int32_t levels = engine.Settings.ColourLevels;
    for (int i = 0; i < kBandTableSize; ++i) {
        // The index is half a field value. With 8 levels, index 12 is the first in band 1 and
        // index 96 the first in band 8.
        int32_t band = (i * levels) / 96;
        // With fewer than 6 levels the division still gives 0 at index 16, so band 1 is forced
        // from there. The cap has to come after this: with 0 levels it turns the forced 1 back
        // into 0.
        if (band == 0 && i >= 16) band = 1;
        if (band > levels) band = levels;
        engine.BandTable[i] = static_cast<uint8_t>(band);
    }
}

void BuildSquares(EngineState& engine)
{
    const int32_t radius = engine.Settings.BlobRadius;
    // With radius 64, kernel value 30 and Bias 10 give 4 x 400 / 64 = 25. Squaring loses the sign,
    // so an entry with j below k is positive too and does not show that the kernel is under the
    // Bias.
    for (int j = 0; j < kSquareTableRows; ++j)
        for (int k = 0; k < kSquareBiasCount; ++k) engine.SquareTable[j][k] = (4 * (j - k) * (j - k)) / radius;
}

void BuildRoots(EngineState& engine)
{
    for (int i = -(kRootTableSize - 1); i <= 0; ++i)
        engine.Root(i) = -static_cast<int32_t>(std::nearbyint(std::sqrt(static_cast<double>(-i))));
}

// Eight segments of 32 steps through the nine palette entries. The weights add
// up to 31 over a divisor of 32, so no entry quite reaches its palette colour.
void BuildRampChannel(std::array<uint8_t, kRampSize>& ramp, const std::array<uint8_t, kPaletteSize>& palette)
{
    // Between two entries of 255 each step gives 31 x 255 / 32 = 247.
    for (int s = 0; s < kPaletteSize - 1; ++s)
        for (int t = 0; t < 32; ++t) ramp[32 * s + t] = static_cast<uint8_t>(((31 - t) * palette[s] + t * palette[s + 1]) / 32);
}

} // namespace

void InitScene(EngineState& engine)
{
    // Limits come first because the frame size, the blob positions and the kernel radius are all
    // read from the settings below.
    KeepWithinHardLimits(engine.Settings);
    engine.Frame.Resize(engine.Settings.ImageSize);
    PlaceBlobs(engine);
    BuildTables(engine, engine.Settings.BlobRadius);
}

void BuildTables(EngineState& engine, int32_t radius)
{
    KeepWithinHardLimits(engine.Settings);
    // The kernel and stamps use this argument, while BuildSquares divides by Settings.BlobRadius,
    // which the limits above keep at 1 or more.
    radius = Clamp(radius, 0, kMaxRadius);
    BuildKernel(engine, radius);
    BuildBands(engine);
    BuildSquares(engine);
    BuildRoots(engine);
    // In Flat the ramps keep their old contents, so a switch to Soft or Goo needs another call
    // before the next frame.
    if (engine.Settings.ShadeMode != ShadeFlat) {
        BuildRampChannel(engine.RampRed, engine.Settings.PaletteRed);
        BuildRampChannel(engine.RampGreen, engine.Settings.PaletteGreen);
        BuildRampChannel(engine.RampBlue, engine.Settings.PaletteBlue);
    }
    // Comes last because the stamps are cut from the kernel built above.
    BuildBlobStamps(engine, radius);
}

} // namespace mv
