// The program's icon in the sizes its windows carry, made into source at
// build time from the icon files (tools/embed_icons.cpp).
#pragma once

#include <cstddef>
#include <cstdint>

namespace mv::x11 {

struct WindowIcon {
    int Edge; // a square of Edge x Edge pixels
    const uint32_t* Pixels; // 0xAARRGGBB, rows from the top
};

// Empty when the build made no icon files (MV_BUILD_TOOLS off).
extern const WindowIcon kWindowIcons[];
extern const size_t kWindowIconCount;

} // namespace mv::x11
