// The frame algorithm written as plainly as possible: one table read, one
// comparison and one addition per kernel cell, a remainder per index. The
// production RenderFrame must match it byte for byte.
#pragma once

#include "engine/engine.h"

namespace mv::reference {

void RenderFrame(EngineState& engine);

// The ramp position, 1..255, of a cell of value c >= 2 with its neighbours
// to the right, below and below right, for a radius squared of
// radiusSquared. Soft brightens where the field rises towards the lower
// right (a rise counts in full, a fall a quarter); Goo adds a curvature term
// that brightens hollows and darkens crests, compressed through RootTable.
int32_t SoftPosition(int32_t c, int32_t diag, int32_t radiusSquared);
int32_t GooPosition(const EngineState& engine, int32_t c, int32_t right, int32_t down, int32_t diag, int32_t radiusSquared);

} // namespace mv::reference
