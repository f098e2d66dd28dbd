// The seat's keyboard and pointer (see seat_input.h).
#include "platform/wayland/seat_input.h"

#include "saver/surface_rules.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>
#include <sys/mman.h>
#include <unistd.h>

namespace mv::wayland {

namespace {

void Ignore() { }

const wl_seat_listener kSeatListener = { SeatInput::Capabilities, SeatInput::SeatName };
const wl_keyboard_listener kKeyboardListener = {
    SeatInput::Keymap,
    SeatInput::KeyboardEnter,
    SeatInput::KeyboardLeave,
    SeatInput::Key,
    SeatInput::Modifiers,
    SeatInput::RepeatInfo,
};
const wl_pointer_listener kPointerListener = {
    SeatInput::PointerEnter, SeatInput::PointerLeave, SeatInput::Motion, SeatInput::Button, SeatInput::Axis,
    [](void*, wl_pointer*) { Ignore(); }, // frame
    [](void*, wl_pointer*, uint32_t) { Ignore(); }, // axis source
    [](void*, wl_pointer*, uint32_t, uint32_t) { Ignore(); }, // axis stop
    [](void*, wl_pointer*, uint32_t, int32_t) { Ignore(); }, // axis discrete
    [](void*, wl_pointer*, uint32_t, int32_t) { Ignore(); }, // axis value120
};

SeatInput* Self(void* data)
{
    return static_cast<SeatInput*>(data);
}

} // namespace

SeatInput::SeatInput(Connection& connection, Origin originOf, std::function<void(const InputEvent&)> onInput)
    : m_connection(connection)
    , m_originOf(std::move(originOf))
    , m_onInput(std::move(onInput))
{
    m_xkb = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    if (m_connection.Seat()) wl_seat_add_listener(m_connection.Seat(), &kSeatListener, this);
}

SeatInput::~SeatInput()
{
    ReleaseKeyboard();
    ReleasePointer();
    if (m_xkb) xkb_context_unref(m_xkb);
}

void SeatInput::ReleaseKeyboard()
{
    if (m_keyboard && wl_keyboard_get_version(m_keyboard) >= WL_KEYBOARD_RELEASE_SINCE_VERSION)
        wl_keyboard_release(m_keyboard);
    else if (m_keyboard)
        wl_keyboard_destroy(m_keyboard);
    m_keyboard = nullptr;
    if (m_state) xkb_state_unref(m_state);
    if (m_keymap) xkb_keymap_unref(m_keymap);
    m_state = nullptr;
    m_keymap = nullptr;
}

void SeatInput::ReleasePointer()
{
    if (m_pointer && wl_pointer_get_version(m_pointer) >= WL_POINTER_RELEASE_SINCE_VERSION)
        wl_pointer_release(m_pointer);
    else if (m_pointer)
        wl_pointer_destroy(m_pointer);
    m_pointer = nullptr;
    m_surfaceOrigin.reset();
}

// A keyboard or pointer can appear and go while the saver runs (a device
// plugged in or out).
void SeatInput::Capabilities(void* data, wl_seat* seat, uint32_t capabilities)
{
    SeatInput* self = Self(data);
    const bool keyboard = capabilities & WL_SEAT_CAPABILITY_KEYBOARD;
    const bool pointer = capabilities & WL_SEAT_CAPABILITY_POINTER;
    if (keyboard && !self->m_keyboard) {
        self->m_keyboard = wl_seat_get_keyboard(seat);
        wl_keyboard_add_listener(self->m_keyboard, &kKeyboardListener, self);
    } else if (!keyboard && self->m_keyboard) {
        self->ReleaseKeyboard();
    }
    if (pointer && !self->m_pointer) {
        self->m_pointer = wl_seat_get_pointer(seat);
        wl_pointer_add_listener(self->m_pointer, &kPointerListener, self);
    } else if (!pointer && self->m_pointer) {
        self->ReleasePointer();
    }
}

void SeatInput::SeatName(void*, wl_seat*, const char*) { }

// --- keyboard ---------------------------------------------------------------------------

void SeatInput::Keymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    SeatInput* self = Self(data);
    if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || !self->m_xkb) {
        ::close(fd);
        return;
    }
    void* text = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (text == MAP_FAILED) return;
    xkb_keymap* keymap = xkb_keymap_new_from_buffer(
        self->m_xkb, static_cast<const char*>(text), size - 1, XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
    ::munmap(text, size);
    if (!keymap) return;
    if (self->m_state) xkb_state_unref(self->m_state);
    if (self->m_keymap) xkb_keymap_unref(self->m_keymap);
    self->m_keymap = keymap;
    self->m_state = xkb_state_new(keymap);
}

// The keys held when the keyboard comes to the saver (the one that started
// it, say) are no new presses.
void SeatInput::KeyboardEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) { }
void SeatInput::KeyboardLeave(void*, wl_keyboard*, uint32_t, wl_surface*) { }
void SeatInput::RepeatInfo(void*, wl_keyboard*, int32_t, int32_t) { }

void SeatInput::Modifiers(
    void* data, wl_keyboard*, uint32_t, uint32_t depressed, uint32_t latched, uint32_t locked, uint32_t group)
{
    SeatInput* self = Self(data);
    if (self->m_state) xkb_state_update_mask(self->m_state, depressed, latched, locked, 0, 0, group);
}

void SeatInput::Key(void* data, wl_keyboard*, uint32_t, uint32_t, uint32_t key, uint32_t state)
{
    SeatInput* self = Self(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED) return;
    KeyPress press;
    if (self->m_state) {
        // Evdev codes are 8 below the X key codes that the keymap uses.
        const xkb_keycode_t code = key + 8;
        press.Symbol = xkb_state_key_get_one_sym(self->m_state, code);
        auto held = [self](const char* modifier) {
            return xkb_state_mod_name_is_active(self->m_state, modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
        };
        press.Held = { held(XKB_MOD_NAME_SHIFT), held(XKB_MOD_NAME_CTRL), held(XKB_MOD_NAME_ALT) };
        char text[64] = {};
        xkb_state_key_get_utf8(self->m_state, code, text, sizeof text);
        press.Text = text;
    }
    if (self->OnKey) self->OnKey(press);
    const bool system = IsSystemKeySym(press.Symbol, press.Held.Alt);
    self->m_onInput({ system ? InputKind::SystemKey : InputKind::KeyDown });
}

// --- pointer ------------------------------------------------------------------------------

void SeatInput::PointerEnter(void* data, wl_pointer* pointer, uint32_t serial, wl_surface* surface, wl_fixed_t x, wl_fixed_t y)
{
    SeatInput* self = Self(data);
    self->m_surfaceOrigin = self->m_originOf(surface);
    if (!self->m_surfaceOrigin) return;
    wl_pointer_set_cursor(pointer, serial, nullptr, 0, 0); // no cursor over the saver
    self->PointerAt(x, y);
}

void SeatInput::PointerLeave(void* data, wl_pointer*, uint32_t, wl_surface*)
{
    Self(data)->m_surfaceOrigin.reset();
}

void SeatInput::Motion(void* data, wl_pointer*, uint32_t, wl_fixed_t x, wl_fixed_t y)
{
    Self(data)->PointerAt(x, y);
}

void SeatInput::PointerAt(wl_fixed_t x, wl_fixed_t y)
{
    if (!m_surfaceOrigin) return;
    const int32_t desktopX = m_surfaceOrigin->X + wl_fixed_to_int(x);
    const int32_t desktopY = m_surfaceOrigin->Y + wl_fixed_to_int(y);
    m_onInput({ InputKind::PointerMove, desktopX, desktopY });
}

void SeatInput::Button(void* data, wl_pointer*, uint32_t, uint32_t, uint32_t button, uint32_t state)
{
    SeatInput* self = Self(data);
    if (state != WL_POINTER_BUTTON_STATE_PRESSED || !self->m_surfaceOrigin) return;
    self->m_onInput({ button == BTN_LEFT ? InputKind::LeftClick : InputKind::OtherButton });
}

void SeatInput::Axis(void* data, wl_pointer*, uint32_t, uint32_t, wl_fixed_t)
{
    SeatInput* self = Self(data);
    if (self->m_surfaceOrigin) self->m_onInput({ InputKind::OtherButton });
}

} // namespace mv::wayland
