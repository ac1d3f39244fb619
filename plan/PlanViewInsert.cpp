// Placing a shape at a point of a pane: the plan's New Shape command (and the drops of shapes)
// make the document's current shape the shape tool there.

#include "plan/PlanView.h"

#include "model/ShapeDescription.h"
#include "plan/Plan.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanSettings.h"
#include "platform/Prompt.h"
#include "res/resource.h"

#include <algorithm>

namespace {

// Guides closer than this give no height to stand between.
constexpr double kMinimumGuideSpan = 0.01;

} // namespace

// Lays out a box around the point in plan axes and tests it against the limits before anything is
// created, so a refusal leaves the plan's geometry untouched. Only then do its centre and size
// become the frame handed to CreateShapeTool.
void CPlanView::InsertShapeAt(CShapeDescription* pShape, POINT point)
{
    if (m_pPlan == nullptr)
        return;
    setFocus(Qt::OtherFocusReason);
    CPlan* plan = m_pPlan;
    const CVector3 scale = GetShapeProportions(pShape);
    const bool top = m_nPane == kTopPane;
    // s along the pane's vertical axis, d along its depth axis.
    const double s = top ? scale.z : scale.y;
    const double d = top ? scale.y : scale.z;
    // The longer visible side takes a quarter of the pane's smaller dimension: a 400 by 300 pane
    // gives 75 pixels, converted to a plan length.
    const double l = PixelsToLength(std::min(width(), height()) / 4);
    const CPoint2D p = ClientToPlan(point);
    // With q = 2 the shape is l wide and l / 2 high; with q = 0.5 it is l / 2 wide and l high.
    const double q = scale.x / s;
    const double w = q > 1 ? l : q * l;
    const double h = q > 1 ? l / q : l;
    CBox3 box{};
    box.minX = p.x - w / 2;
    box.maxX = p.x + w / 2;
    const bool keep = pShape != nullptr && pShape->m_keep != 0;
    // A shape with m_keep set passes by the guides, whose span would override its proportions.
    const bool guides = top && g_PlanSettings.bTopGuide && g_PlanSettings.bBottomGuide && !keep
                        && g_PlanSettings.dTopGuideZ - g_PlanSettings.dBottomGuideZ >= kMinimumGuideSpan;
    if (guides) {
        box.minZ = p.y - h / 2;
        box.maxZ = p.y + h / 2;
        box.minY = g_PlanSettings.dBottomGuideZ;
        box.maxY = g_PlanSettings.dTopGuideZ;
    } else {
        // The depth uses the same factor as the visible sides, l / scale.x or l / s. In the top
        // pane, proportions 2, 1, 4 give w = l / 2, h = l and depth = l / 4.
        const double depth = q > 1 ? d / scale.x * l : d / s * l;
        const CBox3& def = plan->m_geometry.m_defaultBox;
        if (top) {
            const double c = (def.minY + def.maxY) / 2;
            box.minY = c - depth / 2;
            box.maxY = c + depth / 2;
            box.minZ = p.y - h / 2;
            box.maxZ = p.y + h / 2;
        } else {
            const double c = (def.minZ + def.maxZ) / 2;
            box.minZ = c - depth / 2;
            box.maxZ = c + depth / 2;
            box.minY = p.y - h / 2;
            box.maxY = p.y + h / 2;
        }
    }
    if (!IsInsideLimits(box)) {
        AfxMessageBox(IDS_SCENE_TOO_LARGE, MB_OK | MB_ICONINFORMATION);
        return;
    }
    const CVector3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
    const CFrame local(centre, kUnitX, kUnitY, kUnitZ);
    const CFrame frame = ComposeFrames(local, plan->m_geometry.m_orientation);
    const CVector3 size{box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ};
    if (CreateShapeTool(plan, frame, size, nullptr) == nullptr)
        return;
    plan->m_geometry.m_extent = plan->GetExtentBox();
    plan->UpdateScrollPositions();
    if (CPlanView* other = GetOtherPane())
        other->EnsureVisible(&frame.O);
}
