/*
 * Draws a split button from bitmaps and runs the list that its arrow part opens. A plain click
 * posts the command with count 0, while a press on the arrow calls Open, which builds a separate
 * window, has the main window's command update fill the list, and grabs mouse and keyboard. While
 * the list is open, the button's own mouse handlers and its event filter both pass screen
 * positions to OnOpenPress, OnOpenMove and OnOpenRelease. These and the arrow keys change
 * m_nSelected, and the session ends in Commit, which posts that count, or in Close, which posts
 * nothing. A non-null m_pDropDown is what marks the list as open.
 */
#include "app/UndoButton.h"

#include "platform/CmdTarget.h"
#include "platform/CmdUI.h"
#include "platform/Dialog.h"
#include "platform/Messages.h"
#include "platform/ResourceImage.h"
#include "platform/StringTable.h"
#include "platform/SysColor.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QVBoxLayout>

namespace {

// The position of an ID here is its slot in m_timers. StopEdgeTimers stops slots 0 and 1 by
// number, so the two edge IDs must stay first.
constexpr UINT kTimerIds[] = {IDT_UNDO_EDGE_UP, IDT_UNDO_EDGE_DOWN, IDT_UNDO_SCROLL_UP, IDT_UNDO_SCROLL_DOWN};
// In milliseconds: a held edge or scroll arrow moves about 20 lines or scroll steps a second.
constexpr int kTimerInterval = 50;
constexpr int kListLines = 6;

// Returns -1 for an ID that is not one of the four; callers must test for it before indexing
// m_timers.
int TimerSlot(UINT nIDEvent)
{
    for (int i = 0; i < 4; ++i)
        if (kTimerIds[i] == nIDEvent)
            return i;
    return -1;
}

// Loads into a local image first, so a missing bitmap leaves *pImage as it was. LoadBitmaps relies
// on this: it clears its images beforehand, and a failed load then stays null.
bool LoadMapped(const QString& name, QImage* pImage)
{
    QImage image = LoadBitmapResource(name);
    if (image.isNull())
        return false;
    MapSysColors(image);
    *pImage = std::move(image);
    return true;
}

int ScrollBarExtent(const QWidget* pWidget)
{
    return pWidget->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, pWidget);
}

} // namespace

CUndoButton::CUndoButton(QWidget* pParent) : QAbstractButton(pParent)
{
    // Clicks and Tab do not move the focus here, so using the toolbar leaves it where it was. Open
    // can still take it with setFocus, which ignores the policy.
    setFocusPolicy(Qt::NoFocus);
    for (int i = 0; i < 4; ++i) {
        m_timers[i].setInterval(kTimerInterval);
        // The ID is captured by value, so each timer keeps reporting its own ID after the loop
        // ends.
        const UINT id = kTimerIds[i];
        connect(&m_timers[i], &QTimer::timeout, this, [this, id] { OnTimer(id); });
    }
    // A plain click of the main part: one step.
    connect(this, &QAbstractButton::clicked, this, [this] {
        // The count word is 0 because the document takes a count below 2 as one step. A press on
        // the arrow part never gets here, as it is not passed to the base class.
        if (QWidget* main = AfxGetMainWnd())
            PostCommand(main, m_nCommandID, 0);
    });
}

// The drop-down has no parent widget, so it would outlive the button if it were not closed here.
// Close also gives back the grabs.
CUndoButton::~CUndoButton()
{
    if (IsListOpen())
        Close();
}

QWidget* CUndoButton::CreateForToolBar(QWidget* pParent, UINT nID)
{
    auto* button = new CUndoButton;
    if (!button->Create(QString(), 0, CRect{}, pParent, nID)) {
        // Create has already set the parent by the time it can fail; deleting the button also
        // takes it out of that parent.
        delete button;
        return nullptr;
    }
    return button;
}

BOOL CUndoButton::Create(const QString& /*caption*/, DWORD /*dwStyle*/, const CRect& /*rect*/, QWidget* pParent, UINT nID)
{
    m_nCommandID = nID;
    setParent(pParent);
    SetDlgCtrlID(this, nID);
    // Any command other than Redo gets the Undo bitmaps. A suffix letter picks the image, so Undo
    // loads IDB_UNDOU, IDB_UNDOD, IDB_UNDOF and IDB_UNDOX.
    const QString base = nID == ID_EDIT_REDO ? QStringLiteral("IDB_REDO") : QStringLiteral("IDB_UNDO");
    setText(base);
    LoadBitmaps(base + QLatin1Char('U'), base + QLatin1Char('D'), base + QLatin1Char('F'), base + QLatin1Char('X'));
    // The result of LoadBitmaps is not used, since it is also FALSE when a secondary image is
    // missing. Only the normal image is indispensable, because paintEvent falls back to it.
    if (m_bitmap.isNull())
        return FALSE;
    setFixedSize(m_bitmap.size());
    return TRUE;
}

BOOL CUndoButton::LoadBitmaps(const QString& normal, const QString& pushed, const QString& dropDown,
                              const QString& disabled)
{
    // The names are kept for reloading after a palette change. changeEvent passes the elements of
    // m_names themselves as arguments; the braced array copies all four before any is assigned, so
    // they keep their values.
    m_names = {normal, pushed, dropDown, disabled};
    m_bitmap = QImage();
    m_bitmapSel = QImage();
    m_bitmapDropDown = QImage();
    m_bitmapDisabled = QImage();
    BOOL result = LoadMapped(normal, &m_bitmap) ? TRUE : FALSE;
    if (!pushed.isEmpty() && !LoadMapped(pushed, &m_bitmapSel))
        result = FALSE;
    if (!dropDown.isEmpty() && !LoadMapped(dropDown, &m_bitmapDropDown))
        result = FALSE;
    if (!disabled.isEmpty() && !LoadMapped(disabled, &m_bitmapDisabled))
        result = FALSE;
    update();
    return result;
}

QSize CUndoButton::sizeHint() const
{
    // The fallback before any bitmap is loaded leaves 11 pixels (33 - 22) for the arrow part.
    return m_bitmap.isNull() ? QSize(33, 22) : m_bitmap.size();
}

QWidget* CUndoButton::GetDropDown() const
{
    return m_pDropDown;
}

bool CUndoButton::IsTimerRunning(UINT nIDEvent) const
{
    const int slot = TimerSlot(nIDEvent);
    return slot >= 0 && m_timers[slot].isActive();
}

void CUndoButton::paintEvent(QPaintEvent* /*pEvent*/)
{
    // The order of the tests sets the priority: the open list's look wins over disabled, and
    // disabled over pushed. A state whose image is null falls through to the later tests and
    // finally to the normal image.
    const QImage* bitmap = &m_bitmap;
    if (m_bPressedLook && !m_bitmapDropDown.isNull())
        bitmap = &m_bitmapDropDown;
    else if (!isEnabled() && !m_bitmapDisabled.isNull())
        bitmap = &m_bitmapDisabled;
    else if (isDown() && !m_bitmapSel.isNull())
        bitmap = &m_bitmapSel;
    if (bitmap->isNull())
        return;
    QPainter painter(this);
    painter.drawImage(rect(), *bitmap);
}

void CUndoButton::changeEvent(QEvent* pEvent)
{
    QAbstractButton::changeEvent(pEvent);
    // The loaded images have system colours mapped into them, so they must be loaded again when
    // the palette changes. The name is empty until LoadBitmaps has run once, and there is nothing
    // to reload then.
    if ((pEvent->type() == QEvent::PaletteChange || pEvent->type() == QEvent::ApplicationPaletteChange)
        && !m_names[0].isEmpty())
        LoadBitmaps(m_names[0], m_names[1], m_names[2], m_names[3]);
}

// ---- Opening and closing --------------------------------------------------------------------

void CUndoButton::Open()
{
    auto* dropDown = new CDialog(IDD_UNDO_DROPDOWN, nullptr);
    // The window must neither activate nor take the focus, because the keys are handled by the
    // button's keyPressEvent.
    dropDown->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    dropDown->setAttribute(Qt::WA_ShowWithoutActivating);
    dropDown->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(dropDown);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(1);
    m_pList = new QListWidget(dropDown);
    SetDlgCtrlID(m_pList, IDC_UNDO_LIST);
    m_pList->setSelectionMode(QAbstractItemView::MultiSelection);
    m_pList->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_pList->setFocusPolicy(Qt::NoFocus);
    m_pList->setFixedWidth(140);
    const int line = m_pList->fontMetrics().height() + 2;
    // Room for six lines plus the frame: with a font height of 14 and a frame of 1, a line is 16
    // and the list 6 * 16 + 2 = 98 pixels high.
    m_pList->setFixedHeight(kListLines * line + 2 * m_pList->frameWidth());
    m_pStatus = new QLabel(LoadString(IDS_UNDO_LIST_CANCEL), dropDown);
    SetDlgCtrlID(m_pStatus, IDC_UNDO_STATUS);
    m_pStatus->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pStatus->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_pList);
    layout->addWidget(m_pStatus);
    m_pDropDown = dropDown;

    // The mouse events that reach the drop-down's windows are the button's.
    for (QWidget* widget : {static_cast<QWidget*>(dropDown), static_cast<QWidget*>(m_pList),
                            m_pList->viewport(), static_cast<QWidget*>(m_pStatus)})
        widget->installEventFilter(this);

    // The document fills the list through the update of the command.
    m_pList->clear();
    // The list travels in the sub-menu slot, where the document's update handler looks for it and
    // adds the names. This must come before SelectUpTo(1) below, which can only select lines that
    // exist.
    if (auto* target = dynamic_cast<CCmdTarget*>(AfxGetMainWnd())) {
        CCmdUI ui = CCmdUI::ForControl(this, m_nCommandID);
        ui.m_pSubMenu = m_pList;
        ui.DoUpdate(target, FALSE);
    }

    dropDown->adjustSize();
    dropDown->move(mapToGlobal(QPoint(0, height())));
    dropDown->show();
    SetPressedLook(true);
    setMouseTracking(true);
    // With the grab, moves and releases outside the button still arrive here, so a drag can run
    // from the arrow into the list and beyond it.
    grabMouse();
    grabKeyboard();
    setFocus();
    // The newest action starts out selected. For an empty list the count is clamped to 0 and the
    // status shows the cancel text.
    SelectUpTo(1);
}

void CUndoButton::Close()
{
    if (m_pDropDown == nullptr)
        return;
    StopAllTimers();
    // The members are cleared before the window is hidden and the focus moved, so events caused by
    // those steps already find the list closed.
    CDialog* dropDown = m_pDropDown;
    m_pDropDown = nullptr;
    m_pList = nullptr;
    m_pStatus = nullptr;
    m_nSelected = 0;
    dropDown->hide();
    // Deletion is deferred because Close can run inside eventFilter, while an event for one of
    // this window's widgets is still being delivered.
    dropDown->deleteLater();
    if (hasFocus())
        if (QWidget* main = AfxGetMainWnd())
            main->setFocus();
    m_bMouseHeld = false;
    SetPressedLook(false);
    setMouseTracking(false);
    releaseKeyboard();
    releaseMouse();
    update();
}

void CUndoButton::Commit()
{
    // The count is read first because Close resets m_nSelected to 0. Closing before posting also
    // means that the grabs are gone when the command runs; a count of 0 just closes the list.
    const int count = m_nSelected;
    const UINT id = m_nCommandID;
    Close();
    if (count > 0)
        if (QWidget* main = AfxGetMainWnd())
            PostCommand(main, id, static_cast<UINT>(count));
}

// ---- Selection --------------------------------------------------------------------------------

void CUndoButton::SelectUpTo(int nCount)
{
    if (m_pList == nullptr)
        return;
    // Callers may step past either end: Up at 0 asks for -1 and gets 0.
    nCount = std::clamp(nCount, 0, m_pList->count());
    const QSignalBlocker block(m_pList);
    for (int i = 0; i < m_pList->count(); ++i)
        m_pList->item(i)->setSelected(i < nCount);
    if (nCount > 0) {
        // NoUpdate moves the current row without touching the selection just built, which would
        // otherwise be changed by the new current item.
        m_pList->setCurrentRow(nCount - 1, QItemSelectionModel::NoUpdate);
        m_pList->scrollToItem(m_pList->item(nCount - 1));
    }
    m_nSelected = nCount;
    SetStatusText();
}

bool CUndoButton::SelectFromPoint(const QPoint& globalPos)
{
    if (m_pList == nullptr)
        return false;
    // Item rectangles are in viewport coordinates, so the screen point is mapped there and not to
    // the list with its frame.
    const QPoint local = m_pList->viewport()->mapFromGlobal(globalPos);
    for (int i = m_pList->count() - 1; i >= 0; --i) {
        if (m_pList->visualItemRect(m_pList->item(i)).contains(local)) {
            // The list keeps its scroll position: only the selection changes.
            const QSignalBlocker block(m_pList);
            for (int j = 0; j < m_pList->count(); ++j)
                m_pList->item(j)->setSelected(j <= i);
            m_pList->setCurrentRow(i, QItemSelectionModel::NoUpdate);
            // Rows count from 0 and the selection is a count: hitting row 2 selects rows 0 to 2
            // and stores 3.
            m_nSelected = i + 1;
            SetStatusText();
            return true;
        }
    }
    return false;
}

void CUndoButton::SetStatusText()
{
    if (m_pStatus == nullptr)
        return;
    if (m_nSelected <= 0) {
        m_pStatus->setText(LoadString(IDS_UNDO_LIST_CANCEL));
        return;
    }
    QString text = LoadString(m_nCommandID == ID_EDIT_REDO ? IDS_REDO_N_ACTIONS : IDS_UNDO_N_ACTIONS);
    text.replace(QLatin1String("%d"), QString::number(m_nSelected));
    m_pStatus->setText(text);
}

// ---- Timers -----------------------------------------------------------------------------------

void CUndoButton::StartTimer(UINT nIDEvent)
{
    const int slot = TimerSlot(nIDEvent);
    // A timer that is already running keeps its current interval.
    if (slot >= 0 && !m_timers[slot].isActive())
        m_timers[slot].start();
}

void CUndoButton::StopEdgeTimers()
{
    m_timers[0].stop();
    m_timers[1].stop();
}

void CUndoButton::StopAllTimers()
{
    for (QTimer& timer : m_timers)
        timer.stop();
}

void CUndoButton::OnTimer(UINT nIDEvent)
{
    if (m_pList == nullptr)
        return;
    switch (nIDEvent) {
    case IDT_UNDO_EDGE_UP:
        // Stepping at the upper edge stops at one line; it does not reach the cancel state of 0.
        if (m_nSelected > 1)
            SelectUpTo(m_nSelected - 1);
        break;
    case IDT_UNDO_EDGE_DOWN:
        if (m_nSelected < m_pList->count())
            SelectUpTo(m_nSelected + 1);
        break;
    case IDT_UNDO_SCROLL_UP:
        // Scrolling leaves the selection alone, and the scroll bar itself limits the value at both
        // ends.
        m_pList->verticalScrollBar()->setValue(m_pList->verticalScrollBar()->value() - 1);
        break;
    case IDT_UNDO_SCROLL_DOWN:
        m_pList->verticalScrollBar()->setValue(m_pList->verticalScrollBar()->value() + 1);
        break;
    default:
        break;
    }
}

void CUndoButton::SetPressedLook(bool bOn)
{
    if (m_bPressedLook != bOn) {
        m_bPressedLook = bOn;
        update();
    }
}

// ---- Mouse and keys ---------------------------------------------------------------------------

QRect CUndoButton::ListRect() const
{
    if (m_pList == nullptr)
        return QRect();
    // In screen coordinates, like the mouse positions it is compared with. QRect's bottom is top +
    // height - 1, so a list at 100 with height 98 ends at 197.
    return QRect(m_pList->mapToGlobal(QPoint(0, 0)), m_pList->size());
}

QRect CUndoButton::DropDownRect() const
{
    if (m_pDropDown == nullptr)
        return QRect();
    return QRect(m_pDropDown->mapToGlobal(QPoint(0, 0)), m_pDropDown->size());
}

bool CUndoButton::IsOverButton(const QPoint& globalPos) const
{
    return rect().contains(mapFromGlobal(globalPos));
}

void CUndoButton::mousePressEvent(QMouseEvent* pEvent)
{
    if (IsListOpen()) {
        OnOpenPress(pEvent->globalPosition().toPoint(), pEvent->button());
        return;
    }
    // x = 21 still belongs to the main part and x = 22 opens the list. This press skips the base
    // class, so it produces no click.
    if (pEvent->button() == Qt::LeftButton && pEvent->position().x() >= kArrowPartStart) {
        m_bMouseHeld = true;
        Open();
        // The button that opened the list counts as held, so the same press can go on as a drag
        // into the list.
        m_bMouseHeld = IsListOpen();
        return;
    }
    SetPressedLook(false);
    QAbstractButton::mousePressEvent(pEvent);
}

void CUndoButton::mouseMoveEvent(QMouseEvent* pEvent)
{
    if (IsListOpen()) {
        OnOpenMove(pEvent->globalPosition().toPoint());
        return;
    }
    QAbstractButton::mouseMoveEvent(pEvent);
}

void CUndoButton::mouseReleaseEvent(QMouseEvent* pEvent)
{
    if (IsListOpen()) {
        if (pEvent->button() == Qt::LeftButton)
            OnOpenRelease(pEvent->globalPosition().toPoint());
        return;
    }
    QAbstractButton::mouseReleaseEvent(pEvent);
}

bool CUndoButton::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (IsListOpen()) {
        const QEvent::Type type = pEvent->type();
        // Qt sends a double-click in place of the second quick press, so it is handled as a press.
        if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick || type == QEvent::MouseMove
            || type == QEvent::MouseButtonRelease) {
            auto* mouse = static_cast<QMouseEvent*>(pEvent);
            const QPoint global = mouse->globalPosition().toPoint();
            if (type == QEvent::MouseMove)
                OnOpenMove(global);
            else if (type == QEvent::MouseButtonRelease) {
                if (mouse->button() == Qt::LeftButton)
                    OnOpenRelease(global);
            } else
                OnOpenPress(global, mouse->button());
            // Consuming the event keeps the list widget from applying its own click selection over
            // the first-N selection.
            return true;
        }
    }
    return QAbstractButton::eventFilter(pWatched, pEvent);
}

void CUndoButton::OnOpenPress(const QPoint& globalPos, Qt::MouseButton button)
{
    if (button == Qt::RightButton) {
        Close();
        return;
    }
    if (button != Qt::LeftButton)
        return;
    const QRect list = ListRect();
    if (list.contains(globalPos)) {
        m_bMouseHeld = true;
        if (!SelectFromPoint(globalPos)) {
            // No line is under the point, so it may be on a scroll arrow. With the list from 100
            // to 197 and an extent of 16, y below 116 scrolls up and y above 181 scrolls down,
            // until the release stops the timers.
            const int arrow = ScrollBarExtent(m_pList);
            if (globalPos.y() < list.top() + arrow)
                StartTimer(IDT_UNDO_SCROLL_UP);
            else if (globalPos.y() > list.bottom() - arrow)
                StartTimer(IDT_UNDO_SCROLL_DOWN);
        }
        return;
    }
    if (IsOverButton(globalPos)) {
        m_bMouseHeld = true;
        SetPressedLook(true);
        return;
    }
    // A press anywhere else closes the list and goes on to the window under the cursor.
    Close();
    // The lookup has to follow Close: by then the drop-down is hidden and can't be found, and the
    // grab no longer holds the mouse. The result is null when none of the program's widgets is
    // there.
    QPointer<QWidget> under = QApplication::widgetAt(globalPos);
    if (under != nullptr && under != this) {
        const QPointF local = under->mapFromGlobal(QPointF(globalPos));
        QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(globalPos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(under, &press);
    }
}

void CUndoButton::OnOpenMove(const QPoint& globalPos)
{
    // Mouse tracking also delivers moves with no button down; they must not change the selection
    // while the list stays open between clicks.
    if (!m_bMouseHeld)
        return;
    SetPressedLook(IsOverButton(globalPos));
    const QRect list = ListRect();
    if (list.contains(globalPos)) {
        // Reaching a line ends edge stepping, as the cursor now decides the selection directly.
        if (SelectFromPoint(globalPos))
            StopEdgeTimers();
        return;
    }
    const bool withinWidth = globalPos.x() >= list.left() && globalPos.x() <= list.right();
    // The reach is exclusive: for a list top of 100, y from 81 to 99 steps upwards and 80 does
    // not.
    if (withinWidth && globalPos.y() < list.top() && list.top() - globalPos.y() < kEdgeReach) {
        StopEdgeTimers();
        StartTimer(IDT_UNDO_EDGE_UP);
        return;
    }
    if (withinWidth && globalPos.y() > list.bottom() && globalPos.y() - list.bottom() < kEdgeReach) {
        // The opposite edge timer may still be running after a fast move across the list, so both
        // are stopped before one starts.
        StopEdgeTimers();
        StartTimer(IDT_UNDO_EDGE_DOWN);
        return;
    }
    StopEdgeTimers();
    // Dragging well away clears the selection, so the user can cancel by letting go there. Over
    // the button or the rest of the drop-down the selection is kept.
    if (!IsOverButton(globalPos) && !DropDownRect().contains(globalPos))
        SelectUpTo(0);
}

void CUndoButton::OnOpenRelease(const QPoint& globalPos)
{
    StopAllTimers();
    const QRect list = ListRect();
    const bool withinWidth = globalPos.x() >= list.left() && globalPos.x() <= list.right();
    if (list.contains(globalPos)) {
        const int clientWidth = m_pList->viewport()->width() + m_pList->verticalScrollBar()->width();
        // A release in the scroll bar's column must not commit. With width 140, frame 1 and a
        // 16-pixel scroll bar, clientWidth is 138 and the limit 122, so offsets up to 122 from the
        // list's left commit and larger ones leave the list open.
        if (globalPos.x() - list.left() - m_pList->frameWidth() < clientWidth - ScrollBarExtent(m_pList)) {
            Commit();
            return;
        }
    } else if (IsOverButton(globalPos)) {
        // Letting go over the button keeps the list open, so a simple click on the arrow opens it
        // for a later click or for the keys.
        SetPressedLook(false);
    } else if (withinWidth && ((globalPos.y() < list.top() && list.top() - globalPos.y() < kEdgeReach)
                               || (globalPos.y() > list.bottom() && globalPos.y() - list.bottom() < kEdgeReach))) {
        // The edge zone matches the one in OnOpenMove: what the edge timers selected there is
        // carried out on release.
        Commit();
        return;
    } else if (!withinWidth && DropDownRect().contains(globalPos)) {
        SetPressedLook(false);
    } else {
        Close();
        return;
    }
    // Reached only when the list stays open; moves are then ignored until the next press.
    m_bMouseHeld = false;
    update();
}

void CUndoButton::keyPressEvent(QKeyEvent* pEvent)
{
    if (!IsListOpen()) {
        QAbstractButton::keyPressEvent(pEvent);
        return;
    }
    switch (pEvent->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Commit();
        break;
    case Qt::Key_Escape:
        Close();
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        // Going from 1 to 0 is allowed here, unlike at the upper edge; Enter then closes the list
        // without a command.
        SelectUpTo(m_nSelected - 1);
        break;
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (m_pList != nullptr && m_nSelected < m_pList->count())
            SelectUpTo(m_nSelected + 1);
        break;
    // Other keys are dropped while the list is open and do not reach the base class.
    default:
        break;
    }
}
