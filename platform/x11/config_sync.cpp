// Keeping every widget of the configuration window in step with its control
// (see config_window_host.h).
#include "platform/x11/config_window_host.h"

#include <FL/Fl_Hold_Browser.H>

#include <algorithm>

namespace mv::x11 {

void X11ConfigHost::ControlChanged(form::Control& control, form::Property property) { SyncWidget(control, property); }

void X11ConfigHost::SyncWidget(form::Control& control, form::Property property)
{
    if (auto spin = m_spins.find(&control); spin != m_spins.end()) {
        spin->second->Sync();
        return;
    }
    if (m_dialogWindow && (&control == &m_form.savescreen.Edit1 || &control == &m_form.savescreen.Button1 ||
                           &control == &m_form.savescreen.Button2)) {
        m_dialogWindow->Sync();
        return;
    }
    const auto found = m_widgets.find(&control);
    if (found == m_widgets.end()) return;
    Fl_Widget& widget = *found->second;
    switch (property) {
    case form::Property::Bounds:
        Place(widget, control, m_scale);
        m_window->redraw();
        break;
    case form::Property::Visible:
        if (control.Visible()) widget.show(); else widget.hide();
        break;
    case form::Property::Enabled:
        if (control.Enabled()) widget.activate(); else widget.deactivate();
        break;
    case form::Property::Checked:
        widget.visible_focus(control.TabStop());
        if (auto* radio = dynamic_cast<form::RadioButton*>(&control))
            static_cast<Fl_Button&>(widget).value(radio->Checked());
        else if (auto* check = dynamic_cast<form::CheckBox*>(&control))
            static_cast<Fl_Button&>(widget).value(check->Checked());
        break;
    case form::Property::Text:
        if (auto* label = dynamic_cast<form::Label*>(&control)) widget.copy_label(label->Caption().c_str());
        break;
    case form::Property::Items:
    case form::Property::Selection: {
        auto& browser = static_cast<Fl_Hold_Browser&>(widget);
        if (property == form::Property::Items) {
            const int top = browser.topline();   // the list stays where it was scrolled
            browser.clear();
            for (const std::string& item : m_form.ListBox1.Items()) browser.add(item.c_str());
            browser.topline(std::min(top, std::max(browser.size(), 1)));
        }
        if (m_form.ListBox1.ItemIndex() >= 0) browser.select(m_form.ListBox1.ItemIndex() + 1);
        else browser.deselect();
        break;
    }
    case form::Property::Colour:
    case form::Property::Look:
        break;
    }
    widget.redraw();
}

} // namespace mv::x11
