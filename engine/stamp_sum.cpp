// Summing the blobs into the field: stamps cut from the kernel once per
// BuildTables, then a few contiguous additions per blob row.
//
// The sums are kept in 16-bit cells (SumGrid) with saturating additions, which
// doubles the cells per instruction and halves the memory the summing walks.
// That gives exactly the clamped 32-bit sum, because every addend is at least
// 0 (a contribution is k - Bias or a square, taken only where k > Bias) and
// the cells start at 1:
//   - adding a >= 0 with saturation at M = 65535 keeps the invariant
//     cell = min(true sum, M): min(min(S, M) + a, M) = min(S + a, M + a, M)
//     = min(S + a, M);
//   - a contribution larger than M is itself cut to M first, which changes
//     nothing either: the true sum is then beyond M as well;
//   - so the final cell is min(S, M), and since the clamp's upper bound 2048
//     lies below M and S >= 1, min(cell, 2048) = Clamp(S, 0, 2048).
// The tests compare every frame's field with a plain 32-bit reference,
// scenes whose sums pass 65535 many times over included.
//
// Sections:
//   helpers         - remainders, contributions, the additions themselves
//   building        - cutting the rows, folding onto small tiles
//   summing         - one blob from rows, from folded blocks, cell by cell
#include "engine/stamp_sum.h"

#include "engine/vector_paths.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if MV_HAS_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace mv {

static_assert(kStampRowCount == kMaxRadius + 1, "one stamp row per kernel row of the largest blob");
static_assert(9 * kMaxRadius <= UINT16_MAX, "a square contribution is at most 9 x radius");
static_assert(kMaxFieldValue < UINT16_MAX, "the clamp must lie below the saturation");

namespace {

// --- helpers ---------------------------------------------------------------

constexpr int32_t kSaturated = UINT16_MAX;

int32_t Wrap(int32_t value, int32_t n)
{
    const int32_t rest = value % n;
    return rest < 0 ? rest + n : rest;
}

// Wrap for a value that is nearly always within one tile of 0..n - 1, as a
// blob row's first column is: a step instead of a division.
int32_t WrapNear(int32_t value, int32_t n)
{
    if (value < 0)
        value += n;
    else if (value >= n)
        value -= n;
    return value >= 0 && value < n ? value : Wrap(value, n);
}

// In 64 bits: a Bias set by hand can make the square large; what reaches a
// cell is cut at the saturation (see the top of this file).
int32_t Contribution(int32_t k, int32_t bias, bool flat, int32_t divisor)
{
    const int64_t above = int64_t(k) - bias;
    const int64_t add = flat ? above : (4 * above * above) / divisor;
    return static_cast<int32_t>(std::min<int64_t>(add, kSaturated));
}

uint16_t SaturatedSum(uint16_t a, uint16_t b)
{
    const uint32_t sum = uint32_t(a) + b;
    return static_cast<uint16_t>(sum > uint32_t(kSaturated) ? kSaturated : sum);
}

// The loops every blob ends up in, as the row additions of one instruction
// set: eight saturating additions per instruction with SSE2, which every
// x86-64 processor has, sixteen with AVX2. The same stamp row goes to the
// rows above and below the blob's centre, which must be different rows: the
// stamp is read once for both.
struct BaselineAdds {
    static void Row(uint16_t* __restrict field, const uint16_t* __restrict stamp, int count)
    {
        int i = 0;
#if defined(__SSE2__)
        for (; i + 8 <= count; i += 8) {
            const __m128i cells = _mm_loadu_si128(reinterpret_cast<const __m128i*>(field + i));
            const __m128i adds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stamp + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(field + i), _mm_adds_epu16(cells, adds));
        }
#endif
        for (; i < count; ++i) field[i] = SaturatedSum(field[i], stamp[i]);
    }

    static void TwoRows(uint16_t* __restrict above, uint16_t* __restrict below, const uint16_t* __restrict stamp, int count)
    {
        int i = 0;
#if defined(__SSE2__)
        for (; i + 8 <= count; i += 8) {
            const __m128i adds = _mm_loadu_si128(reinterpret_cast<const __m128i*>(stamp + i));
            const __m128i up = _mm_loadu_si128(reinterpret_cast<const __m128i*>(above + i));
            const __m128i down = _mm_loadu_si128(reinterpret_cast<const __m128i*>(below + i));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(above + i), _mm_adds_epu16(up, adds));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(below + i), _mm_adds_epu16(down, adds));
        }
#endif
        for (; i < count; ++i) {
            above[i] = SaturatedSum(above[i], stamp[i]);
            below[i] = SaturatedSum(below[i], stamp[i]);
        }
    }
};

#if MV_HAS_WIDE_VECTORS
struct WideAdds {
    [[gnu::target("avx2")]] static void Row(uint16_t* __restrict field, const uint16_t* __restrict stamp, int count)
    {
        int i = 0;
        for (; i + 16 <= count; i += 16) {
            const __m256i cells = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(field + i));
            const __m256i adds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stamp + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(field + i), _mm256_adds_epu16(cells, adds));
        }
        BaselineAdds::Row(field + i, stamp + i, count - i);
    }

    [[gnu::target("avx2")]] static void TwoRows(
        uint16_t* __restrict above, uint16_t* __restrict below, const uint16_t* __restrict stamp, int count)
    {
        int i = 0;
        for (; i + 16 <= count; i += 16) {
            const __m256i adds = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(stamp + i));
            const __m256i up = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(above + i));
            const __m256i down = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(below + i));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(above + i), _mm256_adds_epu16(up, adds));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(below + i), _mm256_adds_epu16(down, adds));
        }
        BaselineAdds::TwoRows(above + i, below + i, stamp + i, count - i);
    }
};
#endif

// Adds a stretch of length cells to a tile row, starting at column start and
// wrapping at n as often as the stretch is longer than what is left.
template <typename Adds> void AddWrapped(uint16_t* fieldRow, const uint16_t* stamp, int start, int length, int n)
{
    while (length > 0) {
        const int count = std::min(length, n - start);
        Adds::Row(fieldRow + start, stamp, count);
        stamp += count;
        length -= count;
        start = 0;
    }
}

template <typename Adds>
void AddWrappedToTwoRows(uint16_t* above, uint16_t* below, const uint16_t* stamp, int start, int length, int n)
{
    while (length > 0) {
        const int count = std::min(length, n - start);
        Adds::TwoRows(above + start, below + start, stamp, count);
        stamp += count;
        length -= count;
        start = 0;
    }
}

// --- building --------------------------------------------------------------

bool RowsMirrorAboutTheCentre(const EngineState& e, int r)
{
    for (int dy = 1; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (e.Kernel(dy, dx) != e.Kernel(-dy, dx)) return false;
    return true;
}

// Cuts the stretch of row dy where the kernel exceeds bias into the pool at
// used. Returns false when the pool would overflow or a value would not fit.
bool CutRow(EngineState& e, int r, int bias, int dy, int& used)
{
    BlobStamps& st = e.Stamps;
    int first = r + 1, last = -r - 1;
    for (int dx = -r; dx <= r; ++dx) {
        if (e.Kernel(dy, dx) > bias) {
            first = std::min(first, dx);
            last = dx;
        }
    }
    StampRow& row = st.Rows[bias][dy];
    row = StampRow { used, static_cast<int16_t>(first), 0 };
    if (last < first) return true;
    const int length = last - first + 1;
    if (used + length > kStampPoolSize) return false;
    for (int dx = first; dx <= last; ++dx) {
        const int32_t k = e.Kernel(dy, dx);
        const int32_t add = k > bias ? Contribution(k, bias, st.ForFlat, st.Divisor) : 0;
        if (add < 0 || add > kSaturated) return false;
        st.Pool[used++] = static_cast<uint16_t>(add);
    }
    row.Length = static_cast<int16_t>(length);
    return true;
}

bool CutAllRows(EngineState& e, int r)
{
    int used = 0;
    for (int bias = 0; bias < kStampBiasCount; ++bias) {
        const int before = used;
        for (int dy = 0; dy <= r; ++dy)
            if (!CutRow(e, r, bias, dy, used)) return false;
        const int centreRow = e.Stamps.Rows[bias][0].Length;
        e.Stamps.Cells[bias] = 2 * (used - before) - centreRow;
    }
    return true;
}

// Folding pays when the tile holds fewer cells than the blob covers.
bool FoldingPays(int n, int r)
{
    const int side = 2 * r + 1;
    return n <= kMaxFoldedTile && 4 * n * n < 3 * side * side;
}

void FoldOntoTile(EngineState& e, int n, int r)
{
    BlobStamps& st = e.Stamps;
    std::fill_n(st.Folded.begin(), kStampBiasCount * n * n, 0);
    for (int bias = 0; bias < kStampBiasCount; ++bias) {
        uint16_t* block = &st.Folded[static_cast<size_t>(bias) * n * n];
        for (int dy = -r; dy <= r; ++dy) {
            const StampRow& row = st.Rows[bias][std::abs(dy)];
            uint16_t* target = block + Wrap(dy, n) * n;
            int x = Wrap(row.First, n);
            for (int i = 0; i < row.Length; ++i) {
                target[x] = SaturatedSum(target[x], st.Pool[row.Offset + i]);
                if (++x == n) x = 0;
            }
        }
    }
    st.FoldedSize = n;
}

// --- summing ---------------------------------------------------------------

// One stamp row into tile row y, unless y is full already.
template <typename Adds> void AddStampRow(EngineState& e, int y, const uint16_t* stamp, int start, int length, int n)
{
    if (!e.FullRows[y]) AddWrapped<Adds>(e.SumRow(y), stamp, start, length, n);
}

// Rows dy and -dy share a stamp row; on a tile of at most 2 x dy rows they
// can also land on the same tile row, which then takes the stamp twice.
template <typename Adds> void SumBlobFromRows(EngineState& e, const Blob& blob)
{
    const int32_t n = e.Settings.ImageSize, r = e.Settings.BlobRadius;
    const int32_t cx = Wrap(blob.X, n), cy = Wrap(blob.Y, n);
    const auto& rows = e.Stamps.Rows[blob.Bias];
    const uint16_t* pool = e.Stamps.Pool.data();
    if (rows[0].Length > 0) AddStampRow<Adds>(e, cy, pool + rows[0].Offset, WrapNear(cx + rows[0].First, n), rows[0].Length, n);
    int32_t above = cy, below = cy;
    for (int dy = 1; dy <= r; ++dy) {
        if (--above < 0) above = n - 1;
        if (++below == n) below = 0;
        const StampRow& row = rows[dy];
        const bool aboveFull = e.FullRows[above], belowFull = e.FullRows[below];
        if (row.Length == 0 || (aboveFull && belowFull)) continue;
        const uint16_t* stamp = pool + row.Offset;
        const int start = WrapNear(cx + row.First, n);
        if (above == below || aboveFull || belowFull) {
            AddStampRow<Adds>(e, above, stamp, start, row.Length, n);
            AddStampRow<Adds>(e, below, stamp, start, row.Length, n);
        } else {
            AddWrappedToTwoRows<Adds>(e.SumRow(above), e.SumRow(below), stamp, start, row.Length, n);
        }
    }
}

template <typename Adds> void SumBlobFolded(EngineState& e, const Blob& blob)
{
    const int32_t n = e.Settings.ImageSize;
    const int32_t cx = Wrap(blob.X, n), cy = Wrap(blob.Y, n);
    const uint16_t* block = &e.Stamps.Folded[static_cast<size_t>(blob.Bias) * n * n];
    for (int y = 0; y < n; ++y) {
        if (e.FullRows[y]) continue;
        const uint16_t* source = block + Wrap(y - cy, n) * n;
        uint16_t* target = e.SumRow(y);
        Adds::Row(target + cx, source, n - cx);
        Adds::Row(target, source + n - cx, cx);
    }
}

// A row whose every cell has reached the clamp's bound keeps it whatever is
// added later (nothing added is below 0), so later blobs skip it. Checked
// after every few layers of cells added, which costs little against those
// additions and nothing in scenes of only a few layers.
constexpr int kLayersBetweenChecks = 2;

// Whether every cell of the row is at the bound. Stops at the first block of
// sixteen cells with one below it, which is where most rows that are not full
// stop. With SSE2, bound - cell saturates to 0 exactly where the cell is at
// the bound, so a block is full when the OR of those differences is 0.
bool RowAtBound(const uint16_t* row, int n)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i bound = _mm_set1_epi16(static_cast<short>(kMaxFieldValue));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= n; x += 16) {
        const __m128i first = _mm_subs_epu16(bound, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x)));
        const __m128i second = _mm_subs_epu16(bound, _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x + 8)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_or_si128(first, second), zero)) != 0xFFFF) return false;
    }
#endif
    for (; x < n; ++x)
        if (row[x] < kMaxFieldValue) return false;
    return true;
}

void MarkFullRows(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    for (int y = 0; y < n; ++y)
        if (!e.FullRows[y]) e.FullRows[y] = RowAtBound(e.SumRow(y), n);
}

} // namespace

void BuildBlobStamps(EngineState& e, int32_t radius)
{
    BlobStamps& st = e.Stamps;
    st.Valid = false;
    st.FoldedSize = 0;
    st.Radius = radius;
    st.Divisor = e.Settings.BlobRadius;
    st.ForFlat = e.Settings.ShadeMode == ShadeFlat;
    if (radius < 1 || radius >= kStampRowCount || st.Divisor < 1) return;
    if (!RowsMirrorAboutTheCentre(e, radius) || !CutAllRows(e, radius)) return;
    const int32_t n = e.Settings.ImageSize;
    if (FoldingPays(n, radius)) FoldOntoTile(e, n, radius);
    st.Valid = true;
}

bool StampsMatchSettings(const EngineState& e)
{
    const BlobStamps& st = e.Stamps;
    const SceneSettings& s = e.Settings;
    return st.Valid && st.Radius == s.BlobRadius && st.Divisor == s.BlobRadius && st.ForFlat == (s.ShadeMode == ShadeFlat);
}

void SumBlobCellByCell(EngineState& e, const Blob& blob)
{
    const int32_t n = e.Settings.ImageSize, r = e.Settings.BlobRadius;
    const bool flat = e.Settings.ShadeMode == ShadeFlat;
    const int32_t bias = blob.Bias;
    const int32_t cx = Wrap(blob.X, n);
    int32_t y = Wrap(blob.Y - r, n);
    for (int dy = -r; dy <= r; ++dy) {
        uint16_t* row = e.SumRow(y);
        int32_t x = Wrap(cx - r, n);
        for (int dx = -r; dx <= r; ++dx) {
            const int32_t k = e.Kernel(dy, dx);
            if (k > bias) row[x] = SaturatedSum(row[x], static_cast<uint16_t>(Contribution(k, bias, flat, r)));
            if (++x == n) x = 0;
        }
        if (++y == n) y = 0;
    }
}

namespace {

// The order blobs are summed in: by Bias, so that blobs cut from the same
// stamp follow each other while it is in cache. 128 large blobs read the
// stamps of all 16 Biases, about 1 MB, and a saver wakes for each frame to a
// cache the X server has filled with its own work since. Any order gives the
// same sums: a saturating sum of addends at least 0 ends as min(S, 65535)
// whatever the order, and a full row stays full. Blobs of any other Bias
// (set by hand) come last, in their own order.
using BlobOrder = std::array<uint8_t, kBlobCapacity>;
static_assert(kBlobCapacity <= 256, "blob indices fit a byte");

void OrderByBias(const EngineState& e, BlobOrder& order)
{
    std::array<int, kStampBiasCount + 2> start {};
    auto slot = [](const Blob& blob) { return blob.Bias >= 0 && blob.Bias < kStampBiasCount ? blob.Bias : kStampBiasCount; };
    const int count = e.Settings.BlobCount;
    for (int b = 0; b < count; ++b) ++start[slot(e.Blobs[b]) + 1];
    for (int i = 1; i < static_cast<int>(start.size()); ++i) start[i] += start[i - 1];
    for (int b = 0; b < count; ++b) order[start[slot(e.Blobs[b])]++] = static_cast<uint8_t>(b);
}

template <typename Adds> void SumBlobsWith(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    std::fill_n(e.FullRows.begin(), n, uint8_t { 0 });
    const bool stamped = StampsMatchSettings(e);
    const bool folded = stamped && e.Stamps.FoldedSize == n;
    const int64_t checkAfter = int64_t(kLayersBetweenChecks) * n * n;
    int64_t addedSinceCheck = 0;
    BlobOrder order;
    OrderByBias(e, order);
    for (int i = 0; i < e.Settings.BlobCount; ++i) {
        const Blob& blob = e.Blobs[order[i]];
        const bool knownBias = blob.Bias >= 0 && blob.Bias < kStampBiasCount;
        if (!stamped || !knownBias) {
            SumBlobCellByCell(e, blob);
            continue;
        }
        if (folded)
            SumBlobFolded<Adds>(e, blob);
        else
            SumBlobFromRows<Adds>(e, blob);
        addedSinceCheck += folded ? n * n : e.Stamps.Cells[blob.Bias];
        if (addedSinceCheck >= checkAfter) {
            MarkFullRows(e);
            addedSinceCheck = 0;
        }
    }
}

} // namespace

void SumBlobs(EngineState& e)
{
#if MV_HAS_WIDE_VECTORS
    if (WideVectorsInUse()) {
        SumBlobsWith<WideAdds>(e);
        return;
    }
#endif
    SumBlobsWith<BaselineAdds>(e);
}

} // namespace mv
