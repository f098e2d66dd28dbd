#include "platform/win32/frame_blitter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace mv::win32 {

namespace {

BITMAPINFO TopDownWords(int edge)
{
    BITMAPINFO info {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = edge;
    info.bmiHeader.biHeight = -edge; // negative: rows top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

// Pixel x of a frame row in the DIB's format, whatever the frame's layout.
uint32_t DibPixel(const FrameImage& frame, const uint8_t* row, int x)
{
    uint8_t red, green, blue;
    UnpackPixel(frame, row, x, red, green, blue);
    return PackPixel(FrameBlitter::kDibFormat, red, green, blue);
}

// The start of the copy that covers position from on an axis where copies of
// size pixels start at origin.
int64_t FirstCopy(int64_t from, int64_t origin, int64_t size)
{
    const int64_t offset = from - origin;
    const int64_t copies = offset >= 0 ? offset / size : -((-offset + size - 1) / size);
    return origin + copies * size;
}

} // namespace

// The DIB section has room for the largest tile, so a change of tile size
// never allocates.
FrameBlitter::FrameBlitter()
{
    const BITMAPINFO info = TopDownWords(kMaxImageSize);
    void* bits = nullptr;
    m_memory = CreateCompatibleDC(nullptr);
    m_bitmap = CreateDIBSection(m_memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    m_bits = static_cast<uint32_t*>(bits);
    if (m_memory && m_bitmap) m_previous = SelectObject(m_memory, m_bitmap);
}

FrameBlitter::~FrameBlitter()
{
    if (m_previous) SelectObject(m_memory, m_previous);
    if (m_bitmap) DeleteObject(m_bitmap);
    if (m_memory) DeleteDC(m_memory);
}

void FrameBlitter::Upload(const FrameImage& frame)
{
    GdiFlush(); // GDI may still be reading the last frame
    const bool asItIs = frame.HasWordPixels() && frame.WordFormat() == kDibFormat;
    for (int y = 0; y < frame.Height(); ++y) {
        uint32_t* row = m_bits + static_cast<size_t>(y) * kMaxImageSize;
        if (asItIs) {
            std::memcpy(row, frame.Row(y), static_cast<size_t>(frame.Width()) * 4);
            continue;
        }
        for (int x = 0; x < frame.Width(); ++x) row[x] = DibPixel(frame, frame.Row(y), x);
    }
}

void FrameBlitter::DrawTiled(HDC target, const FrameImage& frame, int width, int height)
{
    if (!m_bits || !target || frame.Width() <= 0 || frame.Height() <= 0) return;
    Upload(frame);
    for (int y = 0; y < height; y += frame.Height())
        for (int x = 0; x < width; x += frame.Width())
            BitBlt(target, x, y, frame.Width(), frame.Height(), m_memory, 0, 0, SRCCOPY);
}

void FrameBlitter::DrawAreas(HDC target, const FrameImage& frame, const std::vector<TileArea>& areas)
{
    if (!m_bits || !target || frame.Width() <= 0 || frame.Height() <= 0) return;
    Upload(frame);
    for (const TileArea& area : areas) FillArea(target, frame.Width(), frame.Height(), area);
}

// Each copy is cut to the area, so that neighbouring areas keep their own.
void FrameBlitter::FillArea(HDC target, int tileWidth, int tileHeight, const TileArea& area)
{
    const ScreenRect& clip = area.Clip;
    if (clip.Empty()) return;
    for (int64_t y = FirstCopy(clip.Top, area.OriginY, tileHeight); y < clip.Bottom(); y += tileHeight) {
        const int64_t top = std::max<int64_t>(y, clip.Top), bottom = std::min<int64_t>(y + tileHeight, clip.Bottom());
        for (int64_t x = FirstCopy(clip.Left, area.OriginX, tileWidth); x < clip.Right(); x += tileWidth) {
            const int64_t left = std::max<int64_t>(x, clip.Left), right = std::min<int64_t>(x + tileWidth, clip.Right());
            BitBlt(target, int(left), int(top), int(right - left), int(bottom - top), m_memory, int(left - x), int(top - y),
                SRCCOPY);
        }
    }
}

} // namespace mv::win32
