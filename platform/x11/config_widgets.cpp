#include "platform/x11/config_widgets.h"

#include <FL/x.H>
#include <X11/Xatom.h>

namespace mv::x11 {

void AskForFixedFrame(Fl_Window& window, bool toolWindow)
{
    if (!window.shown()) return;
    struct {
        unsigned long flags, functions, decorations;
        long inputMode;
        unsigned long status;
    } hints {1 | 2, 4 | 32, 2 | 8 | 16, 0, 0};   // functions: move, close; decorations: border, title, menu
    const Atom motif = XInternAtom(fl_display, "_MOTIF_WM_HINTS", False);
    XChangeProperty(fl_display, fl_xid(&window), motif, motif, 32, PropModeReplace,
                    reinterpret_cast<unsigned char*>(&hints), 5);
    if (toolWindow) {
        const Atom type = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE", False);
        Atom dialog = XInternAtom(fl_display, "_NET_WM_WINDOW_TYPE_DIALOG", False);
        XChangeProperty(fl_display, fl_xid(&window), type, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<unsigned char*>(&dialog), 1);
    }
}

void UseFont(Fl_Widget& widget, const form::Control& control, DisplayScale scale)
{
    widget.labelfont(FaceFor(control.Font));
    widget.labelsize(PixelsForPoints(control.Font.SizePoints, scale.Dpi()));
}

void UseTextFont(Fl_Input& input, const form::Control& control, DisplayScale scale)
{
    input.textfont(FaceFor(control.Font));
    input.textsize(PixelsForPoints(control.Font.SizePoints, scale.Dpi()));
}

void Place(Fl_Widget& widget, const form::Control& control, DisplayScale scale)
{
    const DeviceRect r = scale.Rect(control.Left(), control.Top(), control.Width(), control.Height());
    widget.resize(r.Left, r.Top, r.Width, r.Height);
}

form::MouseButton ClickingButton()
{
    const int event = Fl::event();
    if (event != FL_PUSH && event != FL_RELEASE && event != FL_DRAG) return form::MouseButton::Left;
    switch (Fl::event_button()) {
    case FL_MIDDLE_MOUSE:
        return form::MouseButton::Middle;
    case FL_RIGHT_MOUSE:
        return form::MouseButton::Right;
    default:
        return form::MouseButton::Left;
    }
}

} // namespace mv::x11
