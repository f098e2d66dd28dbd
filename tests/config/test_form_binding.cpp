// The binding between the form and a host's widgets, driven by a recording
// driver: what widgets are made in what order, what reaches them when a
// control changes, and one table of raw inputs (buttons, keys, the windows'
// own events) with what each must do. Every host forwards its raw events to
// the same binding, so this table holds them all to the same rules.
#include "config/form_binding.h"
#include "tests/config/window_fixture.h"

#include <sstream>

namespace mv::test {
namespace {

// Keeps two records. Made, indexed by widget id, holds the latest setup and place of each widget.
// Calls lists every other request in the order it came, as one line of text. Creation goes to Made
// alone, so a widget's first state is read there and its later changes in Calls.
class RecordingDriver : public FormDriver {
public:
    std::vector<WidgetSetup> Made;
    // One entry per request, the widget's name and then what was asked, such as "SpinEdit1 text
    // 20". Tests compare the whole list, so order and repeats count.
    std::vector<std::string> Calls;
    int Beeps = 0;
    // Runs on every text the driver shows, as a toolkit that reports its
    // own changes as the user's (an edit control's change notice) would.
    std::function<void(WidgetId, const std::string&)> EchoText;

    void CreateWidget(WidgetId id, const WidgetSetup& setup) override
    {
        // The id is the index, so the vector grows to id + 1 and never shrinks here. Its size is
        // therefore the highest id made plus one, which the order test compares with its table.
        if (Made.size() <= size_t(id)) Made.resize(size_t(id) + 1);
        Made[size_t(id)] = setup;
    }
    void PlaceWidget(WidgetId id, const WidgetPlace& place) override
    {
        // Writes into an existing entry without growing the vector, so a widget must have been
        // created before it is placed. Keeping the new place here lets a test read the geometry
        // after a change of scale.
        Made[size_t(id)].Place = place;
        Note(id, "place");
    }
    void ShowWidget(WidgetId id, bool visible) override { Note(id, visible ? "show" : "hide"); }
    void EnableWidget(WidgetId id, bool enabled) override { Note(id, enabled ? "enable" : "disable"); }
    void SetWidgetText(WidgetId id, const std::string& text) override
    {
        // Logged before the echo runs, so that anything the echo sets off appears after the text
        // that caused it.
        Note(id, "text " + text);
        if (EchoText) EchoText(id, text);
    }
    void SetWidgetChecked(WidgetId id, bool checked, bool tabStop) override
    {
        // Both flags go into one entry: "checked tab" for a chosen style that is also the tab
        // stop, plain "clear" for one that is neither.
        Note(id, std::string(checked ? "checked" : "clear") + (tabStop ? " tab" : ""));
    }
    void SetWidgetItems(WidgetId id, const std::vector<std::string>& items) override
    {
        Note(id, "items " + std::to_string(items.size()));
    }
    void SelectWidgetItem(WidgetId id, int index) override { Note(id, "select " + std::to_string(index)); }
    void InvalidateWidget(WidgetId id) override { Note(id, "invalidate"); }
    void Beep() override { ++Beeps; }

    // Turns an id into the name used in Calls. While it is empty the number itself is logged, so
    // the driver also works before a fixture has set it.
    std::function<std::string(WidgetId)> NameOf;

private:
    void Note(WidgetId id, const std::string& what) { Calls.push_back((NameOf ? NameOf(id) : std::to_string(id)) + " " + what); }
};

// The binding holds on to the driver, so the driver is declared first: members are destroyed in
// reverse order, and the binding goes before the driver it talks to. The form, host, engine and
// presets come from the base fixture.
struct FormBindingTest : ConfigWindowTest {
    RecordingDriver driver;
    std::unique_ptr<FormBinding> binding;
    // Counted by the host callback that the raw input test installs; that test sets it back to 0
    // for each row.
    int colourDialogs = 0;

    // The window as a host opens it: made, its widgets made, then shown.
    void OpenBound(int presetIndex, DisplayScale scale = {})
    {
        // The index has to be in the settings before the form is constructed and FormCreate runs,
        // so that the window opens on that preset.
        host.Settings.Values["preset"] = std::to_string(presetIndex);
        form = std::make_unique<Tconfigscreen>(host, host, *engine, presets);
        form->FormCreate();
        binding = std::make_unique<FormBinding>(*form, driver);
        // The lambda looks through the binding member each time it is called, so it names the
        // widgets of whichever binding is current, not of the one that was there when it was set.
        driver.NameOf = [this](WidgetId id) {
            const form::Control& control = binding->ControlOf(id);
            // Label1, Button1 and Button2 exist in both windows. The prefix keeps them apart in
            // Calls, as in "dialog.Edit1 text x" against "SpinEdit1 text 20".
            return (IsDialogControl(control) ? "dialog." : "") + control.Name();
        };
        // The driver outlives each opening, and tests open the window many times in a loop.
        // Without this, entries, beeps and the echo of the previous round would leak into the
        // next.
        driver.Made.clear();
        driver.Beeps = 0;
        driver.EchoText = nullptr;
        // Widgets are made first and only then is the window reported open. Calls is emptied last,
        // so a test sees just what its own actions cause, while Made still holds the state the
        // widgets were made in.
        binding->CreateWidgets(scale);
        binding->Opened();
        driver.Calls.clear();
    }
    bool IsDialogControl(const form::Control& control) const
    {
        // Compares addresses, since names cannot tell the two windows' controls apart. A control
        // added to the dialog has to be added here too, or its entries lose their prefix.
        const Tsavescreen& dialog = form->savescreen;
        return &control == &dialog.Label1 || &control == &dialog.Edit1 || &control == &dialog.Button1
            || &control == &dialog.Button2;
    }
    // Finds the widget by the control's address, trying ids from 0 up. A control with no widget,
    // such as Bevel1, records a failure and gives -1. ADD_FAILURE is used because a fatal
    // assertion is allowed only in a function that returns void.
    WidgetId Id(const form::Control& control) const
    {
        for (WidgetId id = 0; id < binding->WidgetCount(); ++id)
            if (&binding->ControlOf(id) == &control) return id;
        ADD_FAILURE() << "no widget for " << control.Name();
        return -1;
    }
};

TEST_F(FormBindingTest, WidgetsAreMadeInTheOrderOfTheTabKeyWithTheirKindWindowAndState)
{
    OpenBound(0);
    struct Expected {
        const char* Name;
        WidgetKind Kind;
        FormWindow Window;
    };
    // The row number is the expected id: SpinEdit4 is 0, and the dialog's Label1 is 25, after the
    // 25 widgets of the main window. Label1, Button1 and Button2 each appear twice, and only the
    // Window column tells which is meant.
    const Expected expected[] = {
        { "SpinEdit4", WidgetKind::SpinEdit, FormWindow::Config },
        { "SpinEdit1", WidgetKind::SpinEdit, FormWindow::Config },
        { "SpinEdit2", WidgetKind::SpinEdit, FormWindow::Config },
        { "SpinEdit3", WidgetKind::SpinEdit, FormWindow::Config },
        { "Panel1", WidgetKind::Panel, FormWindow::Config },
        { "Panel2", WidgetKind::Panel, FormWindow::Config },
        { "Panel3", WidgetKind::Panel, FormWindow::Config },
        { "Panel4", WidgetKind::Panel, FormWindow::Config },
        { "Panel5", WidgetKind::Panel, FormWindow::Config },
        { "Panel6", WidgetKind::Panel, FormWindow::Config },
        { "Panel7", WidgetKind::Panel, FormWindow::Config },
        { "Panel8", WidgetKind::Panel, FormWindow::Config },
        { "Panel9", WidgetKind::Panel, FormWindow::Config },
        { "Button4", WidgetKind::Button, FormWindow::Config },
        { "Button5", WidgetKind::Button, FormWindow::Config },
        { "CheckBox2", WidgetKind::CheckBox, FormWindow::Config },
        { "ListBox1", WidgetKind::ListBox, FormWindow::Config },
        { "Button1", WidgetKind::Button, FormWindow::Config },
        { "Button2", WidgetKind::Button, FormWindow::Config },
        { "Button3", WidgetKind::Button, FormWindow::Config },
        { "Panel10", WidgetKind::Panel, FormWindow::Config },
        { "RadioButton1", WidgetKind::RadioButton, FormWindow::Config },
        { "RadioButton2", WidgetKind::RadioButton, FormWindow::Config },
        { "RadioButton3", WidgetKind::RadioButton, FormWindow::Config },
        { "Label1", WidgetKind::Label, FormWindow::Config },
        { "Label1", WidgetKind::Label, FormWindow::SaveDialog },
        { "Edit1", WidgetKind::Edit, FormWindow::SaveDialog },
        { "Button1", WidgetKind::Button, FormWindow::SaveDialog },
        { "Button2", WidgetKind::Button, FormWindow::SaveDialog },
    };
    // Fatal on purpose: the loop below indexes Made by the table's length, which would run past
    // the end if fewer widgets had been made.
    ASSERT_EQ(driver.Made.size(), std::size(expected));
    for (size_t id = 0; id < std::size(expected); ++id) {
        EXPECT_EQ(binding->ControlOf(WidgetId(id)).Name(), expected[id].Name) << id;
        EXPECT_EQ(driver.Made[id].Kind, expected[id].Kind) << id;
        EXPECT_EQ(driver.Made[id].Window, expected[id].Window) << id;
    }
    // The state they are made in: captions, the chosen style, the disabled
    // Delete, the dialog's default button.
    const WidgetSetup& flat = driver.Made[size_t(Id(form->RadioButton1))];
    EXPECT_EQ(flat.Text, "Flat");
    EXPECT_TRUE(flat.Checked);
    EXPECT_TRUE(flat.TabStop);
    // Only the chosen style of the group is a tab stop, so the Tab key enters the group at the
    // current choice.
    EXPECT_FALSE(driver.Made[size_t(Id(form->RadioButton2))].TabStop);
    EXPECT_FALSE(driver.Made[size_t(Id(form->Button5))].Enabled);
    EXPECT_EQ(driver.Made[size_t(Id(form->savescreen.Button1))].Text, "OK");
    // Checked for every widget and not just for OK, so a second default button would fail as well.
    for (size_t id = 0; id < driver.Made.size(); ++id)
        EXPECT_EQ(driver.Made[id].DefaultButton, WidgetId(id) == Id(form->savescreen.Button1)) << id;
}

TEST_F(FormBindingTest, PlacesArrowWidthRowHeightAndFontsFollowTheScale)
{
    struct Case {
        int Dpi;
        DeviceRect SpinField;
        // The arrows take their width out of the control's own. At 144 dpi the 48 wide control
        // becomes 72; the arrows round from 22.5 to 23, the field keeps 72 - 23 = 49, and the
        // arrows start at 108 + 49 = 157. The two parts therefore meet without a gap or overlap at
        // each scale.
        DeviceRect SpinArrows;
        int RowHeight;
    };
    // SpinEdit4 lies at (72, 48), 48 x 23; the arrows are 15 wide, rows 15 high.
    const Case cases[] = {
        { 96, { 72, 48, 33, 23 }, { 105, 48, 15, 23 }, 15 },
        { 144, { 108, 72, 49, 35 }, { 157, 72, 23, 35 }, 23 }, // 22.5 rounds up
        { 192, { 144, 96, 66, 46 }, { 210, 96, 30, 46 }, 30 },
    };
    for (const Case& c : cases) {
        OpenBound(0, DisplayScale(c.Dpi));
        const WidgetPlace& spin = driver.Made[size_t(Id(form->SpinEdit4))].Place;
        EXPECT_EQ(spin.Field, c.SpinField) << c.Dpi;
        EXPECT_EQ(spin.Arrows, c.SpinArrows) << c.Dpi;
        EXPECT_EQ(spin.Font.Dpi, c.Dpi);
        EXPECT_EQ(driver.Made[size_t(Id(form->ListBox1))].Place.RowHeight, c.RowHeight) << c.Dpi;
        EXPECT_EQ(driver.Made[size_t(Id(form->Label1))].Place.Font.Name, "Small Fonts");
    }
    // Moved to another display: every widget is placed again at its scale.
    binding->ChangeScale(DisplayScale(96));
    // The last round of the loop left the window at 192 dpi, so this shows the arrows going back
    // from 30 wide to 15. The expected rectangle is the one in the 96 dpi row.
    EXPECT_EQ(driver.Made[size_t(Id(form->SpinEdit4))].Place.Arrows, (DeviceRect { 105, 48, 15, 23 }));
    // OpenBound emptied Calls, so everything in it comes from ChangeScale. One entry per widget
    // means that none is skipped and none is placed twice.
    EXPECT_EQ(driver.Calls.size(), size_t(binding->WidgetCount()));

    // Half of what is left over on each axis: (1280 - 532) / 2 = 374 and (1024 - 402) / 2 = 311.
    // On a screen smaller than the window the result goes negative and is not limited to 0: (500 -
    // 532) / 2 = -16.
    EXPECT_EQ(CentredOnScreen(1280, 1024, 532, 402), (DevicePoint { 374, 311 }));
    EXPECT_EQ(CentredOnScreen(500, 300, 532, 402), (DevicePoint { -16, -51 }));
}

TEST_F(FormBindingTest, EachChangeOfAControlReachesItsWidgetOnly)
{
    OpenBound(0);
    struct Case {
        const char* What;
        // Acts on the form's controls directly, as the program's own code would, and not through
        // the binding's input methods.
        std::function<void(Tconfigscreen&)> Change;
        // The complete list in exact order, so a call to an unrelated widget fails the row. An
        // empty list means that the change must reach no widget at all.
        std::vector<std::string> Calls;
    };
    const Case cases[] = {
        { "a spin edit's text", [](Tconfigscreen& f) { f.SpinEdit1.SetValue(20); },
            { "SpinEdit1 text 20", "Label1 text 46080 calculations per frame" } },
        { "a style", [](Tconfigscreen& f) { f.RadioButton2.Select(); },
            // The swatches narrow (width, then place) before the new ones show.
            { "RadioButton1 clear", "RadioButton2 checked tab", "SpinEdit3 disable", "SpinEdit3 text 8", "Panel1 place",
                "Panel2 place", "Panel3 place", "Panel4 place", "Panel5 place", "Panel6 place", "Panel7 place", "Panel8 place",
                "Panel9 place", "Panel2 place", "Panel3 place", "Panel4 place", "Panel5 place", "Panel6 place", "Panel7 place",
                "Panel8 place", "Panel9 place", "Panel9 show", "Panel8 show", "Panel7 show", "Panel6 show", "Panel5 show",
                "Panel4 show", "Panel3 show" } },
        { "the list's entries", [](Tconfigscreen& f) { f.ListBox1.AddItem("New"); },
            { "ListBox1 items 19", "ListBox1 select 0" } },
        { "the list's choice", [](Tconfigscreen& f) { f.ListBox1.SetItemIndex(3); }, { "ListBox1 select 3" } },
        { "a swatch's colour",
            [](Tconfigscreen& f) {
                // Panel(1) is the control named Panel1, so the swatches are counted from 1.
                f.Panel(1).SetColor({ 1, 2, 3 });
            },
            { "Panel1 invalidate" } },
        { "the link's look", [](Tconfigscreen& f) { f.Panel10.SetBevelOuter(form::Bevel::Lowered); }, { "Panel10 invalidate" } },
        { "the dialog's name", [](Tconfigscreen& f) { f.savescreen.Edit1.SetText("x"); }, { "dialog.Edit1 text x" } },
        { "a control without a widget", [](Tconfigscreen& f) { f.Bevel1.SetVisible(false); }, {} },
    };
    for (const Case& c : cases) {
        // Only the log is emptied between rows; the window is not opened again. Each row starts
        // from what the earlier ones left, such as the second style being chosen, so moving or
        // inserting a row can change the calls expected of those after it.
        driver.Calls.clear();
        c.Change(*form);
        EXPECT_EQ(driver.Calls, c.Calls) << c.What;
    }
}

// One table of raw inputs, as any host forwards them, and what each does.
TEST_F(FormBindingTest, RawInputsMeanTheSameWhateverTheHost)
{
    using form::MouseButton;
    // Enter carries the character '\r' besides its key code, while the arrows and Esc carry none.
    const KeyStroke up { KeyCode::Up }, down { KeyCode::Down }, enter { KeyCode::Enter, U'\r' }, escape { KeyCode::Escape };
    const auto typed = [](char32_t c, bool ctrl = false, bool alt = false) { return KeyStroke { KeyCode::Other, c, ctrl, alt }; };
    // A row gives either an input that answers nothing (a press, a move, a
    // choice) or keys, which answer whether the binding took them: the host
    // passes on to its widget what the binding did not take.
    struct Case {
        const char* What;
        // The empty default lets a row leave this out. Each row sets either this or Keys, and the
        // loop at the end picks Keys when it is set, otherwise calls this one.
        std::function<void(FormBindingTest&)> Input {};
        std::function<bool(FormBindingTest&)> Keys {};
        // Compared only for rows with Keys. It is true also for a key that is refused, since
        // taking the key is what keeps the host from passing it to the widget.
        bool Taken = false;
        std::function<void(FormBindingTest&)> Check;
    };
    const Case cases[] = {
        { .What = "a right press on the link gives it its pressed look, and opens nothing",
            .Input =
                [](FormBindingTest& t) {
                    t.binding->Press(t.Id(t.form->Panel10), MouseButton::Right);
                    // The last argument tells whether the pointer is over the widget at the
                    // release. It is true here, so only the button keeps the page from opening.
                    t.binding->Release(t.Id(t.form->Panel10), MouseButton::Right, true);
                },
            .Check =
                [](FormBindingTest& t) {
                    EXPECT_EQ(t.form->Panel10.BevelOuter(), form::Bevel::Lowered);
                    EXPECT_TRUE(t.host.OpenedPages.empty());
                } },
        { .What = "a middle press on the link too",
            .Input = [](FormBindingTest& t) { t.binding->Press(t.Id(t.form->Panel10), MouseButton::Middle); },
            .Check = [](FormBindingTest& t) { EXPECT_EQ(t.form->Panel10.BevelOuter(), form::Bevel::Lowered); } },
        { .What = "a left release outside the link opens nothing",
            .Input =
                [](FormBindingTest& t) {
                    t.binding->Press(t.Id(t.form->Panel10), MouseButton::Left);
                    // The pointer has left the link. The next row gives the same release with
                    // true, without even a press before it, and the page opens: the release alone
                    // decides.
                    t.binding->Release(t.Id(t.form->Panel10), MouseButton::Left, false);
                },
            .Check = [](FormBindingTest& t) { EXPECT_TRUE(t.host.OpenedPages.empty()); } },
        { .What = "a left release over the link opens the web page",
            .Input = [](FormBindingTest& t) { t.binding->Release(t.Id(t.form->Panel10), MouseButton::Left, true); },
            .Check = [](FormBindingTest& t) { EXPECT_EQ(t.host.OpenedPages, t.host.LinkTarget()); } },
        { .What = "right and middle clicks on a swatch, OK and a style do nothing",
            .Input =
                [](FormBindingTest& t) {
                    // Eight releases in all, two buttons on four controls, each over its widget,
                    // where a left one would have acted.
                    for (MouseButton b : { MouseButton::Right, MouseButton::Middle })
                        for (const form::Control* c : std::initializer_list<const form::Control*> {
                                 &t.form->Panel(2), &t.form->Button3, &t.form->RadioButton3, &t.form->CheckBox2 })
                            t.binding->Release(t.Id(*c), b, true);
                },
            .Check =
                [](FormBindingTest& t) {
                    // One check for each control clicked: the swatch opens no dialog, OK closes
                    // nothing, the first style stays chosen, and the check box stays clear.
                    EXPECT_EQ(t.colourDialogs, 0);
                    EXPECT_EQ(t.host.Closes, 0);
                    EXPECT_TRUE(t.form->RadioButton1.Checked());
                    EXPECT_FALSE(t.form->CheckBox2.Checked());
                } },
        { .What = "a left click on a swatch opens the colour dialog",
            .Input = [](FormBindingTest& t) { t.binding->Release(t.Id(t.form->Panel(2)), MouseButton::Left, true); },
            .Check = [](FormBindingTest& t) { EXPECT_EQ(t.colourDialogs, 1); } },
        { .What = "a left click on a style chooses it",
            .Input = [](FormBindingTest& t) { t.binding->Release(t.Id(t.form->RadioButton3), MouseButton::Left, true); },
            .Check = [](FormBindingTest& t) { EXPECT_EQ(t.Settings().ShadeMode, ShadeGoo); } },
        { .What = "the up and down keys step a spin edit",
            .Keys =
                [&](FormBindingTest& t) {
                    const WidgetId s = t.Id(t.form->SpinEdit2);
                    // Joined with &&, so all three keys must be taken for the row to pass. Two
                    // steps up and one down leave the value one step above where it began.
                    return t.binding->Key(s, up) && t.binding->Key(s, up) && t.binding->Key(s, down);
                },
            .Taken = true,
            .Check =
                [](FormBindingTest& t) {
                    EXPECT_EQ(t.form->SpinEdit2.Text(), "56");
                    EXPECT_EQ(t.Settings().BlobRadius, 56);
                } },
        { .What = "the spin arrows step by the increment",
            .Input = [](FormBindingTest& t) { t.binding->Arrow(t.Id(t.form->SpinEdit4), 1); },
            .Check = [](FormBindingTest& t) { EXPECT_EQ(t.form->SpinEdit4.Text(), "208"); } },
        { .What = "a letter in a spin edit is refused with a beep",
            .Keys = [&](FormBindingTest& t) { return t.binding->Key(t.Id(t.form->SpinEdit1), typed(U'x')); },
            .Taken = true,
            .Check =
                [](FormBindingTest& t) {
                    // The beep and the unchanged "16" belong together: the key is taken, so the x
                    // never reaches the field.
                    EXPECT_EQ(t.driver.Beeps, 1);
                    EXPECT_EQ(t.form->SpinEdit1.Text(), "16");
                } },
        { .What = "Enter in a spin edit is refused with a beep",
            .Keys = [&](FormBindingTest& t) { return t.binding->Key(t.Id(t.form->SpinEdit1), enter); },
            .Taken = true,
            .Check = [](FormBindingTest& t) { EXPECT_EQ(t.driver.Beeps, 1); } },
        { .What = "a digit and Ctrl+C go to the spin edit's field",
            .Keys =
                [&](FormBindingTest& t) {
                    const WidgetId s = t.Id(t.form->SpinEdit1);
                    // Joined with ||, so the row passes only if none of the three is taken. The
                    // last is the control character 3, which is what Ctrl+C gives in ASCII, here
                    // without the Ctrl flag.
                    return t.binding->Key(s, typed(U'5')) || t.binding->Key(s, typed(U'c', true)) || t.binding->Key(s, typed(3));
                },
            .Taken = false,
            .Check = [](FormBindingTest& t) { EXPECT_EQ(t.driver.Beeps, 0); } },
        { .What = "typing in a spin edit changes the setting, leaving it limits the number",
            .Input =
                [](FormBindingTest& t) {
                    const WidgetId s = t.Id(t.form->SpinEdit4);
                    t.binding->Text(s, "999");
                    // Must follow the typing, since the limit is applied on leaving the field: 999
                    // becomes 320, in the text and in the setting alike.
                    t.binding->FocusLost(s);
                },
            .Check =
                [](FormBindingTest& t) {
                    EXPECT_EQ(t.form->SpinEdit4.Text(), "320");
                    EXPECT_EQ(t.Settings().ImageSize, 320);
                } },
        { .What = "Ctrl+C in the list copies the chosen preset",
            .Keys = [&](FormBindingTest& t) { return t.binding->Key(t.Id(t.form->ListBox1), typed(U'C', true)); },
            .Taken = true,
            .Check =
                [](FormBindingTest& t) {
                    // Fatal, so that an empty clipboard ends the check here and is not
                    // dereferenced on the next line.
                    ASSERT_TRUE(t.host.Clipboard);
                    EXPECT_EQ(*t.host.Clipboard, std::string(BuiltInPresets[0]));
                } },
        { .What = "Ctrl+V in the list adds the clipboard's preset",
            .Keys =
                [&](FormBindingTest& t) {
                    // Filled inside the row because the loop empties the clipboard just before
                    // calling it. The small v here and the capital C in the copying row show that
                    // the shortcuts work in either case.
                    t.host.Clipboard = UserPreset("Pasted", 20, 40);
                    return t.binding->Key(t.Id(t.form->ListBox1), typed(U'v', true));
                },
            .Taken = true,
            .Check =
                [](FormBindingTest& t) {
                    EXPECT_EQ(t.form->ListBox1.Count(), 19);
                    // The list starts with 18 entries, 0 to 17, so the pasted one gets index 18
                    // and is chosen at once.
                    EXPECT_EQ(t.presets.PresetIndex, 18);
                } },
        { .What = "Ctrl+Alt+C, and C alone, are the list's own",
            .Keys =
                [&](FormBindingTest& t) {
                    const WidgetId l = t.Id(t.form->ListBox1);
                    // Neither may be taken. Windows reports AltGr as Ctrl+Alt, so a stroke with
                    // both is not treated as the copy shortcut.
                    return t.binding->Key(l, typed(U'c', true, true)) || t.binding->Key(l, typed(U'c'));
                },
            .Taken = false,
            .Check = [](FormBindingTest& t) { EXPECT_FALSE(t.host.Clipboard); } },
        { .What = "picking a list entry chooses the preset",
            .Input = [](FormBindingTest& t) { t.binding->Select(t.Id(t.form->ListBox1), 2); },
            .Check =
                [](FormBindingTest& t) {
                    EXPECT_EQ(t.presets.PresetIndex, 2);
                    EXPECT_EQ(t.Settings().PresetName, "Negative");
                } },
        { .What = "Esc in the window is taken and closes nothing",
            .Keys = [&](FormBindingTest& t) { return t.binding->WindowKey(FormWindow::Config, escape); },
            .Taken = true,
            .Check = [](FormBindingTest& t) { EXPECT_EQ(t.host.Closes, 0); } },
        { .What = "the close box closes like Cancel, storing nothing",
            .Input = [](FormBindingTest& t) { t.binding->CloseBox(FormWindow::Config); },
            .Check =
                [](FormBindingTest& t) {
                    EXPECT_EQ(t.host.Closes, 1);
                    EXPECT_EQ(t.host.Settings.Writes, 0);
                } },
        { .What = "iconified, the preview stops; back, it goes on",
            .Input =
                [](FormBindingTest& t) {
                    t.binding->Shown(FormWindow::Config, false);
                    // Checked in the middle of the input, because the next call starts the timer
                    // again and Check would see only the end state.
                    EXPECT_FALSE(t.form->Timer1.Enabled());
                    t.binding->Shown(FormWindow::Config, true);
                },
            .Check = [](FormBindingTest& t) { EXPECT_TRUE(t.form->Timer1.Enabled()); } },
        { .What = "a move over the link, in device pixels at scale 1, gives it its hover look",
            .Input = [](FormBindingTest& t) { t.binding->MouseMove(260, 368); },
            .Check =
                [](FormBindingTest& t) {
                    EXPECT_EQ(t.form->Panel10.BevelOuter(), form::Bevel::Raised);
                    EXPECT_EQ(t.form->Panel10.BorderWidth(), 0);
                } },
        { .What = "a move to where the pointer already was leaves the pressed link pressed",
            .Input =
                [](FormBindingTest& t) {
                    t.binding->MouseMove(262, 368);
                    t.binding->Press(t.Id(t.form->Panel10), form::MouseButton::Left);
                    t.binding->Release(t.Id(t.form->Panel10), form::MouseButton::Left, true);
                    // The same point as the first move, so it is no movement and the link keeps
                    // its pressed look. Toolkits can send such moves with the mouse at rest. One
                    // pixel further, at 263, counts as a real move and raises the link again.
                    t.binding->MouseMove(262, 368);
                    EXPECT_EQ(t.form->Panel10.BevelOuter(), form::Bevel::Lowered);
                    t.binding->MouseMove(263, 368);
                },
            .Check = [](FormBindingTest& t) { EXPECT_EQ(t.form->Panel10.BevelOuter(), form::Bevel::Raised); } },
        { .What = "a widget's echo of a text the binding showed is no user input",
            .Input =
                [](FormBindingTest& t) {
                    // The echo comes back while the binding is still showing its own text. Showing
                    // "20" makes the driver answer with "7"; if that were taken as typing, the
                    // field and the blob count would end at 7.
                    t.driver.EchoText = [&t](WidgetId id, const std::string&) { t.binding->Text(id, "7"); };
                    t.form->SpinEdit1.SetValue(20);
                },
            .Check =
                [](FormBindingTest& t) {
                    EXPECT_EQ(t.form->SpinEdit1.Text(), "20");
                    EXPECT_EQ(t.Settings().BlobCount, 20);
                } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OpenBound(0);
        colourDialogs = 0;
        // Counts the request and answers false without touching the colour, so a row can tell that
        // the dialog was asked for while no setting changes.
        host.ColourDialog = [this](Colour&) {
            ++colourDialogs;
            return false;
        };
        // The host outlives each opening, so its clipboard is emptied for every row. The write
        // count is zeroed after the window is open, so writes made while opening do not count
        // against a row.
        host.Clipboard.reset();
        host.Settings.Writes = 0;
        if (c.Keys)
            EXPECT_EQ(c.Keys(*this), c.Taken);
        else
            c.Input(*this);
        c.Check(*this);
    }
}

// The "Save as..." dialog's keys and close box, as its host forwards them
// while it runs.
TEST_F(FormBindingTest, TheDialogsEnterEscAndCloseBox)
{
    struct Case {
        const char* What;
        // Runs inside the host's SaveDialog callback, while the form is waiting for the dialog's
        // answer.
        std::function<void(FormBindingTest&)> User; // at the dialog
        int Result;
    };
    const Case cases[] = {
        { "Enter in the name presses OK",
            [](FormBindingTest& t) {
                t.binding->Key(t.Id(t.form->savescreen.Edit1), { KeyCode::Enter, U'\r' });
            },
            kModalOk },
        { "Enter anywhere in the dialog presses OK",
            [](FormBindingTest& t) { t.binding->WindowKey(FormWindow::SaveDialog, { KeyCode::Enter }); }, kModalOk },
        { "a left click on OK",
            [](FormBindingTest& t) { t.binding->Release(t.Id(t.form->savescreen.Button1), form::MouseButton::Left, true); },
            kModalOk },
        { "Esc in the name presses Cancel",
            [](FormBindingTest& t) { t.binding->Key(t.Id(t.form->savescreen.Edit1), { KeyCode::Escape }); }, kModalCancel },
        { "Esc in the dialog presses Cancel",
            [](FormBindingTest& t) { t.binding->WindowKey(FormWindow::SaveDialog, { KeyCode::Escape }); }, kModalCancel },
        { "the close box", [](FormBindingTest& t) { t.binding->CloseBox(FormWindow::SaveDialog); }, kModalCancel },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        OpenBound(0);
        // Stands in for the host's modal loop: it types a name, does the row's action and returns.
        // It captures the row by reference, which holds because it is called within the same round
        // and replaced in the next.
        host.SaveDialog = [&](Tsavescreen&) {
            binding->Text(Id(form->savescreen.Edit1), "Mine");
            c.User(*this);
            ASSERT_EQ(form->savescreen.ModalResult, c.Result);
        };
        // The callback above runs inside this call, so the dialog has been answered by the time it
        // returns and the list can be checked at once.
        binding->Release(Id(form->Button4), form::MouseButton::Left, true); // Save
        // OK adds the entry "Mine" at the end, 18 to 19. Every way of cancelling leaves the list
        // as it was, although a name had been typed.
        EXPECT_EQ(form->ListBox1.Count(), c.Result == kModalOk ? 19 : 18);
        EXPECT_EQ(form->ListBox1.Items().back(), c.Result == kModalOk ? "Mine" : "Bubblicious");
    }
}

// Characters typed as UTF-16 units, one event each: a character beyond the
// basic plane is judged once, whole, and every unit the rules do not take
// goes on to the control in the order it came.
TEST(Utf16Typing, JoinsTheHalvesOfACharacterAndPassesLoneHalvesOn)
{
    // What one unit must give. Character 0 means that nothing is complete yet, as the unit is a
    // first half being held. Before is the first half held until now, handed back with the next
    // unit whether or not the two joined; 0 means that none was held.
    struct Step {
        char16_t Unit;
        char32_t Character;
        char16_t Before;
    };
    struct Case {
        const char* What;
        // Fed in order to one Utf16Typing. For example 0xD83D then 0xDE00 gives 0x10000 + 0x3D *
        // 0x400 + 0x200 = 0x1F600, reported with the second unit. A second half alone is reported
        // as a character of its own.
        std::vector<Step> Steps;
    };
    const Case cases[] = {
        { "a plain character", { { u'7', U'7', 0 } } },
        { "both halves of one character", { { 0xD83D, 0, 0 }, { 0xDE00, U'\U0001F600', 0xD83D } } },
        { "the highest character", { { 0xDBFF, 0, 0 }, { 0xDFFF, U'\U0010FFFF', 0xDBFF } } },
        { "a first half with no second", { { 0xD83D, 0, 0 }, { u'x', U'x', 0xD83D }, { u'y', U'y', 0 } } },
        { "two first halves", { { 0xD83D, 0, 0 }, { 0xD83C, 0, 0xD83D }, { 0xDF89, U'\U0001F389', 0xD83C } } },
        { "a second half alone", { { 0xDE00, 0xDE00, 0 }, { u'1', U'1', 0 } } },
    };
    for (const Case& c : cases) {
        // A new one for each case, since it remembers a first half between units and a leftover
        // would join the next case.
        Utf16Typing typing;
        for (size_t i = 0; i < c.Steps.size(); ++i) {
            const Utf16Typing::Typed typed = typing.Take(c.Steps[i].Unit);
            // Compared as plain numbers, since a lone half is not a character that could be
            // printed in a failure message.
            EXPECT_EQ(uint32_t(typed.Character), uint32_t(c.Steps[i].Character)) << c.What << ", unit " << i;
            EXPECT_EQ(uint32_t(typed.Before), uint32_t(c.Steps[i].Before)) << c.What << ", unit " << i;
        }
    }
}

TEST_F(FormBindingTest, ACharacterBeyondTheBasicPlaneIsRefusedByANumberFieldWithOneBeep)
{
    OpenBound(0);
    Utf16Typing typing;
    const WidgetId field = Id(form->SpinEdit1);
    for (char16_t unit : { char16_t(0xD83D), char16_t(0xDE00) }) {
        // The first half gives 0 and is skipped, so the binding sees a single key with the whole
        // character. Judging each half by itself would have beeped twice.
        if (const char32_t character = typing.Take(unit).Character) {
            EXPECT_TRUE(binding->Key(field, { KeyCode::Other, character }));
        }
    }
    EXPECT_EQ(driver.Beeps, 1);
    EXPECT_EQ(form->SpinEdit1.Text(), "16");
}

} // namespace
} // namespace mv::test
