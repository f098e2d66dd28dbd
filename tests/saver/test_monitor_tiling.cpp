// The saver's window and tile areas for the arrangements of monitors that
// desktops have: each monitor tiled from its own corner, the rest of the
// window from the window's corner, every pixel drawn exactly once.
#include "saver/monitor_tiling.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

namespace mv {

std::ostream& operator<<(std::ostream& out, const ScreenRect& r)
{
    return out << "(" << r.Left << "," << r.Top << " " << r.Width << "x" << r.Height << ")";
}

std::ostream& operator<<(std::ostream& out, const TileArea& a)
{
    return out << a.Clip << " from " << a.OriginX << "," << a.OriginY;
}

namespace {

const ScreenRect kFullHd { 0, 0, 1920, 1080 };

// The layout of a screen and its monitors (the primary one first) is window,
// with these areas in window coordinates.
void Expect(const char* arrangement, ScreenRect screen, const std::vector<ScreenRect>& monitors, ScreenRect window,
    const std::vector<TileArea>& areas)
{
    SCOPED_TRACE(arrangement);
    const SaverLayout layout = LayOutSaver({ screen, monitors });
    EXPECT_EQ(layout.Window, window);
    EXPECT_EQ(layout.Areas, areas);
}

TEST(SaverLayout, EachArrangementOfMonitorsGivesItsWindowAndAreas)
{
    Expect("no monitor reported: the screen as one", { 0, 0, 1000, 700 }, {}, { 0, 0, 1000, 700 },
        { { { 0, 0, 1000, 700 }, 0, 0 } });
    Expect("one monitor", { 0, 0, 1920, 1080 }, { kFullHd }, { 0, 0, 1920, 1080 }, { { { 0, 0, 1920, 1080 }, 0, 0 } });
    Expect("side by side, the second one smaller: the gap below it is background", {}, { kFullHd, { 1920, 0, 1280, 1024 } },
        { 0, 0, 3200, 1080 },
        { { { 0, 0, 1920, 1080 }, 0, 0 }, { { 1920, 0, 1280, 1024 }, 1920, 0 }, { { 1920, 1024, 1280, 56 }, 0, 0 } });
    Expect("stacked", {}, { kFullHd, { 0, 1080, 1920, 1080 } }, { 0, 0, 1920, 2160 },
        { { { 0, 0, 1920, 1080 }, 0, 0 }, { { 0, 1080, 1920, 1080 }, 0, 1080 } });
    Expect("one left of the primary, at negative coordinates", {}, { kFullHd, { -1280, 0, 1280, 1024 } },
        { -1280, 0, 3200, 1080 },
        { { { 0, 0, 1280, 1024 }, 0, 0 }, { { 1280, 0, 1920, 1080 }, 1280, 0 }, { { 0, 1024, 1280, 56 }, 0, 0 } });
    Expect("one above the primary", {}, { kFullHd, { 0, -1080, 1920, 1080 } }, { 0, -1080, 1920, 2160 },
        { { { 0, 0, 1920, 1080 }, 0, 0 }, { { 0, 1080, 1920, 1080 }, 0, 1080 } });
    Expect("mixed sizes, the smaller one lower down", {}, { { 0, 0, 2560, 1440 }, { 2560, 400, 1024, 768 } },
        { 0, 0, 3584, 1440 },
        { { { 0, 0, 2560, 1440 }, 0, 0 }, { { 2560, 0, 1024, 400 }, 0, 0 }, { { 2560, 400, 1024, 768 }, 2560, 400 },
            { { 2560, 1168, 1024, 272 }, 0, 0 } });
    Expect("an X screen larger than its one monitor", { 0, 0, 2400, 1080 }, { kFullHd }, { 0, 0, 2400, 1080 },
        { { { 0, 0, 1920, 1080 }, 0, 0 }, { { 1920, 0, 480, 1080 }, 0, 0 } });
    Expect("a monitor reaching beyond the screen is cut at its edge", { 0, 0, 1920, 1080 },
        { { 0, 0, 1000, 1080 }, { 1000, 0, 1200, 1080 }, { 5000, 0, 800, 600 } }, { 0, 0, 1920, 1080 },
        { { { 0, 0, 1000, 1080 }, 0, 0 }, { { 1000, 0, 920, 1080 }, 1000, 0 } });
    Expect("a smaller mirror of the primary shows the primary's picture", {}, { kFullHd, { 0, 0, 1280, 1024 } },
        { 0, 0, 1920, 1080 }, { { { 0, 0, 1920, 1080 }, 0, 0 } });
    Expect("a primary that is not the top-left monitor keeps its own corner", {}, { { 1920, 0, 1920, 1080 }, kFullHd },
        { 0, 0, 3840, 1080 }, { { { 0, 0, 1920, 1080 }, 0, 0 }, { { 1920, 0, 1920, 1080 }, 1920, 0 } });
    Expect("nothing to cover", {}, {}, {}, {});
}

// The area that draws window pixel (x, y); fails when none or several do.
const TileArea* AreaAt(const SaverLayout& layout, int32_t x, int32_t y)
{
    const TileArea* found = nullptr;
    for (const TileArea& area : layout.Areas) {
        const ScreenRect& r = area.Clip;
        if (x < r.Left || x >= r.Right() || y < r.Top || y >= r.Bottom()) continue;
        EXPECT_EQ(found, nullptr) << "two areas draw " << x << "," << y;
        found = &area;
    }
    EXPECT_NE(found, nullptr) << "no area draws " << x << "," << y;
    return found;
}

// Three monitors around the primary, at negative coordinates on both axes:
// every pixel is drawn once, and each monitor's corner starts a tile.
TEST(SaverLayout, ThreeMonitorsInAnyArrangementAreEachTiledFromTheirOwnCorner)
{
    const std::vector<ScreenRect> monitors { kFullHd, { -1920, -300, 1920, 1200 }, { 1920, 200, 1280, 1024 },
        { 300, 1080, 1024, 768 } };
    const SaverLayout layout = LayOutSaver({ {}, monitors });
    ASSERT_EQ(layout.Window, (ScreenRect { -1920, -300, 5120, 2148 }));
    EXPECT_EQ(layout.Primary, (ScreenRect { 1920, 300, 1920, 1080 }));

    for (int32_t y = 0; y < layout.Window.Height; y += 37)
        for (int32_t x = 0; x < layout.Window.Width; x += 41) AreaAt(layout, x, y);
    for (const ScreenRect& m : monitors) {
        const int32_t x = m.Left - layout.Window.Left, y = m.Top - layout.Window.Top;
        for (auto [dx, dy] : { std::pair { 0, 0 }, { m.Width - 1, 0 }, { 0, m.Height - 1 }, { m.Width - 1, m.Height - 1 } }) {
            const TileArea* area = AreaAt(layout, x + dx, y + dy);
            ASSERT_NE(area, nullptr);
            EXPECT_EQ(area->OriginX, x) << m;
            EXPECT_EQ(area->OriginY, y) << m;
        }
    }
}

} // namespace
} // namespace mv
