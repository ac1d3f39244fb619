/*
 * Implements a docked bar with a row of four buttons above a scale view; two scroll the scale and
 * two change the view angle of the document's active camera. A press runs its command at once and
 * starts a timer, and each tick repeats the command of the held button until none is held.
 * Presses, ticks and routed commands all meet in OnButtonCommand.
 */
#include "plan/PlanRuler.h"

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "plan/Plan.h"
#include "plan/PlanRulerView.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtGui/QMouseEvent>

#include <mutex>

namespace {

// The bar's client: it lays the buttons and the scale window out when it is resized.
class CRulerClient : public QWidget {
public:
    explicit CRulerClient(CPlanRuler* pRuler) : m_pRuler(pRuler)
    {
        setAutoFillBackground(true);
        setBackgroundRole(QPalette::Button);
    }

protected:
    void resizeEvent(QResizeEvent*) override { m_pRuler->OnSize(width(), height()); }

private:
    CPlanRuler* m_pRuler;
};

// These limits are tested before a step and do not clamp its result, so one step may end slightly
// beyond them.
constexpr double kMinViewAngle = 0.05;
constexpr double kMaxViewAngle = 100.0;
constexpr double kAngleStep = 1.1;

} // namespace

// ---- CRulerButton --------------------------------------------------------------------------

BOOL CRulerButton::Create(QWidget* pParent, CPlanRuler* pRuler, UINT nID, const QString& base, const QString& tooltip)
{
    // A failure is reported before the button has been given a parent or an id.
    if (IsCreateFailing(nID))
        return FALSE;
    setParent(pParent);
    m_pRuler = pRuler;
    m_nID = nID;
    SetDlgCtrlID(this, nID);
    setText(base);
    // The base name is completed by a letter for each of the two bitmaps: "IDB_BUTTON_UP" loads
    // "IDB_BUTTON_UPU" and "IDB_BUTTON_UPD".
    LoadBitmaps(base + QLatin1Char('U'), base + QLatin1Char('D'));
    m_strTooltip = tooltip;
    setToolTip(tooltip);
    // Clicking a button must not take the keyboard focus away from the window that has it.
    setFocusPolicy(Qt::NoFocus);
    show();
    return TRUE;
}

// The command runs on the press, not on the release. m_bHeld is set first because the timer
// started by the command looks for it to decide whether to repeat.
void CRulerButton::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_bHeld = TRUE;
        if (m_pRuler != nullptr)
            m_pRuler->OnButtonCommand(m_nID);
    }
    CSysColorBitmapButton::mousePressEvent(event);
}

void CRulerButton::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        m_bHeld = FALSE;
    CSysColorBitmapButton::mouseReleaseEvent(event);
}

// While the mouse button is down Qt keeps sending moves from outside the widget. Leaving the
// button therefore ends the hold and stops the repeats, and coming back in with the left button
// still down runs the command again at once.
void CRulerButton::mouseMoveEvent(QMouseEvent* event)
{
    const bool over = rect().contains(event->position().toPoint());
    if (!over) {
        m_bHeld = FALSE;
    } else if ((event->buttons() & Qt::LeftButton) && !m_bHeld) {
        m_bHeld = TRUE;
        if (m_pRuler != nullptr)
            m_pRuler->OnButtonCommand(m_nID);
    }
    CSysColorBitmapButton::mouseMoveEvent(event);
}

// ---- CPlanRuler ----------------------------------------------------------------------------

CPlanRuler::CPlanRuler(CPlan* pPlan) : m_pPlan(pPlan)
{
    // The timer is not started here; OnButtonCommand does that.
    m_timer.setInterval(kRepeatMs);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnTimer(); });
}

BOOL CPlanRuler::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    if (!CDockControlBar::Create(pParent, dwStyle, nID))
        return FALSE;
    auto* client = new CRulerClient(this);
    client->setFixedWidth(kWidth);
    auto* view = new CPlanRulerView;
    if (!view->Create(this, client, IDC_PLAN_RULER_VIEW)) {
        // m_pView has not been set yet, so no pointer to the deleted view remains.
        delete view;
        delete client;
        return FALSE;
    }
    m_pView = view;
    const struct {
        CRulerButton& button;
        UINT nID;
        const char* base;
        UINT nTip;
    } buttons[] = {
        {m_btnMoreTele, ID_RULER_MORE_TELE, "IDB_BUTTON_TELE", IDS_RULER_MORE_TELE},
        {m_btnMoreWide, ID_RULER_MORE_WIDE, "IDB_BUTTON_WIDE", IDS_RULER_MORE_WIDE},
        {m_btnScrollUp, ID_RULER_SCROLL_UP, "IDB_BUTTON_UP", IDS_RULER_SCROLL_UP},
        {m_btnScrollDown, ID_RULER_SCROLL_DOWN, "IDB_BUTTON_DOWN", IDS_RULER_SCROLL_DOWN},
    };
    for (const auto& b : buttons)
        if (!b.button.Create(client, this, b.nID, QString::fromLatin1(b.base), LoadString(b.nTip))) {
            m_pView = nullptr;
            delete client;
            return FALSE;
        }
    m_pClient = client;
    setWidget(client);
    return TRUE;
}

void CPlanRuler::OnSize(int cx, int cy)
{
    // Until Create has stored the view there is nothing to lay out.
    if (m_pView == nullptr)
        return;
    // The scale fills the space below the button row. A bar shorter than the row gives it height
    // zero instead of a negative one.
    m_pView->setGeometry(0, kButtonHeight, cx, std::max(0, cy - kButtonHeight));
    m_btnScrollUp.setGeometry(0, 0, kButtonWidth, kButtonHeight);
    m_btnScrollDown.setGeometry(kButtonWidth, 0, kButtonWidth, kButtonHeight);
    m_btnMoreTele.setGeometry(2 * kButtonWidth, 0, kButtonWidth, kButtonHeight);
    m_btnMoreWide.setGeometry(3 * kButtonWidth, 0, kButtonWidth, kButtonHeight);
}

BOOL CPlanRuler::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Installed handlers are asked first and can take over even the bar's own commands.
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Relies on the four command ids being consecutive, from ID_RULER_MORE_TELE to
    // ID_RULER_SCROLL_DOWN.
    if (nID >= ID_RULER_MORE_TELE && nID <= ID_RULER_SCROLL_DOWN && nCode == CN_COMMAND) {
        // With handler info the caller only asks whether the command is handled, so the answer is
        // TRUE but nothing is run.
        if (pHandlerInfo == nullptr)
            OnButtonCommand(nID);
        return TRUE;
    }
    return CDockControlBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CRulerButton* CPlanRuler::GetButton(UINT nID)
{
    for (CRulerButton* b : {&m_btnMoreTele, &m_btnMoreWide, &m_btnScrollUp, &m_btnScrollDown})
        if (b->m_nID == nID)
            return b;
    return nullptr;
}

void CPlanRuler::OnButtonCommand(UINT nID)
{
    switch (nID) {
    case ID_RULER_MORE_TELE:
        MoreTele();
        break;
    case ID_RULER_MORE_WIDE:
        MoreWide();
        break;
    case ID_RULER_SCROLL_UP:
        ScrollUp();
        break;
    case ID_RULER_SCROLL_DOWN:
        ScrollDown();
        break;
    default:
        return;
    }
    // Starting a running QTimer restarts it, so a full interval passes before the next repeat. For
    // a command that came without a held button, the first tick finds none and stops the timer.
    m_timer.start();
}

void CPlanRuler::OnTimer()
{
    // At most one button is served per tick, the first held one in this order.
    for (CRulerButton* b : {&m_btnScrollUp, &m_btnScrollDown, &m_btnMoreTele, &m_btnMoreWide})
        if (b->m_bHeld) {
            OnButtonCommand(b->m_nID);
            return;
        }
    m_timer.stop();
}

void CPlanRuler::ScrollUp()
{
    if (m_pView != nullptr)
        m_pView->Scroll(-0.5);
}

void CPlanRuler::ScrollDown()
{
    if (m_pView != nullptr)
        m_pView->Scroll(0.5);
}

void CPlanRuler::ChangeViewAngle(double factor, bool bWider)
{
    CKvaDoc* doc = m_pPlan != nullptr ? m_pPlan->m_pDoc : nullptr;
    CCameraNode* camera = doc != nullptr ? doc->GetActiveCamera() : nullptr;
    if (camera == nullptr)
        return;
    {
        // The lock covers the reading, the test and the writing, so the limit is checked against
        // the very value that is changed. It is released before the views are notified.
        std::lock_guard lock(camera->GetLock());
        const double angle = camera->GetViewAngle();
        // The negated comparisons also refuse a NaN angle. Widening from 99 is allowed and gives
        // 108.9; the next widening is then refused.
        if (bWider ? !(angle < kMaxViewAngle) : !(angle > kMinViewAngle))
            return;
        camera->SetViewAngle(angle * factor);
    }
    // The record lives on the stack, so views may use the pointer only during the update call.
    CameraHintRecord record;
    record.nCode = kCameraMovedByNavigation;
    record.pCamera = camera;
    record.frame = camera->GetFrame();
    doc->UpdateAllViewsEx(nullptr, kHintCamera, &record);
}

void CPlanRuler::MoreTele()
{
    // The reciprocal of the wide step, so one step each way returns to the same angle apart from
    // rounding: 50 becomes about 45.45 and then 50 again.
    ChangeViewAngle(1 / kAngleStep, false);
}

void CPlanRuler::MoreWide()
{
    ChangeViewAngle(kAngleStep, true);
}
