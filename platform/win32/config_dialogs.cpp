// The configuration window's dialogs on Windows: the colour dialog, the
// "Save as..." dialog run modally in its place, the window's placement, and
// the test run of the full-screen window (see config_window_host.h).
#include "platform/win32/config_window_host.h"

#include <commdlg.h>

namespace mv::win32 {

bool Win32ConfigHost::ExecuteColourDialog(Colour& colour)
{
    static COLORREF customColours[16] = {};
    CHOOSECOLORW choose {};
    choose.lStructSize = sizeof choose;
    choose.hwndOwner = m_window;
    choose.rgbResult = ToColorRef(colour);
    choose.lpCustColors = customColours;
    choose.Flags = CC_RGBINIT | CC_FULLOPEN;
    if (!ChooseColorW(&choose)) return false;
    colour = FromColorRef(choose.rgbResult);
    return true;
}

void Win32ConfigHost::ShowTestSaver()
{
    m_saver.Show();
}

WindowPlacement Win32ConfigHost::ConfigWindowPlacement()
{
    RECT outer {}, client {};
    GetWindowRect(m_window, &outer);
    GetClientRect(m_window, &client);
    return { outer.left, outer.top, outer.bottom - outer.top, client.bottom - client.top };
}

// The dialog's own frame, measured, around its client area at the scale.
int Win32ConfigHost::DialogOuterHeight(int clientHeight)
{
    RECT outer {}, client {};
    if (!m_saveWindow || !GetWindowRect(m_saveWindow, &outer) || !GetClientRect(m_saveWindow, &client))
        return OuterSizeForScale(
            m_scale.Px(m_form.savescreen.ClientWidth), m_scale.Px(clientHeight), kSaveStyle, kSaveExStyle, m_scale)
            .cy;
    return (outer.bottom - outer.top) - client.bottom + m_scale.Px(clientHeight);
}

void Win32ConfigHost::CloseWindow()
{
    if (m_window) DestroyWindow(m_window);
}

// --- save dialog ----------------------------------------------------------------------

// The dialog's window; the binding makes its controls with the window's.
void Win32ConfigHost::CreateSaveDialog()
{
    Tsavescreen& dialog = m_form.savescreen;
    const SIZE outer
        = OuterSizeForScale(m_scale.Px(dialog.ClientWidth), m_scale.Px(dialog.ClientHeight), kSaveStyle, kSaveExStyle, m_scale);
    m_saveWindow = CreateWindowExW(kSaveExStyle | WS_EX_CONTROLPARENT, kSaveClass, Utf16(dialog.Caption).c_str(), kSaveStyle, 0,
        0, outer.cx, outer.cy, m_window, nullptr, m_instance, this);
}

// The dialog's own loop: the configuration window takes no input meanwhile,
// but its timer goes on ticking the preview.
void Win32ConfigHost::RunModal(Tsavescreen& dialog)
{
    // Sized anew: the configuration window may have moved to a monitor of
    // another scale since the last time.
    const SIZE outer
        = OuterSizeForScale(m_scale.Px(dialog.ClientWidth), m_scale.Px(dialog.ClientHeight), kSaveStyle, kSaveExStyle, m_scale);
    SetWindowPos(m_saveWindow, HWND_TOP, dialog.Left, dialog.Top, outer.cx, outer.cy, 0);
    SetClientSize(m_saveWindow, m_scale.Px(dialog.ClientWidth), m_scale.Px(dialog.ClientHeight));
    EnableWindow(m_window, FALSE);
    ShowWindow(m_saveWindow, SW_SHOW);
    HWND name = nullptr;
    for (WidgetId id = 0; id < m_binding.WidgetCount(); ++id)
        if (&m_binding.ControlOf(id) == &dialog.Edit1) name = m_widgets[size_t(id)].Window;
    SetFocus(name);
    SendMessageW(name, EM_SETSEL, 0, -1);
    MSG message {};
    while (dialog.ModalResult == kModalNone && IsWindowVisible(m_saveWindow)) {
        const BOOL got = GetMessageW(&message, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            PostQuitMessage(static_cast<int>(message.wParam)); // for the program's own loop
            break;
        }
        // Enter and Esc are the dialog's wherever the focus is.
        if (message.message == WM_KEYDOWN && (message.wParam == VK_RETURN || message.wParam == VK_ESCAPE)
            && m_binding.WindowKey(FormWindow::SaveDialog, { message.wParam == VK_RETURN ? KeyCode::Enter : KeyCode::Escape }))
            continue;
        if (IsDialogMessageW(m_saveWindow, &message)) continue;
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    EnableWindow(m_window, TRUE);
    ShowWindow(m_saveWindow, SW_HIDE);
    SetActiveWindow(m_window);
}

} // namespace mv::win32
