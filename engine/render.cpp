// One frame: clear, sum the blobs with wrap-around, clamp, copy the wrap row
// and column, shade into the frame, move the blobs.
//
// Sections:
//   field     - clear, clamp, wrap copies (the sum is in stamp_sum.cpp)
//   paths     - choosing the baseline or the AVX2 loops
//   pixels    - exact division, packed colours, writing a row
//   shading   - Flat bands, Soft and Goo ramp positions
//   motion    - moving the blobs
#include "engine/engine.h"

#include "common/zed_code.h"
#include "engine/stamp_sum.h"
#include "engine/vector_paths.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>


namespace mv {

namespace {

bool g_wideVectorsAllowed = true;

} // namespace

bool WideVectorsAvailable()
{
#if MV_HAS_WIDE_VECTORS
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
#else
    return false;
#endif
}

bool WideVectorsInUse() { return g_wideVectorsAllowed && WideVectorsAvailable(); }

void AllowWideVectors(bool allowed) { g_wideVectorsAllowed = allowed; }

namespace {

// --- field -----------------------------------------------------------------

// Step 1: the tile's cells start at 1. They are summed in SumGrid; FieldGrid
// gets the clamped sums row by row (FinishFieldRow). Its cleared block must
// still read 1 outside the tile, which only needs doing where an earlier,
// larger tile (or the zeroed start) left something else.
void ClearField(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    for (int y = 0; y < n; ++y) std::fill_n(e.SumRow(y), n, uint16_t {1});
    const int edge = n + 1;   // rows and columns 0..n are rewritten every frame
    const int written = std::min(e.FieldWrittenEdge, kMaxImageSize);
    if (written > edge) {
        for (int y = 0; y < edge; ++y) std::fill(&e.Field(y, edge), &e.Field(y, written), 1);
        for (int y = edge; y < written; ++y) std::fill_n(&e.Field(y, 0), kMaxImageSize, 1);
    }
    e.FieldWrittenEdge = edge;
}

// Steps 3 and 4 for one row: the clamped sums into columns 0..n - 1 and
// column 0 copied into column n; row n becomes a copy of row 0, finished by
// then. Each row is finished just before it is first shaded, while it is
// still in cache. Returns whether every value of the row is at the clamp's
// bound (a plateau, common where many large blobs overlap).
bool FinishFieldRow(EngineState& e, int y)
{
    const int n = e.Settings.ImageSize;
    int32_t* row = &e.Field(y, 0);
    const uint16_t* sums = e.SumRow(y == n ? 0 : y);
    uint16_t lowest = UINT16_MAX;
    for (int x = 0; x < n; ++x) lowest = std::min(lowest, sums[x]);
    if (y == n) {
        std::copy_n(&e.Field(0, 0), n + 1, row);
    } else {
        for (int x = 0; x < n; ++x) row[x] = std::min<int32_t>(sums[x], kMaxFieldValue);
        row[n] = row[0];
    }
    return lowest >= kMaxFieldValue;
}

// --- pixels ----------------------------------------------------------------

// The Soft and Goo formulas' integer divisions, truncating toward zero, are
// done in single precision so that the loops divide four (SSE2) or eight
// (AVX2) values at a time. Exact for
// whole numbers |a| < 2^24 and 1 <= d < 2^24: both convert exactly, the
// rounded quotient lies within |a / d| x 2^-24 < 1 / d of a / d, and a
// quotient that is not a whole number lies at least 1 / d from the nearest
// one, so the truncation lands on the same integer. The formulas keep every
// dividend under 2^24.

// The colour of each palette or ramp entry as the frame stores it.
PixelFormat FrameFormat(const FrameImage& frame) { return frame.HasWordPixels() ? frame.WordFormat() : PixelFormat {}; }

static_assert(std::endian::native == std::endian::little, "a packed colour is written as blue, green, red bytes");

// Three-byte pixels: four at a time go out as one 8-byte and one 4-byte
// store, built in registers (going through a small array made the compiler
// reload it with a wider read than it wrote, which stalls). The last few go
// byte by byte, so nothing past the row's 3 x n bytes changes.
void WriteByteRow(uint8_t* out, const int32_t* colourIndex, const uint32_t* colours, int n)
{
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        const uint32_t p0 = colours[colourIndex[x]], p1 = colours[colourIndex[x + 1]];
        const uint32_t p2 = colours[colourIndex[x + 2]], p3 = colours[colourIndex[x + 3]];
        const uint64_t first = p0 | static_cast<uint64_t>(p1) << 24 | static_cast<uint64_t>(p2) << 48;
        const uint32_t second = p2 >> 16 | p3 << 8;
        std::memcpy(out + 3 * x, &first, sizeof first);
        std::memcpy(out + 3 * x + 8, &second, sizeof second);
    }
    for (; x < n; ++x) {
        const uint32_t p = colours[colourIndex[x]];
        out[3 * x] = static_cast<uint8_t>(p);
        out[3 * x + 1] = static_cast<uint8_t>(p >> 8);
        out[3 * x + 2] = static_cast<uint8_t>(p >> 16);
    }
}

void WriteWordRow(uint8_t* out, const int32_t* colourIndex, const uint32_t* colours, int n)
{
    for (int x = 0; x < n; ++x) {
        const uint32_t p = colours[colourIndex[x]];
        std::memcpy(out + 4 * x, &p, sizeof p);
    }
}

void WriteRow(FrameImage& frame, int y, const int32_t* colourIndex, const uint32_t* colours, int n)
{
    if (frame.HasWordPixels())
        WriteWordRow(frame.Row(y), colourIndex, colours, n);
    else
        WriteByteRow(frame.Row(y), colourIndex, colours, n);
}

// --- shading ---------------------------------------------------------------

// A frame of at least this many pixels looks each field value's colour up in
// a table made for the frame; a smaller one goes through BandTable per pixel.
constexpr int kPixelsForValueTable = 2 * (kMaxFieldValue + 1);

void ShadeFlatStyle(EngineState& e)
{
    const SceneSettings& s = e.Settings;
    const int n = s.ImageSize;
    const PixelFormat format = FrameFormat(e.Frame);
    uint32_t colours[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) colours[i] = PackPixel(format, s.PaletteRed[i], s.PaletteGreen[i], s.PaletteBlue[i]);
    const bool byValue = n * n >= kPixelsForValueTable;
    uint32_t valueColour[kMaxFieldValue + 1];
    if (byValue)
        for (int v = 0; v <= kMaxFieldValue; ++v) valueColour[v] = colours[v > 1 ? e.BandTable[v / 2] : 0];
    int32_t band[kMaxImageSize];
    FinishFieldRow(e, 0);
    for (int y = 0; y < n; ++y) {
        FinishFieldRow(e, y + 1);
        const int32_t* field = &e.Field(y, 0);
        if (byValue) {
            WriteRow(e.Frame, y, field, valueColour, n);
            continue;
        }
        // Clamped values lie in 0..2048, so v / 2 is always a valid index;
        // reading it unconditionally keeps the loop free of branches.
        for (int x = 0; x < n; ++x) {
            const int32_t v = field[x];
            const int32_t level = e.BandTable[v / 2];
            band[x] = v > 1 ? level : 0;
        }
        WriteRow(e.Frame, y, band, colours, n);
    }
}

// The whole number of value, kept in single precision.
[[gnu::always_inline]] inline float Truncated(float value) { return static_cast<float>(static_cast<int32_t>(value)); }

// A ramp position from the formulas' last quotient, the clamp to 1..255 done
// before the truncation (the same for a quotient of at least 0) and in single
// precision, where it is one instruction each way.
[[gnu::always_inline]] inline int32_t RampPosition(float quotient, int32_t c)
{
    quotient = quotient < 1.0f ? 1.0f : quotient;
    quotient = quotient > 255.0f ? 255.0f : quotient;
    const int32_t p = static_cast<int32_t>(quotient);
    return c > 1 ? p : 0;
}

// The divisor of the formulas' first quotient: the cell's value, which is at
// least 2 wherever the result is used.
[[gnu::always_inline]] inline float CellDivisor(float c) { return c < 2.0f ? 2.0f : c; }

// Soft: compares each cell with its lower-right neighbour. The dividend of
// the first quotient is at most 2048 x 2110 in size. The second, (s + 32) x
// 4c, can pass 2^24 where c is small; but every value from 256 x r^2 on ends
// as 255 and every one up to 0 as 1, so it is cut to that range first, which
// the single-precision product gets right: it rounds to at least 2^24, above
// 256 x 144^2, whenever the exact product is that large. All values in
// single precision below are whole numbers under 2^24, so exact.
[[gnu::always_inline]] inline void SoftPositions(const int32_t* here, const int32_t* below, int n, int32_t radiusSquared, int32_t* pos)
{
    const float divisor = static_cast<float>(radiusSquared);
    const float largest = 256.0f * divisor;
    for (int x = 0; x < n; ++x) {
        const int32_t c = here[x], diag = below[x + 1];
        const float cf = static_cast<float>(c);
        int32_t g = diag - c;
        g = g < 0 ? g / 4 : g;
        const float s = Truncated(static_cast<float>(diag) * static_cast<float>(g + 64) / CellDivisor(cf));
        float scaled = (s + 32.0f) * (4.0f * cf);
        scaled = scaled < 0.0f ? 0.0f : scaled;
        scaled = scaled > largest ? largest : scaled;
        pos[x] = RampPosition(scaled / divisor, c);
    }
}

// Goo: a curvature term, crests compressed to at most -32. RootTable holds
// -Round(sqrt(-m)) for m in -1024..-1; the loop works the same value out in
// single precision instead of reading the table, so that it stays a vector
// loop: the root of a whole number is never a half (k^2 + k + 1/4 is no whole
// number) and lies at least 1/260 from one, far beyond the rounding error, so
// adding a half and truncating rounds it as the table does.
// m + 64 lies in 32..2112, so s is at least 0 and its dividend below
// 2 x 2048 x 2112. From s = 510 on the position is 255 whatever the rest
// adds, so s is cut there, which keeps c x s below 2^24 too. (t + s) div 2 of
// two whole numbers at least 0 is the truncation of their half.
[[gnu::always_inline]] inline void GooPositions(const int32_t* here, const int32_t* below, int n, int32_t radiusSquared, int32_t* pos)
{
    int32_t m[kMaxImageSize];
    for (int x = 0; x < n; ++x) {
        const int32_t curvature = (2 * below[x + 1] + below[x] + here[x + 1] - 4 * here[x]) / 4;
        int32_t depth = -curvature;
        depth = depth < 0 ? 0 : depth;
        depth = depth > kRootTableSize - 1 ? kRootTableSize - 1 : depth;
        const int32_t root = -static_cast<int32_t>(std::sqrt(static_cast<float>(depth)) + 0.5f);
        m[x] = curvature < 0 ? root : curvature;
    }
    // t = (c x s) div r^2 by a multiplication: c x s + 1/2 is below 2^20 and
    // exact, the product with the rounded reciprocal lies within 2^-23 of
    // (c x s + 1/2) / r^2 relative, under 1 / (8 r^2), while that quotient
    // lies at least 1 / (2 r^2) from the whole numbers on either side of it.
    const float reciprocal = 1.0f / static_cast<float>(radiusSquared);
    for (int x = 0; x < n; ++x) {
        const int32_t c = here[x];
        const float cf = static_cast<float>(c);
        const float s = Truncated(2.0f * static_cast<float>(below[x + 1]) * static_cast<float>(m[x] + 64) / CellDivisor(cf));
        const float cut = s > 510.0f ? 510.0f : s;
        const float t = Truncated((cf * cut + 0.5f) * reciprocal);
        pos[x] = RampPosition((t + cut) * 0.5f, c);
    }
}

// One row of ramp positions, built for the baseline instruction set and, on
// x86-64, for AVX2 as well: the divisions run eight at a time there.
using RampRowFunction = void (*)(const int32_t*, const int32_t*, int, int32_t, int32_t*);

template <bool Soft>
void RampRowBaseline(const int32_t* here, const int32_t* below, int n, int32_t radiusSquared,
                     int32_t* pos)
{
    if (Soft)
        SoftPositions(here, below, n, radiusSquared, pos);
    else
        GooPositions(here, below, n, radiusSquared, pos);
}

#if MV_HAS_WIDE_VECTORS
template <bool Soft>
[[gnu::target("avx2")]] void RampRowWide(const int32_t* here, const int32_t* below, int n,
                                         int32_t radiusSquared, int32_t* pos)
{
    if (Soft)
        SoftPositions(here, below, n, radiusSquared, pos);
    else
        GooPositions(here, below, n, radiusSquared, pos);
}
#endif

template <bool Soft>
RampRowFunction ChooseRampRow()
{
#if MV_HAS_WIDE_VECTORS
    if (WideVectorsInUse()) return RampRowWide<Soft>;
#endif
    return RampRowBaseline<Soft>;
}

template <bool Soft>
void ShadeRampStyle(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    const int32_t radiusSquared = e.Settings.BlobRadius * e.Settings.BlobRadius;
    uint32_t colours[kRampSize];
    const PixelFormat format = FrameFormat(e.Frame);
    for (int i = 0; i < kRampSize; ++i) colours[i] = PackPixel(format, e.RampRed[i], e.RampGreen[i], e.RampBlue[i]);
    const RampRowFunction rampRow = ChooseRampRow<Soft>();
    // A pixel whose cell and neighbours all sit at the clamp's bound gets the
    // same position everywhere: worked out once, by the same loop, and given
    // to every row that lies on a plateau with the row below it.
    int32_t plateau = 0;
    {
        const int32_t here[2] = {kMaxFieldValue, kMaxFieldValue};
        const int32_t below[2] = {kMaxFieldValue, kMaxFieldValue};
        rampRow(here, below, 1, radiusSquared, &plateau);
    }
    int32_t pos[kMaxImageSize];
    bool hereFull = FinishFieldRow(e, 0);
    for (int y = 0; y < n; ++y) {
        const bool belowFull = FinishFieldRow(e, y + 1);
        const int32_t* here = &e.Field(y, 0);
        const int32_t* below = &e.Field(y + 1, 0);
        if (hereFull && belowFull)
            std::fill_n(pos, n, plateau);
        else
            rampRow(here, below, n, radiusSquared, pos);
        WriteRow(e.Frame, y, pos, colours, n);
        hereFull = belowFull;
    }
}

void Shade(EngineState& e)
{
    switch (e.Settings.ShadeMode) {
    case ShadeFlat: ShadeFlatStyle(e); break;
    case ShadeSoft: ShadeRampStyle<true>(e); break;
    default: ShadeRampStyle<false>(e); break;
    }
}

// --- motion ----------------------------------------------------------------

// Looks one step ahead from the new position: a blob turns before it leaves
// 0..399, except for one frame after a fresh random step.
void MoveAxis(int32_t& position, int32_t& step, Random& rng)
{
    position += step;
    if (position + step < 0 || position + step > kFieldEdge - 1)
        step = -step;
    else if (rng.R(100) == 0)
        step = rng.R(9) - 4;
}

void MoveBlobs(EngineState& e)
{
    for (int b = 0; b < e.Settings.BlobCount; ++b) {
        Blob& blob = e.Blobs[b];
        MoveAxis(blob.X, blob.DX, e.Rng);
        MoveAxis(blob.Y, blob.DY, e.Rng);
    }
}

} // namespace

void RenderFrame(EngineState& e)
{
    KeepWithinHardLimits(e.Settings);
    if (e.Frame.Width() != e.Settings.ImageSize) e.Frame.Resize(e.Settings.ImageSize);
    ClearField(e);
    SumBlobs(e);
    Shade(e);   // clamps and copies the wrap row and column as it goes
    MoveBlobs(e);
}

} // namespace mv
