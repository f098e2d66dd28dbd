// One layer-shell surface per output (see output_surfaces.h).
#include "platform/wayland/output_surfaces.h"

#include "platform/wayland/layer_shell.h"

#include <wayland-client.h>

#include <algorithm>
#include <sys/mman.h>
#include <unistd.h>

namespace mv::wayland {

namespace {

const zwlr_layer_surface_v1_listener kLayerListener = { OutputSurfaces::Configure, OutputSurfaces::Closed };
const wl_callback_listener kFrameListener = { OutputSurfaces::FrameDone };
const wl_buffer_listener kBufferListener = { OutputSurfaces::BufferReleased };

constexpr const char* kNamespace = "mirvane";

} // namespace

OutputSurfaces::OutputSurfaces(Connection& connection, SurfaceLayer layer, std::optional<std::string> wantedOutput)
    : m_connection(connection)
    , m_layer(layer)
    , m_wanted(std::move(wantedOutput))
{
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

// Anchored to all four edges with no size of its own: the compositor gives
// the surface the whole output, and the exclusive zone of -1 lets it cover
// panels too.
void OutputSurfaces::CreateSurface(Output& output)
{
    auto surface = std::make_unique<Surface>();
    surface->Owner = this;
    surface->Shows = &output;
    surface->Proxy = wl_compositor_create_surface(m_connection.Compositor());
    const uint32_t layer
        = m_layer == SurfaceLayer::Overlay ? ZWLR_LAYER_SHELL_V1_LAYER_OVERLAY : ZWLR_LAYER_SHELL_V1_LAYER_BACKGROUND;
    surface->Layer
        = zwlr_layer_shell_v1_get_layer_surface(m_connection.LayerShell(), surface->Proxy, output.Proxy, layer, kNamespace);
    zwlr_layer_surface_v1_add_listener(surface->Layer, &kLayerListener, surface.get());
    zwlr_layer_surface_v1_set_anchor(surface->Layer,
        ZWLR_LAYER_SURFACE_V1_ANCHOR_TOP | ZWLR_LAYER_SURFACE_V1_ANCHOR_BOTTOM | ZWLR_LAYER_SURFACE_V1_ANCHOR_LEFT
            | ZWLR_LAYER_SURFACE_V1_ANCHOR_RIGHT);
    zwlr_layer_surface_v1_set_size(surface->Layer, 0, 0);
    zwlr_layer_surface_v1_set_exclusive_zone(surface->Layer, -1);
    // 1 is "exclusive" from version 4 on and "true" before it: the saver
    // gets every key while its surface is shown.
    zwlr_layer_surface_v1_set_keyboard_interactivity(surface->Layer, m_layer == SurfaceLayer::Overlay ? 1 : 0);
    if (m_layer == SurfaceLayer::Background) {
        // No input at all: an empty input region lets clicks through.
        wl_region* none = wl_compositor_create_region(m_connection.Compositor());
        wl_surface_set_input_region(surface->Proxy, none);
        wl_region_destroy(none);
    }
    wl_surface_commit(surface->Proxy);
    m_surfaces.push_back(std::move(surface));
}

void OutputSurfaces::DestroySurface(Surface& surface)
{
    for (Buffer& buffer : surface.Buffers) DropBuffer(buffer);
    if (surface.Frame) wl_callback_destroy(surface.Frame);
    if (surface.Layer) zwlr_layer_surface_v1_destroy(surface.Layer);
    if (surface.Proxy) wl_surface_destroy(surface.Proxy);
    surface.Frame = nullptr;
    surface.Layer = nullptr;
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
    surface->Width = static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX));
    surface->Height = static_cast<int32_t>(std::min<uint32_t>(height, INT32_MAX));
    surface->Configured = surface->Width > 0 && surface->Height > 0;
    surface->Owner->NotifyChanged();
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
    static_cast<Buffer*>(data)->Busy = false;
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

void OutputSurfaces::Draw(const FrameImage& frame)
{
    for (const auto& owned : m_surfaces) {
        Surface& surface = *owned;
        if (!TakesFrame(StateOf(surface))) continue;
        Buffer* buffer = FreeBuffer(surface);
        if (!buffer) continue;
        TileIntoPixels(frame, buffer->Pixels, buffer->Width, buffer->Height, buffer->Width * 4);
        if (Decorate && owned == m_surfaces.front())
            Decorate(buffer->Pixels, buffer->Width, buffer->Height, buffer->Width * 4, surface.Shows->Scale);
        wl_surface_set_buffer_scale(surface.Proxy, surface.Shows->Scale);
        wl_surface_attach(surface.Proxy, buffer->Proxy, 0, 0);
        wl_surface_damage_buffer(surface.Proxy, 0, 0, buffer->Width, buffer->Height);
        surface.Frame = wl_surface_frame(surface.Proxy);
        wl_callback_add_listener(surface.Frame, &kFrameListener, &surface);
        wl_surface_commit(surface.Proxy);
        buffer->Busy = true;
    }
}

// A buffer the compositor is done with, of the surface's size in device
// pixels now; made anew when the size or the scale changed.
OutputSurfaces::Buffer* OutputSurfaces::FreeBuffer(Surface& surface)
{
    const int32_t width = BufferEdge(surface.Width, surface.Shows->Scale);
    const int32_t height = BufferEdge(surface.Height, surface.Shows->Scale);
    for (Buffer& buffer : surface.Buffers) {
        if (buffer.Proxy && (buffer.Width != width || buffer.Height != height)) DropBuffer(buffer);
        if (buffer.Busy) continue;
        if (!buffer.Proxy && !MakeBuffer(buffer, width, height)) return nullptr;
        return &buffer;
    }
    return nullptr;
}

bool OutputSurfaces::MakeBuffer(Buffer& buffer, int32_t width, int32_t height)
{
    const size_t size = size_t(width) * size_t(height) * 4;
    if (size == 0) return false;
    const int fd = ::memfd_create("mirvane-frame", MFD_CLOEXEC);
    if (fd < 0) return false;
    if (::ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        return false;
    }
    void* pixels = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (pixels == MAP_FAILED) {
        ::close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(m_connection.Shm(), fd, static_cast<int32_t>(size));
    buffer.Proxy = wl_shm_pool_create_buffer(pool, 0, width, height, width * 4, WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);
    ::close(fd);
    wl_buffer_add_listener(buffer.Proxy, &kBufferListener, &buffer);
    buffer.Pixels = static_cast<uint8_t*>(pixels);
    buffer.Size = size;
    buffer.Width = width;
    buffer.Height = height;
    buffer.Busy = false;
    return true;
}

void OutputSurfaces::DropBuffer(Buffer& buffer)
{
    if (buffer.Proxy) wl_buffer_destroy(buffer.Proxy);
    if (buffer.Pixels) ::munmap(buffer.Pixels, buffer.Size);
    buffer = Buffer {};
}

// --- where the outputs lie ------------------------------------------------------------

std::optional<CursorPoint> OutputSurfaces::OriginOf(const wl_surface* proxy) const
{
    for (const auto& surface : m_surfaces)
        if (surface->Proxy == proxy) return CursorPoint { surface->Shows->LogicalX, surface->Shows->LogicalY };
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
