// The controls' rules that the window handlers are written against.
#include "config/form_model.h"

#include "common/mv_error.h"
#include "tests/fake_timers.h"

#include <gtest/gtest.h>

namespace mv::form {
namespace {

// Exercises the form controls without any window: tests call setters as the program would and the
// User... methods as a host would, and check which handlers and notices follow. Handlers are
// lambdas that append to a list or count, and PropertyLog does the same for what an observer
// hears. Since setters can raise handlers too, recorders are attached or cleared after the
// preparing steps, so a record holds just the calls under test. Several tests compare whole
// sequences, which pins down order as well as number.
struct SpinFixture : ::testing::Test {
    SpinEdit spin { "SpinEdit1" };
    std::vector<std::string> changes; // the text each time OnChange ran
    int exits = 0;

    void SetUp() override
    {
        // The range has to stand before SetValue, which limits its argument to it.
        spin.MinValue = 4;
        spin.MaxValue = 128;
        spin.Increment = 8;
        spin.SetValue(16);
        // Attached after SetValue(16), so the starting value is not in the record.
        spin.OnChange = [this](Control&) { changes.push_back(spin.Text()); };
        // Writes to the same list as OnChange, with a prefix, so that the order of the two
        // handlers can be checked.
        spin.OnExit = [this](Control&) {
            ++exits;
            changes.push_back("exit:" + spin.Text());
        };
    }
};

TEST_F(SpinFixture, ChangeRunsExactlyWhenTheShownTextChanges)
{
    spin.SetValue(16); // same text
    spin.SetValue(500); // limited to 128
    spin.SetValue(128); // same text again
    // Typed text takes the same path to OnChange as a set value, and typing it a second time is
    // silent as well.
    spin.UserSetText("12");
    spin.UserSetText("12");
    spin.SetValue(-3); // limited to 4
    // Six calls leave three entries. The comparison is made on the text after limiting: once 500
    // has become "128", setting 128 is no change.
    EXPECT_EQ(changes, (std::vector<std::string> { "128", "12", "4" }));
}

TEST_F(SpinFixture, ValueReadsTheTextUnlimitedOrTheMinimumForNoNumber)
{
    // Value() does not apply the range 4 to 128, so 999 and -7 come back as typed. A leading $
    // marks hexadecimal, hence 16 for "$10", and leading blanks are skipped. One bad character
    // spoils the whole text: "2x" gives the minimum 4, not 2.
    const struct {
        const char* text;
        int32_t value;
    } cases[] = { { "999", 999 }, { "-7", -7 }, { "", 4 }, { "abc", 4 }, { "2x", 4 }, { "$10", 16 }, { "  42", 42 } };
    for (const auto& c : cases) {
        spin.UserSetText(c.text);
        EXPECT_EQ(spin.Value(), c.value) << '"' << c.text << '"';
    }
}

TEST_F(SpinFixture, StepsByTheIncrementWithinTheRange)
{
    spin.UserStep(+1);
    EXPECT_EQ(spin.Text(), "24");
    spin.SetValue(125);
    // 125 + 8 = 133 is cut to 128; the step is shortened, not refused.
    spin.UserStep(+1);
    EXPECT_EQ(spin.Text(), "128");
    spin.UserSetText("junk"); // counts as the minimum
    // The step starts from 4, and 4 - 8 = -4 is limited to 4 again, so the junk is replaced by a
    // number.
    spin.UserStep(-1);
    EXPECT_EQ(spin.Text(), "4");
}

TEST_F(SpinFixture, LeavingRunsExitFirstThenLimitsANumberOutsideTheRange)
{
    spin.UserSetText("999");
    // Drops the entry that typing 999 has just made.
    changes.clear();
    spin.UserLeave();
    // The exit handler still sees the number out of range; the limiting then counts as an ordinary
    // change and runs OnChange.
    EXPECT_EQ(changes, (std::vector<std::string> { "exit:999", "128" }));

    // A text that is no number stays as typed.
    spin.UserSetText("abc");
    changes.clear();
    spin.UserLeave();
    // Value() would give 4 here, yet leaving writes nothing back, so no change follows the exit.
    EXPECT_EQ(changes, (std::vector<std::string> { "exit:abc" }));
    EXPECT_EQ(spin.Text(), "abc");
}

TEST_F(SpinFixture, DisabledFieldTakesNoInputButCanBeSet)
{
    spin.SetEnabled(false);
    spin.UserSetText("40");
    spin.UserStep(+1);
    EXPECT_EQ(spin.Text(), "16");
    // Being disabled stops the user's path only; the program's setter works as before.
    spin.SetValue(8);
    EXPECT_EQ(spin.Text(), "8");
}

TEST(SpinEditKeys, AcceptsDigitsSignsSeparatorAndControlKeysButEnter)
{
    // The last three are Backspace (8), Delete (127) and Ctrl+C (3), which reach the field as
    // characters.
    for (char32_t key : { U'0', U'9', U'+', U'-', U'.', char32_t(8), char32_t(127), char32_t(3) })
        EXPECT_TRUE(SpinEdit::AcceptsKey(key)) << int(key);
    // Carriage return and line feed are control characters too, but are refused, unlike the ones
    // above.
    for (char32_t key : { U'a', U' ', U'x', U',', U'\r', U'\n', U'\u00e9' }) EXPECT_FALSE(SpinEdit::AcceptsKey(key)) << int(key);
}

// Records the properties a host is told of.
struct PropertyLog : FormObserver {
    std::vector<Property> Heard;
    // The control is not noted, so a test that must tell two controls apart gives each its own
    // log.
    void ControlChanged(Control&, Property property) override { Heard.push_back(property); }
};

TEST(RadioButtons, SelectingRaisesOnlyTheNewlySelectedButtonOnce)
{
    RadioButton flat { "RadioButton1" }, soft { "RadioButton2" }, goo { "RadioButton3" };
    std::vector<RadioButton*> group { &flat, &soft, &goo };
    std::vector<std::string> clicks;
    for (RadioButton* radio : group) {
        // Every button gets the same list, which includes the button itself.
        radio->JoinGroup(&group);
        radio->OnClick = [&clicks](Control& sender) { clicks.push_back(sender.Name()); };
    }
    // Selecting from the program raises OnClick just as a user's click does. The button that loses
    // the selection stays silent, so four calls give two entries.
    flat.Select();
    soft.UserClick();
    soft.UserClick(); // already selected
    soft.Select();
    EXPECT_EQ(clicks, (std::vector<std::string> { "RadioButton1", "RadioButton2" }));
    EXPECT_FALSE(flat.Checked());
    EXPECT_TRUE(soft.Checked());
    EXPECT_FALSE(goo.Checked());
    // Tab stops at the selected button of the group only.
    EXPECT_FALSE(flat.TabStop());
    EXPECT_TRUE(soft.TabStop());
    EXPECT_FALSE(goo.TabStop());
}

// A toolkit's round button turns itself over on every click, the selected one
// too; the host shows it from what it hears after the click.
TEST(RadioButtons, AClickOnTheSelectedButtonLeavesItSelectedAndTheHostShowsItSo)
{
    RadioButton flat { "RadioButton1" }, soft { "RadioButton2" };
    std::vector<RadioButton*> group { &flat, &soft };
    int clicks = 0;
    for (RadioButton* radio : group) {
        radio->JoinGroup(&group);
        radio->OnClick = [&clicks](Control&) { ++clicks; };
    }
    flat.Select();
    // Select() above has already run the handler once.
    clicks = 0;
    PropertyLog flatLog, softLog;
    flat.SetObserver(&flatLog);
    soft.SetObserver(&softLog);
    flat.UserClick();
    EXPECT_TRUE(flat.Checked());
    EXPECT_FALSE(soft.Checked());
    EXPECT_EQ(clicks, 0);
    // The state did not change, but the notice is needed: without it the host's button would stay
    // turned off while the model says selected.
    EXPECT_EQ(flatLog.Heard, (std::vector<Property> { Property::Checked }));
    EXPECT_TRUE(softLog.Heard.empty());

    // Also when the handler of a newly selected button fails.
    soft.OnClick = [](Control&) { throw MvError("handler failed"); };
    softLog.Heard.clear();
    EXPECT_THROW(soft.UserClick(), MvError);
    EXPECT_TRUE(soft.Checked());
    // The first notice is for the new state, the second is the one that follows a click. It must
    // come even though the exception passes on to the caller.
    EXPECT_EQ(softLog.Heard, (std::vector<Property> { Property::Checked, Property::Checked }));
}

TEST(CheckBoxes, RaiseOnlyWhenTheStateChanges)
{
    CheckBox random { "CheckBox2" };
    int clicks = 0;
    random.OnClick = [&](Control&) { ++clicks; };
    // A new box is unchecked, so this changes nothing. Checking it and the user's click, which
    // unchecks it, make the two.
    random.SetChecked(false);
    random.SetChecked(true);
    random.SetChecked(true);
    random.UserClick();
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(random.Checked());
}

// FLTK's buttons answer every mouse button; Windows controls only the left
// one, and the window's handlers expect that.
TEST(MouseButtons, OnlyTheLeftButtonPressesAndClicksAControl)
{
    struct Controls {
        Button button { "Button1" };
        Panel panel { "Panel1" };
        CheckBox check { "CheckBox2" };
        RadioButton radio { "RadioButton2" };
        std::vector<std::string> raised;
        PropertyLog checkLog, radioLog;

        Controls()
        {
            // Builds a handler that notes its label in raised. It holds this, so a Controls object
            // must stay where it was built.
            const auto record = [this](const char* what) { return [this, what](Control&) { raised.push_back(what); }; };
            button.OnClick = record("button");
            panel.OnMouseDown = record("panel down");
            panel.OnClick = record("panel");
            check.OnClick = record("check");
            radio.OnClick = record("radio");
            check.SetObserver(&checkLog);
            radio.SetObserver(&radioLog);
        }
        void ClickAllWith(MouseButton mouse)
        {
            button.UserClick(mouse);
            panel.UserMouseDown(mouse);
            panel.UserClick(mouse);
            check.UserClick(mouse);
            radio.UserClick(mouse);
        }
    };
    for (MouseButton other : { MouseButton::Middle, MouseButton::Right }) {
        // New controls for each mouse button, so no state or record carries over.
        Controls controls;
        controls.ClickAllWith(other);
        // A press of any button is a panel's mouse-down; no other click counts.
        EXPECT_EQ(controls.raised, (std::vector<std::string> { "panel down" })) << int(other);
        EXPECT_FALSE(controls.check.Checked());
        EXPECT_FALSE(controls.radio.Checked());
        // The host puts back a box or a round button that turned itself over.
        EXPECT_EQ(controls.checkLog.Heard, (std::vector<Property> { Property::Checked }));
        EXPECT_EQ(controls.radioLog.Heard, (std::vector<Property> { Property::Checked }));
    }
    Controls controls;
    controls.ClickAllWith(MouseButton::Left);
    EXPECT_EQ(controls.raised, (std::vector<std::string> { "button", "panel down", "panel", "check", "radio" }));
    EXPECT_TRUE(controls.check.Checked());
    EXPECT_TRUE(controls.radio.Checked());
}

TEST(ListBoxes, OnlyTheUsersChoiceRaisesTheHandler)
{
    ListBox list { "ListBox1" };
    int clicks = 0;
    list.OnClick = [&](Control&) { ++clicks; };
    for (const char* item : { "a", "b", "c", "d" }) list.AddItem(item);

    // Unlike a check box or radio button, a list raises nothing when the program sets its
    // selection.
    list.SetItemIndex(2);
    EXPECT_EQ(list.ItemIndex(), 2);
    list.SetItemIndex(4); // past the end: nothing selected
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(clicks, 0);

    list.UserSelect(1);
    EXPECT_EQ(clicks, 1);
    list.SetEnabled(false);
    list.UserSelect(3);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(list.ItemIndex(), 1);
}

TEST(ListBoxes, AfterTheUsersChoiceTheHostShowsTheModelsSelectionWhateverBecameOfIt)
{
    ListBox list { "ListBox1" };
    for (const char* item : { "a", "b", "c" }) list.AddItem(item);
    list.SetItemIndex(0);
    PropertyLog log;
    list.SetObserver(&log);
    list.OnClick = [](Control&) { throw MvError("handler failed"); };
    // The choice is made before the handler runs and is not undone by its failure, so entry 2
    // stays selected.
    EXPECT_THROW(list.UserSelect(2), MvError);
    EXPECT_EQ(log.Heard.back(), Property::Selection);
    log.Heard.clear();
    list.SetEnabled(false);
    list.UserSelect(1); // refused: the host's list goes back to entry 2
    EXPECT_EQ(list.ItemIndex(), 2);
    // Enabled comes from SetEnabled, Selection from the refused choice.
    EXPECT_EQ(log.Heard, (std::vector<Property> { Property::Enabled, Property::Selection }));
}

TEST(ListBoxes, DeletingKeepsTheSelectionOnItsEntryOrClearsIt)
{
    ListBox list { "ListBox1" };
    for (const char* item : { "a", "b", "c", "d" }) list.AddItem(item);
    list.SetItemIndex(2);
    // "c" moves from index 2 to 1, and the selection moves with it.
    list.DeleteItem(0); // above the selection
    EXPECT_EQ(list.ItemIndex(), 1);
    EXPECT_EQ(list.Items()[1], "c");
    list.DeleteItem(2); // below it
    EXPECT_EQ(list.ItemIndex(), 1);
    list.DeleteItem(1); // the selected entry
    EXPECT_EQ(list.ItemIndex(), -1);
    EXPECT_EQ(list.Items(), (std::vector<std::string> { "b" }));
    // One entry is left, so index 1 is already past the end.
    EXPECT_THROW(list.DeleteItem(1), MvError);
}

TEST(Timers, TickOnlyWhileEnabled)
{
    Timer timer { "Timer1" };
    int ticks = 0;
    timer.OnTimer = [&](Control&) { ++ticks; };
    // A timer starts out enabled, so this tick counts and the one after SetEnabled(false) does
    // not.
    timer.Tick();
    timer.SetEnabled(false);
    timer.Tick();
    EXPECT_EQ(ticks, 1);
}

TEST(Timers, WithAClockTheDesktopTicksThemWhileEnabled)
{
    struct : test::FakeTimers {
        std::unique_ptr<ProfileFile> OpenStoredSettingsFile() override { return nullptr; }
        void ShowMessage(const std::string&) override { }
        void OpenWebPage(const std::string&) override { }
    } desktop;
    Timer timer { "Timer1" };
    timer.IntervalMs = 40;
    int ticks = 0;
    timer.OnTimer = [&](Control&) { ++ticks; };
    // Disabled before it gets the clock, to show that UseClock alone starts nothing.
    timer.SetEnabled(false);
    timer.UseClock(desktop);
    EXPECT_TRUE(desktop.Timers.empty());
    timer.SetEnabled(true);
    // Must stop the test on failure, because the next line uses the first entry of the map.
    ASSERT_EQ(desktop.RunningInterval(), 40);
    // Fires the registered timer by hand, so the test does not wait 40 ms.
    desktop.Timers.begin()->second.Tick();
    EXPECT_EQ(ticks, 1);
    timer.SetEnabled(false);
    EXPECT_TRUE(desktop.Timers.empty());
}

} // namespace
} // namespace mv::form
