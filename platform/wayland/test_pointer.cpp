// A virtual pointer for the Wayland display tests: sway's headless outputs
// have no input devices, so the tests bring their own.
//
//   mv-test-wayland-pointer [move DX DY | click | wait MS | -]...
//
// Each step is sent and followed by a short pause; the pointer device goes
// when the program ends. "-" reads further steps from standard input as they
// come, until it ends: the pointer then exists long before a test uses it,
// as a desktop's pointer does.
#include "virtual-pointer-client.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

zwlr_virtual_pointer_manager_v1* g_manager = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t)
{
    if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) { }
const wl_registry_listener kRegistryListener = { Global, GlobalRemove };

uint32_t Millis()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
}

void Pause(wl_display* display, int ms)
{
    wl_display_roundtrip(display);
    usleep(static_cast<useconds_t>(ms) * 1000);
}

} // namespace

int main(int argc, char** argv)
{
    wl_display* display = wl_display_connect(nullptr);
    if (!display) {
        std::fprintf(stderr, "mv-test-wayland-pointer: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &kRegistryListener, nullptr);
    wl_display_roundtrip(display);
    if (!g_manager) {
        std::fprintf(stderr, "mv-test-wayland-pointer: the compositor offers no virtual pointer\n");
        wl_registry_destroy(registry);
        wl_display_disconnect(display);
        return 1;
    }
    zwlr_virtual_pointer_v1* pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_manager, nullptr);
    int status = 0;
    Pause(display, 300); // clients bind the seat's new pointer
    int next = 1;
    bool fromInput = false;
    auto word = [&]() -> std::optional<std::string> {
        while (true) {
            if (fromInput) {
                std::string read;
                if (std::cin >> read) return read;
                fromInput = false;
            }
            if (next >= argc) return std::nullopt;
            const std::string given = argv[next++];
            if (given != "-") return given;
            fromInput = true;
        }
    };
    auto number = [&word]() { return std::atof(word().value_or("0").c_str()); };
    while (const auto read = word()) {
        const std::string& step = *read;
        if (step == "move") {
            const double dx = number();
            const double dy = number();
            zwlr_virtual_pointer_v1_motion(pointer, Millis(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (step == "click") {
            zwlr_virtual_pointer_v1_button(pointer, Millis(), BTN_LEFT, WL_POINTER_BUTTON_STATE_PRESSED);
            zwlr_virtual_pointer_v1_frame(pointer);
            zwlr_virtual_pointer_v1_button(pointer, Millis(), BTN_LEFT, WL_POINTER_BUTTON_STATE_RELEASED);
            zwlr_virtual_pointer_v1_frame(pointer);
        } else if (step == "wait") {
            Pause(display, static_cast<int>(number()));
            continue;
        } else {
            std::fprintf(stderr, "mv-test-wayland-pointer: unknown step %s\n", step.c_str());
            status = 2;
            break;
        }
        Pause(display, 150);
    }
    // Every proxy goes before the connection, which does not free them.
    zwlr_virtual_pointer_v1_destroy(pointer);
    zwlr_virtual_pointer_manager_v1_destroy(g_manager);
    wl_registry_destroy(registry);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
