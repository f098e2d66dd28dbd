// The four numbers of the scene settings that the configuration window edits,
// in one table: where each sits in the preset text, the range and step of
// its control, the control's first value, and the hint painted beside it.
// The window's controls, their change handlers, its painting and the preset
// text all read it, so a range is written once.
#pragma once

#include "common/zed_code.h"
#include "engine/engine.h"

#include <array>
#include <cstdint>

namespace mv {

struct NumberField {
    int32_t SceneSettings::*Member;
    // Where its digits start after the bar (the first digit is 1), and how
    // many it takes.
    int TextFirst;
    int TextWidth;
    // What the window's control takes, and its arrows' step.
    int32_t Minimum;
    int32_t Maximum;
    int32_t Increment;
    // The control's value before a preset is shown.
    int32_t Initial;
    // Painted right of the control, at HintTop. The count's hint reads
    // "(8-128)" although its control takes 4: four built-in presets use 4.
    const char* Hint;
    int HintTop;

    int32_t Limit(int32_t value) const { return Clamp(value, Minimum, Maximum); }
};

inline constexpr NumberField kColourLevelsField { &SceneSettings::ColourLevels, 2, 1, 1, 8, 1, 1, "(1-8)", 188 };
inline constexpr NumberField kBlobCountField { &SceneSettings::BlobCount, 3, 3, 4, 128, 1, 4, "(8-128)", 100 };
inline constexpr NumberField kBlobRadiusField { &SceneSettings::BlobRadius, 6, 3, 16, 128, 8, 16, "(16-128)", 128 };
inline constexpr NumberField kImageSizeField { &SceneSettings::ImageSize, 9, 3, 40, 320, 8, 160, "(40-320)", 52 };

// In the order of the preset text.
inline constexpr std::array<const NumberField*, 4> kNumberFields { &kColourLevelsField, &kBlobCountField, &kBlobRadiusField,
    &kImageSizeField };

// Where the style digit and the palette's channels start in the preset text.
inline constexpr int kStyleTextFirst = 1;
inline constexpr int kRedTextFirst = 12;
inline constexpr int kGreenTextFirst = 39;
inline constexpr int kBlueTextFirst = 66;

} // namespace mv
