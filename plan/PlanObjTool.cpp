// The shape tool: its construction and outline, its drags on the plan, the Tool menu with
// Shape Properties, and the application of the tool to the scene: Add Shape, Extract Shape, and
// Cut and Copy by shape.

#include "plan/PlanObjTool.h"

#include "doc/KvaDoc.h"
#include "doc/ReportListDialog.h"
#include "doc/UpdateHint.h"
#include "model/PositNode.h"
#include "model/SceneNode.h"
#include "model/ShapeApply.h"
#include "model/ShapeDescription.h"
#include "model/UndoManager.h"
#include "plan/Plan.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtGui/QPalette>
#include <QtWidgets/QApplication>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>

namespace {

// Measured in plan coordinates, after scaling and rotation. BuildOutline drops an edge from a view
// when both of its projected differences are within this value.
constexpr double kSegmentThreshold = 0.00256;
constexpr double kEnlargeFactor = 1.2;
// The reciprocal of kEnlargeFactor, so Enlarge followed by Reduce gives back the old size apart
// from rounding: 10 becomes 12, then 10 again. Change the two together.
constexpr double kReduceFactor = 0.8333333333333334;
// ScaleUniform compares the x and y sizes with this after scaling and takes the step back if
// either is smaller.
constexpr double kMinimumToolSize = 0.01;

// Zero, negative values, infinities and NaN all give false, so a caller can divide or multiply by
// an accepted value without further tests.
bool IsPositiveFinite(double v)
{
    return std::isfinite(v) && v > 0;
}

// Turns an offset from the frame's axes into the outer coordinates. The frame's origin is left out
// on purpose: the callers add the result to or subtract it from an origin themselves, and a full
// point transform would count the origin twice.
CVector3 ApplyAxes(const CFrame& f, const CVector3& v)
{
    return f.X * v.x + f.Y * v.y + f.Z * v.z;
}

CVector3 Scaled(const CVector3& a, const CVector3& b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}

COLORREF PaletteColour(QPalette::ColorRole role)
{
    const QColor c = QApplication::palette().color(role);
    return RGB(c.red(), c.green(), c.blue());
}

// The options of every application of the tool.
ShapeApplyOptions ToolOptions(BOOL bUseTexture, const char* pTextureName)
{
    ShapeApplyOptions options;
    options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kPartTexture;
    options.light = CVector3{0.0, -1.0, 0.5};
    options.low = 128;
    options.high = 128;
    // A null name and an empty name both leave kTexture off, so the empty string that ToolTexture
    // returns when textures are off needs no special case in the callers.
    if (bUseTexture && pTextureName != nullptr && *pTextureName != '\0') {
        options.flags |= ShapeApplyOptions::kTexture;
        options.textureName = pTextureName;
    }
    return options;
}

// The texture of the document that new faces take: its name while "Use Texture" is on.
std::string ToolTexture(const CKvaDoc* doc)
{
    if (!CKvaDoc::s_nTextureMode || doc == nullptr)
        return {};
    return doc->GetTexturePath().toStdString();
}

// After a successful application: the default box takes the tool's box, the tool goes, the
// node's subtree is marked changed, the plan is rebuilt and hint 1 goes out.
void FinishApplication(CPlan* plan, CPlanObjTool* tool)
{
    CKvaDoc* doc = plan->m_pDoc;
    // The centre of the tool is found in world coordinates, from the manipulator's origin if there
    // is one and otherwise from the stored mesh centre, and is then brought into plan coordinates,
    // where the default box lives. A centre x of 5 with a size x of 4 gives a box from 3 to 7.
    const CFrame& r = plan->m_geometry.m_orientation;
    const CVector3 world = tool->m_pManip != nullptr ? tool->m_pManip->m_placement.O
                                                     : TransformPoint(tool->m_centre, tool->m_placement);
    const CVector3 c = InverseTransformPoint(world, r);
    // This refers to a member of the tool, so the whole box has to be filled before Detach below,
    // which ends the tool's life.
    const CVector3& s = tool->m_size;
    CBox3& box = plan->m_geometry.m_defaultBox;
    box.minX = c.x - s.x / 2;
    box.maxX = c.x + s.x / 2;
    box.minY = c.y - s.y / 2;
    box.maxY = c.y + s.y / 2;
    box.minZ = c.z - s.z / 2;
    box.maxZ = c.z + s.z / 2;
    tool->Redraw(plan, TRUE);
    // From here on the tool pointer must not be used. The steps after it work only with the plan
    // and the document fetched at the start.
    tool->Detach(plan, TRUE);
    if (CSceneNode* node = doc->GetCurrentNode())
        MarkChanged(node);
    plan->RefreshFromDocument(TRUE);
    doc->UpdateAllViewsEx(plan->GetTopPane(), kHintStructure, nullptr);
}

} // namespace

CPlanObjTool* CPlanObjTool::s_pCurrent = nullptr;

// ---- helpers ---------------------------------------------------------------------------------

CVector3 GetShapeProportions(const CShapeDescription* pShape)
{
    if (pShape == nullptr)
        return {4, 4, 4};
    const CVector3& s = pShape->m_defaultScale;
    // One bad component rejects the whole scale: (2, 0, 3) gives (4, 4, 4), not (2, 4, 3), because
    // mixing a default with real values would distort the shape.
    if (!IsPositiveFinite(s.x) || !IsPositiveFinite(s.y) || !IsPositiveFinite(s.z))
        return {4, 4, 4};
    return s;
}

// Gives the frame in which the node's contents are expressed, in world terms. The root and a null
// node count as the world itself, a positioned node adds its own transform to that of its parents,
// and any other node simply lives in its parents' frame.
CFrame GetNodeWorldFrame(const CSceneNode* pNode)
{
    if (pNode == nullptr || pNode->GetType() == kNodeRoot)
        return kIdentityFrame;
    if (IsPositionedNode(pNode))
        return ComposeFrames(static_cast<const CPositNode*>(pNode)->GetTransform(), GetParentTransform(pNode));
    return GetParentTransform(pNode);
}

// The shape chosen in the gallery wins. Without a document or a choice the cube stands in, so a
// new tool has a shape to show.
CShapeDescription* GetCurrentShape(CKvaDoc* pDoc)
{
    CShapeDescription* shape = pDoc != nullptr ? pDoc->GetGalleryShape() : nullptr;
    return shape != nullptr ? shape : CShapeDescription::GetCube();
}

// ---- construction ----------------------------------------------------------------------------

CPlanObjTool::CPlanObjTool(CPlan* pPlan, CFrame placement, CVector3 size, CShapeDescription* pShape)
    : m_pShape(pShape)
{
    m_placement = placement;
    m_size = size;
    // Only one tool is current at a time. The old one has to go before s_pCurrent is overwritten,
    // since its destructor clears the pointer only while it still names that tool.
    if (s_pCurrent != nullptr && s_pCurrent != this)
        CPlanObjList::RemoveAndDelete(s_pCurrent, pPlan, TRUE);
    s_pCurrent = this;
    // The placement passed in has its origin at the wanted centre of the shape, while
    // m_placement.O is where the mesh's local zero goes. For a mesh running from 0 to 1 with size
    // 4, c is (2, 2, 2), so with world axes an origin of 10 on each axis becomes 8 and the middle
    // of the shape lands on 10. The shape and size must be set before this, because GetMeshCenter
    // reads both.
    CVector3 c{0, 0, 0};
    GetMeshCenter(&c);
    m_centre = c;
    m_placement.O = m_placement.O - ApplyAxes(m_placement, c);
    m_pendingPlacement = m_placement;
    m_pendingSize = m_size;
    BuildOutline(pPlan, FALSE);
    // Stored before the hint goes out, so that a view reacting to the hint finds the new placement
    // in the document.
    StorePlacement(pPlan);
    SendHint(pPlan, pPlan != nullptr ? pPlan->GetTopPane() : nullptr, kShapeToolCreated);
}

CPlanObjTool::~CPlanObjTool()
{
    // The test keeps the late deletion of an older tool from wiping out the pointer to its
    // successor.
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
}

// Replaces whatever tool and manipulator are there with a new pair. The caller hands over one
// reference to pShape, which is released on the failure path as well as on success, so the caller
// must not release it again. A null pShape asks for the gallery's shape or the cube.
CPlanObjTool* CreateShapeTool(CPlan* pPlan, CFrame placement, CVector3 size, CShapeDescription* pShape)
{
    if (pPlan == nullptr || pPlan->m_pDoc == nullptr) {
        if (pShape != nullptr)
            pShape->Release();
        return nullptr;
    }
    if (CPlanObj* tool = pPlan->m_root.FindFirstOfKind(kPlanTool))
        tool->Detach(pPlan, TRUE);
    // Catches a current tool that the search under this plan's root did not find. After an
    // ordinary removal above, the destructor has already cleared the pointer.
    if (CPlanObjTool::s_pCurrent != nullptr)
        CPlanObjTool::s_pCurrent->Detach(pPlan, TRUE);
    if (CPlanObj* manip = pPlan->m_root.FindFirstOfKind(kPlanManip))
        manip->Detach(pPlan, TRUE);
    CKvaDoc* doc = pPlan->m_pDoc;
    if (pShape != nullptr) {
        // The document gets the shape before the caller's reference is released. In the other
        // order the release could drop the last reference while the shape is still needed.
        doc->SetToolShape(pShape);
        pShape->Release();
    } else {
        doc->SetToolShape(GetCurrentShape(doc));
    }
    auto* tool = new CPlanObjTool(pPlan, placement, size, doc->GetToolShape());
    // The manipulator takes the placement as given, with the origin at the centre of the shape,
    // whereas the tool has moved its own origin by the mesh centre. FinishApplication relies on
    // this when it reads the manipulator's origin as the centre.
    auto* manip = new CPlanObjManip(placement, size, tool);
    tool->Attach(pPlan);
    manip->Attach(pPlan);
    // The tool's own hint comes from the top pane, which the plan does not hear: the mode is set
    // here, so that positioned objects stop answering hits beside the tool.
    pPlan->m_nMode = kPlanModeBuild;
    return tool;
}

// ---- the document ----------------------------------------------------------------------------

void CPlanObjTool::StorePlacement(CPlan* pPlan) const
{
    if (pPlan == nullptr || pPlan->m_pDoc == nullptr)
        return;
    // The size is folded into a copy of the frame: a unit X axis with a size x of 4 is stored as
    // an axis of length 4. The tool's own frame keeps its axes unscaled and its size apart.
    CFrame placement = m_placement;
    placement.X = placement.X * m_size.x;
    placement.Y = placement.Y * m_size.y;
    placement.Z = placement.Z * m_size.z;
    pPlan->m_pDoc->GetToolPlacement() = placement;
}

void CPlanObjTool::SendHint(CPlan* pPlan, CView* pSender, int nCode) const
{
    if (pPlan == nullptr || pPlan->m_pDoc == nullptr)
        return;
    // The record lives on the stack for the length of the call, so a view may read it while
    // handling the hint but must not keep the pointer.
    ShapeToolHintRecord record;
    record.nCode = nCode;
    pPlan->m_pDoc->UpdateAllViewsEx(pSender, kHintShapeTool, &record);
}

// The order matters: the manipulator, which was built around this tool, goes first, then the views
// are told, then the shape is given up, and the tool itself is removed last.
void CPlanObjTool::Detach(CPlan* pPlan, BOOL bRedraw)
{
    if (m_pManip != nullptr)
        m_pManip->Detach(pPlan, TRUE);
    SendHint(pPlan, pPlan != nullptr ? pPlan->GetTopPane() : nullptr, kShapeToolRemoved);
    // The document's tool shape is cleared only while it is still this tool's, so a shape set
    // there since then for another purpose survives.
    if (pPlan != nullptr && pPlan->m_pDoc != nullptr && pPlan->m_pDoc->GetToolShape() == m_pShape
        && m_pShape != nullptr)
        pPlan->m_pDoc->SetToolShape(nullptr);
    m_pShape = nullptr;
    // This deletes the tool, so nothing after it may touch a member, and callers must treat their
    // pointer as dead.
    CPlanObjList::RemoveAndDelete(this, pPlan, bRedraw);
}

// Swaps the shape under an existing tool while its size and placement stay. A null shape is
// ignored and the old one kept.
void CPlanObjTool::ChangeShape(CPlan* pPlan, CShapeDescription* pShape)
{
    if (pShape == nullptr)
        return;
    // Redraw is called once before the change and again after it, because the old and the new
    // outline may cover different areas of the plan. The other methods that alter the tool follow
    // the same pattern.
    Redraw(pPlan, TRUE);
    m_pShape = pShape;
    BuildOutline(pPlan, FALSE);
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    Redraw(pPlan, TRUE);
    if (m_pManip != nullptr)
        m_pManip->Redraw(pPlan, TRUE);
}

// ---- the mesh --------------------------------------------------------------------------------

CVector3* CPlanObjTool::GetMeshCenter(CVector3* pOut) const
{
    // The result is the middle of the bounding box of the scaled vertices, in the tool's own axes,
    // not their average. Only vertices that a face uses count. The inverted infinite box means
    // that a mesh without usable faces, or no shape, fails the test lo.x <= hi.x and yields zero.
    constexpr double inf = std::numeric_limits<double>::infinity();
    CVector3 lo{inf, inf, inf};
    CVector3 hi{-inf, -inf, -inf};
    if (m_pShape != nullptr)
        for (const CShapePart& part : m_pShape->m_parts) {
            const size_t vertices = part.m_vertices.size();
            for (const CShapeFace& face : part.m_faces) {
                // A face whose index range is empty or runs past the pool is passed over before
                // GetFaceIndices is asked for it. BuildOutline applies the same test, so the
                // centre and the outline rest on the same faces.
                if (face.m_indexCount <= 0
                    || static_cast<size_t>(face.m_firstIndex) + face.m_indexCount > part.m_indexPool.size())
                    continue;
                for (uint16_t i : part.GetFaceIndices(face)) {
                    if (i >= vertices)
                        continue;
                    const CVector3 v = Scaled(part.m_vertices[i], m_size);
                    lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
                    hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
                }
            }
        }
    *pOut = lo.x <= hi.x ? CVector3{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2} : CVector3{0, 0, 0};
    return pOut;
}

// Fills the two line lists for the plan's panes from either the committed or the pending state:
// the top outline takes x and z, the side outline x and y. With no shape or no plan both lists are
// left empty.
void CPlanObjTool::BuildOutline(CPlan* pPlan, BOOL bPending)
{
    const CFrame& f = bPending ? m_pendingPlacement : m_placement;
    const CVector3& size = bPending ? m_pendingSize : m_size;
    m_topOutline.clear();
    m_sideOutline.clear();
    if (m_pShape == nullptr || pPlan == nullptr)
        return;
    const CFrame& r = pPlan->m_geometry.m_orientation;
    // The whole map from local vertex to plan coordinates: scale, the tool's frame, then the
    // inverse of the plan's orientation.
    const CFrame sized(f.O, f.X * size.x, f.Y * size.y, f.Z * size.z);
    const CFrame toPlan = RelativeFrame(sized, r);
    for (const CShapePart& part : m_pShape->m_parts) {
        const size_t vertices = part.m_vertices.size();
        for (int k = part.GetFaceCount() - 1; k >= 0; --k) {
            const CShapeFace& face = part.m_faces[k];
            if (face.m_indexCount <= 0
                || static_cast<size_t>(face.m_firstIndex) + face.m_indexCount > part.m_indexPool.size())
                continue;
            const std::span<const uint16_t> loop = part.GetFaceIndices(face);
            const int n = static_cast<int>(loop.size());
            // Each corner is joined to the one before it, and corner 0 to the last, which closes
            // the loop: four corners give 3-2, 2-1, 1-0 and 0-3. An edge shared by two faces is
            // stored once for each of them.
            for (int i = n - 1; i >= 0; --i) {
                const uint16_t a = loop[i];
                const uint16_t b = loop[i == 0 ? n - 1 : i - 1];
                if (a >= vertices || b >= vertices)
                    continue;
                CVector3 p = TransformPoint(part.m_vertices[a], toPlan);
                CVector3 q = TransformPoint(part.m_vertices[b], toPlan);
                // Every stored segment runs from the smaller x to the larger.
                if (q.x < p.x)
                    std::swap(p, q);
                // An edge seen end on shrinks to a point and is left out of that view only. From
                // (1, 0, 2) to (1, 3, 2) both x and z agree, so the top outline skips it, while
                // the y difference of 3 keeps it in the side outline.
                if (!(std::abs(p.x - q.x) <= kSegmentThreshold && std::abs(p.z - q.z) <= kSegmentThreshold))
                    m_topOutline.push_back({p.x, p.z, q.x, q.z});
                if (!(std::abs(p.x - q.x) <= kSegmentThreshold && std::abs(p.y - q.y) <= kSegmentThreshold))
                    m_sideOutline.push_back({p.x, p.y, q.x, q.y});
            }
        }
    }
}

// ---- drags -----------------------------------------------------------------------------------

BOOL CPlanObjTool::SetPlacement(CPlan* pPlan, CFrame placement, CVector3 size)
{
    m_pendingSize = size;
    m_pendingPlacement = placement;
    // Only the axes of the given frame are used. The origin stays where the tool is now, whatever
    // the caller passed.
    m_pendingPlacement.O = m_placement.O;
    RefreshStep(pPlan);
    return TRUE;
}

void CPlanObjTool::ComputeRotation(CPlan* pPlan, CVector3 centre, CVector3 axis, double angle)
{
    // Both pending values are set afresh from the current state, so nothing left from an earlier
    // step leaks into this one. The turn then changes the frame alone.
    m_pendingSize = m_size;
    m_pendingPlacement = m_placement;
    OrbitFrame(m_pendingPlacement, centre, axis, angle);
    RefreshStep(pPlan);
}

void CPlanObjTool::ScaleAboutCentre(CPlan* pPlan, CVector3 dir, double factor)
{
    if (!std::isfinite(factor))
        return;
    m_pendingPlacement = m_placement;
    m_pendingSize = m_size;
    // The dot product picks the size along the dragged direction. With dir (1, 0, 0), size (4, 2,
    // 2) and factor 1.5, k is 2 and the size becomes (6, 2, 2).
    const double k = (factor - 1) * Dot(dir, m_size);
    const CVector3 g = dir * k;
    m_pendingSize = m_pendingSize + g;
    // Moving the origin back by half the growth, here 1 along X, holds the middle of a mesh that
    // runs from 0 to 1: it was 2 from the old origin and is 3 from the new one, the same point.
    m_pendingPlacement.O = m_pendingPlacement.O - ApplyAxes(m_placement, g) / 2;
    RefreshStep(pPlan);
}

void CPlanObjTool::ScaleFromSide(CPlan* pPlan, CVector3 dir, double factor, CVector3 shift, BOOL bMove)
{
    if (!std::isfinite(factor))
        return;
    m_pendingPlacement = m_placement;
    m_pendingSize = m_size;
    // Without the move the origin side stays put and the far side travels. With it the origin
    // travels by twice the shift, which is taken in world coordinates. A size of 4 scaled by 1.5
    // grows by 2, so a shift of -1 along a world-aligned X axis holds the far side of a 0 to 1
    // mesh instead.
    if (bMove)
        m_pendingPlacement.O = m_pendingPlacement.O + shift * 2;
    const double k = (factor - 1) * Dot(dir, m_size);
    m_pendingSize = m_pendingSize + dir * k;
    RefreshStep(pPlan);
}

void CPlanObjTool::NotifyStep(CPlan* pPlan, CVector3, CVector3, CVector3)
{
    StorePlacement(pPlan);
    // Stays at -1 when the dragged part belongs to neither group, or when there is neither a ruler
    // drag nor a manipulator. The placement is then stored but no hint is sent.
    int code = -1;
    if (m_bFromRuler) {
        // The ruler's parts: the bar moves (2, with Ctrl 3), the ends resize (4 to 7).
        if (m_nHitPart == 2 || m_nHitPart == 3)
            code = kShapeToolMoved;
        else if (m_nHitPart >= 4 && m_nHitPart <= 7)
            code = kShapeToolResized;
    } else if (m_pManip != nullptr) {
        // The comparisons depend on the order of the manipulator's part codes: the rods form one
        // run, and everything from the skew part to the last free symmetric jack another. A new
        // part has to be numbered inside the run it belongs to.
        const int part = m_pManip->m_nHitPart;
        if (part == kManipMovePoint || part == kManipFreeMove || (part >= kManipFirstRod && part <= kManipLastFreeRod))
            code = kShapeToolMoved;
        else if (part >= kManipSkew && part <= kManipLastFreeSymmetricJack)
            code = kShapeToolResized;
    }
    if (code >= 0)
        SendHint(pPlan, pPlan != nullptr ? pPlan->GetTopPane() : nullptr, code);
}

void CPlanObjTool::CancelDrag(CPlan* pPlan)
{
    // Kept in a local because the flag is cleared below, while the manipulator is put back only at
    // the end.
    const bool fromRuler = m_bFromRuler != FALSE;
    Redraw(pPlan, TRUE);
    m_bDragStarted = FALSE;
    m_bDragging = FALSE;
    m_bFromRuler = FALSE;
    m_placement = m_savedPlacement;
    m_size = m_savedSize;
    m_hitOffset = CVector3{0, 0, 0};
    // A part left from a cancelled ruler drag would steer the next drag of the handles.
    m_nHitPart = 0;
    BuildOutline(pPlan, FALSE);
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    PointMasksAtImages();
    m_bSmallOnScreen = IsSmallOnScreen(pPlan);
    Redraw(pPlan, TRUE);
    // A ruler drag acts on the tool, so its manipulator is returned here to its own saved
    // placement and size. After a drag of the handles this method leaves the manipulator alone.
    if (fromRuler && m_pManip != nullptr) {
        m_pManip->Redraw(pPlan, TRUE);
        m_pManip->m_placement = m_pManip->m_savedPlacement;
        m_pManip->m_size = m_pManip->m_savedSize;
        CWaitCursor wait;
        m_pManip->GetExtents(pPlan, &m_pManip->m_extents, kAllKinds, TRUE);
        m_pManip->Redraw(pPlan, TRUE);
    }
}

// ---- Align, Enlarge, Reduce ------------------------------------------------------------------

void CPlanObjTool::Align(CPlan* pPlan)
{
    if (pPlan == nullptr)
        return;
    Redraw(pPlan, TRUE);
    const CFrame& r = pPlan->m_geometry.m_orientation;
    CVector3 c{0, 0, 0};
    GetMeshCenter(&c);
    // A full copy is needed, since the axes are overwritten before the new origin is worked out
    // from the old ones.
    const CFrame old = m_placement;
    m_placement.X = Normalize(r.X);
    m_placement.Y = Normalize(r.Y);
    m_placement.Z = Normalize(r.Z);
    // Keeps the mesh centre at the same world point while the axes change. If c is (2, 1, 1) and
    // the old X and Y axes were (0, 1, 0) and (-1, 0, 0), c stood at O + (-1, 2, 1). With world
    // axes it would stand at O + (2, 1, 1), so the origin moves by (-3, 1, 0).
    m_placement.O = old.O + ApplyAxes(old, c) - ApplyAxes(m_placement, c);
    m_centre = c;
    BuildOutline(pPlan, FALSE);
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    Redraw(pPlan, TRUE);
    StorePlacement(pPlan);
    // No sender: the plan's own panes hear it too.
    SendHint(pPlan, nullptr, kShapeToolMoved);
}

BOOL CPlanObjTool::ScaleUniform(CPlan* pPlan, double factor, BOOL)
{
    if (!IsPositiveFinite(factor))
        return FALSE;
    // The change is made on the tool itself and then judged, because the limits are tested on the
    // extents of the scaled shape. These copies restore the exact old values, which scaling back
    // by the inverse factor might miss by rounding.
    const CVector3 keptSize = m_size;
    const CVector3 keptOrigin = m_placement.O;
    const CVector3 d = m_size * (factor - 1);
    m_size = m_size + d;
    m_placement.O = m_placement.O - ApplyAxes(m_placement, d) / 2;
    BuildOutline(pPlan, FALSE);
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    // A step that leaves the limits or makes x or y too small is refused: a width of 0.011 reduced
    // to about 0.0092 falls below the minimum of 0.01, and the caller gets FALSE with the old size
    // in place.
    if (IsInsideLimits(m_extents) && m_size.x >= kMinimumToolSize && m_size.y >= kMinimumToolSize)
        return TRUE;
    m_size = keptSize;
    m_placement.O = keptOrigin;
    BuildOutline(pPlan, FALSE);
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    return FALSE;
}

BOOL CPlanObjTool::ScaleWithManipulator(CPlan* pPlan, double factor)
{
    if (pPlan == nullptr)
        return FALSE;
    if (m_pManip != nullptr)
        m_pManip->Redraw(pPlan, TRUE);
    Redraw(pPlan, TRUE);
    if (!ScaleUniform(pPlan, factor, TRUE))
        return FALSE;
    // The tool's extents after scaling are in plan coordinates. Their middle is carried through
    // the plan's orientation to give the manipulator its world origin, and its size grows by the
    // same factor as the tool's.
    CBox3 b = kEmptyBox;
    GetExtents(pPlan, &b, kAllKinds, TRUE);
    if (m_pManip != nullptr) {
        const CVector3 middle{(b.minX + b.maxX) / 2, (b.minY + b.maxY) / 2, (b.minZ + b.maxZ) / 2};
        m_pManip->m_placement.O = TransformPoint(middle, pPlan->m_geometry.m_orientation);
        m_pManip->m_size = m_pManip->m_size * factor;
        {
            CWaitCursor wait;
            m_pManip->GetExtents(pPlan, &m_pManip->m_extents, kAllKinds, TRUE);
        }
        m_pManip->Redraw(pPlan, TRUE);
    }
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    Redraw(pPlan, TRUE);
    StorePlacement(pPlan);
    SendHint(pPlan, pPlan->GetTopPane(), kShapeToolResized);
    return TRUE;
}

// ---- the Tool menu ---------------------------------------------------------------------------

UINT CPlanObjTool::GetMenuId(int, CPlanView*)
{
    return kToolMenu;
}

void CPlanObjTool::GetName(int, std::string& text)
{
    const std::string name = m_pShape != nullptr ? m_pShape->m_name : std::string();
    QString format = LoadString(IDS_PLAN_SHAPE_NAME);
    // The name is put in by replacement rather than by printf formatting, so a percent sign in a
    // shape's name stays as it is.
    format.replace(QStringLiteral("%s"), QString::fromStdString(name));
    text = FitObjectName(format.toStdString());
}

UINT CPlanObjTool::GetCursorId(int)
{
    return kToolCursor;
}

UINT CPlanObjTool::GetHelpId(int)
{
    return kHelpPlanTool;
}

void CPlanObjTool::OnUpdateCommand(CPlanView*, CCmdUI* pCmdUI, CPoint2D)
{
    // Treats the Tool menu's identifiers as one unbroken range from Align to Properties. An
    // identifier placed between them would be enabled too.
    if (pCmdUI->m_nID >= ID_PLAN_TOOL_ALIGN && pCmdUI->m_nID <= ID_PLAN_TOOL_PROPERTIES)
        pCmdUI->Enable(TRUE);
}

void CPlanObjTool::OnCommand(CPlanView* pPane, UINT nID, CPoint2D)
{
    CPlan* plan = pPane != nullptr ? pPane->GetPlan() : nullptr;
    if (plan == nullptr)
        return;
    switch (nID) {
    case ID_PLAN_TOOL_ALIGN:
        // Alignment is started through the manipulator, so a tool without one does nothing here.
        if (m_pManip != nullptr)
            m_pManip->AlignToPlan(pPane);
        break;
    case ID_PLAN_TOOL_ENLARGE:
        ScaleWithManipulator(plan, kEnlargeFactor);
        break;
    case ID_PLAN_TOOL_REDUCE:
        ScaleWithManipulator(plan, kReduceFactor);
        break;
    case ID_PLAN_TOOL_PROPERTIES: {
        if (m_pShape == nullptr)
            break;
        int faces = 0;
        int64_t indices = 0;
        int textures = 0;
        for (const CShapePart& part : m_pShape->m_parts) {
            faces += part.GetFaceCount();
            // This sums corners over the faces, so a vertex used by three faces counts three
            // times: a cube of six four-cornered faces shows 24, not 8. The texture count likewise
            // goes by parts, and two parts with the same texture count as two.
            indices += part.CountFaceIndices();
            if (!part.m_texture.empty())
                ++textures;
        }
        // The cells are laid out row by row, a label followed by its value. The 5 rows and 2
        // columns given to the dialog below must match these ten entries.
        const std::array<QString, 10> cells = {
            LoadString(IDS_REPORT_NAME),     QString::fromStdString(m_pShape->m_name),
            LoadString(IDS_REPORT_SHAPES),   QString::number(m_pShape->GetPartCount()),
            LoadString(IDS_REPORT_FACES),    QString::number(faces),
            LoadString(IDS_REPORT_VERTEXES), QString::number(indices),
            LoadString(IDS_REPORT_TEXTURES), QString::number(textures),
        };
        const std::array<QString, 2> headings = {LoadString(IDS_REPORT_CATEGORY), LoadString(IDS_REPORT_VALUE)};
        const std::array<double, 2> widths = {0.4, 0.6};
        CReportListDialog dialog(pPane, IDD_SHAPE_PROPERTIES, 5, 2, widths, cells, headings,
                                 PaletteColour(QPalette::Base), PaletteColour(QPalette::Text),
                                 PaletteColour(QPalette::Base));
        dialog.DoModal();
        break;
    }
    default:
        break;
    }
}

// ---- applying the tool -----------------------------------------------------------------------

BOOL CPlanObjTool::Apply(CSceneNode* pNode, CSceneNode* pCollector, int nMode, BOOL bUseTexture,
                         const char* pTextureName)
{
    // A node that holds no faces and no children (a camera) cannot take the shape: the solid
    // operation would find nothing to change and a cut or copy would empty the clipboard.
    if (pNode == nullptr || m_pShape == nullptr || !(pNode->IsGroup() || pNode->GetType() == kNodeFaceset))
        return FALSE;
    ShapeApplyOptions options = ToolOptions(bUseTexture, pTextureName);
    // The collector is what sets a cut or copy apart from a plain application; everything else in
    // the call is the same for both.
    if (pCollector != nullptr) {
        options.flags |= ShapeApplyOptions::kCollect;
        options.collector = pCollector;
    }
    // Expresses the tool's frame in the node's own coordinates. The size travels separately, as
    // m_size, and is not part of this frame.
    const CFrame relative = RelativeFrame(m_placement, GetNodeWorldFrame(pNode));
    // Lock order: the node's own lock, then ShapeOpLock inside the solid operation.
    std::lock_guard lock(pNode->GetLock());
    return m_pShape->ApplyToNode(pNode, m_size, relative, options, nMode) != 0 ? TRUE : FALSE;
}

BOOL CPlanObjTool::ApplyToNode(CSceneNode* pNode, int nMode, BOOL bUseTexture, const char* pTextureName)
{
    return Apply(pNode, nullptr, nMode, bUseTexture, pTextureName);
}

BOOL CPlanObjTool::CutFromNode(CSceneNode* pNode, CSceneNode* pCollector, int nMode, BOOL bUseTexture,
                               const char* pTextureName)
{
    // Refused here because Apply would take a null collector to mean a plain application and work
    // on the node without gathering anything.
    if (pCollector == nullptr)
        return FALSE;
    return Apply(pNode, pCollector, nMode, bUseTexture, pTextureName);
}

void ApplyShape(CPlan* pPlan, int nMode)
{
    CPlanObjTool* tool = CPlanObjTool::s_pCurrent;
    if (pPlan == nullptr || tool == nullptr || pPlan->m_pDoc == nullptr)
        return;
    CKvaDoc* doc = pPlan->m_pDoc;
    CSceneNode* node = doc->GetCurrentNode();
    if (node == nullptr)
        return;
    CUndoManager* undo = GetCurrentUndoManager();
    // The undo state is noted beforehand to tell a real change from an operation that succeeded
    // without altering anything. Without an undo manager that test is skipped and success alone
    // decides.
    const uint32_t before = undo != nullptr ? undo->GetState() : 0;
    const std::string texture = ToolTexture(doc);
    BOOL ok = FALSE;
    {
        // The inner block ends the wait cursor before a message box can open. The texture string
        // is declared outside it and outlives the pointer passed to the call.
        CWaitCursor wait;
        ok = tool->ApplyToNode(node, nMode, CKvaDoc::s_nTextureMode ? TRUE : FALSE, texture.c_str());
    }
    if (!ok) {
        AfxMessageBox(IDS_SHAPE_FAILED, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Here, as after a failure, the method returns before FinishApplication, so the tool stays on
    // the plan and can be moved and applied again.
    if (undo != nullptr && undo->GetState() == before) {
        AfxMessageBox(IDS_SHAPE_NOTHING_RESULTED, MB_OK | MB_ICONINFORMATION);
        return;
    }
    FinishApplication(pPlan, tool);
}

void CutCopyWithShape(CPlan* pPlan, BOOL bCut)
{
    CPlanObjTool* tool = CPlanObjTool::s_pCurrent;
    if (pPlan == nullptr || tool == nullptr || pPlan->m_pDoc == nullptr)
        return;
    CKvaDoc* doc = pPlan->m_pDoc;
    CSceneNode* node = doc->GetCurrentNode();
    if (node == nullptr)
        return;
    // The collector is built aside: the clipboard changes only when the cut or copy worked.
    auto collector = std::make_unique<CPositNode>();
    // The collector is given the node's world frame, so both share one coordinate system and what
    // is gathered needs no conversion between them.
    const CFrame frame = GetNodeWorldFrame(node);
    collector->SetFrame(frame);
    collector->SetSavedFrame(frame);
    const std::string texture = ToolTexture(doc);
    BOOL ok = FALSE;
    {
        CWaitCursor wait;
        ok = tool->CutFromNode(node, collector.get(), bCut ? 1 : 0, CKvaDoc::s_nTextureMode ? TRUE : FALSE,
                               texture.c_str());
    }
    // On this path the unique_ptr destroys the collector on return, and the tool is kept.
    if (!ok) {
        AfxMessageBox(IDS_SHAPE_FAILED, MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Ownership passes to the document here, so the collector pointer is empty afterwards and must
    // not be used.
    doc->SetClipboardObject(std::move(collector));
    FinishApplication(pPlan, tool);
}
