// The forms' Canvas on a 32-bit pixel buffer, through cairo: lines and
// fills on whole pixels as the layouts expect them, text in the desktop's
// fonts through fontconfig ("Arial" finds its metric twin, Liberation Sans).
// The Wayland host paints the password prompt with it straight into the
// overlay's buffer.
#pragma once

#include "common/canvas.h"

#include <cstdint>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace mv::wayland {

class CairoCanvas : public Canvas {
public:
    // The canvas's (0, 0) lies at (left, top) of the buffer; drawing is cut
    // to the buffer.
    CairoCanvas(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t left, int32_t top);
    ~CairoCanvas() override;
    CairoCanvas(const CairoCanvas&) = delete;
    CairoCanvas& operator=(const CairoCanvas&) = delete;

    void SetPenColour(Colour colour) override { m_pen = colour; }
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void SetBrushColour(Colour colour) override { m_brush = colour; }
    void SetBrushClear(bool clear) override { m_brushClear = clear; }
    void FillRect(int left, int top, int right, int bottom) override;
    void SetFont(const FontSpec& font) override;
    const FontSpec& Font() const override { return m_font; }
    void SetFontColour(Colour colour) override { m_ink = colour; }
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override;
    void CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride) override;

private:
    void Fill(Colour colour, double left, double top, double width, double height);
    void UseColour(Colour colour);

    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cairo = nullptr;
    FontSpec m_font;
    Colour m_pen;
    Colour m_brush;
    Colour m_ink;
    bool m_brushClear = false;
    int m_x = 0;
    int m_y = 0;
};

} // namespace mv::wayland
