/*
 * Gives windows their class, title and icon by two routes that share the kWindowIcons table.
 * Windows that follow FLTK's defaults get the class and icon from there, with the pixels repacked
 * as RGBA bytes held in a function-local static. A window outside those defaults has its
 * properties written straight to the X server, with the pixels left as ARGB words.
 */
#include "platform/x11/window_identity.h"

#include "platform/x11/window_icons.h"

#include <FL/Fl_RGB_Image.H>
#include <FL/x.H>
#include <X11/Xatom.h>

#include <cstring>
#include <memory>
#include <vector>

namespace mv::x11 {

namespace {

constexpr char kClassProperty[] = "mirvane\0Mirvane"; // instance, then class

// FLTK keeps pointers to the images it is given: they live as long as the
// process.
struct IconImages {
    // Fl_RGB_Image reads these bytes without copying them. Growing the outer vector moves the
    // inner ones but not their buffers, so earlier images stay valid.
    std::vector<std::vector<unsigned char>> Bytes;
    std::vector<std::unique_ptr<Fl_RGB_Image>> Images;
    std::vector<const Fl_RGB_Image*> Pointers;
};

IconImages& Icons()
{
    static IconImages icons;
    return icons;
}

// _NET_WM_ICON: width, height and the ARGB pixels of each size in turn, each
// in a long, as format 32 properties are passed to Xlib.
std::vector<unsigned long> IconProperty()
{
    std::vector<unsigned long> words;
    for (size_t i = 0; i < kWindowIconCount; ++i) {
        const WindowIcon& icon = kWindowIcons[i];
        words.push_back(static_cast<unsigned long>(icon.Edge));
        words.push_back(static_cast<unsigned long>(icon.Edge));
        // Each 32-bit pixel widens to an unsigned long; an edge of 16 adds 2 + 256 elements.
        words.insert(words.end(), icon.Pixels, icon.Pixels + icon.Edge * icon.Edge);
    }
    return words;
}

} // namespace

void UseMirvaneIdentity()
{
    Fl_Window::default_xclass("mirvane"); // FLTK adds the capitalised class
    IconImages& icons = Icons();
    // A second call stops here, so the images are built once.
    if (!icons.Pointers.empty() || kWindowIconCount == 0) return;
    for (size_t i = 0; i < kWindowIconCount; ++i) {
        const WindowIcon& icon = kWindowIcons[i];
        std::vector<unsigned char> rgba;
        for (int p = 0; p < icon.Edge * icon.Edge; ++p) {
            const uint32_t argb = icon.Pixels[p];
            // 0x80112233 becomes the bytes 11 22 33 80: alpha moves from first to last.
            rgba.insert(rgba.end(),
                { static_cast<unsigned char>(argb >> 16), static_cast<unsigned char>(argb >> 8), static_cast<unsigned char>(argb),
                    static_cast<unsigned char>(argb >> 24) });
        }
        icons.Bytes.push_back(std::move(rgba));
        icons.Images.push_back(std::make_unique<Fl_RGB_Image>(icons.Bytes.back().data(), icon.Edge, icon.Edge, 4));
        icons.Pointers.push_back(icons.Images.back().get());
    }
    Fl_Window::default_icons(icons.Pointers.data(), static_cast<int>(icons.Pointers.size()));
}

void MarkUnmanagedWindow(Fl_Window& window, const char* title)
{
    const Window xid = fl_xid(&window);
    // There is no X window to set properties on until FLTK has shown it.
    if (!xid) return;
    XStoreName(fl_display, xid, title);
    const Atom utf8 = XInternAtom(fl_display, "UTF8_STRING", False);
    XChangeProperty(fl_display, xid, XInternAtom(fl_display, "_NET_WM_NAME", False), utf8, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(title), static_cast<int>(std::strlen(title)));
    // sizeof counts the literal's closing NUL too: 16 bytes, two seven-letter strings, each with
    // the terminator WM_CLASS needs.
    XChangeProperty(fl_display, xid, XA_WM_CLASS, XA_STRING, 8, PropModeReplace,
        reinterpret_cast<const unsigned char*>(kClassProperty), sizeof kClassProperty);
    const std::vector<unsigned long> icon = IconProperty();
    if (!icon.empty())
        XChangeProperty(fl_display, xid, XInternAtom(fl_display, "_NET_WM_ICON", False), XA_CARDINAL, 32, PropModeReplace,
            reinterpret_cast<const unsigned char*>(icon.data()), static_cast<int>(icon.size()));
}

} // namespace mv::x11
