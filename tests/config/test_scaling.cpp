// The display scale: design pixels in device pixels, where an X11
// desktop's scale comes from, and the layout painted at 150 and 200 %.
#include "common/display_scale.h"
#include "common/zed_code.h"
#include "config/mv_cfg.h"
#include "config/scaled_canvas.h"
#include "tests/config/raster_canvas.h"

#include <gtest/gtest.h>

namespace mv {
namespace {

TEST(DisplayScale, ScalesPlacesAndSizesByTheirEdges)
{
    const struct {
        int dpi, design, device;
    } cases[] = {
        {96, 201, 201}, {96, -3, -3}, {120, 1, 1},  {120, 2, 3},  {120, 3, 4},   {144, 1, 2},
        {144, 5, 8},    {144, -5, -8}, {192, 201, 402}, {192, 1, 2}, {168, 4, 7}, {144, 526, 789},
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayScale(c.dpi).Px(c.design), c.device) << c.dpi << " dpi, " << c.design;

    // Neighbours stay neighbours: "Test" ends where "Cancel" starts.
    const DisplayScale oneAndHalf(144);
    const DeviceRect test = oneAndHalf.Rect(202, 332, 106, 22), cancel = oneAndHalf.Rect(308, 332, 106, 22);
    EXPECT_EQ(test, (DeviceRect {303, 498, 159, 33}));
    EXPECT_EQ(test.Left + test.Width, cancel.Left);
    EXPECT_EQ(DisplayScale().Rect(202, 332, 106, 22), (DeviceRect {202, 332, 106, 22}));
}

TEST(DisplayScale, ADevicePixelFallsInOneDesignPixel)
{
    const DisplayScale twice(192), oneAndHalf(144);
    EXPECT_EQ(twice.ToDesign(401), 200);
    EXPECT_EQ(twice.ToDesign(402), 201);
    EXPECT_EQ(oneAndHalf.ToDesign(302), 201);
    EXPECT_EQ(oneAndHalf.ToDesign(-1), -1);
    EXPECT_EQ(DisplayScale().ToDesign(77), 77);
}

TEST(DisplayScale, X11ScaleFromTheEnvironmentThenXftDpi)
{
    const struct {
        const char* environment;   // null: not set
        const char* xftDpi;        // null: no resource
        int dpi;
    } cases[] = {
        {nullptr, nullptr, 96},   {nullptr, "96", 96},     {nullptr, "144", 144},  {nullptr, "192", 192},
        {nullptr, "120", 120},    {nullptr, "110", 120},   {nullptr, "72", 96},    {nullptr, "1000", 384},
        {"2", "96", 192},         {"1.5", nullptr, 144},   {" 1.25 ", "192", 120}, {"1.1", nullptr, 96},
        {"abc", "144", 144},      {"", "144", 144},        {"-2", nullptr, 96},    {"0", "192", 192},
        {"1,5", nullptr, 96},     {nullptr, "garbage", 96}, {"nan", nullptr, 96},  {"inf", nullptr, 96},
    };
    for (const auto& c : cases) {
        const auto environment = c.environment ? std::optional<std::string_view>(c.environment) : std::nullopt;
        const auto xftDpi = c.xftDpi ? std::optional<std::string_view>(c.xftDpi) : std::nullopt;
        EXPECT_EQ(ScaleForX11(environment, xftDpi).Dpi(), c.dpi)
            << (c.environment ? c.environment : "(unset)") << " / " << (c.xftDpi ? c.xftDpi : "(none)");
    }
}

// --- painting at another scale ------------------------------------------------

using test::RasterCanvas;
const SystemColours kSystem;
const Colour kUntouched {1, 2, 3};

// A one-pixel bevel becomes bands as wide as one design pixel: at 200 % the
// sunken frame around a 40-pixel tile is two pixels wide on every side.
TEST(ScaledCanvas, LinesBecomeBandsOfWholeDevicePixels)
{
    RasterCanvas device(500, 100);
    ScaledCanvas canvas(device, DisplayScale(192));
    DrawBevelFrame(200, 4, 241, 45, false, canvas);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 500; ++x) {
            Colour expected = kUntouched;
            if ((y >= 8 && y <= 9 && x >= 402 && x <= 483) || (x >= 400 && x <= 401 && y >= 8 && y <= 89))
                expected = kSystem.BtnShadow;
            if ((y >= 90 && y <= 91 && x >= 400 && x <= 481) || (x >= 482 && x <= 483 && y >= 10 && y <= 91))
                expected = kSystem.BtnHighlight;
            ASSERT_EQ(device.At(x, y), expected) << "at " << x << ", " << y;
        }
}

TEST(ScaledCanvas, FillsTextsFontsAndImagesAtTheScale)
{
    RasterCanvas device(400, 200);
    ScaledCanvas canvas(device, DisplayScale(144), 10, 20);   // a control at (10, 20)
    canvas.SetBrushColour({9, 9, 9});
    canvas.FillRect(0, 0, 3, 2);   // design (10, 20)-(13, 22): the control's device (0, 0)-(5, 3)
    EXPECT_EQ(device.At(0, 0), (Colour {9, 9, 9}));
    EXPECT_EQ(device.At(4, 2), (Colour {9, 9, 9}));
    EXPECT_EQ(device.At(5, 2), kUntouched);
    EXPECT_EQ(device.At(4, 3), kUntouched);

    canvas.SetFont({"Arial", 8, true, false});
    EXPECT_EQ(canvas.Font(), (FontSpec {"Arial", 8, true, false}));
    EXPECT_EQ(device.Font(), (FontSpec {"Arial", 8, true, false, 144}));
    canvas.TextOut(4, 2, "Size:");
    EXPECT_EQ(device.Texts.back().X, 6);
    EXPECT_EQ(device.Texts.back().Y, 3);
    device.CharWidth = 9;                     // 45 device pixels for "Size:"
    EXPECT_EQ(canvas.TextWidth("Size:"), 30);   // in design pixels

    const uint8_t pixels[2 * 3 * 2] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    canvas.CopyBgrPixels(2, 2, 2, 2, pixels, 6);   // kept at its size in device pixels
    EXPECT_EQ(device.At(3, 3), (Colour {3, 2, 1}));
    EXPECT_EQ(device.At(4, 4), (Colour {12, 11, 10}));
    EXPECT_EQ(device.At(5, 4), kUntouched);
}

// At 100 % the scaled canvas is the device canvas: the same pixels and texts.
TEST(ScaledCanvas, AtOneHundredPercentEveryCallPassesThrough)
{
    RasterCanvas plain(300, 60), device(300, 60);
    ScaledCanvas scaled(device, DisplayScale());
    for (Canvas* canvas : {static_cast<Canvas*>(&plain), static_cast<Canvas*>(&scaled)}) {
        DrawBevelFrame(200, 4, 241, 45, false, *canvas);
        canvas->MoveTo(3, 3);
        canvas->LineTo(40, 30);
        DrawRaisedText("Mirvane", 100, 4, 1, 18, *canvas);
    }
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) ASSERT_EQ(device.At(x, y), plain.At(x, y)) << x << ", " << y;
    ASSERT_EQ(device.Texts.size(), plain.Texts.size());
    for (size_t i = 0; i < plain.Texts.size(); ++i) {
        EXPECT_EQ(device.Texts[i].X, plain.Texts[i].X);
        EXPECT_EQ(device.Texts[i].Y, plain.Texts[i].Y);
        EXPECT_EQ(device.Texts[i].Font, plain.Texts[i].Font);
    }
}

} // namespace
} // namespace mv
