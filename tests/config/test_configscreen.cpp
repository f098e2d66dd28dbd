// Opening the configuration window and editing the scene settings against the
// live preview; Test, OK and Cancel.
#include "tests/config/window_fixture.h"

#include "presets/setting_fields.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#ifndef _WIN32
#include "tests/hostile_files.h"
#endif

namespace mv::test {
namespace {

using ConfigScreen = ConfigWindowTest;

TEST_F(ConfigScreen, OpensOnTheStoredPresetWithEveryControlSet)
{
    Open(0); // "Cow": Flat, 1 colour, 16 blobs of radius 48, tile 200
    EXPECT_EQ(form->Caption, "Mirvane v1.3");
    EXPECT_EQ(host.FontSmoothingSwitches, 1); // once, when the window is made
    // Radius squared times the number of blobs: 48 * 48 * 16 = 36864.
    EXPECT_EQ(form->Label1.Caption(), "36864 calculations per frame");
    EXPECT_EQ(form->SpinEdit1.Text(), "16");
    EXPECT_EQ(form->SpinEdit2.Text(), "48");
    EXPECT_EQ(form->SpinEdit3.Text(), "1");
    EXPECT_EQ(form->SpinEdit4.Text(), "200");
    EXPECT_TRUE(form->RadioButton1.Checked());
    EXPECT_EQ(form->ListBox1.Count(), 18);
    EXPECT_EQ(form->ListBox1.Items()[0], "Cow");
    EXPECT_EQ(form->ListBox1.ItemIndex(), 0);
    EXPECT_TRUE(form->ListBox1.Enabled());
    EXPECT_FALSE(form->CheckBox2.Checked());
    EXPECT_FALSE(form->Button5.Enabled());
    EXPECT_TRUE(form->Timer1.Enabled());
    EXPECT_EQ(host.RunningInterval(), kFrameIntervalMs); // the desktop's timer ticks it
    EXPECT_EQ(engine->Frame.Width(), 200);
    EXPECT_EQ(presets.PresetIndex, 0);

    // The link's picture, at (1, 1) of the link: the lettering's white
    // highlight lies on the picture's white and shows the face through.
    RasterCanvas link(form->Panel10.Width(), form->Panel10.Height());
    // Painting goes to a canvas of the link's own size, so the coordinates below count from the
    // link's corner and not from the window's.
    form->PaintPanel(form->Panel10, link);
    ASSERT_EQ(link.Texts.size(), 1u);
    const DrawnText& lettering = link.Texts.back();
    EXPECT_EQ(lettering.Text, "Visit Website");
    // The text is centred on x = 62 of the picture: 13 characters of 6 pixels are 78 wide, so it
    // starts at 1 + 62 - 39 = 24.
    EXPECT_EQ(lettering.X, 1 + 62 - link.TextWidth("Visit Website") / 2);
    EXPECT_EQ(lettering.Y, 1 + 1);
    EXPECT_EQ(lettering.Ink, link.System().BtnShadow);
    EXPECT_EQ(lettering.Font, (FontSpec { "Arial", 7, false, true }));
}

TEST_F(ConfigScreen, ControlsNameTheirFontsAndTabStops)
{
    Open(0);
    for (form::Control* control : form->Controls()) {
        // Every control is expected to carry the form's font unless it is one of the two
        // exceptions below, so a new control with a font of its own has to be added here.
        FontSpec expected = form::kFormFont; // Arial 9, bold italic
        if (control == &form->ListBox1) expected = { "Arial", 9, false, false };
        if (control == &form->Label1) expected = { "Small Fonts", 6, false, false };
        EXPECT_EQ(control->Font, expected) << control->Name();
        // All number fields and buttons are tab stops, but of the three radio buttons only the
        // first, which is the checked one for preset 0.
        const bool tabStop = dynamic_cast<form::SpinEdit*>(control) || dynamic_cast<form::Button*>(control)
            || control == &form->CheckBox2 || control == &form->ListBox1 || control == &form->RadioButton1;
        EXPECT_EQ(control->TabStop(), tabStop) << control->Name();
    }
    EXPECT_EQ(form->savescreen.Edit1.Font, form::kFormFont);
}

// The label gets its text when a number changes. A preset equal to what the controls start with
// changes none of them, so no text is ever set.
TEST_F(ConfigScreen, OpeningOnTheControlsOwnStartValuesLeavesTheLabelEmpty)
{
    StoreUserPresets({ UserPreset("Tiny", 4, 16) });
    // The built-in presets take the indexes 0 to 17, so 18 is the first preset of the user.
    Open(18);
    EXPECT_EQ(Settings().BlobCount, 4);
    EXPECT_EQ(Settings().BlobRadius, 16);
    EXPECT_EQ(form->Label1.Caption(), "");
    EXPECT_TRUE(form->Button5.Enabled()); // a user preset
}

TEST_F(ConfigScreen, OpeningOnRandomShowsARandomEntryOfTheDisabledList)
{
    StoreUserPresets({ UserPreset("Mine", 20, 40) });
    std::set<int> shown;
    for (uint64_t seed = 0; seed < 200; ++seed) {
        // Seeding has to come before opening, because the entry is picked while the window opens.
        PrepareEngine(*engine, seed);
        Open(-1);
        const int index = form->ListBox1.ItemIndex();
        ASSERT_GE(index, 0);
        ASSERT_LT(index, 19);
        // The choice itself stays "random": the entry that was picked shows in the list and the
        // scene but does not replace the stored -1.
        EXPECT_EQ(presets.PresetIndex, -1);
        EXPECT_TRUE(form->CheckBox2.Checked());
        EXPECT_FALSE(form->ListBox1.Enabled());
        EXPECT_FALSE(form->Button5.Enabled());
        EXPECT_EQ(Settings().PresetName, form->ListBox1.Items()[size_t(index)]);
        shown.insert(index);
    }
    EXPECT_TRUE(shown.count(18)) << "the user preset is one of the choices";
    // 200 draws over 19 entries give about ten each when they are even, so this loose bound still
    // catches a pick that is stuck on part of the list.
    EXPECT_GT(shown.size(), 15u);
}

TEST_F(ConfigScreen, AStoredIndexPastTheEndShowsTheLastPresetWithoutSelection)
{
    Open(18); // no user presets: one past the end
    EXPECT_EQ(form->ListBox1.ItemIndex(), -1);
    // The index is pulled back to 17, the last built-in preset, while the list is left without a
    // selection; the two differ only in this case.
    EXPECT_EQ(presets.PresetIndex, 17);
    EXPECT_EQ(Settings().PresetName, "Bubblicious");
    EXPECT_TRUE(form->ListBox1.Enabled());
}

TEST_F(ConfigScreen, OpensOnSomethingSoundWhateverTheFileHolds)
{
    // Any negative choice counts as random; an entry that does not decode
    // shows the first built-in preset; values beyond the controls are limited.
    StoreUserPresets({ "no bar at all", "Bad|1x1", "Huge|" + std::string(92, '9') });
    Open(-5);
    EXPECT_EQ(presets.PresetIndex, -1);
    EXPECT_TRUE(form->CheckBox2.Checked());

    // The list keeps the broken entry selected although the scene shown is the one of preset 0, so
    // the user can still see and delete it.
    for (int index : { 18, 19 }) {
        Open(index);
        EXPECT_EQ(Settings().PresetName, "Cow") << index;
        EXPECT_EQ(form->ListBox1.ItemIndex(), index);
    }
    // An entry's name is the part before the bar; a text without a bar is listed whole.
    EXPECT_EQ(form->ListBox1.Items()[18], "no bar at all");
    EXPECT_EQ(form->ListBox1.Items()[19], "Bad");

    // This entry does decode: its fields consist of nines alone, so each number reads above its
    // range and is cut to the maximum.
    Open(20);
    EXPECT_EQ(Settings().PresetName, "Huge");
    EXPECT_EQ(Settings().ImageSize, 320);
    EXPECT_EQ(Settings().BlobCount, 128);
    EXPECT_EQ(Settings().BlobRadius, 128);
    EXPECT_EQ(Settings().ColourLevels, 8);
    EXPECT_EQ(form->SpinEdit4.Text(), "320");
}

TEST_F(ConfigScreen, TypedNumbersCountAtOnceAndAreLimitedWhenTheFocusLeaves)
{
    Open(0);
    // Each step gives the typed text and the size it counts as. Below the minimum, and for text
    // that is no number, that is 40; above the maximum it is 320.
    const struct {
        const char* text;
        int size;
    } typing[] = { { "", 40 }, { "2", 40 }, { "20", 40 }, { "200", 200 }, { "999", 320 }, { "abc", 40 } };
    for (const auto& step : typing) {
        form->SpinEdit4.UserSetText(step.text);
        EXPECT_EQ(Settings().ImageSize, step.size) << '"' << step.text << '"';
        EXPECT_EQ(engine->Frame.Width(), step.size);
        // The field itself is left alone while typing. Were "2" replaced by "40" at once, nobody
        // could go on to type "200".
        EXPECT_EQ(form->SpinEdit4.Text(), step.text);
    }
    // The last text typed was "abc", which counted as 40; only leaving the field writes that
    // number into it.
    form->SpinEdit4.UserLeave();
    EXPECT_EQ(form->SpinEdit4.Text(), "40");

    form->SpinEdit1.UserSetText("999");
    EXPECT_EQ(Settings().BlobCount, 128);
    EXPECT_EQ(form->SpinEdit1.Text(), "999");
    Settings().BlobCount = 5; // shows that the handler runs again on leaving
    form->SpinEdit1.UserLeave();
    EXPECT_EQ(form->SpinEdit1.Text(), "128");
    EXPECT_EQ(Settings().BlobCount, 128);
    // The radius is still the preset's 48, so this is 48 * 48 * 128 = 294912.
    EXPECT_EQ(form->Label1.Caption(), std::to_string(48 * 48 * 128) + " calculations per frame");

    // One step of the radius is 8, from 48 to 56, which makes 56 * 56 * 128 = 401408.
    form->SpinEdit2.UserStep(+1);
    EXPECT_EQ(Settings().BlobRadius, 56);
    EXPECT_EQ(form->Label1.Caption(), std::to_string(56 * 56 * 128) + " calculations per frame");
}

TEST_F(ConfigScreen, AnotherColourCountReachesTheVeryNextFrame)
{
    Open(1); // "Zebra": Flat, eight distinct palette entries
    // Moves away from the preset's single colour first, so that what follows is one typed change
    // from 4 to 5.
    form->SpinEdit3.SetValue(4);
    form->SpinEdit3.UserSetText("5");
    EXPECT_EQ(Settings().ColourLevels, 5);
    int visible = 0;
    for (const form::Panel& swatch : form->Swatches) visible += swatch.Visible();
    // Five levels use the palette entries 0 to 5, entry 0 included, hence six swatches.
    EXPECT_EQ(visible, 6);
    // The last band holds the highest level, which shows that the table was rebuilt by the edit
    // itself, before any frame was drawn.
    EXPECT_EQ(engine->BandTable[kBandTableSize - 1], 5);

    // Draws one frame with the new table; the frame is then checked pixel by pixel.
    form->Timer1.Tick();
    // This preset's eight entries all differ, so a pixel coloured from entry 6 or 7 cannot pass
    // for one of the six allowed colours.
    std::set<std::tuple<int, int, int>> palette;
    for (size_t i = 0; i <= 5; ++i)
        palette.insert({ Settings().PaletteRed[i], Settings().PaletteGreen[i], Settings().PaletteBlue[i] });
    for (int y = 0; y < engine->Frame.Height(); ++y)
        for (int x = 0; x < engine->Frame.Width(); ++x) {
            // The frame stores three bytes a pixel, blue first, while the set holds red, green,
            // blue.
            const uint8_t* pixel = engine->Frame.Row(y) + 3 * x;
            ASSERT_TRUE(palette.count({ pixel[2], pixel[1], pixel[0] })) << x << ", " << y;
        }
}

TEST_F(ConfigScreen, SoftAndGooUseAllEightColoursAndLockTheCount)
{
    Open(0);
    // A count other than 8, so that the 8 seen below can only come from the change of style.
    form->SpinEdit3.SetValue(3);
    form->RadioButton2.UserClick();
    EXPECT_EQ(Settings().ShadeMode, ShadeSoft);
    EXPECT_EQ(form->SpinEdit3.Text(), "8");
    EXPECT_FALSE(form->SpinEdit3.Enabled());
    EXPECT_EQ(Settings().ColourLevels, 8);
    for (const form::Panel& swatch : form->Swatches) EXPECT_TRUE(swatch.Visible());

    form->RadioButton3.UserClick();
    EXPECT_EQ(Settings().ShadeMode, ShadeGoo);
    form->SpinEdit3.UserSetText("2"); // refused while disabled
    EXPECT_EQ(form->SpinEdit3.Text(), "8");

    // Going back to Flat unlocks the count but does not bring the earlier 3 back.
    form->RadioButton1.UserClick();
    EXPECT_EQ(Settings().ShadeMode, ShadeFlat);
    EXPECT_TRUE(form->SpinEdit3.Enabled());
    EXPECT_EQ(form->SpinEdit3.Text(), "8");
}

TEST_F(ConfigScreen, TheSelectedStyleStaysSelectedWhenClickedAgainOrWithAnotherButton)
{
    Open(0);
    form->RadioButton2.UserClick();
    // A radio button is not a toggle: the second click must neither clear it nor leave the group
    // without a choice.
    form->RadioButton2.UserClick();
    form->RadioButton3.UserClick(form::MouseButton::Right);
    form->RadioButton1.UserClick(form::MouseButton::Middle);
    EXPECT_EQ(Settings().ShadeMode, ShadeSoft);
    EXPECT_FALSE(form->RadioButton1.Checked());
    EXPECT_TRUE(form->RadioButton2.Checked());
    EXPECT_FALSE(form->RadioButton3.Checked());
    // The count stays locked as Soft demands, so the ignored clicks did not run the handler of
    // Flat either.
    EXPECT_FALSE(form->SpinEdit3.Enabled());
}

TEST_F(ConfigScreen, OnlyALeftClickOpensTheColourDialogOrTheWebPage)
{
    Open(0);
    int dialogs = 0;
    host.ColourDialog = [&](Colour&) {
        ++dialogs;
        return false;
    };
    for (form::MouseButton other : { form::MouseButton::Middle, form::MouseButton::Right }) {
        for (form::Panel* panel : { &form->Panel(1), &form->Panel(2), &form->Panel10 }) {
            // Sends the press and the click, as a real mouse would, so that a handler on either of
            // them would be noticed.
            panel->UserMouseDown(other);
            panel->UserClick(other);
        }
        form->CheckBox2.UserClick(other);
        form->Button3.UserClick(other); // OK
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_TRUE(host.OpenedPages.empty());
    // A press of any button gives the link its pressed look.
    EXPECT_EQ(form->Panel10.BevelOuter(), form::Bevel::Lowered);
    EXPECT_FALSE(form->CheckBox2.Checked());
    EXPECT_EQ(host.Closes, 0);

    form->Panel(2).UserClick(form::MouseButton::Left);
    EXPECT_EQ(dialogs, 1);
    form->Panel10.UserClick(form::MouseButton::Left);
    // LinkTarget works out the page by the same rule as the window, so the check holds in builds
    // with and without a public page.
    EXPECT_EQ(host.OpenedPages, host.LinkTarget());
}

// The link opens the gallery installed with the program (or the build's
// public page); with neither there it opens nothing rather than a page that
// does not exist.
TEST_F(ConfigScreen, TheLinkOpensTheInstalledGalleryAndNothingWithoutOne)
{
    Open(0);
    host.InstalledPage = "file:///opt/mirvane/share/mirvane/web/index.html";
    form->Panel10.UserClick(form::MouseButton::Left);
    // A public page goes before the installed one; the test covers whichever of the two the build
    // has.
    const std::string expected = *kWebAddress ? kWebAddress : host.InstalledPage;
    EXPECT_EQ(host.OpenedPages, (std::vector<std::string> { expected }));
    // Forgets the first click's page, so that the list shows what the second click alone opened.
    host.OpenedPages.clear();
    host.InstalledPage.clear();
    form->Panel10.UserClick(form::MouseButton::Left);
    // The message after the last check calls front() only if that check fails, and then the list
    // has an element.
    if (*kWebAddress)
        EXPECT_EQ(host.OpenedPages, (std::vector<std::string> { kWebAddress }));
    else
        EXPECT_TRUE(host.OpenedPages.empty()) << host.OpenedPages.front();
}

TEST_F(ConfigScreen, ColourDialogChangesOneEntryOrNothingAndThePreviewResumes)
{
    Open(1);
    const SceneSettings before = Settings();
    // Starts as true, so the false expected below also proves that the dialog was reached.
    bool timerDuringDialog = true;
    Colour offered;
    host.ColourDialog = [&](Colour& colour) {
        timerDuringDialog = form->Timer1.Enabled();
        offered = colour;
        return false;
    };
    engine->BandTable[0] = 77; // survives unless the tables are rebuilt
    form->Panel(2).UserClick();
    EXPECT_FALSE(timerDuringDialog);
    // The panels count from 1 and the palette from 0, so Panel(2) offers entry 1.
    EXPECT_EQ(offered, (Colour { Settings().PaletteRed[1], Settings().PaletteGreen[1], Settings().PaletteBlue[1] }));
    // After a refusal neither the settings nor the tables are touched, which the marker 77 in the
    // band table shows.
    EXPECT_EQ(Settings(), before);
    EXPECT_EQ(engine->BandTable[0], 77);
    EXPECT_TRUE(form->Timer1.Enabled());

    host.ColourDialog = [](Colour& colour) {
        colour = { 10, 20, 30 };
        return true;
    };
    form->Panel(2).UserClick(); // with one colour level, Panel3 ... Panel9 are hidden
    // Built from the settings before the change, so the comparison also proves that no other field
    // or palette entry moved.
    SceneSettings expected = before;
    expected.PaletteRed[1] = 10;
    expected.PaletteGreen[1] = 20;
    expected.PaletteBlue[1] = 30;
    EXPECT_EQ(Settings(), expected);
    EXPECT_EQ(form->Panel(2).Color(), (Colour { 10, 20, 30 }));
    // A confirmed colour rebuilds the tables, which overwrites the marker.
    EXPECT_NE(engine->BandTable[0], 77);
    EXPECT_TRUE(form->Timer1.Enabled());
}

TEST_F(ConfigScreen, MouseMovesRestartThePreviewAndSettleTheLinksLook)
{
    Open(0);
    // A failed ASSERT in here leaves only the lambda, not the test, so the checks after the call
    // still run.
    const auto hover = [&] {
        form->MouseMoveAt(260, 368); // over the link
        ASSERT_EQ(form->Panel10.BorderWidth(), 0);
        ASSERT_EQ(form->Panel10.BevelOuter(), form::Bevel::Raised);
    };
    // Once is enough for the first list of points: none of them may change the link's look, so it
    // has to stay raised throughout.
    hover();
    // The list, Save, Random, Flat, Label1, both bevels, and the disabled
    // Delete, whose moves reach the bevel around it.
    for (auto [x, y] :
        { std::pair { 100, 300 }, { 30, 280 }, { 30, 335 }, { 40, 240 }, { 50, 152 }, { 17, 273 }, { 201, 331 }, { 30, 305 } }) {
        form->MouseMoveAt(x, y);
        EXPECT_EQ(form->Panel10.BevelOuter(), form::Bevel::Raised) << x << ", " << y;
    }
    // The background, SpinEdit4, Test, a swatch, and the list once Random
    // has disabled it.
    form->CheckBox2.UserClick();
    for (auto [x, y] : { std::pair { 450, 250 }, { 80, 60 }, { 250, 340 }, { 50, 215 }, { 100, 300 } }) {
        // Each of these points resets the link's look, so it has to be raised again before the
        // next one is tried.
        hover();
        form->MouseMoveAt(x, y);
        EXPECT_EQ(form->Panel10.BorderWidth(), 1) << x << ", " << y;
        EXPECT_EQ(form->Panel10.BevelOuter(), form::Bevel::None) << x << ", " << y;
    }
    // Switches Random off again, so that the list is enabled and takes its own mouse moves in the
    // steps below.
    form->CheckBox2.UserClick();

    form->Panel10.UserMouseDown(); // the mouse on the link's picture
    EXPECT_EQ(form->Panel10.BevelOuter(), form::Bevel::Lowered);
    form->Panel10.UserClick();
    EXPECT_EQ(host.OpenedPages, host.LinkTarget());
    // The click does not undo the pressed look; as the loop above shows, a move to the background
    // or to certain controls does.
    EXPECT_EQ(form->Panel10.BevelOuter(), form::Bevel::Lowered);

    form->Button1.UserClick(); // Test stops the preview
    EXPECT_FALSE(form->Timer1.Enabled());
    // The enabled list keeps the move to itself, so the form does not hear of it and the preview
    // stays stopped.
    form->MouseMoveAt(100, 300); // the list: no handler
    EXPECT_FALSE(form->Timer1.Enabled());
    form->MouseMoveAt(450, 250);
    EXPECT_TRUE(form->Timer1.Enabled());
    // Stopped by hand once more, to show that a move over the link restarts the preview just as
    // one over the background does.
    form->Timer1.SetEnabled(false);
    form->MouseMoveAt(260, 368);
    EXPECT_TRUE(form->Timer1.Enabled());
}

// Iconified, the window draws nothing and the desktop's timer stops; back, the
// preview goes on from the frame where it stopped. A preview that a test run
// stopped is not restarted by the window coming back.
TEST_F(ConfigScreen, AnIconifiedWindowStopsThePreviewUntilItComesBack)
{
    Open(0);
    form->WindowShown(false);
    EXPECT_FALSE(form->Timer1.Enabled());
    EXPECT_EQ(host.RunningInterval(), 0);
    // A copy of the blobs, to compare with; they move with each frame, so equal blobs mean that no
    // frame was made.
    const BlobArray stopped = engine->Blobs;
    // Fires the timer by hand although it is off: even then nothing may be drawn.
    form->Timer1.Tick();
    EXPECT_EQ(engine->Blobs, stopped);

    form->WindowShown(true);
    EXPECT_TRUE(form->Timer1.Enabled());
    EXPECT_EQ(host.RunningInterval(), kFrameIntervalMs);
    form->Timer1.Tick();
    EXPECT_NE(engine->Blobs, stopped);

    form->Button1.UserClick(); // Test
    ASSERT_FALSE(form->Timer1.Enabled());
    form->WindowShown(false);
    form->WindowShown(true);
    // Hiding may only note a preview that was running at that moment. If showing the window simply
    // switched the timer on, this would fail.
    EXPECT_FALSE(form->Timer1.Enabled());
}

// Each number's control, change handler and preset text take one range.
TEST_F(ConfigScreen, EachNumberControlLimitsItsSettingToItsFieldsRange)
{
    // Each control is given as a pointer to a member of the form, because the loop opens the
    // window anew and has to find the control in the current form.
    const std::pair<form::SpinEdit Tconfigscreen::*, const NumberField*> numbers[] = {
        { &Tconfigscreen::SpinEdit4, &kImageSizeField },
        { &Tconfigscreen::SpinEdit1, &kBlobCountField },
        { &Tconfigscreen::SpinEdit2, &kBlobRadiusField },
        { &Tconfigscreen::SpinEdit3, &kColourLevelsField },
    };
    for (const auto& [member, field] : numbers) {
        Open(0); // Flat: the colour count can be edited
        form::SpinEdit& spin = (*form).*member;
        // The setting is limited at once while the text keeps the typed number: for the image
        // size, typing 370 sets 320.
        spin.UserSetText(std::to_string(field->Maximum + 50));
        EXPECT_EQ(Settings().*field->Member, field->Maximum) << spin.Name();
        spin.UserSetText(std::to_string(field->Minimum - 1));
        EXPECT_EQ(Settings().*field->Member, field->Minimum) << spin.Name();
        // The text still shows one below the minimum, and the step starts from there and not from
        // the limited setting.
        spin.UserStep(1); // from the typed number, by the field's step
        EXPECT_EQ(spin.Text(), std::to_string(field->Minimum - 1 + field->Increment)) << spin.Name();
        spin.UserSetText(std::to_string(field->Maximum));
        // A step up at the maximum stays there; the step down then starts from it, for the radius
        // from 128 to 120.
        spin.UserStep(1);
        EXPECT_EQ(spin.Text(), std::to_string(field->Maximum)) << spin.Name();
        spin.UserStep(-1);
        EXPECT_EQ(spin.Text(), std::to_string(field->Maximum - field->Increment)) << spin.Name();
        EXPECT_EQ(Settings().*field->Member, field->Maximum - field->Increment) << spin.Name();

        // A stored preset beyond the range opens limited to it; the preset
        // text holds the value at the field's place.
        SceneSettings wide = Settings();
        // Set directly in the settings, past the control's limit, to get a preset text with a
        // number that the window could not have produced.
        wide.*field->Member = field->Maximum + 1;
        const std::string text = EncodePreset("Wide", wide);
        // "Wide|" takes 5 characters and TextFirst counts from 1, so a field with TextFirst 1
        // starts at position 5, right after the bar. The number is padded with zeros and not
        // limited when encoded.
        EXPECT_EQ(text.substr(5 + size_t(field->TextFirst) - 1, size_t(field->TextWidth)),
            PadNumber(field->Maximum + 1, field->TextWidth, '0'));
        StoreUserPresets({ text });
        // Limiting happens on reading: the same text comes back as the maximum.
        Open(18);
        EXPECT_EQ(Settings().*field->Member, field->Maximum);
    }
}

TEST_F(ConfigScreen, TestAndOkStoreTheChoiceCancelStoresNothing)
{
    StoreUserPresets({ UserPreset("Mine", 20, 40) });
    Open(3);
    // Storing the preset filled the file, so it is emptied here; whatever is found in it later was
    // written by the button just clicked.
    host.Settings.Values.clear();

    form->UserEvent([&] { form->Button2.UserClick(); }); // Cancel
    EXPECT_EQ(host.Closes, 1);
    EXPECT_TRUE(host.Settings.Values.empty());

    ASSERT_FALSE(TestRun);
    form->UserEvent([&] { form->Button1.UserClick(); }); // Test
    EXPECT_EQ(host.TestSaverShows, 1);
    // The fake host notes the flag when the saver is shown and then clears it, so the flag itself
    // could no longer be checked here.
    EXPECT_TRUE(host.TestRunWhenShown);
    // The choice is a built-in preset, yet the user's list is written along with it: its length,
    // then one text for each entry.
    EXPECT_EQ(host.Settings.Values["preset"], "3");
    EXPECT_EQ(host.Settings.Values["preset_num"], "1");
    EXPECT_EQ(host.Settings.Values["preset_0"], UserPreset("Mine", 20, 40));

    host.Settings.Values.clear();
    form->UserEvent([&] { form->Button3.UserClick(); }); // OK
    // Cancel closed the window the first time and OK the second; Test does not close it.
    EXPECT_EQ(host.Closes, 2);
    EXPECT_EQ(host.Settings.Values["preset"], "3");
    EXPECT_TRUE(host.Messages.empty());
}

TEST_F(ConfigScreen, AFailedSaveIsShownAndNothingElseHappens)
{
    StoreUserPresets({ UserPreset("Mine", 20, 40) });
    Open(18);
    // From here on each write throws before it stores anything.
    host.Settings.FailWrites = true;
    for (form::Button* button : { &form->Button1, &form->Button3 }) {
        form->UserEvent([&] { button->UserClick(); });
        // Test stops the preview when it succeeds; after a failed save the preview has to go on.
        EXPECT_TRUE(form->Timer1.Enabled()) << button->Caption;
    }
    // One message for each of the two buttons.
    EXPECT_EQ(host.Messages, (std::vector<std::string> { "Unable to write to control.ini", "Unable to write to control.ini" }));
    EXPECT_EQ(host.TestSaverShows, 0);
    EXPECT_FALSE(TestRun); // no test run without its saver
    EXPECT_EQ(host.Closes, 0);
    // The user's preset and the selection survive in the window, so that the next try can store
    // them.
    EXPECT_EQ(form->ListBox1.Count(), 19);
    EXPECT_EQ(presets.Count(), 19);
    EXPECT_EQ(presets.PresetIndex, 18);

    host.Settings.FailWrites = false; // the user frees the disk and tries again
    form->UserEvent([&] { form->Button3.UserClick(); });
    EXPECT_EQ(host.Closes, 1);
    EXPECT_EQ(host.Settings.Values["preset"], "18");
}

// A settings file that exists but cannot be read: the window says so when it
// opens (on the built-in presets), and OK says so again instead of writing
// a short list over the user's presets; the window stays open.
TEST_F(ConfigScreen, AnUnreadableSettingsFileIsNamedOnOpeningAndOnOkAndKept)
{
    namespace fs = std::filesystem;
    // The name is made from the test run's seed and may come up again in a later run, which is why
    // each case starts by removing the folder.
    const fs::path folder
        = fs::temp_directory_path() / ("mv-unreadable-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
    const fs::path path = folder / "control.ini";
    // One user preset, and it is the chosen one: a save made from the built-in list alone would
    // lose it and change this text.
    const std::string kept = "[Mirvane]\npreset=18\npreset_num=1\npreset_0=" + UserPreset("Mine", 20, 40) + "\n";
    struct Case {
        const char* what;
        bool asFolder;
    };
    // A folder in the file's place cannot be read as a file on either kind of system; the case
    // with file permissions is added only where these exist.
    std::vector<Case> cases { { "a folder", true } };
#ifndef _WIN32
    cases.push_back({ "mode 000", false });
#endif
    for (const Case& c : cases) {
        fs::remove_all(folder);
        // In the folder case control.ini is itself a directory, and not an empty one, so what it
        // holds can be checked afterwards.
        fs::create_directories(c.asFolder ? path / "inside" : folder);
        if (!c.asFolder) {
            std::ofstream(path) << kept;
            fs::permissions(path, fs::perms::none);
        }
        // The host is shared by the cases, so its counters start anew for each.
        host.Messages.clear();
        host.Closes = 0;
        // From now on the host opens this file on disk instead of the settings in memory.
        host.SettingsPath = path;
        {
#ifndef _WIN32
            // Root can read a file whatever its mode, so the second case needs ordinary rights.
            // They are needed only for the opening and the OK click, hence the block.
            AsOrdinaryUser user;
#endif
            Open(18);
            ASSERT_EQ(host.Messages.size(), 1u) << c.what;
            EXPECT_NE(host.Messages[0].find("control.ini exists, but"), std::string::npos) << host.Messages[0];
            // The window is usable all the same, but with the built-in presets alone; this is the
            // short list that must not be saved.
            EXPECT_EQ(form->ListBox1.Count(), BuiltInPresetCount) << c.what;
            form->UserEvent([&] { form->Button3.UserClick(); }); // OK
        }
        // One message from opening and one from OK, with the same text.
        EXPECT_EQ(host.Messages.size(), 2u) << c.what;
        EXPECT_EQ(host.Messages.back(), host.Messages.front()) << c.what;
        EXPECT_EQ(host.Closes, 0) << c.what;
        if (c.asFolder) {
            EXPECT_TRUE(fs::is_directory(path / "inside")) << c.what;
        } else {
            // Gives the read right back, since the test itself could not open the file otherwise;
            // the contents must equal what was written at the start.
            fs::permissions(path, fs::perms::owner_read);
            std::ifstream in(path);
            std::stringstream text;
            text << in.rdbuf();
            EXPECT_EQ(text.str(), kept) << c.what;
        }
    }
    fs::remove_all(folder);
}

} // namespace
} // namespace mv::test
