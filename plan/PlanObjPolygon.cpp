// The polygon of Polygon and Spline mode: its vertices placed by the facing-run rule, the drag
// of a new or moved vertex, hit testing, drawing and the drag feedback, the context menu and
// Polygon Properties.

#include "plan/PlanObjPolygon.h"

#include "doc/ReportListDialog.h"
#include "plan/Plan.h"
#include "plan/PlanObjList.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/DC.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <QtGui/QPalette>

#include <array>
#include <cmath>

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kLightGrey = RGB(192, 192, 192);
// Steps no longer than this many plan units are not applied.
constexpr double kMinimumStep = 0.00256;
constexpr int kHitPixels = 3;
// The hit parts of a drag: a new vertex without and with Ctrl, a moved vertex without and with.
constexpr int kNewVertex = kPolygonPendingPart;
// The drag codes below are negative, so they can't be mistaken for a vertex's hit part, which is
// its index plus one and so starts at 1.
constexpr int kNewVertexExact = -3;
constexpr int kMovedVertex = -2;
constexpr int kMovedVertexExact = -1;

// The codes with Ctrl are left out, so their point stays exactly where the mouse puts it, both
// during the steps and at the drop.
bool Snaps(int part)
{
    return part == kNewVertex || part == kMovedVertex;
}

// CancelDrag asks this to tell whether a vertex was taken out of the outline at the press and has
// to go back.
bool IsMovedVertex(int part)
{
    return part == kMovedVertex || part == kMovedVertexExact;
}

// "Vertex %d" with the index.
QString VertexName(int index)
{
    // The placeholder is replaced as plain text, not through a format call, so a string resource
    // without it comes through unchanged.
    return LoadString(IDS_PLAN_VERTEX_NAME).replace(QStringLiteral("%d"), QString::number(index));
}

COLORREF PaneBackground(const CPlanView* pane)
{
    return RgbToColorRef(pane->palette().color(QPalette::Base).rgb());
}

} // namespace

// Set by the constructor and cleared by the destructor of the polygon it points to. It owns
// nothing.
CPlanObjPolygon* CPlanObjPolygon::s_pCurrent = nullptr;
// Shared state, not a property of one polygon: the mode can be off when a polygon is made and on
// later. For this reason Resmooth and OnBeginDrag build an empty m_basis on demand.
BOOL CPlanObjPolygon::s_bSplineMode = FALSE;
double CPlanObjPolygon::s_dBias = 1.0;
double CPlanObjPolygon::s_dTension = 0.0;
int CPlanObjPolygon::s_nSubdivisions = 10;

// Puts p between the vertices first and last and drops those strictly between them, going forward
// from first; answers the index of p. With five vertices and the run 1 to 3, vertex 2 gives way to
// p and the answer is 2. With the run 1 to 2 nothing is dropped and p simply goes in between.
int InsertPointInRun(std::vector<CPoint2D>& outline, int first, int last, CPoint2D p)
{
    const int n = static_cast<int>(outline.size());
    // An outline of no or one vertex has no edge, so first and last are not read; p is appended
    // and its index is the old size.
    if (n <= 1) {
        outline.push_back(p);
        return n;
    }
    if (last > first) {
        outline.erase(outline.begin() + first + 1, outline.begin() + last);
        outline.insert(outline.begin() + first + 1, p);
        return first + 1;
    }
    // The run wraps past the end: everything after first goes, then the vertices before last.
    outline.erase(outline.begin() + std::min(first + 1, n), outline.end());
    // The limit is taken from the size after the first erase, not from n. With five vertices and
    // the run 3 to 1, vertices 4 and 0 go, leaving the old 1, 2, 3 and then p at index 3. The kept
    // vertices are renumbered here, so indices from before the call no longer apply.
    outline.erase(outline.begin(), outline.begin() + std::min(last, static_cast<int>(outline.size())));
    outline.push_back(p);
    return static_cast<int>(outline.size()) - 1;
}

CPlanObjPolygon::CPlanObjPolygon(CPoint2D first, int nPane)
    : CPlanObj(kIdentityFrame, CVector3{0, 0, 0}), m_nPane(nPane)
{
    // A previous polygon is not deleted here: the plan's list owns it, and deleting it would
    // leave the list pointing at freed memory. The plan makes a polygon only when there is
    // none (TrackPolygonClick), and removes it through Detach.
    s_pCurrent = this;
    m_vertices.push_back(first);
    if (s_bSplineMode)
        RebuildBasis();
}

CPlanObjPolygon::~CPlanObjPolygon()
{
    // The test keeps the deletion of an older polygon from clearing the pointer to a newer one.
    if (s_pCurrent == this)
        s_pCurrent = nullptr;
}

// The vertices are two-dimensional and mean something only in the pane they were placed in, so
// drawing and hit testing ask this first. It also accepts a null pane or one without a plan,
// answering false.
bool CPlanObjPolygon::IsOwnPane(const CPlanView* pPane) const
{
    return pPane != nullptr && pPane->GetPlan() != nullptr && pPane->m_nPane == m_nPane;
}

// Must follow each lasting change of m_vertices. With fewer than three vertices m_smoothed keeps
// its old contents, so whoever draws it has to check the vertex count first, as Draw does.
void CPlanObjPolygon::Resmooth()
{
    if (s_bSplineMode && m_vertices.size() >= 3) {
        if (m_basis.empty())
            RebuildBasis();
        SmoothVertices();
    }
}

// ---- drawing ----------------------------------------------------------------------------------

namespace {

// Plan points to the pane's client points, offset by its scroll position.
std::vector<POINT> ToClient(const CPlanView* pane, const CPoint2D* points, size_t n)
{
    const POINT scroll = pane->GetPictureScroll();
    std::vector<POINT> out(n);
    for (size_t i = 0; i < n; ++i) {
        const POINT p = pane->PlanToClient(points[i]);
        out[i] = {p.x + scroll.x, p.y + scroll.y};
    }
    return out;
}

void DrawPolyline(CDC* dc, const std::vector<POINT>& points, bool closed)
{
    if (points.empty())
        return;
    dc->MoveTo(points[0].x, points[0].y);
    for (size_t i = 1; i < points.size(); ++i)
        dc->LineTo(points[i].x, points[i].y);
    // Two points are not closed, since the closing line would only retrace the first one.
    if (closed && points.size() > 2)
        dc->LineTo(points[0].x, points[0].y);
}

void DrawMark(CDC* dc, POINT p)
{
    // With the GDI rule that the right and bottom bounds are excluded, these offsets give a square
    // of 7 pixels centred on p.
    dc->Rectangle(p.x - 3, p.y - 3, p.x + 4, p.y + 4);
}

} // namespace

void CPlanObjPolygon::Draw(CDC* pDC, CPlanView* pPane)
{
    if (!IsOwnPane(pPane))
        return;
    // While a drag runs the lists leave the polygon out: its feedback shows it.
    if (m_bDragStarted)
        return;
    const std::vector<POINT> vertices = ToClient(pPane, m_vertices.data(), m_vertices.size());
    pDC->SelectPen(kRed);
    pDC->SelectBrush(PaneBackground(pPane));
    for (const POINT& p : vertices)
        DrawMark(pDC, p);
    if (vertices.size() >= 3 && s_bSplineMode && !m_smoothed.empty())
        DrawPolyline(pDC, ToClient(pPane, m_smoothed.data(), m_smoothed.size()), false);
    // In spline mode the curve takes the red pen and the straight outline through the vertices
    // steps back to grey; otherwise the outline itself is red.
    pDC->SelectPen(s_bSplineMode ? kLightGrey : kRed);
    if (vertices.size() >= 2)
        DrawPolyline(pDC, vertices, true);
}

// The figure is drawn whole for the present state, so that erasing it before a step and
// drawing it after leaves one shape in the feedback list however long the drag runs.
void CPlanObjPolygon::DrawDragFigure(CDC* pDC, CPlanView* pPane) const
{
    pDC->SelectPen(kRed);
    pDC->SelectBrush(PaneBackground(pPane));
    // These are the fixed vertices, without the dragged point. Those that the shown run would
    // replace keep their marks although the outline already passes them by, because they are
    // dropped only in Validate.
    for (const POINT& p : ToClient(pPane, m_vertices.data(), m_vertices.size()))
        DrawMark(pDC, p);
    // The dragged point gets its mark only while it is part of the shown outline.
    if (m_bShownRun)
        DrawMark(pDC, ToClient(pPane, &m_pending, 1)[0]);
    if (m_shown.size() >= 3 && s_bSplineMode && !m_smoothed.empty())
        DrawPolyline(pDC, ToClient(pPane, m_smoothed.data(), m_smoothed.size()), false);
    pDC->SelectPen(s_bSplineMode ? kLightGrey : kRed);
    // With one fixed vertex there is no outline yet, just a line from it to the dragged point.
    if (m_shown.size() == 2) {
        const std::array<CPoint2D, 2> line = {m_shown[0], m_pending};
        DrawPolyline(pDC, ToClient(pPane, line.data(), line.size()), false);
    } else if (m_shown.size() >= 3) {
        DrawPolyline(pDC, ToClient(pPane, m_shown.data(), m_shown.size()), true);
    }
}

// Toggles the figure, so a change of the shown state needs one call before it, to take the old
// figure away, and one after it. The state must not change between drawing and erasing, or the two
// figures would not match.
void CPlanObjPolygon::DrawFeedback(CPlan* pPlan)
{
    if (pPlan == nullptr)
        return;
    for (CPlanView* pane : {pPlan->GetTopPane(), pPlan->GetElevationPane()})
        if (IsOwnPane(pane))
            pane->ToggleFeedback([this, pane](CDC& dc) { DrawDragFigure(&dc, pane); });
}

// ---- the plan object's answers -------------------------------------------------------------------

void CPlanObjPolygon::Detach(CPlan* pPlan, BOOL bRedraw)
{
    CPlanObjList::RemoveAndDelete(this, pPlan, bRedraw);
}

int CPlanObjPolygon::HitTest(CPlanView* pPane, CPoint2D point, CVector3* pHitOffset)
{
    if (pHitOffset != nullptr)
        *pHitOffset = CVector3{0, 0, 0};
    if (!IsOwnPane(pPane))
        return 0;
    const double tolerance = pPane->PixelsToLength(kHitPixels);
    // Goes backwards because Draw paints the marks in ascending order: where two overlap, the one
    // on top is hit. The answer is the index plus one, leaving 0 for a miss.
    for (int i = static_cast<int>(m_vertices.size()) - 1; i >= 0; --i) {
        const CPoint2D& v = m_vertices[static_cast<size_t>(i)];
        if (std::abs(point.x - v.x) < tolerance && std::abs(point.y - v.y) < tolerance)
            return i + 1;
    }
    return 0;
}

// The second coordinate is plan Z in the top pane and plan Y in the elevation pane. The axis
// across the pane is left as it was, since a flat polygon has no extent there.
void CPlanObjPolygon::WidenBox(CBox3& box, const CPoint2D& p) const
{
    WidenRange(box.minX, box.maxX, p.x);
    if (m_nPane == kTopPane)
        WidenRange(box.minZ, box.maxZ, p.y);
    else
        WidenRange(box.minY, box.maxY, p.y);
}

// Only widens the box and never empties it, so a caller wanting the polygon's own extents must
// start from kEmptyBox. On FALSE the box is untouched.
BOOL CPlanObjPolygon::GetExtents(CPlan*, CBox3* pBox, int nKindMask, BOOL)
{
    if ((nKindMask & kPlanPolygon) == 0 || m_vertices.empty() || pBox == nullptr)
        return FALSE;
    for (const CPoint2D& v : m_vertices)
        WidenBox(*pBox, v);
    // During a drag the moving point is not in m_vertices and has to be added separately.
    if (m_bDragStarted)
        WidenBox(*pBox, m_pending);
    return TRUE;
}

CRect* CPlanObjPolygon::GetToolRect(CRect* pOut, int nPart, CPlanView* pPane, CPoint2D)
{
    *pOut = CRect(0, 0, 0, 0);
    // Part 0 and the negative drag codes fail this test and leave the rectangle empty.
    if (nPart >= 1 && nPart <= static_cast<int>(m_vertices.size()) && pPane != nullptr) {
        const POINT p = pPane->PlanToClient(m_vertices[static_cast<size_t>(nPart - 1)]);
        *pOut = CRect(p.x - kHitPixels, p.y - kHitPixels, p.x + kHitPixels, p.y + kHitPixels);
    }
    return pOut;
}

UINT CPlanObjPolygon::GetMenuId(int nPart, CPlanView*)
{
    return nPart != 0 ? kPolygonMenu : 0;
}

// Names count from 0 while parts count from 1, so part 1 is vertex 0, as in the properties list.
// For a part that is no vertex the text stays as it was.
void CPlanObjPolygon::GetName(int nPart, std::string& text)
{
    if (nPart < 1 || nPart > static_cast<int>(m_vertices.size()))
        return;
    text = FitObjectName(VertexName(nPart - 1).toStdString());
}

UINT CPlanObjPolygon::GetCursorId(int nPart)
{
    return nPart >= 1 ? IDC_PLAN_MOVE_POINT : 0;
}

// Reports the dragged point, not a vertex under the mouse.
BOOL CPlanObjPolygon::GetPositionText(CPlanView*, QString& text)
{
    text = QString::asprintf("%1.2f, %1.2f", m_pending.x, m_pending.y);
    return TRUE;
}

void CPlanObjPolygon::OnDblClk(int nPart, CPlanView* pPane)
{
    DeleteVertex(nPart, pPane);
}

void CPlanObjPolygon::DeleteVertex(int nPart, CPlanView* pPane)
{
    // The last remaining vertex is kept; a polygon goes away as a whole through Detach.
    if (nPart < 1 || nPart > static_cast<int>(m_vertices.size()) || m_vertices.size() < 2)
        return;
    CPlan* plan = pPane != nullptr ? pPane->GetPlan() : nullptr;
    // Asked for before the erase, while the outline and m_extents still include the vertex that is
    // about to go.
    if (plan != nullptr)
        Redraw(plan, TRUE);
    m_vertices.erase(m_vertices.begin() + (nPart - 1));
    Resmooth();
    // Emptied first because GetExtents only widens; otherwise the box could not shrink after the
    // loss of an outer vertex.
    m_extents = kEmptyBox;
    GetExtents(plan, &m_extents, kAllKinds, TRUE);
}

void CPlanObjPolygon::OnCommand(CPlanView* pPane, UINT nID, CPoint2D point)
{
    switch (nID) {
    case ID_PLAN_POLYGON_DELETE_VERTEX:
        if (const int part = HitTest(pPane, point, nullptr); part != 0)
            DeleteVertex(part, pPane);
        break;
    case ID_PLAN_POLYGON_DELETE:
        // Detach deletes this object, so no member may be used after it.
        if (pPane != nullptr && pPane->GetPlan() != nullptr)
            Detach(pPane->GetPlan(), TRUE);
        break;
    case ID_PLAN_POLYGON_PROPERTIES: ShowPolygonProperties(pPane); break;
    default: break;
    }
}

void CPlanObjPolygon::OnUpdateCommand(CPlanView*, CCmdUI* pCmdUI, CPoint2D)
{
    switch (pCmdUI->m_nID) {
    case ID_PLAN_POLYGON_DELETE_VERTEX:
    case ID_PLAN_POLYGON_DELETE:
    // Enabled without looking at the point; OnCommand repeats the hit test, so a miss deletes no
    // vertex.
    case ID_PLAN_POLYGON_PROPERTIES: pCmdUI->Enable(TRUE); break;
    default: break;
    }
}

void CPlanObjPolygon::ShowPolygonProperties(CPlanView* pPane)
{
    const int rows = static_cast<int>(m_vertices.size());
    // One flat list, row by row with three cells each: vertex i starts at cell 3 * i. A second
    // vertex at (1.5, -2) fills cells 3 to 5 with its name, 1.50 and -2.00.
    std::vector<QString> cells;
    cells.reserve(static_cast<size_t>(rows) * 3);
    for (int i = 0; i < rows; ++i) {
        const CPoint2D& v = m_vertices[static_cast<size_t>(i)];
        cells.push_back(VertexName(i));
        // asprintf formats with the C locale whatever the user's locale.
        cells.push_back(QString::asprintf("%2.2f", v.x));
        cells.push_back(QString::asprintf("%2.2f", v.y));
    }
    const std::array<QString, 3> headings = {LoadString(IDS_PLAN_VERTEX), QStringLiteral("X"), QStringLiteral("Y")};
    const std::array<double, 3> widths = {0.4, 0.3, 0.3};
    const QPalette palette = pPane != nullptr ? pPane->palette() : QPalette();
    const COLORREF base = RgbToColorRef(palette.color(QPalette::Base).rgb());
    const COLORREF text = RgbToColorRef(palette.color(QPalette::Text).rgb());
    CReportListDialog dialog(pPane, IDD_POLYGON_PROPERTIES, rows, 3, widths, cells, headings, base, text, base);
    if (dialog.DoModal() == IDOK)
        MessageBeep(0);
}

// ---- the drag -------------------------------------------------------------------------------------

BOOL CPlanObjPolygon::OnBeginDrag(CPlan*, int, UINT nKeyFlags, BOOL)
{
    // Movement that no step has used up yet; it must start at zero, or the rest of an earlier drag
    // would shift this one.
    m_snapRemainder = CPoint2D{0, 0};
    m_nStartIndex = -1;
    if (m_nHitPart == kNewVertex && (nKeyFlags & MK_CONTROL) != 0)
        m_nHitPart = kNewVertexExact;
    // A moved vertex is taken out of m_vertices for the whole drag and lives in m_pending, so that
    // from here on it is treated like a new one. For a new vertex m_pending is read as it stands
    // and must be set before the press gets here.
    if (m_nHitPart >= 1) {
        const auto index = static_cast<size_t>(m_nHitPart - 1);
        if (index >= m_vertices.size())
            return FALSE;
        m_pending = m_vertices[index];
        m_startPosition = m_pending;
        m_nStartIndex = static_cast<int>(index);
        m_vertices.erase(m_vertices.begin() + static_cast<ptrdiff_t>(index));
        m_nHitPart = (nKeyFlags & MK_CONTROL) != 0 ? kMovedVertexExact : kMovedVertex;
    }
    // Three outlines run side by side: m_vertices holds the fixed vertices and changes only at the
    // end, m_shown is what the feedback displays, and m_candidate is what the next step would
    // show.
    m_shown = m_vertices;
    m_candidate = m_vertices;
    m_candidatePoint = m_pending;
    // Fewer than two fixed vertices have no edge to face, so the point is simply appended and no
    // run is kept.
    if (m_vertices.size() < 2) {
        m_shown.push_back(m_pending);
        m_candidate.push_back(m_pending);
        m_bShownRun = FALSE;
        return TRUE;
    }
    int first = -1;
    int last = -1;
    m_bShownRun = FindFacingEdgeRun(m_vertices.data(), static_cast<int>(m_vertices.size()), m_pending, first, last)
                      ? TRUE
                      : FALSE;
    if (m_bShownRun) {
        m_nShownFirst = m_nCandidateFirst = first;
        m_nShownLast = m_nCandidateLast = last;
        m_nShownIndex = InsertPointInRun(m_shown, first, last, m_pending);
        m_nCandidateIndex = InsertPointInRun(m_candidate, first, last, m_pending);
    } else {
        m_nShownFirst = m_nCandidateFirst = m_nShownLast = m_nCandidateLast = -1;
    }
    if (s_bSplineMode) {
        if (m_basis.empty())
            RebuildBasis();
        SmoothPolygon(m_candidateSmoothed, m_candidate);
        m_smoothed = m_candidateSmoothed;
    }
    return TRUE;
}

BOOL CPlanObjPolygon::ComputeStep(CPlan* pPlan, CVector3 move, CVector3, CVector3)
{
    // The move arrives in the coordinates that the plan's orientation leads to; it is turned back
    // into plan axes, of which the pane uses two.
    const CVector3 d = InverseTransformVector(move, pPlan->m_geometry.m_orientation);
    m_snapRemainder.x += d.x;
    m_snapRemainder.y += m_nPane == kTopPane ? d.z : d.y;
    // Built from the applied point plus all unused movement, so small moves add up until they
    // reach the next grid point. If the grid rounds to 10 and the point is at 20, a move of 4
    // gives 24, snaps back to 20 and is kept; a further 3 gives 27, which snaps to 30.
    m_candidatePoint = CPoint2D{m_pending.x + m_snapRemainder.x, m_pending.y + m_snapRemainder.y};
    if (Snaps(m_nHitPart))
        SnapToGrid(m_candidatePoint);
    const CPoint2D s{m_candidatePoint.x - m_pending.x, m_candidatePoint.y - m_pending.y};
    if (std::hypot(s.x, s.y) <= kMinimumStep)
        return FALSE;
    if (m_vertices.size() < 2) {
        m_snapRemainder.x -= s.x;
        m_snapRemainder.y -= s.y;
        m_candidate = m_vertices;
        m_candidate.push_back(m_candidatePoint);
        return TRUE;
    }
    int first = -1;
    int last = -1;
    m_bCandidateRun =
        FindFacingEdgeRun(m_vertices.data(), static_cast<int>(m_vertices.size()), m_candidatePoint, first, last)
            ? TRUE
            : FALSE;
    BOOL answer = FALSE;
    if (m_bCandidateRun) {
        // Only the distance really taken is used up. In the example above 7 - 10 leaves -3, so the
        // next step again starts from the true mouse position, 27.
        m_snapRemainder.x -= s.x;
        m_snapRemainder.y -= s.y;
        m_nCandidateFirst = first;
        m_nCandidateLast = last;
        // Starts afresh from the fixed vertices, so those replaced in an earlier candidate return
        // when the new run does not cover them.
        m_candidate = m_vertices;
        m_nCandidateIndex = InsertPointInRun(m_candidate, first, last, m_candidatePoint);
        answer = TRUE;
    } else if (m_bShownRun) {
        // No run faces the point: the outline is shown without it, and the step does not count.
        DrawFeedback(pPlan);
        // The remainder is not reduced in this branch: m_pending stays where it was, and the next
        // step measures the whole distance from there again.
        m_bShownRun = FALSE;
        m_nShownFirst = m_nShownLast = -1;
        m_shown = m_vertices;
        if (s_bSplineMode)
            SmoothPolygon(m_smoothed, m_vertices);
        DrawFeedback(pPlan);
    }
    if (s_bSplineMode)
        SmoothPolygon(m_candidateSmoothed, m_candidate);
    return answer;
}

// Makes the result of ComputeStep the shown state, and so relies on that call having answered TRUE
// just before. m_vertices is not touched, which is what lets CancelDrag restore the outline.
void CPlanObjPolygon::ApplyStep(CPlan*, CVector3, CVector3, CVector3)
{
    m_pending = m_candidatePoint;
    m_shown = m_candidate;
    if (m_vertices.size() >= 2) {
        m_bShownRun = m_bCandidateRun;
        m_nShownFirst = m_nCandidateFirst;
        m_nShownLast = m_nCandidateLast;
        m_nShownIndex = m_nCandidateIndex;
        if (s_bSplineMode)
            m_smoothed = m_candidateSmoothed;
    }
}

BOOL CPlanObjPolygon::Validate(CPlan*)
{
    // After a press without any applied step the point is still where it started and may lie off
    // the grid. As snapping can shift it, the run is looked up again below instead of taking the
    // one from the last step.
    if (Snaps(m_nHitPart))
        SnapToGrid(m_pending);
    if (m_vertices.size() >= 2) {
        int first = -1;
        int last = -1;
        m_bCandidateRun =
            FindFacingEdgeRun(m_vertices.data(), static_cast<int>(m_vertices.size()), m_pending, first, last) ? TRUE
                                                                                                              : FALSE;
        if (m_bCandidateRun) {
            InsertPointInRun(m_vertices, first, last, m_pending);
            m_bShownRun = FALSE;
        }
    } else {
        m_vertices.push_back(m_pending);
    }
    // Marks the moved vertex as settled, so that a later CancelDrag does not insert it a second
    // time.
    m_nStartIndex = -1;
    Resmooth();
    return TRUE;
}

void CPlanObjPolygon::CancelDrag(CPlan* pPlan)
{
    // A moved vertex goes back where it stood, so the outline is exactly as it was; a new one is
    // simply not added.
    if (IsMovedVertex(m_nHitPart) && m_nStartIndex >= 0) {
        // The fixed vertices did not change during the drag, so the old index fits again: vertex 4
        // of five was taken out of the end, and inserting at 4, now the size, puts it back there.
        const auto index = std::min(static_cast<size_t>(m_nStartIndex), m_vertices.size());
        m_vertices.insert(m_vertices.begin() + static_cast<ptrdiff_t>(index), m_startPosition);
    }
    m_nStartIndex = -1;
    m_bShownRun = FALSE;
    // Runs after the vertex is back, so the curve matches the restored outline before the base
    // class finishes the cancel.
    Resmooth();
    CPlanObj::CancelDrag(pPlan);
    m_bDragging = FALSE;
}
