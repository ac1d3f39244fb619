/*
 * Draws, hit-tests and measures the plan outlines of scene nodes, in the plan panes and on the
 * height ruler. A projection of the scene node fills a top and a side outline, and drawing, hits
 * and extents read those outlines, not the node. The extents in turn place the drag masks and the
 * ruler bar, so they must be measured again after an outline changes. Highlight states flow from
 * the current object down its children and decide the pen colour and who appears on the ruler.
 */
#include "plan/PlanObjPosit.h"

#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "plan/Plan.h"
#include "plan/PlanObjCamera.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanProjector.h"
#include "plan/PlanRulerView.h"
#include "plan/PlanView.h"
#include "platform/DC.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <cmath>
#include <memory>

// Point counts shared by outline draws of up to kSharedCountTable segments. It starts zeroed, so
// FillPlanCountTable has to run before the first DrawOutline.
DWORD g_planCountTable[kSharedCountTable];

void FillPlanCountTable()
{
    // An outline is a set of separate segments, so each polyline handed to PolyPolyline has
    // exactly two points.
    for (DWORD& count : g_planCountTable)
        count = 2;
}

namespace {

constexpr UINT kPositMenu = 168;
constexpr UINT kPositCursor = 200;
// The hit tolerance in pixels, and the ruler's handle length in pixels.
constexpr int kHitPixels = 5;
// Drawing, hit testing and the tool rectangles on the ruler all use this length; the hit test
// converts it to a height.
constexpr int kHandlePixels = 8;
constexpr int kRulerLineLeft = 34;
// Names longer than the text buffer are cut to this many characters and "...".

constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kDarkRed = RGB(128, 0, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kDarkGrey = RGB(64, 64, 64);
constexpr COLORREF kLightGrey = RGB(216, 216, 216);
constexpr COLORREF kToolHandle = RGB(192, 192, 192);

const std::vector<PlanSegment>& OutlineOf(const CPlanObjPosit& object, const CPlanView* pane)
{
    // Any pane other than the top one gets the side outline.
    return pane->m_nPane == kTopPane ? object.m_topOutline : object.m_sideOutline;
}

CPlan* PlanOf(CPlanRulerView* ruler)
{
    return ruler != nullptr ? ruler->GetPlan() : nullptr;
}

} // namespace

// Splits the vector from the segment's start to the point into a part along the segment and a rest
// across it. The accepted area is a rectangle reaching t past both ends. For a segment from (0,0)
// to (10,0) and t = 1, the point (10.5, 0.5) has along = 10.5 and a rest of 0.5, so it is near;
// (11.5, 0) fails the first test.
bool IsNearSegment(const PlanSegment& s, CPoint2D point, double t)
{
    const double ddx = s.x2 - s.x1;
    const double ddy = s.y2 - s.y1;
    const double length = std::sqrt(ddx * ddx + ddy * ddy);
    // A segment of zero length keeps the direction (0,0) instead of dividing by zero. Then along
    // is 0 and the test becomes the plain distance to that point.
    const double ex = length > 0 ? ddx / length : ddx;
    const double ey = length > 0 ? ddy / length : ddy;
    const double wx = point.x - s.x1;
    const double wy = point.y - s.y1;
    const double along = ex * wx + ey * wy;
    if (along < -t || along > length + t)
        return false;
    const double px = wx - along * ex;
    const double py = wy - along * ey;
    return std::sqrt(px * px + py * py) <= t;
}

CPlanObjPosit::CPlanObjPosit()
{
    PointMasksAtImages();
}

CPlanObjPosit::CPlanObjPosit(CFrame placement, CVector3 size, CSceneNode* pNode, CPlanObjPosit* pOwner, int nUpToDate)
    : CPlanObjNode(placement, size, pNode, pOwner, nUpToDate)
{
    PointMasksAtImages();
}

CPlanObjPosit::~CPlanObjPosit()
{
    // A manipulator that outlives its target never acts on it.
    if (m_pManip != nullptr && m_pManip->m_pTarget == this)
        m_pManip->ClearTarget();
}

// The masks are reached through pointers so that SwapMasks can exchange them without copying
// images. The pointers aim into this object's own array, hence both constructors set them.
void CPlanObjPosit::PointMasksAtImages()
{
    for (int i = 0; i < 4; ++i)
        m_pMasks[i] = &m_maskImages[i];
}

// ---- drawing ---------------------------------------------------------------------------------

void CPlanObjPosit::SelectOutlinePen(CDC* pDC, CPlanView* pPane) const
{
    if (GetType() == kPlanTool) {
        pDC->SelectPen(RgbToColorRef(pPane->palette().color(QPalette::Button).rgb()));
        return;
    }
    const bool printing = pDC->IsPrinting() != FALSE;
    switch (m_nHighlight) {
    case kHighlightCurrent:
        // Black replaces the highlight colour on paper, so the current object is marked by a pen
        // three wide instead.
        printing ? pDC->SelectPen(kBlack, 3) : pDC->SelectPen(kRed);
        break;
    case kHighlightInside:
    case kHighlightDeeper:
        pDC->SelectPen(printing ? kBlack : kMagenta);
        break;
    default:
        pDC->SelectPen(printing ? kDarkGrey : kBlue);
        break;
    }
}

void CPlanObjPosit::DrawOutline(CDC* pDC, CPlanView* pPane, int dx, int dy) const
{
    const std::vector<PlanSegment>& outline = OutlineOf(*this, pPane);
    if (outline.empty())
        return;
    const int n = static_cast<int>(outline.size());
    // Two client points per segment, in the same order as the outline.
    std::vector<POINT> points(outline.size() * 2);
    pPane->SegmentsToClient(outline.data(), n, dx, dy, points.data());
    if (n <= kSharedCountTable) {
        pDC->PolyPolyline(points.data(), g_planCountTable, n);
    } else {
        // An outline too long for the shared table gets its own counts; reading past the table's
        // end would give PolyPolyline garbage.
        const std::vector<DWORD> counts(outline.size(), 2);
        pDC->PolyPolyline(points.data(), counts.data(), n);
    }
}

void CPlanObjPosit::Draw(CDC* pDC, CPlanView* pPane)
{
    if (pDC->IsPrinting() && GetType() != kPlanPosit)
        return;
    // While a small object is dragged, one bitmap stands for it and its descendants, since
    // BuildMask draws the whole outline tree. Objects that are neither the tool nor the current
    // one therefore draw nothing here.
    if (m_bDragStarted && m_bSmallOnScreen) {
        if (GetType() != kPlanTool && m_nHighlight != kHighlightCurrent)
            return;
        const QImage* mask = m_pMasks[pPane->m_nPane == kTopPane ? 0 : 2];
        // A null mask, as left by RefreshTree or by a box too large, falls through to the normal
        // outline.
        if (mask != nullptr && !mask->isNull()) {
            const CRect r = ExtentsToClient(pPane, m_extents);
            const POINT scroll = pPane->GetPictureScroll();
            // SRCINVERT leaves pixels under the mask's black ground alone and inverts those under
            // its white lines, so a second draw at the same place restores the picture.
            pDC->BitBlt(r.left + scroll.x, r.top + scroll.y, mask->width(), mask->height(), *mask, 0, 0, SRCINVERT);
            return;
        }
    }
    SelectOutlinePen(pDC, pPane);
    const POINT scroll = pPane->GetPictureScroll();
    DrawOutline(pDC, pPane, scroll.x, scroll.y);
    pDC->SelectPen(kBlack);
}

void CPlanObjPosit::DrawOutlineTree(CDC* pDC, CPlanView* pPane, int dx, int dy)
{
    // Uses whatever pen the caller selected for the whole tree, which lets BuildMask draw it all
    // in white. Cameras among the children are skipped.
    DrawOutline(pDC, pPane, dx, dy);
    for (CPlanObj* child : m_children.GetChildren())
        if (child->GetType() == kPlanPosit)
            static_cast<CPlanObjPosit*>(child)->DrawOutlineTree(pDC, pPane, dx, dy);
}

void CPlanObjPosit::BuildMask(CPlanView* pPane, BOOL bVariant)
{
    // Slots 0 and 1 belong to the top pane, 2 and 3 to the other; the odd one of each pair is the
    // variant, drawn for the drag box instead of the present extents.
    const int index = (pPane->m_nPane == kTopPane ? 0 : 2) + (bVariant ? 1 : 0);
    QImage* mask = m_pMasks[index];
    if (mask == nullptr)
        return;
    const CRect r = ExtentsToClient(pPane, bVariant ? m_dragBox : m_extents);
    // Both edges belong to the box, hence the 1: from 10 to 14 is 5 pixels. The 64-bit type keeps
    // the difference and the product w * h from overflowing when the view is zoomed far in.
    const int64_t w = static_cast<int64_t>(r.right) - r.left + 1;
    const int64_t h = static_cast<int64_t>(r.bottom) - r.top + 1;
    // No mask for a box too large for mask feedback: Draw then falls back to the outline.
    if (w <= 0 || h <= 0 || w * h > kSmallOnScreenArea) {
        *mask = QImage();
        return;
    }
    *mask = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB32);
    mask->fill(0xFF000000u);
    CDC dc(*mask);
    dc.SelectPen(RGB(255, 255, 255));
    // The shift moves the box's top left corner to pixel (0,0) of the image.
    DrawOutlineTree(&dc, pPane, -r.left, -r.top);
}

void CPlanObjPosit::SwapMasks()
{
    // Draw reads slots 0 and 2, so the exchange makes the variant masks the shown ones and keeps
    // the former ones for swapping back.
    std::swap(m_pMasks[0], m_pMasks[1]);
    std::swap(m_pMasks[2], m_pMasks[3]);
}

// ---- the height ruler ------------------------------------------------------------------------

BOOL CPlanObjPosit::IsUpright() const
{
    // The plan's root node never counts as upright; the tool skips this test.
    if (GetType() != kPlanTool) {
        const CSceneNode* node = GetNode();
        if (node != nullptr && IsPlanRoot(node))
            return FALSE;
    }
    const double l = Length(m_placement.Y);
    // Written as a negation so that a length that is not a number is refused along with zero,
    // before the division below.
    if (!(l > 0))
        return FALSE;
    // Compares directions, not scale: the limit of 0.01 allows a tilt of about 0.57 degrees. An
    // axis pointing straight down differs by 2 and is not upright.
    return Length(m_placement.Y / l - kUnitY) < 0.01 ? TRUE : FALSE;
}

// The tool's column starts where the object's ends, so both bars can stand side by side. As
// HitTestRuler excludes the edges, x = 50 hits neither.
void CPlanObjPosit::GetRulerColumns(int& x1, int& x2) const
{
    if (GetType() == kPlanTool) {
        x1 = 50;
        x2 = 60;
    } else {
        x1 = 40;
        x2 = 50;
    }
}

void CPlanObjPosit::DrawOnRuler(CDC* pDC, CPlanRulerView* pRuler)
{
    const bool tool = GetType() == kPlanTool;
    if (!tool && m_nHighlight != kHighlightCurrent)
        return;
    if (!IsPositiveBox(m_extents))
        return;
    // With this mode a second identical draw erases the first, so the colour, the extents and the
    // ruler's top must be the same in both. The previous mode is put back at the end.
    const int previous = pDC->SetROP2(R2_NOTXORPEN);
    pDC->SelectPen(tool ? RgbToColorRef(pRuler->palette().color(QPalette::Button).rgb()) : kRed);
    const int yTop = RulerY(pRuler->m_dTop, m_extents.maxY);
    const int yBottom = RulerY(pRuler->m_dTop, m_extents.minY);
    const bool upright = IsUpright() != FALSE;
    int x1 = 0;
    int x2 = 0;
    GetRulerColumns(x1, x2);
    pDC->MoveTo(kRulerLineLeft, yTop);
    pDC->LineTo(x1, yTop);
    pDC->SelectBrush(tool ? kLightGrey : kRed);
    // The bar gives up its ends to the handles, because overlapping fills would cancel out in this
    // drawing mode. With yTop 100 and yBottom 160 the bar runs from 108 to 152 and the handles
    // fill 100 to 108 and 152 to 160. Without handles it takes the full height.
    const int e = upright ? kHandlePixels : 0;
    pDC->Rectangle(x1, yTop + e, x2, yBottom - e);
    if (upright) {
        pDC->SelectBrush(tool ? kToolHandle : kDarkRed);
        pDC->Rectangle(x1, yTop, x2, yTop + kHandlePixels);
        pDC->Rectangle(x1, yBottom - kHandlePixels, x2, yBottom);
    }
    // Rectangle leaves out its bottom row, so the line one row higher meets the last row that is
    // filled.
    pDC->MoveTo(kRulerLineLeft, yBottom - 1);
    pDC->LineTo(x1, yBottom - 1);
    pDC->SetROP2(previous);
}

// Returns 2 for the bar, 4 for the upper handle, 6 for the lower one and 0 for a miss, the part
// numbers GetRulerToolRect takes. An object that is not upright has no handles and answers 2 over
// its full height.
int CPlanObjPosit::HitTestRuler(CPlanRulerView* pRuler, double height, int x)
{
    if (GetType() != kPlanTool && m_nHighlight != kHighlightCurrent)
        return 0;
    const bool upright = IsUpright() != FALSE;
    CBox3 box = kEmptyBox;
    GetExtents(PlanOf(pRuler), &box, kAllButCameras, TRUE);
    // The handle length as a height in plan units, since the press arrives as a height and not as
    // a pixel row.
    constexpr double m = static_cast<double>(kHandlePixels) / kRulerPixelsPerUnit;
    int x1 = 0;
    int x2 = 0;
    GetRulerColumns(x1, x2);
    if (!(x > x1 && x < x2 && height > box.minY && height < box.maxY))
        return 0;
    if (!upright || (height > box.minY + m && height < box.maxY - m))
        return 2;
    // In a box lower than two handles the zones overlap, and the lower handle wins because it is
    // tested first. A height exactly on a handle's inner border can match no test and ends at 0.
    if (height < box.minY + m)
        return 6;
    if (height > box.maxY - m)
        return 4;
    return 0;
}

CRect* CPlanObjPosit::GetRulerToolRect(CRect* pOut, int nPart, CPlanRulerView* pRuler)
{
    CBox3 box = kEmptyBox;
    GetExtents(PlanOf(pRuler), &box, kAllButCameras, TRUE);
    const int yTop = RulerY(pRuler->m_dTop, box.maxY);
    const int yBottom = RulerY(pRuler->m_dTop, box.minY);
    int x1 = 0;
    int x2 = 0;
    GetRulerColumns(x1, x2);
    switch (nPart) {
    case 2:
        *pOut = CRect(x1, yTop + kHandlePixels, x2, yBottom - kHandlePixels);
        break;
    case 4:
        *pOut = CRect(x1, yTop, x2, yTop + kHandlePixels);
        break;
    case 6:
        *pOut = CRect(x1, yBottom - kHandlePixels, x2, yBottom);
        break;
    default:
        *pOut = CRect(0, 0, 0, 0);
        break;
    }
    return pOut;
}

BOOL CPlanObjPosit::GetRulerPositionText(CPlanRulerView*, QString& text)
{
    text = QString::asprintf("%1.2f", (m_extents.maxY + m_extents.minY) / 2);
    return TRUE;
}

BOOL CPlanObjPosit::GetRulerSizeText(CPlanRulerView*, QString& text)
{
    // Without handles there is no height to change on the ruler, so no size is offered.
    if (!IsUpright())
        return FALSE;
    text = QString::asprintf("%1.2f", m_extents.maxY - m_extents.minY);
    return TRUE;
}

// ---- hits, extents, names --------------------------------------------------------------------

int CPlanObjPosit::HitTest(CPlanView* pPane, CPoint2D point, CVector3*)
{
    if (GetType() != kPlanPosit || pPane->GetPlan()->m_nMode != kPlanModeObject)
        return 0;
    if (m_nHighlight != kHighlightNone && m_nHighlight != kHighlightCurrent && m_nHighlight != kHighlightInside
        && m_nHighlight != kHighlightDeeper)
        return 0;
    // Converting the tolerance to plan length keeps the reach at the same number of pixels at any
    // zoom.
    const double t = pPane->PixelsToLength(kHitPixels);
    for (const PlanSegment& s : OutlineOf(*this, pPane))
        if (IsNearSegment(s, point, t))
            return 2;
    return 0;
}

void CPlanObjPosit::WidenByOutline(CBox3* pBox) const
{
    // The top outline holds plan z in its y fields. It supplies x and z, and the side outline
    // below supplies just the height.
    for (const PlanSegment& s : m_topOutline) {
        WidenRange(pBox->minX, pBox->maxX, s.x1);
        WidenRange(pBox->minX, pBox->maxX, s.x2);
        WidenRange(pBox->minZ, pBox->maxZ, s.y1);
        WidenRange(pBox->minZ, pBox->maxZ, s.y2);
    }
    for (const PlanSegment& s : m_sideOutline) {
        WidenRange(pBox->minY, pBox->maxY, s.y1);
        WidenRange(pBox->minY, pBox->maxY, s.y2);
    }
}

BOOL CPlanObjPosit::GetExtents(CPlan* pPlan, CBox3* pBox, int nKindMask, BOOL bReset)
{
    // The outermost call resets the box; the calls for children pass FALSE so that they widen the
    // same box instead of clearing it.
    if (bReset)
        *pBox = kEmptyBox;
    BOOL contributed = FALSE;
    if ((nKindMask & (kPlanPosit | kPlanTool)) != 0) {
        WidenByOutline(pBox);
        // Both outlines are needed for a full box: the top one alone leaves the height range
        // untouched, the side one alone leaves x and z. A contributing child can still make the
        // result TRUE.
        contributed = !m_topOutline.empty() && !m_sideOutline.empty();
    }
    if (GetType() == kPlanPosit)
        for (CPlanObj* child : m_children.GetChildren())
            if (child->GetExtents(pPlan, pBox, nKindMask, FALSE))
                contributed = TRUE;
    return contributed;
}

CRect* CPlanObjPosit::GetToolRect(CRect* pOut, int, CPlanView* pPane, CPoint2D point)
{
    const double t = pPane->PixelsToLength(kHitPixels);
    const POINT a = pPane->PlanToClient(point.x - t, point.y + t);
    const POINT b = pPane->PlanToClient(point.x + t, point.y - t);
    *pOut = CRect(a.x, a.y, b.x, b.y);
    return pOut;
}

UINT CPlanObjPosit::GetMenuId(int, CPlanView*)
{
    return kPositMenu;
}

void CPlanObjPosit::GetName(int, std::string& text)
{
    // Cleared first, so an object without a node, or with one that is neither root nor posit,
    // reports an empty name.
    text.clear();
    const CSceneNode* node = GetNode();
    if (node == nullptr)
        return;
    if (node->GetType() == kNodeRoot) {
        text = LoadString(IDS_PLAN_SCENE).toStdString();
        return;
    }
    if (node->GetType() != kNodePosit)
        return;
    const std::string name = static_cast<const CPositNode*>(node)->GetName().value_or(std::string());
    text = FitObjectName(name);
}

UINT CPlanObjPosit::GetCursorId(int)
{
    return kPositCursor;
}

UINT CPlanObjPosit::GetHelpId(int)
{
    return kHelpPlanPosit;
}

// ---- outlines from the node ------------------------------------------------------------------

void CPlanObjPosit::BuildOutline(CPlan* pPlan, BOOL bStep)
{
    CSceneNode* node = GetNode();
    if (node == nullptr || pPlan == nullptr)
        return;
    CPlanProjector projector(node, node, pPlan->m_geometry.m_orientation, TRUE);
    projector.BuildFromRoot();
    // The merge copies what it needs out of the projected objects, so it has to come before they
    // are deleted.
    MergeProjection(projector.m_pList, bStep);
    projector.m_pList->DeleteAll(nullptr, FALSE);
    projector.DeleteList();
}

// Walks this object's own tree but looks up each node in the same projected list, matching by node
// and not by position. An object with no match returns early and keeps its old outlines, and its
// children are not visited either.
void CPlanObjPosit::MergeProjection(CPlanObjList* pProjected, BOOL bStep)
{
    CPlanObj* found = FindChildForNode(pProjected, GetNode());
    if (found == nullptr || found->GetType() != kPlanPosit)
        return;
    auto* p = static_cast<CPlanObjPosit*>(found);
    m_topOutline = p->m_topOutline;
    m_sideOutline = p->m_sideOutline;
    // A step takes over the projected placement and size at once; otherwise they wait in the
    // pending fields and the present ones stay as they are.
    if (bStep) {
        m_placement = p->m_placement;
        m_size = p->m_size;
    } else {
        m_pendingPlacement = p->m_placement;
        m_pendingSize = p->m_size;
    }
    for (CPlanObj* child : m_children.GetChildren()) {
        if (child->GetType() == kPlanCamera) {
            auto* camera = static_cast<CPlanObjCamera*>(child);
            if (CPlanObj* other = FindChildForNode(pProjected, camera->GetNode()))
                (bStep ? camera->m_pendingPlacement : camera->m_placement) = other->m_placement;
        } else if (child->GetType() == kPlanPosit) {
            static_cast<CPlanObjPosit*>(child)->MergeProjection(pProjected, bStep);
        }
    }
}

void CPlanObjPosit::RefreshTree(CPlan* pPlan)
{
    // The outline comes first because the extents are measured from it.
    RebuildOutline(pPlan);
    {
        CWaitCursor wait;
        GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    }
    // Undoes any earlier SwapMasks, then drops the images, which still show the old outline. Until
    // BuildMask runs again, Draw uses lines.
    PointMasksAtImages();
    for (QImage& image : m_maskImages)
        image = QImage();
    for (CPlanObj* child : m_children.GetChildren())
        if (child->GetType() == kPlanPosit)
            static_cast<CPlanObjPosit*>(child)->RefreshTree(pPlan);
}

BOOL CPlanObjPosit::GetNodeBox(CVector3* pCentre, CVector3* pSize) const
{
    return MeasureNodeBox(GetNode(), pCentre, pSize) ? TRUE : FALSE;
}

void CPlanObjPosit::RecalcFromNode(CPlan* pPlan)
{
    if (pPlan != nullptr) {
        // The manipulator and the tool are removed before the measurement, so they are gone even
        // when the node turns out to have no box and the stored values stay unchanged.
        for (int kind : {kPlanManip, kPlanTool})
            if (CPlanObj* tool = pPlan->m_root.FindFirstOfKind(kind))
                tool->Detach(pPlan, TRUE);
    }
    CSceneNode* node = GetNode();
    CVector3 centre{0, 0, 0};
    CVector3 size{0, 0, 0};
    if (node == nullptr || !MeasureNodeBox(node, &centre, &size))
        return;
    const CFrame w = IsPlanRoot(node) || node->GetType() != kNodePosit
                         ? kIdentityFrame
                         : GetWorldTransform(static_cast<const CPositNode*>(node));
    m_placement = w;
    // The box is measured before the world transform, so each side is scaled by the length of its
    // axis: a side of 2 on an axis of length 3 becomes 6.
    m_size = {size.x * Length(w.X), size.y * Length(w.Y), size.z * Length(w.Z)};
    m_centre = centre;
    MakeManipulator(pPlan);
}

// ---- highlight -------------------------------------------------------------------------------

void CPlanObjPosit::SetHighlight(int nState)
{
    // Overwrites the state of the whole subtree. A current object makes its children Inside and
    // all levels below them Deeper; any state outside these three clears the descendants to None.
    m_nHighlight = nState;
    int childState = kHighlightNone;
    if (nState == kHighlightCurrent)
        childState = kHighlightInside;
    else if (nState == kHighlightInside || nState == kHighlightDeeper)
        childState = kHighlightDeeper;
    for (CPlanObj* child : m_children.GetChildren())
        if (child->GetType() == kPlanPosit)
            static_cast<CPlanObjPosit*>(child)->SetHighlight(childState);
}

CPlanObjPosit* CPlanObjPosit::FindCurrentPlanObj(CPlan* pPlan)
{
    for (CPlanObj* child : pPlan->m_root.GetChildren())
        if (child->GetType() == kPlanPosit && static_cast<CPlanObjPosit*>(child)->m_nHighlight == kHighlightCurrent)
            return static_cast<CPlanObjPosit*>(child);
    return nullptr;
}

CPlanObj* CPlanObjPosit::FindChildForNode(CPlanObjList* pList, CSceneNode* pNode)
{
    // Without this test a null node would match the first object that has no node of its own.
    if (pNode == nullptr)
        return nullptr;
    for (CPlanObj* child : pList->GetChildren()) {
        const PlanObjKind kind = child->GetType();
        // The kind is checked before the cast, as the list can also hold objects that are not node
        // objects.
        if ((kind == kPlanCamera || kind == kPlanPosit) && static_cast<CPlanObjNode*>(child)->GetNode() == pNode)
            return child;
    }
    return nullptr;
}

CPlanObj* CPlanObjPosit::FindPlanObjForNode(CPlan* pPlan, CSceneNode* pNode)
{
    return FindChildForNode(&pPlan->m_root, pNode);
}

CPlanObjPosit* CPlanObjPosit::FindPositForNode(CPlan* pPlan, CSceneNode* pNode)
{
    // Climbs from the node through its owners until one has a posit object in the plan, so
    // selecting a part that has none selects the nearest enclosing object. A camera object on the
    // way is passed over.
    for (CSceneNode* node = pNode; node != nullptr; node = GetOwnerNode(node)) {
        CPlanObj* object = FindPlanObjForNode(pPlan, node);
        if (object != nullptr && object->GetType() == kPlanPosit)
            return static_cast<CPlanObjPosit*>(object);
    }
    return nullptr;
}

BOOL CPlanObjPosit::SelectNodeInPlan(CPlan* pPlan, CSceneNode* pNode)
{
    CPlanObjPosit* old = FindCurrentPlanObj(pPlan);
    if (old != nullptr && old->GetNode() == pNode)
        return TRUE;
    CPlanObjPosit* now = FindPositForNode(pPlan, pNode);
    // A node with no object in the plan leaves the present selection alone and still counts as
    // success.
    if (now == nullptr || now == old)
        return TRUE;
    // The old object is written before the new one: SetHighlight covers whole subtrees and would
    // otherwise wipe the new mark when the new object lies below the old.
    if (old != nullptr)
        old->SetHighlight(IsAncestorOf(old->GetNode(), pNode) ? kHighlightInside : kHighlightNone);
    {
        CWaitCursor wait;
        // The current object's ruler bar is drawn from these extents, so they are brought up to
        // date before the highlight makes it appear.
        now->GetExtents(pPlan, &now->m_extents, kAllKinds, TRUE);
    }
    now->SetHighlight(kHighlightCurrent);
    // Redrawing waits until both states are final, so neither object is painted in a passing
    // colour.
    if (old != nullptr)
        old->Redraw(pPlan, TRUE);
    now->Redraw(pPlan, TRUE);
    return TRUE;
}
