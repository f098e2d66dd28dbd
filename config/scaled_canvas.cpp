#include "config/scaled_canvas.h"

#include <cstdint>

namespace mv {

ScaledCanvas::ScaledCanvas(Canvas& device, DisplayScale scale, int originX, int originY)
    : m_device(device)
    , m_scale(scale)
    , m_originX(originX)
    , m_originY(originY)
    , m_font(device.Font())
{
    m_font.Dpi = kDesignDpi;
}

void ScaledCanvas::SetPenColour(Colour colour)
{
    m_pen = colour;
    m_device.SetPenColour(colour);
}

void ScaledCanvas::MoveTo(int x, int y)
{
    m_x = x;
    m_y = y;
    m_device.MoveTo(X(x), Y(y));
}

// A line covers the design pixels from its start up to, not including, its
// end; each becomes the block of device pixels it scales to.
void ScaledCanvas::LineTo(int x, int y)
{
    if (m_scale.IsOne() || (x != m_x && y != m_y)) {
        m_device.LineTo(X(x), Y(y));
    } else if (y == m_y && x != m_x) {
        const int first = x > m_x ? m_x : x + 1, last = x > m_x ? x - 1 : m_x;
        FillWithPen(X(first), Y(y), X(last + 1), Y(y + 1));
    } else if (x == m_x && y != m_y) {
        const int first = y > m_y ? m_y : y + 1, last = y > m_y ? y - 1 : m_y;
        FillWithPen(X(x), Y(first), X(x + 1), Y(last + 1));
    }
    m_x = x;
    m_y = y;
    if (!m_scale.IsOne()) m_device.MoveTo(X(x), Y(y));
}

void ScaledCanvas::FillWithPen(int left, int top, int right, int bottom)
{
    m_device.SetBrushClear(false);
    m_device.SetBrushColour(m_pen);
    m_device.FillRect(left, top, right, bottom);
    m_device.SetBrushColour(m_brush);
    m_device.SetBrushClear(m_brushClear);
}

void ScaledCanvas::SetBrushColour(Colour colour)
{
    m_brush = colour;
    m_device.SetBrushColour(colour);
}

void ScaledCanvas::SetBrushClear(bool clear)
{
    m_brushClear = clear;
    m_device.SetBrushClear(clear);
}

void ScaledCanvas::FillRect(int left, int top, int right, int bottom)
{
    m_device.FillRect(X(left), Y(top), X(right), Y(bottom));
}

void ScaledCanvas::SetFont(const FontSpec& font)
{
    m_font = font;
    FontSpec device = font;
    device.Dpi = m_scale.Dpi();
    m_device.SetFont(device);
}

// Widths come back in design pixels, so that centring and right alignment
// are worked out where the layout was drawn.
int ScaledCanvas::TextWidth(std::string_view text)
{
    const int device = m_device.TextWidth(text);
    if (m_scale.IsOne()) return device;
    return static_cast<int>((int64_t(device) * kDesignDpi + m_scale.Dpi() / 2) / m_scale.Dpi());
}

void ScaledCanvas::CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride)
{
    m_device.CopyBgrPixels(X(x), Y(y), width, height, rows, stride);
}

} // namespace mv
