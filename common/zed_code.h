// Small utilities shared by every part of the program.
#pragma once

#include "common/canvas.h"

#include <cstdint>
#include <string>

namespace mv {

// Low if value < low, else high if value > high, else value. The lower bound
// is tested first, so a range with low > high yields low.
constexpr int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    if (value < low) return low;
    if (value > high) return high;
    return value;
}

// The decimal text of value with fill put in front until it is at least width
// long. The fill goes in front of a minus sign (-5, 3, '0' gives "0-5"); a text
// already as wide is never shortened.
std::string PadNumber(int32_t value, int width, char fill);

// Euclidean distance rounded to 40 significant bits, halfway cases away from
// zero: the precision the blob kernel was designed with.
double Distance(double dx, double dy);

// A one-pixel 3-D outline of (left, top) to (right, bottom), both corners
// inclusive: the top row and left column in the first colour, the bottom row
// and right column in the second. Raised puts the highlight first, so the
// frame stands out; otherwise it looks sunken. The pen is left in the second
// colour.
void DrawBevelFrame(int left, int top, int right, int bottom, bool raised, Canvas& canvas);

} // namespace mv
