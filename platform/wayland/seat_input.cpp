// The seat's keyboard and pointer (see seat_input.h).
#include "platform/wayland/seat_input.h"

#include "saver/surface_rules.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <algorithm>
#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

namespace mv::wayland {

namespace {

// Tracks the keyboard and pointer of each seat and passes what they do to the owner's callbacks.
// SeatChanged makes or releases a seat's devices and gives libwayland the seat's Devices entry as
// the listener data, so each static handler that needs state finds it, and its SeatInput, through
// that pointer. Keymap and Modifiers keep the xkb state that Key reads; PointerEnter sets the
// surface origin without which Motion, Button and Axis report nothing. The entries live on the
// heap, so their addresses hold while m_devices grows.
void Ignore() { }

// libwayland calls these by position, so the order must stay that of the protocol's events.
const wl_keyboard_listener kKeyboardListener = {
    SeatInput::Keymap,
    SeatInput::KeyboardEnter,
    SeatInput::KeyboardLeave,
    SeatInput::Key,
    SeatInput::Modifiers,
    SeatInput::RepeatInfo,
};
// The empty handlers at the end are needed: libwayland aborts the program when an event arrives
// whose handler is null.
const wl_pointer_listener kPointerListener = {
    SeatInput::PointerEnter, SeatInput::PointerLeave, SeatInput::Motion, SeatInput::Button, SeatInput::Axis,
    [](void*, wl_pointer*) { Ignore(); }, // frame
    [](void*, wl_pointer*, uint32_t) { Ignore(); }, // axis source
    [](void*, wl_pointer*, uint32_t, uint32_t) { Ignore(); }, // axis stop
    [](void*, wl_pointer*, uint32_t, int32_t) { Ignore(); }, // axis discrete
    [](void*, wl_pointer*, uint32_t, int32_t) { Ignore(); }, // axis value120
};

} // namespace

SeatInput::SeatInput(Connection& connection, Origin originOf, std::function<void(const InputEvent&)> onInput)
    : m_connection(connection)
    , m_originOf(std::move(originOf))
    , m_onInput(std::move(onInput))
{
    m_xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    m_connection.SetSeatListener(this);
}

SeatInput::~SeatInput()
{
    // Unregistered first, so that no seat change reaches an object whose devices are being
    // released.
    m_connection.SetSeatListener(nullptr);
    for (const auto& devices : m_devices) {
        ReleaseKeyboard(*devices);
        ReleasePointer(*devices);
    }
    if (m_xkb) xkb_context_unref(m_xkb);
}

void SeatInput::ReleaseKeyboard(Devices& devices)
{
    // The release request, which tells the compositor, exists from version 3 of the interface; on
    // an older one only the client's proxy can be destroyed.
    if (devices.Keyboard && wl_keyboard_get_version(devices.Keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(devices.Keyboard);
    else if (devices.Keyboard)
        wl_keyboard_destroy(devices.Keyboard);
    devices.Keyboard = nullptr;
    // A released keyboard no longer counts in FocusedKeyboards; OnFocus is not called for it.
    devices.KeyboardFocused = false;
    if (devices.State) xkb_state_unref(devices.State);
    if (devices.Keymap) xkb_keymap_unref(devices.Keymap);
    devices.State = nullptr;
    devices.Keymap = nullptr;
}

void SeatInput::ReleasePointer(Devices& devices)
{
    if (devices.Pointer && wl_pointer_get_version(devices.Pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(devices.Pointer);
    else if (devices.Pointer)
        wl_pointer_destroy(devices.Pointer);
    devices.Pointer = nullptr;
    devices.SurfaceOrigin.reset();
}

// A keyboard or pointer can appear and go while the saver runs (a device
// plugged in or out), and a seat can come or go as a whole.
void SeatInput::SeatChanged(Seat& seat)
{
    // Seats are matched by address, so a Seat must stay in place while it has devices here.
    auto found = std::find_if(m_devices.begin(), m_devices.end(), [&seat](const auto& known) { return known->Of == &seat; });
    if (found == m_devices.end()) {
        if (seat.Capabilities == 0) return;
        auto devices = std::make_unique<Devices>();
        devices->Owner = this;
        devices->Of = &seat;
        found = m_devices.insert(m_devices.end(), std::move(devices));
    }
    Devices& devices = **found;
    const bool keyboard = seat.Capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = seat.Capabilities & WL_SEAT_CAPABILITY_POINTER;
    // Only a difference between capability and device acts, so a repeated call with the same
    // capabilities changes nothing.
    if (keyboard && !devices.Keyboard) {
        devices.Keyboard = wl_seat_get_keyboard(seat.Proxy);
        wl_keyboard_add_listener(devices.Keyboard, &kKeyboardListener, &devices);
    } else if (!keyboard && devices.Keyboard) {
        ReleaseKeyboard(devices);
    }
    if (pointer && !devices.Pointer) {
        devices.Pointer = wl_seat_get_pointer(seat.Proxy);
        wl_pointer_add_listener(devices.Pointer, &kPointerListener, &devices);
    } else if (!pointer && devices.Pointer) {
        ReleasePointer(devices);
    }
    // Both proxies are gone by now, so no handler can still be given this entry; the devices
    // reference is dead after the erase.
    if (!devices.Keyboard && !devices.Pointer) m_devices.erase(found);
}

// --- keyboard ---------------------------------------------------------------------------

void SeatInput::Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    Devices& devices = *static_cast<Devices*>(data);
    xkb_context* xkb = devices.Owner->m_xkb;
    // The descriptor is ours to close on every path, also when the keymap is not used.
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !xkb) {
        ::close(fd);
        return;
    }
    void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (text == MAP_FAILED) return;
    // The last byte is the text's terminating null and is left out of the length.
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(
        xkb, static_cast<const char*>(text), size - 1, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ::munmap(text, size);
    if (!keymap) return;
    if (devices.State) xkb_state_unref(devices.State);
    if (devices.Keymap) xkb_keymap_unref(devices.Keymap);
    devices.Keymap = keymap;
    devices.State = xkb_state_new(keymap);
}

// The keys held when the keyboard comes to the saver (the one that started
// it, say) are no new presses.
void SeatInput::KeyboardEnter(void* data, wl_keyboard*, uint32_t, wl_surface* surface, wl_array*)
{
    Devices& devices = *static_cast<Devices*>(data);
    SeatInput* self = devices.Owner;
    if (!self->m_originOf(surface)) return;
    devices.KeyboardFocused = true;
    if (self->OnFocus) self->OnFocus(true);
}

void SeatInput::KeyboardLeave(void* data, wl_keyboard*, uint32_t, wl_surface* surface)
{
    Devices& devices = *static_cast<Devices*>(data);
    SeatInput* self = devices.Owner;
    // The surface is null when it was destroyed before the event arrived; that still counts as a
    // leave.
    if (surface && !self->m_originOf(surface)) return;
    devices.KeyboardFocused = false;
    if (self->OnFocus) self->OnFocus(false);
}

size_t SeatInput::Keyboards() const
{
    return static_cast<size_t>(
        std::count_if(m_devices.begin(), m_devices.end(), [](const auto& devices) { return devices->Keyboard != nullptr; }));
}

size_t SeatInput::FocusedKeyboards() const
{
    return static_cast<size_t>(
        std::count_if(m_devices.begin(), m_devices.end(), [](const auto& devices) { return devices->KeyboardFocused; }));
}
// Repeating is left to clients in Wayland, and none is done here: holding a key makes no further
// presses of its own.
void SeatInput::RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) { }

void SeatInput::Modifiers(
    void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    Devices& devices = *static_cast<Devices*>(data);
    // The compositor's group is the locked layout; the two zeros are the depressed and latched
    // layouts.
    if (devices.State) xkb_state_update_mask(devices.State, depressed, latched, locked, 0, 0, group);
}

void SeatInput::Key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
{
    Devices& devices = *static_cast<Devices*>(data);
    SeatInput* self = devices.Owner;
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    KeyPress press;
    // Without a keymap the press still goes out, with symbol 0 and no text, so that it counts as
    // input.
    if (xkb_state* keys = devices.State) {
        // Evdev codes are 8 below the X key codes that the keymap uses.
        const xkb_keycode_t code = key + 8;
        // F10, for example, is evdev 68 and so code 76.
        press.Symbol = xkb_state_key_get_one_sym(keys, code);
        // The call returns -1 for a modifier the keymap lacks, which must read as not held.
        auto held
            = [keys](const char* modifier) { return xkb_state_mod_name_is_active(keys, modifier, XKB_STATE_MODS_EFFECTIVE) > 0; };
        press.Held = { held(XKB_MOD_NAME_SHIFT), held(XKB_MOD_NAME_CTRL), held(XKB_MOD_NAME_ALT) };
        char text[64] = {};
        xkb_state_key_get_utf8(keys, code, text, sizeof text);
        press.Text = text;
    }
    if (self->OnKey) self->OnKey(press);
    const bool system = IsSystemKeySym(press.Symbol, press.Held.Alt);
    self->m_onInput({ system ? InputKind::SystemKey : InputKind::KeyDown });
}

// --- pointer ------------------------------------------------------------------------------

void SeatInput::PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    Devices& devices = *static_cast<Devices*>(data);
    // Stored even when empty: entering a foreign surface silences motion, buttons and wheel.
    devices.SurfaceOrigin = devices.Owner->m_originOf(surface);
    if (!devices.SurfaceOrigin) return;
    // The cursor is undefined at each enter until the client sets it, and the request needs this
    // enter's serial.
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0); // no cursor over the saver
    devices.Owner->PointerAt(devices, x, y);
}

void SeatInput::PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*)
{
    static_cast<Devices*>(data)->SurfaceOrigin.reset();
}

void SeatInput::Motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    Devices& devices = *static_cast<Devices*>(data);
    devices.Owner->PointerAt(devices, x, y);
}

void SeatInput::PointerAt(Devices& devices, wl_fixed_t x, wl_fixed_t y)
{
    if (!devices.SurfaceOrigin) return;
    // Fixed-point values count 1/256 of a unit: with the origin at 1920, a raw x of 2688 is 10.5,
    // cut to 10, and gives 1930.
    const int32_t desktopX = devices.SurfaceOrigin->X + wl_fixed_to_int(x);
    const int32_t desktopY = devices.SurfaceOrigin->Y + wl_fixed_to_int(y);
    m_onInput({ InputKind::PointerMove, desktopX, desktopY });
}

void SeatInput::Button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state)
{
    Devices& devices = *static_cast<Devices*>(data);
    if (state != WL_POINTER_BUTTON_STATE_PRESSED || !devices.SurfaceOrigin) return;
    devices.Owner->m_onInput({ button == BTN_LEFT ? InputKind::LeftClick : InputKind::OtherButton });
}

void SeatInput::Axis(void* data, wl_pointer*, uint32_t, uint32_t, wl_fixed_t)
{
    Devices& devices = *static_cast<Devices*>(data);
    // The wheel counts as a button, whatever its axis, direction or distance.
    if (devices.SurfaceOrigin) devices.Owner->m_onInput({ InputKind::OtherButton });
}

} // namespace mv::wayland
