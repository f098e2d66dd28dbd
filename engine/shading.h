// The per-pixel formulas of the Soft and Goo styles. Each turns a field value
// c >= 2 and its neighbours into a ramp position 1..255.
#pragma once

#include "common/zed_code.h"
#include "engine/engine.h"

namespace mv {

// Soft: brighter where the field rises towards the lower right. A rise counts
// in full, a fall a quarter.
inline int32_t SoftShade(int32_t c, int32_t diag, int32_t radiusSquared)
{
    int32_t g = diag - c;
    if (g < 0) g /= 4;
    const int32_t s = (diag * (g + 64)) / c;
    return Clamp(((s + 32) * (4 * c)) / radiusSquared, 1, 255);
}

// Goo: a curvature term brightens hollows between blobs and darkens crests;
// crests are compressed through the root table to at most -32.
inline int32_t GooShade(const std::array<int32_t, kRootTableSize>& rootTable, int32_t c, int32_t right, int32_t down,
                        int32_t diag, int32_t radiusSquared)
{
    int32_t m = (2 * diag + down + right - 4 * c) / 4;
    if (m < 0) m = rootTable[Clamp(m, -(kRootTableSize - 1), 0) + kRootTableSize - 1];
    const int32_t s = (diag * (m + 64)) * 2 / c;
    return Clamp((((c * s) / radiusSquared) + s) / 2, 1, 255);
}

} // namespace mv
