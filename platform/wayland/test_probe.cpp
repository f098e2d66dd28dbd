// A window for the Wayland display tests that stands for the user's other
// programs: it takes the keyboard focus as a newly opened window does, and
// writes each thing it receives as a line on its standard output, so a test
// shows which keys reached it while the saver ran.
//
//   mv-test-wayland-probe
//
//   enter / leave      the keyboard focus came or went
//   key CODE           a key (Linux key code) was pressed
//   hidden / shown     the compositor stopped or went back to sending it
//                      frames (a compositor that draws only what can be
//                      seen stops when something covers the window)
#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

struct Probe {
    wl_compositor* compositor = nullptr;
    wl_shm* shm = nullptr;
    wl_seat* seat = nullptr;
    xdg_wm_base* wm_base = nullptr;
    wl_keyboard* keyboard = nullptr;
    wl_surface* surface = nullptr;
    wl_buffer* buffer = nullptr;
    bool configured = false;
    bool frame_pending = false;
    bool hidden = false;
    timespec frame_asked {};
};

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void KeyboardKeymap(void*, wl_keyboard*, uint32_t, int fd, uint32_t)
{
    close(fd);
}
void KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*)
{
    Say("enter");
}
void KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*)
{
    Say("leave");
}
void KeyboardKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
{
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    std::printf("key %u\n", key);
    std::fflush(stdout);
}
void KeyboardModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) { }
void KeyboardRepeat(void*, wl_keyboard*, int32_t, int32_t) { }
const wl_keyboard_listener kKeyboardListener
    = { KeyboardKeymap, KeyboardEnter, KeyboardLeave, KeyboardKey, KeyboardModifiers, KeyboardRepeat };

void SeatCapabilities(void* data, wl_seat* seat, uint32_t capabilities)
{
    auto* probe = static_cast<Probe*>(data);
    const bool has = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    if (has && !probe->keyboard) {
        probe->keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(probe->keyboard, &kKeyboardListener, probe);
    } else if (!has && probe->keyboard) {
        wl_keyboard_release(probe->keyboard);
        probe->keyboard = nullptr;
    }
}
void SeatName(void*, wl_seat*, const char*) { }
const wl_seat_listener kSeatListener = { SeatCapabilities, SeatName };

void Ping(void*, xdg_wm_base* base, uint32_t serial)
{
    xdg_wm_base_pong(base, serial);
}
const xdg_wm_base_listener kWmBaseListener = { Ping };

void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    auto* probe = static_cast<Probe*>(data);
    if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
        probe->compositor = static_cast<wl_compositor*>(wl_registry_bind(registry, name, &wl_compositor_interface, 4));
    } else if (std::strcmp(interface, wl_shm_interface.name) == 0) {
        probe->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && !probe->seat) {
        // The listener goes on at once: the capabilities come with the bind.
        probe->seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 5));
        wl_seat_add_listener(probe->seat, &kSeatListener, probe);
    } else if (std::strcmp(interface, xdg_wm_base_interface.name) == 0) {
        probe->wm_base = static_cast<xdg_wm_base*>(wl_registry_bind(registry, name, &xdg_wm_base_interface, 1));
        xdg_wm_base_add_listener(probe->wm_base, &kWmBaseListener, probe);
    }
}
void GlobalRemove(void*, wl_registry*, uint32_t) { }
const wl_registry_listener kRegistryListener = { Global, GlobalRemove };

void SurfaceConfigure(void* data, xdg_surface* surface, uint32_t serial)
{
    xdg_surface_ack_configure(surface, serial);
    static_cast<Probe*>(data)->configured = true;
}
const xdg_surface_listener kSurfaceListener = { SurfaceConfigure };
void ToplevelConfigure(void*, xdg_toplevel*, int32_t, int32_t, wl_array*) { }
void ToplevelClose(void*, xdg_toplevel*) { }
void ToplevelBounds(void*, xdg_toplevel*, int32_t, int32_t) { }
void ToplevelCapabilities(void*, xdg_toplevel*, wl_array*) { }
const xdg_toplevel_listener kToplevelListener = { ToplevelConfigure, ToplevelClose, ToplevelBounds, ToplevelCapabilities };

// A plain dark window: the tests find the saver's picture by its colours.
wl_buffer* MakeBuffer(wl_shm* shm)
{
    const int stride = kWidth * 4;
    const int size = stride * kHeight;
    const int fd = memfd_create("mv-test-probe", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, size) != 0) return nullptr;
    void* pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    auto* pixel = static_cast<uint32_t*>(pixels);
    for (int i = 0; i < kWidth * kHeight; ++i) pixel[i] = 0xff203040;
    munmap(pixels, size);
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
    wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    close(fd);
    return buffer;
}

void FrameDone(void* data, wl_callback* callback, uint32_t);
const wl_callback_listener kFrameListener = { FrameDone };

// Asks for the next frame with a fresh commit: a compositor sends the frame
// only when it would show the window.
void AskFrame(Probe& probe)
{
    wl_callback_add_listener(wl_surface_frame(probe.surface), &kFrameListener, &probe);
    wl_surface_attach(probe.surface, probe.buffer, 0, 0);
    wl_surface_damage(probe.surface, 0, 0, 1, 1);
    wl_surface_commit(probe.surface);
    probe.frame_pending = true;
    clock_gettime(CLOCK_MONOTONIC, &probe.frame_asked);
}

void FrameDone(void* data, wl_callback* callback, uint32_t)
{
    wl_callback_destroy(callback);
    auto& probe = *static_cast<Probe*>(data);
    probe.frame_pending = false;
    if (probe.hidden) {
        probe.hidden = false;
        Say("shown");
    }
}

long MillisSince(const timespec& then)
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - then.tv_sec) * 1000 + (now.tv_nsec - then.tv_nsec) / 1000000;
}

} // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "mv-test-wayland-probe: no compositor\n");
        return 1;
    }
    Probe probe;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, &probe);
    wl_display_roundtrip(display);
    if (!probe.compositor || !probe.shm || !probe.wm_base) {
        std::fprintf(stderr, "mv-test-wayland-probe: the compositor offers no xdg-shell windows\n");
        return 1;
    }
    probe.surface = wl_compositor_create_surface(probe.compositor);
    xdg_surface* surface = xdg_wm_base_get_xdg_surface(probe.wm_base, probe.surface);
    xdg_surface_add_listener(surface, &kSurfaceListener, &probe);
    xdg_toplevel* toplevel = xdg_surface_get_toplevel(surface);
    xdg_toplevel_add_listener(toplevel, &kToplevelListener, &probe);
    xdg_toplevel_set_title(toplevel, "Mirvane test probe");
    xdg_toplevel_set_app_id(toplevel, "mirvane-test-probe");
    wl_surface_commit(probe.surface);
    while (!probe.configured)
        if (wl_display_dispatch(display) < 0) return 1;
    probe.buffer = MakeBuffer(probe.shm);
    if (!probe.buffer) {
        std::perror("mv-test-wayland-probe: buffer");
        return 1;
    }
    AskFrame(probe);
    Say("mapped");

    // Runs until the compositor goes or the test ends it. A frame not sent
    // within half a second counts as the window being hidden.
    for (;;) {
        while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
        wl_display_flush(display);
        pollfd fd { wl_display_get_fd(display), POLLIN, 0 };
        const int ready = poll(&fd, 1, 100);
        if (ready > 0) {
            if (wl_display_read_events(display) < 0) return 0;
        } else {
            wl_display_cancel_read(display);
            if (ready < 0 && errno != EINTR) return 1;
        }
        if (wl_display_dispatch_pending(display) < 0) return 0;
        if (!probe.frame_pending) {
            usleep(50 * 1000); // a few frames a second are plenty
            AskFrame(probe);
        } else if (!probe.hidden && MillisSince(probe.frame_asked) > 500) {
            probe.hidden = true;
            Say("hidden");
        }
    }
}
