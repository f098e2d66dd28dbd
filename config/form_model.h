// The form model: plain controls with the behaviour that the window handlers
// rely on, free of any toolkit. A host creates one widget per control, feeds
// the user's input in through the User* calls, and keeps each widget in step
// with its control through a FormObserver.
//
// The rules that matter to the handlers and the hosts:
//   - a spin edit raises OnChange exactly when its shown text changes, by the
//     user or by program; Value() reads the text as a number, or MinValue when
//     it is none; SetValue limits the number to MinValue..MaxValue;
//   - selecting a radio button raises its OnClick only when it was not
//     selected; the other buttons of its group are cleared silently;
//   - setting a check box raises OnClick only when its state changes;
//   - setting a list box's selection raises nothing; only the user's choice
//     raises OnClick;
//   - a disabled control takes no user input;
//   - of a group of radio buttons only the selected one is a tab stop;
//   - after the user's choice in a list box the host shows the model's
//     selection again, whatever the handler made of it; after the user's click
//     on a radio button or a check box it shows the model's state again, so
//     a click on the selected radio button leaves it selected;
//   - only the left mouse button clicks a control (the keyboard's click
//     counts as the left button's); the others do nothing to it. A panel's
//     mouse-down is for any button;
//   - each control names the font its text is shown in.
//
// Sections:
//   Control        - place, size, visibility, enabled state, observer
//   SpinEdit       - number field with up and down buttons
//   RadioButton, CheckBox, ListBox, Button, Panel, Label, Edit, Timer
#pragma once

#include "common/canvas.h"
#include "presets/desktop_services.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mv::form {

class Control;

// The font of the program's forms; their controls show their text in it
// unless told otherwise.
inline const FontSpec kFormFont { "Arial", 9, true, true };

// The mouse button behind a press or a click.
enum class MouseButton { Left, Middle, Right };

// What changed on a control, so that a host updates only that.
enum class Property { Bounds, Visible, Enabled, Text, Checked, Items, Selection, Colour, Look };

class FormObserver {
public:
    virtual ~FormObserver() = default;
    virtual void ControlChanged(Control& control, Property property) = 0;
};

// A handler gets the control that raised it, so that one handler can serve
// several controls.
using Handler = std::function<void(Control& sender)>;

// --- Control --------------------------------------------------------------

class Control {
public:
    explicit Control(std::string name)
        : m_name(std::move(name))
    {
    }
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;
    virtual ~Control() = default;

    const std::string& Name() const { return m_name; }

    int Left() const { return m_left; }
    int Top() const { return m_top; }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    void SetBounds(int left, int top, int width, int height);
    void SetLeft(int left) { SetBounds(left, m_top, m_width, m_height); }
    void SetWidth(int width) { SetBounds(m_left, m_top, width, m_height); }
    bool Contains(int x, int y) const { return x >= m_left && x < m_left + m_width && y >= m_top && y < m_top + m_height; }

    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    // Takes user input only when shown and enabled.
    bool TakesInput() const { return m_visible && m_enabled; }
    // Whether the Tab key stops at the control.
    virtual bool TabStop() const { return false; }

    // The font the control's text is shown in.
    FontSpec Font = kFormFont;

    void SetObserver(FormObserver* observer) { m_observer = observer; }

protected:
    void Changed(Property property)
    {
        ChangedHere(property);
        if (m_observer) m_observer->ControlChanged(*this, property);
    }
    // What a kind of control does itself on a change, before the host hears.
    virtual void ChangedHere(Property) { }
    // Tells the host of a property when it goes out of scope, also when a
    // handler failed on the way, so that a widget that changed itself on the
    // user's input shows the model's state again.
    class ShowAfterwards {
    public:
        ShowAfterwards(Control& control, Property property)
            : m_control(control)
            , m_property(property)
        {
        }
        ShowAfterwards(const ShowAfterwards&) = delete;
        ShowAfterwards& operator=(const ShowAfterwards&) = delete;
        ~ShowAfterwards() { m_control.Changed(m_property); }

    private:
        Control& m_control;
        Property m_property;
    };
    void Raise(const Handler& handler)
    {
        if (handler) handler(*this);
    }

private:
    std::string m_name;
    int m_left = 0, m_top = 0, m_width = 0, m_height = 0;
    bool m_visible = true;
    bool m_enabled = true;
    FormObserver* m_observer = nullptr;
};

// --- SpinEdit -------------------------------------------------------------

class SpinEdit : public Control {
public:
    using Control::Control;
    bool TabStop() const override { return true; }

    int32_t MinValue = 0;
    int32_t MaxValue = 100;
    int32_t Increment = 1;
    Handler OnChange;
    Handler OnExit;

    const std::string& Text() const { return m_text; }
    // The text as an integer, or MinValue when it is none. Not limited: while
    // the user types the text may hold any number.
    int32_t Value() const;
    // Limits value to MinValue..MaxValue and shows it.
    void SetValue(int32_t value);

    // The user's typing: the new text of the field.
    void UserSetText(const std::string& text);
    // The up (+1) or down (-1) button or arrow key.
    void UserStep(int direction);
    // The focus leaves the field: OnExit runs, then a number outside the
    // range is limited.
    void UserLeave();
    // Whether the field takes a typed character: digits, signs, the decimal
    // separator and control keys other than Enter.
    static bool AcceptsKey(char32_t key);

private:
    void SetText(const std::string& text);
    int64_t Clamp64(int64_t value) const;
    std::string m_text = "0";
};

// --- RadioButton ----------------------------------------------------------

class RadioButton : public Control {
public:
    using Control::Control;
    bool TabStop() const override { return m_checked; }

    std::string Caption;
    Handler OnClick;

    bool Checked() const { return m_checked; }
    // Selects this button and clears the others of its group. Raises OnClick
    // only when it was not selected.
    void Select();
    // A left click selects the button; the host hears its state afterwards.
    void UserClick(MouseButton button = MouseButton::Left);
    // The buttons that exclude each other; every member gets the same list.
    void JoinGroup(std::vector<RadioButton*>* group) { m_group = group; }

private:
    void SetCheckedSilently(bool checked);
    bool m_checked = false;
    std::vector<RadioButton*>* m_group = nullptr;
};

// --- CheckBox -------------------------------------------------------------

class CheckBox : public Control {
public:
    using Control::Control;
    bool TabStop() const override { return true; }

    std::string Caption;
    Handler OnClick;

    bool Checked() const { return m_checked; }
    // Raises OnClick only when the state changes.
    void SetChecked(bool checked);
    // A left click turns the box over; the host hears its state afterwards.
    void UserClick(MouseButton button = MouseButton::Left);

private:
    bool m_checked = false;
};

// --- ListBox --------------------------------------------------------------

class ListBox : public Control {
public:
    using Control::Control;
    bool TabStop() const override { return true; }

    Handler OnClick;
    Handler OnCopy; // Ctrl+C in the list
    Handler OnPaste; // Ctrl+V in the list

    const std::vector<std::string>& Items() const { return m_items; }
    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear();
    void AddItem(const std::string& item);
    // Raises "List index out of bounds (i)" for an index outside the list.
    void DeleteItem(int index);

    // -1 for none.
    int ItemIndex() const { return m_itemIndex; }
    // Raises nothing. An index outside the list selects nothing.
    void SetItemIndex(int index);
    // The user picks an entry with the mouse or the keyboard. The host hears
    // of the selection afterwards in any case, so that its list shows the
    // model's choice even when the pick was refused or a handler failed.
    void UserSelect(int index);
    // The user presses Ctrl+C or Ctrl+V in the list.
    void UserCopy()
    {
        if (TakesInput()) Raise(OnCopy);
    }
    void UserPaste()
    {
        if (TakesInput()) Raise(OnPaste);
    }

private:
    std::vector<std::string> m_items;
    int m_itemIndex = -1;
};

// --- Button, Panel, Label, Edit, Timer ----------------------------------

class Button : public Control {
public:
    using Control::Control;
    bool TabStop() const override { return true; }

    std::string Caption;
    Handler OnClick;

    void UserClick(MouseButton button = MouseButton::Left)
    {
        if (TakesInput() && button == MouseButton::Left) Raise(OnClick);
    }
};

enum class Bevel { None, Raised, Lowered };

class Panel : public Control {
public:
    using Control::Control;

    Handler OnClick;
    Handler OnMouseDown;

    Colour Color() const { return m_colour; }
    void SetColor(Colour colour);
    Bevel BevelOuter() const { return m_bevel; }
    void SetBevelOuter(Bevel bevel);
    int BorderWidth() const { return m_borderWidth; }
    void SetBorderWidth(int width);

    void UserClick(MouseButton button = MouseButton::Left)
    {
        if (TakesInput() && button == MouseButton::Left) Raise(OnClick);
    }
    // Any button: the link takes its pressed look under each.
    void UserMouseDown(MouseButton = MouseButton::Left)
    {
        if (TakesInput()) Raise(OnMouseDown);
    }

private:
    Colour m_colour;
    Bevel m_bevel = Bevel::Raised;
    int m_borderWidth = 0;
};

class Label : public Control {
public:
    using Control::Control;

    const std::string& Caption() const { return m_caption; }
    void SetCaption(const std::string& caption);

private:
    std::string m_caption;
};

class Edit : public Control {
public:
    using Control::Control;
    bool TabStop() const override { return true; }

    const std::string& Text() const { return m_text; }
    void SetText(const std::string& text);
    void UserSetText(const std::string& text) { SetText(text); }

private:
    std::string m_text;
};

// Ticks every IntervalMs while enabled, once it has a clock: the desktop's
// timer service. Without one (as in tests) it ticks only when told.
class Timer : public Control {
public:
    using Control::Control;

    int IntervalMs = 1000;
    Handler OnTimer;

    void UseClock(DesktopServices& services);
    void Tick()
    {
        if (Enabled()) Raise(OnTimer);
    }

protected:
    void ChangedHere(Property property) override;

private:
    std::unique_ptr<RepeatingTimer> m_clock;
};

} // namespace mv::form
