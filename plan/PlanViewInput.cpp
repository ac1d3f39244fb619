// The pane's mouse and keyboard input: the press with the object drag or the press on empty
// plan, hover, the read-outs, panning, double click, the context menus, the cursors, the keys
// and the step loop. The object drag and the step loop are states of the pane: while one runs,
// an application event filter takes the messages that a modal loop would take.

#include "plan/PlanView.h"

#include "doc/KvaDoc.h"
#include "plan/Plan.h"
#include "plan/PlanObjList.h"
#include "plan/PlanObjManip.h"
#include "plan/PlanObjPolygon.h"
#include "plan/PlanRulerView.h"
#include "plan/PlanSettings.h"
#include "platform/CmdTarget.h"
#include "platform/DC.h"
#include "platform/MenuResource.h"
#include "platform/Prompt.h"
#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QCursor>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QApplication>

#include <cmath>
#include <cstdint>
#include <numbers>

// Turns the pane's mouse and keyboard events into hit tests, object drags, mode-dependent
// tracking, menus and commands on the plan. m_nState says what runs: Idle, EmptyPress, ObjectDrag
// or KeyStep. A press on an object, or a step key with a manipulator present, calls BeginDrag and
// installs CPaneInputFilter on the application; the filter then feeds steps to the object until
// EndDrag or CancelDrag. A press on empty plan waits for the release, where the plan's mode
// chooses the action. Each way out must put the state back to Idle and remove the filter, or input
// stays blocked.
UINT KeyFlagsOf(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    UINT flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= MK_LBUTTON;
    if (buttons & Qt::RightButton)
        flags |= MK_RBUTTON;
    if (modifiers & Qt::ShiftModifier)
        flags |= MK_SHIFT;
    if (modifiers & Qt::ControlModifier)
        flags |= MK_CONTROL;
    return flags;
}

namespace {

constexpr UINT VK_Q = 'Q';
// One key step turns by 180 / 64 = 2.8125 degrees, so 128 steps make a full turn.
constexpr double kRotationStep = std::numbers::pi / 64;
// The step is in screen pixels and goes through PixelsToLength, so the distance moved in the plan
// follows the pane's scale.
constexpr int kKeyStepPixels = 4;

// The virtual key of a Qt key event, 0 for keys the pane does not know. The keypad's 7 and 9
// give the same rotation with Num Lock off (Home and PageUp with the keypad modifier).
UINT VirtualKeyOf(const QKeyEvent* event)
{
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return keypad ? VK_NUMPAD9 : VK_PRIOR;
    case Qt::Key_Home: return keypad ? VK_NUMPAD7 : VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_7: return keypad ? VK_NUMPAD7 : 0;
    case Qt::Key_9: return keypad ? VK_NUMPAD9 : 0;
    // Plus and minus scale the object only from the keypad; on the main keys they give 0 and go on
    // to the base class.
    case Qt::Key_Plus: return keypad ? VK_ADD : 0;
    case Qt::Key_Minus: return keypad ? VK_SUBTRACT : 0;
    case Qt::Key_Q: return VK_Q;
    default: return 0;
    }
}

// These keys start the step loop, and keyPressEvent lets them through when they repeat.
bool IsStepKey(UINT key)
{
    switch (key) {
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_HOME:
    case VK_PRIOR:
    case VK_NUMPAD7:
    case VK_NUMPAD9: return true;
    default: return false;
    }
}

CCmdTarget* FrameTarget()
{
    return dynamic_cast<CCmdTarget*>(AfxGetMainWnd());
}

// Applies the axes but not the origin of the frame, which is right for moves and directions.
// Positions go through TransformPoint instead.
CVector3 ApplyAxes(const CFrame& f, const CVector3& v)
{
    return f.X * v.x + f.Y * v.y + f.Z * v.z;
}

// A zero vector comes back unchanged, which avoids a division by zero.
CVector3 UnitOrSame(const CVector3& v)
{
    const double length = Length(v);
    return length != 0 ? v / length : v;
}

} // namespace

// Formats with two decimals and a point, whatever the locale. Whole part and hundredths are
// handled as integers: 3.05 gives 3 and 5, and the 5 is padded to 05. Without bSigned the sign is
// dropped first.
QString FormatPlanValue(double value, bool bSigned)
{
    if (!bSigned)
        value = std::abs(value);
    // NaN and infinities are shown as 0.00, because converting them to an integer is undefined.
    if (!std::isfinite(value))
        value = 0.0;
    // The limit lies below 2^53, about 9.007e15, so the whole part is exact as a double and fits
    // an int64_t.
    constexpr double kLimit = 9.0e15;
    value = std::clamp(value, -kLimit, kLimit);
    int64_t whole = static_cast<int64_t>(std::trunc(value));
    const double fraction = value - static_cast<double>(whole);
    // Adding a half and taking the floor rounds ties upwards: 0.125 gives 13 hundredths, and
    // -0.125 gives -12.
    int64_t hundredths = static_cast<int64_t>(std::floor(fraction * 100.0 + 0.5));
    // Rounding can reach a full unit, which is carried: 1.996 gives whole 1 and 100 hundredths,
    // and becomes 2.00. In the same way -1.996 becomes -2.00.
    if (hundredths >= 100 || hundredths <= -100) {
        whole += value < 0 ? -1 : 1;
        hundredths = 0;
    }
    QString text;
    // A whole part of zero prints no sign, so -0.25 needs its minus added here. -0.004 rounds to 0
    // hundredths and prints as 0.00.
    if (whole == 0 && hundredths < 0)
        text += QLatin1Char('-');
    text += QString::number(whole);
    text += QLatin1Char('.');
    const int64_t h = hundredths < 0 ? -hundredths : hundredths;
    if (h < 10)
        text += QLatin1Char('0');
    text += QString::number(h);
    return text;
}

QString FormatPlanPair(double a, double b, bool bSigned)
{
    return FormatPlanValue(a, bSigned) + QStringLiteral(" x ") + FormatPlanValue(b, bSigned);
}

// Does what the modal loops of the object drag and the step loop do, and turns the windows'
// cancel-mode triggers into a cancel of whatever the pane's input is doing.
class CPaneInputFilter : public QObject {
public:
    // The pane is the filter's QObject parent, so the filter is destroyed with the pane and
    // m_pPane stays valid for its lifetime.
    explicit CPaneInputFilter(CPlanView* pPane) : QObject(pPane), m_pPane(pPane) {}

protected:
    // Returning true swallows an event, false lets it go on to its receiver. As the filter sits on
    // the application, it sees events for all widgets, not just the pane's.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        using State = CPlanView::InputState;
        const State state = m_pPane->m_nState;
        // The state is read once at the top; a cancel further down changes the member but not this
        // copy.
        if (state == State::Idle)
            return false;
        switch (event->type()) {
        case QEvent::ApplicationStateChange:
            // Losing the application's focus may mean that the key or button release never
            // arrives, so the input is cancelled. The event itself still goes on.
            if (static_cast<QApplicationStateChangeEvent*>(event)->applicationState() != Qt::ApplicationActive)
                m_pPane->CancelInput();
            return false;
        case QEvent::WindowDeactivate:
        case QEvent::WindowBlocked:
            // Each window gets its own deactivate and blocked events; those of the main window
            // alone end the input.
            if (watched == AfxGetMainWnd())
                m_pPane->CancelInput();
            return false;
        default:
            break;
        }
        // Events reach a window first and then its widget: act once, on the widget.
        if (!watched->isWidgetType() || state == State::EmptyPress)
            return false;
        switch (event->type()) {
        case QEvent::ShortcutOverride:
            // Taken, so that no shortcut or accelerator runs; the key press then comes here.
            event->accept();
            return true;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(event);
            const UINT vk = VirtualKeyOf(key);
            // Escape cancels both a drag and a step loop. Other keys move the object only in a
            // step loop, and during a mouse drag they are swallowed without effect.
            if (vk == VK_ESCAPE) {
                m_pPane->CancelInput();
            } else if (state == State::KeyStep) {
                m_pPane->KeyStep(vk, key->isAutoRepeat());
            }
            return true;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(event);
            // A held key repeats as pairs of release and press: only the real release ends.
            if (state == State::KeyStep && !key->isAutoRepeat())
                m_pPane->EndKeyStep();
            return true;
        }
        case QEvent::MouseMove: {
            if (state == State::ObjectDrag) {
                const QPointF global = static_cast<QMouseEvent*>(event)->globalPosition();
                // The event may belong to another widget once the mouse has left the pane, so its
                // position is brought over through global coordinates.
                const QPoint local = m_pPane->mapFromGlobal(global.toPoint());
                m_pPane->DragMouseStep({local.x(), local.y()});
            }
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The right button gives up a running drag. In a step loop a left press is swallowed,
            // and presses of other buttons pass through.
            if (state == State::ObjectDrag && mouse->button() == Qt::RightButton) {
                m_pPane->CancelInput();
                return true;
            }
            return state == State::ObjectDrag || mouse->button() == Qt::LeftButton;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            // The drag ends on the left button's release wherever the mouse is, since the filter
            // is not tied to the pane's area.
            if (state == State::ObjectDrag && mouse->button() == Qt::LeftButton)
                m_pPane->EndObjectDrag();
            return state == State::ObjectDrag || mouse->button() == Qt::LeftButton;
        }
        case QEvent::ContextMenu:
            return state == State::ObjectDrag;
        default:
            return false;
        }
    }

private:
    CPlanView* m_pPane;
};

// ---- Qt's events -----------------------------------------------------------------------------

void CPlanView::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    const UINT flags = KeyFlagsOf(event->buttons(), event->modifiers());
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(flags, {p.x(), p.y()});
    else if (event->button() == Qt::RightButton)
        OnRButtonDown(flags, {p.x(), p.y()});
}

void CPlanView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    OnLButtonUp(KeyFlagsOf(event->buttons(), event->modifiers()), {p.x(), p.y()});
}

void CPlanView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    OnMouseMove(KeyFlagsOf(event->buttons(), event->modifiers()), {p.x(), p.y()});
}

void CPlanView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint p = event->position().toPoint();
    OnLButtonDblClk(KeyFlagsOf(event->buttons(), event->modifiers()), {p.x(), p.y()});
}

void CPlanView::contextMenuEvent(QContextMenuEvent* event)
{
    // The point (-1, -1) stands for a menu called from the keyboard; OnContextMenu tests for it.
    if (event->reason() == QContextMenuEvent::Keyboard) {
        OnContextMenu({-1, -1});
    } else {
        const QPoint g = event->globalPos();
        OnContextMenu({g.x(), g.y()});
    }
}

void CPlanView::keyPressEvent(QKeyEvent* event)
{
    const UINT key = VirtualKeyOf(event);
    // Repeats count for the step keys and Delete. Other known keys are dropped when they repeat,
    // so holding Shift does not zoom again and again; unknown keys go to the base class.
    if (key == 0 || (event->isAutoRepeat() && !IsStepKey(key) && key != VK_DELETE)) {
        if (key == 0)
            CView::keyPressEvent(event);
        return;
    }
    OnKeyDown(key, 1, 0);
}

void CPlanView::keyReleaseEvent(QKeyEvent* event)
{
    // Auto-repeat sends a release before each repeated press; acting on those would end the effect
    // of a key still held down.
    if (event->isAutoRepeat())
        return;
    const UINT key = VirtualKeyOf(event);
    if (key == 0) {
        CView::keyReleaseEvent(event);
        return;
    }
    OnKeyUp(key, 1, 0);
}

void CPlanView::focusOutEvent(QFocusEvent* event)
{
    // Focus lost to another window or a popup cancels the input, while a move of focus within the
    // window does not.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason)
        CancelInput();
    CView::focusOutEvent(event);
}

void CPlanView::hideEvent(QHideEvent* event)
{
    CancelInput();
    CView::hideEvent(event);
}

void CPlanView::enterEvent(QEnterEvent* event)
{
    OnSetCursor();
    CView::enterEvent(event);
}

// ---- the press, the drag and the release -----------------------------------------------------

void CPlanView::OnLButtonDown(UINT nKeyFlags, POINT point)
{
    // A second press while something is running is ignored, so the anchor and the drag object of
    // the first stay intact.
    if (m_pPlan == nullptr || !m_bInitialized || m_nState != InputState::Idle)
        return;
    setFocus(Qt::MouseFocusReason);
    m_pHoverObj = nullptr;
    m_nHoverCursor = 0;
    m_nHoverPart = 0;
    m_bCapture = TRUE;
    CPoint2D snapped = ClientToPlan(point);
    SnapToGrid(snapped);
    // The anchor is the grid point nearest the press, turned back into pixels. m_ptLast keeps the
    // raw point, because a drag measures the mouse's own movement.
    m_ptAnchor = PlanToClient(snapped);
    m_ptLast = point;
    m_ptTrack = m_ptAnchor;
    m_ptPan = m_ptAnchor;
    m_bBandShown = false;

    CPlanObj* object = nullptr;
    CVector3 offset{0, 0, 0};
    int part = m_pPlan->m_root.HitTestAll(this, ClientToPlan(point), &object, &offset);
    // On empty plan in Polygon or Spline mode a polygon of this pane drags its pending point.
    CPlanObjPolygon* polygon = CPlanObjPolygon::s_pCurrent;
    if ((part == 0 || object == nullptr) && polygon != nullptr && !polygon->GetVertices().empty()
        && polygon->GetPane() == m_nPane
        && (m_pPlan->m_nMode == kPlanModePolygon || m_pPlan->m_nMode == kPlanModeSpline)) {
        // Holding Ctrl leaves the pending point off the grid.
        CPoint2D pending = ClientToPlan(point);
        if ((nKeyFlags & MK_CONTROL) == 0)
            SnapToGrid(pending);
        polygon->SetPendingPoint(pending);
        object = polygon;
        part = kPolygonPendingPart;
        offset = CVector3{0, 0, 0};
    }
    if (part == 0 || object == nullptr) {
        // Nothing happens to the plan yet: OnLButtonUp picks the action. In this state the filter
        // only watches for loss of the window and lets mouse and keys through.
        m_nState = InputState::EmptyPress;
        StartInputFilter();
        return;
    }
    // The offset and the part must be stored before BeginDrag, which is not passed them.
    object->m_hitOffset = offset;
    object->m_nHitPart = part;
    FillTextsFrom(object);
    const QString hint = LoadString(IDS_PLAN_CTRL_HINT);
    m_pPlan->ShowStatusTexts(object->GetType() != kPlanCamera ? &hint : nullptr);
    // If the object refuses, the capture is given back and the state is still Idle, with no filter
    // installed, so there is nothing else to undo.
    if (!object->BeginDrag(m_pPlan, m_pPlan->m_nMode, nKeyFlags, TRUE, FALSE)) {
        m_bCapture = FALSE;
        return;
    }
    FillTextsFrom(object);
    m_bCapture = TRUE;
    m_pDragObj = object;
    m_nState = InputState::ObjectDrag;
    StartInputFilter();
}

// A text the object does not supply leaves the plan's earlier one in place.
void CPlanView::FillTextsFrom(CPlanObj* pObject)
{
    QString text;
    if (pObject->GetPositionText(this, text))
        m_pPlan->m_szPosition = text;
    text.clear();
    if (pObject->GetSizeText(this, text))
        m_pPlan->m_szSize = text;
}

void CPlanView::DragMouseStep(POINT point)
{
    CPlanObj* object = m_pDragObj;
    // With no object or plan left the drag cannot go on; cancelling puts the state back and
    // removes the filter.
    if (object == nullptr || m_pPlan == nullptr) {
        CancelInput();
        return;
    }
    // Steps are relative to the previous mouse point, so m_ptLast must be updated on each call or
    // a movement would count twice.
    const int dx = point.x - m_ptLast.x;
    const int dy = point.y - m_ptLast.y;
    m_ptLast = point;
    const double du = PixelsToLength(dx);
    // Screen y grows downwards, as z does in the top pane, while y in the other pane grows
    // upwards. Ten pixels down give a positive z step in the first and a negative y step in the
    // second.
    const double dv = PixelsToLength(m_nPane == kTopPane ? dy : -dy);
    const CVector3 step = m_nPane == kTopPane ? CVector3{du, 0, dv} : CVector3{du, dv, 0};
    const CFrame& o = GetOrientation();
    const CVector3 move = ApplyAxes(o, step);
    const CVector3 normal = UnitOrSame(ApplyAxes(o, GetPlanNormalAxis()));
    const CVector3 axis = UnitOrSame(o.X);
    object->DragStep(m_pPlan, move, normal, axis);
    FillTextsFrom(object);
    m_pPlan->ShowStatusTexts(nullptr);
}

void CPlanView::EndObjectDrag()
{
    FinishObjectDrag(FALSE);
}

void CPlanView::CancelObjectDrag()
{
    FinishObjectDrag(TRUE);
}

// The object is kept in a local and the state is cleared before EndDrag or CancelDrag runs. If
// either causes a focus or hide event, CancelInput then finds Idle and does not finish the drag
// twice.
void CPlanView::FinishObjectDrag(BOOL bCancel)
{
    CPlanObj* object = m_pDragObj;
    StopInputFilter();
    m_nState = InputState::Idle;
    m_pDragObj = nullptr;
    if (object != nullptr && m_pPlan != nullptr) {
        if (bCancel)
            object->CancelDrag(m_pPlan);
        else
            object->EndDrag(m_pPlan);
    }
    m_bCapture = FALSE;
    if (m_pPlan == nullptr)
        return;
    m_pPlan->m_szPosition.clear();
    m_pPlan->m_szSize.clear();
    const QString ready = LoadString(AFX_IDS_IDLEMESSAGE);
    m_pPlan->ShowStatusTexts(&ready);
}

// Can be called at any time: in the Idle state it does nothing, which focusOutEvent and hideEvent
// rely on.
void CPlanView::CancelInput()
{
    switch (m_nState) {
    case InputState::ObjectDrag: CancelObjectDrag(); break;
    case InputState::KeyStep: CancelKeyStep(); break;
    case InputState::EmptyPress: OnCancelMode(); break;
    case InputState::Idle: break;
    }
}

void CPlanView::OnLButtonUp(UINT nKeyFlags, POINT point)
{
    if (m_pPlan == nullptr)
        return;
    // A press cancelled in between has already cleared the capture, so its release performs no
    // action.
    if (m_bCapture && m_nState == InputState::EmptyPress) {
        switch (m_pPlan->m_nMode) {
        case kPlanModeObject: TrackSelectRect(nKeyFlags, point); break;
        case kPlanModeBuild: TrackNewShape(nKeyFlags, point); break;
        case kPlanModePolygon:
        case kPlanModeSpline: TrackPolygonClick(nKeyFlags, point); break;
        case kPlanModeZoom: TrackZoom(nKeyFlags, point); break;
        case kPlanModeMovePlan: TrackMovePlan(nKeyFlags, point); break;
        default: break;
        }
        // The tracking calls above run before the reset, while the anchor and the state still
        // describe the press.
        m_bCapture = FALSE;
        m_nState = InputState::Idle;
        StopInputFilter();
        ClearFeedback();
        m_bBandShown = false;
        OnSetCursor();
    }
    m_pPlan->m_szPosition.clear();
    m_pPlan->m_szSize.clear();
}

void CPlanView::OnMouseMove(UINT nKeyFlags, POINT point)
{
    if (m_pPlan == nullptr || !m_bInitialized)
        return;
    const CPoint2D p = ClientToPlan(point);
    if (m_bCapture) {
        // The moves of an object drag reach the object through the filter, so they must not be
        // handled again here.
        if (m_nState != InputState::EmptyPress)
            return;
        switch (m_pPlan->m_nMode) {
        case kPlanModeObject:
        case kPlanModeBuild:
        case kPlanModeZoom: ShowSizeFeedback(nKeyFlags, point); break;
        case kPlanModeMovePlan: PanStep(nKeyFlags, point); break;
        default: break;
        }
        return;
    }
    CPlanObj* object = nullptr;
    const int part = m_pPlan->m_root.HitTestAll(this, p, &object, nullptr);
    if (part != 0 && object != nullptr) {
        // The comparison must come before m_pHoverObj is overwritten; OnToolHitTest holds back the
        // tip while the flag is set.
        m_bHoverChanged = object != m_pHoverObj.Get() ? TRUE : FALSE;
        m_pHoverObj = object;
        m_nHoverPart = part;
        m_nHoverCursor = object->GetCursorId(part);
    } else {
        m_pHoverObj = nullptr;
        m_nHoverPart = 0;
        m_nHoverCursor = 0;
    }
    OnSetCursor();
    const CFrame& o = GetOrientation();
    // The third coordinate is unknown to a flat pane and is taken as 0; the read-out shows x with
    // z in the top pane and x with y in the other.
    const CVector3 local = m_nPane == kTopPane ? CVector3{p.x, 0, p.y} : CVector3{p.x, p.y, 0};
    const CVector3 world = TransformPoint(local, o);
    m_pPlan->m_szPosition = FormatPlanPair(world.x, m_nPane == kTopPane ? world.z : world.y, true);
}

void CPlanView::ShowSizeFeedback(UINT, POINT point)
{
    const int mode = m_pPlan->m_nMode;
    if (mode == kPlanModeZoom)
        ShowCursor(IDC_PLAN_ZOOM_IN);
    // Object mode comes here as well, but gets no band and no size text.
    if (mode != kPlanModeBuild && mode != kPlanModeZoom)
        return;
    CPoint2D snapped = ClientToPlan(point);
    SnapToGrid(snapped);
    const POINT q = PlanToClient(snapped);
    // The old band must go before m_ptTrack changes, because it is removed by drawing the very
    // same rectangle again.
    EraseBand();
    m_ptTrack = q;
    ToggleFeedback([this](CDC& dc) {
        // The band's corners are client pixels, so a scrolled viewport origin would shift it.
        dc.SetViewportOrg(0, 0);
        CRect band(m_ptAnchor.x, m_ptAnchor.y, m_ptTrack.x, m_ptTrack.y);
        DrawTrackRect(&dc, &band);
    });
    m_bBandShown = true;
    const CPoint2D anchor = ClientToPlan(m_ptAnchor);
    // The size is measured as a rectangle from (0, 0), so the anchor's position has no influence.
    // Anchor (2, 1) and corner (5, 3) give (-3, -2), shown as 3.00 x 2.00 if the grid leaves it
    // unchanged.
    CPoint2D corners[2] = {{0, 0}, {anchor.x - snapped.x, anchor.y - snapped.y}};
    SnapRectToGrid(corners);
    m_pPlan->m_szSize = FormatPlanPair(corners[1].x - corners[0].x, corners[1].y - corners[0].y, false);
}

void CPlanView::EraseBand()
{
    // A second toggle without a band on screen would draw one rather than remove it, hence the
    // flag.
    if (!m_bBandShown)
        return;
    ToggleFeedback([this](CDC& dc) {
        dc.SetViewportOrg(0, 0);
        CRect band(m_ptAnchor.x, m_ptAnchor.y, m_ptTrack.x, m_ptTrack.y);
        DrawTrackRect(&dc, &band);
    });
    m_bBandShown = false;
}

void CPlanView::PanStep(UINT, POINT point)
{
    m_ptPan = point;
    CPlanView* other = GetOtherPane();
    // The scroll is the last point minus the new one, so the plan follows the mouse: from y = 100
    // to 90 it scrolls by 10.
    OnScrollBy({0, m_ptTrack.y - point.y}, TRUE);
    // Both panes show x horizontally, so the other one follows when this scroll took effect.
    // Vertical scrolling stays with this pane.
    if (OnScrollBy({m_ptTrack.x - point.x, 0}, TRUE) && other != nullptr)
        other->FollowHorizontalScroll();
    m_ptTrack = m_ptPan;
}

// Qt sends this event in place of the second press, so no empty press begins, and the release
// after it merely clears the read-outs.
void CPlanView::OnLButtonDblClk(UINT nKeyFlags, POINT point)
{
    if (m_pPlan == nullptr || !m_bInitialized || (nKeyFlags & MK_LBUTTON) == 0)
        return;
    const CPoint2D p = ClientToPlan(point);
    CPlanObj* object = nullptr;
    const int part = m_pPlan->m_root.HitTestAll(this, p, &object, nullptr);
    if (part != 0 && object != nullptr) {
        object->OnDblClk(part, this);
        return;
    }
    // The command below carries no position; the point and the pane are left in the plan before it
    // is sent.
    m_pPlan->m_ptContext = p;
    m_pPlan->m_pContextPane = this;
    if (m_pPlan->m_nMode == kPlanModeZoom) {
        TrackZoom(nKeyFlags, point);
    } else if (CCmdTarget* frame = FrameTarget()) {
        AfxDispatchCommand(frame, ID_PLAN_SET_CAMERA_HERE);
    }
}

void CPlanView::OnRButtonDown(UINT, POINT)
{
    // This covers the press on empty plan; during an object drag the filter takes the right button
    // first.
    if (m_bCapture)
        OnCancelMode();
}

void CPlanView::OnCancelMode()
{
    if (!m_bCapture)
        return;
    // The band is erased first, while m_ptAnchor and m_ptTrack still hold the corners it was drawn
    // with.
    EraseBand();
    m_bCapture = FALSE;
    if (m_nState == InputState::EmptyPress) {
        m_nState = InputState::Idle;
        StopInputFilter();
    }
    ClearFeedback();
}

void CPlanView::OnContextMenu(POINT ptScreen)
{
    if (m_pPlan == nullptr || !m_bInitialized)
        return;
    // A right click during a press serves to cancel it, so no menu opens.
    if (m_bCapture) {
        OnCancelMode();
        return;
    }
    m_pPlan->m_bKeyboardMenu = FALSE;
    const bool keyboard = ptScreen.x == -1 && ptScreen.y == -1;
    if (keyboard) {
        m_pPlan->m_bKeyboardMenu = TRUE;
        const QPoint corner = mapToGlobal(QPoint(0, 0));
        // A keyboard menu has no mouse point and opens five pixels inside the pane's upper left
        // corner. It also skips the hit test, so it is the menu of the empty plan.
        ptScreen = {corner.x() + 5, corner.y() + 5};
    }
    const QPoint client = mapFromGlobal(QPoint(ptScreen.x, ptScreen.y));
    const CPoint2D p = ClientToPlan(client.x(), client.y());
    CCmdTarget* frame = FrameTarget();
    if (!keyboard) {
        CPlanObj* object = nullptr;
        const int part = m_pPlan->m_root.HitTestAll(this, p, &object, nullptr);
        if (part != 0 && object != nullptr) {
            const UINT menu = object->GetMenuId(part, this);
            // An object may have no menu for this part; the plan's own menu is then not shown in
            // its place.
            if (menu == 0)
                return;
            m_pPlan->m_pContextObj = object;
            m_pPlan->m_ptContext = p;
            m_pPlan->m_pContextPane = this;
            // The first entry of the object's menu becomes the default one, or 0 if the menu is
            // missing or empty.
            UINT first = 0;
            if (const auto* items = FindMenuResource(menu); items != nullptr && !items->empty()
                                                            && !items->front().items.empty())
                first = items->front().items.front().nID;
            TrackPopupMenu(menu, QPoint(ptScreen.x, ptScreen.y), first, frame);
            return;
        }
    }
    // The object of an earlier menu is cleared, so that a command from this one is not applied to
    // it.
    m_pPlan->m_pContextObj = nullptr;
    m_pPlan->m_ptContext = p;
    m_pPlan->m_pContextPane = this;
    const UINT nDefault = m_pPlan->m_nMode == kPlanModeZoom ? ID_PLAN_FIT_SCENE : ID_PLAN_SET_CAMERA_HERE;
    TrackPopupMenu(IDR_MENU_PLAN_CONTEXT, QPoint(ptScreen.x, ptScreen.y), nDefault, frame);
    m_pPlan->m_bKeyboardMenu = FALSE;
}

BOOL CPlanView::OnSetCursor()
{
    if (m_pPlan == nullptr)
        return FALSE;
    // The cursor of a hovered part takes precedence over that of the mode.
    if (m_nHoverCursor != 0) {
        ShowCursor(m_nHoverCursor);
        return TRUE;
    }
    switch (m_pPlan->m_nMode) {
    case kPlanModeBuild: ShowCursor(IDC_PLAN_BUILD); break;
    case kPlanModePolygon: ShowCursor(IDC_PLAN_POLYGON); break;
    case kPlanModeSpline: ShowCursor(IDC_PLAN_SPLINE); break;
    case kPlanModeZoom:
        ShowCursor((QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier) ? IDC_PLAN_ZOOM_OUT
                                                                                   : IDC_PLAN_ZOOM_IN);
        break;
    case kPlanModeMovePlan: ShowCursor(IDC_PLAN_MOVE_PLAN); break;
    default: ShowCursor(0); break;
    }
    return TRUE;
}

void CPlanView::ShowCursor(UINT nID)
{
    m_nCursorId = nID;
    setCursor(nID == 0 ? QCursor(Qt::ArrowCursor) : LoadCursorResource(nID, Qt::ArrowCursor));
}

LRESULT CPlanView::OnHelpHitTest(WPARAM, LPARAM lParam)
{
    // Each half of lParam is a signed 16-bit value. Without the cast a point left of the pane
    // would come out large: 0xFFFB must read as -5, not 65531.
    const int x = static_cast<int16_t>(lParam & 0xFFFF);
    const int y = static_cast<int16_t>((lParam >> 16) & 0xFFFF);
    if (m_pPlan != nullptr && m_bInitialized) {
        CPlanObj* object = nullptr;
        CVector3 offset{0, 0, 0};
        const int part = m_pPlan->m_root.HitTestAll(this, ClientToPlan(x, y), &object, &offset);
        if (part != 0 && object != nullptr)
            return static_cast<LRESULT>(object->GetHelpId(part)) + 0x10000;
    }
    return m_nPane == kTopPane ? 0x1802B : 0x1802C;
}

// ---- the keys ------------------------------------------------------------------------------

void CPlanView::OnKeyDown(UINT nKey, UINT, UINT)
{
    if (m_pPlan == nullptr || !m_bInitialized)
        return;
    CPlanObjList& root = m_pPlan->m_root;
    // Tells whether the mouse is over this pane at the moment of the key press, since the pane can
    // have the focus while the mouse is elsewhere.
    const auto underCursor = [this] { return rect().contains(mapFromGlobal(QCursor::pos())); };
    switch (nKey) {
    case VK_RETURN:
        if (root.FindFirstOfKind(kPlanTool) != nullptr)
            if (CCmdTarget* frame = FrameTarget())
                AfxDispatchCommand(frame, ID_PLAN_ADD_SHAPE);
        break;
    case VK_SHIFT:
        // In zoom mode pressing Shift zooms out and releasing it zooms back in, see OnKeyUp. The
        // cursor changes only if the zoom succeeded.
        if (m_pPlan->m_nMode == kPlanModeZoom && underCursor() && m_pPlan->ZoomOut())
            ShowCursor(IDC_PLAN_ZOOM_OUT);
        break;
    case VK_ESCAPE:
        if (m_bCapture)
            OnCancelMode();
        // At most one tool and one polygon, the first of each kind in the list, are detached per
        // key press.
        for (int kind : {kPlanTool, kPlanPolygon})
            if (CPlanObj* object = root.FindFirstOfKind(kind))
                object->Detach(m_pPlan, TRUE);
        break;
    case VK_SPACE:
        if (m_pPlan->m_nMode != kPlanModeMovePlan) {
            m_pPlan->m_nMode = kPlanModeMovePlan;
            ShowCursor(IDC_PLAN_MOVE_PLAN);
        }
        break;
    case VK_DELETE:
        if (CCmdTarget* frame = FrameTarget())
            AfxDispatchCommand(frame, ID_EDIT_CLEAR);
        break;
    case VK_ADD:
    case VK_SUBTRACT:
        // Scaling waits until no drag or press is running, so the object is not changed underneath
        // it.
        if (m_nState == InputState::Idle)
            CPlanObjManip::ScaleTargetByKey(m_pPlan, nKey == VK_ADD ? TRUE : FALSE,
                                            (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) ? TRUE : FALSE);
        break;
    case VK_Q:
        if (m_pPlan->m_nMode != kPlanModeZoom) {
            m_pPlan->m_nMode = kPlanModeZoom;
            ShowCursor(IDC_PLAN_ZOOM);
        }
        break;
    default:
        // This key press only begins the drag; the steps come from the presses that the filter
        // takes afterwards.
        if (IsStepKey(nKey) && m_nState == InputState::Idle) {
            CPlanObj* manip = root.FindFirstOfKind(kPlanManip);
            if (manip == nullptr)
                return;
            // There is no mouse hit to take an offset from, so it is zero and the part is set to
            // 1.
            manip->m_hitOffset = CVector3{0, 0, 0};
            manip->m_nHitPart = 1;
            if (!manip->BeginDrag(m_pPlan, m_pPlan->m_nMode, 0, TRUE, FALSE))
                return;
            m_pDragObj = manip;
            m_nState = InputState::KeyStep;
            StartInputFilter();
        }
        break;
    }
}

void CPlanView::KeyStep(UINT nKey, bool)
{
    CPlanObj* object = m_pDragObj;
    if (object == nullptr || m_pPlan == nullptr) {
        CancelInput();
        return;
    }
    const CFrame& o = GetOrientation();
    if (nKey == VK_HOME || nKey == VK_NUMPAD7 || nKey == VK_PRIOR || nKey == VK_NUMPAD9) {
        // Home and keypad 7 turn one way about the plan's normal, PageUp and keypad 9 the other.
        const double angle = nKey == VK_HOME || nKey == VK_NUMPAD7 ? kRotationStep : -kRotationStep;
        object->RotateStep(m_pPlan, ApplyAxes(o, GetPlanNormalAxis()), angle);
        return;
    }
    int sx = 0;
    int sy = 0;
    const bool top = m_nPane == kTopPane;
    switch (nKey) {
    case VK_LEFT: sx = -kKeyStepPixels; break;
    case VK_RIGHT: sx = kKeyStepPixels; break;
    // The object should move up on the screen in either pane, which means smaller z in the top
    // pane and larger y in the other.
    case VK_UP: sy = top ? -kKeyStepPixels : kKeyStepPixels; break;
    case VK_DOWN: sy = top ? kKeyStepPixels : -kKeyStepPixels; break;
    // Any other key leaves both steps at 0, and the object gets a move of zero length.
    default: break;
    }
    const double du = PixelsToLength(sx);
    const double dv = PixelsToLength(sy);
    const CVector3 step = top ? CVector3{du, 0, dv} : CVector3{du, dv, 0};
    object->DragStep(m_pPlan, ApplyAxes(o, step), GetPlanNormalAxis(), CVector3{1, 0, 0});
}

// Same order as FinishObjectDrag, with the state cleared before the object is called. The capture
// and the read-outs need no reset, because the step loop sets neither.
void CPlanView::EndKeyStep()
{
    CPlanObj* object = m_pDragObj;
    StopInputFilter();
    m_nState = InputState::Idle;
    m_pDragObj = nullptr;
    if (object != nullptr && m_pPlan != nullptr)
        object->EndDrag(m_pPlan);
}

// Differs from EndKeyStep in calling CancelDrag, so the object is told to give up the steps rather
// than keep them.
void CPlanView::CancelKeyStep()
{
    CPlanObj* object = m_pDragObj;
    StopInputFilter();
    m_nState = InputState::Idle;
    m_pDragObj = nullptr;
    if (object != nullptr && m_pPlan != nullptr)
        object->CancelDrag(m_pPlan);
}

void CPlanView::OnKeyUp(UINT nKey, UINT, UINT)
{
    if (m_pPlan == nullptr || !m_bInitialized)
        return;
    const bool underCursor = rect().contains(mapFromGlobal(QCursor::pos()));
    // The mouse must be over the pane, as for the press; a beep reports that zooming in was not
    // possible.
    if (nKey == VK_SHIFT && m_pPlan->m_nMode == kPlanModeZoom && underCursor) {
        if (m_pPlan->ZoomIn()) {
            ShowCursor(IDC_PLAN_ZOOM_IN);
            return;
        }
        MessageBeep(MB_OK);
    }
    if (nKey == VK_Q && (m_pPlan->m_nMode == kPlanModeZoom || m_pPlan->m_nMode == kPlanModeMovePlan)) {
        m_pPlan->m_nMode = kPlanModeObject;
        ShowCursor(0);
    }
}

void CPlanView::StartInputFilter()
{
    if (m_pFilter == nullptr)
        m_pFilter = new CPaneInputFilter(this);
    // Removing it first keeps the filter from being installed twice. Qt calls the filter installed
    // last before the others, so this one gets its events ahead of older ones.
    qApp->removeEventFilter(m_pFilter);
    qApp->installEventFilter(m_pFilter);
}

// The filter is taken off but not deleted: this can be called from inside its own eventFilter,
// which must still return afterwards.
void CPlanView::StopInputFilter()
{
    if (m_pFilter != nullptr)
        qApp->removeEventFilter(m_pFilter);
}

