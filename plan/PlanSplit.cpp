// The plan's rows: the top pane and the elevation pane below it, the split box and the bar
// between them, the ratio the rows keep, the split state of the layouts, and the exchange of the
// elevation pane with the height ruler.

#include "plan/Plan.h"

#include "plan/PlanRuler.h"
#include "plan/PlanSplitState.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "platform/FrameWnd.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QTimer>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// The control id of row 1's pane: the framework numbers panes 59648 + 16 × row + column.
constexpr UINT kElevationPaneId = AFX_IDW_PANE_FIRST + 16;
constexpr int kSplitBoxHeight = 7;

// The small handle above the top row's vertical bar: dragged down and dropped it splits there;
// a double click splits at two thirds.
class CSplitBox : public QWidget {
public:
    CSplitBox(CPlan* pPlan, QWidget* pParent) : QWidget(pParent), m_pPlan(pPlan)
    {
        setFixedHeight(kSplitBoxHeight);
        setCursor(Qt::SplitVCursor);
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Dark);
    }

protected:
    void mousePressEvent(QMouseEvent* event) override { m_bDragging = event->button() == Qt::LeftButton; }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (!m_bDragging || event->button() != Qt::LeftButton)
            return;
        m_bDragging = false;
        const QPoint drop = m_pPlan->mapFromGlobal(event->globalPosition().toPoint());
        // The box is removed by the split: split once this event is over.
        const int y = drop.y();
        CPlan* plan = m_pPlan;
        QTimer::singleShot(0, plan, [plan, y] { plan->SplitRow(y); });
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        m_bDragging = false;
        if (event->button() != Qt::LeftButton)
            return;
        CPlan* plan = m_pPlan;
        QTimer::singleShot(0, plan, [plan] { plan->OnSplitBoxDblClk(); });
    }

private:
    CPlan* m_pPlan;
    bool m_bDragging = false;
};

// A double click on the bar between the rows.
class CSplitterBarFilter : public QObject {
public:
    CSplitterBarFilter(CPlan* pPlan, QObject* pParent) : QObject(pParent), m_pPlan(pPlan) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick)
            return false;
        CPlan* plan = m_pPlan;
        // The bar goes with the row it deletes: delete once this event is over.
        QTimer::singleShot(0, plan, [plan] { plan->OnSplitterBarDblClk(); });
        return true;
    }

private:
    CPlan* m_pPlan;
};

CFrameWnd* MainFrame()
{
    return dynamic_cast<CFrameWnd*>(AfxGetMainWnd());
}

} // namespace

CPlan::Row CPlan::MakeRow(QWidget* pRow, CPlanView* pPane, int nIndex)
{
    Row row;
    row.pRow = pRow;
    row.pPane = pPane;
    // A row can be made as small as the user drags it; below the minimum it is deleted.
    pRow->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    auto* layout = new QHBoxLayout(pRow);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    row.pSplitBox = new CSplitBox(this, pRow);
    row.pVertBar = new QScrollBar(Qt::Vertical, pRow);
    column->addWidget(row.pSplitBox);
    column->addWidget(row.pVertBar, 1);
    layout->addWidget(pPane, 1);
    layout->addLayout(column);
    m_pRows->insertWidget(nIndex, pRow);
    m_rows.insert(m_rows.begin() + nIndex, row);
    QScrollBar* vertBar = row.pVertBar;
    connect(vertBar, &QScrollBar::valueChanged, this, [this, vertBar] { OnBarMoved(vertBar); });
    pPane->SetPlan(this);
    ShowSplitBox();
    return row;
}

void CPlan::ShowSplitBox()
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        m_rows[i].pSplitBox->setVisible(i == 0 && m_rows.size() == 1);
    if (m_rows.size() == 2)
        if (QSplitterHandle* handle = m_pRows->handle(1)) {
            if (handle->findChild<CSplitterBarFilter*>() == nullptr)
                handle->installEventFilter(new CSplitterBarFilter(this, handle));
        }
}

CPlanView* CPlan::GetPane(int nRow) const
{
    return nRow >= 0 && nRow < GetRowCount() ? m_rows[static_cast<size_t>(nRow)].pPane : nullptr;
}

int CPlan::GetRowHeight(int nRow) const
{
    return nRow >= 0 && nRow < GetRowCount() ? m_rows[static_cast<size_t>(nRow)].pRow->height() : 0;
}

QWidget* CPlan::GetSplitBox() const
{
    return m_rows.empty() ? nullptr : m_rows.front().pSplitBox;
}

QWidget* CPlan::GetSplitterBar() const
{
    return m_rows.size() == 2 ? m_pRows->handle(1) : nullptr;
}

CPlanView* CPlan::GetActivePane() const
{
    CFrameWnd* frame = MainFrame();
    CView* active = frame != nullptr ? frame->GetActiveView() : nullptr;
    for (const Row& row : m_rows)
        if (row.pPane == active)
            return row.pPane;
    return nullptr;
}

void CPlan::RegisterElevationPane(CPlanView* pPane)
{
    m_pElevPane = pPane;
    m_bSplit = TRUE;
    m_geometry.SetElevationPane(true);
}

void CPlan::UnregisterPane(CPlanView* pPane)
{
    if (m_bDestroying)
        return;
    if (m_pContextPane == pPane)
        m_pContextPane = nullptr;
    if (pPane == m_pTopPane) {
        m_pTopPane = m_pElevPane;
        m_pElevPane = nullptr;
        if (m_pTopPane != nullptr) {
            // The elevation pane takes the top role, and its id.
            m_pTopPane->m_nPane = kTopPane;
            SetDlgCtrlID(m_pTopPane, AFX_IDW_PANE_FIRST);
            m_geometry.SetElevationPane(false);
            m_geometry.SetPaneSize(kTopPane, m_pTopPane->width(), m_pTopPane->height());
            m_bSplit = FALSE;
        }
    } else if (pPane == m_pElevPane) {
        m_pElevPane = nullptr;
        m_bSplit = FALSE;
        m_geometry.SetElevationPane(false);
    }
}

void CPlan::SetRowHeights(int h0, int h1)
{
    if (m_rows.size() != 2)
        return;
    m_pRows->setSizes({std::max(h0, 0), std::max(h1, 0)});
    for (const Row& row : m_rows)
        if (QLayout* layout = row.pRow->layout())
            layout->activate();
}

BOOL CPlan::SplitRow(int y)
{
    if (m_rows.size() != 1 || m_pTopPane == nullptr)
        return FALSE;
    const int handle = m_pRows->handleWidth();
    const int total = m_pRows->height();
    // The framework refuses a split closer to an edge than a row's minimum.
    if (y < kMinRowHeight || total - y - handle < kMinRowHeight)
        return FALSE;
    const BOOL wasChanging = m_bLayoutChange;
    m_bLayoutChange = TRUE;
    if (y > handle) {
        if (m_bRulerShown)
            m_bRulerShown = FALSE;
        ShowRulerBar();
        m_pContextPane = nullptr;
    }
    const BOOL created = CreateView(1, y, total - y - handle);
    m_bLayoutChange = wasChanging;
    return created;
}

BOOL CPlan::CreateView(int nRow, int h0, int h1)
{
    if (nRow != 1 || m_rows.size() != 1 || m_pTopPane == nullptr)
        return FALSE;
    CCreateContext context;
    context.m_pCurrentDoc = m_pTopPane->GetDocument();
    context.m_pNewViewClass = RuntimeViewClass<CPlanView>();
    auto* rowWidget = new QWidget;
    CView* view = CreateViewFromContext(context, rowWidget, kElevationPaneId);
    auto* pane = dynamic_cast<CPlanView*>(view);
    if (pane == nullptr) {
        delete view;
        delete rowWidget;
        return FALSE;
    }
    MakeRow(rowWidget, pane, 1);
    rowWidget->show();
    SetRowHeights(h0, h1);
    pane->OnInitialUpdate();
    return TRUE;
}

void CPlan::DeleteRow(int nRow)
{
    if (nRow < 0 || nRow >= GetRowCount() || m_rows.size() < 2)
        return;
    const Row row = m_rows[static_cast<size_t>(nRow)];
    m_rows.erase(m_rows.begin() + nRow);
    // The pane unregisters as it goes; a top pane hands its role to the elevation pane.
    delete row.pRow;
    ShowSplitBox();
    if (m_pTopPane != nullptr) {
        if (QLayout* layout = m_rows.front().pRow->layout())
            layout->activate();
        m_pTopPane->OnSize(0, m_pTopPane->width(), m_pTopPane->height());
    }
    UpdateScrollBars();
    InvalidatePlan();
}

void CPlan::ShowElevationPane()
{
    const int total = m_pRows->height();
    // A ratio left by a row dragged away may put the split at an edge: the split is kept where
    // both rows have their minimum, so the pane can always come back.
    const int y = std::clamp(static_cast<int>(std::floor(total / (m_dRatio + 1.0) + 0.5)) + 1, kMinRowHeight,
                             std::max(kMinRowHeight, total - m_pRows->handleWidth() - kMinRowHeight));
    if (!SplitRow(y))
        return;
    int h0 = 0;
    int h1 = 0;
    const int t = GetRowHeight(0) + GetRowHeight(1);
    DivideRows(m_dRatio, t, h0, h1);
    if (h1 < kMinRowHeight) {
        h1 = std::min(kMinRowHeight, t);
        h0 = t - h1;
    }
    if (h0 < kMinRowHeight) {
        DeleteRow(0);
        m_bSplit = FALSE;
    } else {
        SetRowHeights(h0, h1);
        m_bSplit = TRUE;
    }
    RecalcLayout();
}

void CPlan::OnSplitterMoved(int y)
{
    if (m_rows.size() != 2)
        return;
    m_dRatio = SplitterRatio(y, m_pRows->height());
    const QList<int> sizes = m_pRows->sizes();
    int doomed = -1;
    if (sizes.size() == 2)
        doomed = sizes[0] < kMinRowHeight ? 0 : sizes[1] < kMinRowHeight ? 1 : -1;
    if (doomed >= 0)
        QTimer::singleShot(0, this, [this, doomed] {
            if (m_rows.size() == 2 && GetRowHeight(doomed) < kMinRowHeight)
                DeleteRow(doomed);
        });
}

void CPlan::OnSplitBoxDblClk()
{
    if (m_rows.size() != 1)
        return;
    const BOOL wasChanging = m_bLayoutChange;
    m_bLayoutChange = TRUE;
    if (m_bRulerShown)
        DetachKind(kPlanTool);
    const int h0 = GetRowHeight(0);
    if (SplitRow(2 * h0 / 3)) {
        const int top = GetRowHeight(0);
        if (top > 0)
            m_dRatio = static_cast<double>(GetRowHeight(1)) / top;
    }
    m_bLayoutChange = wasChanging;
}

void CPlan::OnSplitterBarDblClk()
{
    if (m_rows.size() != 2)
        return;
    DeleteRow(GetActivePane() == GetPane(1) ? 0 : 1);
}

void CPlan::ShowRulerBar()
{
    if (m_pRuler == nullptr)
        return;
    if (CFrameWnd* frame = MainFrame())
        frame->ShowBar(m_pRuler, m_bRulerShown, FALSE, FALSE);
}

void CPlan::OnRuler()
{
    const BOOL wasChanging = m_bLayoutChange;
    m_bLayoutChange = TRUE;
    m_bRulerShown = m_bRulerShown ? FALSE : TRUE;
    if (m_bRulerShown) {
        if (m_pElevPane != nullptr)
            DeleteRow(1);
    } else if (m_pElevPane == nullptr) {
        ShowElevationPane();
        DetachKind(kPlanTool);
    }
    ShowRulerBar();
    m_pContextPane = nullptr;
    m_bLayoutChange = wasChanging;
}

void CPlan::OnUpdateRuler(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_bRulerShown ? 1 : 0);
    pCmdUI->ContinueRouting();
}

uint32_t CPlan::GetSplitState() const
{
    if (m_bSplitStatePending)
        return m_nSplitState;
    if (m_pElevPane != nullptr && m_rows.size() == 2) {
        const int h0 = GetRowHeight(0);
        const int h1 = GetRowHeight(1);
        // Rows still as the ratio divided them give the ratio itself, so that a layout's word
        // comes back bit for bit.
        int d0 = 0;
        int d1 = 0;
        DivideRows(m_dRatio, h0 + h1, d0, d1);
        if (d0 == h0 && d1 == h1)
            return EncodeSplitRatio(m_dRatio);
        return EncodeSplitState(true, h0, h1, false);
    }
    return EncodeSplitState(false, 0, 0, m_bRulerShown != FALSE);
}

void CPlan::SetSplitState(uint32_t nState)
{
    const CSplitStateFlags flags = DecodeSplitState(nState);
    m_bSplit = flags.bSplit ? TRUE : FALSE;
    if (flags.bHasRatio)
        m_dRatio = flags.dRatio;
    m_bRulerShown = flags.bRulerShown ? TRUE : FALSE;
    m_nSplitState = nState;
    m_bSplitStatePending = true;
}

void CPlan::OnDestroy()
{
    m_bSplit = m_pElevPane != nullptr ? TRUE : FALSE;
    m_bDestroying = true;
    m_root.DeleteAll(nullptr, FALSE);
}
