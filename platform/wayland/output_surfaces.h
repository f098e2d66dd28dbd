// One surface per output, each showing the tile from its own top-left corner
// in device pixels, at any output scale. The surface is a layer-shell surface
// where the compositor offers layer-shell; where it does not (GNOME's mutter,
// Weston, cage) the saver's surface is a full-screen window of the desktop's
// shell on that output instead. The output is cut
// into blocks of whole tiles (output_blocks.h): the layer surface shows the
// first and a subsurface each of the others, and all show one small buffer,
// filled once a frame, so that a frame costs the program a block's pixels
// rather than the output's. Buffers are written only once the compositor
// released every block that showed them. Surfaces come and go with their
// outputs; an output switched off, or one whose last frame the compositor
// has not shown yet, gets no new frame.
#pragma once

#include "engine/engine.h"
#include "platform/wayland/connection.h"
#include "saver/mv_main.h"
#include "saver/output_blocks.h"
#include "saver/surface_rules.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct wl_surface;
struct wl_callback;
struct wl_buffer;
struct wl_subsurface;
struct wp_viewport;
struct wp_fractional_scale_v1;
struct zwlr_layer_surface_v1;
struct xdg_surface;
struct xdg_toplevel;
struct wl_array;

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
    // Whether the surfaces are full-screen windows, which hold the keyboard
    // only while the compositor gives them the focus (a layer-shell overlay
    // holds it for as long as it is shown).
    bool AreWindows() const { return m_windows; }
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
    // Called when the compositor asks a full-screen window to close (the
    // user pressed its close keys).
    std::function<void()> CloseRequested;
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
    static void WindowConfigure(void* data, xdg_surface* window, uint32_t serial);
    static void ToplevelConfigure(void* data, xdg_toplevel* toplevel, int32_t width, int32_t height, wl_array* states);
    static void ToplevelClose(void* data, xdg_toplevel* toplevel);
    static void FrameDone(void* data, wl_callback* callback, uint32_t time);
    static void BufferReleased(void* data, wl_buffer* buffer);
    static void PreferredScale(void* data, wp_fractional_scale_v1* fraction, uint32_t scale);

private:
    // One block's worth of pixels in shared memory, with a wl_buffer for
    // each block that shows it, cut to that block's size (the blocks at the
    // right and bottom edges show the pixels' top-left part).
    struct Slot {
        uint8_t* Pixels = nullptr;
        size_t Size = 0;
        int32_t Width = 0; // device pixels
        int32_t Height = 0;
        std::vector<wl_buffer*> Buffers;
        size_t Held = 0; // of the buffers, those the compositor has not released
    };
    // The layer surface (block 0) or a subsurface of it.
    struct Block {
        wl_surface* Proxy = nullptr;
        wl_subsurface* Sub = nullptr; // none for block 0
        wp_viewport* Viewport = nullptr; // where the compositor offers viewports
        BlockPlace Place;
    };
    struct Surface {
        OutputSurfaces* Owner = nullptr;
        Output* Shows = nullptr;
        wl_surface* Proxy = nullptr;
        zwlr_layer_surface_v1* Layer = nullptr;
        xdg_surface* Window = nullptr; // a full-screen window instead of Layer
        xdg_toplevel* Toplevel = nullptr;
        int32_t ProposedWidth = 0; // the window's size in its configuration underway
        int32_t ProposedHeight = 0;
        wp_fractional_scale_v1* Fraction = nullptr;
        wl_callback* Frame = nullptr;
        int32_t Width = 0; // logical pixels, from the compositor
        int32_t Height = 0;
        uint32_t Scale120 = 0; // the fractional scale asked for, if any
        bool Configured = false;
        DevicePlan Plan;
        BlockGrid Grid;
        std::vector<Block> Blocks;
        std::vector<std::unique_ptr<Slot>> Slots;
    };

    void CreateSurface(Output& output);
    void MakeLayerSurface(Surface& surface, Output& output);
    void MakeWindow(Surface& surface, Output& output);
    void Configured(Surface& surface, int32_t width, int32_t height);
    void DestroySurface(Surface& surface);
    void Forget(Surface& surface);
    bool Arrange(Surface& surface, int32_t tileWidth, int32_t tileHeight, bool whole);
    void AddBlock(Surface& surface);
    static void DropBlock(Block& block);
    Slot* FreeSlot(Surface& surface);
    std::unique_ptr<Slot> MakeSlot(const Surface& surface);
    static void DropSlot(Slot& slot);
    static OutputFrameState StateOf(const Surface& surface);
    void NotifyChanged();

    Connection& m_connection;
    SurfaceLayer m_layer;
    bool m_windows = false;
    std::optional<std::string> m_wanted;
    std::vector<std::unique_ptr<Surface>> m_surfaces;
};

} // namespace mv::wayland
