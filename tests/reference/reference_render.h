// The frame algorithm written as plainly as possible: one table read, one
// comparison and one addition per kernel cell, a remainder per index. The
// production RenderFrame must match it byte for byte.
#pragma once

#include "engine/engine.h"

namespace mv::reference {

void RenderFrame(EngineState& engine);

} // namespace mv::reference
