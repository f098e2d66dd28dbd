// The windows' drawing surface (Canvas) on a GDI device context.
#pragma once

#include <windows.h>
#undef TextOut // <windows.h> maps it to TextOutA, which would rename the method

#include "common/canvas.h"

namespace mv::win32 {

COLORREF ToColorRef(Colour colour);
Colour FromColorRef(COLORREF colour);

// The desktop's button colours, read once.
SystemColours DesktopColours();

class GdiCanvas : public Canvas {
public:
    // dc stays owned by the caller; it must outlive the canvas or be swapped
    // out with SetDc before it goes.
    explicit GdiCanvas(HDC dc = nullptr);
    ~GdiCanvas() override;
    GdiCanvas(const GdiCanvas&) = delete;
    GdiCanvas& operator=(const GdiCanvas&) = delete;

    void SetDc(HDC dc);
    HDC Dc() const { return m_dc; }

    void SetPenColour(Colour colour) override;
    void MoveTo(int x, int y) override;
    void LineTo(int x, int y) override;
    void SetBrushColour(Colour colour) override;
    void SetBrushClear(bool clear) override;
    void FillRect(int left, int top, int right, int bottom) override;
    void SetFont(const FontSpec& font) override;
    const FontSpec& Font() const override { return m_font; }
    void SetFontColour(Colour colour) override;
    void TextOut(int x, int y, std::string_view text) override;
    int TextWidth(std::string_view text) override;
    void CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride) override;
    const SystemColours& System() const override { return m_system; }

private:
    void SelectTools();

    HDC m_dc = nullptr;
    HPEN m_pen = nullptr;
    HFONT m_gdiFont = nullptr;
    Colour m_penColour;
    Colour m_brushColour { 255, 255, 255 };
    Colour m_fontColour;
    bool m_brushClear = false;
    FontSpec m_font;
    SystemColours m_system;
};

// Pixel height of a font of size points at dpi pixels per inch, as GDI
// wants it: negative, so that it is the character height without leading.
int FontHeightForPoints(int points, int dpi = kDesignDpi);

// A new GDI font for font, smoothed; the caller deletes it.
HFONT CreateGdiFont(const FontSpec& font);

} // namespace mv::win32
