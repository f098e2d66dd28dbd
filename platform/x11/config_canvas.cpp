/*
 * Draws the configuration window's lines, rectangles, text and pixel blocks through FLTK. Callers
 * use coordinates relative to the canvas, and each drawing method adds the origin itself. Drawing
 * happens between Begin and End, and a false Begin means nothing is drawn and End is not called.
 * RegisterConfigFonts has to run before text is drawn or measured, because FaceFor returns the
 * font numbers it fills.
 */
#include "platform/x11/config_canvas.h"

#include "common/pixel_rules.h"

#include <FL/fl_draw.H>
#include <FL/x.H>

#include <algorithm>
#include <deque>
#include <string>

namespace mv::x11 {

namespace {

// Four faces per family: regular, bold, italic, bold italic.
constexpr Fl_Font kArialFaces = FL_FREE_FONT;
// Starts right after the four faces of the first family, so the two ranges do not overlap.
constexpr Fl_Font kSmallFaces = FL_FREE_FONT + 4;

void RegisterFamily(Fl_Font first, const char* family)
{
    // FLTK's Xft names carry the style in their first character.
    static const char styles[4] = { ' ', 'B', 'I', 'P' };
    // A deque leaves its elements in place when it grows, so pointers handed out earlier stay
    // valid. A vector could move them.
    static std::deque<std::string> names; // FLTK keeps the pointers
    for (int i = 0; i < 4; ++i) {
        names.push_back(std::string(1, styles[i]) + family);
        Fl::set_font(static_cast<Fl_Font>(first + i), names.back().c_str());
    }
}

Fl_Color ToFl(Colour colour)
{
    return fl_rgb_color(colour.Red, colour.Green, colour.Blue);
}

} // namespace

void RegisterConfigFonts()
{
    static bool registered = false;
    // Registering again would add the same names to the deque once more.
    if (registered) return;
    registered = true;
    RegisterFamily(kArialFaces, "Liberation Sans");
    RegisterFamily(kSmallFaces, "Liberation Sans Narrow");
}

Fl_Font FaceFor(const FontSpec& font)
{
    const Fl_Font family = font.Name == "Small Fonts" ? kSmallFaces : kArialFaces;
    // The offsets match the order of the style characters: bold adds 1, italic 2, so bold italic
    // small text is FL_FREE_FONT + 7.
    return static_cast<Fl_Font>(family + (font.Bold ? 1 : 0) + (font.Italic ? 2 : 0));
}

// --- FlCanvas -------------------------------------------------------------

void FlCanvas::MoveTo(int x, int y)
{
    m_penX = m_originX + x;
    m_penY = m_originY + y;
}

void FlCanvas::LineTo(int x, int y)
{
    x += m_originX;
    y += m_originY;
    const int fromX = m_penX;
    const int fromY = m_penY;
    // The pen moves before Begin is tried, so the next line starts at the right point even if this
    // one could not be drawn.
    m_penX = x;
    m_penY = y;
    if (!Begin()) return;
    fl_color(ToFl(m_pen));
    ForEachLinePixel(fromX, fromY, x, y, [](int px, int py) { fl_point(px, py); });
    End();
}

void FlCanvas::FillRect(int left, int top, int right, int bottom)
{
    // Right and bottom are exclusive: 2 to 5 fills columns 2, 3 and 4. Empty or reversed
    // rectangles leave before Begin.
    if (right <= left || bottom <= top || !Begin()) return;
    fl_color(ToFl(m_brush));
    fl_rectf(m_originX + left, m_originY + top, right - left, bottom - top);
    End();
}

void FlCanvas::ApplyFont()
{
    fl_font(FaceFor(m_font), PixelsForPoints(m_font.SizePoints, m_font.Dpi));
}

void FlCanvas::TextOut(int x, int y, std::string_view text)
{
    if (!Begin()) return;
    x += m_originX;
    y += m_originY;
    ApplyFont();
    const std::string line(text);
    if (!m_brushClear) {
        fl_color(ToFl(m_brush));
        // An opaque brush paints the text's box first; drawn later it would cover the letters.
        fl_rectf(x, y, static_cast<int>(fl_width(line.c_str())), fl_height());
    }
    fl_color(ToFl(m_fontColour));
    // FLTK places text by its baseline while y is the top edge: top 10, height 15 and descent 3
    // give 22.
    fl_draw(line.c_str(), x, y + fl_height() - fl_descent());
    End();
}

int FlCanvas::TextWidth(std::string_view text)
{
    fl_font(FaceFor(m_font), PixelsForPoints(m_font.SizePoints, m_font.Dpi));
    const std::string line(text);
    // Adding 0.5 before the cut rounds to the nearest pixel, so 41.6 becomes 42.
    return static_cast<int>(fl_width(line.c_str()) + 0.5);
}

void FlCanvas::CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride)
{
    if (width <= 0 || height <= 0 || !Begin()) return;
    // The buffer grows but never shrinks, so repeated copies of one size do not allocate again.
    m_rgb.resize(std::max(m_rgb.size(), size_t(width) * size_t(height) * 3));
    uint8_t* out = m_rgb.data();
    for (int row = 0; row < height; ++row) {
        // Each row starts from the stride, which skips padding: 5 pixels take 15 bytes of a
        // 16-byte row. The output is packed without gaps.
        const uint8_t* in = rows + size_t(row) * size_t(stride);
        for (int column = 0; column < width; ++column, in += 3, out += 3) {
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
        }
    }
    fl_draw_image(m_rgb.data(), m_originX + x, m_originY + y, width, height, 3, width * 3);
    End();
}

// --- LiveWindowCanvas -------------------------------------------------------

bool LiveWindowCanvas::Begin()
{
    // A window must be shown and visible before it can be made the current drawing target.
    if (!m_window.shown() || !m_window.visible()) return false;
    m_window.make_current();
    return true;
}

} // namespace mv::x11
