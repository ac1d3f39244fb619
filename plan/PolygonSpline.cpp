// The closed uniform Beta-spline through the polygon's vertices, its setting commands, and the
// shapes made from the polygon (solid, walls, room, pyramid) that become the shape tool.

#include "plan/PlanObjPolygon.h"

#include "model/ShapeDescription.h"
#include "plan/Plan.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanSettings.h"
#include "platform/WaitCursor.h"

#include <algorithm>
#include <numbers>

// The table holds four blocks of n weights: the k-th vertex's weight at u = i / n is at k * n + i,
// and the four add up to 1 at each u. With b1 = 1 and b2 = 0, delta is 12 and the weights at u = 0
// are 1/6, 2/3, 1/6 and 0; b2 = 12 makes them 1/12, 5/6, 1/12 and 0, pulling the curve towards the
// second vertex. u stops short of 1, where the next segment begins.
std::vector<double> BetaSplineBasis(int n, double b1, double b2)
{
    if (n <= 0)
        return {};
    const double b1s = b1 * b1;
    const double b1c = b1s * b1;
    const double delta = 2 * b1c + 4 * b1s + 4 * b1 + b2 + 2;
    std::vector<double> table(static_cast<size_t>(4 * n));
    for (int i = 0; i < n; ++i) {
        const double u = static_cast<double>(i) / n;
        const double u2 = u * u;
        const double u3 = u2 * u;
        const double w = 1 - u;
        table[static_cast<size_t>(i)] = 2 * b1c * w * w * w / delta;
        table[static_cast<size_t>(n + i)] = (2 * b1c * u * (u2 - 3 * u + 3) + 2 * b1s * (u3 - 3 * u2 + 2)
                                             + 2 * b1 * (u3 - 3 * u + 2) + b2 * (2 * u3 - 3 * u2 + 1))
                                            / delta;
        table[static_cast<size_t>(2 * n + i)] =
            (2 * b1s * u2 * (3 - u) + 2 * b1 * u * (3 - u2) + b2 * u2 * (3 - 2 * u) + 2 * (1 - u3)) / delta;
        table[static_cast<size_t>(3 * n + i)] = 2 * u3 / delta;
    }
    return table;
}

// Gives a single point of the curve that SmoothPolygon fills in bulk. s + k wraps round the
// outline, which closes the curve; i must lie between 0 and n - 1, or it would read another
// weight's block.
CPoint2D CPlanObjPolygon::EvalSplinePoint(const std::vector<CPoint2D>& outline, int s, int i) const
{
    const int m = static_cast<int>(outline.size());
    const int n = static_cast<int>(m_basis.size() / 4);
    CPoint2D p{0, 0};
    if (m == 0 || n == 0)
        return p;
    for (int k = 0; k < 4; ++k) {
        const double b = m_basis[static_cast<size_t>(k * n + i)];
        const CPoint2D& v = outline[static_cast<size_t>((s + k) % m)];
        p.x += b * v.x;
        p.y += b * v.y;
    }
    return p;
}

// buffer must not be the outline itself, because it is overwritten before the outline is read.
void CPlanObjPolygon::SmoothPolygon(std::vector<CPoint2D>& buffer, const std::vector<CPoint2D>& outline) const
{
    const int m = static_cast<int>(outline.size());
    const int n = static_cast<int>(m_basis.size() / 4);
    // The extra slot is for the closing point: 4 vertices and 8 subdivisions give 33 points. With
    // no vertices or no basis a single zero point remains, so the buffer is never left empty.
    buffer.assign(static_cast<size_t>(m) * static_cast<size_t>(n) + 1, CPoint2D{0, 0});
    if (m == 0 || n == 0)
        return;
    // Four weights per parameter, the outline walked once per segment: m × n sums of four points.
    const double* b0 = m_basis.data();
    const double* b1 = b0 + n;
    const double* b2 = b1 + n;
    const double* b3 = b2 + n;
    CPoint2D* out = buffer.data();
    for (int s = 0; s < m; ++s) {
        const CPoint2D& v0 = outline[static_cast<size_t>(s)];
        const CPoint2D& v1 = outline[static_cast<size_t>((s + 1) % m)];
        const CPoint2D& v2 = outline[static_cast<size_t>((s + 2) % m)];
        const CPoint2D& v3 = outline[static_cast<size_t>((s + 3) % m)];
        for (int i = 0; i < n; ++i, ++out) {
            out->x = b0[i] * v0.x + b1[i] * v1.x + b2[i] * v2.x + b3[i] * v3.x;
            out->y = b0[i] * v0.y + b1[i] * v1.y + b2[i] * v2.y + b3[i] * v3.y;
        }
    }
    buffer.back() = buffer.front();
}

// The size of m_basis tells the smoothing how many points a segment gets, so a changed setting has
// no effect on the curve until this has run.
void CPlanObjPolygon::RebuildBasis()
{
    m_basis = BetaSplineBasis(s_nSubdivisions, s_dBias, s_dTension);
}

void ResmoothCurrentPolygon()
{
    CPlanObjPolygon* polygon = CPlanObjPolygon::s_pCurrent;
    if (polygon == nullptr)
        return;
    polygon->RebuildBasis();
    polygon->SmoothVertices();
}

void CPlanObjPolygon::GetSmoothedExtents(CBox3* pBox) const
{
    for (const CPoint2D& p : m_smoothed)
        WidenBox(*pBox, p);
}

// ---- the spline commands ----------------------------------------------------------------------

namespace {

// The command has already changed its setting when this runs, so without a current polygon only
// the recalculation is skipped.
void ResmoothAndRedraw(CPlan* pPlan)
{
    if (CPlanObjPolygon::s_pCurrent == nullptr)
        return;
    ResmoothCurrentPolygon();
    if (pPlan != nullptr)
        CPlanObjPolygon::s_pCurrent->Redraw(pPlan, TRUE);
}

} // namespace

void CPlanObjPolygon::SetSplineMode(CPlan* pPlan, BOOL bOn)
{
    s_bSplineMode = bOn;
    ResmoothAndRedraw(pPlan);
}

void CPlanObjPolygon::IncreaseSmoothing(CPlan* pPlan)
{
    if (s_nSubdivisions + 1 <= kMaxSubdivisions)
        ++s_nSubdivisions;
    ResmoothAndRedraw(pPlan);
}

// The floor of 1 keeps n above zero, where BetaSplineBasis would return no weights.
void CPlanObjPolygon::DecreaseSmoothing(CPlan* pPlan)
{
    if (s_nSubdivisions - 1 >= 1)
        --s_nSubdivisions;
    ResmoothAndRedraw(pPlan);
}

// A step that would pass the maximum is dropped whole, not cut to fit; the redraw happens either
// way.
void CPlanObjPolygon::IncreaseTension(CPlan* pPlan)
{
    if (s_dTension + kTensionStep <= kMaxTension)
        s_dTension += kTensionStep;
    ResmoothAndRedraw(pPlan);
}

void CPlanObjPolygon::DecreaseTension(CPlan* pPlan)
{
    if (s_dTension - kTensionStep >= 0)
        s_dTension -= kTensionStep;
    ResmoothAndRedraw(pPlan);
}

// ---- shapes from the polygon ------------------------------------------------------------------

BOOL CPlanObjPolygon::MakeShape(CPlan* pPlan, int nKind)
{
    if (pPlan == nullptr || nKind < 0 || nKind > 3)
        return FALSE;
    const bool top = m_nPane == kTopPane;
    CBox3 box = kEmptyBox;
    if (s_bSplineMode) {
        if (m_smoothed.empty()) {
            RebuildBasis();
            SmoothPolygon(m_smoothed, m_vertices);
        }
        GetSmoothedExtents(&box);
    } else {
        GetExtents(pPlan, &box, kAllKinds, TRUE);
    }
    const CBox3& def = pPlan->m_geometry.m_defaultBox;
    const PlanSettings& s = g_PlanSettings;
    // The outline gives no extent along the pane's depth, so that range comes from the guides or
    // the default box.
    if (top) {
        if (UseGuideSpan()) {
            box.minY = s.dBottomGuideZ;
            box.maxY = s.dTopGuideZ;
        } else {
            box.minY = def.minY;
            box.maxY = def.maxY;
        }
    } else {
        box.minZ = def.minZ;
        box.maxZ = def.maxZ;
    }
    std::vector<CPoint2D> outline;
    // The last smoothed point repeats the first and is left out. end() - 1 is valid because
    // m_smoothed was filled above if it was empty, and filling leaves at least one point.
    if (s_bSplineMode)
        outline.assign(m_smoothed.begin(), m_smoothed.end() - 1);
    else
        outline = m_vertices;
    const int count = static_cast<int>(outline.size());
    const double h = top ? box.maxY - box.minY : box.maxZ - box.minZ;

    auto* shape = new CShapeDescription();
    int made = 0;
    switch (nKind) {
    case 0: made = shape->BuildSolidPrism(outline.data(), count, h); break;
    case 1: made = shape->BuildWalls(outline.data(), count, h, s.dWallThickness); break;
    case 2:
        made = shape->BuildRoom(outline.data(), count, h, s.dWallThickness, s.dFloorThickness, s.dCeilingThickness);
        break;
    default: made = shape->BuildSolidPyramid(outline.data(), count, h); break;
    }
    // A failed build gives up the new shape and leaves the polygon attached, since Detach comes
    // only after success.
    if (made == 0) {
        shape->Release();
        return FALSE;
    }
    // The size is in the shape's own axes, with the extrusion along y: an elevation outline 4 wide
    // and 3 high with a depth of 2 gives 4, 2, 3.
    const CVector3 size = top ? CVector3{box.maxX - box.minX, h, box.maxZ - box.minZ}
                              : CVector3{box.maxX - box.minX, box.maxZ - box.minZ, box.maxY - box.minY};
    CFrame frame = kIdentityFrame;
    // An outline drawn in the elevation stands upright: the shape's extrusion runs along the
    // plan's depth.
    if (!top)
        OrbitFrame(frame, CVector3{0, 0, 0}, CVector3{1, 0, 0}, -std::numbers::pi / 2);
    // The origin is set after the turn, so the box's centre is not turned along with the axes.
    frame.O = CVector3{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
    const CFrame world = ComposeFrames(frame, pPlan->m_geometry.m_orientation);
    // Frame, size and shape are in locals by now, so nothing of the polygon is read once it is
    // detached.
    Detach(pPlan, TRUE);
    CreateShapeTool(pPlan, world, size, shape);
    return TRUE;
}
