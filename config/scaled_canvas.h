// A layout drawn for 96 dpi, painted at another display scale.
//
// The window's painting works in design pixels; this canvas turns them into
// device pixels of the canvas beneath: every place by the scale (edges
// rounded, so that what touches still touches), a one-pixel line into a band
// of whole pixels as wide as one design pixel, text in a font scaled with
// it, and images at their own size in device pixels (a picture is never
// stretched). At scale 1 every call passes straight through.
#pragma once

#include "common/canvas.h"
#include "common/display_scale.h"

namespace mv {

class ScaledCanvas : public Canvas {
public:
    // originX, originY: where this canvas's (0, 0) lies in the design layout,
    // for a control painted in its own coordinates.
    ScaledCanvas(Canvas& device, DisplayScale scale, int originX = 0, int originY = 0);

    void SetPenColour(Colour colour) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void SetBrushColour(Colour colour) override;
    void SetBrushClear(bool clear) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void SetFont(const FontSpec& font) override;
    const FontSpec& Font() const override { return m_font; }
    void SetFontColour(Colour colour) override { m_device.SetFontColour(colour); }
    void TextOut(int x, int y, std::string_view text) override { m_device.TextOut(X(x), Y(y), text); }
    int TextWidth(std::string_view text) override;
    void CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride) override;
    const SystemColours& System() const override { return m_device.System(); }
    DisplayScale Scale() const override { return m_scale; }
    // For a window moved to a monitor of another scale.
    void SetScale(DisplayScale scale) { m_scale = scale; }
    Canvas& Device() override { return m_device; }

private:
    int X(int x) const { return m_scale.Px(m_originX + x) - m_scale.Px(m_originX); }
    int Y(int y) const { return m_scale.Px(m_originY + y) - m_scale.Px(m_originY); }
    void FillWithPen(int left, int top, int right, int bottom);

    Canvas& m_device;
    DisplayScale m_scale;
    int m_originX;
    int m_originY;
    FontSpec m_font;
    Colour m_pen;
    Colour m_brush;
    bool m_brushClear = false;
    int m_x = 0;
    int m_y = 0;
};

} // namespace mv
