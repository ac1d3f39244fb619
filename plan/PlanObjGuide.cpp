/*
 * Draws, hit-tests and drags a pair of horizontal height guides, one upper and one lower, in the
 * plan's panes other than the top one and on the height ruler. Each guide registers itself in a
 * static slot for its side, through which it finds the other one and the free functions find both.
 * A height lives in the guide and in g_PlanSettings, and the two must agree. A drag runs from
 * OnBeginDrag through ComputeStep and ApplyStep to Validate or CancelDrag; with Shift held the
 * other guide joins as m_pPartner and moves the opposite way.
 */
#include "plan/PlanObjGuide.h"

#include "plan/GuidesPropertiesDialog.h"
#include "plan/Plan.h"
#include "plan/PlanRulerView.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/DC.h"
#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <cmath>

// The constructor fills the slot of its side and the destructor empties it, so null means that
// this side has no guide.
CPlanObjGuide* CPlanObjGuide::s_pTop = nullptr;
CPlanObjGuide* CPlanObjGuide::s_pBottom = nullptr;

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);
// Serves as the hatch's thickness, the hit tolerance in a pane and, turned into a length, the base
// of the extents.
constexpr int kBandPixels = 4;
constexpr int kRulerMarkLeft = 34;
constexpr int kRulerMarkRight = 60;
constexpr int kRulerBottomRight = 57;
// A height, not pixels like the constants above; HitTestRuler compares it with plan heights
// directly.
constexpr double kRulerReach = 0.25;

const QImage& HatchPattern()
{
    static const QImage pattern = [] {
        QImage image = LoadBitmapResource(IDB_PLAN_GUIDE_HATCH).convertToFormat(QImage::Format_RGB32);
        // If the bitmap can't be loaded, a black diagonal on white stands in, so the brush never
        // gets a null image.
        if (image.isNull()) {
            image = QImage(8, 8, QImage::Format_RGB32);
            image.fill(Qt::white);
            for (int i = 0; i < 8; ++i)
                image.setPixel(i, i, 0xFF000000u);
        }
        return image;
    }();
    return pattern;
}

QString Metres(double value)
{
    return QString::asprintf("%1.2f", value);
}

} // namespace

// The newest guide of a side takes over its slot. The height isn't written to the settings here.
CPlanObjGuide::CPlanObjGuide(double height, BOOL bBottom)
    : CPlanObj(kIdentityFrame, CVector3{0, 0, 0}), m_dHeight(height), m_bBottom(bBottom)
{
    (m_bBottom ? s_pBottom : s_pTop) = this;
}

CPlanObjGuide::~CPlanObjGuide()
{
    CPlanObjGuide*& registered = m_bBottom ? s_pBottom : s_pTop;
    // A guide whose slot has since been taken by a newer one must not clear its successor's entry.
    if (registered == this)
        registered = nullptr;
    // The other guide may hold this one as its drag partner; clearing that pointer keeps it from
    // dangling.
    for (CPlanObjGuide* other : {s_pTop, s_pBottom})
        if (other != nullptr && other->m_pPartner == this)
            other->m_pPartner = nullptr;
}

// Returns a reference, so callers also write the stored height through it.
double& CPlanObjGuide::OwnSetting() const
{
    return m_bBottom ? g_PlanSettings.dBottomGuideZ : g_PlanSettings.dTopGuideZ;
}

double& CPlanObjGuide::OtherSetting() const
{
    return m_bBottom ? g_PlanSettings.dTopGuideZ : g_PlanSettings.dBottomGuideZ;
}

CPlanObjGuide* CPlanObjGuide::Other() const
{
    return m_bBottom ? s_pTop : s_pBottom;
}

double CPlanObjGuide::BandLength(CPlan* pPlan)
{
    return pPlan != nullptr ? pPlan->PixelsToLength(kBandPixels) : 0.0;
}

void CPlanObjGuide::SetHeight(double height)
{
    m_dHeight = height;
    OwnSetting() = height;
}

// ---- drawing -------------------------------------------------------------------------------

void CPlanObjGuide::Draw(CDC* pDC, CPlanView* pPane)
{
    if (pPane == nullptr || pPane->m_nPane == kTopPane || pDC->IsPrinting())
        return;
    // While dragged the guide is feedback only, not part of the finished picture.
    if (m_bDragStarted && !pDC->IsRecording())
        return;
    const POINT scroll = pPane->GetPictureScroll();
    const CPlanRect r = pPane->GetVisibleRect();
    // The drawing coordinates are client coordinates shifted by the picture's scroll, hence the
    // scroll added to each of them.
    const int y = pPane->PlanToClientY(m_dHeight) + scroll.y;
    const int left = pPane->PlanToClientX(r.uMin) + scroll.x;
    const int right = pPane->PlanToClientX(r.uMax) + scroll.x;
    pDC->SelectPen(kBlack);
    pDC->MoveTo(left, y);
    pDC->LineTo(right, y);
    pDC->SelectNullPen();
    pDC->SelectPatternBrush(HatchPattern());
    // In C++ the remainder of a negative number is negative, so 8 is added before the second
    // remainder: a scroll of -3 gives 5, and the brush origin becomes 3. This ties the hatch to
    // the scroll.
    const auto mod8 = [](LONG v) { return static_cast<int>(((v % 8) + 8) % 8); };
    pDC->SetBrushOrg((8 - mod8(scroll.x)) % 8, (8 - mod8(scroll.y)) % 8);
    // The band lies outside the pair: with the line at row 100 it covers rows 96 to 99 for the top
    // guide and 101 to 104 for the bottom one.
    const int top = m_bBottom ? y + 1 : y - kBandPixels;
    // DPxn keeps the picture under white pattern pixels and inverts it under black ones, so the
    // hatch shows on light and dark ground.
    pDC->PatBlt(left, top, right - left, kBandPixels, DPxn);
    pDC->SelectBrush(RGB(255, 255, 255));
    pDC->SelectPen(kBlack);
}

void CPlanObjGuide::DrawOnRuler(CDC* pDC, CPlanRulerView* pRuler)
{
    if (pRuler == nullptr || (m_bDragStarted && !pDC->IsRecording()))
        return;
    const int y = RulerY(pRuler->m_dTop, m_dHeight);
    // With a black pen this mode inverts the pixels, so drawing the same mark twice restores the
    // ruler. The previous mode is put back at the end.
    const int rop = pDC->SetROP2(R2_NOTXORPEN);
    pDC->SelectPen(kBlack);
    pDC->MoveTo(kRulerMarkLeft, y);
    pDC->LineTo(m_bBottom ? kRulerBottomRight : kRulerMarkRight, y);
    // Six slanted strokes, starting at x = 34, 38, up to 54, imitate the hatch on the guide's
    // outer side.
    for (int x0 = kRulerMarkLeft; x0 <= 54; x0 += 4) {
        if (m_bBottom) {
            pDC->MoveTo(x0, y + 1);
            pDC->LineTo(x0 + 4, y + 5);
        } else {
            pDC->MoveTo(x0, y - 4);
            pDC->LineTo(x0 + 4, y);
        }
    }
    pDC->SetROP2(rop);
}

void CPlanObjGuide::DrawFeedback(CPlan* pPlan)
{
    CPlanObj::DrawFeedback(pPlan);
    // This goes one level deep only: OnBeginDrag leaves the partner's own m_pPartner null.
    if (m_pPartner != nullptr)
        m_pPartner->DrawFeedback(pPlan);
}

// ---- life ----------------------------------------------------------------------------------

void CPlanObjGuide::Attach(CPlan* pPlan)
{
    CPlanObj::Attach(pPlan);
    (m_bBottom ? g_PlanSettings.bBottomGuide : g_PlanSettings.bTopGuide) = TRUE;
}

void CPlanObjGuide::Detach(CPlan* pPlan, BOOL bRedraw)
{
    (m_bBottom ? g_PlanSettings.bBottomGuide : g_PlanSettings.bTopGuide) = FALSE;
    // Must stay last: the flag above is chosen by m_bBottom, and the object is given up for
    // deletion here.
    CPlanObjList::RemoveAndDelete(this, pPlan, bRedraw);
}

void CreateGuides(CPlan* pPlan, double dTop, double dBottom)
{
    // The guides are a pair: whatever exists goes first, so that no side ever has two.
    RemoveGuides(pPlan);
    // Neither the constructor nor Attach stores the heights in the settings, yet ComputeStep
    // starts from them, so the caller has to keep both equal.
    auto* top = new CPlanObjGuide(dTop, FALSE);
    top->Attach(pPlan);
    auto* bottom = new CPlanObjGuide(dBottom, TRUE);
    bottom->Attach(pPlan);
}

void RemoveGuides(CPlan* pPlan)
{
    if (CPlanObjGuide* top = CPlanObjGuide::s_pTop)
        top->Detach(pPlan, TRUE);
    if (CPlanObjGuide* bottom = CPlanObjGuide::s_pBottom)
        bottom->Detach(pPlan, TRUE);
}

void RefreshGuides(CPlan* pPlan)
{
    for (CPlanObjGuide* guide : {CPlanObjGuide::s_pTop, CPlanObjGuide::s_pBottom}) {
        if (guide == nullptr)
            continue;
        // Redrawn once with the old extents and again after they are recomputed, so both the area
        // left and the area entered are refreshed.
        guide->Redraw(pPlan, TRUE);
        {
            CWaitCursor wait;
            guide->GetExtents(pPlan, &guide->m_extents, kAllKinds, TRUE);
        }
        guide->Redraw(pPlan, TRUE);
    }
}

// ---- hits and extents ----------------------------------------------------------------------

int CPlanObjGuide::HitTest(CPlanView* pPane, CPoint2D point, CVector3*)
{
    if (pPane == nullptr || pPane->m_nPane == kTopPane)
        return 0;
    // The hit zone is the hatched band. With a height of 2.5 and a tolerance of 0.1 the top guide
    // answers from 2.5 to just under 2.6, the bottom one between 2.4 and 2.5 with both ends
    // excluded.
    const double tol = pPane->PixelsToLength(kBandPixels);
    const double d = point.y - m_dHeight;
    if (m_bBottom)
        return -tol < d && d < 0 ? 1 : 0;
    return 0 <= d && d < tol ? 1 : 0;
}

int CPlanObjGuide::HitTestRuler(CPlanRulerView*, double height, int x)
{
    if (!(x > kRulerMarkLeft && x < kRulerMarkRight))
        return 0;
    if (m_bBottom)
        return m_dHeight - kRulerReach <= height && height <= m_dHeight ? 1 : 0;
    return m_dHeight <= height && height <= m_dHeight + kRulerReach ? 1 : 0;
}

BOOL CPlanObjGuide::GetExtents(CPlan* pPlan, CBox3* pBox, int, BOOL)
{
    // The box is overwritten, not widened. It holds the band plus half a band on either side: for
    // height 3 and d = 0.2 the top guide spans 2.9 to 3.3, the bottom one 2.7 to 3.1. Its width is
    // that of the visible area, so it goes stale when the view changes.
    const double d = BandLength(pPlan);
    const CBox3 visible = pPlan != nullptr ? pPlan->m_geometry.m_visible : CBox3{0, 0, 0, 0, 0, 0};
    pBox->minX = visible.minX;
    pBox->maxX = visible.maxX;
    pBox->minZ = 0;
    pBox->maxZ = 0;
    if (m_bBottom) {
        pBox->minY = m_dHeight - 3 * d / 2;
        pBox->maxY = m_dHeight + d / 2;
    } else {
        pBox->minY = m_dHeight - d / 2;
        pBox->maxY = m_dHeight + 3 * d / 2;
    }
    return FALSE;
}

CRect* CPlanObjGuide::GetToolRect(CRect* pOut, int nPart, CPlanView* pPane, CPoint2D)
{
    *pOut = CRect(0, 0, 0, 0);
    if (nPart != 1 || pPane == nullptr)
        return pOut;
    const double d = pPane->PixelsToLength(kBandPixels);
    const CPlanRect r = pPane->GetVisibleRect();
    const double hi = m_bBottom ? m_dHeight : m_dHeight + d;
    const double lo = m_bBottom ? m_dHeight - d : m_dHeight;
    const POINT a = pPane->PlanToClient(r.uMin, hi);
    const POINT b = pPane->PlanToClient(r.uMax, lo);
    *pOut = CRect(a.x, a.y, b.x, b.y);
    pOut->NormalizeRect();
    return pOut;
}

CRect* CPlanObjGuide::GetRulerToolRect(CRect* pOut, int nPart, CPlanRulerView* pRuler)
{
    *pOut = CRect(0, 0, 0, 0);
    if (nPart != 1 || pRuler == nullptr)
        return pOut;
    const int y = RulerY(pRuler->m_dTop, m_dHeight);
    *pOut = m_bBottom ? CRect(kRulerMarkLeft, y, kRulerMarkRight, y + 5) : CRect(kRulerMarkLeft, y - 5, kRulerMarkRight, y);
    return pOut;
}

// ---- dragging ------------------------------------------------------------------------------

BOOL CPlanObjGuide::OnBeginDrag(CPlan* pPlan, int nMode, UINT nKeyFlags, BOOL)
{
    m_dRemainder = 0;
    m_dSaved = m_dHeight;
    m_pPartner = nullptr;
    // A partner is passed in with part 0 and stops here, with its height saved and its remainder
    // cleared.
    if (m_nHitPart != 1)
        return TRUE;
    const bool ctrl = (nKeyFlags & MK_CONTROL) != 0;
    const bool shift = (nKeyFlags & MK_SHIFT) != 0;
    // Part 1 moves this guide on the grid and 2 (Ctrl) moves it freely; 3 (Shift) moves both with
    // their spacing on the grid and 4 (Shift and Ctrl) moves both freely.
    m_nHitPart = shift ? (ctrl ? 4 : 3) : (ctrl ? 2 : 1);
    if (m_nHitPart >= 3) {
        CPlanObjGuide* other = Other();
        if (other == nullptr) {
            // With no other guide to move, the drag falls back to a single guide on the grid, even
            // if Ctrl is held.
            m_nHitPart = 1;
            return TRUE;
        }
        m_pPartner = other;
        // The partner's drag state is set by hand. Part 0 has to be in place before its
        // OnBeginDrag, or it could take this guide as its own partner in turn. Once marked as
        // dragged it is left out of the finished picture, which the Redraw brings up to date.
        other->m_bDragStarted = TRUE;
        other->m_savedPlacement = m_placement;
        other->m_savedSize = m_size;
        other->m_nHitPart = 0;
        other->OnBeginDrag(pPlan, nMode, nKeyFlags, FALSE);
        other->Redraw(pPlan, TRUE);
    }
    return TRUE;
}

BOOL CPlanObjGuide::ComputeStep(CPlan*, CVector3 move, CVector3, CVector3)
{
    const double dy = move.y;
    const double own = OwnSetting();
    const double other = OtherSetting();
    if (m_nHitPart == 1 || m_nHitPart == 2) {
        // The remainder carries movement not yet shown. From 2.50 with 0.03 left over and a move
        // of 0.04, t is 2.57; if the grid makes it 2.60, the new remainder is -0.03, so the guide
        // doesn't drift from the pointer.
        double t = m_dRemainder + dy + own;
        if (m_nHitPart == 1)
            SnapToGrid(t);
        // Keeps the guides at least kMinSpacing apart, and so from crossing.
        const bool spaced = m_bBottom ? t + kMinSpacing <= other : t >= other + kMinSpacing;
        if (std::fabs(t - own) > kMinMove && spaced) {
            m_dRemainder = m_dRemainder + dy - (t - own);
            m_dPending = t;
            // Stored at once, ahead of ApplyStep, because the next step measures from the setting.
            OwnSetting() = t;
            return TRUE;
        }
        m_dRemainder += dy;
        return FALSE;
    }
    if (m_nHitPart == 3 || m_nHitPart == 4) {
        const double mid = (own + other) / 2;
        const double s = std::fabs(own - other);
        // The middle stays fixed, so the spacing changes by twice the movement; for the bottom
        // guide, moving down widens it. With guides at 3 and 1, pulling the top one up by 0.25
        // gives n = 2.5 and heights 3.25 and 0.75.
        double n = m_bBottom ? s - 2 * (m_dRemainder + dy) : s + 2 * (m_dRemainder + dy);
        // Here the spacing is snapped, not the height.
        if (m_nHitPart == 3)
            SnapToGrid(n);
        if (std::fabs(s - n) > kMinMove && n >= kMinSpacing) {
            const double h = m_bBottom ? mid - n / 2 : mid + n / 2;
            m_dRemainder = m_dRemainder + dy - (h - own);
            m_dPending = h;
            if (m_pPartner != nullptr)
                m_pPartner->m_dPending = m_pPartner->m_bBottom ? mid - n / 2 : mid + n / 2;
            return TRUE;
        }
        m_dRemainder += dy;
        return FALSE;
    }
    return FALSE;
}

void CPlanObjGuide::ApplyStep(CPlan* pPlan, CVector3 move, CVector3 normal, CVector3 axis)
{
    // Uses the height left by ComputeStep, so it is only valid after a step that returned TRUE.
    // The move arguments play no part.
    SetHeight(m_dPending);
    if (m_pPartner != nullptr)
        m_pPartner->ApplyStep(pPlan, move, normal, axis);
}

BOOL CPlanObjGuide::Validate(CPlan* pPlan)
{
    if (CPlanObjGuide* partner = m_pPartner) {
        // Dropped before the call, so the partner's drag is ended only once.
        m_pPartner = nullptr;
        partner->EndDrag(pPlan);
    }
    return TRUE;
}

void CPlanObjGuide::CancelDrag(CPlan* pPlan)
{
    pPlan->ClearFeedback();
    // The first Redraw needs the extents of the dragged position, so it comes before the height is
    // restored and they are recomputed.
    Redraw(pPlan, TRUE);
    m_dHeight = m_dSaved;
    m_bDragStarted = FALSE;
    m_bDragging = FALSE;
    // The steps wrote the setting during the drag, so it has to go back along with the height.
    OwnSetting() = m_dSaved;
    m_bFromRuler = FALSE;
    GetExtents(pPlan, &m_extents, kAllKinds, TRUE);
    Redraw(pPlan, TRUE);
    if (CPlanObjGuide* partner = m_pPartner) {
        m_pPartner = nullptr;
        partner->CancelDrag(pPlan);
    }
    // The panes drew the finished picture without the dragged guide.
    for (CPlanView* pane : {pPlan->GetTopPane(), pPlan->GetElevationPane()})
        if (pane != nullptr)
            pane->Invalidate(TRUE);
}

// ---- the rest ------------------------------------------------------------------------------

void CPlanObjGuide::OnRulerDblClk(int, CPlanRulerView* pRuler)
{
    // Removes both guides, this one included, so no member may be used afterwards.
    if (pRuler != nullptr)
        RemoveGuides(pRuler->GetPlan());
}

void CPlanObjGuide::OnDblClk(int, CPlanView* pPane)
{
    if (pPane != nullptr)
        RemoveGuides(pPane->GetPlan());
}

UINT CPlanObjGuide::GetMenuId(int nPart, CPlanView*)
{
    return nPart != 0 ? IDR_MENU_PLAN_GUIDE : 0;
}

void CPlanObjGuide::GetName(int nPart, std::string& text)
{
    if (nPart != 1)
        return;
    text = LoadString(m_bBottom ? IDS_PLAN_BOTTOM_GUIDE : IDS_PLAN_TOP_GUIDE).toStdString();
    // Lengths count bytes of the converted string: 80 or more are cut to 60 plus the three dots.
    if (text.size() >= 80)
        text = text.substr(0, 60) + "...";
}

UINT CPlanObjGuide::GetCursorId(int nPart)
{
    return nPart == 1 ? IDC_PLAN_GUIDE : 0;
}

UINT CPlanObjGuide::GetHelpId(int)
{
    return m_bBottom ? kHelpPlanBottomGuide : kHelpPlanTopGuide;
}

BOOL CPlanObjGuide::GetRulerPositionText(CPlanRulerView*, QString& text)
{
    text = Metres(m_dHeight);
    return TRUE;
}

BOOL CPlanObjGuide::GetPositionText(CPlanView*, QString& text)
{
    text = Metres(m_dHeight);
    return TRUE;
}

BOOL CPlanObjGuide::GetRulerSizeText(CPlanRulerView*, QString& text)
{
    const CPlanObjGuide* other = Other();
    if (other == nullptr)
        return FALSE;
    text = Metres(std::fabs(m_dHeight - other->m_dHeight));
    return TRUE;
}

BOOL CPlanObjGuide::GetSizeText(CPlanView*, QString& text)
{
    // The ruler argument is unused there, so null will do.
    return GetRulerSizeText(nullptr, text);
}

void CPlanObjGuide::OnCommand(CPlanView* pPane, UINT nID, CPoint2D)
{
    CPlan* plan = pPane != nullptr ? pPane->GetPlan() : nullptr;
    if (plan == nullptr)
        return;
    if (nID == ID_PLAN_GUIDE_DELETE) {
        RemoveGuides(plan);
    } else if (nID == ID_PLAN_GUIDE_PROPERTIES) {
        // The dialog takes both heights, so it opens only while the pair is complete.
        if (s_pTop == nullptr || s_pBottom == nullptr)
            return;
        CGuidesPropertiesDialog dialog(pPane, s_pTop->m_dHeight, s_pBottom->m_dHeight);
        if (dialog.DoModal() != IDOK)
            return;
        dialog.ApplyHeights();
    }
}

void CPlanObjGuide::OnUpdateCommand(CPlanView*, CCmdUI* pCmdUI, CPoint2D)
{
    if (pCmdUI->m_nID == ID_PLAN_GUIDE_DELETE || pCmdUI->m_nID == ID_PLAN_GUIDE_PROPERTIES)
        pCmdUI->Enable(TRUE);
}
