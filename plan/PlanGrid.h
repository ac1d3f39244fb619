#pragma once

#include "plan/PlanGeometry.h"
#include "platform/WinTypes.h"

class CDC;

// Grid steps of this many pixels or fewer are not drawn, so that a plan zoomed out is not
// covered with dots.
inline constexpr int kSmallestGridStep = 8;

// The grid of a pane: one dot of the colour at every crossing of the grid's rows and columns
// inside the client area to draw, with one more row and column beyond each edge. The dots are
// set at their client point plus the scroll position, the context's origin being minus it.
void DrawPlanGrid(CDC& dc, const CPlanGeometry& geometry, int nPane, const CRect& area, POINT scroll,
                  double gridSize, COLORREF colour);
