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
#include <cstring>

#if defined(__GNUC__) && defined(__x86_64__)
#define MV_HAS_WIDE_VECTORS 1
#else
#define MV_HAS_WIDE_VECTORS 0
#endif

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

void ClearField(EngineState& e)
{
    for (int y = 0; y < kMaxImageSize; ++y)
        std::fill_n(&e.Field(y, 0), kMaxImageSize, 1);
}

// Steps 3 and 4 for one row: clamp columns 0..n and copy column 0 into
// column n; row n becomes a copy of row 0, finished by then. Each row is
// finished just before it is first shaded, while it is still in cache.
void FinishFieldRow(EngineState& e, int y)
{
    const int n = e.Settings.ImageSize;
    int32_t* row = &e.Field(y, 0);
    if (y == n) {
        std::copy_n(&e.Field(0, 0), n + 1, row);
        return;
    }
    for (int x = 0; x <= n; ++x) row[x] = std::min(std::max(row[x], 0), kMaxFieldValue);
    row[n] = row[0];
}

// --- pixels ----------------------------------------------------------------

// Integer division truncating toward zero, done in double so that the
// compiler can vectorise it, with both operands whole numbers below 2^31 in
// magnitude (products of two such factors are exact in double as well).
// Exact for |a| < 2^31 and 1 <= d < 2^21: the rounded quotient is within
// 2^-22 of a / d, and a quotient that is not a whole number lies at least
// 1 / d > 2^-21 from the nearest one, so the truncation lands on the same
// integer.
[[gnu::always_inline]] inline int32_t Quotient(double a, double d) { return static_cast<int32_t>(a / d); }

static_assert(std::endian::native == std::endian::little, "a packed colour is written as blue, green, red bytes");

// Blue in the low byte, then green, then red: written with one 4-byte store.
uint32_t PackColour(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint32_t>(blue) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(red) << 16;
}

// Four pixels at a time go out as one 8-byte and one 4-byte store, built in
// registers (going through a small array made the compiler reload it with a
// wider read than it wrote, which stalls). The last few go byte by byte, so
// nothing past the row's 3 x n bytes changes.
void WriteRow(uint8_t* out, const int32_t* colourIndex, const uint32_t* colours, int n)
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

// --- shading ---------------------------------------------------------------

// A frame of at least this many pixels looks each field value's colour up in
// a table made for the frame; a smaller one goes through BandTable per pixel.
constexpr int kPixelsForValueTable = 2 * (kMaxFieldValue + 1);

void ShadeFlatStyle(EngineState& e)
{
    const SceneSettings& s = e.Settings;
    const int n = s.ImageSize;
    uint32_t colours[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) colours[i] = PackColour(s.PaletteRed[i], s.PaletteGreen[i], s.PaletteBlue[i]);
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
            WriteRow(e.Frame.Row(y), field, valueColour, n);
            continue;
        }
        // Clamped values lie in 0..2048, so v / 2 is always a valid index;
        // reading it unconditionally keeps the loop free of branches.
        for (int x = 0; x < n; ++x) {
            const int32_t v = field[x];
            const int32_t level = e.BandTable[v / 2];
            band[x] = v > 1 ? level : 0;
        }
        WriteRow(e.Frame.Row(y), band, colours, n);
    }
}

// Soft: compares each cell with its lower-right neighbour.
[[gnu::always_inline]] inline void SoftPositions(const int32_t* here, const int32_t* below, int n, int32_t radiusSquared, int32_t* pos)
{
    for (int x = 0; x < n; ++x) {
        const int32_t c = here[x], diag = below[x + 1];
        int32_t g = diag - c;
        g = g < 0 ? g / 4 : g;
        const int32_t s = Quotient(static_cast<double>(diag) * (g + 64), std::max(c, 2));
        const int32_t p = Quotient(static_cast<double>(s + 32) * (4 * c), radiusSquared);
        pos[x] = c > 1 ? std::min(std::max(p, 1), 255) : 0;
    }
}

// Goo: a curvature term, crests compressed through RootTable. The table read
// is a pass of its own so that the arithmetic around it stays vectorisable.
[[gnu::always_inline]] inline void GooPositions(const EngineState& e, const int32_t* here, const int32_t* below, int n, int32_t radiusSquared,
                                              int32_t* pos)
{
    int32_t m[kMaxImageSize];
    for (int x = 0; x < n; ++x) m[x] = (2 * below[x + 1] + below[x] + here[x + 1] - 4 * here[x]) / 4;
    // Every lane reads the table and a sign mask picks: a branch here would
    // follow the field's hollows and crests and miss half the time.
    for (int x = 0; x < n; ++x) {
        const int32_t root = e.Root(std::min(std::max(m[x], -(kRootTableSize - 1)), 0));
        const int32_t negative = m[x] >> 31;
        m[x] = (root & negative) | (m[x] & ~negative);
    }
    for (int x = 0; x < n; ++x) {
        const int32_t c = here[x], diag = below[x + 1];
        const int32_t s = Quotient(2.0 * diag * (m[x] + 64), std::max(c, 2));
        const int32_t p = (Quotient(static_cast<double>(c) * s, radiusSquared) + s) / 2;
        pos[x] = c > 1 ? std::min(std::max(p, 1), 255) : 0;
    }
}

// One row of ramp positions, built for the baseline instruction set and, on
// x86-64, for AVX2 as well: the double divisions run four at a time there.
using RampRowFunction = void (*)(const EngineState&, const int32_t*, const int32_t*, int, int32_t, int32_t*);

template <bool Soft>
void RampRowBaseline(const EngineState& e, const int32_t* here, const int32_t* below, int n, int32_t radiusSquared,
                     int32_t* pos)
{
    if (Soft)
        SoftPositions(here, below, n, radiusSquared, pos);
    else
        GooPositions(e, here, below, n, radiusSquared, pos);
}

#if MV_HAS_WIDE_VECTORS
template <bool Soft>
[[gnu::target("avx2")]] void RampRowWide(const EngineState& e, const int32_t* here, const int32_t* below, int n,
                                         int32_t radiusSquared, int32_t* pos)
{
    if (Soft)
        SoftPositions(here, below, n, radiusSquared, pos);
    else
        GooPositions(e, here, below, n, radiusSquared, pos);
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
    for (int i = 0; i < kRampSize; ++i) colours[i] = PackColour(e.RampRed[i], e.RampGreen[i], e.RampBlue[i]);
    const RampRowFunction rampRow = ChooseRampRow<Soft>();
    int32_t pos[kMaxImageSize];
    FinishFieldRow(e, 0);
    for (int y = 0; y < n; ++y) {
        FinishFieldRow(e, y + 1);
        const int32_t* here = &e.Field(y, 0);
        const int32_t* below = &e.Field(y + 1, 0);
        rampRow(e, here, below, n, radiusSquared, pos);
        WriteRow(e.Frame.Row(y), pos, colours, n);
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
