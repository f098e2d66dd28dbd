// The connection to the Wayland compositor: the globals the saver uses, the
// outputs with their names, places, scales and power, and the loop that
// waits for events.
//
// A lost compositor ends the program at once with a message and status 1,
// as a lost X server does: nothing can be drawn or asked any more.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct wl_display;
struct wl_registry;
struct wl_compositor;
struct wl_shm;
struct wl_subcompositor;
struct wp_viewporter;
struct wp_fractional_scale_manager_v1;
struct wl_seat;
struct wl_output;
struct zwlr_layer_shell_v1;
struct xdg_wm_base;
struct zxdg_output_manager_v1;
struct zxdg_output_v1;
struct zwlr_output_power_manager_v1;
struct zwlr_output_power_v1;
struct org_kde_kwin_dpms_manager;
struct org_kde_kwin_dpms;

namespace mv::wayland {

// A seat as the compositor describes it. Its capabilities are heard from the
// moment it is bound: the compositor tells them once, at once, and a
// keyboard that already exists is never announced again.
struct Seat {
    uint32_t GlobalName = 0;
    wl_seat* Proxy = nullptr;
    uint32_t Capabilities = 0; // wl_seat_capability bits
};

// What the host hears of seats: each one known, with its capabilities, and
// each change of them; a seat that goes is told with no capabilities left
// before it is destroyed.
class SeatListener {
public:
    virtual ~SeatListener() = default;
    virtual void SeatChanged(Seat& seat) = 0;
};

struct Output {
    uint32_t GlobalName = 0;
    wl_output* Proxy = nullptr;
    zxdg_output_v1* Xdg = nullptr;
    zwlr_output_power_v1* Power = nullptr; // wlroots' output power, where offered
    org_kde_kwin_dpms* KdePower = nullptr; // else KDE's (KWin)
    std::string Name; // "HEADLESS-1", "DP-2": from xdg-output
    int32_t LogicalX = 0; // where it lies in the desktop, logical pixels
    int32_t LogicalY = 0;
    int32_t LogicalWidth = 0; // its size in logical pixels, from xdg-output (0: not told)
    int32_t LogicalHeight = 0;
    int32_t Scale = 1;
    int32_t ModeWidth = 0; // the current mode in device pixels, as the output shows it (transform applied)
    int32_t ModeHeight = 0;
    int32_t RawModeWidth = 0; // as the mode event gives it
    int32_t RawModeHeight = 0;
    bool Turned = false; // rotated a quarter turn (transform 90 or 270, flipped or not)
    bool PowerOn = true;
    uint32_t KdePowerMode = 0; // KDE's on, standby, suspend or off, told before its done event
    bool KdePowerSupported = true;
    bool Announced = false; // the listener heard of it
    bool OutputDone = false; // wl_output's first description is complete
    bool XdgDone = false; // xdg-output's too (or there is none)
};

// What the host hears of outputs. Each is told once the output is fully
// described (name, place and scale known).
class OutputListener {
public:
    virtual ~OutputListener() = default;
    virtual void OutputAdded(Output& output) = 0;
    virtual void OutputRemoved(Output& output) = 0;
    virtual void OutputChanged(Output& output) = 0; // scale, place or power
};

class Connection {
public:
    // Connects with wl_display_connect(NULL), so that a socket handed over in
    // WAYLAND_SOCKET is used, and learns the globals. Null when no compositor
    // answers.
    static std::unique_ptr<Connection> Open();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    bool OffersLayerShell() const { return m_layerShell != nullptr; }
    // Full-screen windows of the desktop's own shell, where layer-shell is
    // missing (GNOME's mutter, Weston, cage).
    bool OffersFullScreen() const { return m_xdgShell != nullptr; }

    wl_display* Display() const { return m_display; }
    wl_compositor* Compositor() const { return m_compositor; }
    wl_shm* Shm() const { return m_shm; }
    zwlr_layer_shell_v1* LayerShell() const { return m_layerShell; }
    xdg_wm_base* XdgShell() const { return m_xdgShell; }
    // Optional: null where the compositor does not offer them.
    wl_subcompositor* Subcompositor() const { return m_subcompositor; }
    wp_viewporter* Viewporter() const { return m_viewporter; }
    wp_fractional_scale_manager_v1* FractionalScale() const { return m_fractionalScale; }

    // The listener hears of the outputs known so far at once, and of later
    // ones as they come and go.
    void SetOutputListener(OutputListener* listener);
    const std::vector<std::unique_ptr<Output>>& Outputs() const { return m_outputs; }
    Output* OutputOf(wl_output* proxy) const;

    // The listener hears of the seats known so far at once, and of later
    // changes as they come.
    void SetSeatListener(SeatListener* listener);

    // Sends what is queued, waits at most timeoutMs (-1: no limit) for
    // events and handles them. A signal ends the wait early.
    void Dispatch(int timeoutMs);
    // Waits for the next frame's deadline, timeoutMs away, and handles what
    // came meanwhile. A wait of a frame or less sleeps without watching the
    // connection, so that a frame costs one wake-up however many events it
    // brings back (its buffers' releases, the compositor's frame callbacks,
    // input), and input waits at most that long; a longer wait (or none,
    // -1) watches the connection as Dispatch does. A signal ends it early.
    void DispatchAtDeadline(int timeoutMs);
    // Waits until the compositor has handled every request sent so far.
    void Roundtrip();

    // The registry's events, called by libwayland.
    static void Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void GlobalRemove(void* data, wl_registry* registry, uint32_t name);

private:
    Connection() = default;
    void AddSeat(uint32_t name, uint32_t version);
    void AddOutput(uint32_t name, uint32_t version);
    void DescribeOutput(Output& output);
    void OutputMaybeComplete(Output& output);
    void NotifyChanged(Output& output);
    void DestroyOutput(Output& output);
    [[noreturn]] void EndOnLostCompositor();

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_compositor* m_compositor = nullptr;
    wl_shm* m_shm = nullptr;
    std::vector<std::unique_ptr<Seat>> m_seats;
    SeatListener* m_seatListener = nullptr;
    zwlr_layer_shell_v1* m_layerShell = nullptr;
    xdg_wm_base* m_xdgShell = nullptr;
    wl_subcompositor* m_subcompositor = nullptr;
    wp_viewporter* m_viewporter = nullptr;
    wp_fractional_scale_manager_v1* m_fractionalScale = nullptr;
    zxdg_output_manager_v1* m_xdgOutputs = nullptr;
    zwlr_output_power_manager_v1* m_powerManager = nullptr;
    org_kde_kwin_dpms_manager* m_kdePowerManager = nullptr;
    std::vector<std::unique_ptr<Output>> m_outputs;
    OutputListener* m_listener = nullptr;

    friend struct OutputEvents;
    friend struct SeatEvents;
};

} // namespace mv::wayland
