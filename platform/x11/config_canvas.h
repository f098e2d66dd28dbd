// The portable Canvas drawn with FLTK: on a widget being painted, or on the
// configuration window outside a paint.
#pragma once

#include "common/canvas.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <vector>

namespace mv::x11 {

// The FLTK faces standing in for the window fonts: Liberation Sans (metric
// twin of Arial) and, for "Small Fonts", the narrow cut of it.
void RegisterConfigFonts();
Fl_Font FaceFor(const FontSpec& font);

// Draws into whatever FLTK drawable is current (inside a widget's draw()),
// with its own (0, 0) at (originX, originY) of the drawable.
class FlCanvas : public Canvas {
public:
    explicit FlCanvas(int originX = 0, int originY = 0)
        : m_originX(originX)
        , m_originY(originY)
    {
    }

    void SetPenColour(Colour colour) override { m_pen = colour; }
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void SetBrushColour(Colour colour) override { m_brush = colour; }
    void SetBrushClear(bool clear) override { m_brushClear = clear; }
    void FillRect(int left, int top, int right, int bottom) override;
    void SetFont(const FontSpec& font) override { m_font = font; }
    const FontSpec& Font() const override { return m_font; }
    void SetFontColour(Colour colour) override { m_fontColour = colour; }
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override;
    void CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride) override;

protected:
    // Makes the target current; false when there is nothing to draw on.
    virtual bool Begin() { return true; }
    virtual void End() { }

private:
    void ApplyFont();

    int m_originX;
    int m_originY;
    Colour m_pen;
    Colour m_brush { 255, 255, 255 };
    bool m_brushClear = false;
    FontSpec m_font;
    Colour m_fontColour;
    int m_penX = 0;
    int m_penY = 0;
    std::vector<uint8_t> m_rgb; // grows to the largest tile once, then stays
};

// Draws on a shown window outside its draw(), as the preview does.
class LiveWindowCanvas : public FlCanvas {
public:
    explicit LiveWindowCanvas(Fl_Window& window)
        : m_window(window)
    {
    }

protected:
    bool Begin() override;

private:
    Fl_Window& m_window;
};

} // namespace mv::x11
