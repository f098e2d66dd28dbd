// Draws Engine().Frame with GDI. The frame is laid out as a top-down 24-bit
// DIB (blue, green, red, rows padded to four bytes), so each draw is one copy
// of its rows into a DIB section made once, and BitBlts from that.
#pragma once

#include "engine/engine.h"
#include "saver/monitor_tiling.h"

#include <vector>
#include <windows.h>

namespace mv::win32 {

class FrameBlitter {
public:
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
    uint8_t* m_bits = nullptr;   // kMaxImageSize x kMaxImageSize, top-down
};

} // namespace mv::win32
