#include "plan/PlanGrid.h"

#include "platform/DC.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A grid line count never exceeds what fits in the area at the smallest drawn step; the bound
// keeps a huge coordinate, where adding a step no longer changes the value, from looping.
int GridLineLimit(int pixels)
{
    return pixels / (kSmallestGridStep + 1) + 4;
}

} // namespace

void DrawPlanGrid(CDC& dc, const CPlanGeometry& geometry, int nPane, const CRect& area, POINT scroll,
                  double gridSize, COLORREF colour)
{
    const double g = gridSize;
    if (!(geometry.LengthToPixels(g) > kSmallestGridStep))
        return;
    const bool top = nPane == kTopPane;
    const CPoint2D a = geometry.ClientToPlan(nPane, area.left, top ? area.bottom : area.top);
    const CPoint2D b = geometry.ClientToPlan(nPane, area.right, top ? area.top : area.bottom);
    const double umin = a.x;
    const double umax = b.x;
    const double vmax = std::max(a.y, b.y);
    const double vmin = std::min(a.y, b.y);
    colour &= 0x00FFFFFFu;

    // The rows once, then every column crosses them.
    std::vector<int> rows;
    const double v0 = (std::floor(vmax / g) + 1) * g;
    for (int i = 0, limit = GridLineLimit(area.Height()); i < limit; ++i) {
        const double v = v0 - i * g;
        if (!(v > vmin - g))
            break;
        rows.push_back(geometry.PlanToClientY(nPane, v) + scroll.y);
    }
    const double u0 = std::floor(umin / g) * g;
    for (int i = 0, limit = GridLineLimit(area.Width()); i < limit; ++i) {
        const double u = u0 + i * g;
        if (!(u < umax + g))
            break;
        const int x = geometry.PlanToClientX(u) + scroll.x;
        for (int y : rows)
            dc.SetPixel(x, y, colour);
    }
}
