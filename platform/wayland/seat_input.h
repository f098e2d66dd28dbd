// The seats' keyboards and pointers, turned into the saver's input events:
// keys through xkbcommon (so that Alt and F10 are known by their symbols in
// any layout), pointer positions in desktop coordinates (the output's
// logical place plus the position on its surface), the left button as a
// click. The pointer is hidden over the saver's surfaces. Every seat counts,
// and its devices follow its capabilities: made when a keyboard or pointer
// comes (or was there before the saver started), released when it goes.
#pragma once

#include "platform/wayland/connection.h"
#include "saver/mv_main.h"
#include "saver/surface_rules.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>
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

class SeatInput : public SeatListener {
public:
    using Origin = std::function<std::optional<CursorPoint>(const wl_surface*)>;

    SeatInput(Connection& connection, Origin originOf, std::function<void(const InputEvent&)> onInput);
    ~SeatInput() override;
    SeatInput(const SeatInput&) = delete;
    SeatInput& operator=(const SeatInput&) = delete;

    // Every key press as well, before onInput hears of it.
    std::function<void(const KeyPress&)> OnKey;
    // A keyboard's focus came to one of the saver's surfaces (true) or left
    // one (false).
    std::function<void(bool)> OnFocus;
    // The keyboards there are, and those whose focus is on one of the
    // saver's surfaces. A keyboard that goes (unplugged) takes its focus
    // with it: the leave it got before going is no loss of the focus.
    size_t Keyboards() const;
    size_t FocusedKeyboards() const;

    // SeatListener
    void SeatChanged(Seat& seat) override;

    // The protocol's events, called by libwayland (data is the seat's
    // Devices).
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
    // One seat's keyboard and pointer, each with its own keymap and place.
    struct Devices {
        SeatInput* Owner = nullptr;
        const Seat* Of = nullptr;
        wl_keyboard* Keyboard = nullptr;
        wl_pointer* Pointer = nullptr;
        bool KeyboardFocused = false; // on one of the saver's surfaces
        xkb_keymap* Keymap = nullptr;
        xkb_state* State = nullptr;
        std::optional<CursorPoint> SurfaceOrigin; // of the surface the pointer is over
    };

    void PointerAt(Devices& devices, wl_fixed_t x, wl_fixed_t y);
    static void ReleaseKeyboard(Devices& devices);
    static void ReleasePointer(Devices& devices);

    Connection& m_connection;
    Origin m_originOf;
    std::function<void(const InputEvent&)> m_onInput;
    xkb_context* m_xkb = nullptr;
    std::vector<std::unique_ptr<Devices>> m_devices;
};

} // namespace mv::wayland
