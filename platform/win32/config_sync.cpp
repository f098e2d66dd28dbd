// Keeping every control window of the configuration window in step with its
// control (see config_window_host.h).
#include "platform/win32/config_window_host.h"

namespace mv::win32 {

void Win32ConfigHost::ControlChanged(form::Control& control, form::Property property) { Sync(control, property); }

void Win32ConfigHost::Sync(form::Control& control, form::Property property)
{
    const auto found = m_widgets.find(&control);
    if (found == m_widgets.end()) return;
    const Widget& widget = found->second;
    m_syncing = true;
    switch (property) {
    case form::Property::Bounds:
        if (const DeviceRect r = Bounds(control); widget.Arrows) {
            const int arrows = m_scale.Px(kSpinButtonWidth);
            MoveWindow(widget.Window, r.Left, r.Top, r.Width - arrows, r.Height, TRUE);
            MoveWindow(widget.Arrows, r.Left + r.Width - arrows, r.Top, arrows, r.Height, TRUE);
        } else {
            MoveWindow(widget.Window, r.Left, r.Top, r.Width, r.Height, TRUE);
        }
        break;
    case form::Property::Visible:
        for (HWND window : {widget.Window, widget.Arrows})
            if (window) ShowWindow(window, control.Visible() ? SW_SHOWNA : SW_HIDE);
        break;
    case form::Property::Enabled:
        for (HWND window : {widget.Window, widget.Arrows})
            if (window) EnableWindow(window, control.Enabled());
        break;
    case form::Property::Text:
        SyncText(control, widget);
        break;
    case form::Property::Checked: {
        bool checked = false;
        if (auto* radio = dynamic_cast<form::RadioButton*>(&control))
            checked = radio->Checked();
        else if (auto* check = dynamic_cast<form::CheckBox*>(&control))
            checked = check->Checked();
        const LONG_PTR style = GetWindowLongPtrA(widget.Window, GWL_STYLE);
        SetWindowLongPtrA(widget.Window, GWL_STYLE, control.TabStop() ? style | WS_TABSTOP : style & ~WS_TABSTOP);
        SendMessageA(widget.Window, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
        break;
    }
    case form::Property::Items:
    case form::Property::Selection:
        SyncList(property, widget.Window);
        break;
    case form::Property::Colour:
    case form::Property::Look:
        InvalidateRect(widget.Window, nullptr, TRUE);
        break;
    }
    m_syncing = false;
}

void Win32ConfigHost::SyncText(form::Control& control, const Widget& widget)
{
    std::string text;
    if (auto* spin = dynamic_cast<form::SpinEdit*>(&control))
        text = spin->Text();
    else if (auto* label = dynamic_cast<form::Label*>(&control))
        text = label->Caption();
    else if (auto* edit = dynamic_cast<form::Edit*>(&control))
        text = edit->Text();
    else
        return;
    if (WindowText(widget.Window) != text) SetWindowTextA(widget.Window, text.c_str());
}

void Win32ConfigHost::SyncList(form::Property property, HWND list)
{
    if (property == form::Property::Items) {
        const LRESULT top = SendMessageA(list, LB_GETTOPINDEX, 0, 0);   // the list stays where it was scrolled
        SendMessageA(list, WM_SETREDRAW, FALSE, 0);
        SendMessageA(list, LB_RESETCONTENT, 0, 0);
        for (const std::string& item : m_form.ListBox1.Items())
            SendMessageA(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        SendMessageA(list, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
        SendMessageA(list, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(list, nullptr, TRUE);
    }
    SendMessageA(list, LB_SETCURSEL, static_cast<WPARAM>(m_form.ListBox1.ItemIndex()), 0);
}

} // namespace mv::win32
