// The seat's keyboard and pointer, turned into the saver's input events:
// keys through xkbcommon (so that Alt and F10 are known by their symbols in
// any layout), pointer positions in desktop coordinates (the output's
// logical place plus the position on its surface), the left button as a
// click. The pointer is hidden over the saver's surfaces.
#pragma once

#include "platform/wayland/connection.h"
#include "saver/mv_main.h"
#include "saver/surface_rules.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <wayland-util.h>

struct wl_keyboard;
struct wl_pointer;
struct wl_surface;
struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace mv::wayland {

// A key press as text, for a prompt: its symbol and what it types.
struct KeyPress {
    uint32_t Symbol = 0;
    std::string Text;
    KeyModifiers Held;
};

class SeatInput {
public:
    using Origin = std::function<std::optional<CursorPoint>(const wl_surface*)>;

    SeatInput(Connection& connection, Origin originOf, std::function<void(const InputEvent&)> onInput);
    ~SeatInput();
    SeatInput(const SeatInput&) = delete;
    SeatInput& operator=(const SeatInput&) = delete;

    // Every key press as well, before onInput hears of it.
    std::function<void(const KeyPress&)> OnKey;

    // The protocol's events, called by libwayland.
    static void Capabilities(void* data, wl_seat* seat, uint32_t capabilities);
    static void SeatName(void* data, wl_seat* seat, const char* name);
    static void Keymap(void* data, wl_keyboard* keyboard, uint32_t format, int32_t fd, uint32_t size);
    static void KeyboardEnter(void* data, wl_keyboard* keyboard, uint32_t serial, wl_surface* surface, wl_array* keys);
    static void KeyboardLeave(void* data, wl_keyboard* keyboard, uint32_t serial, wl_surface* surface);
    static void Key(void* data, wl_keyboard* keyboard, uint32_t serial, uint32_t time, uint32_t key, uint32_t state);
    static void Modifiers(void* data, wl_keyboard* keyboard, uint32_t serial, uint32_t depressed, uint32_t latched,
        uint32_t locked, uint32_t group);
    static void RepeatInfo(void* data, wl_keyboard* keyboard, int32_t rate, int32_t delay);
    static void PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y);
    static void PointerLeave(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface);
    static void Motion(void* data, wl_pointer* pointer, uint32_t time, wl_fixed_t x, wl_fixed_t y);
    static void Button(void* data, wl_pointer* pointer, uint32_t serial, uint32_t time, uint32_t button, uint32_t state);
    static void Axis(void* data, wl_pointer* pointer, uint32_t time, uint32_t axis, wl_fixed_t value);

private:
    void PointerAt(wl_fixed_t x, wl_fixed_t y);
    void ReleaseKeyboard();
    void ReleasePointer();

    Connection& m_connection;
    Origin m_originOf;
    std::function<void(const InputEvent&)> m_onInput;
    wl_keyboard* m_keyboard = nullptr;
    wl_pointer* m_pointer = nullptr;
    xkb_context* m_xkb = nullptr;
    xkb_keymap* m_keymap = nullptr;
    xkb_state* m_state = nullptr;
    std::optional<CursorPoint> m_surfaceOrigin; // of the surface the pointer is over
};

} // namespace mv::wayland
