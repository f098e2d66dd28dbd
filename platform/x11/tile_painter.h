// Draws FrameImage tiles into an X drawable: the tile is sent to the server
// once per frame, into a pixmap, and the server copies it side by side.
#pragma once

#include "engine/engine.h"
#include "saver/monitor_tiling.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace mv::x11 {

class TilePainter {
public:
    // target: the window drawn into; visual and depth: the window's own.
    TilePainter(Display* display, Drawable target, Visual* visual, int depth);
    ~TilePainter();
    TilePainter(const TilePainter&) = delete;
    TilePainter& operator=(const TilePainter&) = delete;

    // Sends frame to the server as the tile to draw from now on.
    void Upload(const FrameImage& frame);
    // Covers (0, 0, width, height) with copies of the last uploaded tile.
    void DrawTiled(int width, int height);
    // Fills each area with copies of the tile from the area's own origin.
    void DrawAreas(const std::vector<TileArea>& areas);
    void FillBlack(int width, int height);
    bool HasTile() const { return m_tileWidth > 0; }

private:
    struct Channel {
        int shift = 0;
        int bits = 0;
    };
    static Channel ChannelOf(unsigned long mask);
    unsigned long PixelOf(uint8_t red, uint8_t green, uint8_t blue) const;
    void EnsurePixmap(int width, int height);
    void ConvertRows(const FrameImage& frame);

    Display* m_display;
    Drawable m_target;
    Visual* m_visual;
    int m_depth;
    Channel m_red, m_green, m_blue;
    GC m_copyGc = nullptr;
    GC m_tileGc = nullptr;
    Pixmap m_pixmap = 0;
    XImage* m_image = nullptr;
    std::vector<char> m_pixels;   // the image's rows, sized once for the largest tile
    int m_tileWidth = 0;
    int m_tileHeight = 0;
};

} // namespace mv::x11
