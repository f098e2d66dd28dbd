/*
 * Changes the state of the form's controls and tells the observer and the handlers. Most setters
 * return early on an equal value, store the new one and then report it through Changed, so a
 * callback that reads the control sees the new state and one that sets the same value again ends
 * there. Input calls such as UserStep and UserSelect test TakesInput first, then use the program's
 * own setters.
 */
#include "config/form_model.h"

#include "common/int_text.h"
#include "common/mv_error.h"
#include "common/zed_code.h"

namespace mv::form {

// --- Control --------------------------------------------------------------

void Control::SetBounds(int left, int top, int width, int height)
{
    if (left == m_left && top == m_top && width == m_width && height == m_height) return;
    m_left = left;
    m_top = top;
    m_width = width;
    m_height = height;
    Changed(Property::Bounds);
}

void Control::SetVisible(bool visible)
{
    if (visible == m_visible) return;
    m_visible = visible;
    Changed(Property::Visible);
}

void Control::SetEnabled(bool enabled)
{
    if (enabled == m_enabled) return;
    m_enabled = enabled;
    Changed(Property::Enabled);
}

// --- SpinEdit -------------------------------------------------------------

int32_t SpinEdit::Value() const
{
    return ParseInteger(m_text, HexPrefix::DollarOrZeroX).value_or(MinValue);
}

void SpinEdit::SetValue(int32_t value)
{
    SetText(std::to_string(Clamp(value, MinValue, MaxValue)));
}

void SpinEdit::SetText(const std::string& text)
{
    // The comparison is of texts, not numbers: with 7 in range, SetValue(7) on a field that shows
    // 007 rewrites it as 7 and raises OnChange.
    if (text == m_text) return;
    m_text = text;
    Changed(Property::Text);
    Raise(OnChange);
}

void SpinEdit::UserSetText(const std::string& text)
{
    if (TakesInput()) SetText(text);
}

void SpinEdit::UserStep(int direction)
{
    if (!TakesInput()) return;
    // Summed in 64 bits because typed text may hold a number near the int32_t limits, where adding
    // Increment would overflow. With MaxValue 100, stepping up by 5 from 98 gives 103, which
    // becomes 100.
    const int64_t next = int64_t(Value()) + int64_t(direction) * Increment;
    SetValue(static_cast<int32_t>(Clamp64(next)));
}

int64_t SpinEdit::Clamp64(int64_t value) const
{
    if (value < MinValue) return MinValue;
    if (value > MaxValue) return MaxValue;
    return value;
}

void SpinEdit::UserLeave()
{
    Raise(OnExit);
    const int32_t value = Value();
    if (Clamp(value, MinValue, MaxValue) != value) SetValue(value);
}

bool SpinEdit::AcceptsKey(char32_t key)
{
    // Enter must be refused first, since the next line accepts codes below 0x20, backspace among
    // them.
    if (key == U'\r' || key == U'\n') return false;
    if (key < 0x20 || key == 0x7F) return true;
    return (key >= U'0' && key <= U'9') || key == U'+' || key == U'-' || key == U'.';
}

// --- RadioButton ----------------------------------------------------------

void RadioButton::SetCheckedSilently(bool checked)
{
    if (checked == m_checked) return;
    m_checked = checked;
    Changed(Property::Checked);
}

void RadioButton::Select()
{
    if (m_checked) return;
    // The others are cleared before this one is set, so an observer does not see two of the group
    // selected, and OnClick comes last, when the whole group is settled.
    if (m_group)
        for (RadioButton* other : *m_group)
            if (other != this) other->SetCheckedSilently(false);
    SetCheckedSilently(true);
    Raise(OnClick);
}

// A toolkit's round button turns itself over on every click, also on the
// selected one and on a click that does not count; the host then shows the
// model's state again.
void RadioButton::UserClick(MouseButton button)
{
    const ShowAfterwards showState(*this, Property::Checked);
    if (TakesInput() && button == MouseButton::Left) Select();
}

// --- CheckBox -------------------------------------------------------------

void CheckBox::SetChecked(bool checked)
{
    if (checked == m_checked) return;
    m_checked = checked;
    Changed(Property::Checked);
    Raise(OnClick);
}

void CheckBox::UserClick(MouseButton button)
{
    const ShowAfterwards showState(*this, Property::Checked);
    if (TakesInput() && button == MouseButton::Left) SetChecked(!m_checked);
}

// --- ListBox --------------------------------------------------------------

void ListBox::Clear()
{
    m_items.clear();
    // The selection goes without a Selection report; an observer that mirrors it has to read
    // ItemIndex again on Items.
    m_itemIndex = -1;
    Changed(Property::Items);
}

void ListBox::AddItem(const std::string& item)
{
    m_items.push_back(item);
    Changed(Property::Items);
}

void ListBox::DeleteItem(int index)
{
    if (index < 0 || index >= Count()) throw ListIndexError(index);
    m_items.erase(m_items.begin() + index);
    // Deleting the selected entry leaves nothing selected; deleting one above
    // it keeps the same entry selected.
    if (m_itemIndex == index)
        m_itemIndex = -1;
    else if (m_itemIndex > index)
        --m_itemIndex;
    Changed(Property::Items);
}

void ListBox::SetItemIndex(int index)
{
    // Mapped to -1 before the comparison, so index 7 in a list of three with nothing selected
    // reports no change.
    if (index < 0 || index >= Count()) index = -1;
    if (index == m_itemIndex) return;
    m_itemIndex = index;
    Changed(Property::Selection);
}

void ListBox::UserSelect(int index)
{
    const ShowAfterwards showSelection(*this, Property::Selection);
    // An index outside the list is refused here, where SetItemIndex would clear the selection.
    // Picking the selected entry again changes nothing but still raises OnClick.
    if (!TakesInput() || index < 0 || index >= Count()) return;
    SetItemIndex(index);
    Raise(OnClick);
}

// --- Panel, Label, Edit ---------------------------------------------------

void Panel::SetColor(Colour colour)
{
    if (colour == m_colour) return;
    m_colour = colour;
    Changed(Property::Colour);
}

void Panel::SetBevelOuter(Bevel bevel)
{
    if (bevel == m_bevel) return;
    m_bevel = bevel;
    Changed(Property::Look);
}

void Panel::SetBorderWidth(int width)
{
    if (width == m_borderWidth) return;
    m_borderWidth = width;
    Changed(Property::Look);
}

void Label::SetCaption(const std::string& caption)
{
    if (caption == m_caption) return;
    m_caption = caption;
    Changed(Property::Text);
}

void Edit::SetText(const std::string& text)
{
    if (text == m_text) return;
    m_text = text;
    Changed(Property::Text);
}

// --- Timer ----------------------------------------------------------------

void Timer::UseClock(DesktopServices& services)
{
    m_clock = std::make_unique<RepeatingTimer>(services, [this] { Tick(); });
    // Called directly because no property changed: a timer that is already enabled starts now,
    // without a report to the observer.
    ChangedHere(Property::Enabled);
}

void Timer::ChangedHere(Property property)
{
    if (property != Property::Enabled || !m_clock) return;
    // IntervalMs is handed over only when the clock starts, so changing the field alone does not
    // reach a running one.
    if (Enabled())
        m_clock->Start(IntervalMs);
    else
        m_clock->Stop();
}

} // namespace mv::form
