// Presets: the one-line preset text, the 18 built-in presets, the preset list
// with the stored choice, and the settings file they are kept in.
#pragma once

#include "engine/engine.h"
#include "presets/profile_file.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mv {

// --- preset text ----------------------------------------------------------
//
// "Name|" then 92 digits at fixed places: style (1), levels (1), count (3),
// radius (3), tile (3), then nine reds, nine greens and nine blues (3 each).

constexpr int kPresetDigits = 92;
constexpr int BuiltInPresetCount = 18;

extern const std::array<std::string_view, BuiltInPresetCount> BuiltInPresets;

// The preset text of name and the settings. Values wider than their field are
// written whole, which shifts every later field.
std::string EncodePreset(const std::string& name, const SceneSettings& settings);

// Reads a preset text into settings. A text without a bar changes nothing.
// Raises "'xx' is not a valid integer value" at the first field that does not
// convert; the name and the fields before it keep their new values. Values are
// stored as they convert, unchecked: KeepWithinHardLimits guards the engine.
void DecodePreset(const std::string& text, SceneSettings& settings);

// The name of a preset text: everything before its first bar, or the whole
// text when it has none.
std::string PresetNameOf(std::string_view text);

// The longest name whose preset text (name, bar, digits) still reads back
// whole: values are read as at most kMaxProfileValueLength characters.
constexpr size_t kMaxPresetNameBytes = kMaxProfileValueLength - 1 - kPresetDigits;

// Why name cannot be kept as a preset name, or nothing when it can. The
// settings file ends a name at its first bar, holds one line per preset,
// drops blanks at the start of a value and reads a value only so far, so
// such names would not come back as they were typed. The one rule for
// "Save as...", the pasted preset text and the web page's editor.
std::optional<std::string> PresetNameProblem(const std::string& name);

// Shown for a text from outside (pasted, or in a web address) that has no bar.
inline constexpr const char* kNotAPresetTextMessage
    = "This is not a preset text: a preset text is a name, a bar '|' and 92 digits";

// Decodes a preset text that came from outside into settings, all or
// nothing: a text that fails leaves settings exactly as they were and gives
// the message to show (the conversion error, or kNotAPresetTextMessage for a
// text without a bar). Empty on success.
std::optional<std::string> DecodeWholePreset(const std::string& text, SceneSettings& settings);

// --- preset list and stored choice ---------------------------------------

constexpr int32_t kRandomPreset = -1;
constexpr int32_t kMaxStoredUserPresets = 1024;

// Shown when a preset is to be added to a list that holds as many user
// presets as the settings file keeps.
inline constexpr const char* kPresetListFullMessage
    = "There are 1024 user presets, as many as the settings file keeps: delete one before adding another.";

struct PresetStore {
    std::vector<std::string> PresetList; // 0..17 built in, then user presets
    int32_t PresetIndex = 0; // -1: draw one at random
    int32_t StoredUserPresetCount = 0;

    // Whether the list holds kMaxStoredUserPresets user presets (or more):
    // one more would not be read back.
    bool UserPresetsFull() const { return Count() - BuiltInPresetCount >= kMaxStoredUserPresets; }

    // Entry i, or "List index out of bounds (i)".
    const std::string& At(int32_t index) const;
    int32_t Count() const { return static_cast<int32_t>(PresetList.size()); }

    // The index of the first entry with this name, if any.
    std::optional<int32_t> IndexOfName(std::string_view name) const;
};

// The program's one preset list.
PresetStore& Presets();

// The settings file's section and keys.
inline constexpr const char* kSettingsSection = "Mirvane";
inline constexpr const char* kSettingsFileName = "control.ini";

// Rebuilds the list: the built-in presets, then "preset_0".."preset_{n-1}"
// where n is "preset_num", skipping missing or empty keys. Only keys that
// exist are read, so a huge "preset_num" costs nothing; one that does not
// convert reads every "preset_N" there is.
void LoadSettings(PresetStore& store, ProfileFile& file);

// Writes "preset", "preset_num" (at most 1024) and every user preset, then
// commits. Raises "Unable to write to control.ini" when that fails.
void SaveSettings(const PresetStore& store, ProfileFile& file);

// Decodes the stored choice into settings, drawing a preset first when the
// choice is random. A stale index (no such entry) draws at random as well; an
// entry without a bar, which would leave the settings untouched, is replaced
// by built-in preset 0. Conversion errors go to the caller.
void SelectPreset(PresetStore& store, SceneSettings& settings, Random& rng);

} // namespace mv
