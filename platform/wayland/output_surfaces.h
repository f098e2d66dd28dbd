// One layer-shell surface per output, each filled with the tile from its own
// top-left corner in device pixels, through double-buffered wl_shm buffers.
// Surfaces come and go with their outputs; an output switched off, or one
// whose last frame the compositor has not shown yet, gets no new frame.
#pragma once

#include "engine/engine.h"
#include "platform/wayland/connection.h"
#include "saver/mv_main.h"
#include "saver/surface_rules.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_surface;
struct wl_callback;
struct wl_buffer;
struct zwlr_layer_surface_v1;

namespace mv::wayland {

enum class SurfaceLayer {
    Overlay, // the full-screen saver: above every window and panel, takes the keyboard
    Background, // the daemon's run: below every window, no input
};

class OutputSurfaces : public OutputListener {
public:
    OutputSurfaces(Connection& connection, SurfaceLayer layer, std::optional<std::string> wantedOutput);
    ~OutputSurfaces() override;
    OutputSurfaces(const OutputSurfaces&) = delete;
    OutputSurfaces& operator=(const OutputSurfaces&) = delete;

    // Makes surfaces for the outputs known now, and later for those added.
    void Start();

    size_t Count() const { return m_surfaces.size(); }
    std::vector<OutputFrameState> States() const;
    // Draws the frame on every output that takes one now.
    void Draw(const FrameImage& frame);
    // The desktop position of the top-left corner of the output that shows
    // surface; nothing when it is none of these surfaces.
    std::optional<CursorPoint> OriginOf(const wl_surface* surface) const;
    // The outputs' places in logical pixels, the first one first.
    DesktopMonitors Desktop() const;

    // Called after an output came, went, or changed its power or scale.
    std::function<void()> Changed;
    // Paints over the first output's frame before it is shown (the password
    // prompt): its buffer's pixels, size in device pixels, stride and scale.
    std::function<void(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t scale)> Decorate;

    // OutputListener
    void OutputAdded(Output& output) override;
    void OutputRemoved(Output& output) override;
    void OutputChanged(Output& output) override;

    // The protocol's events, called by libwayland.
    static void Configure(void* data, zwlr_layer_surface_v1* layer, uint32_t serial, uint32_t width, uint32_t height);
    static void Closed(void* data, zwlr_layer_surface_v1* layer);
    static void FrameDone(void* data, wl_callback* callback, uint32_t time);
    static void BufferReleased(void* data, wl_buffer* buffer);

private:
    struct Buffer {
        wl_buffer* Proxy = nullptr;
        uint8_t* Pixels = nullptr;
        size_t Size = 0;
        int32_t Width = 0;
        int32_t Height = 0;
        bool Busy = false;
    };
    struct Surface {
        OutputSurfaces* Owner = nullptr;
        Output* Shows = nullptr;
        wl_surface* Proxy = nullptr;
        zwlr_layer_surface_v1* Layer = nullptr;
        wl_callback* Frame = nullptr;
        int32_t Width = 0; // logical pixels, from the compositor
        int32_t Height = 0;
        bool Configured = false;
        Buffer Buffers[2];
    };

    void CreateSurface(Output& output);
    void DestroySurface(Surface& surface);
    void Forget(Surface& surface);
    Buffer* FreeBuffer(Surface& surface);
    bool MakeBuffer(Buffer& buffer, int32_t width, int32_t height);
    static void DropBuffer(Buffer& buffer);
    static OutputFrameState StateOf(const Surface& surface);
    void NotifyChanged();

    Connection& m_connection;
    SurfaceLayer m_layer;
    std::optional<std::string> m_wanted;
    std::vector<std::unique_ptr<Surface>> m_surfaces;
};

} // namespace mv::wayland
