// The forms' Canvas through cairo (see cairo_canvas.h).
#include "platform/wayland/cairo_canvas.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace mv::wayland {

CairoCanvas::CairoCanvas(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t left, int32_t top)
{
    m_surface = cairo_image_surface_create_for_data(pixels, CAIRO_FORMAT_RGB24, width, height, stride);
    m_cairo = cairo_create(m_surface);
    cairo_translate(m_cairo, left, top);
    cairo_set_antialias(m_cairo, CAIRO_ANTIALIAS_NONE); // shapes on whole pixels; text keeps its own
    SetFont(m_font);
}

CairoCanvas::~CairoCanvas()
{
    cairo_destroy(m_cairo);
    cairo_surface_flush(m_surface);
    cairo_surface_destroy(m_surface);
}

void CairoCanvas::UseColour(Colour colour)
{
    cairo_set_source_rgb(m_cairo, colour.Red / 255.0, colour.Green / 255.0, colour.Blue / 255.0);
}

void CairoCanvas::Fill(Colour colour, double left, double top, double width, double height)
{
    if (width <= 0 || height <= 0) return;
    UseColour(colour);
    cairo_rectangle(m_cairo, left, top, width, height);
    cairo_fill(m_cairo);
}

void CairoCanvas::MoveTo(int x, int y)
{
    m_x = x;
    m_y = y;
}

// Lines across or down are runs of whole pixels without their end pixel;
// others, which the forms do not draw, are stroked through pixel centres.
void CairoCanvas::LineTo(int x, int y)
{
    if (y == m_y) {
        Fill(m_pen, std::min(m_x, x) + (x < m_x ? 1 : 0), y, std::abs(x - m_x), 1);
    } else if (x == m_x) {
        Fill(m_pen, x, std::min(m_y, y) + (y < m_y ? 1 : 0), 1, std::abs(y - m_y));
    } else {
        UseColour(m_pen);
        cairo_set_line_width(m_cairo, 1);
        cairo_move_to(m_cairo, m_x + 0.5, m_y + 0.5);
        cairo_line_to(m_cairo, x + 0.5, y + 0.5);
        cairo_stroke(m_cairo);
    }
    MoveTo(x, y);
}

void CairoCanvas::FillRect(int left, int top, int right, int bottom)
{
    if (!m_brushClear) Fill(m_brush, left, top, right - left, bottom - top);
}

void CairoCanvas::SetFont(const FontSpec& font)
{
    m_font = font;
    cairo_select_font_face(m_cairo, font.Name.c_str(), font.Italic ? CAIRO_FONT_SLANT_ITALIC : CAIRO_FONT_SLANT_NORMAL,
        font.Bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
    // A size in points is an em of that many pixels per 72 at the font's dpi.
    cairo_set_font_size(m_cairo, std::abs(font.SizePoints) * font.Dpi / 72.0);
}

// (x, y) is the top of the text cell: the baseline lies one ascent below.
void CairoCanvas::TextOut(int x, int y, std::string_view text)
{
    const std::string copy(text);
    cairo_font_extents_t font {};
    cairo_font_extents(m_cairo, &font);
    if (!m_brushClear) Fill(m_brush, x, y, TextWidth(text), font.ascent + font.descent);
    UseColour(m_ink);
    cairo_move_to(m_cairo, x, y + font.ascent);
    cairo_show_text(m_cairo, copy.c_str());
}

int CairoCanvas::TextWidth(std::string_view text)
{
    const std::string copy(text);
    cairo_text_extents_t extents {};
    cairo_text_extents(m_cairo, copy.c_str(), &extents);
    return static_cast<int>(extents.x_advance + 0.5);
}

void CairoCanvas::CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride)
{
    for (int row = 0; row < height; ++row)
        for (int column = 0; column < width; ++column) {
            const uint8_t* pixel = rows + size_t(row) * size_t(stride) + size_t(column) * 3;
            Fill({ pixel[2], pixel[1], pixel[0] }, x + column, y + row, 1, 1);
        }
}

} // namespace mv::wayland
