// A small compositor for the Wayland display tests that offers what KWin
// offers for output power, on an output whose power can really be switched:
// KWin's own headless outputs report that their power cannot be switched,
// so no test can turn them off there.
//
//   mv-test-power-compositor SOCKET
//
// It offers wl_compositor, wl_shm, one 640 x 480 wl_output, layer-shell and
// KDE's output power (org_kde_kwin_dpms_manager). SIGUSR1 switches the
// output off, SIGUSR2 on again, as a desktop's power management does. Frame
// callbacks are answered while the output is off too (the protocol leaves
// that to the compositor, and a client that waited for them would stall
// without knowing why): only the output's power state tells a client that
// nothing it draws is seen. Each surface commit that brings a buffer is
// written as the line "frame" on the standard output, each power change as
// "off" or "on".
#include <wayland-server.h>

#include "kde-dpms-server.h"
// The protocol names one argument "namespace", a C++ keyword.
#define namespace layer_namespace
#include "layer-shell-server.h"
#undef namespace

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int kFrameMs = 16;

struct Surface {
    wl_resource* Proxy = nullptr;
    wl_resource* Buffer = nullptr; // attached, not yet committed
    wl_resource* Layer = nullptr;
    bool Configured = false;
};

struct State {
    wl_display* Display = nullptr;
    wl_event_source* Timer = nullptr;
    std::vector<wl_resource*> Frames; // callbacks waiting for the next shown frame
    std::vector<wl_resource*> Powers; // KDE output power objects
    uint32_t Mode = ORG_KDE_KWIN_DPMS_MODE_ON;
    uint32_t Serial = 0;
};

State g_state;

void Forget(std::vector<wl_resource*>& list, wl_resource* resource)
{
    list.erase(std::remove(list.begin(), list.end(), resource), list.end());
}

void DestroyResource(wl_client*, wl_resource* resource)
{
    wl_resource_destroy(resource);
}

// --- regions: accepted and forgotten ---------------------------------------------

void RegionRect(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) { }
const struct wl_region_interface kRegion = { DestroyResource, RegionRect, RegionRect };

// --- layer surfaces ----------------------------------------------------------------

void LayerSize(wl_client*, wl_resource*, uint32_t, uint32_t) { }
void LayerAnchor(wl_client*, wl_resource*, uint32_t) { }
void LayerZone(wl_client*, wl_resource*, int32_t) { }
void LayerMargin(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) { }
void LayerKeyboard(wl_client*, wl_resource*, uint32_t) { }
void LayerPopup(wl_client*, wl_resource*, wl_resource*) { }
void LayerAck(wl_client*, wl_resource*, uint32_t) { }
void LayerLayer(wl_client*, wl_resource*, uint32_t) { }
const struct zwlr_layer_surface_v1_interface kLayerSurface = {
    LayerSize,
    LayerAnchor,
    LayerZone,
    LayerMargin,
    LayerKeyboard,
    LayerPopup,
    LayerAck,
    DestroyResource,
    LayerLayer,
};

void LayerSurfaceGone(wl_resource* resource)
{
    auto* surface = static_cast<Surface*>(wl_resource_get_user_data(resource));
    if (surface) surface->Layer = nullptr;
}

void GetLayerSurface(
    wl_client* client, wl_resource* shell, uint32_t id, wl_resource* surfaceProxy, wl_resource*, uint32_t, const char*)
{
    auto* surface = static_cast<Surface*>(wl_resource_get_user_data(surfaceProxy));
    surface->Layer = wl_resource_create(client, &zwlr_layer_surface_v1_interface, wl_resource_get_version(shell), id);
    wl_resource_set_implementation(surface->Layer, &kLayerSurface, surface, LayerSurfaceGone);
}
const struct zwlr_layer_shell_v1_interface kLayerShell = { GetLayerSurface, DestroyResource };

// --- surfaces ----------------------------------------------------------------------

void SurfaceAttach(wl_client*, wl_resource* resource, wl_resource* buffer, int32_t, int32_t)
{
    static_cast<Surface*>(wl_resource_get_user_data(resource))->Buffer = buffer;
}
void SurfaceDamage(wl_client*, wl_resource*, int32_t, int32_t, int32_t, int32_t) { }
void FrameGone(wl_resource* resource)
{
    Forget(g_state.Frames, resource);
}
void SurfaceFrame(wl_client* client, wl_resource*, uint32_t id)
{
    wl_resource* callback = wl_resource_create(client, &wl_callback_interface, 1, id);
    wl_resource_set_implementation(callback, nullptr, nullptr, FrameGone);
    g_state.Frames.push_back(callback);
}
void SurfaceRegion(wl_client*, wl_resource*, wl_resource*) { }
// The pixels are taken at once, as a compositor that copies them does: the
// buffer is free again.
void SurfaceCommit(wl_client*, wl_resource* resource)
{
    auto* surface = static_cast<Surface*>(wl_resource_get_user_data(resource));
    if (surface->Layer && !surface->Configured) {
        surface->Configured = true;
        zwlr_layer_surface_v1_send_configure(surface->Layer, ++g_state.Serial, kWidth, kHeight);
    }
    if (surface->Buffer) {
        wl_buffer_send_release(surface->Buffer);
        surface->Buffer = nullptr;
        std::puts("frame");
        std::fflush(stdout);
    }
}
void SurfaceTransform(wl_client*, wl_resource*, int32_t) { }
void SurfaceScale(wl_client*, wl_resource*, int32_t) { }
void SurfaceOffset(wl_client*, wl_resource*, int32_t, int32_t) { }
const struct wl_surface_interface kSurface = {
    DestroyResource,
    SurfaceAttach,
    SurfaceDamage,
    SurfaceFrame,
    SurfaceRegion,
    SurfaceRegion,
    SurfaceCommit,
    SurfaceTransform,
    SurfaceScale,
    SurfaceDamage,
    SurfaceOffset,
};

void SurfaceGone(wl_resource* resource)
{
    auto* surface = static_cast<Surface*>(wl_resource_get_user_data(resource));
    if (surface->Layer) wl_resource_set_user_data(surface->Layer, nullptr);
    delete surface;
}

void CreateSurface(wl_client* client, wl_resource* compositor, uint32_t id)
{
    auto* surface = new Surface();
    surface->Proxy = wl_resource_create(client, &wl_surface_interface, wl_resource_get_version(compositor), id);
    wl_resource_set_implementation(surface->Proxy, &kSurface, surface, SurfaceGone);
}
void CreateRegion(wl_client* client, wl_resource* compositor, uint32_t id)
{
    wl_resource* region = wl_resource_create(client, &wl_region_interface, wl_resource_get_version(compositor), id);
    wl_resource_set_implementation(region, &kRegion, nullptr, nullptr);
}
const struct wl_compositor_interface kCompositor = { CreateSurface, CreateRegion };

// --- the output and its power ------------------------------------------------------

const struct wl_output_interface kOutput = { DestroyResource };

void TellPower(wl_resource* power)
{
    org_kde_kwin_dpms_send_mode(power, g_state.Mode);
    org_kde_kwin_dpms_send_done(power);
}

void SetPower(uint32_t mode)
{
    if (mode == g_state.Mode) return;
    g_state.Mode = mode;
    for (wl_resource* power : g_state.Powers) TellPower(power);
    std::puts(mode == ORG_KDE_KWIN_DPMS_MODE_ON ? "on" : "off");
    std::fflush(stdout);
}

void PowerSet(wl_client*, wl_resource*, uint32_t mode)
{
    SetPower(mode);
}
const struct org_kde_kwin_dpms_interface kPower = { PowerSet, DestroyResource };
void PowerGone(wl_resource* resource)
{
    Forget(g_state.Powers, resource);
}

void GetPower(wl_client* client, wl_resource*, uint32_t id, wl_resource*)
{
    wl_resource* power = wl_resource_create(client, &org_kde_kwin_dpms_interface, 1, id);
    wl_resource_set_implementation(power, &kPower, nullptr, PowerGone);
    g_state.Powers.push_back(power);
    org_kde_kwin_dpms_send_supported(power, 1);
    TellPower(power);
}
const struct org_kde_kwin_dpms_manager_interface kPowerManager = { GetPower };

// --- globals -----------------------------------------------------------------------

void BindCompositor(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* resource = wl_resource_create(client, &wl_compositor_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kCompositor, nullptr, nullptr);
}
void BindLayerShell(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* resource = wl_resource_create(client, &zwlr_layer_shell_v1_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kLayerShell, nullptr, nullptr);
}
void BindPowerManager(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* resource = wl_resource_create(client, &org_kde_kwin_dpms_manager_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(resource, &kPowerManager, nullptr, nullptr);
}
void BindOutput(wl_client* client, void*, uint32_t version, uint32_t id)
{
    wl_resource* output = wl_resource_create(client, &wl_output_interface, static_cast<int>(version), id);
    wl_resource_set_implementation(output, &kOutput, nullptr, nullptr);
    wl_output_send_geometry(output, 0, 0, 340, 255, WL_OUTPUT_SUBPIXEL_NONE, "Mirvane", "test", WL_OUTPUT_TRANSFORM_NORMAL);
    wl_output_send_mode(output, WL_OUTPUT_MODE_CURRENT, kWidth, kHeight, 60000);
    if (version >= WL_OUTPUT_SCALE_SINCE_VERSION) wl_output_send_scale(output, 1);
    if (version >= WL_OUTPUT_DONE_SINCE_VERSION) wl_output_send_done(output);
}

// A frame every few milliseconds: the frame callbacks asked for until then
// are done.
int ShowFrame(void*)
{
    const std::vector<wl_resource*> due = std::move(g_state.Frames);
    g_state.Frames.clear();
    for (wl_resource* callback : due) {
        wl_resource_set_destructor(callback, nullptr);
        wl_callback_send_done(callback, 0);
        wl_resource_destroy(callback);
    }
    wl_event_source_timer_update(g_state.Timer, kFrameMs);
    return 0;
}

int PowerSignal(int signal, void*)
{
    SetPower(signal == SIGUSR1 ? ORG_KDE_KWIN_DPMS_MODE_OFF : ORG_KDE_KWIN_DPMS_MODE_ON);
    return 0;
}

int Stop(int, void* display)
{
    wl_display_terminate(static_cast<wl_display*>(display));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mv-test-power-compositor SOCKET\n");
        return 2;
    }
    wl_display* display = wl_display_create();
    if (wl_display_add_socket(display, argv[1]) != 0) {
        std::fprintf(stderr, "mv-test-power-compositor: cannot make the socket %s\n", argv[1]);
        wl_display_destroy(display);
        return 1;
    }
    g_state.Display = display;
    wl_display_init_shm(display);
    wl_global_create(display, &wl_compositor_interface, 4, nullptr, BindCompositor);
    wl_global_create(display, &wl_output_interface, 3, nullptr, BindOutput);
    wl_global_create(display, &zwlr_layer_shell_v1_interface, 4, nullptr, BindLayerShell);
    wl_global_create(display, &org_kde_kwin_dpms_manager_interface, 1, nullptr, BindPowerManager);
    wl_event_loop* loop = wl_display_get_event_loop(display);
    g_state.Timer = wl_event_loop_add_timer(loop, ShowFrame, nullptr);
    wl_event_source_timer_update(g_state.Timer, kFrameMs);
    wl_event_source* signals[] = {
        wl_event_loop_add_signal(loop, SIGUSR1, PowerSignal, nullptr),
        wl_event_loop_add_signal(loop, SIGUSR2, PowerSignal, nullptr),
        wl_event_loop_add_signal(loop, SIGTERM, Stop, display),
        wl_event_loop_add_signal(loop, SIGINT, Stop, display),
    };
    wl_display_run(display);
    for (wl_event_source* source : signals) wl_event_source_remove(source);
    wl_event_source_remove(g_state.Timer);
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
    return 0;
}
