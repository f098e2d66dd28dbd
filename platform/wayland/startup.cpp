// The Wayland host: the start-up host, the full-screen saver on overlay
// surfaces and the background run (see startup.h).
//
// Sections:
//   the full-screen saver
//   the background run
//   the start-up host
#include "platform/wayland/startup.h"

#include "common/mv_error.h"
#include "config/scaled_canvas.h"
#include "platform/posix/password_file.h"
#include "platform/posix/saver_marker.h"
#include "platform/wayland/cairo_canvas.h"
#include "platform/wayland/connection.h"
#include "platform/wayland/output_surfaces.h"
#include "platform/wayland/seat_input.h"
#include "platform/wayland/services.h"
#include "saver/host_choice.h"
#include "saver/mirvane.h"
#include "saver/mv_main.h"
#include "saver/password_prompt.h"
#include "saver/preview.h"
#include "saver/surface_rules.h"

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace mv::wayland {

namespace {

// Wayland buffers of XRGB8888 are 32-bit words of red, green and blue from
// the high byte down: the engine's word pixels as they come. The unused top
// byte is set all the same: Weston copies it to the output as it is, and its
// screenshooter (as recorders that store the words as ARGB do) takes it for
// alpha, so a 0 there makes every shot of the saver transparent black.
constexpr PixelFormat kBufferPixels { 0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000 };

// --- the full-screen saver ---------------------------------------------------------

class WaylandSaver : public SaverWindowHost, public PasswordService {
public:
    WaylandSaver(Connection& connection, WaylandServices& services, ProgramState& state)
        : m_services(services)
        , m_surfaces(connection, SurfaceLayer::Overlay, std::nullopt)
        , m_input(
              connection, [this](const wl_surface* surface) { return m_surfaces.OriginOf(surface); },
              [this](const InputEvent& event) { Input(event); })
        , m_screen(*this, *this, services, state.Engine, state.Presets, kBufferPixels)
    {
        m_input.OnKey = [this](const KeyPress& press) { PromptKey(press); };
        m_input.OnFocus = [this](bool entered) { KeyboardFocus(entered); };
        // The compositor's close keys on a full-screen window count as input.
        m_surfaces.CloseRequested = [this] { Input({ InputKind::Activation }); };
    }

    ~WaylandSaver() override
    {
        if (m_focusCheck) m_services.StopTimer(m_focusCheck);
    }

    int Run()
    {
        m_surfaces.Changed = [this] { UpdateSight(); };
        m_surfaces.Start();
        m_screen.FormShow();
        UpdateSight();
        m_services.Run();
        m_screen.FormHide();
        return 0;
    }

    // SaverWindowHost
    DesktopMonitors DesktopToCover() override { return m_surfaces.Desktop(); }
    // Each output has a surface of its own, placed by the compositor.
    void PlaceWindow(int32_t, int32_t, int32_t, int32_t) override { }
    // Wayland does not tell where the pointer stands: the first position it
    // reports becomes the start (PointerAnchor).
    CursorPoint CursorPosition() override { return {}; }
    void SetInputWatch(bool installed) override { m_watching = installed; }
    // The overlay surfaces take the keyboard for as long as they are shown,
    // full-screen windows while the compositor focuses them; Wayland lets no
    // client take the pointer.
    void SetInputLock(bool) override { }
    // The cursor is hidden over the surfaces whenever the pointer enters.
    void SetCursorVisible(bool) override { }
    // Each output is tiled from its own corner, in device pixels.
    void DrawTiled(const FrameImage& frame, const std::vector<TileArea>&) override { m_surfaces.Draw(frame); }
    void CloseWindow() override { m_services.Quit(); }
    DisplayPowerReading ReadDisplayPower() override
    {
        return { true, true, AnyOutputLit(m_surfaces.States()) ? DisplayPowerLevel::On : DisplayPowerLevel::Off };
    }

    // PasswordService
    bool IsPasswordOn() override { return posix::PasswordFile(posix::PasswordFile::DefaultPath()).IsOn(); }
    bool VerifyPassword() override;

private:
    // Input is handled from the loop, not inside the protocol's event: the
    // password check runs the loop again while it waits for the answer.
    // Input that comes while the prompt is open is the prompt's alone.
    void Input(const InputEvent& event)
    {
        if (m_prompt) return;
        InputEvent input = event;
        if (input.Kind == InputKind::PointerMove) input = m_anchor.Moved({ event.X, event.Y }, StartCursorPos);
        if (input.Kind == InputKind::Other) return;
        m_early.InputPassed();
        m_services.Post([this, input] { HandleInput(input); });
    }
    void HandleInput(const InputEvent& input)
    {
        if (m_watching) {
            if (input.Kind == InputKind::LeftClick)
                m_screen.FormClick();
            else
                m_screen.MessageFilter(input);
        }
        m_early.InputHandled();
    }
    void PromptKey(const KeyPress& press);
    // Full-screen windows lose the keyboard when the compositor gives it to
    // another window: the saver then ends (or asks for the password) as the
    // X11 saver does when its window loses the focus. The focus moving from
    // one of the saver's windows to another (the compositor focuses each
    // new one in turn) is no loss, nor is a keyboard going away (mutter
    // sends it a leave before the seat drops it): the check waits a moment
    // for the enter or the release that follows the leave, and a loss is
    // judged only while some keyboard remains.
    void KeyboardFocus(bool entered)
    {
        if (!m_surfaces.AreWindows() || entered || m_focusCheck) return;
        m_focusCheck = m_services.StartTimer(kFocusGraceMs, [this] {
            m_services.StopTimer(m_focusCheck);
            m_focusCheck = 0;
            if (m_input.Keyboards() > 0 && m_input.FocusedKeyboards() == 0) Input({ InputKind::Activation });
        });
    }
    void PaintPrompt(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t scale);

    // Outputs switched off draw nothing; with every one off (or none there),
    // nothing is rendered and the frame timer does not even wake the loop
    // until one comes back.
    void UpdateSight()
    {
        const bool dark = !AnyOutputLit(m_surfaces.States());
        m_screen.View().SetDisplayDark(dark);
        m_services.HoldTimers(dark);
    }

    WaylandServices& m_services;
    OutputSurfaces m_surfaces;
    SeatInput m_input;
    MainScreen m_screen;
    PointerAnchor m_anchor;
    SaverPasswordPrompt* m_prompt = nullptr; // while the password is asked for
    GuessPause m_guessPause; // the pause after wrong passwords, for the whole run
    EarlyPromptKeys m_early; // keys typed before the prompt opened
    bool m_watching = false;
    int m_focusCheck = 0; // the timer that checks a lost focus, while it runs
    static constexpr int kFocusGraceMs = 300;
};

// The prompt is painted over the first output's frames, in its middle, at
// the output's scale; the saver goes on animating behind it, and each frame
// brings the prompt's count of a pause up to date. It takes the keyboard,
// which the overlay holds: Enter answers, Escape gives up.
bool WaylandSaver::VerifyPassword()
{
    SaverPasswordPrompt prompt(m_guessPause);
    m_prompt = &prompt;
    for (const mv::PromptKey& key : m_early.Take()) prompt.UserKey(key.Key, key.Text);
    m_surfaces.Decorate = [this](uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t scale) {
        PaintPrompt(pixels, width, height, stride, scale);
    };
    m_services.Run([&prompt] { return prompt.Done(); });
    m_surfaces.Decorate = nullptr;
    m_prompt = nullptr;
    posix::PasswordFile store(posix::PasswordFile::DefaultPath());
    return prompt.Verify(store);
}

void WaylandSaver::PromptKey(const KeyPress& press)
{
    const auto key = PromptKeyOf(press.Symbol, press.Text, press.Held);
    if (!key) return;
    if (m_prompt)
        m_prompt->UserKey(key->Key, key->Text);
    else
        m_early.Keep(*key);
}

void WaylandSaver::PaintPrompt(uint8_t* pixels, int32_t width, int32_t height, int32_t stride, int32_t scale)
{
    if (!m_prompt) return;
    m_prompt->Refresh();
    const DisplayScale display(kDesignDpi * std::max(scale, 1));
    const int32_t left = (width - display.Px(m_prompt->ClientWidth)) / 2;
    const int32_t top = (height - display.Px(m_prompt->ClientHeight)) / 2;
    CairoCanvas device(pixels, width, height, stride, left, top);
    ScaledCanvas canvas(device, display);
    m_prompt->Paint(canvas);
}

// --- the background run ------------------------------------------------------------

volatile std::sig_atomic_t g_stopRequested = 0;

void RequestStop(int)
{
    g_stopRequested = 1;
}

// Without SA_RESTART, so that a signal ends the wait for events at once.
void StopOnTerminationSignals()
{
    struct sigaction action { };
    action.sa_handler = RequestStop;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

// The daemon's run drives the same loop as XScreenSaver's window: the
// outputs together are "the window", viewable while any surface exists,
// dark while every output is off, covered while no output has shown the
// last frame yet.
class BackgroundCanvas : public HostWindowCanvas {
public:
    BackgroundCanvas(Connection& connection, std::optional<std::string> wantedOutput)
        : m_connection(connection)
        , m_surfaces(connection, SurfaceLayer::Background, std::move(wantedOutput))
    {
        m_surfaces.Start();
    }

    size_t Surfaces() const { return m_surfaces.Count(); }

    std::optional<HostWindowInfo> QueryWindow() override
    {
        const std::vector<OutputFrameState> states = m_surfaces.States();
        HostWindowInfo info;
        info.Viewable = !states.empty();
        info.Width = info.Height = 1; // each surface is tiled at its own size
        info.DisplayDark = !AnyOutputLit(states);
        info.FullyCovered = std::none_of(states.begin(), states.end(), TakesFrame);
        return info;
    }
    void WaitForWindowChange(int timeoutMs) override
    {
        if (!StopRequested()) m_connection.Dispatch(timeoutMs);
    }
    void FillBlack(int32_t, int32_t) override { }
    void DrawTiled(const FrameImage& frame, int32_t, int32_t) override { m_surfaces.Draw(frame); }
    std::optional<PixelFormat> WordPixels() override { return kBufferPixels; }
    int64_t NowMs() override { return wayland::NowMs(); }
    void SleepUntil(int64_t deadlineMs) override
    {
        for (int64_t now = NowMs(); now < deadlineMs && !StopRequested(); now = NowMs())
            m_connection.DispatchAtDeadline(static_cast<int>(deadlineMs - now));
    }
    bool StopRequested() override { return g_stopRequested != 0; }

private:
    Connection& m_connection;
    OutputSurfaces m_surfaces;
};

// --- the start-up host -------------------------------------------------------------

class WaylandStartupHost : public StartupHost {
public:
    explicit WaylandStartupHost(std::unique_ptr<Connection> connection)
        : m_connection(std::move(connection))
        , m_services(*m_connection)
    {
    }

    MarkerResult TakeSaverMarker() override { return posix::TakeSaverMarker(); }
    bool InitialiseApplication() override { return true; } // connected before the host was chosen
    int ScreenBitsPerPixel() override { return 32; } // wl_shm buffers of 32-bit pixels
    void ReportError(const std::string& text) override { std::fprintf(stderr, "mirvane: %s\n", text.c_str()); }
    DesktopServices& Services() override { return m_services; }
    // The X11 host runs these modes (host_choice.h); reaching them here is a
    // fault of the host choice, reported rather than run.
    int ChangePassword(const std::function<uint32_t()>&) override { return NotHere(); }
    int RunConfiguration(ProgramState&) override { return NotHere(); }
    int RunPreview(uint32_t, ProgramState&) override { return NotHere(); }

    int RunSaver(ProgramState& state) override
    {
        WaylandSaver saver(*m_connection, m_services, state);
        return saver.Run();
    }

    int RunInHostWindow(const HostWindowRequest& request, ProgramState& state) override
    {
        StopOnTerminationSignals();
        const auto wanted = WantedOutput(request.Output, std::getenv("SWAYLOCK_PLUGIN_OUTPUT_NAME"));
        BackgroundCanvas canvas(*m_connection, wanted);
        if (wanted && canvas.Surfaces() == 0) throw MvError("There is no output '" + *wanted + "'");
        AnimateHostWindow(canvas, state.Presets, state.Engine);
        return 0;
    }

private:
    int NotHere()
    {
        ReportError("this mode has no Wayland host");
        return 1;
    }

    std::unique_ptr<Connection> m_connection; // first made, last ended
    WaylandServices m_services;
};

} // namespace

WaylandProbe Probe(const Connection* connection)
{
    if (!connection) return WaylandProbe::NoConnection;
    if (!connection->Compositor() || !connection->Shm()) return WaylandProbe::NoSurfaces;
    if (connection->OffersLayerShell()) return WaylandProbe::Ready;
    return connection->OffersFullScreen() ? WaylandProbe::FullScreenOnly : WaylandProbe::NoSurfaces;
}

std::unique_ptr<StartupHost> MakeStartupHost(std::unique_ptr<Connection> connection)
{
    return std::make_unique<WaylandStartupHost>(std::move(connection));
}

} // namespace mv::wayland
