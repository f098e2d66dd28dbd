// The small drawing surface the windows paint on. Each host maps it onto its
// toolkit (FLTK on X11, GDI on Windows); tests map it onto a raster in memory.
//
// Coordinates are pixels with (0, 0) at the top-left of the surface. Lines and
// fills follow the rules the window layouts were drawn with: a line leaves out
// its end pixel, a fill leaves out its right column and bottom row.
#pragma once

#include "common/display_scale.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace mv {

struct Colour {
    uint8_t Red = 0;
    uint8_t Green = 0;
    uint8_t Blue = 0;

    bool operator==(const Colour&) const = default;
};

// The desktop colours the windows are drawn in. A host with a desktop theme
// supplies its own; the classic grey ones serve everywhere else.
struct SystemColours {
    Colour BtnFace { 212, 208, 200 };
    Colour BtnHighlight { 255, 255, 255 };
    Colour BtnShadow { 128, 128, 128 };
    Colour WindowText { 0, 0, 0 };
    Colour White { 255, 255, 255 };
};

// Pixels for a font size in points at dpi pixels per inch (96, as the
// layouts were drawn, unless the display is scaled), rounded to the nearest
// pixel.
constexpr int PixelsForPoints(int points, int dpi = kDesignDpi)
{
    return (points * dpi + (points < 0 ? -36 : 36)) / 72;
}

struct FontSpec {
    std::string Name = "Arial";
    int SizePoints = 9;
    bool Bold = false;
    bool Italic = false;
    // The pixels per inch the size is drawn at: a display scale other than 1
    // makes the same points more pixels.
    int Dpi = kDesignDpi;

    bool operator==(const FontSpec&) const = default;
};

class Canvas {
public:
    virtual ~Canvas() = default;

    // Pen: a line from the current position to (x, y), leaving out (x, y);
    // the current position then moves to (x, y).
    virtual void SetPenColour(Colour colour) = 0;
    virtual void MoveTo(int x, int y) = 0;
    virtual void LineTo(int x, int y) = 0;

    // Brush: fills (left, top) to (right, bottom), leaving out the right
    // column and the bottom row. A clear brush draws text without a
    // background.
    virtual void SetBrushColour(Colour colour) = 0;
    virtual void SetBrushClear(bool clear) = 0;
    virtual void FillRect(int left, int top, int right, int bottom) = 0;

    // Text: (x, y) is the top-left corner of the text cell; sizes are points
    // at 96 pixels per inch.
    virtual void SetFont(const FontSpec& font) = 0;
    virtual const FontSpec& Font() const = 0;
    virtual void SetFontColour(Colour colour) = 0;
    virtual void TextOut(int x, int y, std::string_view text) = 0;
    virtual int TextWidth(std::string_view text) = 0;

    // Copies width x height pixels of 24-bit rows (blue, green, red per
    // pixel, rows top-down, stride bytes apart) to (x, y).
    virtual void CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride) = 0;

    virtual const SystemColours& System() const
    {
        static const SystemColours classic;
        return classic;
    }

    // The display scale this canvas paints the layout at, and the canvas in
    // device pixels beneath it: itself, unless it scales.
    virtual DisplayScale Scale() const { return {}; }
    virtual Canvas& Device() { return *this; }
};

} // namespace mv
