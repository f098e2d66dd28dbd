/*
 * Draws lines, rectangles, text and pixel rows on a GDI device context that can be swapped for
 * another. Colours, font and brush mode are kept in the canvas's own fields, so the setters work
 * with no context attached: they record the value and pass it on when there is one. SetDc gives
 * the whole set to the next context through SelectTools. Drawing calls do nothing while there is
 * no context. Pen and font are GDI objects the canvas owns, kept until the colour or font changes.
 */
#include "platform/win32/gdi_canvas.h"

#include "platform/win32/wide_text.h"

#include <string>

namespace mv::win32 {

COLORREF ToColorRef(Colour colour)
{
    return RGB(colour.Red, colour.Green, colour.Blue);
}

Colour FromColorRef(COLORREF colour)
{
    return { GetRValue(colour), GetGValue(colour), GetBValue(colour) };
}

SystemColours DesktopColours()
{
    SystemColours colours;
    colours.BtnFace = FromColorRef(GetSysColor(COLOR_BTNFACE));
    colours.BtnHighlight = FromColorRef(GetSysColor(COLOR_BTNHIGHLIGHT));
    colours.BtnShadow = FromColorRef(GetSysColor(COLOR_BTNSHADOW));
    colours.WindowText = FromColorRef(GetSysColor(COLOR_WINDOWTEXT));
    return colours;
}

int FontHeightForPoints(int points, int dpi)
{
    return -PixelsForPoints(points, dpi);
}

HFONT CreateGdiFont(const FontSpec& font)
{
    // Any character set: the font's glyphs for every language, not its
    // Western ones alone.
    return CreateFontW(FontHeightForPoints(font.SizePoints, font.Dpi), 0, 0, 0, font.Bold ? FW_BOLD : FW_NORMAL,
        font.Italic ? TRUE : FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY,
        DEFAULT_PITCH | FF_SWISS, Utf16(font.Name).c_str());
}

GdiCanvas::GdiCanvas(HDC dc)
    : m_system(DesktopColours())
{
    SetDc(dc);
}

GdiCanvas::~GdiCanvas()
{
    // Puts the stock pen and font back first: a GDI object must not be deleted while a context has
    // it selected.
    SetDc(nullptr);
    if (m_pen) DeleteObject(m_pen);
    if (m_gdiFont) DeleteObject(m_gdiFont);
}

// The canvas's pen and font go into each device context it draws on; the
// stock ones go back before the context is let go.
void GdiCanvas::SetDc(HDC dc)
{
    if (m_dc) {
        SelectObject(m_dc, GetStockObject(BLACK_PEN));
        SelectObject(m_dc, GetStockObject(SYSTEM_FONT));
    }
    m_dc = dc;
    if (m_dc) SelectTools();
}

void GdiCanvas::SelectTools()
{
    if (!m_pen) m_pen = CreatePen(PS_SOLID, 1, ToColorRef(m_penColour));
    // With m_gdiFont still null, SetFont gets past its check for an unchanged font and creates the
    // default one.
    if (!m_gdiFont) SetFont(m_font);
    SelectObject(m_dc, m_pen);
    SelectObject(m_dc, m_gdiFont);
    SetTextColor(m_dc, ToColorRef(m_fontColour));
    SetBkMode(m_dc, m_brushClear ? TRANSPARENT : OPAQUE);
    SetBkColor(m_dc, ToColorRef(m_brushColour));
    SetTextAlign(m_dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
}

void GdiCanvas::SetPenColour(Colour colour)
{
    // The shortcut needs an existing pen: the first call has to create one even when the colour
    // equals the initial m_penColour.
    if (m_pen && colour == m_penColour) return;
    m_penColour = colour;
    HPEN pen = CreatePen(PS_SOLID, 1, ToColorRef(colour));
    // The new pen replaces the old one in the context before the old one is deleted.
    if (m_dc) SelectObject(m_dc, pen);
    if (m_pen) DeleteObject(m_pen);
    m_pen = pen;
}

void GdiCanvas::MoveTo(int x, int y)
{
    if (m_dc) MoveToEx(m_dc, x, y, nullptr);
}

void GdiCanvas::LineTo(int x, int y)
{
    if (m_dc) ::LineTo(m_dc, x, y); // leaves out (x, y), as the layouts expect
}

void GdiCanvas::SetBrushColour(Colour colour)
{
    m_brushColour = colour;
    // The background colour serves opaque text; FillRect makes its own brush from m_brushColour.
    if (m_dc) SetBkColor(m_dc, ToColorRef(colour));
}

void GdiCanvas::SetBrushClear(bool clear)
{
    m_brushClear = clear;
    if (m_dc) SetBkMode(m_dc, clear ? TRANSPARENT : OPAQUE);
}

void GdiCanvas::FillRect(int left, int top, int right, int bottom)
{
    // right and bottom are exclusive: left 10 and right 20 fill 10 columns, and equal edges fill
    // nothing.
    if (!m_dc || m_brushClear || right <= left || bottom <= top) return;
    const RECT rect { left, top, right, bottom };
    HBRUSH brush = CreateSolidBrush(ToColorRef(m_brushColour));
    ::FillRect(m_dc, &rect, brush);
    DeleteObject(brush);
}

void GdiCanvas::SetFont(const FontSpec& font)
{
    if (m_gdiFont && font == m_font) return;
    m_font = font;
    HFONT created = CreateGdiFont(font);
    if (m_dc) SelectObject(m_dc, created);
    if (m_gdiFont) DeleteObject(m_gdiFont);
    m_gdiFont = created;
}

void GdiCanvas::SetFontColour(Colour colour)
{
    m_fontColour = colour;
    if (m_dc) SetTextColor(m_dc, ToColorRef(colour));
}

void GdiCanvas::TextOut(int x, int y, std::string_view text)
{
    if (!m_dc) return;
    const std::wstring wide = Utf16(text);
    // The length is in UTF-16 units, which differs from text.size() once text holds non-ASCII
    // characters.
    TextOutW(m_dc, x, y, wide.data(), static_cast<int>(wide.size()));
}

int GdiCanvas::TextWidth(std::string_view text)
{
    SIZE size {};
    if (!m_dc) return 0;
    const std::wstring wide = Utf16(text);
    if (!GetTextExtentPoint32W(m_dc, wide.data(), static_cast<int>(wide.size()), &size)) return 0;
    return size.cx;
}

void GdiCanvas::CopyBgrPixels(int x, int y, int width, int height, const uint8_t* rows, int stride)
{
    if (!m_dc || width <= 0 || height <= 0) return;
    BITMAPINFO info {};
    // The negative height marks the rows as top-down, so the first row in memory is drawn at y.
    info.bmiHeader = { sizeof info.bmiHeader, width, -height, 1, 24, BI_RGB, 0, 0, 0, 0, 0 };
    // GDI expects each row padded to a multiple of four bytes: width 5 takes 15 bytes, rounded up
    // to 16. Only rows with exactly that stride can go in one call.
    if (stride == ((3 * width + 3) & ~3)) {
        SetDIBitsToDevice(m_dc, x, y, width, height, 0, 0, 0, height, rows, &info, DIB_RGB_COLORS);
        return;
    }
    // Rows laid out otherwise go one by one.
    info.bmiHeader.biHeight = -1;
    std::string row(static_cast<size_t>((3 * width + 3) & ~3), '\0');
    for (int line = 0; line < height; ++line) {
        // Replaces as many bytes as it copies, so the buffer keeps its length and its zero
        // padding.
        row.replace(0, static_cast<size_t>(3 * width), reinterpret_cast<const char*>(rows + static_cast<size_t>(line) * stride),
            static_cast<size_t>(3 * width));
        SetDIBitsToDevice(m_dc, x, y + line, width, 1, 0, 0, 0, 1, row.data(), &info, DIB_RGB_COLORS);
    }
}

} // namespace mv::win32
