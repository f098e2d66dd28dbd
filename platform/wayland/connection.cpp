// The connection to the Wayland compositor (see connection.h).
#include "platform/wayland/connection.h"

#include "fractional-scale-client.h"
#include "kde-dpms-client.h"
#include "output-power-client.h"
#include "platform/wayland/layer_shell.h"
#include "viewporter-client.h"
#include "xdg-output-client.h"
#include "xdg-shell-client.h"

#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>

namespace mv::wayland {

// --- events of one output ----------------------------------------------------------

struct OutputEvents {
    // Listeners of an output are registered with the Connection as their data, not the Output, so
    // each handler has to look its output up by proxy.
    static Connection* Owner(void* data) { return static_cast<Connection*>(data); }

    // Matches the wl_output as well as the xdg and power objects made from it, so one search
    // serves the four listeners. Null means that the output is no longer in the list; the handlers
    // then drop the event.
    static Output* Find(Connection* connection, const void* proxy)
    {
        for (const auto& output : connection->m_outputs)
            if (output->Proxy == proxy || output->Xdg == proxy || output->Power == proxy || output->KdePower == proxy)
                return output.get();
        return nullptr;
    }

    // The mode is given before the transform: a quarter turn swaps its edges.
    static void Geometry(
        void* data, wl_output* proxy, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t transform)
    {
        // Odd transforms are the quarter turns, flipped or not: 1 (90 degrees) and 3 (270) set
        // Turned, 0 and 2 (180) do not.
        if (Output* output = Find(Owner(data), proxy)) output->Turned = (transform & 1) != 0;
    }
    static void Mode(void* data, wl_output* proxy, uint32_t flags, int32_t width, int32_t height, int32_t)
    {
        Output* output = Find(Owner(data), proxy);
        // A compositor may list other modes too; only the one in use counts.
        if (!output || !(flags & WL_OUTPUT_MODE_CURRENT)) return;
        // Kept as sent, because the turn that applies to it may still change before Done, which
        // works out the final size.
        output->RawModeWidth = std::max(width, 0);
        output->RawModeHeight = std::max(height, 0);
    }
    // Closes a batch of wl_output events and makes the mode size valid: a raw 1920 x 1080 with
    // Turned set becomes 1080 x 1920. When this call also completes the output, the listener gets
    // OutputAdded and then at once OutputChanged, so it must bear the pair.
    static void Done(void* data, wl_output* proxy)
    {
        Connection* connection = Owner(data);
        if (Output* output = Find(connection, proxy)) {
            output->OutputDone = true;
            output->ModeWidth = output->Turned ? output->RawModeHeight : output->RawModeWidth;
            output->ModeHeight = output->Turned ? output->RawModeWidth : output->RawModeHeight;
            connection->OutputMaybeComplete(*output);
            if (output->Announced) connection->NotifyChanged(*output);
        }
    }
    static void Scale(void* data, wl_output* proxy, int32_t factor)
    {
        if (Output* output = Find(Owner(data), proxy)) output->Scale = std::max(factor, 1);
    }
    static void Name(void*, wl_output*, const char*) { }
    static void Description(void*, wl_output*, const char*) { }

    static void XdgPosition(void* data, zxdg_output_v1* proxy, int32_t x, int32_t y)
    {
        if (Output* output = Find(Owner(data), proxy)) {
            output->LogicalX = x;
            output->LogicalY = y;
        }
    }
    // The size in the compositor's logical space, with scale and turn already applied. It is only
    // stored here; the listener hears of it with the next event that announces or notifies.
    static void XdgSize(void* data, zxdg_output_v1* proxy, int32_t width, int32_t height)
    {
        if (Output* output = Find(Owner(data), proxy)) {
            output->LogicalWidth = width;
            output->LogicalHeight = height;
        }
    }
    static void XdgDone(void* data, zxdg_output_v1* proxy)
    {
        Connection* connection = Owner(data);
        if (Output* output = Find(connection, proxy)) {
            output->XdgDone = true;
            connection->OutputMaybeComplete(*output);
        }
    }
    // From version 3 on the compositor need not send the xdg done event, so an output that waited
    // for XdgDone alone might stay unannounced.
    static void XdgName(void* data, zxdg_output_v1* proxy, const char* name)
    {
        if (Output* output = Find(Owner(data), proxy)) {
            output->Name = name;
            output->XdgDone = true; // from version 3 on, wl_output.done closes the description
        }
    }
    static void XdgDescription(void*, zxdg_output_v1*, const char*) { }

    // This protocol has no closing done event, so the mode takes effect at once. Before the
    // announcement it is only stored, and OutputAdded then carries it.
    static void PowerMode(void* data, zwlr_output_power_v1* proxy, uint32_t mode)
    {
        Connection* connection = Owner(data);
        if (Output* output = Find(connection, proxy)) {
            output->PowerOn = mode != ZWLR_OUTPUT_POWER_V1_MODE_OFF;
            if (output->Announced) connection->NotifyChanged(*output);
        }
    }
    // KDE's output power tells whether the output can be switched off and
    // its mode, then closes the description. Standby and suspend are dark
    // as well: only "on" shows frames.
    static void KdePowerSupported(void* data, org_kde_kwin_dpms* proxy, uint32_t supported)
    {
        if (Output* output = Find(Owner(data), proxy)) output->KdePowerSupported = supported != 0;
    }
    static void KdePowerMode(void* data, org_kde_kwin_dpms* proxy, uint32_t mode)
    {
        if (Output* output = Find(Owner(data), proxy)) output->KdePowerMode = mode;
    }
    // Joins the two values stored before it. An output that cannot be switched off counts as on
    // whatever its mode; a supported one in standby counts as off. An unchanged result returns
    // early, so the listener is not woken for nothing.
    static void KdePowerDone(void* data, org_kde_kwin_dpms* proxy)
    {
        Connection* connection = Owner(data);
        if (Output* output = Find(connection, proxy)) {
            const bool on = !output->KdePowerSupported || output->KdePowerMode == ORG_KDE_KWIN_DPMS_MODE_ON;
            if (on == output->PowerOn) return;
            output->PowerOn = on;
            if (output->Announced) connection->NotifyChanged(*output);
        }
    }
    // Another client controls the output's power, or the output went: its
    // power is no longer known, so it counts as on.
    static void PowerFailed(void* data, zwlr_output_power_v1* proxy)
    {
        Connection* connection = Owner(data);
        if (Output* output = Find(connection, proxy)) {
            zwlr_output_power_v1_destroy(output->Power);
            // Cleared so that DestroyOutput does not destroy the object a second time. It also
            // lets a later DescribeOutput ask for the power again.
            output->Power = nullptr;
            output->PowerOn = true;
            if (output->Announced) connection->NotifyChanged(*output);
        }
    }
};

// --- events of one seat --------------------------------------------------------------

struct SeatEvents {
    static void Capabilities(void* data, wl_seat* proxy, uint32_t capabilities)
    {
        auto* connection = static_cast<Connection*>(data);
        for (const auto& seat : connection->m_seats)
            if (seat->Proxy == proxy) {
                // The event carries the full set, not a change, so it replaces the old value. A
                // keyboard that was unplugged shows as a missing bit, which the listener has to
                // compare with what it holds.
                seat->Capabilities = capabilities;
                if (connection->m_seatListener) connection->m_seatListener->SeatChanged(*seat);
            }
    }
    static void Name(void*, wl_seat*, const char*) { }
};

namespace {

const wl_seat_listener kSeatListener = { SeatEvents::Capabilities, SeatEvents::Name };
// The entries must stand in the protocol's event order, since libwayland calls them by position.
// Name and Description belong to version 4, while AddOutput binds at most version 3, so they only
// fill their places.
const wl_output_listener kOutputListener = {
    OutputEvents::Geometry,
    OutputEvents::Mode,
    OutputEvents::Done,
    OutputEvents::Scale,
    OutputEvents::Name,
    OutputEvents::Description,
};
const zxdg_output_v1_listener kXdgOutputListener = {
    OutputEvents::XdgPosition,
    OutputEvents::XdgSize,
    OutputEvents::XdgDone,
    OutputEvents::XdgName,
    OutputEvents::XdgDescription,
};
const org_kde_kwin_dpms_listener kKdePowerListener = {
    OutputEvents::KdePowerSupported,
    OutputEvents::KdePowerMode,
    OutputEvents::KdePowerDone,
};
const zwlr_output_power_v1_listener kPowerListener = { OutputEvents::PowerMode, OutputEvents::PowerFailed };
// A client that does not answer the shell's pings is taken for hung (mutter
// offers to kill it).
void Pong(void*, xdg_wm_base* shell, uint32_t serial)
{
    xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kXdgShellListener = { Pong };
const wl_registry_listener kRegistryListener = { Connection::Global, Connection::GlobalRemove };

// Binds the lower of the two versions: offered 6 and wanted 4 gives 4, offered 3 gives 3. Asking
// for more than is offered is a protocol error that ends the connection, and a higher wanted
// version can bring events for which a listener has no entry. Raise wanted only together with the
// listener.
template <typename T>
T* Bind(wl_registry* registry, uint32_t name, const wl_interface* interface, uint32_t offered, uint32_t wanted)
{
    return static_cast<T*>(wl_registry_bind(registry, name, interface, std::min(offered, wanted)));
}

} // namespace

// --- the connection ------------------------------------------------------------------

std::unique_ptr<Connection> Connection::Open()
{
    wl_display* display = wl_display_connect(nullptr);
    // The only failure that Open reports to its caller; a connection lost after this point ends
    // the process.
    if (!display) return nullptr;
    std::unique_ptr<Connection> connection(new Connection());
    connection->m_display = display;
    connection->m_registry = wl_display_get_registry(display);
    // The registry keeps this raw pointer, as the seat and output listeners do later, so the
    // Connection must stay at its address while events are dispatched.
    wl_registry_add_listener(connection->m_registry, &kRegistryListener, connection.get());
    // The globals first, then the outputs' descriptions that binding asked for.
    connection->Roundtrip();
    connection->Roundtrip();
    return connection;
}

// Objects go before the managers they came from, and the display goes last, because the destroy
// calls before it still use the connection. The listeners are not told, so their owners must have
// let go of the outputs and seats by now.
Connection::~Connection()
{
    for (const auto& output : m_outputs) DestroyOutput(*output);
    if (m_powerManager) zwlr_output_power_manager_v1_destroy(m_powerManager);
    if (m_kdePowerManager) org_kde_kwin_dpms_manager_destroy(m_kdePowerManager);
    if (m_fractionalScale) wp_fractional_scale_manager_v1_destroy(m_fractionalScale);
    if (m_viewporter) wp_viewporter_destroy(m_viewporter);
    if (m_subcompositor) wl_subcompositor_destroy(m_subcompositor);
    if (m_xdgOutputs) zxdg_output_manager_v1_destroy(m_xdgOutputs);
    if (m_layerShell) zwlr_layer_shell_v1_destroy(m_layerShell);
    if (m_xdgShell) xdg_wm_base_destroy(m_xdgShell);
    for (const auto& seat : m_seats) wl_seat_destroy(seat->Proxy);
    if (m_shm) wl_shm_destroy(m_shm);
    if (m_compositor) wl_compositor_destroy(m_compositor);
    if (m_registry) wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

// Runs for each global present at the start and for those that appear later. A member whose
// interface is not offered stays null, so its users must check it. Globals come in no fixed order:
// a manager that arrives after some outputs describes them here, while an output that arrives
// after the managers is described by AddOutput.
void Connection::Global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* self = static_cast<Connection*>(data);
    const std::string_view kind = interface;
    if (kind == wl_compositor_interface.name) {
        self->m_compositor = Bind<wl_compositor>(registry, name, &wl_compositor_interface, version, 4);
    } else if (kind == wl_shm_interface.name) {
        self->m_shm = Bind<wl_shm>(registry, name, &wl_shm_interface, version, 1);
    } else if (kind == wl_subcompositor_interface.name) {
        self->m_subcompositor = Bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, version, 1);
    } else if (kind == wp_viewporter_interface.name) {
        self->m_viewporter = Bind<wp_viewporter>(registry, name, &wp_viewporter_interface, version, 1);
    } else if (kind == wp_fractional_scale_manager_v1_interface.name) {
        self->m_fractionalScale
            = Bind<wp_fractional_scale_manager_v1>(registry, name, &wp_fractional_scale_manager_v1_interface, version, 1);
    } else if (kind == wl_seat_interface.name) {
        self->AddSeat(name, version);
    } else if (kind == zwlr_layer_shell_v1_interface.name) {
        self->m_layerShell = Bind<zwlr_layer_shell_v1>(registry, name, &zwlr_layer_shell_v1_interface, version, 4);
    } else if (kind == xdg_wm_base_interface.name) {
        self->m_xdgShell = Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, version, 2);
        xdg_wm_base_add_listener(self->m_xdgShell, &kXdgShellListener, nullptr);
    } else if (kind == zxdg_output_manager_v1_interface.name) {
        self->m_xdgOutputs = Bind<zxdg_output_manager_v1>(registry, name, &zxdg_output_manager_v1_interface, version, 3);
        for (const auto& output : self->m_outputs) self->DescribeOutput(*output);
    } else if (kind == zwlr_output_power_manager_v1_interface.name) {
        self->m_powerManager
            = Bind<zwlr_output_power_manager_v1>(registry, name, &zwlr_output_power_manager_v1_interface, version, 1);
        for (const auto& output : self->m_outputs) self->DescribeOutput(*output);
    } else if (kind == org_kde_kwin_dpms_manager_interface.name) {
        self->m_kdePowerManager
            = Bind<org_kde_kwin_dpms_manager>(registry, name, &org_kde_kwin_dpms_manager_interface, version, 1);
        for (const auto& output : self->m_outputs) self->DescribeOutput(*output);
    } else if (kind == wl_output_interface.name) {
        self->AddOutput(name, version);
    }
}

// The event gives only the numeric name, which is unique among the current globals, so the seats
// are searched first and then the outputs. Names of other kinds are ignored, and their members
// stay as they are.
void Connection::GlobalRemove(void* data, wl_registry*, uint32_t name)
{
    auto* self = static_cast<Connection*>(data);
    auto seat = std::find_if(
        self->m_seats.begin(), self->m_seats.end(), [name](const auto& known) { return known->GlobalName == name; });
    if (seat != self->m_seats.end()) {
        // Taken out of the list before the listener is called, yet alive until the return. The
        // listener sees a seat without capabilities and can drop its keyboard and pointer while
        // the proxy is still valid.
        std::unique_ptr<Seat> gone = std::move(*seat);
        self->m_seats.erase(seat);
        gone->Capabilities = 0;
        if (self->m_seatListener) self->m_seatListener->SeatChanged(*gone);
        // The release request tells the compositor too, but exists only from version 5 on. On an
        // older seat it would be a protocol error, so there only the client's side is destroyed.
        if (wl_seat_get_version(gone->Proxy) >= WL_SEAT_RELEASE_SINCE_VERSION)
            wl_seat_release(gone->Proxy);
        else
            wl_seat_destroy(gone->Proxy);
        return;
    }
    auto found = std::find_if(
        self->m_outputs.begin(), self->m_outputs.end(), [name](const auto& output) { return output->GlobalName == name; });
    if (found == self->m_outputs.end()) return;
    std::unique_ptr<Output> output = std::move(*found);
    self->m_outputs.erase(found);
    // An output that was not announced goes silently, which keeps OutputAdded and OutputRemoved in
    // pairs. The proxies are still valid during the call; DestroyOutput ends them right after it.
    if (output->Announced && self->m_listener) self->m_listener->OutputRemoved(*output);
    self->DestroyOutput(*output);
}

// The listener is added with the bind, before any event can come: the
// capabilities that the compositor sends in answer are the only word of the
// keyboard and pointer the seat already has.
void Connection::AddSeat(uint32_t name, uint32_t version)
{
    auto seat = std::make_unique<Seat>();
    seat->GlobalName = name;
    seat->Proxy = Bind<wl_seat>(m_registry, name, &wl_seat_interface, version, 5);
    wl_seat_add_listener(seat->Proxy, &kSeatListener, this);
    m_seats.push_back(std::move(seat));
}

// The output joins the list before its events can be dispatched, since the handlers find it there.
// The list holds pointers, so a reference given to the listener survives when the vector grows and
// ends only with the removal.
void Connection::AddOutput(uint32_t name, uint32_t version)
{
    auto output = std::make_unique<Output>();
    output->GlobalName = name;
    output->Proxy = Bind<wl_output>(m_registry, name, &wl_output_interface, version, 3);
    wl_output_add_listener(output->Proxy, &kOutputListener, this);
    m_outputs.push_back(std::move(output));
    DescribeOutput(*m_outputs.back());
}

// Asks for what the managers known so far tell of the output.
void Connection::DescribeOutput(Output& output)
{
    // The null checks let this run again for the same output each time another manager turns up;
    // an object that exists is not asked for twice.
    if (m_xdgOutputs && !output.Xdg) {
        output.Xdg = zxdg_output_manager_v1_get_xdg_output(m_xdgOutputs, output.Proxy);
        zxdg_output_v1_add_listener(output.Xdg, &kXdgOutputListener, this);
    }
    if (m_powerManager && !output.Power) {
        output.Power = zwlr_output_power_manager_v1_get_output_power(m_powerManager, output.Proxy);
        zwlr_output_power_v1_add_listener(output.Power, &kPowerListener, this);
    }
    // KDE's protocol is the second choice, used only while the wlr power manager is not known.
    if (m_kdePowerManager && !m_powerManager && !output.KdePower) {
        output.KdePower = org_kde_kwin_dpms_manager_get(m_kdePowerManager, output.Proxy);
        org_kde_kwin_dpms_add_listener(output.KdePower, &kKdePowerListener, this);
    }
}

// Called from both done events, whichever comes last. With an xdg object both parts must be in;
// without one, OutputDone is enough. Announced is set before the listener is called, so a nested
// call cannot announce twice, and it is set without a listener as well, which SetOutputListener
// makes up for.
void Connection::OutputMaybeComplete(Output& output)
{
    if (output.Announced || !output.OutputDone || (output.Xdg && !output.XdgDone)) return;
    output.Announced = true;
    if (m_listener) m_listener->OutputAdded(output);
}

void Connection::NotifyChanged(Output& output)
{
    if (m_listener) m_listener->OutputChanged(output);
}

// The objects made from the output go before the output itself. The release request exists from
// version 3 on; older outputs are destroyed on the client's side only. The pointers are cleared
// because the Output outlives this call.
void Connection::DestroyOutput(Output& output)
{
    if (output.Power) zwlr_output_power_v1_destroy(output.Power);
    if (output.KdePower) org_kde_kwin_dpms_release(output.KdePower);
    if (output.Xdg) zxdg_output_v1_destroy(output.Xdg);
    if (wl_proxy_get_version(reinterpret_cast<wl_proxy*>(output.Proxy)) >= WL_OUTPUT_RELEASE_SINCE_VERSION)
        wl_output_release(output.Proxy);
    else
        wl_output_destroy(output.Proxy);
    output.Power = nullptr;
    output.KdePower = nullptr;
    output.Xdg = nullptr;
    output.Proxy = nullptr;
}

// Outputs completed before there was a listener, such as those found during Open, are replayed
// here. Incomplete ones follow through OutputMaybeComplete. Null stops the calls, and a replaced
// listener gets no farewell.
void Connection::SetOutputListener(OutputListener* listener)
{
    m_listener = listener;
    if (!listener) return;
    for (const auto& output : m_outputs)
        if (output->Announced) listener->OutputAdded(*output);
}

// Seats have no announced state, so each known one is passed on, even one whose capabilities have
// not come yet.
void Connection::SetSeatListener(SeatListener* listener)
{
    m_seatListener = listener;
    if (!listener) return;
    for (const auto& seat : m_seats) listener->SeatChanged(*seat);
}

// Null for a proxy that is not in the list, for instance that of an output already removed;
// callers must allow for it.
Output* Connection::OutputOf(wl_output* proxy) const
{
    for (const auto& output : m_outputs)
        if (output->Proxy == proxy) return output.get();
    return nullptr;
}

// --- the loop ---------------------------------------------------------------------------

// The compositor went away, or closed the connection over an error: the
// process ends at once with a word on stderr. _Exit skips destructors that
// would talk to the dead connection.
void Connection::EndOnLostCompositor()
{
    // The display keeps its first fatal error, and EPROTO marks a request that the compositor
    // rejected.
    const int error = wl_display_get_error(m_display);
    if (error == EPROTO)
        std::fprintf(stderr, "mirvane: the Wayland compositor closed the connection over a protocol error\n");
    else
        std::fprintf(stderr, "mirvane: lost the connection to the Wayland compositor\n");
    // _Exit need not write out stdio buffers, so the message is pushed out by hand.
    std::fflush(stderr);
    std::_Exit(1);
}

// Blocks until the compositor has handled the requests sent so far. Events that arrive meanwhile
// are dispatched, so the listeners may be called from in here.
void Connection::Roundtrip()
{
    if (wl_display_roundtrip(m_display) < 0) EndOnLostCompositor();
}

// The longest wait that does not watch the connection: a little more than
// the saver's 40 ms frame, so that a frame's wait is one sleep, while a
// long-running timer never keeps input waiting.
constexpr int kLongestBlindWaitMs = 50;

// For short waits, sleeps the full time and then handles what has gathered, instead of waking for
// each event. A timeout of 40 flushes, sleeps 40 ms and calls Dispatch(0), so input that comes
// after 5 ms is handled some 35 ms later. A timeout of 200, or -1 for no limit, goes to Dispatch,
// which wakes on input.
void Connection::DispatchAtDeadline(int timeoutMs)
{
    if (timeoutMs < 0 || timeoutMs > kLongestBlindWaitMs) {
        Dispatch(timeoutMs);
        return;
    }
    // Without this flush, requests made since the last call would sit in the buffer for the whole
    // sleep.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) EndOnLostCompositor();
    // poll without descriptors is a plain sleep in milliseconds. A signal may cut it short, which
    // only makes the dispatch come earlier.
    if (timeoutMs > 0) ::poll(nullptr, 0, timeoutMs);
    Dispatch(0);
}

// Waits at most timeoutMs for events, then runs their handlers; 0 only looks and a negative value
// waits without limit. The order is libwayland's: prepare, flush, poll, then read or cancel, then
// dispatch.
void Connection::Dispatch(int timeoutMs)
{
    // prepare_read refuses while events are still queued, so these are handled first. Otherwise
    // poll could sleep on a quiet socket with work already waiting in the queue.
    while (wl_display_prepare_read(m_display) != 0)
        if (wl_display_dispatch_pending(m_display) < 0) EndOnLostCompositor();
    // A full socket (EAGAIN) sends the rest on a later call; anything else
    // is a connection that is gone.
    if (wl_display_flush(m_display) < 0 && errno != EAGAIN) {
        wl_display_cancel_read(m_display);
        EndOnLostCompositor();
    }
    pollfd watch { wl_display_get_fd(m_display), POLLIN, 0 };
    const int ready = ::poll(&watch, 1, timeoutMs);
    if (ready > 0) {
        // Each successful prepare_read needs exactly one read or cancel. A timeout and a poll
        // interrupted by a signal both take the cancel branch.
        if (wl_display_read_events(m_display) < 0) EndOnLostCompositor();
    } else {
        wl_display_cancel_read(m_display);
    }
    // Reading only queues the events; the handlers run here, on the caller's thread.
    if (wl_display_dispatch_pending(m_display) < 0) EndOnLostCompositor();
}

} // namespace mv::wayland
