// The full-screen window in a test run: queued input passes the loop's hook
// into MainScreen, which hides the window on the input that ends the saver.
#include "platform/win32/message_loop.h"
#include "platform/win32/saver_window.h"
#include "presets/mv_util.h"
#include "saver/mirvane.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace mv::win32 {
namespace {

class SaverWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RunMode = ModeConfigure;
        PrepareEngine(Engine(), 3);
        DecodePreset(std::string(BuiltInPresets[0]), Engine().Settings);
        ASSERT_TRUE(m_window.Create(GetModuleHandleA(nullptr)));
    }

    void ShowTestRun()
    {
        TestRun = true;
        m_window.Show();
        ProcessMessages();
        m_start = StartCursorPos;
    }
    // Posts message as if the input came from the system, then lets the loop
    // take it. Positions are relative to the window, which lies at (0, 0).
    void Send(UINT message, int dx = 0, int dy = 0)
    {
        PostMessageA(m_window.Handle(), message, 0, MAKELPARAM(m_start.X + dx, m_start.Y + dy));
        ProcessMessages();
    }
    bool Visible() const { return IsWindowVisible(m_window.Handle()) != FALSE; }

    SaverWindow m_window {/*endsProgram=*/false};
    CursorPoint m_start;
};

TEST_F(SaverWindowTest, CoversTheScreenAndDrawsTheTile)
{
    ShowTestRun();
    RECT rect {};
    GetWindowRect(m_window.Handle(), &rect);
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(rect.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_TRUE(GetWindowLongA(m_window.Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST);
    EXPECT_TRUE(m_window.Screen().Shown());
}

TEST_F(SaverWindowTest, MovesWithinFivePixelsAndSystemKeysLeaveItRunning)
{
    ShowTestRun();
    const struct {
        UINT message;
        int dx, dy;
    } harmless[] = {{WM_MOUSEMOVE, 5, 5}, {WM_MOUSEMOVE, -5, 0}, {WM_SYSKEYDOWN, 0, 0}, {WM_RBUTTONDOWN, 0, 0},
                    {WM_MBUTTONDOWN, 0, 0}, {WM_KEYUP, 0, 0}};
    for (const auto& input : harmless) {
        Send(input.message, input.dx, input.dy);
        ASSERT_TRUE(Visible()) << std::hex << input.message << " " << input.dx << "," << input.dy;
    }
}

TEST_F(SaverWindowTest, AMoveOfSixPixelsOnEitherAxisAKeyOrALeftClickEndsATestRun)
{
    const struct {
        UINT message;
        int dx, dy;
    } ending[] = {{WM_MOUSEMOVE, 6, 0}, {WM_MOUSEMOVE, 0, -6}, {WM_KEYDOWN, 0, 0}, {WM_LBUTTONUP, 0, 0}};
    for (const auto& input : ending) {
        ShowTestRun();
        ASSERT_TRUE(Visible());
        Send(input.message, input.dx, input.dy);
        EXPECT_FALSE(Visible()) << std::hex << input.message << " " << input.dx << "," << input.dy;
        EXPECT_FALSE(TestRun);
        EXPECT_FALSE(m_window.Screen().Shown());
        EXPECT_GE(m_window.Screen().CursorCount(), 0);   // the cursor is back
    }
}

} // namespace
} // namespace mv::win32
