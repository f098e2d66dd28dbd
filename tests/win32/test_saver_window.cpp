// The full-screen window in a test run: queued input passes the loop's hook
// into MainScreen, which hides the window on the input that ends the saver.
#include "platform/win32/desktop_services.h"
#include "platform/win32/message_loop.h"
#include "platform/win32/saver_window.h"
#include "presets/mv_util.h"
#include "saver/mirvane.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <ostream>
#include <vector>
#include <windows.h>

namespace mv::win32 {
namespace {

// One queued input: the message, and where the pointer is relative to where
// it stood when the run started.
struct Input {
    UINT Message;
    int Dx = 0, Dy = 0;
};

std::ostream& operator<<(std::ostream& out, const Input& input)
{
    return out << "message 0x" << std::hex << input.Message << std::dec << " at " << input.Dx << "," << input.Dy;
}

class SaverWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunMode = ModeConfigure;
        PrepareEngine(m_state->Engine, 3);
        DecodePreset(std::string(BuiltInPresets[0]), m_state->Engine.Settings);
        ASSERT_TRUE(m_window.Create(GetModuleHandleA(nullptr)));
    }

    void ShowTestRun()
    {
        TestRun = true;
        m_window.Show();
        ProcessMessages();
        m_start = StartCursorPos;
    }
    // Posts the input as if it came from the system, then lets the loop
    // take it. The message carries the position relative to the window.
    void Send(const Input& input)
    {
        RECT window {};
        GetWindowRect(m_window.Handle(), &window);
        const int x = m_start.X + input.Dx - window.left, y = m_start.Y + input.Dy - window.top;
        PostMessageA(m_window.Handle(), input.Message, 0, MAKELPARAM(x, y));
        ProcessMessages();
    }
    bool Visible() const { return IsWindowVisible(m_window.Handle()) != FALSE; }

    Win32DesktopServices m_services;
    std::unique_ptr<ProgramState> m_state = std::make_unique<ProgramState>();
    SaverWindow m_window { /*endsProgram=*/false, m_services, *m_state };
    CursorPoint m_start;
};

TEST_F(SaverWindowTest, CoversTheScreenAndDrawsTheTile)
{
    ShowTestRun();
    RECT rect {};
    GetWindowRect(m_window.Handle(), &rect);
    // The virtual screen: with one monitor, the screen itself.
    EXPECT_EQ(rect.left, GetSystemMetrics(SM_XVIRTUALSCREEN));
    EXPECT_EQ(rect.top, GetSystemMetrics(SM_YVIRTUALSCREEN));
    EXPECT_EQ(rect.right - rect.left, GetSystemMetrics(SM_CXVIRTUALSCREEN));
    EXPECT_EQ(rect.bottom - rect.top, GetSystemMetrics(SM_CYVIRTUALSCREEN));
    EXPECT_GE(rect.right - rect.left, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_TRUE(GetWindowLongA(m_window.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(m_window.Screen().Shown());
}

TEST_F(SaverWindowTest, MovesWithinFivePixelsAndSystemKeysLeaveItRunning)
{
    ShowTestRun();
    const Input harmless[] = { { WM_MOUSEMOVE, 5, 5 }, { WM_MOUSEMOVE, -5, 0 }, { WM_SYSKEYDOWN }, { WM_RBUTTONDOWN },
        { WM_MBUTTONDOWN }, { WM_KEYUP } };
    for (const Input& input : harmless) {
        Send(input);
        ASSERT_TRUE(Visible()) << input;
    }
}

TEST_F(SaverWindowTest, AMoveOfSixPixelsOnEitherAxisAKeyOrALeftClickEndsATestRun)
{
    const Input ending[] = { { WM_MOUSEMOVE, 6, 0 }, { WM_MOUSEMOVE, 0, -6 }, { WM_KEYDOWN }, { WM_LBUTTONUP } };
    for (const Input& input : ending) {
        ShowTestRun();
        ASSERT_TRUE(Visible());
        Send(input);
        EXPECT_FALSE(Visible()) << input;
        EXPECT_FALSE(TestRun) << input;
        EXPECT_FALSE(m_window.Screen().Shown()) << input;
        EXPECT_GE(m_window.Screen().CursorCount(), 0) << input; // the cursor is back
    }
}

// On a desktop whose monitors reach left of or above the primary one the
// window starts at negative coordinates; moves still count from the pointer's
// screen position.
TEST_F(SaverWindowTest, MovesAreMeasuredOnTheScreenWhereverTheWindowLies)
{
    ShowTestRun();
    SetWindowPos(m_window.Handle(), nullptr, -300, -200, 2000, 1500, SWP_NOZORDER | SWP_NOACTIVATE);
    Send({ WM_MOUSEMOVE, 5, -5 });
    ASSERT_TRUE(Visible());
    Send({ WM_MOUSEMOVE, 0, 6 });
    EXPECT_FALSE(Visible());
}

// The system's word that the display went off stops the frames (the blobs
// stand still); the word that it is on again lets the next tick draw.
TEST_F(SaverWindowTest, DisplayOffStopsTheFramesAndTheNextTickAfterItComesBackDraws)
{
    ShowTestRun();
    const GUID consoleDisplayState = { 0x6fe69556, 0x704a, 0x47a0, { 0x8f, 0x24, 0xc2, 0x8d, 0x93, 0x6f, 0xda, 0x47 } };
    auto tellDisplayState = [&](DWORD state) {
        POWERBROADCAST_SETTING setting {};
        setting.PowerSetting = consoleDisplayState;
        setting.DataLength = sizeof state;
        std::memcpy(setting.Data, &state, sizeof state);
        return SendMessageA(m_window.Handle(), WM_POWERBROADCAST, PBT_POWERSETTINGCHANGE, reinterpret_cast<LPARAM>(&setting));
    };
    auto tick = [&] {
        m_window.Screen().Timer1Timer();
        ProcessMessages();
    };
    tick();
    EXPECT_EQ(tellDisplayState(0), TRUE);
    EXPECT_FALSE(m_window.Screen().View().Seen());
    const BlobArray still = m_state->Engine.Blobs;
    for (int i = 0; i < 30; ++i) tick(); // past a display power reading too
    EXPECT_EQ(m_state->Engine.Blobs, still);
    tellDisplayState(2); // dimmed: still seen
    tick();
    EXPECT_NE(m_state->Engine.Blobs, still);
    tellDisplayState(0);
    const BlobArray again = m_state->Engine.Blobs;
    tick();
    EXPECT_EQ(m_state->Engine.Blobs, again);
    tellDisplayState(1);
    tick();
    EXPECT_NE(m_state->Engine.Blobs, again);
}

// The window's answers to system commands: a second saver and a close are
// refused, every other command (display power above all) is the system's.
TEST(SaverSystemCommands, RefusesOnlyASecondSaverAndAClose)
{
    const struct {
        WPARAM Command;
        bool Refused;
    } cases[] = {
        { SC_SCREENSAVE, true },
        { SC_SCREENSAVE | 0x3, true }, // the low bits are the system's
        { SC_CLOSE, true },
        { SC_MONITORPOWER, false },
        { SC_MONITORPOWER | 0x2, false },
        { SC_MINIMIZE, false },
        { SC_TASKLIST, false },
        { SC_KEYMENU, false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaverWindow::RefusesSystemCommand(c.Command), c.Refused) << "command 0x" << std::hex << c.Command;
}

// DefWindowProcW calls the thread's CBT hook before it carries out a system
// command: the hook sees exactly the commands that reach it.
std::vector<WPARAM> g_defaultCommands;
LRESULT CALLBACK RecordSystemCommands(int code, WPARAM wParam, LPARAM lParam)
{
    if (code == HCBT_SYSCOMMAND) {
        g_defaultCommands.push_back(wParam & 0xFFF0);
        return 1; // carried out no further: Wine would otherwise act on it
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

TEST_F(SaverWindowTest, DisplayPowerCommandsReachTheDefaultProcedureASecondSaverDoesNot)
{
    ShowTestRun();
    g_defaultCommands.clear();
    HHOOK hook = SetWindowsHookExW(WH_CBT, RecordSystemCommands, nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    SendMessageW(m_window.Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    SendMessageW(m_window.Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    SendMessageW(m_window.Handle(), WM_SYSCOMMAND, SC_MONITORPOWER, 2); // off
    SendMessageW(m_window.Handle(), WM_SYSCOMMAND, SC_MONITORPOWER, 1); // low power
    UnhookWindowsHookEx(hook);
    EXPECT_EQ(g_defaultCommands, (std::vector<WPARAM> { SC_MONITORPOWER, SC_MONITORPOWER }));
    EXPECT_TRUE(Visible()) << "a refused close closed the test run";
}

} // namespace
} // namespace mv::win32
