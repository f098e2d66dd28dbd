// Rules for a host with one surface per output (see surface_rules.h).
#include "saver/surface_rules.h"

#include <algorithm>
#include <cstring>

namespace mv {

// --- outputs ------------------------------------------------------------------

std::optional<std::string> WantedOutput(const std::optional<std::string>& option, const char* variable)
{
    if (option) return option;
    if (variable && *variable) return std::string(variable);
    return std::nullopt;
}

bool OutputChosen(const std::string& name, const std::optional<std::string>& wanted)
{
    return !wanted || name == *wanted;
}

// 16384 device pixels is more than any output has, and keeps a buffer's
// size (edge x edge x 4 bytes) within 32 bits.
constexpr int32_t kMaxBufferEdge = 16384;

int32_t BufferEdge(int32_t logical, int32_t scale)
{
    const int64_t edge = int64_t(std::max(logical, 0)) * std::max(scale, 1);
    return static_cast<int32_t>(std::min<int64_t>(edge, kMaxBufferEdge));
}

// --- frames -----------------------------------------------------------------------

bool TakesFrame(const OutputFrameState& output)
{
    return output.Configured && output.PowerOn && !output.FramePending;
}

bool AnyOutputLit(const std::vector<OutputFrameState>& outputs)
{
    return std::any_of(
        outputs.begin(), outputs.end(), [](const OutputFrameState& output) { return output.Configured && output.PowerOn; });
}

// --- filling ----------------------------------------------------------------------

// The first band of rows (one tile high) is built copy by copy; every later
// row repeats the row one tile above it, so each row costs one copy.
void TileIntoPixels(const FrameImage& frame, uint8_t* pixels, int32_t width, int32_t height, int32_t stride)
{
    const int32_t tileWidth = frame.Width();
    const int32_t tileHeight = frame.Height();
    if (width <= 0 || height <= 0 || tileWidth <= 0 || tileHeight <= 0 || !frame.HasWordPixels()) return;
    const int32_t band = std::min(height, tileHeight);
    for (int32_t y = 0; y < band; ++y) {
        uint8_t* row = pixels + int64_t(y) * stride;
        const uint8_t* source = frame.Row(y);
        for (int32_t x = 0; x < width; x += tileWidth)
            std::memcpy(row + int64_t(x) * 4, source, size_t(std::min(tileWidth, width - x)) * 4);
    }
    for (int32_t y = band; y < height; ++y)
        std::memcpy(pixels + int64_t(y) * stride, pixels + int64_t(y - tileHeight) * stride, size_t(width) * 4);
}

// --- input ------------------------------------------------------------------------

namespace keysym {
constexpr uint32_t kBackSpace = 0xff08;
constexpr uint32_t kTab = 0xff09;
constexpr uint32_t kReturn = 0xff0d;
constexpr uint32_t kEscape = 0xff1b;
constexpr uint32_t kKeypadEnter = 0xff8d;
constexpr uint32_t kLeftTab = 0xfe20; // Shift+Tab in most layouts
constexpr uint32_t kSpace = 0x0020;
constexpr uint32_t kF10 = 0xffc7;
constexpr uint32_t kMetaL = 0xffe7;
constexpr uint32_t kMetaR = 0xffe8;
constexpr uint32_t kAltL = 0xffe9;
constexpr uint32_t kAltR = 0xffea;
} // namespace keysym

bool IsSystemKeySym(uint32_t symbol, bool altHeld)
{
    if (symbol == keysym::kAltL || symbol == keysym::kAltR || symbol == keysym::kMetaL || symbol == keysym::kMetaR) return true;
    return symbol == keysym::kF10 || altHeld;
}

InputEvent PointerAnchor::Moved(CursorPoint position, CursorPoint& start)
{
    if (!m_anchored) {
        m_anchored = true;
        start = position;
        return {};
    }
    return { InputKind::PointerMove, position.X, position.Y };
}

} // namespace mv

namespace mv {

// The Wayland prompt's keys: the editing and moving keys first, then nothing
// with Ctrl or Alt, then Space and typed text. The X11 password dialog maps
// FLTK's keys by a rule of its own in the same order
// (platform/x11/password_dialogs.cpp), which also pastes on Ctrl+V and passes
// on whatever text FLTK reports for a key, without this filter.
std::optional<PromptKey> PromptKeyOf(uint32_t symbol, std::string_view text, KeyModifiers held)
{
    switch (symbol) {
    case keysym::kBackSpace:
        return PromptKey { FormKey::Backspace, {} };
    case keysym::kReturn:
    case keysym::kKeypadEnter:
        return PromptKey { FormKey::Enter, {} };
    case keysym::kEscape:
        return PromptKey { FormKey::Escape, {} };
    case keysym::kTab:
        return PromptKey { held.Shift ? FormKey::BackTab : FormKey::Tab, {} };
    case keysym::kLeftTab:
        return PromptKey { FormKey::BackTab, {} };
    default:
        break;
    }
    if (held.Control || held.Alt) return std::nullopt;
    if (symbol == keysym::kSpace) return PromptKey { FormKey::Space, {} };
    if (text.empty() || static_cast<unsigned char>(text[0]) < 0x20 || text[0] == 0x7f) return std::nullopt;
    return PromptKey { FormKey::Text, std::string(text) };
}

bool EarlyPromptKeys::Keep(const PromptKey& key)
{
    if (!m_waiting) return false;
    if (m_keys.size() < kMostKept) m_keys.push_back(key);
    return true;
}

std::vector<PromptKey> EarlyPromptKeys::Take()
{
    std::vector<PromptKey> keys;
    keys.swap(m_keys);
    return keys;
}

void EarlyPromptKeys::InputHandled()
{
    m_waiting = false;
    m_keys.clear();
}

} // namespace mv
