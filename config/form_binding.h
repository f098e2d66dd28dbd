// The configuration window's widgets on any host. The binding owns which
// control is which kind of widget, the order widgets are made in, how each
// change of a control reaches its widget, and every rule about what the
// user's raw input means: which mouse button clicks, the spin keys, Ctrl+C
// and Ctrl+V in the preset list, Enter and Esc, the close boxes, the spin
// arrows' width, the list's row height and the window's place on the screen.
//
// A host implements FormDriver (make a widget, and show what it is told)
// and forwards raw events to the binding with their buttons and keys; what
// an event means is the binding's to decide. A host still chooses which of
// its toolkit's events it forwards at all (a Windows control keeps the keys
// it handles itself) and a few details of its own widgets, such as how a
// label is aligned and where a dialog's focus starts. Tests drive the
// binding with a recording driver, so one table of inputs holds every host
// to the same rules.
//
// Sections:
//   widgets and events - WidgetKind, FormWindow, KeyStroke, WidgetSetup
//   FormDriver         - what a host does for the binding
//   FormBinding        - the table, the updates and the input rules
#pragma once

#include "common/display_scale.h"
#include "config/mv_cfg.h"

#include <optional>
#include <string>
#include <vector>

namespace mv {

// --- widgets and events -----------------------------------------------------

enum class WidgetKind { SpinEdit, Button, CheckBox, RadioButton, ListBox, Panel, Label, Edit };

// The windows the widgets live in.
enum class FormWindow { Config, SaveDialog };

// A widget's number, its place in the binding's table; the order of the
// numbers is the order of the tab key.
using WidgetId = int;

// Keys the rules know by name; every other key comes as its character.
enum class KeyCode { Other, Up, Down, Enter, Escape };

struct KeyStroke {
    KeyCode Code = KeyCode::Other;
    char32_t Character = 0; // what the key types, 0 for none
    bool Ctrl = false;
    bool Alt = false;
};

// Typed characters that come as UTF-16 units, one event each (as Windows
// sends them): a character beyond the basic plane arrives as two halves,
// joined here so that the rules judge it once (a number field refuses it
// with one beep, not two).
class Utf16Typing {
public:
    struct Typed {
        // The character this unit types (joined with the first half that
        // waited for it), or 0 while this unit, a first half, waits.
        char32_t Character = 0;
        // The first half that waited, to go on to the control ahead of this
        // unit when the rules do not take the character (or alone, when it
        // got no second half), or 0.
        char16_t Before = 0;
    };
    Typed Take(char16_t unit);

private:
    char16_t m_firstHalf = 0;
};

// The spin edit's arrows and the preset list's rows, in the layout's pixels.
constexpr int kSpinArrowWidth = 15;
constexpr int kListRowHeight = 15;

// Where a widget lies and how it letters, in device pixels at the window's
// scale. A spin edit's field ends where its arrows start.
struct WidgetPlace {
    DeviceRect Bounds;
    DeviceRect Field;
    DeviceRect Arrows;
    FontSpec Font; // with the scale's Dpi
    int RowHeight = 0; // a list's rows
};

struct WidgetSetup {
    WidgetKind Kind = WidgetKind::Label;
    FormWindow Window = FormWindow::Config;
    std::string Text; // caption, label or field text
    WidgetPlace Place;
    bool Visible = true;
    bool Enabled = true;
    bool TabStop = false;
    bool Checked = false;
    bool DefaultButton = false; // pressed by Enter, and drawn so
};

struct DevicePoint {
    int X = 0;
    int Y = 0;
    bool operator==(const DevicePoint&) const = default;
};

// The top-left corner that centres a window of the outer size on a screen.
DevicePoint CentredOnScreen(int screenWidth, int screenHeight, int outerWidth, int outerHeight);

// --- FormDriver ---------------------------------------------------------------

class FormDriver {
public:
    virtual ~FormDriver() = default;

    // Makes the widget numbered id as setup says, in setup.Window.
    virtual void CreateWidget(WidgetId id, const WidgetSetup& setup) = 0;
    virtual void PlaceWidget(WidgetId id, const WidgetPlace& place) = 0;
    virtual void ShowWidget(WidgetId id, bool visible) = 0;
    virtual void EnableWidget(WidgetId id, bool enabled) = 0;
    virtual void SetWidgetText(WidgetId id, const std::string& text) = 0;
    // A round button's or a check box's state; only a tab stop takes the Tab key.
    virtual void SetWidgetChecked(WidgetId id, bool checked, bool tabStop) = 0;
    // A list's entries; the list stays where it was scrolled.
    virtual void SetWidgetItems(WidgetId id, const std::vector<std::string>& items) = 0;
    // A list's selected entry, -1 for none.
    virtual void SelectWidgetItem(WidgetId id, int index) = 0;
    // Paints the widget again (a panel's colour or look changed).
    virtual void InvalidateWidget(WidgetId id) = 0;
    // The desktop's refusal sound.
    virtual void Beep() = 0;
};

// --- FormBinding ----------------------------------------------------------------

class FormBinding : public form::FormObserver {
public:
    FormBinding(Tconfigscreen& form, FormDriver& driver)
        : m_form(form)
        , m_driver(driver)
    {
    }
    FormBinding(const FormBinding&) = delete;
    FormBinding& operator=(const FormBinding&) = delete;

    // Makes every widget at scale, in the order of the tab key: the window's,
    // then the "Save as..." dialog's; from then on the widgets follow their
    // controls.
    void CreateWidgets(DisplayScale scale);
    // The window moved to a display of another scale: every widget is placed
    // and lettered anew.
    void ChangeScale(DisplayScale scale);
    DisplayScale Scale() const { return m_scale; }

    int WidgetCount() const { return static_cast<int>(m_widgets.size()); }
    const form::Control& ControlOf(WidgetId id) const { return *m_widgets[size_t(id)].Control; }
    WidgetKind KindOf(WidgetId id) const { return m_widgets[size_t(id)].Kind; }

    // --- raw events, as a host gets them ---
    // A mouse button goes down on a widget, or comes up (inside: over it).
    // A toolkit's own button reports its click as a release inside.
    void Press(WidgetId id, form::MouseButton button);
    void Release(WidgetId id, form::MouseButton button, bool inside);
    // A key in a widget, or in a window with no widget of its own taking it.
    // True when the binding took it: the widget must not see it.
    bool Key(WidgetId id, const KeyStroke& key);
    bool WindowKey(FormWindow window, const KeyStroke& key);
    // The user changed a field's text.
    void Text(WidgetId id, const std::string& text);
    void FocusLost(WidgetId id);
    // The user picked entry index of a list.
    void Select(WidgetId id, int index);
    // A spin edit's up (+1) or down (-1) arrow.
    void Arrow(WidgetId id, int direction);
    void CloseBox(FormWindow window);
    // The window was iconified (false) or came back (true).
    void Shown(FormWindow window, bool shown);
    // The pointer moved to (x, y) of the window's client area, device pixels.
    void MouseMove(int x, int y);
    // The window is on the screen for the first time.
    void Opened();

    void ControlChanged(form::Control& control, form::Property property) override;

private:
    struct Widget {
        form::Control* Control;
        WidgetKind Kind;
        FormWindow Window;
    };

    void Add(form::Control& control, WidgetKind kind, FormWindow window);
    WidgetSetup SpecOf(const Widget& widget) const;
    WidgetPlace PlaceOf(const Widget& widget) const;
    std::string TextOf(const Widget& widget) const;
    int IdOf(const form::Control& control) const;
    // Runs a user's event unless it is a widget's echo of an update.
    void UserEvent(const std::function<void()>& event);
    template <typename Control> Control& As(WidgetId id) { return static_cast<Control&>(*m_widgets[size_t(id)].Control); }
    bool Valid(WidgetId id) const { return id >= 0 && id < WidgetCount(); }

    Tconfigscreen& m_form;
    FormDriver& m_driver;
    DisplayScale m_scale;
    std::vector<Widget> m_widgets;
    bool m_updating = false; // a widget changed by the binding is no user input
    std::optional<DevicePoint> m_lastMove;
};

} // namespace mv
