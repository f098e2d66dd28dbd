// The saver's areas on a desktop of several monitors (see monitor_tiling.h).
//
// The window is cut along every monitor edge into a grid of cells. Each cell
// belongs to the first monitor that contains it (the primary one comes
// first), or to the background; runs of cells of one owner become the areas.
#include "saver/monitor_tiling.h"

#include <algorithm>

namespace mv {

namespace {

constexpr int kBackground = -1;

ScreenRect BoundingBox(const std::vector<ScreenRect>& rects)
{
    int64_t left = INT32_MAX, top = INT32_MAX, right = INT32_MIN, bottom = INT32_MIN;
    for (const ScreenRect& r : rects) {
        if (r.Empty()) continue;
        left = std::min<int64_t>(left, r.Left);
        top = std::min<int64_t>(top, r.Top);
        right = std::max(right, r.Right());
        bottom = std::max(bottom, r.Bottom());
    }
    if (left >= right || top >= bottom) return {};
    return { int32_t(left), int32_t(top), int32_t(std::min<int64_t>(right - left, INT32_MAX)),
        int32_t(std::min<int64_t>(bottom - top, INT32_MAX)) };
}

// rect moved into window coordinates and cut to the window; empty when it
// lies outside.
ScreenRect InWindow(const ScreenRect& rect, const ScreenRect& window)
{
    const int64_t left = std::max<int64_t>(rect.Left, window.Left);
    const int64_t top = std::max<int64_t>(rect.Top, window.Top);
    const int64_t right = std::min(rect.Right(), window.Right());
    const int64_t bottom = std::min(rect.Bottom(), window.Bottom());
    if (rect.Empty() || left >= right || top >= bottom) return {};
    return { int32_t(left - window.Left), int32_t(top - window.Top), int32_t(right - left), int32_t(bottom - top) };
}

bool Contains(const ScreenRect& rect, int64_t x, int64_t y)
{
    return x >= rect.Left && x < rect.Right() && y >= rect.Top && y < rect.Bottom();
}

// The monitor edges that cut the window along one axis, sorted, without
// repeats, from 0 to the window's extent.
std::vector<int64_t> Cuts(const std::vector<ScreenRect>& monitors, int32_t extent, bool horizontal)
{
    std::vector<int64_t> cuts { 0, extent };
    for (const ScreenRect& m : monitors) {
        cuts.push_back(horizontal ? m.Left : m.Top);
        cuts.push_back(horizontal ? m.Right() : m.Bottom());
    }
    std::sort(cuts.begin(), cuts.end());
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    return cuts;
}

int OwnerOf(const std::vector<ScreenRect>& monitors, int64_t x, int64_t y)
{
    for (size_t i = 0; i < monitors.size(); ++i)
        if (Contains(monitors[i], x, y)) return static_cast<int>(i);
    return kBackground;
}

struct OwnedRect {
    int Owner;
    ScreenRect Rect;
};

// Runs of one owner along each band of cells; a run with the same owner and
// columns as one in the band above it extends that one downwards.
std::vector<OwnedRect> OwnedRuns(const std::vector<ScreenRect>& monitors, const ScreenRect& window)
{
    const std::vector<int64_t> xs = Cuts(monitors, window.Width, true);
    const std::vector<int64_t> ys = Cuts(monitors, window.Height, false);
    std::vector<OwnedRect> runs;
    std::vector<size_t> bandAbove;
    for (size_t row = 0; row + 1 < ys.size(); ++row) {
        std::vector<size_t> band;
        for (size_t column = 0; column + 1 < xs.size();) {
            const int owner = OwnerOf(monitors, xs[column], ys[row]);
            size_t end = column + 1;
            while (end + 1 < xs.size() && OwnerOf(monitors, xs[end], ys[row]) == owner) ++end;
            const ScreenRect rect { int32_t(xs[column]), int32_t(ys[row]), int32_t(xs[end] - xs[column]),
                int32_t(ys[row + 1] - ys[row]) };
            auto above = std::find_if(bandAbove.begin(), bandAbove.end(), [&](size_t i) {
                return runs[i].Owner == owner && runs[i].Rect.Left == rect.Left && runs[i].Rect.Width == rect.Width;
            });
            if (above != bandAbove.end()) {
                runs[*above].Rect.Height += rect.Height;
                band.push_back(*above);
            } else {
                runs.push_back({ owner, rect });
                band.push_back(runs.size() - 1);
            }
            column = end;
        }
        bandAbove = std::move(band);
    }
    return runs;
}

} // namespace

SaverLayout LayOutSaver(const DesktopMonitors& desktop)
{
    SaverLayout layout;
    layout.Window = desktop.Screen.Empty() ? BoundingBox(desktop.Monitors) : desktop.Screen;
    if (layout.Window.Empty()) return layout;

    std::vector<ScreenRect> monitors;
    for (const ScreenRect& monitor : desktop.Monitors) {
        const ScreenRect inside = InWindow(monitor, layout.Window);
        if (!inside.Empty()) monitors.push_back(inside);
    }
    layout.Primary = monitors.empty() ? ScreenRect { 0, 0, layout.Window.Width, layout.Window.Height } : monitors.front();

    for (const OwnedRect& run : OwnedRuns(monitors, layout.Window)) {
        TileArea area { run.Rect, 0, 0 };
        if (run.Owner != kBackground) {
            area.OriginX = monitors[size_t(run.Owner)].Left;
            area.OriginY = monitors[size_t(run.Owner)].Top;
        }
        layout.Areas.push_back(area);
    }
    return layout;
}

} // namespace mv
