/*
 * Prints the plan on a single page. The print commands set the plan's print-object flag and pass
 * the framework's print command to the top pane, and the print job hands the device size to
 * PrintPlanPage. That function works out a square layout, draws the frames and texts, then puts
 * the page's box and zoom into the plan's geometry so that the panes' own drawing fills the
 * frames. The flag selects both the extents that are fitted and the object name in the title, so
 * it has to be set before the command is passed on.
 */
#include "plan/PlanPrint.h"

#include "doc/KvaDoc.h"
#include "model/PositNode.h"
#include "plan/Plan.h"
#include "plan/PlanGrid.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanSettings.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/DC.h"
#include "platform/StringTable.h"
#include "res/resource.h"

#include <QtCore/QLocale>
#include <QtGui/QFont>
#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>

#include <algorithm>
#include <cmath>

std::function<QDateTime()> g_planPrintClock = [] { return QDateTime::currentDateTime(); };

namespace {

constexpr COLORREF kBlack = RGB(0, 0, 0);

// Uses whatever pen and raster operation the caller has selected. The right and bottom lines lie
// at left + width and top + height, so neighbouring frames need a gap of their own.
void DrawFrame(CDC* dc, int left, int top, int width, int height)
{
    dc->MoveTo(left, top);
    dc->LineTo(left + width, top);
    dc->LineTo(left + width, top + height);
    dc->LineTo(left, top + height);
    dc->LineTo(left, top);
}

// The date and time as "%H:%M,  %A, %B %d, %Y" with English names.
QString PrintedDate(const QDateTime& when)
{
    return QLocale::c().toString(when, QStringLiteral("HH:mm,  dddd, MMMM dd, yyyy"));
}

QString GridText()
{
    // The resource string is used as a printf format, so it must contain exactly one
    // floating-point conversion. The division keeps the argument a double whatever the type of the
    // setting.
    const QByteArray format = LoadString(IDS_PLAN_GRID_SPACING).toUtf8();
    return QString::asprintf(format.constData(), g_PlanSettings.dGridSize / 1.0);
}

QString TitleText(CPlan* plan)
{
    QString title = LoadString(AFX_IDS_APP_TITLE);
    if (plan->m_pDoc != nullptr)
        title += QStringLiteral(" - ") + plan->m_pDoc->GetTitle();
    if (plan->m_bPrintObject) {
        title += QStringLiteral(" : ");
        CPlanObjPosit* current = CPlanObjPosit::FindCurrentPlanObj(plan);
        const CSceneNode* node = current != nullptr ? current->GetNode() : nullptr;
        // Only a positioned node has its name printed here; one without a name adds an empty
        // string.
        if (node != nullptr && node->GetType() == kNodePosit)
            title += QString::fromStdString(static_cast<const CPositNode*>(node)->GetName().value_or(std::string()));
    }
    return title;
}

// One pane's part of the page: the grid dots and the plan objects drawn through the pane, with
// the frame as the clip and the frame's corner as the pane's scroll position.
void PrintPane(CPlan* plan, CPlanView* pane, CDC* dc, const CRect& frame)
{
    // The clip is narrowed to the frame for this pane only, and the old clip box is put back at
    // the end so that the next pane can draw.
    const CRect full = dc->GetClipBox();
    dc->SelectClipRect(frame);
    const POINT offset{frame.left, frame.top};
    const PlanSettings& s = g_PlanSettings;
    // The grid gets a rectangle of the frame's size starting at 0,0, because it works in pane
    // coordinates; offset moves the dots to the frame's place on the page.
    if (s.bGridVisible)
        DrawPlanGrid(*dc, plan->m_geometry, pane->m_nPane, CRect(0, 0, frame.Width(), frame.Height()), offset,
                     s.dGridSize, kBlack);
    // The pane receives the address of a local variable, so the pointer must be reset to null
    // before this function returns.
    pane->SetPrintOffset(&offset);
    plan->m_root.Draw(dc, pane);
    pane->SetPrintOffset(nullptr);
    dc->SelectClipRect(full);
}

} // namespace

// With no top pane, or a page without area, nothing is drawn and pLayout stays unwritten.
// Otherwise the layout is computed completely before the first line is drawn.
void PrintPlanPage(CPlan* pPlan, CDC* pDC, int cx, int cy, BOOL bLandscape, CPlanPageLayout* pLayout)
{
    CPlanPageLayout layout;
    CPlanView* topPane = pPlan->GetTopPane();
    CPlanView* elevPane = pPlan->GetElevationPane();
    if (topPane == nullptr || cx <= 0 || cy <= 0)
        return;
    const bool elevation = elevPane != nullptr;
    // The page's numbers in unsigned arithmetic, every division discarding its remainder.
    const uint32_t side = static_cast<uint32_t>(std::min(cx, cy));
    layout.gap = elevation ? 30u : 0u;
    // S is the side of the square shared by the views, not counting the gap between them. A
    // portrait page of 1000 by 1400 pixels with both views gives 900 - 30 = 870, left 43, top 87
    // and a font height of 18.
    layout.S = 9u * side / 10u - layout.gap;
    const uint32_t S = layout.S;
    layout.left = (S / 10u) / 2u;
    layout.top = bLandscape ? S / 20u : S / 10u;
    layout.fontHeight = S / 48u;

    // The extents printed: the current object's with the print-object flag, else the scene's.
    CBox3 b = kEmptyBox;
    // With the flag set but no current object, the extents of the whole scene are used.
    CPlanObjPosit* current = pPlan->m_bPrintObject ? CPlanObjPosit::FindCurrentPlanObj(pPlan) : nullptr;
    if (current != nullptr)
        current->GetExtents(pPlan, &b, kAllKinds, TRUE);
    else
        pPlan->m_root.GetExtents(pPlan, &b, kAllKinds, TRUE);
    const CBox3 savedVisible = pPlan->m_geometry.m_visible;
    const double savedZoom = pPlan->m_geometry.m_dZoom;
    // Written as negations so that a NaN bound also counts as empty. An empty axis keeps the
    // centre of the visible box and adds nothing to the size to be fitted.
    const bool emptyX = !(b.maxX >= b.minX);
    const bool emptyY = !(b.maxY >= b.minY);
    const bool emptyZ = !(b.maxZ >= b.minZ);
    CVector3 centre{(savedVisible.minX + savedVisible.maxX) / 2, (savedVisible.minY + savedVisible.maxY) / 2,
                    (savedVisible.minZ + savedVisible.maxZ) / 2};
    if (!emptyX)
        centre.x = (b.minX + b.maxX) / 2;
    if (!emptyY)
        centre.y = (b.minY + b.maxY) / 2;
    if (!emptyZ)
        centre.z = (b.minZ + b.maxZ) / 2;
    // The factor 1.1 leaves a margin around the extents. Without the side view hY stays zero, so
    // the height of the scene does not influence the zoom.
    const double wX = emptyX ? 0.0 : 1.1 * (b.maxX - b.minX);
    const double wZ = emptyZ ? 0.0 : 1.1 * (b.maxZ - b.minZ);
    const double hY = elevation && !emptyY ? 1.1 * (b.maxY - b.minY) : 0.0;
    // The views share the width but are stacked, so their heights add up and the larger demand
    // sets the zoom. With S = 870 and extents of 100 in x, 40 in z and 20 in y, wX = 110 exceeds
    // 44 + 22 = 66, and the zoom is 870 / 110, about 7.9.
    double zoom = wZ + hY > wX ? S / (wZ + hY) : (wX > 0 ? S / wX : 0.0);
    // Nothing to fit (no extents, or a point): the plan's own zoom, about the visible centre.
    if (!(zoom > 0) || !std::isfinite(zoom))
        zoom = savedZoom;
    layout.zoom = zoom;
    // The square's height is divided in the ratio wZ to hY, rounded to the nearest pixel: 44 to 22
    // with S = 870 gives 580 and 290. The side view takes the remainder, so both heights always
    // add up to S.
    if (!elevation)
        layout.topH = S;
    else if (wZ > 0)
        layout.topH = static_cast<uint32_t>(std::floor(S / (hY / wZ + 1) + 0.5));
    else
        layout.topH = hY > 0 ? 0u : S / 2u;
    layout.elevH = S - layout.topH;
    layout.y0 = layout.top + layout.topH + layout.gap;
    // Pixel sizes are turned back into plan units, so the page box has exactly the shape of the
    // frames at this zoom and the printed extents sit in their middle.
    const double halfX = (S / zoom) / 2;
    const double halfZ = (layout.topH / zoom) / 2;
    const double halfY = (layout.elevH / zoom) / 2;
    CBox3& page = layout.page;
    page.minX = centre.x - halfX;
    page.maxX = centre.x + halfX;
    page.minZ = centre.z - halfZ;
    page.maxZ = centre.z + halfZ;
    page.minY = centre.y - halfY;
    page.maxY = centre.y + halfY;

    const int left = static_cast<int>(layout.left);
    const int top = static_cast<int>(layout.top);
    const int s = static_cast<int>(S);
    // The frames.
    const int previousRop = pDC->SetROP2(R2_COPYPEN);
    pDC->SelectPen(kBlack, 2);
    DrawFrame(pDC, left, top, s, static_cast<int>(layout.topH));
    if (elevation)
        DrawFrame(pDC, left, static_cast<int>(layout.y0), s, static_cast<int>(layout.elevH));
    pDC->SelectPen(kBlack, 1);

    // The texts.
    {
        // The texts go straight to the painter; save and restore keep their font, pen and
        // composition mode from leaking into the pane drawing below.
        QPainter& painter = pDC->Painter();
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QFont font(QStringLiteral("Arial"));
        // S below 48 gives a font height of zero, and QFont needs a pixel size above zero.
        font.setPixelSize(std::max<int>(1, static_cast<int>(layout.fontHeight)));
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 0));
        const QFontMetrics metrics(font);
        const QString title = TitleText(pPlan);
        const QString date = PrintedDate(g_planPrintClock());
        const QString grid = GridText();
        // drawText takes the baseline, so the title stands just above the upper frame, centred on
        // the square.
        painter.drawText(QPoint(left + s / 2 - metrics.horizontalAdvance(title) / 2, top), title);
        // Landscape pages have their spare room to the right of the square, portrait pages below
        // it.
        if (bLandscape) {
            painter.drawText(QPoint(left + s + 10, top + s / 24), date);
            painter.drawText(QPoint(left + s + 10, top + 2 * s / 24), grid);
        } else {
            // The gap is added because the two stacked frames together are S + gap high.
            const int baseline = top + s + static_cast<int>(layout.gap + layout.fontHeight);
            painter.drawText(QPoint(left, baseline), grid);
            painter.drawText(QPoint(left + s - metrics.horizontalAdvance(date), baseline), date);
        }
        painter.restore();
    }

    // The panes, drawn through the plan's view set for the page.
    pPlan->m_geometry.m_visible = page;
    pPlan->m_geometry.m_dZoom = zoom;
    PrintPane(pPlan, topPane, pDC, CRect(left, top, left + s, top + static_cast<int>(layout.topH)));
    if (elevation)
        PrintPane(pPlan, elevPane, pDC,
                  CRect(left, static_cast<int>(layout.y0), left + s, static_cast<int>(layout.y0 + layout.elevH)));
    pPlan->m_geometry.m_visible = savedVisible;
    pPlan->m_geometry.m_dZoom = savedZoom;
    pDC->SetROP2(previousRop);
    topPane->Invalidate(TRUE);
    if (pLayout != nullptr)
        *pLayout = layout;
}

BOOL CPlanPrintJob::OnPreparePrinting(CPrintInfo* pInfo)
{
    // Set before DoPreparePrinting, which passes the page range to the print dialog.
    pInfo->nMaxPage = 1;
    if (pInfo->bDirect)
        return FALSE;
    return DoPreparePrinting(pInfo);
}

void CPlanPrintJob::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    PrintPlanPage(m_pPlan, pDC, pInfo->deviceSize.width(), pInfo->deviceSize.height(), pInfo->bLandscape);
}

// ---- the plan's print commands ----------------------------------------------------------------

void CPlan::OnPrint()
{
    // PrintPlanPage leaves the flag as it finds it, so printing the scene has to clear what an
    // earlier object print may have set.
    m_bPrintObject = FALSE;
    if (m_pTopPane != nullptr)
        m_pTopPane->OnCmdMsg(ID_FILE_PRINT, CN_COMMAND, nullptr, nullptr);
}

void CPlan::OnPrintObject()
{
    // Without a current object the scene is printed.
    m_bPrintObject = CPlanObjPosit::FindCurrentPlanObj(this) != nullptr ? TRUE : FALSE;
    if (m_pTopPane != nullptr)
        m_pTopPane->OnCmdMsg(ID_FILE_PRINT, CN_COMMAND, nullptr, nullptr);
}

void CPlan::OnUpdatePrint(CCmdUI* pCmdUI)
{
    // The scene is printable while a flat object is current: the scene's extents decide.
    pCmdUI->Enable(IsPositiveBox(m_sceneExtents) ? TRUE : FALSE);
}

void CPlan::OnUpdatePrintObject(CCmdUI* pCmdUI)
{
    const CSceneNode* current = m_pDoc != nullptr ? m_pDoc->GetCurrentNode() : nullptr;
    // The root being worked on does not count as an object. Without a document current is null,
    // and the short circuit keeps m_pDoc from being dereferenced.
    const bool object = current != nullptr && current != m_pDoc->GetWorkingRoot();
    pCmdUI->Enable(object && IsPositiveBox(m_objectExtents) ? TRUE : FALSE);
}
