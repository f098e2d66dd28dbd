// The display scale: how many device pixels the windows' layouts take for
// each of their pixels, which were drawn for 96 pixels per inch.
//
// At scale 1 every place and size is the design one. At any other scale a
// rectangle is scaled by its edges, each rounded to the nearest pixel, so
// that controls that touch in the design still touch, and a one-pixel line
// becomes a band of whole pixels.
#pragma once

#include <optional>
#include <string_view>

namespace mv {

constexpr int kDesignDpi = 96;

struct DeviceRect {
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;

    bool operator==(const DeviceRect&) const = default;
};

class DisplayScale {
public:
    constexpr DisplayScale() = default;
    explicit constexpr DisplayScale(int dpi)
        : m_dpi(dpi > 0 ? dpi : kDesignDpi)
    {
    }

    int Dpi() const { return m_dpi; }
    bool IsOne() const { return m_dpi == kDesignDpi; }
    // design pixels in device pixels, rounded half away from zero.
    int Px(int design) const;
    // The design pixel that device pixel falls in (rounded down).
    int ToDesign(int device) const;
    // A design rectangle in device pixels, scaled by its edges.
    DeviceRect Rect(int left, int top, int width, int height) const;

    bool operator==(const DisplayScale&) const = default;

private:
    int m_dpi = kDesignDpi;
};

// The scale of an X11 desktop: MIRVANE_SCALE (a factor such as "2" or
// "1.5") when it holds one, else the Xft.dpi resource divided by 96, else 1.
// Either is rounded to a step of 0.25 and kept within 1 to 4. Texts that are
// no positive number are passed over.
DisplayScale ScaleForX11(std::optional<std::string_view> environment, std::optional<std::string_view> xftDpi);

} // namespace mv
