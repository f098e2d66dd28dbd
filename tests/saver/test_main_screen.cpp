// The full-screen window's behaviour: showing, the exit rules, the password
// check, the test run and the frame's pixels, with a fake host and a fake
// password service, on an engine and a preset store of the test's own.
#include "common/mv_error.h"
#include "presets/ini_file.h"
#include "presets/mv_util.h"
#include "saver/mirvane.h"
#include "saver/mv_main.h"
#include "tests/fake_timers.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>

namespace mv {
namespace {

using MemoryProfile = MemoryProfileFile;

// One object plays both the window host and the timers, so SaverRig passes it to the screen twice.
// Calls from the screen are counted or recorded in public fields, and its questions are answered
// from fields a test sets beforehand. No time passes here: tests call Timer1Timer themselves for
// each tick.
class FakeWindowHost : public SaverWindowHost, public test::FakeTimers {
public:
    // Not owned. SaverRig sets it once the screen exists; CloseWindow uses it without a check.
    MainScreen* screen = nullptr;
    // The bounds of the whole desktop, then the list of monitors. With an empty list the bounds
    // are covered as one area.
    DesktopMonitors desktop { { 0, 0, 1024, 768 }, {} };
    CursorPoint cursor { 400, 300 };
    std::string settingsText = "[Mirvane]\npreset=7\n";
    int settingsOpened = 0;
    bool watching = false, lockedOut = false, cursorVisible = true;
    int closes = 0, draws = 0;
    std::vector<TileArea> drawnAreas;
    // The layout of the last frame drawn: nothing for blue, green, red bytes.
    std::optional<PixelFormat> drawnPixels;
    ScreenRect placed;

    DesktopMonitors DesktopToCover() override { return desktop; }
    void PlaceWindow(int32_t left, int32_t top, int32_t width, int32_t height) override { placed = { left, top, width, height }; }
    CursorPoint CursorPosition() override { return cursor; }
    void SetInputWatch(bool installed) override { watching = installed; }
    void SetInputLock(bool locked) override { lockedOut = locked; }
    void SetCursorVisible(bool visible) override { cursorVisible = visible; }
    void DrawTiled(const FrameImage& frame, const std::vector<TileArea>& areas) override
    {
        // Each draw replaces the areas and pixels of the one before, so tests see the last frame
        // only.
        ++draws, drawnAreas = areas;
        drawnPixels = frame.HasWordPixels() ? std::optional(frame.WordFormat()) : std::nullopt;
    }
    void CloseWindow() override
    {
        ++closes;
        // Calls back into the screen while it is still inside its own CloseWindow call. The hiding
        // is therefore complete when the input that caused it returns, and tests can check the
        // result at once.
        screen->FormHide(); // the host reports the hidden window
    }
    std::unique_ptr<ProfileFile> OpenStoredSettingsFile() override
    {
        ++settingsOpened;
        // Built from the text as it stands at each opening, so a test may change settingsText up
        // to the moment of Show().
        return std::make_unique<MemoryProfile>(settingsText);
    }
    void ShowMessage(const std::string&) override { ADD_FAILURE() << "the saver shows no message"; }
    void OpenWebPage(const std::string&) override { }
    bool Timer() const { return !Timers.empty(); }
    // What another program leaves free to take; what the host holds; what
    // was said on the error output.
    InputHold free { true, true };
    InputHold held;
    // Records every request, also those that fail because the window is off the screen.
    std::vector<InputHold> attempts;
    std::vector<std::string> warnings;
    // Whether the window is on the screen, where alone grabs can be made,
    // and whether putting it back works (another program may take it off
    // again at once).
    bool onScreen = true;
    bool restoreWorks = true;
    std::vector<Restoration> restored;
    ScreenRect restoredTo;
    GrabResult TakeInput(InputHold wanted) override
    {
        attempts.push_back(wanted);
        // Nothing new is taken off the screen. The second value reports that the window itself was
        // the obstacle, so that the keeper does not blame another program. The attempt has already
        // been recorded.
        if (!onScreen) return { held, true };
        // What is held stays held, even if it is no longer in free; something new needs to be both
        // wanted and free. With nothing held, both wanted and only the pointer free, the result is
        // { false, true }.
        held = { held.Keyboard || (wanted.Keyboard && free.Keyboard), held.Pointer || (wanted.Pointer && free.Pointer) };
        return { held };
    }
    void ReleaseInput() override { held = {}; }
    void RestoreWindow(const Restoration& restore, const ScreenRect& wanted) override
    {
        restored.push_back(restore);
        restoredTo = wanted;
        // Only reparenting or mapping changes whether the window is on the screen; raising or
        // placing it does not. With restoreWorks false it is off again at once, and the TakeInput
        // that follows fails.
        if (restore.Reparent || restore.Map) onScreen = restoreWorks;
    }
    void Warn(const std::string& line) override { warnings.push_back(line); }
    DisplayPowerReading power;
    int powerReadings = 0;
    DisplayPowerReading ReadDisplayPower() override
    {
        ++powerReadings;
        return power;
    }
};

class FakePasswords : public PasswordService {
public:
    // The two failures throw different types, MvError on reading and std::runtime_error on asking,
    // so the close path has to cope with more than the program's own errors.
    enum class Failure { None, OnReading, OnAsking };
    bool on = false;
    bool answer = false;
    Failure failure = Failure::None;
    int asked = 0;
    std::function<void()> whileAsking;

    bool IsPasswordOn() override
    {
        if (failure == Failure::OnReading) throw MvError("unreadable");
        return on;
    }
    bool VerifyPassword() override
    {
        ++asked;
        // Runs where the dialog would be open, after the question is counted and before it is
        // answered. A test can send input or look at the screen's state from inside the check.
        if (whileAsking) whileAsking();
        if (failure == Failure::OnAsking) throw std::runtime_error("dialog failed");
        return answer;
    }
};

// The pixels of the fake window: not the engine's default word layout, so
// that a frame in them was switched to this window's pixels and no other.
constexpr PixelFormat kWindowPixels { 0x0000FF, 0x00FF00, 0xFF0000 };

// Gives nullopt for a frame of blue, green, red bytes, so that either layout can be compared in
// one expectation.
std::optional<PixelFormat> PixelsOf(const FrameImage& frame)
{
    return frame.HasWordPixels() ? std::optional(frame.WordFormat()) : std::nullopt;
}

std::unique_ptr<EngineState> PreparedEngine()
{
    auto engine = std::make_unique<EngineState>();
    PrepareEngine(*engine, 1);
    return engine;
}

// A saver window with its fakes, and the engine and preset store it works on.
struct SaverRig {
    // The host goes in twice, once as the window and once as the timers. Passing nullopt makes a
    // window that takes no word pixels.
    explicit SaverRig(std::optional<PixelFormat> windowPixels = kWindowPixels)
        : screen(host, passwords, host, *engine, store, windowPixels)
    {
        host.screen = &screen;
    }

    // The order of these members matters: they are built from top to bottom, and screen takes
    // references to the others and dereferences engine. It must stay last, which also means it is
    // destroyed first.
    std::unique_ptr<EngineState> engine = PreparedEngine();
    PresetStore store;
    FakeWindowHost host;
    FakePasswords passwords;
    MainScreen screen;
};

class MainScreenTest : public ::testing::Test {
protected:
    // RunMode and TestRun are globals that outlive a test, and hiding the window clears TestRun,
    // so both are set anew. The rig is already built by now; a test that needs another mode sets
    // it before Show().
    void SetUp() override
    {
        RunMode = ModeSaver;
        TestRun = false;
    }

    void Show() { screen.FormShow(); }
    void Move(int x, int y) { screen.MessageFilter({ InputKind::PointerMove, x, y }); }
    // Sends the kind without a position, so pointer moves go through Move instead.
    void Input(InputKind kind) { screen.MessageFilter({ kind }); }

    SaverRig rig;
    // These references are bound as the fixture is built, so they must stay below rig.
    FakeWindowHost& host = rig.host;
    FakePasswords& passwords = rig.passwords;
    EngineState& engine = *rig.engine;
    PresetStore& store = rig.store;
    MainScreen& screen = rig.screen;
};

TEST(CloseRulesTest, PointerToleranceIsFivePixelsPerAxis)
{
    const CursorPoint start { 100, 200 };
    struct Case {
        int x, y;
        bool closes;
    };
    // Five pixels are still within tolerance, six are not: from x 100, 105 stays and 106 closes.
    // The axes are judged apart, so 105, 195 stays although it is about seven pixels away in a
    // straight line.
    const Case cases[] = {
        { 100, 200, false },
        { 105, 200, false },
        { 95, 205, false },
        { 105, 195, false },
        { 106, 200, true },
        { 94, 200, true },
        { 100, 206, true },
        { 100, 194, true },
        { 106, 206, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloseRules::ShouldClose({ InputKind::PointerMove, c.x, c.y }, start), c.closes) << c.x << "," << c.y;
}

TEST(CloseRulesTest, KeysClicksAndActivationByKind)
{
    const CursorPoint start { 0, 0 };
    EXPECT_TRUE(CloseRules::ShouldClose({ InputKind::KeyDown }, start));
    // The rule itself counts a left click as closing. The window's message filter does not act on
    // one; clicks arrive through FormClick.
    EXPECT_TRUE(CloseRules::ShouldClose({ InputKind::LeftClick }, start));
    EXPECT_TRUE(CloseRules::ShouldClose({ InputKind::Activation }, start));
    EXPECT_FALSE(CloseRules::ShouldClose({ InputKind::SystemKey }, start));
    EXPECT_FALSE(CloseRules::ShouldClose({ InputKind::OtherButton }, start));
    EXPECT_FALSE(CloseRules::ShouldClose({ InputKind::Other }, start));
}

TEST_F(MainScreenTest, ShowLoadsThePresetCoversTheScreenAndStartsTheTimer)
{
    // Differs from the fake's default position, so the StartCursorPos checks below show that the
    // cursor was read on this show and that the global holds no older value.
    host.cursor = { 17, 23 };
    Show();
    EXPECT_EQ(host.settingsOpened, 1);
    EXPECT_EQ(store.PresetIndex, 7);
    EXPECT_EQ(engine.Settings.PresetName, "Lava");
    EXPECT_EQ(host.placed, (ScreenRect { 0, 0, 1024, 768 }));
    EXPECT_EQ(StartCursorPos.X, 17);
    EXPECT_EQ(StartCursorPos.Y, 23);
    EXPECT_TRUE(host.watching);
    EXPECT_FALSE(host.cursorVisible);
    // One hide not yet matched by a show. Hiding the window must bring the count back to 0.
    EXPECT_EQ(screen.CursorCount(), -1);
    EXPECT_TRUE(host.Timer());
    EXPECT_EQ(host.RunningInterval(), kFrameIntervalMs);
    // The frame already has the preset's size before the first tick draws it.
    EXPECT_EQ(engine.Frame.Width(), engine.Settings.ImageSize);

    screen.Timer1Timer();
    EXPECT_EQ(host.draws, 1);
    ASSERT_EQ(host.drawnAreas.size(), 1u);
    EXPECT_EQ(host.drawnAreas[0], (TileArea { { 0, 0, 1024, 768 }, 0, 0 }));
}

// A second monitor left of the primary: the window starts left of the screen
// origin and each monitor is drawn from its own corner; pointer positions
// stay screen positions.
TEST_F(MainScreenTest, ShowCoversEveryMonitorAndTheExitRulesKeepScreenPositions)
{
    // The bounds are left empty, so the window's size comes from the monitors: from -800 to 1024
    // is 1824 wide, and the taller monitor gives 768.
    host.desktop = { {}, { { 0, 0, 1024, 768 }, { -800, 0, 800, 600 } } };
    host.cursor = { -400, 300 };
    Show();
    EXPECT_EQ(host.placed, (ScreenRect { -800, 0, 1824, 768 }));
    screen.Timer1Timer();
    // Areas are in window coordinates, shifted by 800: the left monitor starts at 0 and the
    // primary at 800. The last area fills the strip under the shorter monitor, 768 - 600 = 168
    // rows.
    const std::vector<TileArea> expected { { { 0, 0, 800, 600 }, 0, 0 }, { { 800, 0, 1024, 768 }, 800, 0 },
        { { 0, 600, 800, 168 }, 0, 0 } };
    EXPECT_EQ(host.drawnAreas, expected);

    // Measured from -400, 300 on the screen: five pixels off on both axes stays, six on one
    // closes. Shifting positions into window coordinates on one side only would close at the first
    // move.
    screen.MessageFilter({ InputKind::PointerMove, -405, 305 });
    EXPECT_TRUE(screen.Shown());
    screen.MessageFilter({ InputKind::PointerMove, -406, 300 });
    EXPECT_FALSE(screen.Shown());
}

TEST_F(MainScreenTest, AStoredPresetThatDoesNotConvertShowsTheFirstBuiltInPreset)
{
    host.settingsText = "[Mirvane]\npreset=18\npreset_num=1\npreset_0=Broken|2x\n";
    Show();
    // The bad text must not stop the show: a built-in preset takes its place and the timer still
    // runs.
    EXPECT_EQ(engine.Settings.PresetName, "Cow");
    EXPECT_TRUE(host.Timer());
}

TEST_F(MainScreenTest, SmallMovesAddUpFromTheShowTimePosition)
{
    host.cursor = { 500, 500 };
    Show();
    // Each move is compared with the position at show time, not with the previous move. The step
    // from 505 to 506 is one pixel, but it closes because 506 is six away from 500.
    for (int x : { 502, 504, 505, 505 }) Move(x, 500);
    Move(505, 495);
    EXPECT_EQ(host.closes, 0);
    Move(506, 500);
    EXPECT_EQ(host.closes, 1);
}

TEST_F(MainScreenTest, AltF10AndOtherButtonsDoNotEndTheSaver)
{
    Show();
    Input(InputKind::SystemKey);
    Input(InputKind::OtherButton);
    Input(InputKind::Other);
    Input(InputKind::LeftClick); // a click is the window's own event, not the filter's
    EXPECT_EQ(host.closes, 0);
    screen.FormClick();
    EXPECT_EQ(host.closes, 1);
}

TEST_F(MainScreenTest, InputDuringTheDialogStartsNoSecondCheck)
{
    passwords.on = true;
    // Runs inside the first key's own call. Without the screen's guard the nested key would ask
    // again, which would run this again, without end. The answer stays false, so the saver is
    // still shown afterwards.
    passwords.whileAsking = [&] {
        EXPECT_TRUE(screen.AskingForPassword());
        Input(InputKind::KeyDown);
        Move(900, 900);
        screen.FormClick();
    };
    Show();
    Input(InputKind::KeyDown);
    EXPECT_EQ(passwords.asked, 1);
    EXPECT_FALSE(screen.AskingForPassword());
}

// Ending it, and the password, is in the table of close paths below.
TEST_F(MainScreenTest, TestRunKeepsTheEditedSettings)
{
    RunMode = ModeConfigure;
    TestRun = true;
    passwords.on = true;
    DecodePreset(std::string(BuiltInPresets[3]), engine.Settings);
    // Set after decoding, so that the preset cannot replace it. The frame's width of 77 then shows
    // that the edited settings were used as they stood.
    engine.Settings.ImageSize = 77;
    Show();
    EXPECT_EQ(host.settingsOpened, 0);
    EXPECT_EQ(engine.Settings.PresetName, "Black Fog");
    EXPECT_EQ(engine.Frame.Width(), 77);
}

TEST_F(MainScreenTest, ShowingAgainAfterATestRunReloadsAndRestartsCleanly)
{
    RunMode = ModeConfigure;
    TestRun = true;
    Show();
    Input(InputKind::KeyDown);
    // Hiding cleared the flag, so it has to be set again or the second show would not be a test
    // run.
    TestRun = true; // a second Test
    Show();
    EXPECT_EQ(host.settingsOpened, 0);
    // Would be -2 if the first run had not given back its hide of the cursor.
    EXPECT_EQ(screen.CursorCount(), -1);
    Input(InputKind::KeyDown);
    EXPECT_EQ(screen.CursorCount(), 0);
    // Input after hiding does nothing.
    Input(InputKind::KeyDown);
    // One close per run; the extra key after hiding added none.
    EXPECT_EQ(host.closes, 2);
}

// --- the close paths ------------------------------------------------------------

// What ends the saver: input, a click or the system's close request, through
// the password check unless there is no password or this is a test run.
enum class CloseInput { Key, Activation, FarMove, Click, Request };

struct ClosePath {
    const char* what;
    RunModeKind runMode;
    bool testRun;
    // The answer matters only when the question is asked and the dialog does not fail.
    bool passwordOn, answer;
    FakePasswords::Failure failure;
    CloseInput input;
    bool lockedOut; // input kept from other programs while it is shown
    int asked; // times the password was asked for
    bool closes;
};

// moveToX is used by FarMove only. Its y of 10 matches the start position that ClosePaths sets, so
// x alone decides. A click and a close request go to the screen directly, past the message filter.
void Send(MainScreen& screen, CloseInput input, int32_t moveToX)
{
    switch (input) {
    case CloseInput::Key:
        screen.MessageFilter({ InputKind::KeyDown });
        break;
    case CloseInput::Activation:
        screen.MessageFilter({ InputKind::Activation });
        break;
    case CloseInput::FarMove:
        screen.MessageFilter({ InputKind::PointerMove, moveToX, 10 });
        break;
    case CloseInput::Click:
        screen.FormClick();
        break;
    case CloseInput::Request:
        screen.CloseRequested();
        break;
    }
}

TEST_F(MainScreenTest, ClosePaths)
{
    using Failure = FakePasswords::Failure;
    // Input is locked out, and the password asked for once, in just the rows where the password is
    // on and readable and this is no test run. An unreadable setting or a failing dialog ends the
    // saver; only a check answered with no keeps it going.
    const ClosePath paths[] = {
        { "no password: the first key ends", ModeSaver, false, false, false, Failure::None, CloseInput::Key, false, 0, true },
        { "no password: a click ends", ModeSaver, false, false, false, Failure::None, CloseInput::Click, false, 0, true },
        { "the right password ends", ModeSaver, false, true, true, Failure::None, CloseInput::Activation, true, 1, true },
        { "a wrong password or Cancel: the saver goes on", ModeSaver, false, true, false, Failure::None, CloseInput::FarMove,
            true, 1, false },
        { "a password setting that cannot be read lets it end", ModeSaver, false, true, false, Failure::OnReading,
            CloseInput::Key, false, 0, true },
        { "a dialog that fails lets it end", ModeSaver, false, true, false, Failure::OnAsking, CloseInput::Key, true, 1, true },
        { "a test run ends unasked", ModeConfigure, true, true, false, Failure::None, CloseInput::FarMove, false, 0, true },
        { "a test run inside the saver mode also skips the password", ModeSaver, true, true, false, Failure::None,
            CloseInput::Key, false, 0, true },
        { "a close request, no password: it closes", ModeSaver, false, false, false, Failure::None, CloseInput::Request, false, 0,
            true },
        { "a close request, wrong answer: it stays", ModeSaver, false, true, false, Failure::None, CloseInput::Request, true, 1,
            false },
        { "a close request, right answer: it closes", ModeSaver, false, true, true, Failure::None, CloseInput::Request, true, 1,
            true },
        { "a close request in a test run: it closes unasked", ModeSaver, true, true, false, Failure::None, CloseInput::Request,
            false, 0, true },
    };
    for (const ClosePath& path : paths) {
        SCOPED_TRACE(path.what);
        RunMode = path.runMode;
        TestRun = path.testRun;
        // Built anew for each row, after the modes are set; the fixture's own rig is not used
        // here.
        SaverRig fresh;
        FakeWindowHost& saverHost = fresh.host;
        FakePasswords& saverPasswords = fresh.passwords;
        MainScreen& saver = fresh.screen;
        saverPasswords.on = path.passwordOn;
        saverPasswords.answer = path.answer;
        saverPasswords.failure = path.failure;
        saverPasswords.whileAsking = [&] {
            EXPECT_TRUE(saverHost.cursorVisible) << "the cursor shows over the dialog";
            EXPECT_TRUE(saver.AskingForPassword());
        };
        // The start position for Send: a move to x 30 is 20 pixels away, well past the tolerance.
        saverHost.cursor = { 10, 10 };
        saver.FormShow();
        // The lock is decided on showing, before there has been any input.
        EXPECT_EQ(saverHost.lockedOut, path.lockedOut);

        Send(saver, path.input, 30);
        EXPECT_EQ(saverPasswords.asked, path.asked);
        EXPECT_FALSE(saver.AskingForPassword());
        EXPECT_EQ(saverHost.closes, path.closes ? 1 : 0);
        EXPECT_EQ(saver.Shown(), !path.closes);
        if (path.closes) {
            // From here on, everything that showing set up must be undone, whichever path closed
            // the window.
            EXPECT_FALSE(saverHost.Timer());
            EXPECT_FALSE(saverHost.watching);
            EXPECT_FALSE(saverHost.lockedOut);
            EXPECT_TRUE(saverHost.cursorVisible);
            EXPECT_EQ(saver.CursorCount(), 0) << "the cursor calls paired";
            EXPECT_FALSE(TestRun);
            EXPECT_EQ(PixelsOf(fresh.engine->Frame), std::nullopt) << "hidden, frames are bytes again";
            continue;
        }
        // After a refused close the saver is back as it was before the question: the cursor shown
        // for the dialog is hidden again, and its count is again -1.
        EXPECT_TRUE(saverHost.Timer());
        EXPECT_FALSE(saverHost.cursorVisible);
        EXPECT_EQ(saver.CursorCount(), -1);
        EXPECT_EQ(StartCursorPos.X, 10) << "the start position stays where the saver started";
        EXPECT_TRUE(saverHost.lockedOut);
        EXPECT_EQ(PixelsOf(fresh.engine->Frame), kWindowPixels) << "still shown, frames stay in the window's pixels";
        // The next qualifying input asks again.
        Send(saver, path.input, 31);
        // A move to 31 is still far from the unchanged start at 10, so it qualifies too. A second
        // question also shows that the first one left no asking state behind.
        EXPECT_EQ(saverPasswords.asked, path.asked + 1);
    }
}

// --- the frame's pixels ------------------------------------------------------------

// The host says once which pixels its window takes; the window switches the
// frame to them on show, and back to blue, green, red bytes (which the
// configuration window's preview copies) on hide.
TEST_F(MainScreenTest, FramesAreInTheWindowsPixelsWhileItIsShownAndInBytesOnceHidden)
{
    // The frame has to start as bytes, or the switch checked below would prove nothing.
    ASSERT_EQ(PixelsOf(engine.Frame), std::nullopt);
    Show();
    EXPECT_EQ(PixelsOf(engine.Frame), kWindowPixels);
    EXPECT_EQ(engine.Frame.Width(), engine.Settings.ImageSize);
    screen.Timer1Timer();
    EXPECT_EQ(host.drawnPixels, kWindowPixels) << "the first frame drawn is already in them";
    screen.FormHide();
    EXPECT_EQ(PixelsOf(engine.Frame), std::nullopt);
    // Three bytes a pixel, rounded up to a multiple of four: a width of 77 needs 231 bytes and
    // gets rows of 232.
    EXPECT_EQ(engine.Frame.Stride(), (3 * engine.Frame.Width() + 3) & ~3) << "rows laid out as bytes again";
    Show();
    EXPECT_EQ(PixelsOf(engine.Frame), kWindowPixels) << "and in the window's pixels on every show";
}

TEST(MainScreenPixelsTest, AWindowThatTakesNoWordPixelsGetsFramesOfBytes)
{
    // This test does not use the fixture, so it has to set the global modes itself.
    RunMode = ModeSaver;
    TestRun = false;
    SaverRig rig(std::nullopt);
    rig.screen.FormShow();
    rig.screen.Timer1Timer();
    EXPECT_EQ(rig.host.draws, 1);
    // drawnPixels is also empty before anything is drawn; the draw count checked above is what
    // gives this line its meaning.
    EXPECT_EQ(rig.host.drawnPixels, std::nullopt);
    rig.screen.FormHide();
    EXPECT_EQ(PixelsOf(rig.engine->Frame), std::nullopt);
}

// --- keeping the keyboard and the pointer ------------------------------------------

TEST_F(MainScreenTest, ACloseRequestWhileAskingOrHiddenDoesNothing)
{
    passwords.on = true;
    // The request arrives during the check that the key started, and must neither ask again nor
    // close.
    passwords.whileAsking = [&] { screen.CloseRequested(); };
    Show();
    Input(InputKind::KeyDown);
    EXPECT_EQ(passwords.asked, 1);
    EXPECT_EQ(host.closes, 0);
    // Changed after Show(), with the answer still false. That the next request closes shows that
    // the setting is read again at that time and not kept from the show.
    passwords.on = false;
    screen.CloseRequested();
    EXPECT_EQ(host.closes, 1);
    screen.CloseRequested();
    EXPECT_EQ(host.closes, 1);
}

TEST_F(MainScreenTest, TheKeyboardAlwaysAndThePointerWithThePasswordAreTakenOnceOnScreen)
{
    for (bool passwordOn : { false, true }) {
        SaverRig fresh;
        FakeWindowHost& freshHost = fresh.host;
        fresh.passwords.on = passwordOn;
        fresh.passwords.answer = true;
        MainScreen& window = fresh.screen;
        window.FormShow();
        EXPECT_TRUE(freshHost.attempts.empty()) << "nothing is taken before the window is on the screen";
        // The first attempt is made here and not in FormShow, because grabs succeed only for a
        // window on the screen.
        window.WindowOnScreen();
        // The keyboard is held in both rounds, the pointer only when the password is on.
        EXPECT_EQ(freshHost.held, (InputHold { true, passwordOn }));
        for (int tick = 0; tick < 10; ++tick) window.Timer1Timer();
        EXPECT_EQ(freshHost.attempts.size(), 1u) << "what is held is not taken again";
        EXPECT_TRUE(freshHost.warnings.empty());
        window.CloseRequested();
        EXPECT_EQ(freshHost.held, InputHold {}) << "hiding lets them go";
    }
}

TEST_F(MainScreenTest, WhileAnotherProgramHoldsTheKeyboardTheSaverKeepsTryingAndSaysSo)
{
    passwords.on = true;
    host.free = { false, false };
    Show();
    screen.WindowOnScreen();
    ASSERT_EQ(host.warnings.size(), 1u);
    EXPECT_EQ(host.warnings[0],
        "mirvane: another program holds the keyboard and the pointer; the screen saver keeps trying to take it");

    // Far longer than any give-up time: it still tries every few frames, and
    // reminds the user now and then.
    const int ticks = 20 * InputKeeper::kReminderTicks;
    for (int tick = 0; tick < ticks; ++tick) screen.Timer1Timer();
    // One attempt from WindowOnScreen, then one every kRetryTicks ticks.
    EXPECT_EQ(host.attempts.size(), size_t(1 + ticks / InputKeeper::kRetryTicks));
    // The warning already given plus one for each reminder period, 1 + 20 = 21. Retries between
    // reminders are silent.
    EXPECT_EQ(host.warnings.size(), size_t(1 + ticks / InputKeeper::kReminderTicks));

    host.free.Pointer = true;
    // This many ticks contain a retry wherever the count stands. The pointer is taken as soon as
    // it is free, without waiting for the keyboard.
    for (int tick = 0; tick < InputKeeper::kRetryTicks; ++tick) screen.Timer1Timer();
    EXPECT_EQ(host.held, (InputHold { false, true }));
    host.free.Keyboard = true;
    // Drops the earlier warnings, so that the comparison below sees only the message about
    // success.
    host.warnings.clear();
    for (int tick = 0; tick < InputKeeper::kRetryTicks; ++tick) screen.Timer1Timer();
    EXPECT_EQ(host.held, (InputHold { true, true }));
    EXPECT_EQ(host.warnings, std::vector<std::string> { "mirvane: the screen saver now holds the keyboard and the pointer" });
    const size_t attempts = host.attempts.size();
    for (int tick = 0; tick < 100; ++tick) screen.Timer1Timer();
    EXPECT_EQ(host.attempts.size(), attempts);
}

TEST_F(MainScreenTest, TakenOffTheScreenByAnotherProgramTheWindowGoesBackAndRetakesInputAtOnce)
{
    passwords.on = true;
    Show();
    screen.WindowOnScreen();
    // The place the window must return to, taken from the layout made on showing.
    const ScreenRect full = screen.Layout().Window;
    const size_t attempts = host.attempts.size();

    // Lowered: raised, and the grabs it kept are not taken again.
    SeenWindow lowered { true, true, true, full, true, false };
    EXPECT_TRUE(screen.WindowSeen(lowered).Raise);
    EXPECT_EQ(host.attempts.size(), attempts);

    // Reparented into an unmapped window, which ended its grabs, and taken
    // off again as soon as it is back: every attempt finds the window off
    // the screen, and none blames another program.
    host.onScreen = false;
    host.restoreWorks = false;
    // Cleared by hand, because this fake does not end its grabs when the window leaves the screen.
    host.held = {};
    const SeenWindow hidden { false, true, false, { 0, 0, 1, 1 }, false, false };
    screen.WindowSeen(hidden);
    // The report itself triggers an attempt, without waiting for the retry ticks, even though
    // putting the window back has just failed.
    EXPECT_EQ(host.attempts.size(), attempts + 1);
    // Two reminder periods, long enough for a reminder to show up if these failures were counted
    // against another program.
    for (int tick = 0; tick < 2 * InputKeeper::kReminderTicks; ++tick) screen.Timer1Timer();
    EXPECT_GT(host.attempts.size(), attempts + 2) << "it keeps trying";
    EXPECT_TRUE(host.warnings.empty()) << "no other program holds anything";

    // Put back for good, it takes them at once.
    host.restoreWorks = true;
    const size_t before = host.attempts.size();
    const Restoration restore = screen.WindowSeen(hidden);
    // Each thing wrong with the hidden window has its own flag, and here they are all needed
    // together.
    EXPECT_TRUE(restore.Reparent && restore.Place && restore.Map && restore.Raise && restore.RetakeInput);
    EXPECT_EQ(host.restoredTo, full);
    EXPECT_EQ(host.attempts.size(), before + 1) << "at once, not at the next retry";
    EXPECT_EQ(host.held, (InputHold { true, true }));
    EXPECT_TRUE(host.warnings.empty());
    EXPECT_TRUE(screen.Shown());
    EXPECT_EQ(host.closes, 0);

    // In place, nothing is done.
    const size_t restorations = host.restored.size();
    EXPECT_FALSE(screen.WindowSeen({ true, true, true, full, false, false }).Any());
    // With nothing to mend, the host is not called at all, not even with an empty request.
    EXPECT_EQ(host.restored.size(), restorations);

    // Once hidden, the saver's own window is nobody's business.
    passwords.answer = true;
    screen.CloseRequested();
    ASSERT_FALSE(screen.Shown());
    EXPECT_FALSE(screen.WindowSeen(hidden).Any());
    EXPECT_EQ(host.restored.size(), restorations);
}

TEST_F(MainScreenTest, WithoutThePasswordAWindowOverTheSaverMayStayButTheWindowStillGoesBackInPlace)
{
    passwords.on = false;
    Show();
    screen.WindowOnScreen();
    const ScreenRect full = screen.Layout().Window;
    // The same report asked for a raise in the test above, where the password was on. Being
    // covered is the one case that the password changes here; off the screen or out of place, the
    // window is still put back.
    EXPECT_FALSE(screen.WindowSeen({ true, true, true, full, true, false }).Any()) << "covered, left below";
    const Restoration unmapped = screen.WindowSeen({ true, false, false, full, true, false });
    EXPECT_TRUE(unmapped.Map && unmapped.Raise && unmapped.RetakeInput);
    EXPECT_TRUE(screen.WindowSeen({ true, true, true, { 0, 0, 1, 1 }, false, false }).Place);
}

TEST_F(MainScreenTest, AScreenThatChangesWhileShownIsLaidOutAgainForAllItsMonitors)
{
    host.desktop = { { 0, 0, 640, 480 }, {} };
    Show();
    EXPECT_EQ(host.placed, (ScreenRect { 0, 0, 640, 480 }));
    // The monitors stand side by side, 1280 + 640 = 1920 wide, and the second is shorter, so there
    // is a strip beneath it to fill as well.
    host.desktop = { { 0, 0, 1920, 1024 }, { { 0, 0, 1280, 1024 }, { 1280, 0, 640, 480 } } };
    screen.DesktopChanged();
    EXPECT_EQ(host.placed, (ScreenRect { 0, 0, 1920, 1024 }));
    EXPECT_EQ(screen.Layout().Window, host.placed);
    // The expected areas come from the layout function itself, so this checks that the new desktop
    // reached the window, not the layout's own numbers.
    EXPECT_EQ(screen.Layout().Areas, LayOutSaver(host.desktop).Areas);
    screen.Timer1Timer();
    EXPECT_EQ(host.drawnAreas, LayOutSaver(host.desktop).Areas) << "the next frame fills every monitor";
    // A window left at the old size is then put at the new one.
    EXPECT_TRUE(screen.WindowSeen({ true, true, true, { 0, 0, 640, 480 }, false, true }).Place);
    // The size to restore follows the change too; keeping the one from the show would shrink the
    // window back to 640 by 480.
    EXPECT_EQ(host.restoredTo, host.placed);
}

// --- drawing only what can be seen ------------------------------------------------

TEST(DisplayPowerTest, DarkInEverySavingLevelOnlyWhenTheReadingSaysSo)
{
    using Level = DisplayPowerLevel;
    struct Case {
        DisplayPowerReading reading;
        bool dark;
    };
    // Dark needs all three: the extension is available, power saving is enabled and the level is
    // something other than On. A level of Off alone does not count.
    const Case cases[] = {
        { { false, false, Level::On }, false },
        { { false, true, Level::Off }, false }, // no extension: lit
        { { true, false, Level::Off }, false }, // power saving off
        { { true, true, Level::On }, false },
        { { true, true, Level::Standby }, true },
        { { true, true, Level::Suspend }, true },
        { { true, true, Level::Off }, true },
    };
    for (const Case& c : cases)
        EXPECT_EQ(DisplayIsDark(c.reading), c.dark) << c.reading.Available << c.reading.Enabled << int(c.reading.Level);
}

TEST_F(MainScreenTest, NoFramesWhileTheDisplayIsDarkAndTheNextTickAfterItDraws)
{
    Show();
    screen.Timer1Timer();
    EXPECT_EQ(host.draws, 1);
    // The first tick after showing reads the power as well as drawing.
    EXPECT_EQ(host.powerReadings, 1);
    host.power = { true, true, DisplayPowerLevel::Off };
    // The power is read once a second: the dark display is seen at the next reading.
    for (int tick = 1; tick < kTicksBetweenPowerReadings; ++tick) screen.Timer1Timer();
    // One frame from the first tick and one from each of the kTicksBetweenPowerReadings - 1 ticks
    // since: until the next reading, the display still counts as lit.
    EXPECT_EQ(host.draws, kTicksBetweenPowerReadings);
    const BlobArray before = engine.Blobs;
    for (int tick = 0; tick < 3 * kTicksBetweenPowerReadings; ++tick) screen.Timer1Timer();
    // The first of these ticks reads the power before it would draw, so not even one more frame
    // comes out.
    EXPECT_EQ(host.draws, kTicksBetweenPowerReadings);
    EXPECT_EQ(engine.Blobs, before) << "a tick nobody sees moves nothing";
    // One reading on the first tick and one in each of the three dark periods. Reading goes on in
    // the dark, since that is how the screen learns that the display is lit again.
    EXPECT_EQ(host.powerReadings, 4);
    host.power.Level = DisplayPowerLevel::On;
    // A full period is sure to contain a reading, after which frames are drawn again.
    for (int tick = 0; tick < kTicksBetweenPowerReadings; ++tick) screen.Timer1Timer();
    EXPECT_GT(host.draws, kTicksBetweenPowerReadings);
}

TEST_F(MainScreenTest, NoFramesWhileCoveredOrIconifiedAndDrawingResumesAtTheNextTick)
{
    Show();
    struct Change {
        // A pointer to the setter, so that the same steps run for each reason not to draw.
        void (Sight::*set)(bool);
        const char* what;
    };
    const Change changes[] = { { &Sight::SetFullyCovered, "covered" }, { &Sight::SetIconified, "iconified" },
        { &Sight::SetDisplayDark, "display dark" } };
    for (const Change& change : changes) {
        const int before = host.draws;
        (screen.View().*change.set)(true);
        screen.Timer1Timer();
        screen.Timer1Timer();
        EXPECT_EQ(host.draws, before) << change.what;
        (screen.View().*change.set)(false);
        screen.Timer1Timer();
        // Exactly one frame more: drawing resumes on the very next tick, and the two skipped ones
        // are not made up for.
        EXPECT_EQ(host.draws, before + 1) << change.what;
    }
    // Showing again starts seen.
    screen.View().SetFullyCovered(true);
    screen.FormHide();
    Show();
    screen.Timer1Timer();
    // Hidden while covered, the window counts as seen on the next show. A state carried over would
    // keep the new show from drawing.
    EXPECT_TRUE(screen.View().Seen());
}

} // namespace
} // namespace mv
