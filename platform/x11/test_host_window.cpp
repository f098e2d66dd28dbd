// mv-test-host-window: a plain X window that the display tests hand to
// "mirvane /p ID" and "mirvane -window-id ID", standing in for the preview
// pane of a settings program or XScreenSaver's window.
//
//   mv-test-host-window WIDTH HEIGHT
//
// Prints the window's id in decimal once it is mapped, then obeys commands
// on stdin, one a line, answering "ok" to each:
//   unmap | map | resize W H | destroy | quit
// and "grab", which tries to take the pointer and the keyboard, lets them go
// at once, and answers "pointer=yes keyboard=no" and the like.
//
// It also plays a hostile client towards another program's window ID:
//   close ID      sends ID the window manager's close request (WM_DELETE_WINDOW)
//   unmap-other ID  unmaps ID
//   state ID      answers "viewable", "unmapped" or "gone"
//   hold          takes the pointer and the keyboard and keeps them
//   release       lets them go
//
// And a window manager's part, for a display that has none:
//   watch-activation  starts noting the activation requests (_NET_ACTIVE_WINDOW)
//                     sent to the root window
//   activations   answers the noted requests, oldest first, as "ID/SOURCE ..."
//                 (decimal), or "none", and forgets them
//   iconify ID    minimises ID as a window manager without the desktop hints
//                 does: unmaps it and sets its WM_STATE to IconicState
//   other-workspace ID  unmaps ID and keeps its WM_STATE NormalState, as some
//                 window managers do with the windows of another workspace
//   reparent ID DEPTH  puts ID inside DEPTH nested frames, as a reparenting
//                 window manager does
//   list-clients ID  names ID alone in the root's _NET_CLIENT_LIST
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>

namespace {

void WaitForMapState(Display* display, Window window, int wanted)
{
    for (int i = 0; i < 200; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state == wanted) return;
        XSync(display, False);
        struct timespec pause {
            0, 5000000
        };
        nanosleep(&pause, nullptr);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: mv-test-host-window WIDTH HEIGHT\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "mv-test-host-window: cannot open display\n");
        return 1;
    }
    // A hostile command aimed at a window that is gone does nothing; the
    // program answers and goes on.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    const int screen = DefaultScreen(display);
    // Magenta, a colour no preset paints, so that a test sees what was painted over it.
    XColor magenta {};
    magenta.red = magenta.blue = 0xffff;
    const unsigned long background
        = XAllocColor(display, DefaultColormap(display, screen), &magenta) ? magenta.pixel : WhitePixel(display, screen);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 10, 10, std::atoi(argv[1]),
        std::atoi(argv[2]), 0, BlackPixel(display, screen), background);
    XStoreName(display, window, "mv-test-host-window");
    XMapWindow(display, window);
    WaitForMapState(display, window, IsViewable);
    std::cout << window << std::endl;

    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream command(line);
        std::string verb;
        command >> verb;
        if (verb == "unmap") {
            XUnmapWindow(display, window);
            WaitForMapState(display, window, IsUnmapped);
        } else if (verb == "map") {
            XMapWindow(display, window);
            WaitForMapState(display, window, IsViewable);
        } else if (verb == "resize") {
            unsigned width = 0, height = 0;
            command >> width >> height;
            XResizeWindow(display, window, width, height);
            XSync(display, False);
        } else if (verb == "grab") {
            const Window root = RootWindow(display, screen);
            const bool pointer
                = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime)
                == GrabSuccess;
            const bool keyboard = XGrabKeyboard(display, root, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
            XUngrabPointer(display, CurrentTime);
            XUngrabKeyboard(display, CurrentTime);
            XSync(display, False);
            std::cout << "pointer=" << (pointer ? "yes" : "no") << " keyboard=" << (keyboard ? "yes" : "no") << std::endl;
            continue;
        } else if (verb == "close") {
            Window other = 0;
            command >> other;
            XEvent message {};
            message.xclient.type = ClientMessage;
            message.xclient.window = other;
            message.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
            message.xclient.format = 32;
            message.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
            message.xclient.data.l[1] = CurrentTime;
            XSendEvent(display, other, False, NoEventMask, &message);
            XSync(display, False);
        } else if (verb == "unmap-other") {
            Window other = 0;
            command >> other;
            XUnmapWindow(display, other);
            XSync(display, False);
        } else if (verb == "state") {
            Window other = 0;
            command >> other;
            XWindowAttributes attributes {};
            const bool exists = XGetWindowAttributes(display, other, &attributes);
            std::cout << (!exists ? "gone" : attributes.map_state == IsViewable ? "viewable" : "unmapped") << std::endl;
            continue;
        } else if (verb == "hold") {
            const unsigned mask = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;
            const bool pointer = XGrabPointer(display, window, False, mask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime)
                == GrabSuccess;
            const bool keyboard = XGrabKeyboard(display, window, False, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
            XSync(display, False);
            std::cout << "pointer=" << (pointer ? "yes" : "no") << " keyboard=" << (keyboard ? "yes" : "no") << std::endl;
            continue;
        } else if (verb == "release") {
            XUngrabPointer(display, CurrentTime);
            XUngrabKeyboard(display, CurrentTime);
            XSync(display, False);
        } else if (verb == "watch-activation") {
            XSelectInput(display, RootWindow(display, screen), SubstructureNotifyMask);
            XSync(display, False);
        } else if (verb == "activations") {
            XSync(display, False);
            const Atom activate = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
            std::string noted;
            while (XPending(display)) {
                XEvent event;
                XNextEvent(display, &event);
                if (event.type != ClientMessage || event.xclient.message_type != activate) continue;
                if (!noted.empty()) noted += ' ';
                noted += std::to_string(event.xclient.window);
                noted += '/';
                noted += std::to_string(event.xclient.data.l[0]);
            }
            std::cout << (noted.empty() ? "none" : noted) << std::endl;
            continue;
        } else if (verb == "iconify" || verb == "other-workspace") {
            Window other = 0;
            command >> other;
            XUnmapWindow(display, other);
            const Atom wmState = XInternAtom(display, "WM_STATE", False);
            const long state[2] = { verb == "iconify" ? IconicState : NormalState, None };
            XChangeProperty(
                display, other, wmState, wmState, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(state), 2);
            XSync(display, False);
        } else if (verb == "reparent") {
            Window other = 0;
            int depth = 1;
            command >> other >> depth;
            Window parent = RootWindow(display, screen);
            for (int i = 0; i < depth; ++i) {
                const Window frame = XCreateSimpleWindow(display, parent, 0, 0, 640, 480, 0, 0, 0);
                XMapWindow(display, frame);
                parent = frame;
            }
            XReparentWindow(display, other, parent, 0, 0);
            XMapWindow(display, other);
            XSync(display, False);
        } else if (verb == "list-clients") {
            unsigned long other = 0;
            command >> other;
            XChangeProperty(display, RootWindow(display, screen), XInternAtom(display, "_NET_CLIENT_LIST", False), XA_WINDOW, 32,
                PropModeReplace, reinterpret_cast<const unsigned char*>(&other), 1);
            XSync(display, False);
        } else if (verb == "destroy") {
            XDestroyWindow(display, window);
            XSync(display, False);
        }
        std::cout << "ok" << std::endl;
        if (verb == "quit") break;
    }
    XCloseDisplay(display);
    return 0;
}
