// Sections:
//   the table    - CreateWidgets, ChangeScale, what each widget is made as
//   updates      - ControlChanged
//   input rules  - Press, Release, Key, Text, Select, Arrow, the windows
#include "config/form_binding.h"

namespace mv {

// A window larger than the screen gets a negative place, so it sticks out equally on both sides:
// 1000 on a screen of 800 starts at -100.
DevicePoint CentredOnScreen(int screenWidth, int screenHeight, int outerWidth, int outerHeight)
{
    return { (screenWidth - outerWidth) / 2, (screenHeight - outerHeight) / 2 };
}

// --- the table ----------------------------------------------------------------

namespace {

// The kind of widget that stands for a control; the bevels, Image1 and the
// timer have none (the form paints the first two, the link paints Image1).
std::optional<WidgetKind> KindFor(form::Control& control)
{
    // dynamic_cast also matches derived classes and the first match wins, so a control type that
    // derives from another one in this list has to be tested before it.
    if (dynamic_cast<form::SpinEdit*>(&control)) return WidgetKind::SpinEdit;
    if (dynamic_cast<form::Button*>(&control)) return WidgetKind::Button;
    if (dynamic_cast<form::CheckBox*>(&control)) return WidgetKind::CheckBox;
    if (dynamic_cast<form::RadioButton*>(&control)) return WidgetKind::RadioButton;
    if (dynamic_cast<form::ListBox*>(&control)) return WidgetKind::ListBox;
    if (dynamic_cast<form::Panel*>(&control)) return WidgetKind::Panel;
    if (dynamic_cast<form::Label*>(&control)) return WidgetKind::Label;
    if (dynamic_cast<form::Edit*>(&control)) return WidgetKind::Edit;
    return std::nullopt;
}

} // namespace

void FormBinding::Add(form::Control& control, WidgetKind kind, FormWindow window)
{
    // The position in m_widgets is the widget's id, so entries may only be added at the end once
    // ids are in use. The entry points at the control, which must outlive the table.
    m_widgets.push_back({ &control, kind, window });
}

// Builds the table first and the widgets second, so that every id is settled before the driver
// sees one. The form's own controls take the first ids, in the order of Controls(), and the
// dialog's four follow. Calling it again starts the table afresh.
void FormBinding::CreateWidgets(DisplayScale scale)
{
    m_scale = scale;
    m_widgets.clear();
    for (form::Control* control : m_form.Controls())
        if (const auto kind = KindFor(*control)) Add(*control, *kind, FormWindow::Config);
    // The dialog's kinds are given by hand here, and each must match the control's real type,
    // because TextOf and SpecOf cast by kind without checking.
    Tsavescreen& dialog = m_form.savescreen;
    Add(dialog.Label1, WidgetKind::Label, FormWindow::SaveDialog);
    Add(dialog.Edit1, WidgetKind::Edit, FormWindow::SaveDialog);
    Add(dialog.Button1, WidgetKind::Button, FormWindow::SaveDialog);
    Add(dialog.Button2, WidgetKind::Button, FormWindow::SaveDialog);
    // While this is set UserEvent drops whatever the driver reports, so a callback fired by
    // creating a widget is not taken for the user's input.
    m_updating = true;
    for (WidgetId id = 0; id < WidgetCount(); ++id) m_driver.CreateWidget(id, SpecOf(m_widgets[size_t(id)]));
    m_updating = false;
    // Comes after the loop, so that the first time round no change is passed to the driver for a
    // widget it has not created yet.
    m_form.SetObserver(this);
}

void FormBinding::ChangeScale(DisplayScale scale)
{
    // Must be set before the loop, since PlaceOf takes the new scale from m_scale. Only places are
    // sent again; texts, states and list rows do not depend on the scale.
    m_scale = scale;
    m_updating = true;
    for (WidgetId id = 0; id < WidgetCount(); ++id) m_driver.PlaceWidget(id, PlaceOf(m_widgets[size_t(id)]));
    m_updating = false;
}

WidgetPlace FormBinding::PlaceOf(const Widget& widget) const
{
    const form::Control& control = *widget.Control;
    WidgetPlace place;
    place.Bounds = m_scale.Rect(control.Left(), control.Top(), control.Width(), control.Height());
    place.Field = place.Bounds;
    if (widget.Kind == WidgetKind::SpinEdit) {
        const int arrows = m_scale.Px(kSpinArrowWidth);
        // The field gives up the arrows' width and the arrows begin where it ends, so the two fill
        // the bounds exactly. With bounds 60 wide and arrows of 16, the field is 44 wide and the
        // arrows start at Left + 44.
        place.Field.Width -= arrows;
        place.Arrows = { place.Bounds.Left + place.Field.Width, place.Bounds.Top, arrows, place.Bounds.Height };
    }
    place.Font = control.Font;
    // The point size stays as it is and only Dpi carries the scale; scaling both would enlarge the
    // text twice. By PixelsForPoints, 9 points are 12 pixels at 96 dpi and 24 at 192.
    place.Font.Dpi = m_scale.Dpi();
    if (widget.Kind == WidgetKind::ListBox) place.RowHeight = m_scale.Px(kListRowHeight);
    return place;
}

// The static_casts rely on Kind naming the control's real type, which CreateWidgets sees to. A
// list box and a panel have no single text and give an empty one.
std::string FormBinding::TextOf(const Widget& widget) const
{
    const form::Control& control = *widget.Control;
    switch (widget.Kind) {
    case WidgetKind::SpinEdit:
        return static_cast<const form::SpinEdit&>(control).Text();
    case WidgetKind::Button:
        return static_cast<const form::Button&>(control).Caption;
    case WidgetKind::CheckBox:
        return static_cast<const form::CheckBox&>(control).Caption;
    case WidgetKind::RadioButton:
        return static_cast<const form::RadioButton&>(control).Caption;
    case WidgetKind::Label:
        return static_cast<const form::Label&>(control).Caption();
    case WidgetKind::Edit:
        return static_cast<const form::Edit&>(control).Text();
    case WidgetKind::ListBox:
    case WidgetKind::Panel:
        break;
    }
    return {};
}

// Collects the state a widget is created with. Checked is filled in for radio buttons and check
// boxes and keeps its default for other kinds, which ControlChanged also relies on.
WidgetSetup FormBinding::SpecOf(const Widget& widget) const
{
    const form::Control& control = *widget.Control;
    WidgetSetup setup;
    setup.Kind = widget.Kind;
    setup.Window = widget.Window;
    setup.Text = TextOf(widget);
    setup.Place = PlaceOf(widget);
    setup.Visible = control.Visible();
    setup.Enabled = control.Enabled();
    setup.TabStop = control.TabStop();
    if (widget.Kind == WidgetKind::RadioButton) setup.Checked = static_cast<const form::RadioButton&>(control).Checked();
    if (widget.Kind == WidgetKind::CheckBox) setup.Checked = static_cast<const form::CheckBox&>(control).Checked();
    // Enter presses the dialog's OK wherever the focus is.
    setup.DefaultButton = &control == &m_form.savescreen.Button1;
    return setup;
}

// Compares addresses, not contents. The result is -1 for a control without a widget, such as a
// bevel or the timer.
int FormBinding::IdOf(const form::Control& control) const
{
    for (WidgetId id = 0; id < WidgetCount(); ++id)
        if (m_widgets[size_t(id)].Control == &control) return id;
    return -1;
}

// --- updates --------------------------------------------------------------------

void FormBinding::ControlChanged(form::Control& control, form::Property property)
{
    const WidgetId id = IdOf(control);
    // Controls without a widget may change as well; there is nothing to tell the driver about
    // them.
    if (id < 0) return;
    const Widget& widget = m_widgets[size_t(id)];
    // Setting a widget's text or state can make a toolkit report a change as if the user had made
    // it. The flag lets UserEvent drop such echoes, but only those that arrive before the driver
    // call returns.
    m_updating = true;
    switch (property) {
    case form::Property::Bounds:
        m_driver.PlaceWidget(id, PlaceOf(widget));
        break;
    case form::Property::Visible:
        m_driver.ShowWidget(id, control.Visible());
        break;
    case form::Property::Enabled:
        m_driver.EnableWidget(id, control.Enabled());
        break;
    case form::Property::Text:
        if (widget.Kind != WidgetKind::ListBox && widget.Kind != WidgetKind::Panel) m_driver.SetWidgetText(id, TextOf(widget));
        break;
    case form::Property::Checked:
        m_driver.SetWidgetChecked(id, SpecOf(widget).Checked, control.TabStop());
        break;
    case form::Property::Items:
        // Rows go before the selection, because the index counts within the new rows.
        m_driver.SetWidgetItems(id, As<form::ListBox>(id).Items());
        m_driver.SelectWidgetItem(id, As<form::ListBox>(id).ItemIndex());
        break;
    case form::Property::Selection:
        m_driver.SelectWidgetItem(id, As<form::ListBox>(id).ItemIndex());
        break;
    case form::Property::Colour:
    case form::Property::Look:
        // No value is passed on for these two; the driver is only asked to repaint the widget.
        m_driver.InvalidateWidget(id);
        break;
    }
    m_updating = false;
}

// --- input rules ----------------------------------------------------------------

void FormBinding::UserEvent(const std::function<void()>& event)
{
    // The gate that the input handlers below go through to reach the form. Input that arrives
    // during an update is dropped, not kept for later.
    if (!m_updating) m_form.UserEvent(event);
}

// A press is the link's mouse-down whatever the button: it takes its pressed
// look. Only the left button's release over a control is its click.
void FormBinding::Press(WidgetId id, form::MouseButton button)
{
    if (!Valid(id) || KindOf(id) != WidgetKind::Panel) return;
    UserEvent([this, id, button] { As<form::Panel>(id).UserMouseDown(button); });
}

void FormBinding::Release(WidgetId id, form::MouseButton button, bool inside)
{
    // A release away from the control is no click, so a user can still back out of a press by
    // moving off. The button is handed on to UserClick untested.
    if (!Valid(id) || !inside) return;
    switch (KindOf(id)) {
    case WidgetKind::Panel:
        return UserEvent([this, id, button] { As<form::Panel>(id).UserClick(button); });
    case WidgetKind::Button:
        return UserEvent([this, id, button] { As<form::Button>(id).UserClick(button); });
    case WidgetKind::CheckBox:
        return UserEvent([this, id, button] { As<form::CheckBox>(id).UserClick(button); });
    case WidgetKind::RadioButton:
        return UserEvent([this, id, button] { As<form::RadioButton>(id).UserClick(button); });
    default:
        return;
    }
}

namespace {

bool IsCtrlLetter(const KeyStroke& key, char32_t letter)
{
    // letter has to be a lower-case one: the sum turns U'c' into U'C', so Shift or Caps Lock makes
    // no difference. Alt is ruled out because AltGr reaches Windows programs as Ctrl with Alt.
    return key.Ctrl && !key.Alt && (key.Character == letter || key.Character == letter - U'a' + U'A');
}

} // namespace

// Joins UTF-16 units that arrive one at a time into whole characters. The first value returned is
// the character, or 0 while a first half waits for its partner; the second is the half that was
// waiting before this unit, or 0. For example 0xD83D gives { 0, 0 }, and 0xDE00 after it gives
// 0x10000 + (0x3D << 10) + 0x200 = 0x1F600 together with 0xD83D.
Utf16Typing::Typed Utf16Typing::Take(char16_t unit)
{
    const auto isFirstHalf = [](char32_t u) { return u >= 0xD800 && u <= 0xDBFF; };
    const auto isSecondHalf = [](char32_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
    const char16_t waiting = m_firstHalf;
    // Cleared before any test, so a waiting half is used for one following unit at most.
    m_firstHalf = 0;
    if (isFirstHalf(unit)) {
        m_firstHalf = unit;
        return { 0, waiting }; // a first half after a first half: the older one goes on alone
    }
    if (waiting && isSecondHalf(unit))
        return { 0x10000 + ((char32_t(waiting) - 0xD800) << 10) + (char32_t(unit) - 0xDC00), waiting };
    // An ordinary unit, or a second half with nothing before it, goes on unchanged; a half that
    // was waiting is still handed back beside it.
    return { unit, waiting };
}

// True means the key has been dealt with here; false leaves it to the widget. Keys in the dialog
// go to WindowKey before the kind is looked at, so its edit field cannot keep Enter or Esc for
// itself.
bool FormBinding::Key(WidgetId id, const KeyStroke& key)
{
    if (!Valid(id)) return false;
    if (m_widgets[size_t(id)].Window == FormWindow::SaveDialog) return WindowKey(FormWindow::SaveDialog, key);
    if (KindOf(id) == WidgetKind::SpinEdit) {
        // The arrow keys step; a key that no number holds, Enter among them,
        // is refused with the desktop's sound; Ctrl's keys are the field's.
        if (key.Code == KeyCode::Up || key.Code == KeyCode::Down) {
            // Tested before Ctrl, so Ctrl with Up or Down steps as well.
            const int direction = key.Code == KeyCode::Up ? 1 : -1;
            UserEvent([this, id, direction] { As<form::SpinEdit>(id).UserStep(direction); });
            return true;
        }
        if (key.Ctrl) return false; // the field's own clipboard keys
        // Enter is turned into a carriage return so that it meets the same AcceptsKey test as
        // typed characters. A key without a character stays 0 and goes on to the field.
        const char32_t typed = key.Code == KeyCode::Enter ? U'\r' : key.Character;
        if (typed != 0 && !form::SpinEdit::AcceptsKey(typed)) {
            m_driver.Beep();
            return true;
        }
        return false;
    }
    if (KindOf(id) == WidgetKind::ListBox) {
        if (IsCtrlLetter(key, U'c')) {
            UserEvent([this, id] { As<form::ListBox>(id).UserCopy(); });
            return true;
        }
        if (IsCtrlLetter(key, U'v')) {
            UserEvent([this, id] { As<form::ListBox>(id).UserPaste(); });
            return true;
        }
    }
    return false;
}

// In the dialog Enter presses OK and Esc presses Cancel wherever the focus
// is; the window takes Esc and does nothing with it (Cancel and the close
// box close it).
bool FormBinding::WindowKey(FormWindow window, const KeyStroke& key)
{
    if (window == FormWindow::Config) return key.Code == KeyCode::Escape;
    Tsavescreen& dialog = m_form.savescreen;
    if (key.Code == KeyCode::Enter) {
        UserEvent([&dialog] { dialog.Button1.UserClick(); });
        return true;
    }
    if (key.Code == KeyCode::Escape) {
        UserEvent([&dialog] { dialog.Button2.UserClick(); });
        return true;
    }
    return false;
}

// Takes typed text for the two kinds of field and ignores the rest. The text that ControlChanged
// sets in a widget may come back through here, and UserEvent then drops it.
void FormBinding::Text(WidgetId id, const std::string& text)
{
    if (!Valid(id)) return;
    if (KindOf(id) == WidgetKind::SpinEdit) UserEvent([this, id, text] { As<form::SpinEdit>(id).UserSetText(text); });
    if (KindOf(id) == WidgetKind::Edit) UserEvent([this, id, text] { As<form::Edit>(id).UserSetText(text); });
}

void FormBinding::FocusLost(WidgetId id)
{
    if (Valid(id) && KindOf(id) == WidgetKind::SpinEdit) UserEvent([this, id] { As<form::SpinEdit>(id).UserLeave(); });
}

void FormBinding::Select(WidgetId id, int index)
{
    if (Valid(id) && KindOf(id) == WidgetKind::ListBox) UserEvent([this, id, index] { As<form::ListBox>(id).UserSelect(index); });
}

void FormBinding::Arrow(WidgetId id, int direction)
{
    // Only the sign counts: a direction of 3 steps up once, and 0 or less steps down once.
    if (Valid(id) && KindOf(id) == WidgetKind::SpinEdit)
        UserEvent([this, id, direction] { As<form::SpinEdit>(id).UserStep(direction > 0 ? 1 : -1); });
}

// The window's close box does what Cancel does; the dialog's closes it like
// Cancel.
void FormBinding::CloseBox(FormWindow window)
{
    if (window == FormWindow::Config)
        UserEvent([this] { m_form.Label4Click(); });
    else
        UserEvent([this] { m_form.savescreen.CloseBox(); });
}

void FormBinding::Shown(FormWindow window, bool shown)
{
    // The form is told about its own window only; showing or hiding the dialog is ignored.
    if (window == FormWindow::Config) UserEvent([this, shown] { m_form.WindowShown(shown); });
}

// Toolkits report a move after a release, or on entering, where the pointer
// already was; only a real move changes the link's look, so a pressed link
// stays pressed until the mouse moves.
void FormBinding::MouseMove(int x, int y)
{
    // Compared in device pixels, before scaling, so a move within one design pixel still counts as
    // a move.
    if (m_lastMove == DevicePoint { x, y }) return;
    m_lastMove = DevicePoint { x, y };
    // The form tests positions in layout pixels. At scale 1.5 device pixel 100 falls in design
    // pixel 66, and -1 stays -1, so a point just outside the window does not land on its edge.
    const int designX = m_scale.ToDesign(x), designY = m_scale.ToDesign(y);
    UserEvent([this, designX, designY] { m_form.MouseMoveAt(designX, designY); });
}

// Goes through UserEvent like input does, so a call made while CreateWidgets is still creating
// widgets would be dropped; call it afterwards.
void FormBinding::Opened()
{
    UserEvent([this] { m_form.FormShow(); });
}

} // namespace mv
