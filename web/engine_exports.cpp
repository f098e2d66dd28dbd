// The page's way into the engine: plain C functions that the page's script
// calls. Every animated view of the page owns one engine (a gallery card,
// the editor's preview), made once when the page starts and never freed.
//
// Strings go in as UTF-8 and come back through one buffer that the next
// call reuses, so the script copies what it keeps.
#include "common/zed_code.h"
#include "engine/engine.h"
#include "presets/mv_util.h"

#include <array>
#include <cstdlib>
#include <memory>
#include <string>

namespace mv::web {
namespace {

constexpr int kMaxViews = 32;

struct View {
    EngineState Engine;
    std::array<uint8_t, kMaxImageSize * kMaxImageSize * 4> Rgba {};
};

std::array<std::unique_ptr<View>, kMaxViews> g_views;
int g_viewCount = 0;
std::string g_reply;

View* ViewAt(int handle)
{
    return handle >= 0 && handle < g_viewCount ? g_views[static_cast<size_t>(handle)].get() : nullptr;
}

const char* Reply(std::string text)
{
    g_reply = std::move(text);
    return g_reply.c_str();
}

// A seed as the render tool takes it: up to 19 decimal digits.
bool ParseSeed(const char* text, uint64_t& seed)
{
    const std::string digits = text ? text : "";
    if (digits.empty() || digits.size() > 19 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
    seed = std::strtoull(digits.c_str(), nullptr, 10);
    return true;
}

// What the editor can change, numbered for the script.
enum Field : int {
    FieldTileSize = 0,
    FieldBlobCount = 1,
    FieldBlobRadius = 2,
    FieldColourLevels = 3,
    FieldStyle = 4,
    FieldFirstColour = 5, // colours 0..8 as 0xRRGGBB at 5..13
};

int ColourOf(const SceneSettings& s, int i)
{
    return s.PaletteRed[i] << 16 | s.PaletteGreen[i] << 8 | s.PaletteBlue[i];
}

} // namespace
} // namespace mv::web

using namespace mv;
using namespace mv::web;

extern "C" {

int mv_builtin_count()
{
    return BuiltInPresetCount;
}

const char* mv_builtin_text(int i)
{
    return Reply(i >= 0 && i < BuiltInPresetCount ? std::string(BuiltInPresets[static_cast<size_t>(i)]) : std::string());
}

// A new view with an empty scene; -1 when there is no room for more.
int mv_create_view()
{
    if (g_viewCount == kMaxViews) return -1;
    g_views[static_cast<size_t>(g_viewCount)] = std::make_unique<View>();
    return g_viewCount++;
}

// Starts a scene of the preset text with the generator seeded as the render
// tool seeds it, so that frame k here is frame k there. Returns "" when the
// scene started, otherwise the message to show; the view is then unchanged.
const char* mv_start(int handle, const char* text, const char* seedText)
{
    View* view = ViewAt(handle);
    uint64_t seed = 0;
    if (!view) return Reply("no such view");
    if (!ParseSeed(seedText, seed)) return Reply("The seed is a whole number of at most 19 digits");
    SceneSettings settings = view->Engine.Settings;
    if (const auto problem = DecodeWholePreset(text ? text : "", settings)) return Reply(*problem);
    // A text from outside (pasted, or in the address) passes the name rule the
    // desktop's settings file holds every name to, so that its Copy gives a
    // text the desktop accepts.
    if (const auto problem = PresetNameProblem(settings.PresetName)) return Reply(*problem);
    PrepareEngine(view->Engine, seed);
    view->Engine.Settings = settings;
    InitScene(view->Engine);
    return Reply("");
}

// Renders the next frame and returns where its RGBA pixels lie (edge x edge,
// rows top-down, alpha 255).
const uint8_t* mv_render(int handle)
{
    View* view = ViewAt(handle);
    if (!view) return nullptr;
    RenderFrame(view->Engine);
    const FrameImage& frame = view->Engine.Frame;
    uint8_t* out = view->Rgba.data();
    for (int y = 0; y < frame.Height(); ++y) {
        const uint8_t* row = frame.Row(y);
        for (int x = 0; x < frame.Width(); ++x, out += 4) {
            out[0] = row[3 * x + 2];
            out[1] = row[3 * x + 1];
            out[2] = row[3 * x];
            out[3] = 255;
        }
    }
    return view->Rgba.data();
}

// The edge of the frames the view renders.
int mv_frame_edge(int handle)
{
    View* view = ViewAt(handle);
    return view ? view->Engine.Frame.Width() : 0;
}

int mv_get(int handle, int field)
{
    View* view = ViewAt(handle);
    if (!view) return 0;
    const SceneSettings& s = view->Engine.Settings;
    switch (field) {
    case FieldTileSize:
        return s.ImageSize;
    case FieldBlobCount:
        return s.BlobCount;
    case FieldBlobRadius:
        return s.BlobRadius;
    case FieldColourLevels:
        return s.ColourLevels;
    case FieldStyle:
        return s.ShadeMode == ShadeFlat || s.ShadeMode == ShadeSoft ? s.ShadeMode : ShadeGoo;
    default:
        break;
    }
    const int colour = field - FieldFirstColour;
    return colour >= 0 && colour < kPaletteSize ? ColourOf(s, colour) : 0;
}

// Changes one setting the way the configuration window's controls do: within
// the same ranges, rebuilding the tables where they depend on it; the blobs
// go on from where they are.
void mv_set(int handle, int field, int value)
{
    View* view = ViewAt(handle);
    if (!view) return;
    EngineState& e = view->Engine;
    SceneSettings& s = e.Settings;
    switch (field) {
    case FieldTileSize:
        s.ImageSize = Clamp(value, 40, 320);
        e.Frame.Resize(s.ImageSize);
        return;
    case FieldBlobCount:
        s.BlobCount = Clamp(value, 4, 128);
        return;
    case FieldBlobRadius:
        s.BlobRadius = Clamp(value, 16, 128);
        break;
    case FieldColourLevels:
        s.ColourLevels = Clamp(value, 1, 8);
        break;
    case FieldStyle:
        s.ShadeMode = static_cast<uint8_t>(Clamp(value, 0, 2));
        if (s.ShadeMode != ShadeFlat) s.ColourLevels = kMaxColourLevels;
        break;
    default: {
        const int colour = field - FieldFirstColour;
        if (colour < 0 || colour >= kPaletteSize) return;
        s.PaletteRed[colour] = static_cast<uint8_t>(value >> 16);
        s.PaletteGreen[colour] = static_cast<uint8_t>(value >> 8);
        s.PaletteBlue[colour] = static_cast<uint8_t>(value);
        break;
    }
    }
    BuildTables(e, s.BlobRadius);
}

// The preset text of the view's settings under this name.
const char* mv_preset_text(int handle, const char* name)
{
    View* view = ViewAt(handle);
    return Reply(view ? EncodePreset(name ? name : "", view->Engine.Settings) : std::string());
}

// Why a preset of this name could not be kept in a settings file, or "".
const char* mv_name_problem(const char* name)
{
    return Reply(PresetNameProblem(name ? name : "").value_or(""));
}

// The name the view's preset text carried.
const char* mv_preset_name(int handle)
{
    View* view = ViewAt(handle);
    return Reply(view ? view->Engine.Settings.PresetName : std::string());
}

} // extern "C"
