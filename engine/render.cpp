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

bool WideVectorsInUse()
{
    return g_wideVectorsAllowed && WideVectorsAvailable();
}

void AllowWideVectors(bool allowed)
{
    g_wideVectorsAllowed = allowed;
}

namespace {

// --- field -----------------------------------------------------------------

// Step 1: the tile's cells start at 1. They are summed in SumGrid; FieldGrid
// gets the clamped sums row by row (FinishFieldRow). Its cleared block must
// still read 1 outside the tile, which only needs doing where an earlier,
// larger tile (or the zeroed start) left something else.
void ClearField(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    for (int y = 0; y < n; ++y) std::fill_n(e.SumRow(y), n, uint16_t { 1 });
    const int edge = n + 1; // rows and columns 0..n are rewritten every frame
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
    // Clamped values are at most kMaxFieldValue, a power of two, so its bit
    // survives the AND of a row only if every value equals it. An AND is one
    // cycle a step where a running minimum was several.
    static_assert(std::has_single_bit(static_cast<unsigned>(kMaxFieldValue)));
    int32_t common = kMaxFieldValue;
    if (y == n) {
        std::copy_n(&e.Field(0, 0), n + 1, row);
        for (int x = 0; x < n; ++x) common &= row[x];
    } else {
        const uint16_t* sums = e.SumRow(y);
        for (int x = 0; x < n; ++x) {
            const int32_t v = std::min<int32_t>(sums[x], kMaxFieldValue);
            row[x] = v;
            common &= v;
        }
        row[n] = row[0];
    }
    return common == kMaxFieldValue;
}

// Where no blob reaches, a cell keeps the 1 it started with, and a cell of
// at most 1 takes ramp entry 0 whatever its neighbours. Small tiles are often
// half such background, so the ramp styles look at a row's summed cells in
// blocks of kBackgroundBlock and work out positions only for blocks that a
// blob reaches. A block of cells that are all 1 ORs to 1; any cell of 2 or
// more sets a higher bit.
constexpr int kBackgroundBlock = 8;
static_assert(kMaxImageSize % kBackgroundBlock == 0, "a block never passes the end of a SumGrid row");

bool BlobReaches(const uint16_t* block)
{
    uint64_t first = 0, second = 0;
    std::memcpy(&first, block, sizeof first);
    std::memcpy(&second, block + 4, sizeof second);
    return ((first | second) & ~uint64_t { 0x0001000100010001 }) != 0;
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
PixelFormat FrameFormat(const FrameImage& frame)
{
    return frame.HasWordPixels() ? frame.WordFormat() : PixelFormat {};
}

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

// A row on a plateau of the clamp's bound has one colour all along. The first
// of a run of such rows is written as usual; the rest copy the row above,
// which costs a fraction of a lookup per pixel.
class PlateauRows {
public:
    explicit PlateauRows(FrameImage& frame, int n)
        : m_frame(frame)
        , m_rowBytes(static_cast<size_t>(n) * frame.BytesPerPixel())
    {
    }

    // Copies the row above into row y when both lie on the plateau, and says
    // whether it did; row y is otherwise left to the caller to write.
    bool CopiedFromAbove(int y, bool onPlateau)
    {
        const bool copy = onPlateau && m_previousOnPlateau;
        m_previousOnPlateau = onPlateau;
        if (copy) std::memcpy(m_frame.Row(y), m_frame.Row(y - 1), m_rowBytes);
        return copy;
    }

private:
    FrameImage& m_frame;
    size_t m_rowBytes;
    bool m_previousOnPlateau = false;
};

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
    PlateauRows plateauRows(e.Frame, n);
    bool hereFull = FinishFieldRow(e, 0);
    for (int y = 0; y < n; ++y) {
        const bool belowFull = FinishFieldRow(e, y + 1);
        const bool copied = plateauRows.CopiedFromAbove(y, hereFull);
        hereFull = belowFull;
        if (copied) continue;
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
[[gnu::always_inline]] inline float Truncated(float value)
{
    return static_cast<float>(static_cast<int32_t>(value));
}

// A ramp position from the formulas' last quotient, the clamp to 1..255 done
// before the truncation (the same for a quotient of at least 0) and in single
// precision, where it is one instruction each way. The background's 0 is
// masked in, not selected: given a select, GCC 12 moves the formulas into a
// branch on c and then leaves the AVX2 loop unvectorised.
[[gnu::always_inline]] inline int32_t RampPosition(float quotient, int32_t c)
{
    quotient = quotient < 1.0f ? 1.0f : quotient;
    quotient = quotient > 255.0f ? 255.0f : quotient;
    const int32_t p = static_cast<int32_t>(quotient);
    return p & -static_cast<int32_t>(c > 1);
}

// The divisor of the formulas' first quotient: the cell's value, which is at
// least 2 wherever the result is used.
[[gnu::always_inline]] inline float CellDivisor(float c)
{
    return c < 2.0f ? 2.0f : c;
}

// Soft: compares each cell with its lower-right neighbour. The dividend of
// the first quotient is at most 2048 x 2110 in size. The second, (s + 32) x
// 4c, can pass 2^24 where c is small; but every value from 256 x r^2 on ends
// as 255 and every one up to 0 as 1, so it is cut to that range first, which
// the single-precision product gets right: it rounds to at least 2^24, above
// 256 x 144^2, whenever the exact product is that large. All values in
// single precision below are whole numbers under 2^24, so exact.
[[gnu::always_inline]] inline void SoftPositions(
    const int32_t* here, const int32_t* below, int n, int32_t radiusSquared, int32_t* pos)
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
// The curvature's sum lies within +-8192, so its quarter is exact and
// truncating it is the integer division. Where the curvature is at least 0
// the root is of 0, so max(curvature, 0) - root gives either branch's m
// without a select.
// m + 64 lies in 32..2112, so s is at least 0 and its dividend below
// 2 x 2048 x 2112. From s = 510 on the position is 255 whatever the rest
// adds, so s is cut there, which keeps c x s below 2^24 too. (t + s) div 2 of
// two whole numbers at least 0 is the truncation of their half.
// t = (c x s) div r^2 by a multiplication: c x s + 1/2 is below 2^20 and
// exact, the product with the rounded reciprocal lies within 2^-23 of
// (c x s + 1/2) / r^2 relative, under 1 / (8 r^2), while that quotient lies
// at least 1 / (2 r^2) from the whole numbers on either side of it.
[[gnu::always_inline]] inline void GooPositions(
    const int32_t* here, const int32_t* below, int n, int32_t radiusSquared, int32_t* pos)
{
    const float reciprocal = 1.0f / static_cast<float>(radiusSquared);
    for (int x = 0; x < n; ++x) {
        const int32_t c = here[x];
        const float cf = static_cast<float>(c);
        const int32_t sum = 2 * below[x + 1] + below[x] + here[x + 1] - 4 * c;
        const float curvature = Truncated(static_cast<float>(sum) * 0.25f);
        float depth = -curvature;
        depth = depth < 0.0f ? 0.0f : depth;
        depth = depth > 1024.0f ? 1024.0f : depth;
        const float root = Truncated(std::sqrt(depth) + 0.5f);
        const float m = (curvature < 0.0f ? 0.0f : curvature) - root;
        const float s = Truncated(2.0f * static_cast<float>(below[x + 1]) * (m + 64.0f) / CellDivisor(cf));
        const float cut = s > 510.0f ? 510.0f : s;
        const float t = Truncated((cf * cut + 0.5f) * reciprocal);
        pos[x] = RampPosition((t + cut) * 0.5f, c);
    }
}

// One row of ramp positions, built for the baseline instruction set and, on
// x86-64, for AVX2 as well: the divisions run eight at a time there.
using RampRowFunction = void (*)(const int32_t*, const int32_t*, int, int32_t, int32_t*);

template <bool Soft> void RampRowBaseline(const int32_t* here, const int32_t* below, int n, int32_t radiusSquared, int32_t* pos)
{
    if (Soft)
        SoftPositions(here, below, n, radiusSquared, pos);
    else
        GooPositions(here, below, n, radiusSquared, pos);
}

#if MV_HAS_WIDE_VECTORS
template <bool Soft>
[[gnu::target("avx2")]] void RampRowWide(const int32_t* here, const int32_t* below, int n, int32_t radiusSquared, int32_t* pos)
{
    if (Soft)
        SoftPositions(here, below, n, radiusSquared, pos);
    else
        GooPositions(here, below, n, radiusSquared, pos);
}
#endif

template <bool Soft> RampRowFunction ChooseRampRow()
{
#if MV_HAS_WIDE_VECTORS
    if (WideVectorsInUse()) return RampRowWide<Soft>;
#endif
    return RampRowBaseline<Soft>;
}

// One row of ramp positions, worked out in runs of blocks that a blob
// reaches (BlobReaches on the row's sums) and 0 everywhere else. Blocks past
// the tile's edge may hold an earlier, larger tile's sums; they can only make
// a run longer, never skip a cell that needs working out.
void RampRowOverBlobs(RampRowFunction rampRow, const uint16_t* sums, const int32_t* here, const int32_t* below, int n,
    int32_t radiusSquared, int32_t* pos)
{
    int x = 0;
    while (x < n) {
        const int background = x;
        while (x < n && !BlobReaches(sums + x)) x += kBackgroundBlock;
        std::fill(pos + background, pos + std::min(x, n), 0);
        const int reached = x;
        while (x < n && BlobReaches(sums + x)) x += kBackgroundBlock;
        const int end = std::min(x, n);
        if (end > reached) rampRow(here + reached, below + reached, end - reached, radiusSquared, pos + reached);
    }
}

template <bool Soft> void ShadeRampStyle(EngineState& e)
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
        const int32_t here[2] = { kMaxFieldValue, kMaxFieldValue };
        const int32_t below[2] = { kMaxFieldValue, kMaxFieldValue };
        rampRow(here, below, 1, radiusSquared, &plateau);
    }
    int32_t pos[kMaxImageSize];
    PlateauRows plateauRows(e.Frame, n);
    bool hereFull = FinishFieldRow(e, 0);
    for (int y = 0; y < n; ++y) {
        const bool belowFull = FinishFieldRow(e, y + 1);
        const int32_t* here = &e.Field(y, 0);
        const int32_t* below = &e.Field(y + 1, 0);
        const bool onPlateau = hereFull && belowFull;
        hereFull = belowFull;
        if (plateauRows.CopiedFromAbove(y, onPlateau)) continue;
        if (onPlateau)
            std::fill_n(pos, n, plateau);
        else
            RampRowOverBlobs(rampRow, e.SumRow(y), here, below, n, radiusSquared, pos);
        WriteRow(e.Frame, y, pos, colours, n);
    }
}

void Shade(EngineState& e)
{
    switch (e.Settings.ShadeMode) {
    case ShadeFlat:
        ShadeFlatStyle(e);
        break;
    case ShadeSoft:
        ShadeRampStyle<true>(e);
        break;
    default:
        ShadeRampStyle<false>(e);
        break;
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
    Shade(e); // clamps and copies the wrap row and column as it goes
    MoveBlobs(e);
}

} // namespace mv
