// The blob field engine: one square, seamlessly wrapping tile of moving blobs
// per call of RenderFrame.
//
// All state lives in one EngineState. The program keeps a single process-wide
// instance (Engine()); tests and tools make their own, and two instances fed
// the same seed and settings produce the same frames.
//
// Sections:
//   limits and settings   - SceneSettings and the engine's hard limits
//   state                 - Blob, FrameImage, EngineState
//   operations            - PrepareEngine, InitScene, BuildTables, RenderFrame
#pragma once

#include "common/random.h"
#include "engine/blob_stamps.h"

#include <array>
#include <cstdint>
#include <string>

namespace mv {

// --- limits and settings --------------------------------------------------

constexpr int kMaxImageSize = 320; // the cleared block of FieldGrid ends here
constexpr int kMinImageSize = 2; // a 1 x 1 tile could overflow the sums
constexpr int kFieldEdge = 400; // FieldGrid is kFieldEdge x kFieldEdge
constexpr int kMaxRadius = 144; // half the edge of KernelTable
constexpr int kKernelEdge = 2 * kMaxRadius + 1;
constexpr int kBlobCapacity = 128;
constexpr int kPaletteSize = 9;
constexpr int kMaxColourLevels = kPaletteSize - 1;
constexpr int kMaxFieldValue = 2048;
constexpr int kBandTableSize = kMaxFieldValue / 2 + 1; // 0..1024
constexpr int kSquareBiasCount = 17; // Bias index 0..16
constexpr int kSquareTableRows = 1025; // kernel value 0..1024
constexpr int kRootTableSize = 1025; // index -1024..0
constexpr int kRampSize = 256;

enum ShadeStyle : uint8_t { ShadeFlat = 0, ShadeSoft = 1, ShadeGoo = 2 };

// The settings one preset describes. Ranges the windows keep: ColourLevels
// 1..8, BlobCount 4..128, BlobRadius 16..128, ImageSize 40..320.
struct SceneSettings {
    std::array<uint8_t, kPaletteSize> PaletteRed {};
    std::array<uint8_t, kPaletteSize> PaletteGreen {};
    std::array<uint8_t, kPaletteSize> PaletteBlue {};
    int32_t ColourLevels = 0;
    int32_t BlobCount = 0;
    int32_t BlobRadius = 0;
    uint8_t ShadeMode = 0; // 0 Flat, 1 Soft, anything else Goo
    int32_t ImageSize = 0;
    std::string PresetName;

    bool operator==(const SceneSettings&) const = default;
};

// Brings every setting that the engine indexes or divides by into the
// engine's hard limits (ImageSize 2..320, BlobRadius 1..144, BlobCount
// 0..128, ColourLevels 0..8). A hand-edited preset can hold anything; this is
// what keeps such values from reaching the tables. Returns whether anything
// had to change.
bool KeepWithinHardLimits(SceneSettings& settings);

// --- state ----------------------------------------------------------------

struct Blob {
    int32_t X = 0; // -4..403 in the 400 x 400 motion space
    int32_t Y = 0;
    int32_t Bias = 0; // 0..15, subtracted from the kernel
    int32_t DX = 0; // -4..4
    int32_t DY = 0;

    bool operator==(const Blob&) const = default;
};

using BlobArray = std::array<Blob, kBlobCapacity>;

// How a host's screen lays out a 32-bit pixel: where each channel's bits lie.
// A channel of fewer than 8 bits keeps the colour's top bits. SetBits are
// set in every pixel: a padding byte that the screen ignores but that some
// readers of the pixels take for alpha, where 0 would mean transparent.
struct PixelFormat {
    uint32_t RedMask = 0xFF0000;
    uint32_t GreenMask = 0x00FF00;
    uint32_t BlueMask = 0x0000FF;
    uint32_t SetBits = 0;

    bool operator==(const PixelFormat&) const = default;
};

// The 32-bit pixel of colour (red, green, blue) in format, its SetBits set.
uint32_t PackPixel(const PixelFormat& format, uint8_t red, uint8_t green, uint8_t blue);
// PackPixel undone: each channel of pixel back to 8 bits. A short channel
// comes back with its low bits clear; a channel the format lacks reads 0.
void UnpackPixel(const PixelFormat& format, uint32_t pixel, uint8_t& red, uint8_t& green, uint8_t& blue);

// The frame: rows top-down, each pixel blue, green, red, rows padded to a
// multiple of four bytes like a device-independent bitmap, so a host can hand
// the buffer to the platform as it is. A host whose screen takes 32-bit
// pixels can ask for those instead (UseWordPixels), so that frames come out
// ready to upload; UseBgrBytes goes back. The storage is fixed: neither
// resizing nor switching allocates.
class FrameImage {
public:
    static constexpr int kMaxStride = 4 * kMaxImageSize;

    void Resize(int edge);
    void UseWordPixels(const PixelFormat& format);
    void UseBgrBytes();
    // Whether pixels are 32-bit words in WordFormat(), not blue, green, red bytes.
    bool HasWordPixels() const { return m_words; }
    const PixelFormat& WordFormat() const { return m_format; }
    int BytesPerPixel() const { return m_words ? 4 : 3; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    int Stride() const { return m_stride; }
    uint8_t* Row(int y) { return m_pixels.data() + static_cast<size_t>(y) * m_stride; }
    const uint8_t* Row(int y) const { return m_pixels.data() + static_cast<size_t>(y) * m_stride; }
    const uint8_t* Data() const { return m_pixels.data(); }

private:
    int m_width = 0;
    int m_height = 0;
    int m_stride = 0;
    bool m_words = false;
    PixelFormat m_format;
    alignas(16) std::array<uint8_t, kMaxStride * kMaxImageSize> m_pixels {};
};

// The colour of pixel x of one of frame's rows, whatever the frame's layout.
void UnpackPixel(const FrameImage& frame, const uint8_t* row, int x, uint8_t& red, uint8_t& green, uint8_t& blue);

struct EngineState {
    SceneSettings Settings;
    BlobArray Blobs {};
    std::array<int32_t, kFieldEdge * kFieldEdge> FieldGrid {}; // row-major, y * 400 + x
    // The blobs are summed here, tile rows of kMaxImageSize 16-bit cells,
    // and the clamped sums then written into FieldGrid (see stamp_sum.h).
    alignas(16) std::array<uint16_t, kMaxImageSize * kMaxImageSize> SumGrid {};
    // Rows of SumGrid that reached the clamp in every cell during this frame's
    // summing; later blobs skip them.
    std::array<uint8_t, kMaxImageSize> FullRows {};
    // FieldGrid's cleared block may hold values other than 1 in rows and
    // columns below this edge; the tile's own block is rewritten every frame.
    int32_t FieldWrittenEdge = kMaxImageSize;
    FrameImage Frame;

    // Lookup tables, built by BuildTables.
    std::array<int32_t, kKernelEdge * kKernelEdge> KernelTable {}; // see Kernel()
    std::array<uint8_t, kBandTableSize> BandTable {};
    std::array<std::array<int32_t, kSquareBiasCount>, kSquareTableRows> SquareTable {};
    std::array<int32_t, kRootTableSize> RootTable {}; // see Root()
    std::array<uint8_t, kRampSize> RampRed {};
    std::array<uint8_t, kRampSize> RampGreen {};
    std::array<uint8_t, kRampSize> RampBlue {};
    BlobStamps Stamps; // the kernel cut into per-Bias stamps for fast summing

    Random Rng;

    int32_t& Kernel(int dy, int dx) { return KernelTable[(dy + kMaxRadius) * kKernelEdge + dx + kMaxRadius]; }
    int32_t Kernel(int dy, int dx) const { return KernelTable[(dy + kMaxRadius) * kKernelEdge + dx + kMaxRadius]; }
    int32_t& Root(int i) { return RootTable[i + kRootTableSize - 1]; } // i in -1024..0
    int32_t Root(int i) const { return RootTable[i + kRootTableSize - 1]; }
    int32_t& Field(int y, int x) { return FieldGrid[y * kFieldEdge + x]; }
    int32_t Field(int y, int x) const { return FieldGrid[y * kFieldEdge + x]; }
    uint16_t* SumRow(int y) { return &SumGrid[static_cast<size_t>(y) * kMaxImageSize]; }
};

// The program's one engine. About 2.9 MB, zero-initialised, never freed.
EngineState& Engine();

// --- operations -----------------------------------------------------------

// Once per process: seeds the generator from the time of day and empties the
// frame. The seeded overload makes a run reproducible.
void PrepareEngine(EngineState& engine);
void PrepareEngine(EngineState& engine, uint64_t seed);

// Starts a scene: sizes the frame to ImageSize, places all 128 blobs at random
// and builds the tables. Settings outside the hard limits are limited first.
void InitScene(EngineState& engine);

// Rebuilds the tables after a change of BlobRadius, ColourLevels, ShadeMode or
// Palette. The ramps are built only while ShadeMode is not Flat.
void BuildTables(EngineState& engine, int32_t radius);

// Computes one frame into Frame from the blobs where they stand, then moves
// them one step. Never allocates.
void RenderFrame(EngineState& engine);

} // namespace mv
