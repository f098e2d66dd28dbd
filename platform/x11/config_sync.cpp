// The driver's updates: each widget shows what the binding tells it (see
// config_window_host.h).
#include "platform/x11/config_window_host.h"

#include <FL/fl_ask.H>

namespace mv::x11 {

// CreateWidget stores the widget under its id before it calls this, and the lookup here relies on
// that. A spin edit lays out its own field and arrows; the other kinds take the bounds and label
// font directly.
void X11ConfigHost::PlaceWidget(WidgetId id, const WidgetPlace& place)
{
    Fl_Widget& widget = *m_widgets[size_t(id)];
    if (m_binding.KindOf(id) == WidgetKind::SpinEdit) {
        static_cast<SpinWidget&>(widget).PlaceParts(place);
    } else {
        Place(widget, place.Bounds);
        UseFont(widget, place.Font);
        if (m_binding.KindOf(id) == WidgetKind::Edit) UseTextFont(static_cast<Fl_Input&>(widget), place.Font);
        if (m_binding.KindOf(id) == WidgetKind::ListBox) {
            auto* list = static_cast<ListWidget*>(&widget);
            list->textfont(FaceFor(place.Font));
            list->textsize(PixelsForPoints(place.Font.SizePoints, place.Font.Dpi));
            // Fl::scrollbar_size() is one unscaled width for the whole program, so it is scaled
            // for this list alone: 16 becomes 32 at double scale.
            list->scrollbar_size(DisplayScale(place.Font.Dpi).Px(Fl::scrollbar_size()));
        }
    }
    if (widget.window()) widget.window()->redraw(); // the form paints beneath the widgets
}

void X11ConfigHost::ShowWidget(WidgetId id, bool visible)
{
    if (visible)
        m_widgets[size_t(id)]->show();
    else
        m_widgets[size_t(id)]->hide();
}

void X11ConfigHost::EnableWidget(WidgetId id, bool enabled)
{
    if (enabled)
        m_widgets[size_t(id)]->activate();
    else
        m_widgets[size_t(id)]->deactivate();
}

void X11ConfigHost::SetWidgetText(WidgetId id, const std::string& text)
{
    Fl_Widget& widget = *m_widgets[size_t(id)];
    switch (m_binding.KindOf(id)) {
    case WidgetKind::SpinEdit:
        static_cast<SpinWidget&>(widget).ShowText(text);
        break;
    case WidgetKind::Edit:
        // Setting a text again moves the cursor to its end, which would disturb someone typing in
        // the middle, so an equal text is left alone.
        if (text != static_cast<Fl_Input&>(widget).value()) static_cast<Fl_Input&>(widget).value(text.c_str());
        break;
    case WidgetKind::Label:
        // The label is copied because FLTK would otherwise keep a pointer into the caller's
        // string.
        widget.copy_label(text.c_str());
        break;
    default:
        break;
    }
    widget.redraw();
}

void X11ConfigHost::SetWidgetChecked(WidgetId id, bool checked, bool tabStop)
{
    // The cast is unchecked, so id must name a button, a check box or a radio button.
    auto& button = static_cast<Fl_Button&>(*m_widgets[size_t(id)]);
    button.visible_focus(tabStop);
    button.value(checked);
    button.redraw();
}

void X11ConfigHost::SetWidgetItems(WidgetId id, const std::vector<std::string>& items)
{
    static_cast<ListWidget&>(*m_widgets[size_t(id)]).ShowItems(items);
}

void X11ConfigHost::SelectWidgetItem(WidgetId id, int index)
{
    auto& list = static_cast<ListWidget&>(*m_widgets[size_t(id)]);
    if (index >= 0)
        list.select(index + 1);
    else
        list.deselect();
    list.redraw();
}

void X11ConfigHost::InvalidateWidget(WidgetId id)
{
    m_widgets[size_t(id)]->redraw();
}

void X11ConfigHost::Beep()
{
    fl_beep();
}

} // namespace mv::x11
