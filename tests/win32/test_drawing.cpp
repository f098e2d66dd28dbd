// Drawing the frame with GDI, and the preview's view of its host window.
#include "common/mv_error.h"
#include "platform/win32/frame_blitter.h"
#include "platform/win32/gdi_canvas.h"
#include "platform/win32/preview_canvas.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace mv::win32 {
namespace {

// A 32-bit top-down bitmap in memory whose pixels the test reads directly.
class MemoryTarget {
public:
    MemoryTarget(int width, int height)
        : m_width(width)
    {
        BITMAPINFO info {};
        info.bmiHeader = { sizeof info.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0 };
        m_dc = CreateCompatibleDC(nullptr);
        void* bits = nullptr;
        m_bitmap = CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        m_bits = static_cast<uint32_t*>(bits);
        m_previous = SelectObject(m_dc, m_bitmap);
        std::fill(m_bits, m_bits + width * height, 0x00FEFEFEu);
    }
    ~MemoryTarget()
    {
        SelectObject(m_dc, m_previous);
        DeleteObject(m_bitmap);
        DeleteDC(m_dc);
    }
    HDC Dc() const { return m_dc; }
    int Width() const { return m_width; }
    // 0x00RRGGBB
    uint32_t At(int x, int y) const
    {
        GdiFlush();
        return m_bits[y * m_width + x] & 0xFFFFFFu;
    }

private:
    int m_width;
    HDC m_dc;
    HBITMAP m_bitmap;
    HGDIOBJ m_previous;
    uint32_t* m_bits;
};

// Every pixel of a 5 x 5 frame different: red = 10x, green = 10y, blue = 200.
FrameImage PatternFrame()
{
    FrameImage frame;
    frame.Resize(5); // rows of 15 bytes padded to 16
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            uint8_t* pixel = frame.Row(y) + 3 * x;
            pixel[0] = 200;
            pixel[1] = static_cast<uint8_t>(10 * y);
            pixel[2] = static_cast<uint8_t>(10 * x);
        }
    return frame;
}

uint32_t Expected(int x, int y)
{
    return (10u * x) << 16 | (10u * y) << 8 | 200u;
}

TEST(FrameBlitter, CopiesRowsTopDownWithBlueGreenRedOrderAtTheGivenCorner)
{
    MemoryTarget target(12, 12);
    FrameBlitter blitter;
    blitter.DrawAreas(target.Dc(), PatternFrame(), { { { 2, 1, 5, 5 }, 2, 1 } }); // one copy with its corner at (2, 1)
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) ASSERT_EQ(target.At(2 + x, 1 + y), Expected(x, y)) << x << "," << y;
    EXPECT_EQ(target.At(1, 1), 0xFEFEFEu);
    EXPECT_EQ(target.At(7, 1), 0xFEFEFEu);
    EXPECT_EQ(target.At(2, 6), 0xFEFEFEu);
}

TEST(FrameBlitter, TilesSideBySideFromTheOriginUpToTheGivenSize)
{
    MemoryTarget target(16, 16);
    FrameBlitter blitter;
    blitter.DrawTiled(target.Dc(), PatternFrame(), 12, 7); // 3 columns, 2 rows
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 15; ++x) ASSERT_EQ(target.At(x, y), Expected(x % 5, y % 5)) << x << "," << y;
    EXPECT_EQ(target.At(15, 0), 0xFEFEFEu);
    EXPECT_EQ(target.At(0, 10), 0xFEFEFEu);
}

// A monitor 9 x 8 at (7, 2) beside one at the origin, and the strip above
// it: each part tiled from its own origin, cut at its edges, nothing drawn
// outside them.
TEST(FrameBlitter, FillsEachAreaFromItsOwnOriginAndNothingOutsideThem)
{
    MemoryTarget target(20, 12);
    FrameBlitter blitter;
    const std::vector<TileArea> areas { { { 0, 0, 7, 12 }, 0, 0 }, { { 7, 2, 9, 8 }, 7, 2 }, { { 7, 0, 9, 2 }, 0, 0 } };
    blitter.DrawAreas(target.Dc(), PatternFrame(), areas);
    for (const TileArea& area : areas)
        for (int y = area.Clip.Top; y < area.Clip.Bottom(); ++y)
            for (int x = area.Clip.Left; x < area.Clip.Right(); ++x)
                ASSERT_EQ(target.At(x, y), Expected((x - area.OriginX) % 5, (y - area.OriginY) % 5)) << x << "," << y;
    for (int y = 0; y < 12; ++y) EXPECT_EQ(target.At(16, y), 0xFEFEFEu) << y;
    for (int x = 7; x < 16; ++x) EXPECT_EQ(target.At(x, 10), 0xFEFEFEu) << x;
}

// Text is UTF-8 in the program: a name beyond the ANSI code page is drawn
// and measured as the characters it holds, not as its bytes. The reference
// is the system's own wide call with the canvas's font.
TEST(GdiCanvas, DrawsAndMeasuresUtf8TextAsItsCharacters)
{
    struct Case {
        const char* utf8;
        const wchar_t* wide;
    };
    const Case cases[] = {
        { "Cow", L"Cow" },
        { "Caf\xC3\xA9 \xC5\x81\xC3\xB3"
          "d\xC5\xBA \xE2\x98\x85",
            L"Caf\u00E9 \u0141\u00F3d\u017A \u2605" }, // "Café Łódź ★"
        { "\xCE\xA9\xCE\xBC\xCE\xAD\xCE\xB3\xCE\xB1", L"\u03A9\u03BC\u03AD\u03B3\u03B1" }, // Greek, outside Western code pages
    };
    const FontSpec font; // the configuration window's Arial
    for (const Case& c : cases) {
        MemoryTarget drawn(160, 24), reference(160, 24);
        {
            GdiCanvas canvas(drawn.Dc());
            canvas.SetFont(font);
            canvas.SetBrushClear(true);
            canvas.TextOut(2, 2, c.utf8);

            HFONT gdiFont = CreateGdiFont(font);
            HGDIOBJ previous = SelectObject(reference.Dc(), gdiFont);
            SetBkMode(reference.Dc(), TRANSPARENT);
            SetTextColor(reference.Dc(), ToColorRef(Colour {}));
            TextOutW(reference.Dc(), 2, 2, c.wide, lstrlenW(c.wide));
            SIZE size {};
            GetTextExtentPoint32W(reference.Dc(), c.wide, lstrlenW(c.wide), &size);
            EXPECT_EQ(canvas.TextWidth(c.utf8), size.cx) << c.utf8;
            SelectObject(reference.Dc(), previous);
            DeleteObject(gdiFont);
        }
        int inked = 0, differing = 0;
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < drawn.Width(); ++x) {
                inked += reference.At(x, y) != 0xFEFEFEu;
                differing += drawn.At(x, y) != reference.At(x, y);
            }
        EXPECT_GT(inked, 0) << c.utf8 << ": the reference drew nothing";
        EXPECT_EQ(differing, 0) << c.utf8;
    }
}

HWND MakeWindow(int width, int height, bool visible)
{
    return CreateWindowExA(0, "STATIC", "host", WS_POPUP | (visible ? WS_VISIBLE : 0), 10, 10, width, height, nullptr, nullptr,
        GetModuleHandleA(nullptr), nullptr);
}

TEST(PreviewCanvas, SeesTheHostsSizeVisibilityAndEnd)
{
    HWND host = MakeWindow(152, 112, false);
    ASSERT_NE(host, nullptr);
    PreviewCanvas canvas(host);
    auto info = canvas.QueryWindow();
    ASSERT_TRUE(info.has_value());
    EXPECT_FALSE(info->Viewable);
    EXPECT_EQ(info->Width, 152);
    EXPECT_EQ(info->Height, 112);
    ShowWindow(host, SW_SHOWNA);
    EXPECT_TRUE(canvas.QueryWindow()->Viewable);
    DestroyWindow(host);
    EXPECT_FALSE(canvas.QueryWindow().has_value());
}

TEST(PreviewCanvas, AHandleThatNamesNoWindowEndsThePreviewWithAnError)
{
    PreviewCanvas canvas(reinterpret_cast<HWND>(static_cast<uintptr_t>(0x7ffff0)));
    EXPECT_FALSE(canvas.QueryWindow().has_value());
    PresetStore store;
    store.PresetList.assign(BuiltInPresets.begin(), BuiltInPresets.end());
    auto engine = std::make_unique<EngineState>(); // too big for the stack
    PrepareEngine(*engine, 1);
    EXPECT_THROW(RunPreview(canvas, store, *engine), MvError);
}

} // namespace
} // namespace mv::win32
