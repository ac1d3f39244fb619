/*
 * Shows one pane of the plan from a kept picture and ties its scrolling to bars that the plan
 * owns. OnInitialUpdate decides which pane this is, registers it and sets up the first view; until
 * then painting gives only the background and a resize only records the size. The visible box and
 * the zoom live in the plan's geometry, shared by both panes, so changes go there first and the
 * bars and the picture follow. m_ptPicture holds the scroll position the picture was drawn at, and
 * FollowScrollBars shifts the picture whenever the bars have moved away from it.
 */
#include "plan/PlanView.h"

#include "doc/KvaDoc.h"
#include "plan/Plan.h"
#include "plan/PlanGrid.h"
#include "plan/PlanPrint.h"
#include "plan/PlanRuler.h"
#include "platform/DC.h"
#include "platform/WaitCursor.h"
#include "res/resource.h"

#include <QtCore/QEvent>
#include <QtCore/QSignalBlocker>
#include <QtGui/QPaintEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QScrollBar>

#include <algorithm>

CPlanView::CPlanView()
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt does not clear the widget before an opaque paint, so paintEvent has to cover the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves arrive even with no button held, which hovering needs.
    setMouseTracking(true);
    // The cameras are drawn in XOR over the finished picture at every paint, so a camera that
    // moves (the 3D view reports its camera while the user walks) never makes the picture stale.
    m_picture.m_overlay = [this](CDC& dc) {
        if (m_pPlan == nullptr || !m_bInitialized)
            return;
        const POINT org = dc.GetViewportOrg();
        // Drawing coordinates include the scroll position, so the origin moves back by it for the
        // cameras and is restored afterwards for whatever is drawn next.
        dc.SetViewportOrg(org.x - m_ptPicture.x, org.y - m_ptPicture.y);
        for (CPlanObj* camera : m_pPlan->m_root.GetCameras())
            if (!camera->m_bDragStarted)
                camera->Draw(&dc, this);
        dc.SetViewportOrg(org.x, org.y);
    };
}

CPlanView::~CPlanView()
{
    // A pane deleted with its row cancels what its input was doing; when the whole plan goes,
    // its objects and the frame are already going and nothing is shown any more.
    if (m_pPlan != nullptr && !m_pPlan->IsDestroying())
        CancelInput();
    StopInputFilter();
    // Registration happens in OnInitialUpdate, so a pane that never got that far has nothing to
    // undo.
    if (m_pPlan != nullptr && m_bInitialized)
        m_pPlan->UnregisterPane(this);
}

void CPlanView::ToggleFeedback(const std::function<void(CDC& dc)>& draw)
{
    // The drawing is recorded into a shape rather than made on the picture, so feedback comes and
    // goes without making the picture stale. The inner block ends the recording context before the
    // shape it writes to is moved away.
    CFeedbackShape shape;
    {
        CDC dc(shape, width(), height());
        dc.SetViewportOrg(-m_ptPicture.x, -m_ptPicture.y);
        dc.SetROP2(R2_NOTXORPEN);
        draw(dc);
    }
    m_picture.m_feedback.Toggle(std::move(shape));
    update();
}

void CPlanView::ClearFeedback()
{
    if (m_picture.m_feedback.IsEmpty())
        return;
    m_picture.m_feedback.Clear();
    update();
}

void CPlanView::FollowHorizontalScroll()
{
    FollowScrollBars();
    repaint();
}

BOOL CPlanView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The framework's print command of the view: the plan's page.
    if (nID == ID_FILE_PRINT && m_pPlan != nullptr) {
        // A query for the print command, with another code or with handler info, is answered TRUE
        // without printing anything.
        if (nCode == CN_COMMAND && pHandlerInfo == nullptr) {
            CPlanPrintJob job(m_pPlan);
            RunFilePrint(&job, pExtra != nullptr ? TRUE : FALSE);
        }
        return TRUE;
    }
    // Installed handlers come before the base class, so they can take over a command that CView
    // would handle too.
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- first view, hints, size ------------------------------------------------------------------

void CPlanView::OnInitialUpdate()
{
    if (m_pPlan == nullptr)
        return;
    // From here on painting draws the plan and a resize updates the geometry. UpdateScrollSizes,
    // called below, also tests this flag before it remakes an elevation pane.
    m_bInitialized = TRUE;
    CPlan* plan = m_pPlan;
    CPlanGeometry& g = plan->m_geometry;
    const bool twoRows = plan->GetRowCount() == 2;
    if (twoRows && plan->GetPane(1) == this) {
        // The elevation pane.
        if (plan->GetElevationPane() == nullptr) {
            m_nPane = kElevationPane;
            plan->RegisterElevationPane(this);
            g.SetPaneSize(kElevationPane, width(), height());
            if (plan->m_bLayoutChange) {
                // Split from a plan that already shows a scene: the zoom stays, the height range
                // of the scene is centred.
                const CBox3& scene = plan->m_sceneExtents;
                // Scene heights from 0 to 4 give the centre 2; if half the pane is 3 units high at
                // the current zoom, the visible heights become -1 to 5.
                const double m = (scene.minY + scene.maxY) / 2;
                const double h = PixelsToLength(height() / 2);
                g.m_visible.maxY = m + h;
                g.m_visible.minY = m - h;
            } else {
                g.m_dZoom = kDefaultZoom;
                UpdateScrollSizes();
                g.m_defaultBox = CBox3{-3, 3, 3, 3, -3, -3};
            }
        }
        g.m_extent = plan->GetExtentBox();
        plan->UpdateScrollBars();
    } else {
        m_nPane = kTopPane;
        plan->RegisterTopPane(this);
        CWaitCursor wait;
        CKvaDoc* doc = plan->m_pDoc;
        // The plan is rebuilt from the document's working root, or from null without a document,
        // before UpdateScrollSizes below measures its objects.
        plan->DetachToolsAndRebuild(doc != nullptr ? doc->GetWorkingRoot() : nullptr, FALSE);
        if (plan->m_pRuler != nullptr)
            plan->m_pRuler->update();
        // A top pane set up with two rows during a layout change keeps the zoom and the default
        // box; otherwise the view starts afresh.
        if (!twoRows || !plan->m_bLayoutChange) {
            g.m_dZoom = kDefaultZoom;
            UpdateScrollSizes();
            g.m_defaultBox = CBox3{-3, 3, 3, 3, -3, -3};
        }
        if (!twoRows)
            plan->CreateGuidesFromSettings();
    }
    plan->InvalidatePlan();
}

void CPlanView::UpdateScrollSizes()
{
    CPlan* plan = m_pPlan;
    CPlanGeometry& g = plan->m_geometry;
    g.SetPaneSize(m_nPane, width(), height());
    if (m_nPane == kTopPane) {
        // A new first view: an elevation pane is made again from the new scene.
        if (m_bInitialized && isVisible() && plan->GetElevationPane() != nullptr) {
            // Read before the row goes, so that the decision to show the elevation again does not
            // depend on what DeleteRow does to the flag.
            const BOOL split = plan->m_bSplit;
            plan->DeleteRow(1);
            if (split)
                plan->ShowElevationPane();
        }
        // A reference, so GetExtents writes straight into the plan's stored scene extents. With no
        // contributing object, or a box that is not positive, there is nothing to fit and the pane
        // is centred on the origin.
        CBox3& scene = plan->m_sceneExtents;
        const BOOL contributed = plan->m_root.GetExtents(plan, scene, kAllButCameras, TRUE);
        if (contributed && IsPositiveBox(scene))
            plan->OnFitScene();
        else
            g.CentreTopPaneOnOrigin();
    } else {
        CBox3& scene = plan->m_sceneExtents;
        plan->m_root.GetExtents(plan, scene, kAllButCameras, TRUE);
        // Only the height range is centred here; the horizontal range is shared with the top pane
        // and is left to it, apart from the snapping to pixels.
        const double m = (scene.minY + scene.maxY) / 2;
        const double c = PixelsToLength(height() / 2);
        g.m_visible.maxY = m + c;
        g.m_visible.minY = m - c;
        plan->SnapBoxToPixels(g.m_visible);
    }
    g.m_extent = plan->GetExtentBox();
    plan->UpdateScrollBars();
}

void CPlanView::OnUpdate(CView* pSender, LPARAM lHint, void* pHint)
{
    if (m_pPlan == nullptr || m_pPlan->GetTopPane() != this || !m_bInitialized)
        return;
    // The cast matches a pane of any plan, not just of this one; hints from other kinds of view,
    // or without a sender, pass on.
    if (pSender != nullptr && dynamic_cast<CPlanView*>(pSender) != nullptr)
        return;
    m_pPlan->OnDocUpdate(pSender, lHint, pHint);
}

void CPlanView::resizeEvent(QResizeEvent*)
{
    // The picture takes the new size before OnSize changes the geometry and marks the plan stale.
    m_picture.Resize(width(), height());
    OnSize(0, width(), height());
}

void CPlanView::OnSize(UINT, int cx, int cy)
{
    if (m_pPlan == nullptr)
        return;
    // OnInitialUpdate has not set up a view yet, so there is no visible box to adjust.
    if (!m_bInitialized) {
        m_pPlan->m_geometry.SetPaneSize(m_nPane, cx, cy);
        return;
    }
    // The geometry goes first because the guides, the scroll positions and the bars are all
    // brought in line with the box it changes. The whole plan is then invalidated, since the other
    // pane shares that geometry.
    m_pPlan->m_geometry.OnPaneSize(m_nPane, cx, cy, m_pPlan->GetObjectsBox());
    m_pPlan->RefreshGuideExtents();
    m_pPlan->UpdateScrollPositions();
    m_pPlan->UpdateScrollBars();
    m_pPlan->InvalidatePlan();
}

void CPlanView::changeEvent(QEvent* event)
{
    // The background is the palette's base colour.
    if (event->type() == QEvent::PaletteChange)
        Invalidate(TRUE);
    CView::changeEvent(event);
}

// ---- drawing ---------------------------------------------------------------------------------

void CPlanView::paintEvent(QPaintEvent* event)
{
    const COLORREF background = RgbToColorRef(palette().color(QPalette::Base).rgb());
    m_picture.Render([this, background](CDC& dc) {
        dc.FillSolidRect(dc.GetPaintRect(), background);
        // Shifts content coordinates into the picture: at scroll position 40, content x 100 lands
        // on picture x 60.
        dc.SetViewportOrg(-m_ptPicture.x, -m_ptPicture.y);
        OnDraw(&dc);
    });
    QPainter painter(this);
    m_picture.Present(painter, event->rect());
}

void CPlanView::OnDraw(CDC* pDC)
{
    // Leaves just the background that paintEvent has already filled in.
    if (m_pPlan == nullptr || !m_bInitialized)
        return;
    const PlanSettings& s = g_PlanSettings;
    // The grid is drawn before the objects so that they lie on top of it.
    if (s.bGridVisible)
        DrawPlanGrid(*pDC, m_pPlan->m_geometry, m_nPane, pDC->GetPaintRect(), m_ptPicture, s.dGridSize, s.crGridColor);
    // Every layer but the cameras, which are drawn over the picture when it is shown.
    m_pPlan->m_root.DrawLayersExcept(pDC, this, kPlanCamera);
}

void CPlanView::InvalidateRect(const CRect* pRect, BOOL)
{
    if (pRect == nullptr) {
        Invalidate(TRUE);
        return;
    }
    // Both calls are needed: update() alone would present the old pixels of the kept picture
    // again.
    m_picture.Invalidate(*pRect);
    update(QRect(QPoint(pRect->left, pRect->top), QSize(pRect->Width(), pRect->Height())));
}

void CPlanView::Invalidate(BOOL)
{
    m_picture.InvalidateAll();
    update();
}

void CPlanView::UpdateWindow()
{
    // repaint() paints before it returns, whereas the update() used elsewhere only queues a paint.
    repaint();
}

// ---- scrolling -------------------------------------------------------------------------------

void CPlanView::SetScrollSizes(CSize sizeTotal, CSize sizePage, CSize sizeLine)
{
    if (m_pPlan == nullptr)
        return;
    QScrollBar* bars[] = {m_pPlan->GetHorzScrollBar(), m_pPlan->GetVertScrollBar(this)};
    const int totals[] = {sizeTotal.cx, sizeTotal.cy};
    const int pages[] = {sizePage.cx, sizePage.cy};
    const int lines[] = {sizeLine.cx, sizeLine.cy};
    for (int i = 0; i < 2; ++i) {
        QScrollBar* bar = bars[i];
        if (bar == nullptr)
            continue;
        // Setting a range can clamp the bar's value, and the blocker keeps that from being
        // signalled like a move by the user. FollowScrollBars after the loop picks up such a
        // change instead.
        const QSignalBlocker blocker(bar);
        // The subtraction is done in 64 bits so that it cannot overflow. A total of 1000 with a
        // page of 300 gives the range 0 to 700; a total of 200 gives 0, so that bar cannot move.
        const int64_t range = std::max<int64_t>(0, static_cast<int64_t>(totals[i]) - pages[i]);
        bar->setRange(0, ClampToInt(range));
        bar->setPageStep(std::max(0, pages[i]));
        bar->setSingleStep(lines[i]);
    }
    FollowScrollBars();
}

void CPlanView::ScrollToPosition(POINT pt)
{
    if (m_pPlan == nullptr)
        return;
    QScrollBar* horz = m_pPlan->GetHorzScrollBar();
    QScrollBar* vert = m_pPlan->GetVertScrollBar(this);
    {
        // With the signals blocked nobody hears of the move, so the picture is shifted explicitly
        // once both bars are set. The bars clamp the values to their ranges.
        const QSignalBlocker hb(horz);
        horz->setValue(pt.x);
    }
    if (vert != nullptr) {
        const QSignalBlocker vb(vert);
        vert->setValue(pt.y);
    }
    FollowScrollBars();
    update();
}

void CPlanView::SetScrollPos(int nBar, int nPos)
{
    if (m_pPlan == nullptr)
        return;
    QScrollBar* bar = nBar == SB_HORZ ? m_pPlan->GetHorzScrollBar() : m_pPlan->GetVertScrollBar(this);
    if (bar == nullptr)
        return;
    const QSignalBlocker blocker(bar);
    bar->setValue(nPos);
    // The content is not moved: the picture is taken as drawn at the new position, and the
    // caller draws it again.
    (nBar == SB_HORZ ? m_ptPicture.x : m_ptPicture.y) = bar->value();
}

POINT CPlanView::GetScrollPosition() const
{
    if (m_pPlan == nullptr)
        return {};
    // A pane without a vertical bar counts as scrolled to 0. The result comes from the bars and
    // can differ from m_ptPicture until FollowScrollBars has run; the print offset plays no part
    // in it.
    const QScrollBar* vert = m_pPlan->GetVertScrollBar(this);
    return {m_pPlan->GetHorzScrollBar()->value(), vert != nullptr ? vert->value() : 0};
}

void CPlanView::FollowScrollBars()
{
    const POINT now = GetScrollPosition();
    if (now == m_ptPicture)
        return;
    // Content moves against the scroll direction: going from 100 to 130 shifts the picture by -30.
    // The shift must use the old m_ptPicture, so the new position is stored after it.
    m_picture.Scroll(m_ptPicture.x - now.x, m_ptPicture.y - now.y);
    m_ptPicture = now;
    update();
}

BOOL CPlanView::OnScrollBy(CSize sizeScroll, BOOL bDoScroll)
{
    if (m_pPlan == nullptr)
        return FALSE;
    QScrollBar* horz = m_pPlan->GetHorzScrollBar();
    QScrollBar* vert = m_pPlan->GetVertScrollBar(this);
    // Counted from the position the picture is drawn at, in 64 bits against overflow, and held
    // within the bar's range. At 90 with a maximum of 100, a step of 25 ends at 100; a further
    // step then changes nothing and returns FALSE.
    const int64_t x = std::clamp<int64_t>(static_cast<int64_t>(m_ptPicture.x) + sizeScroll.cx, horz->minimum(),
                                          horz->maximum());
    const int64_t y = vert != nullptr ? std::clamp<int64_t>(static_cast<int64_t>(m_ptPicture.y) + sizeScroll.cy,
                                                            vert->minimum(), vert->maximum())
                                      : 0;
    const POINT target{static_cast<int>(x), static_cast<int>(y)};
    if (target == m_ptPicture)
        return FALSE;
    // Without bDoScroll the call only answers whether the step would move anything.
    if (!bDoScroll)
        return TRUE;
    ScrollToPosition(target);
    // ScrollToPosition moves the bars silently, so the geometry has to be told here, or the
    // visible box would stay at the old position.
    if (m_bInitialized)
        m_pPlan->m_geometry.OnPaneScroll(m_nPane, target.x, target.y);
    m_pPlan->RefreshGuideExtents();
    return TRUE;
}

void CPlanView::EnsureVisible(const CVector3* pPoint)
{
    if (m_pPlan == nullptr || pPoint == nullptr)
        return;
    // The bars and the picture are touched only when the geometry answers true.
    if (!m_pPlan->m_geometry.EnsureVisible(m_nPane, *pPoint, m_pPlan->GetObjectsBox()))
        return;
    m_pPlan->UpdateScrollPositions();
    m_pPlan->UpdateScrollBars();
    Invalidate(TRUE);
}

CVector3 CPlanView::GetPlanNormalAxis() const
{
    // The top pane spans x and z, which leaves y as its normal; the elevation pane spans x and y,
    // which leaves z.
    return m_nPane == kTopPane ? kUnitY : kUnitZ;
}

// ---- conversions -----------------------------------------------------------------------------

int CPlanView::LengthToPixels(double d) const
{
    // Like the other conversions this needs a plan, as m_pPlan is used untested. No pane is passed
    // because one zoom serves both.
    return m_pPlan->m_geometry.LengthToPixels(d);
}

double CPlanView::PixelsToLength(int px) const
{
    return m_pPlan->m_geometry.PixelsToLength(px);
}

int CPlanView::PlanToClientX(double u) const
{
    // Takes no pane, since both panes share the horizontal mapping; the vertical one below depends
    // on the pane.
    return m_pPlan->m_geometry.PlanToClientX(u);
}

int CPlanView::PlanToClientY(double v) const
{
    return m_pPlan->m_geometry.PlanToClientY(m_nPane, v);
}

POINT CPlanView::PlanToClient(double u, double v) const
{
    return m_pPlan->m_geometry.PlanToClient(m_nPane, u, v);
}

POINT CPlanView::PlanToClient(const CPoint2D& p) const
{
    return m_pPlan->m_geometry.PlanToClient(m_nPane, p);
}

CPoint2D CPlanView::ClientToPlan(int x, int y) const
{
    return m_pPlan->m_geometry.ClientToPlan(m_nPane, x, y);
}

CPoint2D CPlanView::ClientToPlan(const POINT& p) const
{
    return m_pPlan->m_geometry.ClientToPlan(m_nPane, p);
}

CRect CPlanView::RectToClient(const CPlanRect& r) const
{
    return m_pPlan->m_geometry.RectToClient(m_nPane, r);
}

CPlanRect CPlanView::GetVisibleRect() const
{
    return m_pPlan->m_geometry.GetVisibleRect(m_nPane);
}

CPlanRect CPlanView::GetExtentRect() const
{
    return m_pPlan->m_geometry.GetExtentRect(m_nPane);
}

void CPlanView::PointsToClient(POINT* out, const CPoint2D* in, int n, int dx, int dy) const
{
    m_pPlan->m_geometry.PointsToClient(m_nPane, out, in, n, dx, dy);
}

void CPlanView::SegmentsToClient(const PlanSegment* segments, int n, int dx, int dy, POINT* out) const
{
    m_pPlan->m_geometry.SegmentsToClient(m_nPane, segments, n, dx, dy, out);
}

CPlanView* CPlanView::GetOtherPane() const
{
    // Can be null from the top pane, when no elevation pane is registered, so callers have to test
    // it.
    return m_nPane == kTopPane ? m_pPlan->GetElevationPane() : m_pPlan->GetTopPane();
}

const CFrame& CPlanView::GetOrientation() const
{
    // Refers into the plan's geometry, so it follows later changes there and must not outlive the
    // plan.
    return m_pPlan->m_geometry.m_orientation;
}
