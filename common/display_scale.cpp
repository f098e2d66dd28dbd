/*
 * Reads the display scale from an X11 desktop's settings and converts between layout and device
 * pixels. ScaleForX11 takes the first text that PositiveNumber accepts and has FromFactor step and
 * bound it. The scale is kept as a dpi value; Px, ToDesign and Rect do their sums with it in
 * 64-bit whole numbers.
 */
#include "common/display_scale.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>

namespace mv {

namespace {

constexpr double kScaleStep = 0.25;
constexpr double kSmallestScale = 1.0;
constexpr double kLargestScale = 4.0;

int64_t DivideRounded(int64_t numerator, int64_t denominator)
{
    // Negative numerators are mirrored, since integer division cuts towards zero: at 120 dpi
    // Px(-2) is -240 / 96 = -2.5, which gives -3.
    const int64_t half = denominator / 2;
    return numerator >= 0 ? (numerator + half) / denominator : -((-numerator + half) / denominator);
}

std::optional<double> PositiveNumber(std::optional<std::string_view> text)
{
    if (!text) return std::nullopt;
    std::string trimmed(*text);
    while (!trimmed.empty() && (trimmed.back() == ' ' || trimmed.back() == '\t')) trimmed.pop_back();
    size_t start = trimmed.find_first_not_of(" \t");
    if (start == std::string::npos) return std::nullopt;
    const char* first = trimmed.data() + start;
    const char* last = trimmed.data() + trimmed.size();
    double value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // from_chars also reads "inf" and "nan", and stops without an error at the first foreign
    // character, so "2x" has to be refused here.
    if (error != std::errc() || end != last || !std::isfinite(value) || value <= 0) return std::nullopt;
    return value;
}

DisplayScale FromFactor(double factor)
{
    // A factor of 1.4 is 5.6 steps, rounds to 6 and gives 1.5, which is 144 dpi.
    double stepped = std::round(factor / kScaleStep) * kScaleStep;
    if (stepped < kSmallestScale) stepped = kSmallestScale;
    if (stepped > kLargestScale) stepped = kLargestScale;
    return DisplayScale(static_cast<int>(std::lround(stepped * kDesignDpi)));
}

} // namespace

int DisplayScale::Px(int design) const
{
    return static_cast<int>(DivideRounded(int64_t(design) * m_dpi, kDesignDpi));
}

int DisplayScale::ToDesign(int device) const
{
    const int64_t scaled = int64_t(device) * kDesignDpi;
    // Rounds down below zero too: at 192 dpi device pixel -1 gives -1, not 0.
    return static_cast<int>(scaled >= 0 ? scaled / m_dpi : -((-scaled + m_dpi - 1) / m_dpi));
}

DeviceRect DisplayScale::Rect(int left, int top, int width, int height) const
{
    const int deviceLeft = Px(left), deviceTop = Px(top);
    return { deviceLeft, deviceTop, Px(left + width) - deviceLeft, Px(top + height) - deviceTop };
}

DisplayScale ScaleForX11(std::optional<std::string_view> environment, std::optional<std::string_view> xftDpi)
{
    if (auto factor = PositiveNumber(environment)) return FromFactor(*factor);
    if (auto dpi = PositiveNumber(xftDpi)) return FromFactor(*dpi / kDesignDpi);
    return DisplayScale();
}

} // namespace mv
