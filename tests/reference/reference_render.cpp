/*
 * Draws one frame from the shared EngineState, then moves the blobs on for the next. RenderFrame
 * fills the field with 1, adds the blobs' kernels with wrap-around, clamps the cells, and copies
 * the first row and column past the far edges. Shade needs those copies, since it reads the cells
 * to the right of and below each pixel. Move runs last, so a frame shows the positions the blobs
 * had on entry.
 */
#include "tests/reference/reference_render.h"

namespace mv::reference {

namespace {

// The remainder takes the sign of a, so n is added before a second remainder: -3 with n = 320
// gives 317.
int32_t Mod(int32_t a, int32_t n)
{
    return ((a % n) + n) % n;
}

int32_t ClampValue(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}

void Sum(EngineState& e)
{
    const SceneSettings& s = e.Settings;
    const int32_t n = s.ImageSize, r = s.BlobRadius;
    for (int b = 0; b < s.BlobCount; ++b) {
        const Blob& blob = e.Blobs[b];
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                const int32_t k = e.Kernel(dy, dx);
                if (k <= blob.Bias) continue;
                // The skip above keeps the difference positive. With k - Bias = 10 and r = 50,
                // mode 0 adds 10 and the others 4 * 100 / 50 = 8.
                const int32_t add = s.ShadeMode == 0 ? k - blob.Bias : (4 * (k - blob.Bias) * (k - blob.Bias)) / r;
                e.Field(Mod(blob.Y + dy, n), Mod(blob.X + dx, n)) += add;
            }
        }
    }
}

void Shade(EngineState& e)
{
    const SceneSettings& s = e.Settings;
    const int32_t n = s.ImageSize, rr = s.BlobRadius * s.BlobRadius;
    for (int y = 0; y < n; ++y) {
        uint8_t* row = e.Frame.Row(y);
        for (int x = 0; x < n; ++x) {
            const int32_t c = e.Field(y, x), right = e.Field(y, x + 1), down = e.Field(y + 1, x), diag = e.Field(y + 1, x + 1);
            uint8_t red, green, blue;
            if (s.ShadeMode == 0) {
                const int band = c > 1 ? e.BandTable[c / 2] : 0;
                red = s.PaletteRed[band], green = s.PaletteGreen[band], blue = s.PaletteBlue[band];
            } else {
                int32_t pos = 0;
                // A cell no blob reached holds 1 and keeps position 0, which neither function
                // returns; the test also keeps a zero c out of their divisions.
                if (c > 1 && s.ShadeMode == 1)
                    pos = SoftPosition(c, diag, rr);
                else if (c > 1)
                    pos = GooPosition(e, c, right, down, diag, rr);
                red = e.RampRed[pos], green = e.RampGreen[pos], blue = e.RampBlue[pos];
            }
            row[3 * x] = blue;
            row[3 * x + 1] = green;
            row[3 * x + 2] = red;
        }
    }
}

void Move(EngineState& e)
{
    for (int b = 0; b < e.Settings.BlobCount; ++b) {
        Blob& blob = e.Blobs[b];
        blob.X += blob.DX;
        // The turn looks one step ahead: X at 398 with DX = 3 would reach 401, so DX becomes -3. A
        // random number is drawn only when there is no turn, so reordering these tests shifts the
        // later draws.
        if (blob.X + blob.DX < 0 || blob.X + blob.DX > 399)
            blob.DX = -blob.DX;
        else if (e.Rng.R(100) == 0)
            blob.DX = e.Rng.R(9) - 4;
        blob.Y += blob.DY;
        if (blob.Y + blob.DY < 0 || blob.Y + blob.DY > 399)
            blob.DY = -blob.DY;
        else if (e.Rng.R(100) == 0)
            blob.DY = e.Rng.R(9) - 4;
    }
}

} // namespace

int32_t SoftPosition(int32_t c, int32_t diag, int32_t radiusSquared)
{
    int32_t g = diag - c;
    if (g < 0) g = g / 4;
    // With c = 100, diag = 120 and radiusSquared = 2500, g is 20, sv is 120 * 84 / 100 = 100, and
    // the position 132 * 400 / 2500 = 21.
    const int32_t sv = (diag * (g + 64)) / c;
    return ClampValue(((sv + 32) * (4 * c)) / radiusSquared, 1, 255);
}

int32_t GooPosition(const EngineState& e, int32_t c, int32_t right, int32_t down, int32_t diag, int32_t radiusSquared)
{
    int32_t m = (2 * diag + down + right - 4 * c) / 4;
    // Root is asked only for -1024..0, so sharper crests all get the value at -1024.
    if (m < 0) m = e.Root(ClampValue(m, -1024, 0));
    const int32_t sv = (2 * (diag * (m + 64))) / c;
    return ClampValue((((c * sv) / radiusSquared) + sv) / 2, 1, 255);
}

void RenderFrame(EngineState& e)
{
    KeepWithinHardLimits(e.Settings);
    if (e.Frame.Width() != e.Settings.ImageSize) e.Frame.Resize(e.Settings.ImageSize);
    const int32_t n = e.Settings.ImageSize;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 320; ++x) e.Field(y, x) = 1;
    Sum(e);
    for (int y = 0; y <= n; ++y)
        for (int x = 0; x <= n; ++x) e.Field(y, x) = ClampValue(e.Field(y, x), 0, 2048);
    for (int y = 0; y <= n; ++y) e.Field(y, n) = e.Field(y, 0);
    for (int x = 0; x <= n; ++x) e.Field(n, x) = e.Field(0, x);
    e.Field(n, n) = e.Field(0, 0);
    Shade(e);
    Move(e);
}

} // namespace mv::reference
