#include "platform/x11/scaled_dialogs.h"

#include "config/message_box.h"

#include <FL/Fl.H>
#include <FL/Fl_Box.H>
#include <FL/Fl_Browser_.H>
#include <FL/Fl_Button.H>
#include <FL/Fl_Color_Chooser.H>
#include <FL/Fl_Double_Window.H>
#include <FL/Fl_Input_.H>
#include <FL/Fl_Menu_.H>
#include <FL/Fl_Return_Button.H>
#include <FL/Fl_Value_Input.H>
#include <FL/fl_draw.H>

#include <vector>

namespace mv::x11 {

namespace {

void ScaleFonts(Fl_Widget& widget, DisplayScale scale)
{
    widget.labelsize(scale.Px(widget.labelsize()));
    if (auto* input = dynamic_cast<Fl_Input_*>(&widget)) input->textsize(scale.Px(input->textsize()));
    if (auto* value = dynamic_cast<Fl_Value_Input*>(&widget)) value->textsize(scale.Px(value->textsize()));
    if (auto* menu = dynamic_cast<Fl_Menu_*>(&widget)) menu->textsize(scale.Px(menu->textsize()));
    if (auto* browser = dynamic_cast<Fl_Browser_*>(&widget)) {
        browser->textsize(scale.Px(browser->textsize()));
        browser->scrollbar_size(scale.Px(browser->scrollbar_size() ? browser->scrollbar_size() : Fl::scrollbar_size()));
    }
}

// FLTK keeps every widget's place in its window's coordinates, nested groups
// too, so each rectangle scales by its own edges, as the configuration
// window's controls do.
void ScaleChildren(Fl_Group& group, DisplayScale scale)
{
    for (int i = 0; i < group.children(); ++i) {
        Fl_Widget& child = *group.child(i);
        const DeviceRect rect = scale.Rect(child.x(), child.y(), child.w(), child.h());
        ScaleFonts(child, scale);
        if (Fl_Group* inner = child.as_group(); inner && !child.as_window()) {
            // A group's own resize would move and stretch its children by its
            // rules: they are placed one by one instead.
            ScaleChildren(*inner, scale);
            child.Fl_Widget::resize(rect.Left, rect.Top, rect.Width, rect.Height);
            inner->init_sizes();
        } else {
            child.resize(rect.Left, rect.Top, rect.Width, rect.Height); // inner parts follow (a value input's field)
        }
    }
}

} // namespace

void ScaleWidgets(Fl_Group& group, DisplayScale scale)
{
    if (scale.IsOne()) return;
    ScaleFonts(group, scale);
    ScaleChildren(group, scale);
    if (group.as_window())
        group.Fl_Widget::resize(group.x(), group.y(), scale.Px(group.w()), scale.Px(group.h()));
    else
        group.Fl_Widget::resize(scale.Px(group.x()), scale.Px(group.y()), scale.Px(group.w()), scale.Px(group.h()));
    group.init_sizes();
}

// --- the colour dialog ---------------------------------------------------------

namespace {

// FLTK's own colour dialog, part for part: the chooser, the new colour beside
// the old one, OK and Cancel.
struct ColourDialog {
    Fl_Double_Window Window { 215, 200 };
    Fl_Color_Chooser Chooser { 10, 10, 195, 115 };
    Fl_Box NewColour { FL_ENGRAVED_BOX, 10, 130, 95, 40, nullptr };
    Fl_Box OldColour { FL_ENGRAVED_BOX, 105, 130, 100, 40, nullptr };
    Fl_Return_Button Ok { 10, 175, 95, 20, "OK" };
    Fl_Button Cancel { 105, 175, 100, 20, "Cancel" };
    bool Chosen = false;

    ColourDialog() { Window.end(); }
};

uchar Byte(double value)
{
    return static_cast<uchar>(255.0 * value + 0.5);
}

} // namespace

bool ChooseColour(const char* title, unsigned char& red, unsigned char& green, unsigned char& blue, DisplayScale scale)
{
    ColourDialog dialog;
    dialog.Window.label(title);
    dialog.Window.set_modal();
    dialog.Chooser.mode(1); // bytes, as the swatches hold them
    dialog.Chooser.rgb(red / 255.0, green / 255.0, blue / 255.0);
    dialog.OldColour.color(fl_rgb_color(red, green, blue));
    dialog.NewColour.color(fl_rgb_color(red, green, blue));
    dialog.Chooser.callback(
        [](Fl_Widget* widget, void* data) {
            auto& chooser = *static_cast<Fl_Color_Chooser*>(widget);
            auto& box = *static_cast<Fl_Box*>(data);
            box.color(fl_rgb_color(Byte(chooser.r()), Byte(chooser.g()), Byte(chooser.b())));
            box.redraw();
        },
        &dialog.NewColour);
    dialog.Ok.callback(
        [](Fl_Widget*, void* data) {
            auto& self = *static_cast<ColourDialog*>(data);
            self.Chosen = true;
            self.Window.hide();
        },
        &dialog);
    dialog.Cancel.callback([](Fl_Widget*, void* data) { static_cast<ColourDialog*>(data)->Window.hide(); }, &dialog);
    ScaleWidgets(dialog.Window, scale);
    dialog.Window.hotspot(&dialog.Window);
    dialog.Window.show();
    while (dialog.Window.shown()) Fl::wait();
    if (!dialog.Chosen) return false;
    red = Byte(dialog.Chooser.r());
    green = Byte(dialog.Chooser.g());
    blue = Byte(dialog.Chooser.b());
    return true;
}

// --- the message box -------------------------------------------------------------

// FLTK draws a left-aligned label 3 pixels in from each side of its box.
constexpr int kLabelInset = 6;

void ShowMessageBox(const char* title, const std::string& text, DisplayScale scale)
{
    // The text is measured in the font it is drawn in, then laid out in
    // design pixels and scaled with the rest.
    int width = 0, height = 0;
    fl_font(FL_HELVETICA, scale.Px(kMessageTextPixels));
    fl_measure(text.c_str(), width, height, 0);
    width += kLabelInset;
    const MessageBoxLayout layout = LayOutMessageBox(DesignLengthFor(width, scale), DesignLengthFor(height, scale));

    Fl_Window window(layout.ClientWidth, layout.ClientHeight);
    Fl_Box message(layout.Text.Left, layout.Text.Top, layout.Text.Width, layout.Text.Height);
    message.copy_label(text.c_str());
    message.labelfont(FL_HELVETICA);
    message.labelsize(kMessageTextPixels);
    message.align(FL_ALIGN_LEFT | FL_ALIGN_TOP | FL_ALIGN_INSIDE | FL_ALIGN_WRAP);
    Fl_Return_Button ok(layout.Button.Left, layout.Button.Top, layout.Button.Width, layout.Button.Height, "OK");
    ok.labelsize(kMessageTextPixels);
    ok.callback([](Fl_Widget* widget, void*) { widget->window()->hide(); });
    window.end();
    window.label(title);
    window.set_modal();
    ScaleWidgets(window, scale);
    window.hotspot(&ok);
    window.show();
    while (window.shown()) Fl::wait();
}

} // namespace mv::x11
