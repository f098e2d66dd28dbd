// The display scale: design pixels in device pixels, where an X11
// desktop's scale comes from, and the layout painted at 150 and 200 %.
#include "common/display_scale.h"
#include "common/zed_code.h"
#include "config/message_box.h"
#include "config/mv_cfg.h"
#include "config/scaled_canvas.h"
#include "tests/config/fake_host.h"
#include "tests/config/raster_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace mv {
namespace {

TEST(DisplayScale, ScalesPlacesAndSizesByTheirEdges)
{
    const struct {
        int dpi, design, device;
    } cases[] = {
        { 96, 201, 201 },
        { 96, -3, -3 },
        { 120, 1, 1 },
        { 120, 2, 3 },
        { 120, 3, 4 },
        { 144, 1, 2 },
        { 144, 5, 8 },
        { 144, -5, -8 },
        { 192, 201, 402 },
        { 192, 1, 2 },
        { 168, 4, 7 },
        { 144, 526, 789 },
    };
    for (const auto& c : cases) EXPECT_EQ(DisplayScale(c.dpi).Px(c.design), c.device) << c.dpi << " dpi, " << c.design;

    // Neighbours stay neighbours: "Test" ends where "Cancel" starts.
    const DisplayScale oneAndHalf(144);
    const DeviceRect test = oneAndHalf.Rect(202, 332, 106, 22), cancel = oneAndHalf.Rect(308, 332, 106, 22);
    EXPECT_EQ(test, (DeviceRect { 303, 498, 159, 33 }));
    EXPECT_EQ(test.Left + test.Width, cancel.Left);
    EXPECT_EQ(DisplayScale().Rect(202, 332, 106, 22), (DeviceRect { 202, 332, 106, 22 }));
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
        const char* environment; // null: not set
        const char* xftDpi; // null: no resource
        int dpi;
    } cases[] = {
        { nullptr, nullptr, 96 },
        { nullptr, "96", 96 },
        { nullptr, "144", 144 },
        { nullptr, "192", 192 },
        { nullptr, "120", 120 },
        { nullptr, "110", 120 },
        { nullptr, "72", 96 },
        { nullptr, "1000", 384 },
        { "2", "96", 192 },
        { "1.5", nullptr, 144 },
        { " 1.25 ", "192", 120 },
        { "1.1", nullptr, 96 },
        { "abc", "144", 144 },
        { "", "144", 144 },
        { "-2", nullptr, 96 },
        { "0", "192", 192 },
        { "1,5", nullptr, 96 },
        { nullptr, "garbage", 96 },
        { "nan", nullptr, 96 },
        { "inf", nullptr, 96 },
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
const Colour kUntouched { 1, 2, 3 };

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
    ScaledCanvas canvas(device, DisplayScale(144), 10, 20); // a control at (10, 20)
    canvas.SetBrushColour({ 9, 9, 9 });
    canvas.FillRect(0, 0, 3, 2); // design (10, 20)-(13, 22): the control's device (0, 0)-(5, 3)
    EXPECT_EQ(device.At(0, 0), (Colour { 9, 9, 9 }));
    EXPECT_EQ(device.At(4, 2), (Colour { 9, 9, 9 }));
    EXPECT_EQ(device.At(5, 2), kUntouched);
    EXPECT_EQ(device.At(4, 3), kUntouched);

    canvas.SetFont({ "Arial", 8, true, false });
    EXPECT_EQ(canvas.Font(), (FontSpec { "Arial", 8, true, false }));
    EXPECT_EQ(device.Font(), (FontSpec { "Arial", 8, true, false, 144 }));
    canvas.TextOut(4, 2, "Size:");
    EXPECT_EQ(device.Texts.back().X, 6);
    EXPECT_EQ(device.Texts.back().Y, 3);
    device.CharWidth = 9; // 45 device pixels for "Size:"
    EXPECT_EQ(canvas.TextWidth("Size:"), 30); // in design pixels

    const uint8_t pixels[2 * 3 * 2] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    canvas.CopyBgrPixels(2, 2, 2, 2, pixels, 6); // kept at its size in device pixels
    EXPECT_EQ(device.At(3, 3), (Colour { 3, 2, 1 }));
    EXPECT_EQ(device.At(4, 4), (Colour { 12, 11, 10 }));
    EXPECT_EQ(device.At(5, 4), kUntouched);
}

// At 100 % the scaled canvas is the device canvas: the same pixels and texts.
TEST(ScaledCanvas, AtOneHundredPercentEveryCallPassesThrough)
{
    RasterCanvas plain(300, 60), device(300, 60);
    ScaledCanvas scaled(device, DisplayScale());
    for (Canvas* canvas : { static_cast<Canvas*>(&plain), static_cast<Canvas*>(&scaled) }) {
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

// --- the configuration window at 100, 150 and 200 % ----------------------------------

struct ScaledWindow : ::testing::Test {
    test::FakeHost host;
    std::unique_ptr<EngineState> engine = std::make_unique<EngineState>();
    PresetStore presets;
    std::unique_ptr<Tconfigscreen> form;

    void Open(DisplayScale scale)
    {
        host.ScaleTo(scale);
        PrepareEngine(*engine, 7);
        form = std::make_unique<Tconfigscreen>(host, host, *engine, presets);
        form->FormCreate();
        host.Settings.Values["preset"] = "0";
        form->FormShow();
    }
    static DeviceRect At(DisplayScale scale, const form::Control& c)
    {
        return scale.Rect(c.Left(), c.Top(), c.Width(), c.Height());
    }
};

TEST_F(ScaledWindow, EveryPlaceSizeAndFontOfTheLayoutScales)
{
    const struct {
        int dpi;
        int clientWidth, clientHeight;
        DeviceRect tileSize, presets, ok, link, nameField, dialogOk;
        int dialogWidth, dialogHeight;
        int controlFont, titleFont, previewLeft, previewTop;
    } cases[] = {
        { 96, 526, 376, { 72, 48, 48, 23 }, { 88, 260, 96, 84 }, { 414, 332, 106, 22 }, { 200, 360, 126, 16 }, { 8, 24, 166, 22 },
            { 91, 56, 83, 20 }, 182, 80, 12, 24, 201, 5 },
        { 144, 789, 564, { 108, 72, 72, 35 }, { 132, 390, 144, 126 }, { 621, 498, 159, 33 }, { 300, 540, 189, 24 },
            { 12, 36, 249, 33 }, { 137, 84, 124, 30 }, 273, 120, 18, 36, 302, 8 },
        { 192, 1052, 752, { 144, 96, 96, 46 }, { 176, 520, 192, 168 }, { 828, 664, 212, 44 }, { 400, 720, 252, 32 },
            { 16, 48, 332, 44 }, { 182, 112, 166, 40 }, 364, 160, 24, 48, 402, 10 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const DisplayScale scale(c.dpi);
        Open(scale);
        EXPECT_EQ(scale.Px(kConfigClientWidth), c.clientWidth);
        EXPECT_EQ(scale.Px(kConfigClientHeight), c.clientHeight);
        EXPECT_EQ(At(scale, form->SpinEdit4), c.tileSize);
        EXPECT_EQ(At(scale, form->ListBox1), c.presets);
        EXPECT_EQ(At(scale, form->Button3), c.ok);
        EXPECT_EQ(At(scale, form->Panel10), c.link);
        EXPECT_EQ(PixelsForPoints(form->Button3.Font.SizePoints, c.dpi), c.controlFont);

        form->savescreen.FormShow();
        EXPECT_EQ(scale.Px(form->savescreen.ClientWidth), c.dialogWidth);
        EXPECT_EQ(scale.Px(form->savescreen.ClientHeight), c.dialogHeight);
        EXPECT_EQ(At(scale, form->savescreen.Edit1), c.nameField);
        EXPECT_EQ(At(scale, form->savescreen.Button1), c.dialogOk);

        // The title's letters, and the tile copied at the preview's place.
        test::RasterCanvas& window = host.Window;
        window.Texts.clear();
        form->PaintWindow(host.WindowCanvas());
        const auto title = std::find_if(
            window.Texts.begin(), window.Texts.end(), [](const test::DrawnText& t) { return t.Text == "Mirvane"; });
        ASSERT_NE(title, window.Texts.end());
        EXPECT_EQ(PixelsForPoints(title->Font.SizePoints, title->Font.Dpi), c.titleFont);
        form->Timer1.Tick();
        const uint8_t* first = engine->Frame.Row(0);
        EXPECT_EQ(window.At(c.previewLeft, c.previewTop), (Colour { first[2], first[1], first[0] }));
    }
}

// The preview's square is the tile's place in the layout, scaled; the tile
// keeps its own device pixels and is repeated over the square, the last
// column and row cut, as the saver fills a screen. Its frame goes round the
// square, as wide as one scaled pixel, and the settings column's frame is as
// wide.
TEST_F(ScaledWindow, ThePreviewFillsItsScaledSquareWithTheTileInDevicePixels)
{
    const struct {
        int dpi, tile;
        int left, top, extent; // the square, in device pixels
    } cases[] = {
        { 96, 40, 201, 5, 40 }, // one copy, as always at 100 %
        { 96, 320, 201, 5, 320 },
        { 144, 100, 302, 8, 150 }, // a whole copy and a cut half
        { 192, 40, 402, 10, 80 }, // two by two
        { 192, 192, 402, 10, 384 },
        { 192, 320, 402, 10, 640 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dpi << " dpi, tile " << c.tile);
        const DisplayScale scale(c.dpi);
        Open(scale);
        EXPECT_EQ(PreviewExtent(scale, c.tile), c.extent);
        form->SpinEdit4.SetValue(c.tile);
        form->SpinEdit4Change();
        test::RasterCanvas& window = host.Window;
        window.Fill(kUntouched);
        form->Timer1.Tick();
        const FrameImage& frame = engine->Frame;
        ASSERT_EQ(frame.Width(), c.tile);
        for (int y = 0; y < c.extent; ++y)
            for (int x = 0; x < c.extent; ++x) {
                const uint8_t* pixel = frame.Row(y % c.tile) + 3 * (x % c.tile);
                ASSERT_EQ(window.At(c.left + x, c.top + y), (Colour { pixel[2], pixel[1], pixel[0] })) << x << ", " << y;
            }
        // Nothing beside or below the square.
        EXPECT_EQ(window.At(c.left + c.extent, c.top), kUntouched);
        EXPECT_EQ(window.At(c.left, c.top + c.extent), kUntouched);
        EXPECT_EQ(window.At(c.left - 1, c.top), kUntouched);

        window.Fill(kUntouched);
        form->FormPaint(host.WindowCanvas());
        const int line = scale.Px(1), middle = c.extent / 2, right = c.left + c.extent - 1, bottom = c.top + c.extent - 1;
        for (int d = 1; d <= line; ++d) {
            EXPECT_EQ(window.At(c.left - d, c.top + middle), kSystem.BtnShadow) << d;
            EXPECT_EQ(window.At(right + d, c.top + middle), kSystem.BtnHighlight) << d;
            EXPECT_EQ(window.At(c.left + middle, c.top - d), kSystem.BtnShadow) << d;
            EXPECT_EQ(window.At(c.left + middle, bottom + d), kSystem.BtnHighlight) << d;
        }
        EXPECT_EQ(window.At(c.left, c.top), kUntouched);
        EXPECT_EQ(window.At(right, bottom), kUntouched);
        EXPECT_EQ(window.At(right + line + 1, c.top + middle), kUntouched);
    }
    // DrawBevelFrame(4, 4, 195, 355) at 200 %: its top row is device rows 8 and 9.
    const DisplayScale doubled(192);
    Open(doubled);
    test::RasterCanvas& window = host.Window;
    window.Fill(kUntouched);
    form->FormPaint(host.WindowCanvas());
    EXPECT_EQ(window.At(100, 8), kSystem.BtnShadow);
    EXPECT_EQ(window.At(100, 9), kSystem.BtnShadow);
    EXPECT_EQ(window.At(100, 10), kUntouched);

    // A smaller tile wipes the rest of the area, in device pixels: the square
    // of a 100 tile ends at 402 + 200.
    window.Fill(kUntouched);
    form->SpinEdit4.UserSetText("320");
    form->SpinEdit4.UserSetText("100");
    EXPECT_EQ(window.At(402 + 200 + 2, 30), kSystem.BtnFace);
    EXPECT_EQ(window.At(1043, 651), kSystem.BtnFace);
    EXPECT_EQ(window.At(1044, 651), kUntouched);
    EXPECT_EQ(window.At(402 + 199, 30), kUntouched); // the square itself is left for the next tick
}

// The "Save as..." dialog lies over the preset group at any scale: 8 layout
// pixels in from the window's left edge, its lower edge 350 below the client
// area's top.
TEST_F(ScaledWindow, TheSaveAsDialogIsPlacedByScaledDistances)
{
    const DisplayScale scale(144);
    Open(scale);
    host.Placement = { 300, 200, 600, 564 }; // a title bar of 36 device pixels
    form->Button4Click();
    ASSERT_EQ(host.DialogPlaces.size(), 1u);
    EXPECT_EQ(host.DialogPlaces[0].first, 300 + 12);
    EXPECT_EQ(host.DialogPlaces[0].second, 200 + 36 + 525 - (120 + host.DialogFrameHeight));
}

// --- the message box ---------------------------------------------------------------

TEST(MessageBox, TextAboveTheButtonWithinTheMargins)
{
    const struct {
        int textWidth, textHeight;
        MessageBoxLayout layout;
    } cases[] = {
        // A short line gets the narrowest box.
        { 120, 17, { 232, 91, { 16, 16, 200, 17 }, { 128, 49, 88, 26 } } },
        { 200, 17, { 232, 91, { 16, 16, 200, 17 }, { 128, 49, 88, 26 } } },
        // A long one and two lines widen and heighten it.
        { 301, 34, { 333, 108, { 16, 16, 301, 34 }, { 229, 66, 88, 26 } } },
        // Nothing to say, or a measure gone wrong, still leaves a box to close.
        { 0, 0, { 232, 74, { 16, 16, 200, 0 }, { 128, 32, 88, 26 } } },
        { -5, -5, { 232, 74, { 16, 16, 200, 0 }, { 128, 32, 88, 26 } } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.textWidth << " x " << c.textHeight);
        EXPECT_EQ(LayOutMessageBox(c.textWidth, c.textHeight), c.layout);
    }
}

// Text measured at the scaled font is turned back into design pixels rounded
// up, so that the box, scaled again, is never narrower than the text.
TEST(MessageBox, DeviceLengthsBecomeDesignLengthsThatHoldThem)
{
    const struct {
        int dpi, device, design;
    } cases[] = {
        { 96, 301, 301 },
        { 144, 300, 200 },
        { 144, 301, 201 },
        { 192, 402, 201 },
        { 192, 403, 202 },
        { 192, 0, 0 },
        { 192, -3, 0 },
    };
    for (const auto& c : cases) {
        const DisplayScale scale(c.dpi);
        EXPECT_EQ(DesignLengthFor(c.device, scale), c.design) << c.dpi << " dpi, " << c.device;
        EXPECT_GE(scale.Px(DesignLengthFor(c.device, scale)), c.device) << c.dpi << " dpi, " << c.device;
    }
}

} // namespace
} // namespace mv
