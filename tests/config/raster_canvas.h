// A canvas in memory for the painting tests: pixels for lines, fills and
// copies, and a record of every text drawn (with a fixed advance per
// character, so that alignment can be checked exactly).
#pragma once

#include "common/canvas.h"
#include "common/pixel_rules.h"

#include <string>
#include <vector>

namespace mv::test {

// Keeps in memory what a form paints: lines, fills and bitmap copies end in one clipped pixel
// write, while text is not rasterised but noted in a list with its position and the font, ink and
// brush mode in force at that moment. Colours, font, brush mode and pen position are state left by
// earlier calls, so a test gets the same picture only from the same order of calls. Tests read
// single pixels back or look through the noted texts.
struct DrawnText {
    int X;
    int Y;
    std::string Text;
    FontSpec Font;
    Colour Ink;
    bool BrushClear;
};

class RasterCanvas : public Canvas {
public:
    RasterCanvas(int width, int height, Colour background = { 1, 2, 3 })
        : m_width(width)
        , m_height(height)
        , m_pixels(size_t(width) * size_t(height), background)
    {
    }

    // Counts per byte and for every font alike, so "Visit Website" with its 13 characters measures
    // 78.
    int CharWidth = 6;
    std::vector<DrawnText> Texts;
    std::vector<FontSpec> FontsSet;

    // Unlike painting, reading is not clipped: the point must lie inside the canvas.
    Colour At(int x, int y) const { return m_pixels[size_t(y) * size_t(m_width) + size_t(x)]; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void Fill(Colour colour) { m_pixels.assign(m_pixels.size(), colour); }

    void SetPenColour(Colour colour) override { m_pen = colour; }
    void MoveTo(int x, int y) override
    {
        m_x = x;
        m_y = y;
    }
    void LineTo(int x, int y) override
    {
        // The pen then stays at the end point, so calls in a row draw a connected path.
        ForEachLinePixel(m_x, m_y, x, y, [this](int px, int py) { Plot(px, py, m_pen); });
        m_x = x;
        m_y = y;
    }
    void SetBrushColour(Colour colour) override { m_brush = colour; }
    void SetBrushClear(bool clear) override { m_brushClear = clear; }
    void FillRect(int left, int top, int right, int bottom) override
    {
        // The span is computed against the canvas size; its right and bottom edges are exclusive.
        const PixelSpan span = FillSpan(left, top, right, bottom, m_width, m_height);
        for (int y = span.Top; y < span.Bottom; ++y)
            for (int x = span.Left; x < span.Right; ++x) Plot(x, y, m_brush);
    }
    void SetFont(const FontSpec& font) override
    {
        m_font = font;
        FontsSet.push_back(font);
    }
    const FontSpec& Font() const override { return m_font; }
    void SetFontColour(Colour colour) override { m_ink = colour; }
    void TextOut(int x, int y, std::string_view text) override
    {
        Texts.push_back({ x, y, std::string(text), m_font, m_ink, m_brushClear });
    }
    int TextWidth(std::string_view text) override { return CharWidth * static_cast<int>(text.size()); }
    void CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride) override
    {
        for (int row = 0; row < height; ++row)
            for (int column = 0; column < width; ++column) {
                // Pixels are three bytes, blue first, so the bytes are turned round for Colour;
                // stride may exceed width * 3 when rows are padded.
                const uint8_t* pixel = rows + size_t(row) * size_t(stride) + size_t(column) * 3;
                Plot(x + column, y + row, { pixel[2], pixel[1], pixel[0] });
            }
    }

    bool BrushClear() const { return m_brushClear; }

private:
    void Plot(int x, int y, Colour colour)
    {
        // Drops points outside, so lines and copies may run over an edge without touching other
        // memory.
        if (x >= 0 && y >= 0 && x < m_width && y < m_height) m_pixels[size_t(y) * size_t(m_width) + size_t(x)] = colour;
    }

    int m_width;
    int m_height;
    std::vector<Colour> m_pixels;
    Colour m_pen, m_brush, m_ink;
    bool m_brushClear = false;
    FontSpec m_font;
    int m_x = 0, m_y = 0;
};

} // namespace mv::test
