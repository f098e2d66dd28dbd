/*
 * Pads numbers, measures distances at a reduced precision and draws bevel frames. The three
 * functions do not depend on each other and keep no state.
 */
#include "common/zed_code.h"

#include <cmath>

namespace mv {

std::string PadNumber(int32_t value, int width, char fill)
{
    std::string text = std::to_string(value);
    if (width > 0 && text.size() < static_cast<size_t>(width)) text.insert(0, static_cast<size_t>(width) - text.size(), fill);
    return text;
}

double Distance(double dx, double dy)
{
    const double exact = std::sqrt(dx * dx + dy * dy);
    // frexp leaves the exponent unspecified for infinity and NaN, so these go back as they are.
    if (exact == 0.0 || !std::isfinite(exact)) return exact;
    int exponent = 0;
    const double mantissa = std::frexp(exact, &exponent); // in [0.5, 1)
    const double kept = std::round(std::ldexp(mantissa, 40)); // 40 significant bits
    return std::ldexp(kept, exponent - 40);
}

void DrawBevelFrame(int left, int top, int right, int bottom, bool raised, Canvas& canvas)
{
    const SystemColours& system = canvas.System();
    const Colour first = raised ? system.BtnHighlight : system.BtnShadow;
    const Colour second = raised ? system.BtnShadow : system.BtnHighlight;
    // Each line leaves out its end pixel, which the next line then draws.
    canvas.SetPenColour(first);
    canvas.MoveTo(right, top);
    canvas.LineTo(left, top);
    canvas.LineTo(left, bottom);
    canvas.SetPenColour(second);
    canvas.LineTo(right, bottom);
    // Stops one pixel short of (right, top), which the first line drew, so that corner keeps the
    // first colour.
    canvas.LineTo(right, top);
}

} // namespace mv
