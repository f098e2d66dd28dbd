// Building the blob stamps and summing a frame's blobs with them.
#pragma once

#include "engine/engine.h"

namespace mv {

// Cuts the stamps from the kernel just built for radius, for the current
// style and BlobRadius, and folds them onto the tile when ImageSize is small
// against the blob. Leaves the stamps marked unusable when the kernel does not
// have the shape they rely on.
void BuildBlobStamps(EngineState& engine, int32_t radius);

// Whether the stamps match the settings the next frame is drawn with.
bool StampsMatchSettings(const EngineState& engine);

// Step 2 of a frame: adds every drawn blob's contribution to the tile's cells
// of SumGrid, saturating at 65535, from the stamps where they match, cell by
// cell otherwise. The caller starts the cells at 1 and clamps them to 2048
// into FieldGrid afterwards.
void SumBlobs(EngineState& engine);

// The per-cell sum of one blob, straight from KernelTable: the path for
// settings the stamps were not built for.
void SumBlobCellByCell(EngineState& engine, const Blob& blob);

} // namespace mv
