// Rules for a host that shows the saver as one surface per output instead of
// one window over the desktop (the Wayland host): which outputs get a
// surface, when an output takes a frame, how large its buffer is, how the
// tile fills it, and how the pointer and keys feed the saver's input rules.
//
// The host owns the surfaces and the protocol; what it decides with them
// lives here, so that it is tested without a compositor.
//
// Sections:
//   outputs      - OutputChosen, WantedOutput, BufferEdge
//   frames       - OutputFrameState, TakesFrame, AnyOutputLit
//   filling      - TileIntoPixels
//   input        - IsSystemKeySym, PointerAnchor, PromptKeyOf, EarlyPromptKeys
#pragma once

#include "engine/engine.h"
#include "saver/mv_main.h"
#include "saver/password_prompt.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mv {

// --- outputs ------------------------------------------------------------------

// The output the run is limited to: the -output option, else the variable
// that a locker sets for its per-output child (SWAYLOCK_PLUGIN_OUTPUT_NAME),
// else none (every output).
std::optional<std::string> WantedOutput(const std::optional<std::string>& option, const char* variable);

// Whether an output of this name gets a surface.
bool OutputChosen(const std::string& name, const std::optional<std::string>& wanted);

// A buffer edge in device pixels for a surface edge in logical pixels at the
// output's integer scale: the tile is drawn unstretched, so an output at
// scale 2 gets a buffer of its full device size. A scale below 1 counts as 1;
// the result stays within what a buffer can hold.
int32_t BufferEdge(int32_t logical, int32_t scale);

// --- frames -----------------------------------------------------------------------

// One output's surface as the host tracks it.
struct OutputFrameState {
    bool Configured = false; // the compositor gave the surface its size
    bool PowerOn = true; // the output is not switched off
    bool FramePending = false; // the last frame was not shown yet
};

// A frame goes to an output once its surface has a size, its power is on,
// and the compositor showed the previous frame (its frame callback came):
// the compositor sets the pace, and an output it does not show gets nothing.
bool TakesFrame(const OutputFrameState& output);

// Whether any output could show a frame now or soon: one that is lit and
// configured. None: nothing is worth rendering.
bool AnyOutputLit(const std::vector<OutputFrameState>& outputs);

// --- filling ----------------------------------------------------------------------

// Fills a buffer of 32-bit pixels (width x height, stride bytes a row) with
// copies of the frame side by side from its top-left corner, the last column
// and row cut off at the edges. The frame must be in word pixels.
void TileIntoPixels(const FrameImage& frame, uint8_t* pixels, int32_t width, int32_t height, int32_t stride);

// --- input ------------------------------------------------------------------------

// Whether a key press is one the saver lets through (Alt alone, any key with
// Alt held, F10), by its X keysym value (xkbcommon uses the same values).
bool IsSystemKeySym(uint32_t keysym, bool altHeld);

// A host that cannot ask where the pointer stands (Wayland tells a client
// only where the pointer enters and moves over its surfaces) takes the first
// position it hears of as the start, as if the pointer had stood there when
// the saver was shown.
class PointerAnchor {
public:
    // The input that the pointer at this position (in desktop coordinates)
    // makes; the first position sets start and counts as no input.
    InputEvent Moved(CursorPoint position, CursorPoint& start);
    bool Anchored() const { return m_anchored; }

private:
    bool m_anchored = false;
};

// A key press as the password prompt takes it, by its keysym, the text it
// types and the modifiers held; nothing for a key the prompt has no use for
// (a shortcut with Ctrl or Alt, a key that types nothing).
struct PromptKey {
    FormKey Key = FormKey::Text;
    std::string Text; // for FormKey::Text
};
struct KeyModifiers {
    bool Shift = false;
    bool Control = false;
    bool Alt = false;
};
std::optional<PromptKey> PromptKeyOf(uint32_t keysym, std::string_view text, KeyModifiers held);

// Keys typed after the input that opens the password prompt and before the
// prompt is open are the prompt's, as an X server keeps them queued for the
// dialog: a host that hears input in batches (once a frame) passes the
// opening input on and hears the password's first keys before the prompt
// has opened.
class EarlyPromptKeys {
public:
    // An input was passed on that may open the prompt.
    void InputPassed() { m_waiting = true; }
    // Keeps a key for the prompt about to open; false (the key is nobody's)
    // when no input is waiting to be handled.
    bool Keep(const PromptKey& key);
    // The kept keys, in the order typed; none are kept afterwards.
    std::vector<PromptKey> Take();
    // The input passed on was handled: the keys kept and not taken go.
    void InputHandled();

private:
    static constexpr size_t kMostKept = 256;
    bool m_waiting = false;
    std::vector<PromptKey> m_keys;
};

} // namespace mv
