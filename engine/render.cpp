// One frame: clear, sum the blobs with wrap-around, clamp, copy the wrap row
// and column, shade into the frame, move the blobs.
#include "engine/engine.h"

#include "common/zed_code.h"
#include "engine/shading.h"

#include <algorithm>

namespace mv {

namespace {

// Column (or row) c of the tile for every c a blob's kernel can reach from a
// centre inside the tile: -kMaxRadius .. kMaxImageSize - 1 + kMaxRadius.
struct WrapIndex {
    static constexpr int kOffset = kMaxRadius;
    std::array<int32_t, kMaxImageSize + 2 * kMaxRadius> index {};

    void Build(int n)
    {
        for (int c = -kOffset; c < kMaxImageSize + kMaxRadius; ++c)
            index[c + kOffset] = ((c % n) + n) % n;
    }
    int32_t operator[](int c) const { return index[c + kOffset]; }
};

int32_t WrapInto(int32_t value, int32_t n) { return ((value % n) + n) % n; }

void ClearField(EngineState& e)
{
    for (int y = 0; y < kMaxImageSize; ++y)
        std::fill_n(&e.Field(y, 0), kMaxImageSize, 1);
}

template <bool Flat>
void SumBlob(EngineState& e, const Blob& blob, const WrapIndex& wrap)
{
    const int32_t n = e.Settings.ImageSize;
    const int r = e.Settings.BlobRadius;
    const int32_t bias = blob.Bias;
    const int cx = WrapInto(blob.X, n);
    const int cy = WrapInto(blob.Y, n);
    for (int dy = -r; dy <= r; ++dy) {
        int32_t* row = &e.Field(wrap[cy + dy], 0);
        const int32_t* kernel = &e.Kernel(dy, 0);
        for (int dx = -r; dx <= r; ++dx) {
            const int32_t k = kernel[dx];
            if (k > bias) row[wrap[cx + dx]] += Flat ? k - bias : e.SquareTable[k][bias];
        }
    }
}

void SumBlobs(EngineState& e)
{
    WrapIndex wrap;
    wrap.Build(e.Settings.ImageSize);
    const bool flat = e.Settings.ShadeMode == ShadeFlat;
    for (int b = 0; b < e.Settings.BlobCount; ++b) {
        if (flat)
            SumBlob<true>(e, e.Blobs[b], wrap);
        else
            SumBlob<false>(e, e.Blobs[b], wrap);
    }
}

void ClampField(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x)
            e.Field(y, x) = Clamp(e.Field(y, x), 0, kMaxFieldValue);
}

void CopyWrapEdges(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    for (int y = 0; y <= n; ++y) e.Field(y, n) = e.Field(y, 0);
    for (int x = 0; x <= n; ++x) e.Field(n, x) = e.Field(0, x);
    e.Field(n, n) = e.Field(0, 0);
}

void PutPixel(uint8_t* pixel, uint8_t red, uint8_t green, uint8_t blue)
{
    pixel[0] = blue;
    pixel[1] = green;
    pixel[2] = red;
}

void ShadeFlatStyle(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    const SceneSettings& s = e.Settings;
    for (int y = 0; y < n; ++y) {
        uint8_t* out = e.Frame.Row(y);
        const int32_t* field = &e.Field(y, 0);
        for (int x = 0; x < n; ++x) {
            const int32_t v = field[x];
            const int c = v > 1 ? e.BandTable[v / 2] : 0;
            PutPixel(out + 3 * x, s.PaletteRed[c], s.PaletteGreen[c], s.PaletteBlue[c]);
        }
    }
}

template <bool Soft>
void ShadeRampStyle(EngineState& e)
{
    const int n = e.Settings.ImageSize;
    const int32_t radiusSquared = e.Settings.BlobRadius * e.Settings.BlobRadius;
    for (int y = 0; y < n; ++y) {
        uint8_t* out = e.Frame.Row(y);
        const int32_t* here = &e.Field(y, 0);
        const int32_t* below = &e.Field(y + 1, 0);
        for (int x = 0; x < n; ++x) {
            const int32_t c = here[x];
            int32_t pos = 0;
            if (c > 1)
                pos = Soft ? SoftShade(c, below[x + 1], radiusSquared)
                           : GooShade(e.RootTable, c, here[x + 1], below[x], below[x + 1], radiusSquared);
            PutPixel(out + 3 * x, e.RampRed[pos], e.RampGreen[pos], e.RampBlue[pos]);
        }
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
