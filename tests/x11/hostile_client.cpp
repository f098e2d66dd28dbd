// mv-hostile-client: another X client acting on the saver's windows the ways
// X11 allows any client to, for the display tests of the saver's guard.
//
//   mv-hostile-client COMMAND WINDOW [ARGUMENTS]
//
//   lower ID            puts ID below its siblings
//   resize ID W H       resizes ID
//   move ID X Y         moves ID
//   unmap ID            unmaps ID
//   reparent ID         moves ID into a new window of this client's that is
//                       never mapped
//   destroy ID          destroys ID
//   kill ID             ends the connection of ID's client (XKillClient)
//   send-keys ID TEXT   sends ID a press and a release of each character of
//                       TEXT (a newline as Return), made up with XSendEvent
//   send-click ID       sends ID a press and a release of the left button
//   send-focus-out ID   sends ID a FocusOut, as if the focus had gone elsewhere
//   state ID            prints "viewable", "mapped" (mapped inside an unmapped
//                       window) "unmapped" or "gone", then " on-root" or
//                       " elsewhere", " top" when no other window lies above it
//                       on the root, and its geometry WxH+X+Y
//
// The window that reparent makes outlives the client (its close-down mode
// keeps it), so that the window it reparented stays where it put it.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

void SendKey(Display* display, Window window, KeySym symbol, unsigned state)
{
    XEvent event {};
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.subwindow = 0;
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = XKeysymToKeycode(display, symbol);
    event.xkey.state = state;
    for (const int type : { KeyPress, KeyRelease }) {
        event.xkey.type = type;
        XSendEvent(display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event);
    }
}

void PrintState(Display* display, Window window)
{
    XWindowAttributes attributes {};
    if (!XGetWindowAttributes(display, window, &attributes)) {
        std::printf("gone\n");
        return;
    }
    const char* map = attributes.map_state == IsViewable ? "viewable"
        : attributes.map_state == IsUnmapped             ? "unmapped"
                                                         : "mapped";
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, window, &root, &parent, &children, &count);
    if (children) XFree(children);
    const bool onRoot = parent == root;
    bool top = false;
    if (onRoot && XQueryTree(display, root, &root, &parent, &children, &count)) {
        top = count > 0 && children[count - 1] == window;
        if (children) XFree(children);
    }
    std::printf("%s %s%s %dx%d+%d+%d\n", map, onRoot ? "on-root" : "elsewhere", top ? " top" : "", attributes.width,
        attributes.height, attributes.x, attributes.y);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mv-hostile-client COMMAND WINDOW [ARGUMENTS]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "mv-hostile-client: cannot open display\n");
        return 1;
    }
    // A command aimed at a window that is gone does nothing.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const std::string command = argv[1];
    const Window window = std::strtoul(argv[2], nullptr, 0);
    auto number = [&](int i) { return i < argc ? std::atoi(argv[i]) : 0; };
    if (command == "lower") {
        XLowerWindow(display, window);
    } else if (command == "resize") {
        XResizeWindow(display, window, static_cast<unsigned>(number(3)), static_cast<unsigned>(number(4)));
    } else if (command == "move") {
        XMoveWindow(display, window, number(3), number(4));
    } else if (command == "unmap") {
        XUnmapWindow(display, window);
    } else if (command == "reparent") {
        XSetCloseDownMode(display, RetainPermanent);
        const Window hidden = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 100, 100, 0, 0, 0);
        XReparentWindow(display, window, hidden, 0, 0);
    } else if (command == "destroy") {
        XDestroyWindow(display, window);
    } else if (command == "kill") {
        XKillClient(display, window);
    } else if (command == "send-keys") {
        for (const char* c = argc > 3 ? argv[3] : ""; *c; ++c) {
            const char name[2] = { *c, 0 };
            const KeySym symbol = *c == ' ' ? XK_space : *c == '\n' ? XK_Return : XStringToKeysym(name);
            const unsigned shift = (*c >= 'A' && *c <= 'Z') ? ShiftMask : 0;
            SendKey(display, window, symbol, shift);
        }
    } else if (command == "send-click") {
        XEvent event {};
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.button = Button1;
        event.xbutton.same_screen = True;
        event.xbutton.x = event.xbutton.y = event.xbutton.x_root = event.xbutton.y_root = 200;
        for (const int type : { ButtonPress, ButtonRelease }) {
            event.xbutton.type = type;
            XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        }
    } else if (command == "send-focus-out") {
        XEvent event {};
        event.xfocus.type = FocusOut;
        event.xfocus.display = display;
        event.xfocus.window = window;
        event.xfocus.mode = NotifyNormal;
        event.xfocus.detail = NotifyNonlinear;
        XSendEvent(display, window, True, FocusChangeMask, &event);
    } else if (command == "state") {
        PrintState(display, window);
    } else {
        std::fprintf(stderr, "mv-hostile-client: unknown command %s\n", command.c_str());
        return 2;
    }
    XSync(display, False);
    XCloseDisplay(display);
    return 0;
}
