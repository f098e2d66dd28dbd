// The saver's password forms without a display: the input rules every host
// shares, the pause after a wrong password, the change dialog's outcomes,
// and what the painting shows.
#include "saver/password_prompt.h"

#include "common/mv_error.h"
#include "tests/config/raster_canvas.h"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

namespace mv {
namespace {

// Here having a password and being on are the same thing. The store can be told to fail its
// writes, and it notes each password it is asked about, which shows whether a form consulted it at
// all.
class FakeStore : public PasswordStore {
public:
    std::optional<std::string> password;
    bool failWrites = false;
    // In the order asked, right and wrong ones alike. An empty list means that the form decided
    // without the store.
    std::vector<std::string> checked;

    bool IsOn() override { return password.has_value(); }
    bool HasPassword() override { return password.has_value(); }
    bool Matches(const std::string& given) override
    {
        checked.push_back(given);
        return password && *password == given;
    }
    void Store(const std::string& given) override
    {
        // Thrown before the assignment, so a failed write leaves the earlier password as it was.
        if (failWrites) throw MvError("Unable to write the password file");
        password = given;
    }
    void Remove() override { password.reset(); }
};

// One step of a user's input: a key (with its text), or a left, right or
// middle press and release at a point.
struct Key {
    FormKey Which;
    std::string Text;
};
// Press and release have their own points so that a step can also be a drag off a control.
struct Click {
    int PressX, PressY;
    int ReleaseX, ReleaseY;
    form::MouseButton Button = form::MouseButton::Left;
};
using Step = std::variant<Key, Click>;

// The text arrives as one key event, however many characters it has.
Key Type(std::string text)
{
    return { FormKey::Text, std::move(text) };
}
// These keys carry no text. For Space the form adds the character itself when a field has the
// focus, and presses the button when a button has it.
const Key kEnter { FormKey::Enter, "" }, kEscape { FormKey::Escape, "" }, kBackspace { FormKey::Backspace, "" };
const Key kTab { FormKey::Tab, "" }, kBackTab { FormKey::BackTab, "" }, kSpace { FormKey::Space, "" };

// The middle of a control, in the form's pixels.
Click ClickOn(const form::Control& control, form::MouseButton button = form::MouseButton::Left)
{
    // Press and release share this one point, which makes the step a full click on the control.
    const int x = control.Left() + control.Width() / 2, y = control.Top() + control.Height() / 2;
    return { x, y, x, y, button };
}

// Plays the steps through the same calls a host makes. It does not stop when the form is done,
// which lets a case send input after the answer.
void Feed(PasswordForm& form, const std::vector<Step>& steps)
{
    for (const Step& step : steps) {
        if (const Key* key = std::get_if<Key>(&step)) {
            form.UserKey(key->Which, key->Text);
        } else {
            // A step is either a key or a click, so what is not a key can be fetched as a click
            // without a further test.
            const Click& click = std::get<Click>(step);
            form.PointerPress(click.PressX, click.PressY, click.Button);
            form.PointerRelease(click.ReleaseX, click.ReleaseY, click.Button);
        }
    }
}

// --- the prompt over the saver ----------------------------------------------

TEST(SaverPasswordPromptTest, InputRulesDecideWhatIsCheckedAndWhetherTheFormEnds)
{
    // This prompt gets no input. It only lends its control positions to the cases, whose own
    // prompts are laid out alike, and has a pause of its own so that nothing is shared with them.
    GuessPause layoutPause;
    SaverPasswordPrompt layout(layoutPause); // for the controls' places
    const Click okClick = ClickOn(layout.Button1), cancelClick = ClickOn(layout.Button2);
    // Pressed in the middle of OK and let go near the form's corner, away from the button.
    const Click dragOffOk { okClick.PressX, okClick.PressY, 5, 5 };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        bool done;
        std::optional<std::string> checked; // what reached the store, if anything
    };
    // The focus goes field, OK, Cancel and round again, so three Tabs return to the field and one
    // Shift+Tab from it lands on Cancel. In the UTF-8 case the last character is three bytes long
    // and one Backspace must take all three, leaving the two-byte one before it whole.
    const Case cases[] = {
        { "Enter answers with the text typed", { Type("pass"), Type(" word"), kEnter }, true, "pass word" },
        { "Backspace takes the last character back", { Type("passx"), kBackspace, kEnter }, true, "pass" },
        { "Backspace takes a whole UTF-8 character", { Type("caf\xC3\xA9\xE2\x82\xAC"), kBackspace, kEnter }, true,
            "caf\xC3\xA9" },
        { "Backspace in an empty field does nothing", { kBackspace, Type("a"), kEnter }, true, "a" },
        { "control characters are not typed",
            { Type("a\tb\x01\x7F"
                   "c"),
                kEnter },
            true, "abc" },
        { "Space in the field is a character", { Type("a"), kSpace, Type("b"), kEnter }, true, "a b" },
        { "Escape gives up unchecked", { Type("pass"), kEscape }, true, std::nullopt },
        { "a click on OK answers", { Type("pass"), okClick }, true, "pass" },
        { "a click on Cancel gives up", { Type("pass"), cancelClick }, true, std::nullopt },
        { "a press on OK released elsewhere is no click", { Type("pass"), dragOffOk }, false, std::nullopt },
        { "a right click on OK does nothing", { Type("pass"), ClickOn(layout.Button1, form::MouseButton::Right) }, false,
            std::nullopt },
        { "Tab to OK and Space presses it", { Type("pass"), kTab, kSpace }, true, "pass" },
        { "Tab twice to Cancel and Space gives up", { Type("pass"), kTab, kTab, kSpace }, true, std::nullopt },
        { "Enter presses OK even from Cancel", { Type("pass"), kBackTab, kEnter }, true, "pass" },
        { "typing on a button goes nowhere", { Type("pa"), kTab, Type("ss"), kEnter }, true, "pa" },
        { "Tab comes round to the field", { Type("pa"), kTab, kTab, kTab, Type("ss"), kEnter }, true, "pass" },
        { "a click in the field gives it the keyboard back", { kTab, ClickOn(layout.Edit1), Type("pass"), kEnter }, true,
            "pass" },
        { "nothing counts after the answer", { Type("pass"), kEnter, Type("more"), kEscape }, true, "pass" },
        { "no answer yet", { Type("pass") }, false, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh pause for each case: "pass word" is a wrong guess and starts a pause, which
        // would disable the next case's prompt if they shared it.
        GuessPause pause;
        SaverPasswordPrompt prompt(pause);
        FakeStore store;
        store.password = "pass";
        Feed(prompt, c.steps);
        EXPECT_EQ(prompt.Done(), c.done);
        // Verify is also called on forms that were cancelled or never answered. It must then
        // return false without asking the store.
        const bool matched = prompt.Verify(store);
        if (c.checked) {
            ASSERT_EQ(store.checked.size(), 1u);
            EXPECT_EQ(store.checked[0], *c.checked);
            EXPECT_EQ(matched, *c.checked == "pass");
        } else {
            EXPECT_TRUE(store.checked.empty());
            EXPECT_FALSE(matched);
        }
        // Holds for each outcome, so Verify has to empty the field even when it checks nothing.
        EXPECT_EQ(prompt.Edit1.Length(), 0u) << "the typed password stays behind";
    }
}

TEST(SaverPasswordPromptTest, TheCloseBoxGivesUp)
{
    GuessPause pause;
    SaverPasswordPrompt prompt(pause);
    FakeStore store;
    store.password = "pass";
    // The right password is typed on purpose: the false below can then only come from giving up.
    prompt.UserKey(FormKey::Text, "pass");
    prompt.CloseBox();
    EXPECT_TRUE(prompt.Done());
    EXPECT_FALSE(prompt.Verify(store));
    EXPECT_TRUE(store.checked.empty());
}

TEST(SaverPasswordPromptTest, AFieldHoldsABoundedTextAndNeverSplitsACharacter)
{
    GuessPause pause;
    SaverPasswordPrompt prompt(pause);
    // Fills the field to one byte below its limit.
    prompt.UserKey(FormKey::Text, std::string(SecretEdit::kMaxSecretBytes - 1, 'a'));
    prompt.UserKey(FormKey::Text, "\xE2\x82\xAC"); // three bytes where one is left
    EXPECT_EQ(prompt.Edit1.Length(), SecretEdit::kMaxSecretBytes - 1);
    // One byte is free, so a single 'b' goes in and the rest is dropped. Single-byte text is cut
    // to fit, whereas the three-byte character above was left out whole.
    prompt.UserKey(FormKey::Text, std::string(5000, 'b'));
    EXPECT_EQ(prompt.Edit1.Length(), SecretEdit::kMaxSecretBytes);
    // Take hands the text over, which lets the test see that the last byte is the 'b' and not a
    // piece of the refused character.
    const std::string taken = prompt.Edit1.Take();
    EXPECT_EQ(taken.size(), SecretEdit::kMaxSecretBytes);
    EXPECT_EQ(taken.back(), 'b');
}

// --- the change dialog --------------------------------------------------------

TEST(PasswordChangeFormTest, OkAppliesTheFieldsAndTellsTheOutcome)
{
    // Warning marks a notice that reports a refusal. In these cases it is the opposite of done: a
    // refused change keeps the dialog open.
    struct Case {
        const char* what;
        std::optional<std::string> stored;
        std::vector<Step> steps; // the fields are filled by Tab, from the first that takes input
        const char* notice;
        bool warning;
        bool done;
        std::optional<std::string> storedAfter;
    };
    // Without a stored password the old field is disabled and typing starts in the new one, so a
    // single Tab reaches the confirmation. With one it starts in the old field and takes two. The
    // removing case presses Enter at once and leaves both new fields empty.
    const Case cases[] = {
        { "a first password", std::nullopt, { Type("new"), kTab, Type("new"), kEnter }, "The saver's password has been set.",
            false, true, "new" },
        { "a first password, confirmation differs", std::nullopt, { Type("new"), kTab, Type("other"), kEnter },
            "The new password and its confirmation do not match.", true, false, std::nullopt },
        { "a change", "old", { Type("old"), kTab, Type("new"), kTab, Type("new"), kEnter }, "The saver's password has been set.",
            false, true, "new" },
        { "a wrong old password", "old", { Type("bad"), kTab, Type("new"), kTab, Type("new"), kEnter },
            "The old password is not correct.", true, false, "old" },
        { "removing: the old password and an empty new one", "old", { Type("old"), kEnter },
            "The saver no longer asks for a password.", false, true, std::nullopt },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakeStore store;
        // Set before the form is built, because the form's enabled fields and first focus depend
        // on whether a password is stored.
        store.password = c.stored;
        std::vector<FormNotice> notices;
        PasswordChangeForm form(store, [&](const FormNotice& notice) { notices.push_back(notice); });
        Feed(form, c.steps);
        // One press of OK gives exactly one notice; the checks below read the first entry and need
        // it to exist.
        ASSERT_EQ(notices.size(), 1u);
        EXPECT_EQ(notices[0].Text, c.notice);
        EXPECT_EQ(notices[0].Title, "Mirvane password");
        EXPECT_EQ(notices[0].Warning, c.warning);
        EXPECT_EQ(form.Done(), c.done);
        EXPECT_EQ(store.password, c.storedAfter);
        // The fields are emptied after a refusal too, so the user types everything again.
        for (const SecretEdit* field : { &form.Edit1, &form.Edit2, &form.Edit3 }) EXPECT_EQ(field->Length(), 0u);
        if (!c.done) {
            EXPECT_EQ(form.Focused(), c.stored ? &form.Edit1 : &form.Edit2) << "the focus goes back to the first field";
        }
    }
}

TEST(PasswordChangeFormTest, WithoutAStoredPasswordTheOldFieldTakesNothing)
{
    FakeStore store;
    PasswordChangeForm form(store, [](const FormNotice&) {});
    EXPECT_FALSE(form.Edit1.Enabled());
    EXPECT_EQ(form.Label1.Caption(), "Set a password that ends the screen saver.");
    EXPECT_EQ(form.Focused(), &form.Edit2);
    // The click does not move the focus to the disabled field, so "x" lands in Edit2. From there
    // three Shift+Tabs pass the two stops that lie between and reach Edit3, which takes "y".
    Feed(form, { ClickOn(form.Edit1), Type("x"), kBackTab, kBackTab, kBackTab, Type("y") });
    EXPECT_EQ(form.Edit1.Length(), 0u);
    EXPECT_EQ(form.Focused(), &form.Edit3) << "Shift+Tab goes round backwards, past the disabled field";
    EXPECT_EQ(form.Edit2.Length(), 1u);
    EXPECT_EQ(form.Edit3.Length(), 1u);

    // A second form over the same store, now with a password, starts in the old field and has the
    // other caption.
    store.password = "old";
    PasswordChangeForm changing(store, [](const FormNotice&) {});
    EXPECT_TRUE(changing.Edit1.Enabled());
    EXPECT_EQ(changing.Focused(), &changing.Edit1);
    EXPECT_EQ(changing.Label1.Caption(), "Change the screen saver's password.\nLeave the new password empty to remove it.");
}

TEST(PasswordChangeFormTest, AFailedWriteIsShownAndTheDialogStays)
{
    FakeStore store;
    store.failWrites = true;
    std::vector<FormNotice> notices;
    PasswordChangeForm form(store, [&](const FormNotice& notice) { notices.push_back(notice); });
    // Old password and confirmation are in order here, so the write itself is what fails.
    Feed(form, { Type("new"), kTab, Type("new"), kEnter });
    ASSERT_EQ(notices.size(), 1u);
    // The exception's own text becomes the notice; it must not leave the form's input call.
    EXPECT_EQ(notices[0].Text, "Unable to write the password file");
    EXPECT_TRUE(notices[0].Warning);
    EXPECT_FALSE(form.Done());
    EXPECT_FALSE(store.password);
    // After the failure the dialog still takes input and can be given up.
    Feed(form, { kEscape });
    EXPECT_TRUE(form.Done());
}

// --- painting -------------------------------------------------------------------

std::vector<std::string> TextsDrawn(const test::RasterCanvas& canvas)
{
    std::vector<std::string> texts;
    for (const test::DrawnText& text : canvas.Texts) texts.push_back(text.Text);
    return texts;
}

// Compares the whole text and returns the first match, or null when none was drawn. The pointer
// leads into the canvas's own list, so it may not be used after the canvas is gone.
const test::DrawnText* FindText(const test::RasterCanvas& canvas, const std::string& text)
{
    for (const test::DrawnText& drawn : canvas.Texts)
        if (drawn.Text == text) return &drawn;
    return nullptr;
}

TEST(PasswordFormPaintingTest, ThePromptShowsItsTextsAndOneStarPerCharacterNeverThePassword)
{
    GuessPause pause;
    SaverPasswordPrompt prompt(pause);
    // Six characters in seven bytes, because the accented one takes two. The six stars expected
    // below show that characters are counted, not bytes.
    prompt.UserKey(FormKey::Text, "s3cr\xC3\xA9t");
    test::RasterCanvas canvas(prompt.ClientWidth, prompt.ClientHeight);
    prompt.Paint(canvas);
    const SystemColours system;
    for (const char* text : { "Enter the password to end the screen saver.", "Password:", "OK", "Cancel", "******" }) {
        const test::DrawnText* drawn = FindText(canvas, text);
        // Stops the test here, since the lines below read through the pointer.
        ASSERT_NE(drawn, nullptr) << text;
        EXPECT_EQ(drawn->Font, PasswordForm::kFont) << text;
        EXPECT_EQ(drawn->Ink, system.WindowText) << text;
    }
    // Looks for the start of the password inside each drawn text, so it would also be found as
    // part of a longer one.
    for (const std::string& text : TextsDrawn(canvas)) EXPECT_EQ(text.find("s3cr"), std::string::npos);
    // The caption ends just left of the field, the stars start inside it.
    const test::DrawnText* caption = FindText(canvas, "Password:");
    // The caption has 9 characters of equal width on this canvas, so this sum is its right end, 4
    // pixels before the field.
    EXPECT_EQ(caption->X + canvas.CharWidth * 9, prompt.Edit1.Left() - 4);
    EXPECT_EQ(FindText(canvas, "******")->X, prompt.Edit1.Left() + 4);
    // The face behind the controls, the field's white inside and its caret
    // after the last star.
    EXPECT_EQ(canvas.At(5, 60), system.BtnFace);
    // Ten pixels from the right end lie well past the six stars, where only the background shows.
    EXPECT_EQ(canvas.At(prompt.Edit1.Left() + prompt.Edit1.Width() - 10, prompt.Edit1.Top() + 4), system.White);
    // The text starts 4 pixels inside the field, so six character widths further on is the caret's
    // column.
    EXPECT_EQ(canvas.At(prompt.Edit1.Left() + 4 + 6 * canvas.CharWidth, prompt.Edit1.Top() + 10), system.WindowText);
}

TEST(PasswordFormPaintingTest, ALongPasswordShowsOnlyTheStarsThatFit)
{
    GuessPause pause;
    SaverPasswordPrompt prompt(pause);
    // Far more characters than the field can show.
    prompt.UserKey(FormKey::Text, std::string(300, 'x'));
    test::RasterCanvas canvas(prompt.ClientWidth, prompt.ClientHeight);
    prompt.Paint(canvas);
    const test::DrawnText* stars = nullptr;
    // Picks the drawn text made of nothing but stars. Its length is not known beforehand, so it
    // can't be looked up by its exact text.
    for (const test::DrawnText& text : canvas.Texts)
        if (!text.Text.empty() && text.Text.find_first_not_of('*') == std::string::npos) stars = &text;
    ASSERT_NE(stars, nullptr);
    // The stars must stop 4 pixels before the right edge, the same margin as on the left. The next
    // check sets a lower bound, so drawing just a few would not pass either.
    EXPECT_LE(stars->X + canvas.TextWidth(stars->Text), prompt.Edit1.Left() + prompt.Edit1.Width() - 4);
    EXPECT_GT(stars->Text.size(), 30u);
}

TEST(PasswordFormPaintingTest, DisabledFieldsPressedButtonsAndFocusShow)
{
    FakeStore store;
    // The store is empty, so this form has its old password field disabled.
    PasswordChangeForm form(store, [](const FormNotice&) {});
    const SystemColours system;
    // Each call paints the form's present state on a new canvas, so nothing of an earlier picture
    // can remain under a later one.
    const auto paint = [&] {
        auto canvas = std::make_unique<test::RasterCanvas>(form.ClientWidth, form.ClientHeight);
        form.Paint(*canvas);
        return canvas;
    };
    auto canvas = paint();
    EXPECT_EQ(FindText(*canvas, "Old password:")->Ink, system.BtnShadow);
    EXPECT_EQ(FindText(*canvas, "New password:")->Ink, system.WindowText);
    EXPECT_EQ(canvas->At(form.Edit1.Left() + 20, form.Edit1.Top() + 10), system.BtnFace) << "a disabled field is not white";
    // Edit2 has the focus, and its caret stands near the left end; 100 pixels in is clear of it.
    EXPECT_EQ(canvas->At(form.Edit2.Left() + 100, form.Edit2.Top() + 10), system.White);

    // OK's top-left bevel, just inside its dark frame: light at rest, shadow
    // while the left button holds it down.
    const int bevelX = form.Button1.Left() + 1, bevelY = form.Button1.Top() + 5;
    EXPECT_EQ(canvas->At(bevelX, bevelY), system.BtnHighlight);
    // Pressed and not yet released, so the button stays down for the next painting. The press also
    // gives it the focus, which the dots checked below depend on.
    form.PointerPress(form.Button1.Left() + 10, form.Button1.Top() + 10, form::MouseButton::Left);
    EXPECT_EQ(form.Pressed(), &form.Button1);
    canvas = paint();
    EXPECT_EQ(canvas->At(bevelX, bevelY), system.BtnShadow);
    // The focused button shows dots inside its edge.
    EXPECT_EQ(canvas->At(form.Button1.Left() + 5, form.Button1.Top() + 5), system.WindowText);
    // Released away from the button: it comes up again, but nothing is answered and the form stays
    // open.
    form.PointerRelease(0, 0, form::MouseButton::Left);
    EXPECT_EQ(form.Pressed(), nullptr);
    EXPECT_FALSE(form.Done());
}

// --- the pause after a wrong password -----------------------------------------

// A clock that moves only when the test says so.
struct FakeClock {
    int64_t nowMs = 1'000'000;
    // The returned function reads this object through its address, so the clock has to outlive the
    // pause. The tests therefore declare the clock first.
    GuessPause::Clock Reader()
    {
        return [this] { return nowMs; };
    }
};

TEST(GuessPauseTest, EachWrongGuessDoublesThePauseUpToTheLongestAndTheRightOneStartsAgain)
{
    FakeClock clock;
    GuessPause pause(clock.Reader());
    EXPECT_FALSE(pause.Paused());
    // Doubling gives 1, 2, 4, 8 and 16 seconds; the next step would be 32 and is held at 30, where
    // it stays.
    const int64_t expectedMs[] = { 1000, 2000, 4000, 8000, 16000, 30000, 30000 };
    for (const int64_t lengthMs : expectedMs) {
        SCOPED_TRACE(lengthMs);
        pause.WrongGuess();
        EXPECT_EQ(pause.RemainingMs(), lengthMs);
        EXPECT_EQ(pause.SecondsLeft(), lengthMs / 1000);
        // With the 1000 ms pause, 1 ms later 999 ms are left, still shown as 1 s. Another 998 ms
        // leave a single millisecond, which also counts as a second, and the last step ends the
        // pause.
        clock.nowMs += 1;
        EXPECT_EQ(pause.SecondsLeft(), lengthMs / 1000) << "part of a second counts as a second";
        clock.nowMs += lengthMs - 2;
        EXPECT_TRUE(pause.Paused());
        EXPECT_EQ(pause.SecondsLeft(), 1);
        clock.nowMs += 1;
        EXPECT_FALSE(pause.Paused()) << "the pause ends by itself";
        EXPECT_EQ(pause.SecondsLeft(), 0);
    }
    pause.WrongGuess();
    // Ends the running pause and clears the count, so the wrong guess after it costs the first,
    // shortest pause again.
    pause.RightGuess();
    EXPECT_FALSE(pause.Paused()) << "the right password ends a running pause";
    pause.WrongGuess();
    EXPECT_EQ(pause.RemainingMs(), GuessPause::kFirstPauseMs);

    clock.nowMs -= 3'600'000; // a clock that went back never makes the pause longer
    // An hour back would otherwise add that hour to the wait; what remains is held to the length
    // of the pause.
    EXPECT_EQ(pause.RemainingMs(), GuessPause::kFirstPauseMs);
}

// A prompt answered with password and Enter, then checked.
bool Answer(GuessPause& pause, PasswordStore& store, const std::string& password)
{
    // Each answer has a prompt of its own, so the pause is the one thing carried from answer to
    // answer. The result is false both for a wrong password and for input dropped in a pause.
    SaverPasswordPrompt prompt(pause);
    prompt.UserKey(FormKey::Text, password);
    prompt.UserKey(FormKey::Enter);
    return prompt.Verify(store);
}

TEST(SaverPasswordPromptPauseTest, WhilePausedKeysAreDroppedAndTheTextCountsDown)
{
    FakeClock clock;
    GuessPause pause(clock.Reader());
    FakeStore store;
    store.password = "pass";
    EXPECT_FALSE(Answer(pause, store, "wrong"));
    // The right password, but within the pause: the prompt drops the keys, and Verify neither asks
    // the store nor counts another guess.
    EXPECT_FALSE(Answer(pause, store, "pass"));
    EXPECT_EQ(store.checked.size(), 1u) << "an answer in the pause was checked";
    clock.nowMs += GuessPause::kFirstPauseMs;
    EXPECT_FALSE(Answer(pause, store, "wrong"));
    // The second wrong guess has doubled the pause to 2 s, which the caption below counts down
    // from.
    ASSERT_EQ(pause.SecondsLeft(), 2);

    SaverPasswordPrompt prompt(pause); // opened by the next input, within the pause
    EXPECT_EQ(prompt.Label1.Caption(), "The password is not correct. Try again in 2 s.");
    EXPECT_FALSE(prompt.Edit1.Enabled());
    EXPECT_FALSE(prompt.Button1.Enabled());
    // Typing, Enter, a click on OK and Space are each tried; with the field and OK disabled none
    // of them may do anything.
    Feed(prompt, { Type("pass"), kEnter, ClickOn(prompt.Button1), kSpace });
    EXPECT_FALSE(prompt.Done()) << "the pause took an answer";
    EXPECT_EQ(prompt.Edit1.Length(), 0u) << "keys typed in the pause were kept";
    Feed(prompt, { kTab });
    EXPECT_EQ(prompt.Focused(), &prompt.Button2) << "Tab stops only at Cancel";

    // Of 2000 ms, 1001 are left, which still rounds up to 2 s. The next millisecond leaves 1000,
    // so the caption changes to 1 s and Refresh asks for a repaint.
    clock.nowMs += 999;
    EXPECT_FALSE(prompt.Refresh()) << "nothing to repaint within the same second";
    clock.nowMs += 1;
    EXPECT_TRUE(prompt.Refresh());
    EXPECT_EQ(prompt.Label1.Caption(), "The password is not correct. Try again in 1 s.");
    clock.nowMs += 1000;
    EXPECT_TRUE(prompt.Refresh());
    EXPECT_EQ(prompt.Label1.Caption(), "Enter the password to end the screen saver.");
    EXPECT_TRUE(prompt.Edit1.Enabled());
    EXPECT_TRUE(prompt.Button1.Enabled());
    EXPECT_EQ(prompt.Focused(), &prompt.Edit1) << "the field takes the keyboard back";

    Feed(prompt, { Type("pass"), kEnter });
    EXPECT_TRUE(prompt.Verify(store));
    // The "pass" typed in the pauses is missing here; just the one entered after they ended
    // reached the store.
    EXPECT_EQ(store.checked, (std::vector<std::string> { "wrong", "wrong", "pass" }));
    // A wrong guess after the right one costs the first pause again, not the 4 s that would have
    // come third.
    EXPECT_FALSE(Answer(pause, store, "wrong"));
    EXPECT_EQ(pause.RemainingMs(), GuessPause::kFirstPauseMs) << "the right password did not start the count again";
}

TEST(SaverPasswordPromptPauseTest, ThePauseEndsByItselfWithoutARefresh)
{
    FakeClock clock;
    GuessPause pause(clock.Reader());
    FakeStore store;
    store.password = "pass";
    EXPECT_FALSE(Answer(pause, store, "wrong"));
    SaverPasswordPrompt prompt(pause);
    clock.nowMs += GuessPause::kFirstPauseMs;
    // The prompt has to look at the clock when input arrives. If it relied on Refresh alone, these
    // keys would be dropped although the pause is over.
    Feed(prompt, { Type("pass"), kEnter }); // the host's refresh has not come yet
    EXPECT_TRUE(prompt.Done());
    EXPECT_TRUE(prompt.Verify(store));
}

TEST(SaverPasswordPromptPauseTest, CancelWorksInThePauseAndNeitherEndsNorStartsOne)
{
    FakeClock clock;
    GuessPause pause(clock.Reader());
    FakeStore store;
    store.password = "pass";
    EXPECT_FALSE(Answer(pause, store, "wrong"));
    // Used only to find where Cancel is.
    SaverPasswordPrompt layout(pause);
    const std::vector<std::pair<const char*, std::vector<Step>>> cancels
        = { { "Escape", { kEscape } }, { "a click on Cancel", { ClickOn(layout.Button2) } } };
    for (const auto& [what, steps] : cancels) {
        SCOPED_TRACE(what);
        SaverPasswordPrompt prompt(pause);
        Feed(prompt, { Type("pass") });
        Feed(prompt, steps);
        EXPECT_TRUE(prompt.Done());
        EXPECT_FALSE(prompt.Verify(store));
        // The clock stands still in this loop, so the whole first pause must still remain; a
        // longer one would mean that giving up was counted, none that it ended the wait.
        EXPECT_EQ(pause.RemainingMs(), GuessPause::kFirstPauseMs) << "Cancel changed the pause";
    }
    SaverPasswordPrompt closed(pause);
    closed.CloseBox();
    EXPECT_TRUE(closed.Done());
    EXPECT_FALSE(closed.Verify(store));
    EXPECT_TRUE(pause.Paused()) << "the close box ended the pause";

    // From here on the pause is over, and giving up is tried on a prompt that does take text.
    clock.nowMs += GuessPause::kFirstPauseMs;
    SaverPasswordPrompt cancelled(pause);
    Feed(cancelled, { Type("wro"), kEscape });
    EXPECT_FALSE(cancelled.Verify(store));
    EXPECT_FALSE(pause.Paused()) << "Cancel after the pause counted as a wrong password";
    EXPECT_EQ(store.checked, std::vector<std::string> { "wrong" });
    EXPECT_FALSE(Answer(pause, store, "wrong"));
    // A second wrong guess costs twice the first pause. Had Cancel counted as a guess it would be
    // four times, and had it cleared the count only once.
    EXPECT_EQ(pause.RemainingMs(), 2 * GuessPause::kFirstPauseMs) << "Cancel started the count again";
}

TEST(SaverPasswordPromptPauseTest, APausedPromptShowsADisabledFieldWithoutACaret)
{
    FakeClock clock;
    GuessPause pause(clock.Reader());
    pause.WrongGuess();
    SaverPasswordPrompt prompt(pause);
    test::RasterCanvas canvas(prompt.ClientWidth, prompt.ClientHeight);
    prompt.Paint(canvas);
    const SystemColours system;
    ASSERT_NE(FindText(canvas, "The password is not correct. Try again in 1 s."), nullptr);
    EXPECT_EQ(FindText(canvas, "OK")->Ink, system.BtnShadow);
    // The point where the caret of an empty field would stand, so one look rules out both the
    // caret and the white of an enabled field.
    EXPECT_EQ(canvas.At(prompt.Edit1.Left() + 4, prompt.Edit1.Top() + 10), system.BtnFace) << "no caret, no white";
    // Measured with 30 s, the longest pause there is, since that caption is the widest the label
    // has to hold.
    EXPECT_LE(canvas.TextWidth("The password is not correct. Try again in 30 s."), prompt.Label1.Width());
}

TEST(AskUnlessPausedTest, ARefusedSystemDialogIsNotShownAgainUntilThePauseEnds)
{
    FakeClock clock;
    GuessPause pause(clock.Reader());
    // One entry for each time the dialog may really be shown; a call made within the pause must
    // not use one up.
    std::vector<bool> answers { false, false, true };
    int shown = 0;
    const auto ask = [&] { return answers[size_t(shown++)]; };
    EXPECT_FALSE(AskUnlessPaused(pause, ask));
    // The clock has not moved, so this call returns false without running ask.
    EXPECT_FALSE(AskUnlessPaused(pause, ask));
    EXPECT_EQ(shown, 1) << "the dialog was shown within the pause";
    clock.nowMs += GuessPause::kFirstPauseMs;
    EXPECT_FALSE(AskUnlessPaused(pause, ask));
    EXPECT_EQ(pause.RemainingMs(), 2 * GuessPause::kFirstPauseMs);
    // The second refusal doubled the pause. One millisecond before its end the dialog is still
    // held back, and at the end it is shown for the third time.
    clock.nowMs += 2 * GuessPause::kFirstPauseMs - 1;
    EXPECT_FALSE(AskUnlessPaused(pause, ask));
    clock.nowMs += 1;
    EXPECT_TRUE(AskUnlessPaused(pause, ask));
    EXPECT_EQ(shown, 3);
    // The accepted dialog counts as a right guess and leaves no pause behind.
    EXPECT_FALSE(pause.Paused());
}

} // namespace
} // namespace mv
