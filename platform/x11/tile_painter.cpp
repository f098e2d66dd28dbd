// Tiles through a server-side pixmap (see tile_painter.h).
#include "platform/x11/tile_painter.h"

#include <X11/Xutil.h>

#include <bit>
#include <cstring>

namespace mv::x11 {

TilePainter::TilePainter(Display* display, Drawable target, Visual* visual, int depth)
    : m_display(display), m_target(target), m_visual(visual), m_depth(depth)
{
    m_red = ChannelOf(visual->red_mask);
    m_green = ChannelOf(visual->green_mask);
    m_blue = ChannelOf(visual->blue_mask);
    m_copyGc = XCreateGC(display, target, 0, nullptr);
    m_tileGc = XCreateGC(display, target, 0, nullptr);
    XSetGraphicsExposures(display, m_copyGc, False);
    XSetGraphicsExposures(display, m_tileGc, False);
    // Room for the largest tile at four bytes a pixel, made once.
    m_pixels.resize(size_t(kMaxImageSize) * kMaxImageSize * 4);
    m_image = XCreateImage(display, visual, static_cast<unsigned>(depth), ZPixmap, 0, m_pixels.data(),
                           kMaxImageSize, kMaxImageSize, 32, 0);
}

TilePainter::~TilePainter()
{
    if (m_image) {
        m_image->data = nullptr;   // the rows belong to m_pixels
        XDestroyImage(m_image);
    }
    if (m_pixmap) XFreePixmap(m_display, m_pixmap);
    XFreeGC(m_display, m_copyGc);
    XFreeGC(m_display, m_tileGc);
}

TilePainter::Channel TilePainter::ChannelOf(unsigned long mask)
{
    Channel channel;
    if (mask == 0) return channel;
    channel.shift = std::countr_zero(mask);
    channel.bits = std::popcount(mask);
    return channel;
}

unsigned long TilePainter::PixelOf(uint8_t red, uint8_t green, uint8_t blue) const
{
    auto scale = [](uint8_t value, Channel c) -> unsigned long {
        const unsigned long v = c.bits >= 8 ? (unsigned long)value << (c.bits - 8) : value >> (8 - c.bits);
        return v << c.shift;
    };
    return scale(red, m_red) | scale(green, m_green) | scale(blue, m_blue);
}

void TilePainter::EnsurePixmap(int width, int height)
{
    if (m_pixmap && width == m_tileWidth && height == m_tileHeight) return;
    if (m_pixmap) XFreePixmap(m_display, m_pixmap);
    m_pixmap = XCreatePixmap(m_display, m_target, static_cast<unsigned>(width), static_cast<unsigned>(height),
                             static_cast<unsigned>(m_depth));
    m_tileWidth = width;
    m_tileHeight = height;
    XSetTile(m_display, m_tileGc, m_pixmap);
    XSetFillStyle(m_display, m_tileGc, FillTiled);
    XSetTSOrigin(m_display, m_tileGc, 0, 0);
}

// Frame rows are blue, green, red; the common 32-bit layout is written
// directly, any other one pixel by pixel.
void TilePainter::ConvertRows(const FrameImage& frame)
{
    const bool direct32 = m_image->bits_per_pixel == 32 && m_image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int y = 0; y < frame.Height(); ++y) {
        const uint8_t* source = frame.Row(y);
        if (direct32) {
            auto* row = reinterpret_cast<uint32_t*>(m_image->data + size_t(y) * m_image->bytes_per_line);
            for (int x = 0; x < frame.Width(); ++x, source += 3)
                row[x] = static_cast<uint32_t>(PixelOf(source[2], source[1], source[0]));
        } else {
            for (int x = 0; x < frame.Width(); ++x, source += 3)
                XPutPixel(m_image, x, y, PixelOf(source[2], source[1], source[0]));
        }
    }
}

void TilePainter::Upload(const FrameImage& frame)
{
    if (!m_image || frame.Width() <= 0 || frame.Height() <= 0) return;
    EnsurePixmap(frame.Width(), frame.Height());
    ConvertRows(frame);
    XPutImage(m_display, m_pixmap, m_copyGc, m_image, 0, 0, 0, 0, static_cast<unsigned>(frame.Width()),
              static_cast<unsigned>(frame.Height()));
}

void TilePainter::DrawTiled(int width, int height)
{
    if (!HasTile() || width <= 0 || height <= 0) return;
    XFillRectangle(m_display, m_target, m_tileGc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

void TilePainter::DrawAreas(const std::vector<TileArea>& areas)
{
    if (!HasTile()) return;
    for (const TileArea& area : areas) {
        const ScreenRect& clip = area.Clip;
        if (clip.Empty()) continue;
        XSetTSOrigin(m_display, m_tileGc, area.OriginX, area.OriginY);
        XFillRectangle(m_display, m_target, m_tileGc, clip.Left, clip.Top, static_cast<unsigned>(clip.Width),
                       static_cast<unsigned>(clip.Height));
    }
    XSetTSOrigin(m_display, m_tileGc, 0, 0);
}

void TilePainter::FillBlack(int width, int height)
{
    if (width <= 0 || height <= 0) return;
    XSetForeground(m_display, m_copyGc, PixelOf(0, 0, 0));
    XFillRectangle(m_display, m_target, m_copyGc, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height));
}

} // namespace mv::x11
