/*
 * Hosts the 3D view and its camera tab strip in a dockable bar and draws a raised frame around the
 * view. Creation builds the content widget, the strip and the view in that order and stores the
 * pointers once all have succeeded. From then on each resize of the content widget runs the
 * layout, and each repaint draws the frame from the view's current geometry. Layout and painting
 * do nothing until the view exists.
 */
#include "view3d/WorldViewBar.h"

#include "platform/FrameWnd.h"
#include "platform/WndId.h"
#include "res/resource.h"
#include "view3d/WorldView.h"

#include <QtGui/QPainter>
#include <QtWidgets/QStyle>

namespace {

constexpr int kMaxViewWidth = 800;
constexpr int kMaxViewHeight = 600;
// The bar's top and bottom borders.
constexpr int kBarBorder = 2;

// The bar's content: lays out the view and the strip and draws the frame.
class CWorldViewBarClient : public QWidget {
public:
    explicit CWorldViewBarClient(CWorldViewBar& bar) : m_bar(bar) {}

protected:
    void resizeEvent(QResizeEvent*) override { m_bar.OnSize(width(), height()); }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().button());
        m_bar.DoPaint(painter);
    }

private:
    CWorldViewBar& m_bar;
};

} // namespace

CWorldViewBar::CWorldViewBar()
{
    m_nFloatWidth = 320;
    m_nFloatHeight = 240;
    m_nVertDockWidth = 200;
    m_nHorzDockHeight = 150;
}

CWorldViewBar::~CWorldViewBar()
{
    // Runs before the strip member and the base class are destroyed, so the view shuts down while
    // its siblings still exist. The view itself is left to its parent widget to delete.
    if (m_pWorldView != nullptr)
        m_pWorldView->OnDestroy();
}

int CWorldViewBar::GetTabHeight() const
{
    return style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 1;
}

// Edges are exclusive at right and bottom. For 1000 x 700 and a 20 pixel strip the view is 800 x
// 600 at (99, 39) and the strip starts at y = 640, right below the view and not at the bar's
// bottom.
void CWorldViewBar::ComputeLayout(int cx, int cy, int tabHeight, QRect& view, QRect& tabs)
{
    // Edges as left, top, right, bottom.
    int left = 0, top = kBarBorder, right = cx, bottom = cy - kBarBorder;
    bottom -= tabHeight;
    // The margins of 2 and 3 pixels leave room for the frame lines of DoPaint.
    left += 2;
    top += 2;
    right -= 3;
    bottom -= 3;
    if (right - left > kMaxViewWidth) {
        left += (right - left - kMaxViewWidth) / 2;
        right = left + kMaxViewWidth;
    }
    if (bottom - top > kMaxViewHeight) {
        top += (bottom - top - kMaxViewHeight) / 2;
        bottom = top + kMaxViewHeight;
    }
    // A bar smaller than its margins gives an empty view, not a negative size.
    view = QRect(left, top, std::max(0, right - left), std::max(0, bottom - top));
    tabs = QRect(left, bottom + 1, std::max(0, right - left), tabHeight);
}

void CWorldViewBar::OnSize(int cx, int cy)
{
    // Resizes can arrive before OnCreateBar has finished.
    if (m_pWorldView == nullptr)
        return;
    QRect view, tabs;
    ComputeLayout(cx, cy, GetTabHeight(), view, tabs);
    // The view and the strip are the bar's own children, placed over its content window.
    const QPoint origin = m_pClient != nullptr ? m_pClient->geometry().topLeft() : QPoint();
    m_pWorldView->setGeometry(view.translated(origin));
    m_wndCameraTabs.setGeometry(tabs.translated(origin));
    m_pWorldView->raise();
    m_wndCameraTabs.raise();
    if (m_pClient != nullptr)
        m_pClient->update();
}

void CWorldViewBar::DoPaint(QPainter& painter)
{
    if (m_pWorldView == nullptr)
        return;
    const QPoint origin = m_pClient != nullptr ? m_pClient->geometry().topLeft() : QPoint();
    // The view's geometry is in bar coordinates and the painter works in those of the content
    // widget.
    const QRect r = m_pWorldView->geometry().translated(-origin);
    // QRect::right() would be one pixel short of the exclusive edge used here.
    const int L = r.left(), T = r.top(), R = r.left() + r.width(), B = r.top() + r.height();
    const QPalette& colors = palette();
    painter.setPen(colors.color(QPalette::Light));
    painter.drawLine(L - 2, B + 1, L - 2, T - 2);
    painter.drawLine(L - 2, T - 2, R + 2, T - 2);
    painter.setPen(colors.color(QPalette::Shadow));
    painter.drawLine(R + 2, T - 2, R + 2, B + 2);
    painter.drawLine(R + 2, B + 2, L - 3, B + 2);
    painter.setPen(colors.color(QPalette::Dark));
    painter.drawLine(L - 1, B + 1, R + 1, B + 1);
    painter.drawLine(R + 1, B + 1, R + 1, T - 2);
}

BOOL CWorldViewBar::OnCreateBar(CCreateContext* pContext)
{
    auto* client = new CWorldViewBarClient(*this);
    if (!m_wndCameraTabs.Create(TSS_FACE, QRect(), this, IDC_CAMERA_TABS)) {
        delete client;
        return FALSE;
    }
    CCreateContext context;
    context.m_pCurrentDoc = pContext != nullptr ? pContext->m_pCurrentDoc : nullptr;
    context.m_pNewViewClass = RuntimeViewClass<CWorldView>();
    CView* view = CreateViewFromContext(context, this, AFX_IDW_PANE_FIRST);
    if (view == nullptr) {
        // The strip is a member, so a failed creation detaches it and deletes just the heap
        // objects.
        m_wndCameraTabs.setParent(nullptr);
        delete client;
        return FALSE;
    }
    auto* world = static_cast<CWorldView*>(view);
    if (world->OnCreate(&m_wndCameraTabs) != 0) {
        world->OnDestroy();
        delete world;
        m_wndCameraTabs.setParent(nullptr);
        delete client;
        return FALSE;
    }
    // Both pointers are set before setWidget, since a resize it causes already goes through
    // OnSize.
    m_pWorldView = world;
    m_pClient = client;
    setWidget(client);
    m_pWorldView->show();
    OnSize(client->width(), client->height());
    return TRUE;
}
