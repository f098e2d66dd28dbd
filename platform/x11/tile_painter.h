// Draws FrameImage tiles into an X drawable: the tile is sent to the server
// once per frame, into a pixmap, and the server copies it side by side.
//
// The tile goes through shared memory (MIT-SHM) where the server offers it
// and can reach the segment, and through the connection otherwise. The
// segment is written again only once the server has read it: each put asks
// for the completion event, which comes back with the frame's own wake-up of
// the server and is long there by the next upload. (A round trip of its own
// before each upload woke the server a second time per frame, which cost
// about as much as a small window's fill.) Frames in
// the screen's own 32-bit pixels (WordFormat) are sent as they are; any other
// frame is converted on the way.
#pragma once

#include "engine/engine.h"
#include "saver/monitor_tiling.h"

#include <X11/Xlib.h>
#include <X11/extensions/XShm.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace mv::x11 {

enum class UploadPath {
    SharedMemoryWhereOffered,
    Plain, // always through the connection
};

class TilePainter {
public:
    // target: the window drawn into; visual and depth: the window's own.
    TilePainter(
        Display* display, Drawable target, Visual* visual, int depth, UploadPath path = UploadPath::SharedMemoryWhereOffered);
    ~TilePainter();
    TilePainter(const TilePainter&) = delete;
    TilePainter& operator=(const TilePainter&) = delete;

    // The 32-bit pixels this painter sends without converting them: the
    // screen's, where its pixels are 32-bit TrueColor words in this
    // processor's byte order; nothing otherwise.
    std::optional<PixelFormat> WordFormat() const { return m_wordFormat; }
    // What WordFormat will be for a painter of this visual and depth, known
    // before any window is made.
    static std::optional<PixelFormat> WordFormatFor(Display* display, Visual* visual, int depth);
    bool UsesSharedMemory() const { return m_sharedImage != nullptr; }

    // Sends frame to the server as the tile to draw from now on.
    void Upload(const FrameImage& frame);
    // Covers (0, 0, width, height) with copies of the last uploaded tile.
    void DrawTiled(int width, int height);
    // Fills each area with copies of the tile from the area's own origin.
    void DrawAreas(const std::vector<TileArea>& areas);
    void FillBlack(int width, int height);
    bool HasTile() const { return m_tileWidth > 0; }

private:
    bool AttachSharedMemory();
    void AwaitSharedPut();
    bool SharedPutMayBeUnread() const;
    void DetachSharedMemory();
    void EnsurePixmap(int width, int height);
    bool SendsAsItIs(const FrameImage& frame) const;
    void ConvertRows(const FrameImage& frame, XImage* image) const;
    void UploadShared(const FrameImage& frame);
    void UploadPlain(const FrameImage& frame);

    Display* m_display;
    Drawable m_target;
    Visual* m_visual;
    int m_depth;
    PixelFormat m_screenFormat;
    std::optional<PixelFormat> m_wordFormat;
    GC m_copyGc = nullptr;
    GC m_tileGc = nullptr;
    Pixmap m_pixmap = 0;
    XImage* m_image = nullptr; // the plain path's image over m_pixels
    std::vector<char> m_pixels; // its rows, sized once for the largest tile
    XImage* m_sharedImage = nullptr; // the shared-memory path's image
    XShmSegmentInfo m_segment {};
    // The request number of the last put from the segment; 0 before any.
    unsigned long m_sharedPut = 0;
    int m_completionType = 0; // the event that says a put from the segment is done
    int m_tileWidth = 0;
    int m_tileHeight = 0;
};

} // namespace mv::x11
