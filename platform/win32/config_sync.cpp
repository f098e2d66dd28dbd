// The driver's updates: each control window shows what the binding tells it
// (see config_window_host.h).
#include "platform/win32/config_window_host.h"

namespace mv::win32 {

// Moves a control window and, where it has one, the separate window of its arrows, then gives it
// the font for the new place.
void Win32ConfigHost::PlaceWidget(WidgetId id, const WidgetPlace& place)
{
    const Widget& widget = m_widgets[size_t(id)];
    const DeviceRect& field = place.Field;
    MoveWindow(widget.Window, field.Left, field.Top, field.Width, field.Height, TRUE);
    if (widget.Arrows)
        MoveWindow(widget.Arrows, place.Arrows.Left, place.Arrows.Top, place.Arrows.Width, place.Arrows.Height, TRUE);
    SendMessageW(widget.Window, WM_SETFONT, reinterpret_cast<WPARAM>(m_fonts.For(place.Font)), TRUE);
    // Zero means no row height to set. Index 0 sets the height of every row when a list's rows
    // share one height.
    if (place.RowHeight > 0) SendMessageW(widget.Window, LB_SETITEMHEIGHT, 0, place.RowHeight);
}

void Win32ConfigHost::ShowWidget(WidgetId id, bool visible)
{
    // The arrows are a window of their own and must follow the field; the handle is null for a
    // control without them. SW_SHOWNA leaves the activation where it is.
    for (HWND window : { m_widgets[size_t(id)].Window, m_widgets[size_t(id)].Arrows })
        if (window) ShowWindow(window, visible ? SW_SHOWNA : SW_HIDE);
}

void Win32ConfigHost::EnableWidget(WidgetId id, bool enabled)
{
    for (HWND window : { m_widgets[size_t(id)].Window, m_widgets[size_t(id)].Arrows })
        if (window) EnableWindow(window, enabled);
}

void Win32ConfigHost::SetWidgetText(WidgetId id, const std::string& text)
{
    HWND window = m_widgets[size_t(id)].Window;
    // Setting an edit's text sends EN_CHANGE, which Command hands back to the binding as typed
    // text, and it moves the caret. Equal text is therefore left alone.
    if (WindowText(window) != text) SetWindowTextW(window, Utf16(text).c_str());
}

void Win32ConfigHost::SetWidgetChecked(WidgetId id, bool checked, bool tabStop)
{
    HWND window = m_widgets[size_t(id)].Window;
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    SetWindowLongPtrW(window, GWL_STYLE, tabStop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    // BM_SETCHECK sends no BN_CLICKED, so this does not come back to the binding as a click.
    SendMessageW(window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

void Win32ConfigHost::SetWidgetItems(WidgetId id, const std::vector<std::string>& items)
{
    HWND list = m_widgets[size_t(id)].Window;
    const LRESULT top = SendMessageW(list, LB_GETTOPINDEX, 0, 0); // the list stays where it was scrolled
    SendMessageW(list, WM_SETREDRAW, FALSE, 0);
    // This drops the selection as well as the rows, and nothing below restores it:
    // SelectWidgetItem must come after.
    SendMessageW(list, LB_RESETCONTENT, 0, 0);
    for (const std::string& item : items) SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Utf16(item).c_str()));
    SendMessageW(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    SendMessageW(list, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(list, nullptr, TRUE);
}

void Win32ConfigHost::SelectWidgetItem(WidgetId id, int index)
{
    // An index of -1 clears the selection. LB_SETCURSEL sends no LBN_SELCHANGE, so the binding
    // hears no echo.
    SendMessageW(m_widgets[size_t(id)].Window, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void Win32ConfigHost::InvalidateWidget(WidgetId id)
{
    InvalidateRect(m_widgets[size_t(id)].Window, nullptr, TRUE);
}

void Win32ConfigHost::Beep()
{
    MessageBeep(MB_OK);
}

} // namespace mv::win32
