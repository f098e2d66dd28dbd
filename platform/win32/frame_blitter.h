// Draws the engine's frame with GDI: one copy of its rows into a top-down 32-bit
// DIB section made once, and BitBlts from that. A frame in the DIB's own
// pixels (kDibFormat: blue, green, red, unused) is copied as it is, which is
// what the saver asks the engine for; any other frame is converted. A 32-bit
// DIB is also what a true-colour screen takes without converting each copy.
#pragma once

#include "engine/engine.h"
#include "saver/monitor_tiling.h"

#include <vector>
#include <windows.h>

namespace mv::win32 {

class FrameBlitter {
public:
    static constexpr PixelFormat kDibFormat { 0xFF0000, 0x00FF00, 0x0000FF };

    FrameBlitter();
    ~FrameBlitter();
    FrameBlitter(const FrameBlitter&) = delete;
    FrameBlitter& operator=(const FrameBlitter&) = delete;

    // Copies of frame side by side over (0, 0)-(width, height), row by row
    // from the top left; the last column and row are cut at the edge.
    void DrawTiled(HDC target, const FrameImage& frame, int width, int height);
    // Fills each area with copies of frame side by side, from the area's
    // own tile origin.
    void DrawAreas(HDC target, const FrameImage& frame, const std::vector<TileArea>& areas);

private:
    void Upload(const FrameImage& frame);
    void FillArea(HDC target, int tileWidth, int tileHeight, const TileArea& area);

    HDC m_memory = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_previous = nullptr;
    uint32_t* m_bits = nullptr; // kMaxImageSize x kMaxImageSize, top-down
};

} // namespace mv::win32
