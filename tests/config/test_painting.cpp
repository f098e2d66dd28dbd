// What the configuration window paints: bevel frames pixel for pixel, the
// layered texts and their alignment, the preview frame, and the swatches.
#include "common/zed_code.h"
#include "config/mv_cfg.h"
#include "tests/config/fake_host.h"
#include "tests/config/raster_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace mv::test {
namespace {

// Paints onto canvases held in memory, then checks single pixels and the list of drawn texts with
// their place, ink and font. The free painting functions are tried alone on small canvases first.
// The later tests use WindowFixture, which builds the real window on a fake host; they open it,
// change a field or send an event, and then paint or look at what the window drew on the host by
// itself. kSystem gives the expected system colours, and kUntouched marks pixels that nothing has
// drawn on, which also shows where painting stops.
const SystemColours kSystem;
const Colour kUntouched { 1, 2, 3 };

TEST(DrawBevelFrame, SunkenFrameSetsExactlyItsOutlinePixels)
{
    RasterCanvas canvas(300, 60);
    DrawBevelFrame(200, 4, 241, 45, false, canvas);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x) {
            Colour expected = kUntouched;
            // The two colours share no pixel: the first takes the upper left and upper right
            // corners, the second the lower left and lower right. Each covers 41 + 41 = 82 pixels,
            // and everything else, the inside included, must stay untouched.
            if ((y == 4 && x >= 201 && x <= 241) || (x == 200 && y >= 4 && y <= 44)) expected = kSystem.BtnShadow;
            if ((y == 45 && x >= 200 && x <= 240) || (x == 241 && y >= 5 && y <= 45)) expected = kSystem.BtnHighlight;
            ASSERT_EQ(canvas.At(x, y), expected) << "at " << x << ", " << y;
        }
}

TEST(DrawBevelFrame, RaisedFrameSwapsTheColoursAndLeavesThePenInTheSecond)
{
    RasterCanvas canvas(20, 20);
    DrawBevelFrame(2, 3, 10, 12, true, canvas);
    EXPECT_EQ(canvas.At(10, 3), kSystem.BtnHighlight); // upper right corner: first colour
    EXPECT_EQ(canvas.At(2, 12), kSystem.BtnShadow); // lower left corner: second colour
    EXPECT_EQ(canvas.At(2, 3), kSystem.BtnHighlight);
    EXPECT_EQ(canvas.At(10, 12), kSystem.BtnShadow);
    EXPECT_EQ(canvas.At(6, 7), kUntouched);
    // Pixel (10, 14) lies below the frame's bottom edge at y 12, so this line alone can have
    // coloured it. It also shows that the pen was left on the right edge.
    canvas.LineTo(10, 15); // the pen goes on in the second colour
    EXPECT_EQ(canvas.At(10, 14), kSystem.BtnShadow);
}

TEST(TextPainters, LayersAndAlignment)
{
    struct Case {
        // The numbers are x, y, alignment and font size, in that order.
        void (*painter)(const std::string&, int, int, int, int, Canvas&);
        int align;
        // Offsets and inks run in painting order, the bottom layer first; entry i of both belongs
        // to the i-th drawn text.
        std::vector<std::pair<int, int>> offsets;
        std::vector<Colour> inks;
    };
    // 54 pixels, so with x 100 the text starts at 100 for alignment 0, at 73 for 1 and at 46 for
    // 2. The case with 7 shows that other values align right as well.
    const int width = 6 * 9; // "Mirvane12" at 6 pixels a character
    const Case cases[] = {
        { DrawRaisedText, 0, { { -1, -1 }, { 1, 1 }, { 0, 0 } }, { kSystem.BtnHighlight, kSystem.BtnShadow, kSystem.BtnFace } },
        { DrawEtchedText, 1, { { 1, 1 }, { 0, 0 } }, { kSystem.BtnHighlight, kSystem.BtnShadow } },
        { DrawShadowedText, 2, { { 1, 1 }, { 0, 0 } }, { kSystem.BtnShadow, kSystem.White } },
        { DrawShadowedText, 7, { { 1, 1 }, { 0, 0 } }, { kSystem.BtnShadow, kSystem.White } },
    };
    for (const Case& c : cases) {
        RasterCanvas canvas(10, 10);
        // Size 9 differs from the 14 passed below, and bold is on, so the font check can tell a
        // changed size from a replaced font.
        canvas.SetFont({ "Arial", 9, true, false });
        c.painter("Mirvane12", 100, 20, c.align, 14, canvas);
        const int start = c.align == 0 ? 100 : c.align == 1 ? 100 - width / 2 : 100 - width;
        // Stops the test on a wrong count, since the loop below indexes both lists.
        ASSERT_EQ(canvas.Texts.size(), c.offsets.size());
        for (size_t i = 0; i < c.offsets.size(); ++i) {
            const DrawnText& text = canvas.Texts[i];
            EXPECT_EQ(text.X, start + c.offsets[i].first) << "align " << c.align << " layer " << i;
            EXPECT_EQ(text.Y, 20 + c.offsets[i].second);
            EXPECT_EQ(text.Ink, c.inks[i]);
            EXPECT_TRUE(text.BrushClear);
            EXPECT_EQ(text.Font, (FontSpec { "Arial", 14, true, false })); // only the size was set
        }
        // The brush was clear while each layer was drawn and has to be filled again afterwards.
        EXPECT_FALSE(canvas.BrushClear());
    }
}

TEST(TextPainters, RightAlignedTextEndsAtXAndCentredHalvesTowardZero)
{
    for (const std::string& text : { std::string("a"), std::string("mirvane@example.org"), std::string(40, 'w') }) {
        RasterCanvas canvas(10, 10);
        DrawEtchedText(text, 518, 362, 2, 7, canvas);
        // The last text is the top layer, which has no offset, so its right edge is the true end.
        EXPECT_EQ(canvas.Texts.back().X + canvas.TextWidth(text), 518) << text;
    }
    RasterCanvas canvas(10, 10);
    // An odd width shows the rounding: 51 / 2 gives 25, so the text starts at 100 - 25 = 75.
    // Rounding up would give 74.
    canvas.CharWidth = 17; // "abc" is 51 wide
    DrawRaisedText("abc", 100, 0, 1, 12, canvas);
    EXPECT_EQ(canvas.Texts.back().X, 75);
}

struct WindowFixture : ::testing::Test {
    FakeHost host;
    std::unique_ptr<EngineState> engine = std::make_unique<EngineState>();
    PresetStore presets;
    // Declared last so that it is destroyed first: the window works on the host, engine and
    // presets above.
    std::unique_ptr<Tconfigscreen> form;

    void SetUp() override
    {
        PrepareEngine(*engine, 7);
        // The fake host fills two roles and is therefore passed twice.
        form = std::make_unique<Tconfigscreen>(host, host, *engine, presets);
        form->FormCreate();
    }

    // The preset number must be in the settings before FormShow runs. Tests that need other values
    // set the fields after this call.
    void Open(const std::string& preset = "0")
    {
        host.Settings.Values["preset"] = preset;
        form->FormShow();
    }
};

TEST_F(WindowFixture, PaintsTheFramesTextsAndPreviewFrameButNotThePreview)
{
    Open();
    RasterCanvas canvas(kConfigClientWidth, kConfigClientHeight);
    // The smallest and the largest tile, the limits shown beside the field.
    for (int size : { 40, 320 }) {
        form->SpinEdit4.SetValue(size);
        // The canvas is used for both sizes; without wiping it, the first frame and its texts
        // would still be found in the second round.
        canvas.Fill(kUntouched);
        canvas.Texts.clear();
        form->FormPaint(canvas);
        // Sunken around the settings, raised then sunken around the presets.
        EXPECT_EQ(canvas.At(195, 4), kSystem.BtnShadow);
        EXPECT_EQ(canvas.At(4, 355), kSystem.BtnHighlight);
        EXPECT_EQ(canvas.At(191, 252), kSystem.BtnHighlight);
        EXPECT_EQ(canvas.At(8, 351), kSystem.BtnShadow);
        EXPECT_EQ(canvas.At(189, 254), kSystem.BtnShadow);
        // The preview frame follows the tile size; inside it nothing is drawn.
        const int far = size + 201;
        EXPECT_EQ(canvas.At(far, 4), kSystem.BtnShadow) << size;
        EXPECT_EQ(canvas.At(far, size + 5), kSystem.BtnHighlight) << size;
        EXPECT_EQ(canvas.At(far + 1, 4), kUntouched) << size;
        EXPECT_EQ(canvas.At(201, 5), kUntouched);
        EXPECT_EQ(canvas.At(size + 200, size + 4), kUntouched);
    }

    // The top layer of each text: place, size and style.
    struct Expected {
        const char* text;
        int x, y, size;
        bool bold, italic;
    };
    // The x of a centred heading is 100 less half its width at 6 pixels a character: "Image:" is
    // 36 wide, so 100 - 18. The texts checked are those of the last round, with size 320.
    const Expected expected[] = {
        { "Mirvane", 100 - 21, 4, 18, true, true },
        { kCreditLine, 8, 362, 7, false, true },
        { "Image:", 100 - 18, 28, 12, true, false },
        { "(40-320)", 128, 52, 8, false, false },
        { "Elements:", 100 - 27, 76, 12, true, false },
        { "(8-128)", 128, 100, 8, false, false },
        { "(16-128)", 128, 128, 8, false, false },
        { "Colours:", 100 - 24, 160, 12, true, false },
        { "(1-8)", 128, 188, 8, false, false },
        { "Pick:", 16, 216, 8, false, false },
        { "Presets:", 16, 256, 8, false, false },
    };
    for (const Expected& e : expected) {
        const DrawnText* top = nullptr;
        // The search keeps the last match, because the layers of a text are drawn from the bottom
        // up.
        for (const DrawnText& text : canvas.Texts)
            if (text.Text == e.text) top = &text;
        ASSERT_NE(top, nullptr) << e.text;
        EXPECT_EQ(top->X, e.x) << e.text;
        EXPECT_EQ(top->Y, e.y) << e.text;
        EXPECT_EQ(top->Font, (FontSpec { "Arial", e.size, e.bold, e.italic })) << e.text;
    }
    const std::string contact = kContactLine;
    // Entries 0 to 2 and 3 to 4 are taken, so the contact line has 5 and 6, and 6 is its top
    // layer.
    const DrawnText& contactTop = canvas.Texts[6]; // after "Mirvane" (3 layers) and the credit (2)
    EXPECT_EQ(contactTop.Text, contact);
    EXPECT_EQ(contactTop.X + canvas.TextWidth(contact), 518);
    EXPECT_EQ(contactTop.Font, (FontSpec { "Arial", 7, false, true }));
}

TEST_F(WindowFixture, TheWholeWindowIsFacedAndTheBevelsLieUnderTheControls)
{
    Open();
    RasterCanvas canvas(kConfigClientWidth, kConfigClientHeight);
    // FormPaint draws on whatever is there; this call also lays down the face colour and the
    // bevels.
    form->PaintWindow(canvas);
    EXPECT_EQ(canvas.At(0, 0), kSystem.BtnFace);
    EXPECT_EQ(canvas.At(525, 375), kSystem.BtnFace);
    EXPECT_EQ(canvas.At(300, 100), kSystem.BtnFace); // the preview's place, until a tick
    EXPECT_EQ(canvas.At(195, 4), kSystem.BtnShadow); // FormPaint's frames
    for (const form::Control* bevel : { &form->Bevel1, &form->Bevel3 }) {
        // Measured at the middle of the edges, away from the corners where two colours meet.
        const int middle = bevel->Left() + bevel->Width() / 2;
        EXPECT_EQ(canvas.At(middle, bevel->Top()), kSystem.BtnShadow) << bevel->Name();
        EXPECT_EQ(canvas.At(middle, bevel->Top() + bevel->Height() - 1), kSystem.BtnHighlight) << bevel->Name();
        // One pixel below the top edge is face again, so the bevel is a bare frame and not a
        // filled box.
        EXPECT_EQ(canvas.At(middle, bevel->Top() + 1), kSystem.BtnFace) << bevel->Name();
    }
}

TEST_F(WindowFixture, PanelsPaintTheirColourOrTheLinksFaceInsideTheirLook)
{
    Open();
    const form::Panel& swatch = form->Panel(2);
    // The canvas is as large as the panel, because PaintPanel draws in the panel's own
    // coordinates, from 0, 0.
    RasterCanvas canvas(swatch.Width(), swatch.Height());
    form->PaintPanel(swatch, canvas);
    EXPECT_EQ(canvas.At(swatch.Width() / 2, swatch.Height() / 2), swatch.Color());
    EXPECT_EQ(canvas.At(0, 0), kSystem.BtnHighlight); // raised
    EXPECT_EQ(canvas.At(swatch.Width() - 1, swatch.Height() - 1), kSystem.BtnShadow);

    // The corner pixel is enough to tell the three looks apart, since the frame's first colour
    // starts there.
    const struct {
        void (Tconfigscreen::*event)();
        Colour corner;
    } looks[] = {
        { &Tconfigscreen::FormMouseMove, kSystem.BtnFace }, // flat
        { &Tconfigscreen::Panel10MouseMove, kSystem.BtnHighlight }, // raised under the mouse
        { &Tconfigscreen::Image1MouseDown, kSystem.BtnShadow }, // pressed
    };
    for (const auto& look : looks) {
        (form.get()->*look.event)();
        RasterCanvas link(form->Panel10.Width(), form->Panel10.Height());
        form->PaintPanel(form->Panel10, link);
        EXPECT_EQ(link.At(0, 0), look.corner);
        // The face inside is the same in all three looks.
        EXPECT_EQ(link.At(120, 8), kSystem.BtnFace);
    }
}

TEST_F(WindowFixture, ShrinkingTheTileWipesTheOldPreviewAndFrame)
{
    Open();
    form->SpinEdit4.SetValue(320);
    host.Window.Fill(kUntouched); // stands for the old preview and frame
    // Typing runs the change handler, which takes over the new size and repaints the host's window
    // at once, without a call to a paint method here.
    form->SpinEdit4.UserSetText("40");
    EXPECT_EQ(engine->Settings.ImageSize, 40);
    EXPECT_EQ(engine->Frame.Width(), 40);
    // The bounds are those of the old frame: for size 320 it reaches 320 + 201 = 521 across and
    // 320 + 5 = 325 down.
    for (int y = 4; y <= 325; ++y)
        for (int x = 200; x <= 521; ++x) {
            // The new frame ends at 241 and 45. The loop leaves this part out, and two of its
            // corners are checked afterwards.
            const bool frameOrInside = x <= 241 && y <= 45;
            if (frameOrInside) continue;
            ASSERT_EQ(host.Window.At(x, y), kSystem.BtnFace) << x << ", " << y;
        }
    EXPECT_EQ(host.Window.At(241, 4), kSystem.BtnShadow);
    EXPECT_EQ(host.Window.At(200, 45), kSystem.BtnHighlight);
    EXPECT_EQ(host.Window.At(120, 200), kUntouched); // nothing left of the preview area
    // Column 522 and row 326 are the first ones beyond the old frame, so the wipe may not be even
    // a pixel too large.
    EXPECT_EQ(host.Window.At(522, 100), kUntouched);
    EXPECT_EQ(host.Window.At(300, 326), kUntouched);
}

TEST_F(WindowFixture, TimerTickCopiesTheFrameAtThePreviewPlace)
{
    Open();
    // Hides what opening the window has drawn, so that later pixels come from the tick.
    host.Window.Fill(kUntouched);
    form->Timer1.Tick();
    const int size = engine->Settings.ImageSize;
    for (int y : { 0, size / 2, size - 1 })
        for (int x : { 0, size / 3, size - 1 }) {
            // The frame holds three bytes a pixel, blue first, so the bytes are read in reverse to
            // build a Colour.
            const uint8_t* pixel = engine->Frame.Row(y) + 3 * x;
            EXPECT_EQ(host.Window.At(201 + x, 5 + y), (Colour { pixel[2], pixel[1], pixel[0] }));
        }
    // The columns just left and right of the tile belong to the frame, which a tick must not paint
    // over.
    EXPECT_EQ(host.Window.At(200, 5), kUntouched);
    EXPECT_EQ(host.Window.At(201 + size, 5), kUntouched);
}

TEST_F(WindowFixture, SwatchesForEachColourCount)
{
    Open();
    // A count of n colours shows n + 1 swatches side by side from x 48. The widths equal 142 / (n
    // + 1) rounded down: for 4 colours 142 / 5 = 28, so the second starts at 48 + 28 = 76.
    const struct {
        int levels, width;
        std::vector<int> lefts;
    } table[] = {
        { 1, 71, { 48, 119 } },
        { 2, 47, { 48, 95, 142 } },
        { 3, 35, { 48, 83, 118, 153 } },
        { 4, 28, { 48, 76, 104, 132, 160 } },
        { 5, 23, { 48, 71, 94, 117, 140, 163 } },
        { 6, 20, { 48, 68, 88, 108, 128, 148, 168 } },
        { 7, 17, { 48, 65, 82, 99, 116, 133, 150, 167 } },
        { 8, 15, { 48, 63, 78, 93, 108, 123, 138, 153, 168 } },
    };
    for (const auto& row : table) {
        form->SpinEdit3.SetValue(row.levels);
        for (int k = 1; k <= kSwatchCount; ++k) {
            const form::Panel& swatch = form->Panel(k);
            EXPECT_EQ(swatch.Visible(), k <= int(row.lefts.size())) << row.levels << " colours, Panel" << k;
            // Checked for hidden swatches too: they get the new width along with the shown ones.
            EXPECT_EQ(swatch.Width(), row.width);
            EXPECT_EQ(swatch.Top(), 210);
            EXPECT_EQ(swatch.Height(), 20);
            if (k <= int(row.lefts.size())) {
                EXPECT_EQ(swatch.Left(), row.lefts[size_t(k - 1)]) << row.levels << " colours, Panel" << k;
            }
        }
    }
    // The table ends with 8 colours, so Panel9 is still shown here: 168 + 15 = 183.
    EXPECT_EQ(form->Panel(9).Left() + form->Panel(9).Width(), 183); // the last ends at x 182
}

// Records the order in which swatches change, as a host would see it.
struct ChangeLog : form::FormObserver {
    std::vector<std::string> Changes;
    void ControlChanged(form::Control& control, form::Property property) override
    {
        if (property == form::Property::Visible) Changes.push_back(control.Name() + (control.Visible() ? " shown" : " hidden"));
        // Panel2 is shown at every colour count and moves whenever the width changes, so it alone
        // stands for the placing of the row.
        if (property == form::Property::Bounds && control.Name() == "Panel2") Changes.push_back("placed");
    }
};

TEST_F(WindowFixture, SwatchesNeverOverlapWhileTheyChange)
{
    Open();
    // Set before the log is attached; two swatches are now shown.
    form->SpinEdit3.SetValue(1);
    ChangeLog log;
    form->SetObserver(&log);
    // base() of a reverse iterator points one past the element found, so this is the number of
    // entries up to and including the last "placed".
    const auto lastPlaced
        = [&] { return std::find(log.Changes.rbegin(), log.Changes.rend(), "placed").base() - log.Changes.begin(); };
    const auto firstPlaced = [&] { return std::find(log.Changes.begin(), log.Changes.end(), "placed") - log.Changes.begin(); };

    form->SpinEdit3.SetValue(8); // narrower: place first, then show
    EXPECT_EQ(log.Changes.front(), "placed");
    // The swatches are switched from the highest number down, so Panel3 is the last to appear and
    // Panel9 the first to go.
    EXPECT_EQ(log.Changes.back(), "Panel3 shown");
    EXPECT_EQ(std::count(log.Changes.begin(), log.Changes.end(), "Panel9 shown"), 1);
    // From two swatches to nine makes seven "shown" entries, and no placing may come among or
    // after them.
    EXPECT_EQ(lastPlaced(), int(log.Changes.size()) - 7); // then the seven new swatches

    log.Changes.clear();
    // The width grows from 15 to 71, so placing first would lay the wide swatches over neighbours
    // that are still shown.
    form->SpinEdit3.SetValue(1); // wider: hide first, then place
    EXPECT_EQ(log.Changes.front(), "Panel9 hidden");
    EXPECT_EQ(log.Changes.back(), "placed");
    // The seven "hidden" entries fill indexes 0 to 6.
    EXPECT_EQ(firstPlaced(), 7);
    // The log ends with this test body, but the form lives on in the fixture and must not keep a
    // pointer to it.
    form->SetObserver(nullptr);
}

} // namespace
} // namespace mv::test
