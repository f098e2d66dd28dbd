// The summing and shading loops are built twice on x86-64: for the baseline
// instruction set every 64-bit processor has, and for AVX2, chosen at run
// time. Both give the same bytes; tests run each of them through this switch.
#pragma once

#if defined(__GNUC__) && defined(__x86_64__)
#define MV_HAS_WIDE_VECTORS 1
#else
#define MV_HAS_WIDE_VECTORS 0
#endif

namespace mv {

// Whether this processor and build have the AVX2 loops.
bool WideVectorsAvailable();

// Whether frames use the AVX2 loops now: when available and not turned off.
bool WideVectorsInUse();

// Turns the AVX2 loops off (false) or back on where available (true).
void AllowWideVectors(bool allowed);

} // namespace mv
