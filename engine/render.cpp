// One frame: clear, sum the blobs with wrap-around, clamp, copy the wrap row
// and column, shade into the frame, move the blobs.
//
// Sections:
//   field     - clear, clamp, wrap copies (the sum is in stamp_sum.cpp)
//   pixels    - exact division, packed colours, writing a row
//   shading   - Flat bands, Soft and Goo ramp positions
//   motion    - moving the blobs
#include "engine/engine.h"

#include "common/zed_code.h"
#include "engine/stamp_sum.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace mv {

namespace {

// --- field -----------------------------------------------------------------

void ClearField(EngineState& e)
{
    for (int y = 0; y < kMaxImageSize; ++y)
        std::fill_n(&e.Field(y, 0), kMaxImageSize, 1);
}

void ClampField(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    for (int y = 0; y <= n; ++y) {
        int32_t* row = &e.Field(y, 0);
        for (int x = 0; x <= n; ++x) row[x] = std::min(std::max(row[x], 0), kMaxFieldValue);
    }
}

void CopyWrapEdges(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    for (int y = 0; y <= n; ++y) e.Field(y, n) = e.Field(y, 0);
    for (int x = 0; x <= n; ++x) e.Field(n, x) = e.Field(0, x);
    e.Field(n, n) = e.Field(0, 0);
}

// --- pixels ----------------------------------------------------------------

// Integer division truncating toward zero, done in double so that the
// compiler can vectorise it. Exact for |a| < 2^31 and 1 <= d < 2^21: the
// rounded quotient is within 2^-22 of a / d, and a quotient that is not a
// whole number lies at least 1 / d > 2^-21 from the nearest one, so the
// truncation lands on the same integer.
inline int32_t Quotient(int32_t a, int32_t d)
{
    return static_cast<int32_t>(static_cast<double>(a) / static_cast<double>(d));
}

static_assert(std::endian::native == std::endian::little, "a packed colour is written as blue, green, red bytes");

// Blue in the low byte, then green, then red: written with one 4-byte store.
uint32_t PackColour(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint32_t>(blue) | static_cast<uint32_t>(green) << 8 | static_cast<uint32_t>(red) << 16;
}

// Each pixel is stored as four bytes, the fourth overwritten by the next
// pixel; the last one gets exactly three, so nothing past the row changes.
void WriteRow(uint8_t* out, const int32_t* colourIndex, const uint32_t* colours, int n)
{
    for (int x = 0; x < n - 1; ++x) std::memcpy(out + 3 * x, &colours[colourIndex[x]], 4);
    const uint32_t last = colours[colourIndex[n - 1]];
    out[3 * (n - 1)] = static_cast<uint8_t>(last);
    out[3 * (n - 1) + 1] = static_cast<uint8_t>(last >> 8);
    out[3 * (n - 1) + 2] = static_cast<uint8_t>(last >> 16);
}

// --- shading ---------------------------------------------------------------

void ShadeFlatStyle(EngineState& e)
{
    const SceneSettings& s = e.Settings;
    const int n = s.ImageSize;
    uint32_t colours[kPaletteSize];
    for (int i = 0; i < kPaletteSize; ++i) colours[i] = PackColour(s.PaletteRed[i], s.PaletteGreen[i], s.PaletteBlue[i]);
    int32_t band[kMaxImageSize];
    for (int y = 0; y < n; ++y) {
        const int32_t* field = &e.Field(y, 0);
        for (int x = 0; x < n; ++x) band[x] = field[x] > 1 ? e.BandTable[field[x] / 2] : 0;
        WriteRow(e.Frame.Row(y), band, colours, n);
    }
}

// Soft: compares each cell with its lower-right neighbour.
void SoftPositions(const int32_t* here, const int32_t* below, int n, int32_t radiusSquared, int32_t* pos)
{
    for (int x = 0; x < n; ++x) {
        const int32_t c = here[x], diag = below[x + 1];
        int32_t g = diag - c;
        g = g < 0 ? g / 4 : g;
        const int32_t s = Quotient(diag * (g + 64), std::max(c, 2));
        const int32_t p = Quotient((s + 32) * (4 * c), radiusSquared);
        pos[x] = c > 1 ? std::min(std::max(p, 1), 255) : 0;
    }
}

// Goo: a curvature term, crests compressed through RootTable. The table read
// is a pass of its own so that the arithmetic around it stays vectorisable.
void GooPositions(const EngineState& e, const int32_t* here, const int32_t* below, int n, int32_t radiusSquared,
                  int32_t* pos)
{
    int32_t m[kMaxImageSize];
    for (int x = 0; x < n; ++x) m[x] = (2 * below[x + 1] + below[x] + here[x + 1] - 4 * here[x]) / 4;
    for (int x = 0; x < n; ++x) m[x] = m[x] < 0 ? e.Root(std::max(m[x], -(kRootTableSize - 1))) : m[x];
    for (int x = 0; x < n; ++x) {
        const int32_t c = here[x], diag = below[x + 1];
        const int32_t s = Quotient(2 * (diag * (m[x] + 64)), std::max(c, 2));
        const int32_t p = (Quotient(c * s, radiusSquared) + s) / 2;
        pos[x] = c > 1 ? std::min(std::max(p, 1), 255) : 0;
    }
}

template <bool Soft>
void ShadeRampStyle(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    const int32_t radiusSquared = e.Settings.BlobRadius * e.Settings.BlobRadius;
    uint32_t colours[kRampSize];
    for (int i = 0; i < kRampSize; ++i) colours[i] = PackColour(e.RampRed[i], e.RampGreen[i], e.RampBlue[i]);
    int32_t pos[kMaxImageSize];
    for (int y = 0; y < n; ++y) {
        const int32_t* here = &e.Field(y, 0);
        const int32_t* below = &e.Field(y + 1, 0);
        if (Soft)
            SoftPositions(here, below, n, radiusSquared, pos);
        else
            GooPositions(e, here, below, n, radiusSquared, pos);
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
    ClampField(e);
    CopyWrapEdges(e);
    Shade(e);
    MoveBlobs(e);
}

} // namespace mv
