// One surface per output (see output_surfaces.h).
#include "platform/wayland/output_surfaces.h"

#include "fractional-scale-client.h"
#include "platform/wayland/layer_shell.h"
#include "viewporter-client.h"
#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <algorithm>
#include <climits>
#include <sys/mman.h>
#include <unistd.h>

namespace mv::wayland {

namespace {

const zwlr_layer_surface_v1_listener kLayerListener = { OutputSurfaces::Configure, OutputSurfaces::Closed };
const xdg_surface_listener kWindowListener = { OutputSurfaces::WindowConfigure };
const xdg_toplevel_listener kToplevelListener = {
    OutputSurfaces::ToplevelConfigure, OutputSurfaces::ToplevelClose,
    [](void*, xdg_toplevel*, int32_t, int32_t) {}, // configure bounds
    [](void*, xdg_toplevel*, wl_array*) {}, // window manager capabilities
};
const wl_callback_listener kFrameListener = { OutputSurfaces::FrameDone };
const wl_buffer_listener kBufferListener = { OutputSurfaces::BufferReleased };
const wp_fractional_scale_v1_listener kFractionListener = { OutputSurfaces::PreferredScale };

constexpr const char* kNamespace = "mirvane";

// Blocks of at least this many device pixels a side: larger ones cost the
// program more pixels a frame, smaller ones cost the compositor more
// surfaces (a 3840 x 2160 output in blocks of 576 is 7 x 4 surfaces).
constexpr int32_t kLeastBlockEdge = 512;

// Buffers a surface may have at once: one shown, one being replaced, and
// one to fill while the compositor is slow to release.
constexpr size_t kMostSlots = 3;

} // namespace

OutputSurfaces::OutputSurfaces(Connection& connection, SurfaceLayer layer, std::optional<std::string> wantedOutput)
    : m_connection(connection)
    , m_layer(layer)
    , m_wanted(std::move(wantedOutput))
{
    // The saver covers the outputs with windows of the desktop's shell only
    // where there is no layer-shell; the background run needs layer-shell.
    m_windows = layer == SurfaceLayer::Overlay && !connection.OffersLayerShell() && connection.OffersFullScreen();
}

OutputSurfaces::~OutputSurfaces()
{
    m_connection.SetOutputListener(nullptr);
    for (const auto& surface : m_surfaces) DestroySurface(*surface);
}

void OutputSurfaces::Start()
{
    m_connection.SetOutputListener(this);
}

// --- outputs --------------------------------------------------------------------------

void OutputSurfaces::OutputAdded(Output& output)
{
    if (!OutputChosen(output.Name, m_wanted)) return;
    CreateSurface(output);
    NotifyChanged();
}

void OutputSurfaces::OutputRemoved(Output& output)
{
    for (const auto& surface : m_surfaces)
        if (surface->Shows == &output) {
            Forget(*surface);
            break;
        }
    NotifyChanged();
}

// An output switched back on may never answer a frame asked for while it
// was off: the wait for it ends, so the next tick draws again.
void OutputSurfaces::OutputChanged(Output& output)
{
    for (const auto& surface : m_surfaces) {
        if (surface->Shows != &output || !output.PowerOn || !surface->Frame) continue;
        wl_callback_destroy(surface->Frame);
        surface->Frame = nullptr;
    }
    NotifyChanged();
}

void OutputSurfaces::NotifyChanged()
{
    if (Changed) Changed();
}

void OutputSurfaces::CreateSurface(Output& output)
{
    auto surface = std::make_unique<Surface>();
    surface->Owner = this;
    surface->Shows = &output;
    surface->Proxy = wl_compositor_create_surface(m_connection.Compositor());
    if (m_windows)
        MakeWindow(*surface, output);
    else
        MakeLayerSurface(*surface, output);
    if (m_connection.FractionalScale() && m_connection.Viewporter()) {
        surface->Fraction = wp_fractional_scale_manager_v1_get_fractional_scale(m_connection.FractionalScale(), surface->Proxy);
        wp_fractional_scale_v1_add_listener(surface->Fraction, &kFractionListener, surface.get());
    }
    Block first;
    first.Proxy = surface->Proxy;
    if (m_connection.Viewporter()) first.Viewport = wp_viewporter_get_viewport(m_connection.Viewporter(), surface->Proxy);
    surface->Blocks.push_back(first);
    wl_surface_commit(surface->Proxy);
    m_surfaces.push_back(std::move(surface));
}

// Anchored to all four edges with no size of its own: the compositor gives
// the surface the whole output, and the exclusive zone of -1 lets it cover
// panels too.
void OutputSurfaces::MakeLayerSurface(Surface& surface, Output& output)
{
    const uint32_t layer
        = m_layer == SurfaceLayer::Overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
    surface.Layer
        = zwlr_layer_shell_v1_get_layer_surface(m_connection.LayerShell(), surface.Proxy, output.Proxy, layer, kNamespace);
    zwlr_layer_surface_v1_add_listener(surface.Layer, &kLayerListener, &surface);
    zwlr_layer_surface_v1_set_anchor(surface.Layer,
        ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT
            | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(surface.Layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(surface.Layer, -1);
    // 1 is "exclusive" from version 4 on and "true" before it: the saver
    // gets every key while its surface is shown.
    zwlr_layer_surface_v1_set_keyboard_interactivity(surface.Layer, m_layer == SurfaceLayer::Overlay ? 1 : 0);
    if (m_layer == SurfaceLayer::Background) {
        // No input at all: an empty input region lets clicks through.
        wl_region* none = wl_compositor_create_region(m_connection.Compositor());
        wl_surface_set_input_region(surface.Proxy, none);
        wl_region_destroy(none);
    }
}

// A window of the desktop's shell, full-screen on the output: the
// compositor shows it above the other windows and gives it the keyboard.
void OutputSurfaces::MakeWindow(Surface& surface, Output& output)
{
    surface.Window = xdg_wm_base_get_xdg_surface(m_connection.XdgShell(), surface.Proxy);
    xdg_surface_add_listener(surface.Window, &kWindowListener, &surface);
    surface.Toplevel = xdg_surface_get_toplevel(surface.Window);
    xdg_toplevel_add_listener(surface.Toplevel, &kToplevelListener, &surface);
    xdg_toplevel_set_title(surface.Toplevel, "Mirvane");
    xdg_toplevel_set_app_id(surface.Toplevel, kNamespace);
    xdg_toplevel_set_fullscreen(surface.Toplevel, output.Proxy);
}

void OutputSurfaces::DestroySurface(Surface& surface)
{
    for (const auto& slot : surface.Slots) DropSlot(*slot);
    surface.Slots.clear();
    while (surface.Blocks.size() > 1) {
        DropBlock(surface.Blocks.back());
        surface.Blocks.pop_back();
    }
    if (!surface.Blocks.empty() && surface.Blocks.front().Viewport) wp_viewport_destroy(surface.Blocks.front().Viewport);
    surface.Blocks.clear();
    if (surface.Fraction) wp_fractional_scale_v1_destroy(surface.Fraction);
    surface.Fraction = nullptr;
    if (surface.Frame) wl_callback_destroy(surface.Frame);
    if (surface.Layer) zwlr_layer_surface_v1_destroy(surface.Layer);
    if (surface.Toplevel) xdg_toplevel_destroy(surface.Toplevel);
    if (surface.Window) xdg_surface_destroy(surface.Window);
    if (surface.Proxy) wl_surface_destroy(surface.Proxy);
    surface.Frame = nullptr;
    surface.Layer = nullptr;
    surface.Toplevel = nullptr;
    surface.Window = nullptr;
    surface.Proxy = nullptr;
}

void OutputSurfaces::Forget(Surface& surface)
{
    DestroySurface(surface);
    std::erase_if(m_surfaces, [&surface](const auto& kept) { return kept.get() == &surface; });
}

void OutputSurfaces::Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height)
{
    auto* surface = static_cast<Surface*>(data);
    zwlr_layer_surface_v1_ack_configure(layer, serial);
    surface->Owner->Configured(*surface, static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX)),
        static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX)));
}

void OutputSurfaces::Configured(Surface& surface, int32_t width, int32_t height)
{
    surface.Width = width;
    surface.Height = height;
    surface.Configured = width > 0 && height > 0;
    NotifyChanged();
}

// The toplevel's size comes first, the window's configuration closes it.
// A size of 0 leaves it to the client: the output's own size then.
void OutputSurfaces::ToplevelConfigure(void* data, xdg_toplevel*, int32_t width, int32_t height, wl_array*)
{
    auto* surface = static_cast<Surface*>(data);
    surface->ProposedWidth = width;
    surface->ProposedHeight = height;
}

void OutputSurfaces::WindowConfigure(void* data, xdg_surface* window, uint32_t serial)
{
    auto* surface = static_cast<Surface*>(data);
    xdg_surface_ack_configure(window, serial);
    const Output& output = *surface->Shows;
    const int32_t scale = std::max(output.Scale, 1);
    int32_t width = surface->ProposedWidth;
    int32_t height = surface->ProposedHeight;
    if (width <= 0 || height <= 0) {
        width = output.LogicalWidth > 0 ? output.LogicalWidth : output.ModeWidth / scale;
        height = output.LogicalHeight > 0 ? output.LogicalHeight : output.ModeHeight / scale;
    }
    surface->Owner->Configured(*surface, width, height);
}

void OutputSurfaces::ToplevelClose(void* data, xdg_toplevel*)
{
    OutputSurfaces* owner = static_cast<Surface*>(data)->Owner;
    if (owner->CloseRequested) owner->CloseRequested();
}

// The compositor took the surface away (its output is going): it is
// dropped; the output's removal follows, or a new output brings a new one.
void OutputSurfaces::Closed(void* data, zwlr_layer_surface_v1*)
{
    auto* surface = static_cast<Surface*>(data);
    OutputSurfaces* owner = surface->Owner;
    owner->Forget(*surface);
    owner->NotifyChanged();
}

void OutputSurfaces::FrameDone(void* data, wl_callback* callback, uint32_t)
{
    auto* surface = static_cast<Surface*>(data);
    wl_callback_destroy(callback);
    if (surface->Frame == callback) surface->Frame = nullptr;
}

void OutputSurfaces::BufferReleased(void* data, wl_buffer*)
{
    Slot* slot = static_cast<Slot*>(data);
    if (slot->Held > 0) --slot->Held;
}

void OutputSurfaces::PreferredScale(void* data, wp_fractional_scale_v1*, uint32_t scale)
{
    auto* surface = static_cast<Surface*>(data);
    if (surface->Scale120 == scale) return;
    surface->Scale120 = scale;
    surface->Owner->NotifyChanged();
}

// --- frames -----------------------------------------------------------------------

OutputFrameState OutputSurfaces::StateOf(const Surface& surface)
{
    return { surface.Configured, surface.Shows->PowerOn, surface.Frame != nullptr };
}

std::vector<OutputFrameState> OutputSurfaces::States() const
{
    std::vector<OutputFrameState> states;
    for (const auto& surface : m_surfaces) states.push_back(StateOf(*surface));
    return states;
}

// Each block's buffer is attached anew each frame; the subsurfaces' state
// waits for the layer surface's commit, so a frame reaches the screen whole.
void OutputSurfaces::Draw(const FrameImage& frame)
{
    for (const auto& owned : m_surfaces) {
        Surface& surface = *owned;
        if (!TakesFrame(StateOf(surface))) continue;
        // The password prompt is painted over one buffer of the whole output.
        const bool decorated = Decorate && owned == m_surfaces.front();
        if (!Arrange(surface, frame.Width(), frame.Height(), decorated)) continue;
        Slot* slot = FreeSlot(surface);
        if (!slot) continue;
        TileIntoPixels(frame, slot->Pixels, slot->Width, slot->Height, slot->Width * 4);
        if (decorated) Decorate(slot->Pixels, slot->Width, slot->Height, slot->Width * 4, surface.Shows->Scale);
        for (size_t i = surface.Blocks.size(); i-- > 0;) {
            const Block& block = surface.Blocks[i];
            wl_surface_attach(block.Proxy, slot->Buffers[i], 0, 0);
            wl_surface_damage_buffer(block.Proxy, 0, 0, block.Place.DeviceWidth, block.Place.DeviceHeight);
            if (i == 0) {
                surface.Frame = wl_surface_frame(block.Proxy);
                wl_callback_add_listener(surface.Frame, &kFrameListener, &surface);
            }
            wl_surface_commit(block.Proxy);
        }
        slot->Held = slot->Buffers.size();
    }
}

// Lays the output out anew when its size, scale or tile changed: the
// blocks placed and sized, the buffers of the old layout dropped. False
// while the surface has no size yet.
bool OutputSurfaces::Arrange(Surface& surface, int32_t tileWidth, int32_t tileHeight, bool whole)
{
    const OutputScaleFacts facts { surface.Width, surface.Height, surface.Shows->Scale, surface.Shows->ModeWidth,
        surface.Shows->ModeHeight, surface.Scale120, m_connection.Viewporter() != nullptr };
    const DevicePlan plan = PlanDevicePixels(facts);
    if (plan.Empty()) return false;
    const bool blocks = !whole && m_connection.Subcompositor();
    const BlockGrid grid = PlanBlocks(plan, tileWidth, tileHeight, blocks ? kLeastBlockEdge : INT32_MAX);
    if (plan == surface.Plan && grid == surface.Grid) return true;
    for (const auto& slot : surface.Slots) DropSlot(*slot);
    surface.Slots.clear();
    const size_t count = static_cast<size_t>(grid.Count());
    while (surface.Blocks.size() > count) {
        DropBlock(surface.Blocks.back());
        surface.Blocks.pop_back();
    }
    while (surface.Blocks.size() < count) AddBlock(surface);
    for (size_t i = 0; i < count; ++i) {
        Block& block = surface.Blocks[i];
        block.Place = PlaceOfBlock(plan, grid, static_cast<int32_t>(i) % grid.Columns, static_cast<int32_t>(i) / grid.Columns);
        if (block.Sub) wl_subsurface_set_position(block.Sub, block.Place.LogicalX, block.Place.LogicalY);
        if (plan.Viewport)
            wp_viewport_set_destination(block.Viewport, block.Place.LogicalWidth, block.Place.LogicalHeight);
        else if (block.Viewport)
            wp_viewport_set_destination(block.Viewport, -1, -1);
        wl_surface_set_buffer_scale(block.Proxy, plan.BufferScale);
    }
    surface.Plan = plan;
    surface.Grid = grid;
    return true;
}

// A subsurface above the layer surface; input passes through it to the
// layer surface's output as the layer surface's own would (none for the
// background).
void OutputSurfaces::AddBlock(Surface& surface)
{
    Block block;
    block.Proxy = wl_compositor_create_surface(m_connection.Compositor());
    block.Sub = wl_subcompositor_get_subsurface(m_connection.Subcompositor(), block.Proxy, surface.Proxy);
    if (m_connection.Viewporter()) block.Viewport = wp_viewporter_get_viewport(m_connection.Viewporter(), block.Proxy);
    if (m_layer == SurfaceLayer::Background) {
        wl_region* none = wl_compositor_create_region(m_connection.Compositor());
        wl_surface_set_input_region(block.Proxy, none);
        wl_region_destroy(none);
    }
    surface.Blocks.push_back(block);
}

void OutputSurfaces::DropBlock(Block& block)
{
    if (block.Viewport) wp_viewport_destroy(block.Viewport);
    if (block.Sub) wl_subsurface_destroy(block.Sub);
    if (block.Proxy) wl_surface_destroy(block.Proxy);
    block = Block {};
}

// A slot that no block shows any more, made when none is free and the
// surface has fewer than it may.
OutputSurfaces::Slot* OutputSurfaces::FreeSlot(Surface& surface)
{
    for (const auto& slot : surface.Slots)
        if (slot->Held == 0) return slot.get();
    if (surface.Slots.size() >= kMostSlots) return nullptr;
    std::unique_ptr<Slot> slot = MakeSlot(surface);
    if (!slot) return nullptr;
    surface.Slots.push_back(std::move(slot));
    return surface.Slots.back().get();
}

std::unique_ptr<OutputSurfaces::Slot> OutputSurfaces::MakeSlot(const Surface& surface)
{
    const int32_t width = surface.Grid.BlockWidth;
    const int32_t height = surface.Grid.BlockHeight;
    const size_t size = size_t(width) * size_t(height) * 4;
    if (size == 0) return nullptr;
    const int fd = ::memfd_create("mirvane-frame", MFD_CLOEXEC);
    if (fd < 0) return nullptr;
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        return nullptr;
    }
    void* pixels = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        ::close(fd);
        return nullptr;
    }
    auto slot = std::make_unique<Slot>();
    slot->Pixels = static_cast<uint8_t*>(pixels);
    slot->Size = size;
    slot->Width = width;
    slot->Height = height;
    wl_shm_pool* pool = wl_shm_create_pool(m_connection.Shm(), fd, static_cast<int32_t>(size));
    for (const Block& block : surface.Blocks) {
        wl_buffer* buffer = wl_shm_pool_create_buffer(
            pool, 0, block.Place.DeviceWidth, block.Place.DeviceHeight, width * 4, WL_SHM_FORMAT_XRGB8888);
        wl_buffer_add_listener(buffer, &kBufferListener, slot.get());
        slot->Buffers.push_back(buffer);
    }
    wl_shm_pool_destroy(pool);
    ::close(fd);
    return slot;
}

void OutputSurfaces::DropSlot(Slot& slot)
{
    for (wl_buffer* buffer : slot.Buffers) wl_buffer_destroy(buffer);
    if (slot.Pixels) ::munmap(slot.Pixels, slot.Size);
    slot = Slot {};
}

// --- where the outputs lie ------------------------------------------------------------

// A block's subsurface takes the pointer over its part of the output: its
// origin is the output's plus the block's place.
std::optional<CursorPoint> OutputSurfaces::OriginOf(const wl_surface* proxy) const
{
    for (const auto& surface : m_surfaces) {
        const CursorPoint output { surface->Shows->LogicalX, surface->Shows->LogicalY };
        if (surface->Proxy == proxy) return output;
        for (const Block& block : surface->Blocks)
            if (block.Proxy == proxy) return CursorPoint { output.X + block.Place.LogicalX, output.Y + block.Place.LogicalY };
    }
    return std::nullopt;
}

DesktopMonitors OutputSurfaces::Desktop() const
{
    DesktopMonitors desktop;
    for (const auto& surface : m_surfaces)
        desktop.Monitors.push_back({ surface->Shows->LogicalX, surface->Shows->LogicalY, surface->Width, surface->Height });
    return desktop;
}

} // namespace mv::wayland
