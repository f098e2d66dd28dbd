// mirvane-icon: draws the picture of Mirvane's icon at every size (16 to 256
// pixels; a crop of a whole frame would turn to mush at the small ones): a
// few bold blobs of the engine's own field and shading on a transparent
// ground.
//
//   mirvane-icon OUT.png
//
// The scene is fixed (blob places, sizes and palette below), so every run
// writes the same bytes. Every cell that a blob reaches (a field value above
// the ground's 1) is opaque, every other cell transparent; the picture is
// drawn well above icon size, so scaling it down (tools/render-icon.sh)
// smooths the rims. Errors print one line on stderr, exit status 2.
#include "engine/engine.h"
#include "presets/mv_util.h"

#include <png.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <string>
#include <vector>

namespace mv::tools {
namespace {

constexpr int kUsageError = 2;

// The icon's scene: Soft's shading of a warm ramp, dark at the rim so the
// blobs stand out on light and dark backgrounds alike.
const char* const kIconPreset = "Icon|18004030100"
                                "050210255255255255255255255"
                                "000040120190230250255255255"
                                "080080030020060140200240255";

// Where the blobs stand, as fractions of the tile, and how far each reaches
// (a larger Bias leaves a smaller blob). Two large and two small ones that
// just touch, well inside the tile so that none wraps: the shape reads as
// blobs even at 16 pixels.
struct IconBlob {
    double x, y;
    int bias;
};
constexpr std::array<IconBlob, 4> kIconBlobs { {
    { 0.40, 0.42, 0 },
    { 0.65, 0.63, 3 },
    { 0.31, 0.71, 12 },
    { 0.77, 0.24, 13 },
} };
constexpr double kRadiusOfTile = 0.25; // BlobRadius as a share of the tile's edge

// The scene is always drawn on a tile of this edge (the engine's largest,
// above the largest icon), so every icon size shows the same shading;
// render-icon.sh scales it down.
constexpr int kTileEdge = kMaxImageSize;

struct Pixel {
    uint8_t red, green, blue, alpha;
};

// Renders the scene; every cell that a blob reaches is opaque.
std::vector<Pixel> RenderScene(EngineState& engine)
{
    PrepareEngine(engine, 1);
    DecodePreset(kIconPreset, engine.Settings);
    engine.Settings.ImageSize = kTileEdge;
    engine.Settings.BlobRadius = static_cast<int32_t>(std::lround(kRadiusOfTile * kTileEdge));
    engine.Settings.BlobCount = static_cast<int32_t>(kIconBlobs.size());
    InitScene(engine);
    for (size_t i = 0; i < kIconBlobs.size(); ++i) {
        Blob& blob = engine.Blobs[i];
        blob.X = static_cast<int32_t>(std::lround(kIconBlobs[i].x * kTileEdge));
        blob.Y = static_cast<int32_t>(std::lround(kIconBlobs[i].y * kTileEdge));
        blob.Bias = kIconBlobs[i].bias;
    }
    RenderFrame(engine);
    std::vector<Pixel> tile(static_cast<size_t>(kTileEdge) * kTileEdge);
    for (int y = 0; y < kTileEdge; ++y) {
        const uint8_t* row = engine.Frame.Row(y);
        for (int x = 0; x < kTileEdge; ++x) {
            Pixel& p = tile[static_cast<size_t>(y) * kTileEdge + x];
            if (engine.Field(y, x) <= 1) continue; // the ground: no blob reaches it
            p = Pixel { row[3 * x + 2], row[3 * x + 1], row[3 * x], 255 };
        }
    }
    return tile;
}

bool WritePng(const std::vector<Pixel>& icon, int size, const std::string& path)
{
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(size);
    image.height = static_cast<png_uint_32>(size);
    image.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&image, path.c_str(), 0, icon.data(), size * 4, nullptr) != 0;
}

int Run(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: mirvane-icon OUT.png\n";
        return kUsageError;
    }
    if (!WritePng(RenderScene(Engine()), kTileEdge, argv[1])) {
        std::cerr << "mirvane-icon: cannot write '" << argv[1] << "'\n";
        return kUsageError;
    }
    return 0;
}

} // namespace
} // namespace mv::tools

int main(int argc, char** argv)
{
    try {
        return mv::tools::Run(argc, argv);
    } catch (const std::exception& error) {
        std::cerr << "mirvane-icon: " << error.what() << '\n';
    }
    return mv::tools::kUsageError;
}
