// The portable Canvas drawn with FLTK: on the window being painted, on the
// configuration window outside a paint, or on an offscreen picture.
#pragma once

#include "common/canvas.h"

#include <FL/Fl.H>
#include <FL/Fl_Window.H>

#include <functional>
#include <string>
#include <vector>

namespace mv::x11 {

// The FLTK faces standing in for the window fonts: Liberation Sans (metric
// twin of Arial) and, for "Small Fonts", the narrow cut of it.
void RegisterConfigFonts();
Fl_Font FaceFor(const FontSpec& font);
// Points at 96 pixels per inch, as the layouts were drawn.
int PixelsForPoints(int points);

// Draws into whatever FLTK drawable is current (inside a widget's draw()).
class FlCanvas : public Canvas {
public:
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
    virtual void End() {}

private:
    void ApplyFont();

    Colour m_pen;
    Colour m_brush {255, 255, 255};
    bool m_brushClear = false;
    FontSpec m_font;
    Colour m_fontColour;
    int m_penX = 0;
    int m_penY = 0;
    std::vector<uint8_t> m_rgb;   // grows to the largest tile once, then stays
};

// Draws on a shown window outside its draw(), as the preview does.
class LiveWindowCanvas : public FlCanvas {
public:
    explicit LiveWindowCanvas(Fl_Window& window) : m_window(window) {}

protected:
    bool Begin() override;

private:
    Fl_Window& m_window;
};

// A white picture of its own size that keeps what is drawn on it. Drawing
// calls are kept and replayed onto an offscreen image when it is read, so the
// picture can be drawn on before any window is on the screen.
class PictureCanvas : public Canvas {
public:
    PictureCanvas(int width, int height) : m_width(width), m_height(height) {}

    int Width() const { return m_width; }
    int Height() const { return m_height; }
    // Bumped on every drawing call, so that a viewer can tell when to reread.
    unsigned Generation() const { return m_generation; }
    // The picture as RGB rows.
    std::vector<uint8_t> ReadRgb();

    void SetPenColour(Colour colour) override { Keep([=](Canvas& c) { c.SetPenColour(colour); }); }
    void MoveTo(int x, int y) override { Keep([=](Canvas& c) { c.MoveTo(x, y); }); }
    void LineTo(int x, int y) override { Keep([=](Canvas& c) { c.LineTo(x, y); }); }
    void SetBrushColour(Colour colour) override { Keep([=](Canvas& c) { c.SetBrushColour(colour); }); }
    void SetBrushClear(bool clear) override { Keep([=](Canvas& c) { c.SetBrushClear(clear); }); }
    void FillRect(int left, int top, int right, int bottom) override
    {
        Keep([=](Canvas& c) { c.FillRect(left, top, right, bottom); });
    }
    void SetFont(const FontSpec& font) override;
    const FontSpec& Font() const override { return m_measure.Font(); }
    void SetFontColour(Colour colour) override { Keep([=](Canvas& c) { c.SetFontColour(colour); }); }
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override { return m_measure.TextWidth(text); }
    void CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride) override;

private:
    void Keep(std::function<void(Canvas&)> step)
    {
        m_steps.push_back(std::move(step));
        ++m_generation;
    }

    int m_width;
    int m_height;
    FlCanvas m_measure;   // the font, for measuring text
    std::vector<std::function<void(Canvas&)>> m_steps;
    unsigned m_generation = 0;
};

} // namespace mv::x11
