// A keyboard and a pointer for the Wayland display tests, through each
// compositor's own channel: KWin's fake input protocol, mutter's remote
// desktop session on the session bus, or on sway a wlroots virtual pointer
// (sway's keys come from wtype, which makes a keyboard of its own for each
// text). The devices are made when the program starts and live until it
// ends, as a desktop's keyboard and mouse exist before any program starts.
//
//   mv-test-wayland-input kwin|mutter|sway ACKNOWLEDGE-FILE < STEPS
//
// Each line of the standard input is one step:
//   key NAME     press and release the key of that keysym (x, Return, F10)
//   down NAME    press it, up NAME   release it
//   type TEXT    type each character of the rest of the line
//   move DX DY   move the pointer by DX, DY
//   click        press and release the left button
//   wait MS      pause
// Once a step is sent, a line is added to ACKNOWLEDGE-FILE: the test waits
// for it before it looks at what the step did.
#include "fake-input-client.h"
#include "virtual-pointer-client.h"

#include <systemd/sd-bus.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

// One press or release of a key, or a pointer step, as the compositor's
// channel takes it.
class Device {
public:
    virtual ~Device() = default;
    // The key of a keysym: KWin takes Linux key codes and needs the level
    // made by hand; mutter takes the keysym and finds its key itself.
    virtual bool Key(xkb_keysym_t keysym, bool pressed) = 0;
    virtual bool Move(double dx, double dy) = 0;
    virtual bool Button(bool pressed) = 0;
};

bool Error(const char* what)
{
    std::fprintf(stderr, "mv-test-wayland-input: %s\n", what);
    return false;
}

// --- KWin: org_kde_kwin_fake_input -------------------------------------------

org_kde_kwin_fake_input* g_fake_input = nullptr;
zwlr_virtual_pointer_manager_v1* g_pointer_manager = nullptr;

void Global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4)
        g_fake_input
            = static_cast<org_kde_kwin_fake_input*>(wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    else if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0)
        g_pointer_manager = static_cast<zwlr_virtual_pointer_manager_v1*>(
            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
}
void GlobalRemove(void*, wl_registry*, uint32_t) { }
const wl_registry_listener kRegistryListener = { Global, GlobalRemove };

class KWinDevice : public Device {
public:
    ~KWinDevice() override
    {
        if (g_fake_input) org_kde_kwin_fake_input_destroy(g_fake_input);
        if (registry_) wl_registry_destroy(registry_);
        if (keymap_) xkb_keymap_unref(keymap_);
        if (context_) xkb_context_unref(context_);
        if (display_) wl_display_disconnect(display_);
    }

    bool Open()
    {
        display_ = wl_display_connect(nullptr);
        if (!display_) return Error("no compositor");
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &kRegistryListener, nullptr);
        wl_display_roundtrip(display_);
        if (!g_fake_input) return Error("the compositor offers no org_kde_kwin_fake_input (version 4)");
        org_kde_kwin_fake_input_authenticate(g_fake_input, "Mirvane's display tests", "keys and pointer for the tests");
        // KWin's default keymap: the keys of the characters typed are found in it.
        context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
        const xkb_rule_names names {};
        keymap_ = context_ ? xkb_keymap_new_from_names(context_, &names, XKB_KEYMAP_COMPILE_NO_FLAGS) : nullptr;
        if (!keymap_) return Error("no keymap");
        return wl_display_roundtrip(display_) >= 0;
    }

    bool Key(xkb_keysym_t keysym, bool pressed) override
    {
        const auto found = Find(keysym);
        if (!found) return Error("no key gives that keysym");
        const auto [code, shifted] = *found;
        if (shifted && pressed) org_kde_kwin_fake_input_keyboard_key(g_fake_input, KEY_LEFTSHIFT, 1);
        org_kde_kwin_fake_input_keyboard_key(g_fake_input, code, pressed ? 1 : 0);
        if (shifted && !pressed) org_kde_kwin_fake_input_keyboard_key(g_fake_input, KEY_LEFTSHIFT, 0);
        return Sync();
    }
    bool Move(double dx, double dy) override
    {
        org_kde_kwin_fake_input_pointer_motion(g_fake_input, wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        return Sync();
    }
    bool Button(bool pressed) override
    {
        org_kde_kwin_fake_input_button(g_fake_input, BTN_LEFT, pressed ? WL_POINTER_BUTTON_STATE_PRESSED : 0);
        return Sync();
    }

private:
    bool Sync() { return wl_display_roundtrip(display_) >= 0 || Error("lost the compositor"); }

    // The Linux key code of a keysym, and whether it needs Shift.
    std::optional<std::pair<uint32_t, bool>> Find(xkb_keysym_t keysym) const
    {
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap_); key <= xkb_keymap_max_keycode(keymap_); ++key) {
            for (xkb_level_index_t level = 0; level < 2; ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap_, key, 0, level, &syms);
                for (int i = 0; i < count; ++i)
                    if (syms[i] == keysym) return std::pair<uint32_t, bool>(key - 8, level == 1);
            }
        }
        return std::nullopt;
    }

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
};

// --- sway: a wlroots virtual pointer ----------------------------------------

class SwayDevice : public Device {
public:
    ~SwayDevice() override
    {
        if (pointer_) zwlr_virtual_pointer_v1_destroy(pointer_);
        if (g_pointer_manager) zwlr_virtual_pointer_manager_v1_destroy(g_pointer_manager);
        if (registry_) wl_registry_destroy(registry_);
        if (display_) {
            wl_display_roundtrip(display_);
            wl_display_disconnect(display_);
        }
    }

    bool Open()
    {
        display_ = wl_display_connect(nullptr);
        if (!display_) return Error("no compositor");
        registry_ = wl_display_get_registry(display_);
        wl_registry_add_listener(registry_, &kRegistryListener, nullptr);
        wl_display_roundtrip(display_);
        if (!g_pointer_manager) return Error("the compositor offers no virtual pointer");
        pointer_ = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(g_pointer_manager, nullptr);
        return wl_display_roundtrip(display_) >= 0;
    }

    bool Key(xkb_keysym_t, bool) override { return Error("sway's keys come from wtype"); }
    bool Move(double dx, double dy) override
    {
        zwlr_virtual_pointer_v1_motion(pointer_, Millis(), wl_fixed_from_double(dx), wl_fixed_from_double(dy));
        zwlr_virtual_pointer_v1_frame(pointer_);
        return Sync();
    }
    bool Button(bool pressed) override
    {
        zwlr_virtual_pointer_v1_button(
            pointer_, Millis(), BTN_LEFT, pressed ? WL_POINTER_BUTTON_STATE_PRESSED : WL_POINTER_BUTTON_STATE_RELEASED);
        zwlr_virtual_pointer_v1_frame(pointer_);
        return Sync();
    }

private:
    static uint32_t Millis()
    {
        timespec now {};
        clock_gettime(CLOCK_MONOTONIC, &now);
        return static_cast<uint32_t>(now.tv_sec * 1000 + now.tv_nsec / 1000000);
    }
    bool Sync() { return wl_display_roundtrip(display_) >= 0 || Error("lost the compositor"); }

    wl_display* display_ = nullptr;
    wl_registry* registry_ = nullptr;
    zwlr_virtual_pointer_v1* pointer_ = nullptr;
};

// --- mutter: org.gnome.Mutter.RemoteDesktop ----------------------------------

// The session lives as long as this connection: it ends when the program does.
class MutterDevice : public Device {
public:
    ~MutterDevice() override
    {
        if (bus_) sd_bus_flush_close_unref(bus_);
    }

    bool Open()
    {
        if (sd_bus_open_user(&bus_) < 0) return Error("no session bus", nullptr);
        sd_bus_error error = SD_BUS_ERROR_NULL;
        sd_bus_message* reply = nullptr;
        int r = sd_bus_call_method(bus_, kService, "/org/gnome/Mutter/RemoteDesktop", "org.gnome.Mutter.RemoteDesktop",
            "CreateSession", &error, &reply, "");
        if (r < 0) return Error("CreateSession", &error);
        const char* path = nullptr;
        r = sd_bus_message_read(reply, "o", &path);
        if (r >= 0) session_ = path;
        sd_bus_message_unref(reply);
        if (r < 0) return Error("CreateSession's answer", nullptr);
        if (!Call("Start", "")) return false;
        // The session's first key goes nowhere: a Shift pressed and released
        // here spends it, before any program the test looks at runs.
        return Key(XKB_KEY_Shift_L, true) && Key(XKB_KEY_Shift_L, false);
    }

    bool Key(xkb_keysym_t keysym, bool pressed) override
    {
        return Call("NotifyKeyboardKeysym", "ub", static_cast<uint32_t>(keysym), static_cast<int>(pressed));
    }
    bool Move(double dx, double dy) override { return Call("NotifyPointerMotionRelative", "dd", dx, dy); }
    bool Button(bool pressed) override
    {
        return Call("NotifyPointerButton", "ib", static_cast<int32_t>(BTN_LEFT), static_cast<int>(pressed));
    }

private:
    static constexpr const char* kService = "org.gnome.Mutter.RemoteDesktop";

    static bool Error(const char* what, const sd_bus_error* error)
    {
        std::fprintf(stderr, "mv-test-wayland-input: %s%s%s\n", what, error && error->message ? ": " : "",
            error && error->message ? error->message : "");
        return false;
    }

    template <typename... Arguments> bool Call(const char* method, const char* signature, Arguments... arguments)
    {
        sd_bus_error error = SD_BUS_ERROR_NULL;
        const int r = sd_bus_call_method(bus_, kService, session_.c_str(), "org.gnome.Mutter.RemoteDesktop.Session", method,
            &error, nullptr, signature, arguments...);
        const bool ok = r >= 0 || Error(method, &error);
        sd_bus_error_free(&error);
        return ok;
    }

    sd_bus* bus_ = nullptr;
    std::string session_;
};

// --- the steps ---------------------------------------------------------------

bool Tap(Device& device, xkb_keysym_t keysym)
{
    return device.Key(keysym, true) && device.Key(keysym, false);
}

// A keysym by its name: x, Return, F10, Alt_L.
xkb_keysym_t Named(const std::string& name)
{
    return xkb_keysym_from_name(name.c_str(), XKB_KEYSYM_NO_FLAGS);
}

bool Step(Device& device, const std::string& line)
{
    const auto space = line.find(' ');
    const std::string verb = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (verb == "key" || verb == "down" || verb == "up") {
        const xkb_keysym_t keysym = Named(rest);
        if (keysym == XKB_KEY_NoSymbol) return false;
        if (verb == "key") return Tap(device, keysym);
        return device.Key(keysym, verb == "down");
    }
    if (verb == "type") {
        for (const unsigned char c : rest) {
            if (c >= 0x80 || !Tap(device, xkb_utf32_to_keysym(c))) return false;
            usleep(20 * 1000);
        }
        return true;
    }
    if (verb == "move") {
        double dx = 0, dy = 0;
        return std::sscanf(rest.c_str(), "%lf %lf", &dx, &dy) == 2 && device.Move(dx, dy);
    }
    if (verb == "click") return device.Button(true) && device.Button(false);
    if (verb == "wait") {
        usleep(static_cast<useconds_t>(std::atoi(rest.c_str())) * 1000);
        return true;
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[1] : "";
    std::unique_ptr<Device> device;
    if (kind == "kwin") {
        auto kwin = std::make_unique<KWinDevice>();
        if (!kwin->Open()) return 1;
        device = std::move(kwin);
    } else if (kind == "mutter") {
        auto mutter = std::make_unique<MutterDevice>();
        if (!mutter->Open()) return 1;
        device = std::move(mutter);
    } else if (kind == "sway") {
        auto sway = std::make_unique<SwayDevice>();
        if (!sway->Open()) return 1;
        device = std::move(sway);
    } else {
        std::fprintf(stderr, "usage: mv-test-wayland-input kwin|mutter|sway ACKNOWLEDGE-FILE < STEPS\n");
        return 2;
    }
    FILE* acknowledge = std::fopen(argv[2], "a");
    if (!acknowledge) {
        std::perror("mv-test-wayland-input: the acknowledge file");
        return 1;
    }
    std::fputs("ready\n", acknowledge);
    std::fflush(acknowledge);
    int status = 0;
    std::string line;
    while (std::getline(std::cin, line)) {
        if (!Step(*device, line)) {
            std::fprintf(stderr, "mv-test-wayland-input: the step '%s' failed\n", line.c_str());
            status = 1;
        }
        // A short pause lets the compositor pass the step on before the
        // test looks.
        usleep(50 * 1000);
        std::fprintf(acknowledge, "%s\n", line.c_str());
        std::fflush(acknowledge);
    }
    std::fclose(acknowledge);
    return status;
}
