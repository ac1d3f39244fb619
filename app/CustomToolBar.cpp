/*
 * Runs a toolbar whose buttons can be dragged, copied and removed. m_buttons holds the items in
 * order, with command id 0 for a separator, and two things must stay in step with it: the actions
 * in the QToolBar, and m_imageWell, one wide picture with a slot for each item that is not a
 * separator. Insertion and removal shift the slots, change the list, refresh the icons and then
 * call AfterChange. A moved button is inserted at its new place before the old one is removed.
 * Free functions at the end create, place and remove whole toolbars.
 */
#include "app/CustomToolBar.h"

#include "app/DockBarEx.h"
#include "app/MainFrame.h"
#include "app/ToolBarImages.h"
#include "app/ToolbarDrag.h"
#include "platform/CmdUI.h"
#include "platform/FrameWnd.h"
#include "platform/StringTable.h"
#include "platform/ViewBar.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QEvent>
#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidgetAction>

CCustomizeToolbarsDialog* g_pCustomizeDialog = nullptr;

namespace {

constexpr UINT kFirstToolBarId = ID_BAR_FIRST;
constexpr UINT kLastToolBarId = ID_BAR_FIRST + 31;

QSize ImageSize()
{
    return g_sizeToolBarImage.isEmpty() ? QSize(16, 15) : g_sizeToolBarImage;
}

QSize ButtonSize()
{
    return g_sizeToolBarButton.isEmpty() ? ImageSize() + QSize(7, 7) : g_sizeToolBarButton;
}

// Turns a toolbar's updates off for a bulk edit and on again after it.
class CUpdatesOff {
public:
    // The earlier state is put back instead of plain true, so a nested guard does not turn drawing
    // on too soon. The widget must outlive the guard.
    explicit CUpdatesOff(QWidget* pWidget) : m_pWidget(pWidget), m_bWasOn(pWidget->updatesEnabled())
    {
        m_pWidget->setUpdatesEnabled(false);
    }
    ~CUpdatesOff() { m_pWidget->setUpdatesEnabled(m_bWasOn); }

private:
    QWidget* m_pWidget;
    bool m_bWasOn;
};

} // namespace

CCustomToolBar::CCustomToolBar(BOOL bLocked) : m_bLocked(bLocked)
{
    connect(GetToolBarCtrl(), &QToolBar::orientationChanged, this, [this] { ApplyOrientation(); });
    WatchForAltPress(GetToolBarCtrl());
}

// A Qt event filter sees only the events of the object it is installed on, so watching just the
// bar would miss presses on its buttons and inside its controls. Installing it again on the same
// object does not make it run twice.
void CCustomToolBar::WatchForAltPress(QWidget* pWidget)
{
    pWidget->installEventFilter(this);
    for (QWidget* child : pWidget->findChildren<QWidget*>())
        child->installEventFilter(this);
}

// Starts a button drag on Alt plus left press. Widgets added later are reported by ChildAdded and
// watched from then on, which covers buttons made after the constructor ran.
bool CCustomToolBar::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pEvent->type() == QEvent::ChildAdded) {
        if (auto* child = qobject_cast<QWidget*>(static_cast<QChildEvent*>(pEvent)->child()))
            WatchForAltPress(child);
        return false;
    }
    if (pEvent->type() != QEvent::MouseButtonPress || g_pCustomizeDialog != nullptr)
        return false;
    auto* mouse = static_cast<QMouseEvent*>(pEvent);
    auto* widget = qobject_cast<QWidget*>(pWatched);
    if (mouse->button() != Qt::LeftButton || (mouse->modifiers() & Qt::AltModifier) == 0 || widget == nullptr)
        return false;
    const int index = HitTestItem(widget, mouse->position().toPoint());
    if (index >= 0 && GetItemID(index) != 0) {
        const QPoint global = mouse->globalPosition().toPoint();
        DragToolBarButton(global.x(), global.y(), this, index);
    }
    // The press is the drag's, whether or not a button was under it.
    return true;
}

// An item with a control has two actions in the bar, and the visible one gives the rectangle. A
// bad index gives a null rectangle, which contains no point.
QRect CCustomToolBar::GetItemRect(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetButtonCount())
        return QRect();
    const Button& button = m_buttons[nIndex];
    QToolBar* bar = GetToolBarCtrl();
    if (button.pControlAction != nullptr && button.pControlAction->isVisible())
        return bar->actionGeometry(button.pControlAction);
    return bar->actionGeometry(button.pAction);
}

QRect CCustomToolBar::GetItemScreenRect(int nIndex) const
{
    const QRect rect = GetItemRect(nIndex);
    return QRect(GetToolBarCtrl()->mapToGlobal(rect.topLeft()), rect.size());
}

// Returns -1 for a widget outside the bar and for a gap between items. The first test also keeps
// mapTo valid, since it needs the bar to be the widget itself or one of its ancestors.
int CCustomToolBar::HitTestItem(const QWidget* pWidget, const QPoint& point) const
{
    QToolBar* bar = GetToolBarCtrl();
    if (pWidget != bar && !IsDescendantOrSelf(bar, pWidget))
        return -1;
    // Inside an embedded control: its item.
    for (int i = 0; i < GetButtonCount(); ++i)
        if (m_buttons[i].pControl != nullptr && IsDescendantOrSelf(m_buttons[i].pControl, pWidget))
            return i;
    const QPoint inBar = pWidget->mapTo(bar, point);
    for (int i = 0; i < GetButtonCount(); ++i)
        if (GetItemRect(i).contains(inBar))
            return i;
    return -1;
}

QImage CCustomToolBar::GetItemImage(int nIndex) const
{
    const int slot = GetImageIndex(nIndex);
    if (slot < 0) {
        QImage white(ImageSize(), QImage::Format_RGB32);
        white.fill(Qt::white);
        return white;
    }
    return WellImage(slot);
}

// Finds the insertion place from the drop rectangle, then copies or moves the source's button
// there and returns its index. When no item settles the place, the button goes to the end.
int CCustomToolBar::DropButton(IToolBarButtonSource* pSource, int nSourceIndex, const QRect& rect, BOOL bCopy)
{
    const QPoint c((rect.left() + rect.right() + 1) / 2, (rect.top() + rect.bottom() + 1) / 2);
    int n = GetButtonCount();
    int index = n;
    for (int i = 0; i < n; ++i) {
        const QRect b = GetItemRect(i);
        const int right = b.left() + b.width();
        const int bottom = b.top() + b.height();
        const int rectBottom = rect.top() + rect.height();
        if (rectBottom < b.top()) {
            index = i;
            break;
        }
        if (c.y() >= bottom)
            continue;
        if (b.top() > c.y()) {
            index = i - 1;
            break;
        }
        if (right > c.x()) {
            // A plain separator under the drop is replaced (never the toolbar's only button).
            if (GetItemID(i) == 0 && !IsRowEnd(i) && n > 1) {
                RemoveButton(i);
                --n;
                // Removing the separator moved a dragged button behind it down by one.
                if (pSource == this && nSourceIndex > i)
                    --nSourceIndex;
                index = i;
            } else {
                // With buttons 23 wide at 0, 23 and 46, a drop of the same width at x = 50 has its
                // middle at 61 and starts right of the third button's left edge, so the index is
                // 3. At x = 40 the middle is 51, the drop starts left of that edge, and the index
                // is 2.
                index = rect.left() > b.left() ? i + 1 : i;
            }
            break;
        }
        if (rect.left() > b.left() || GetItemID(i) == 0)
            continue;
        index = i;
        break;
    }
    // The scan can give -1 when the first item lies below the drop's middle.
    index = std::clamp(index, 0, n);

    // Dropping a button on its own place does not move it. A small push to the right puts a
    // separator in front of it instead, unless it is first or already has one: with A, B, C,
    // pushing B gives A, separator, B, C and returns 2.
    if (pSource == static_cast<IToolBarButtonSource*>(this) && !bCopy
        && (index == nSourceIndex || index == nSourceIndex + 1)) {
        if (index == nSourceIndex + 1 && nSourceIndex > 0 && GetItemID(nSourceIndex - 1) != 0) {
            InsertButton(nSourceIndex, 0, nullptr, 0);
            ++nSourceIndex;
        }
        return nSourceIndex;
    }

    const UINT command = pSource->GetItemID(nSourceIndex);
    // The source's image is copied before anything moves.
    const QImage source = pSource->GetItemImage(nSourceIndex);
    if (!InsertButton(index, command, &source, 0))
        return nSourceIndex;
    if (!bCopy) {
        // The new copy pushed the original one place on if it stood at or after the insertion
        // point.
        if (pSource == this && nSourceIndex >= index)
            ++nSourceIndex;
        const int removed = pSource->RemoveButton(nSourceIndex);
        // RemoveButton may take a separator too. Moving A to the end of A, separator, B first
        // gives A, separator, B, A; removing the first A takes two items, so index 3 becomes 1.
        if (pSource == this && nSourceIndex <= index)
            index -= removed;
    }
    return index;
}

CCustomToolBar::~CCustomToolBar() = default;

// A separator and a bad index both give 0, so callers can test for a real button without checking
// the range first.
UINT CCustomToolBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetButtonCount() ? m_buttons[nIndex].nID : 0;
}

// Slots skip separators: with ids 101, 0, 102 the last item has slot 1, and the separator gives
// -1.
int CCustomToolBar::GetImageIndex(int nIndex) const
{
    if (nIndex < 0 || nIndex >= GetButtonCount() || m_buttons[nIndex].nID == 0)
        return -1;
    int slot = 0;
    for (int i = 0; i < nIndex; ++i)
        slot += m_buttons[i].nID != 0 ? 1 : 0;
    return slot;
}

// A vertical bar has one item to a row, so the answer depends on the orientation and not on the
// kind of item.
BOOL CCustomToolBar::IsRowEnd(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetButtonCount() && GetToolBarCtrl()->orientation() == Qt::Vertical;
}

QAction* CCustomToolBar::GetButtonAction(int nIndex) const
{
    return GetItemID(nIndex) != 0 ? m_buttons[nIndex].pAction : nullptr;
}

QWidget* CCustomToolBar::GetControl(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetButtonCount() ? m_buttons[nIndex].pControl : nullptr;
}

QWidgetAction* CCustomToolBar::GetControlAction(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetButtonCount() ? m_buttons[nIndex].pControlAction : nullptr;
}

// Adds the item's actions to the bar in front of pBefore, or at the end when it is null; the
// caller stores the returned Button. A command with a control gets two actions, the control first
// and the plain button after it, and ApplyOrientation later shows one of them.
CCustomToolBar::Button CCustomToolBar::MakeButton(UINT nID, QAction* pBefore)
{
    QToolBar* bar = GetToolBarCtrl();
    Button button;
    button.nID = nID;
    if (nID == 0) {
        button.pAction = new QAction(bar);
        button.pAction->setSeparator(true);
        bar->insertAction(pBefore, button.pAction);
        return button;
    }

    if (QWidget* control = CreateToolBarControl(nID, bar)) {
        button.pControl = control;
        button.pControlAction = new QWidgetAction(bar);
        button.pControlAction->setDefaultWidget(control);
        SetCommandId(button.pControlAction, nID);
        bar->insertAction(pBefore, button.pControlAction);
    }

    auto* action = new QAction(bar);
    SetCommandId(action, nID);
    if (HasString(nID)) {
        action->setText(LoadToolTip(nID));
        action->setToolTip(LoadToolTip(nID));
        action->setStatusTip(LoadStatusPrompt(nID));
    } else {
        action->setText(QString::number(nID));
    }
    if (CFrameWnd* frame = GetDockingFrame())
        ConnectCommandAction(action, frame, CMD_CODE_MENU);
    bar->insertAction(pBefore, action);
    // The bar has a widget for the action only once the action has been inserted.
    if (QWidget* widget = bar->widgetForAction(action))
        widget->setFixedSize(ButtonSize());
    button.pAction = action;
    return button;
}

// Takes the item out of the bar at once but deletes its objects later. The entry is cleared so
// that it keeps no pointers to them, and the caller still has to erase it from m_buttons.
void CCustomToolBar::DestroyButton(Button& button)
{
    QToolBar* bar = GetToolBarCtrl();
    if (button.pControlAction != nullptr) {
        bar->removeAction(button.pControlAction);
        // The control may be inside its own handler (a press that removed it): it goes from the
        // event loop.
        if (button.pControl != nullptr) {
            button.pControl->hide();
            button.pControl->setParent(nullptr);
            button.pControl->deleteLater();
        }
        button.pControlAction->deleteLater();
    }
    bar->removeAction(button.pAction);
    button.pAction->deleteLater();
    button = Button();
}

QImage CCustomToolBar::WellImage(int nSlot) const
{
    const QSize size = ImageSize();
    return m_imageWell.copy(QRect(QPoint(nSlot * size.width(), 0), size));
}

// The slot is made white first, because an image smaller than the slot would leave old pixels
// around it.
void CCustomToolBar::SetWellImage(int nSlot, const QImage& image)
{
    QPainter painter(&m_imageWell);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QSize size = ImageSize();
    painter.fillRect(QRect(QPoint(nSlot * size.width(), 0), size), Qt::white);
    painter.drawImage(QPoint(nSlot * size.width(), 0), image, QRect(QPoint(0, 0), size));
}

// The walk starts at the first item even when nFirst is higher, since a slot is found by counting
// the buttons before it.
void CCustomToolBar::RefreshIcons(int nFirst)
{
    int slot = 0;
    for (int i = 0; i < GetButtonCount(); ++i) {
        Button& button = m_buttons[i];
        if (button.nID == 0)
            continue;
        if (i >= nFirst)
            button.pAction->setIcon(QIcon(QPixmap::fromImage(WellImage(slot))));
        ++slot;
    }
}

// Controls show only in a horizontal bar; in a vertical one their plain buttons take over.
void CCustomToolBar::ApplyOrientation()
{
    const bool horizontal = GetToolBarCtrl()->orientation() == Qt::Horizontal;
    for (Button& button : m_buttons) {
        if (button.pControlAction == nullptr)
            continue;
        button.pControlAction->setVisible(horizontal);
        button.pAction->setVisible(!horizontal);
    }
}

// The orientation comes first because a newly made control button still has both of its actions
// visible.
void CCustomToolBar::AfterChange()
{
    ApplyOrientation();
    if (CFrameWnd* frame = GetDockingFrame())
        frame->DelayRecalcLayout();
    GetToolBarCtrl()->update();
}

BOOL CCustomToolBar::SetButtons(const std::vector<UINT>& buttons)
{
    // An empty list goes on as null, which keeps the present buttons and only rebuilds the images.
    return SetButtons(buttons.empty() ? nullptr : buttons.data(), static_cast<int>(buttons.size()));
}

// Replaces the buttons with the first kMaxToolBarButtons ids and drops the rest without an error.
// The strip is built after the list, because its width comes from the number of buttons.
BOOL CCustomToolBar::SetButtons(const UINT* pIDs, int nCount)
{
    QToolBar* bar = GetToolBarCtrl();
    {
        CUpdatesOff off(bar);
        bar->setIconSize(ImageSize());
        if (pIDs != nullptr) {
            for (auto it = m_buttons.rbegin(); it != m_buttons.rend(); ++it)
                DestroyButton(*it);
            m_buttons.clear();
            nCount = std::min(nCount, kMaxToolBarButtons);
            for (int i = 0; i < nCount; ++i)
                m_buttons.push_back(MakeButton(pIDs[i], nullptr));
        }
    }
    const BOOL built = BuildImageStrip();
    AfterChange();
    return built;
}

std::vector<UINT> CCustomToolBar::GetButtons() const
{
    std::vector<UINT> buttons;
    buttons.reserve(m_buttons.size());
    for (const Button& button : m_buttons)
        buttons.push_back(button.nID);
    return buttons;
}

BOOL CCustomToolBar::BuildImageStrip()
{
    const QSize size = ImageSize();
    int count = 0;
    for (const Button& button : m_buttons)
        count += button.nID != 0 ? 1 : 0;
    // At least one slot is made, since a QImage of width 0 is null and would look like a failed
    // allocation. On failure the old strip stays in use.
    QImage well(std::max(count, 1) * size.width(), size.height(), QImage::Format_RGB32);
    if (well.isNull())
        return FALSE;
    well.fill(Qt::white);
    m_imageWell = std::move(well);
    m_nImages = count;
    int slot = 0;
    for (const Button& button : m_buttons) {
        if (button.nID == 0)
            continue;
        QImage image;
        if (FindToolBarImage(button.nID, &image))
            SetWellImage(slot, image);
        ++slot;
    }
    RefreshIcons(0);
    return TRUE;
}

// Returns FALSE when the bar is full; an index out of range is clamped. With ids 101, 0, 102 and
// images 16 wide, inserting a button at 2 gives k = 1 and total = 3: a strip 32 wide grows to 48,
// the image at x = 16 moves to x = 32, and the new one goes in at x = 16.
BOOL CCustomToolBar::InsertButton(int nIndex, UINT nID, const QImage* pSource, int nSourceImage)
{
    if (GetButtonCount() >= kMaxToolBarButtons)
        return FALSE;
    nIndex = std::clamp(nIndex, 0, GetButtonCount());
    QToolBar* bar = GetToolBarCtrl();
    CUpdatesOff off(bar);

    if (nID != 0) {
        const QSize size = ImageSize();
        // The source image is taken first, so that a source that is the well itself gives the
        // image it held before the slots moved.
        QImage source(size, QImage::Format_RGB32);
        source.fill(Qt::white);
        if (pSource != nullptr && nSourceImage >= 0) {
            QPainter painter(&source);
            painter.drawImage(QPoint(0, 0), *pSource, QRect(QPoint(nSourceImage * size.width(), 0), size));
        }
        int k = 0;
        for (int i = 0; i < nIndex; ++i)
            k += m_buttons[i].nID != 0 ? 1 : 0;
        const int total = m_nImages + 1;
        // RemoveButton does not shrink the strip, so there may be room already.
        if (m_imageWell.width() < total * size.width() || m_imageWell.height() < size.height()) {
            QImage grown(total * size.width(), size.height(), QImage::Format_RGB32);
            grown.fill(Qt::white);
            QPainter painter(&grown);
            painter.drawImage(QPoint(0, 0), m_imageWell);
            // The painter must let go of the image before it is moved away.
            painter.end();
            m_imageWell = std::move(grown);
        }
        m_nImages = total;
        // Images k to total - 2 move one slot to the right.
        if (k < total - 1) {
            const QImage moved = m_imageWell.copy(QRect(k * size.width(), 0, (total - 1 - k) * size.width(), size.height()));
            QPainter painter(&m_imageWell);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(QPoint((k + 1) * size.width(), 0), moved);
        }
        SetWellImage(k, source);
    }

    QAction* before = nullptr;
    if (nIndex < GetButtonCount()) {
        const Button& next = m_buttons[nIndex];
        // The control's action stands before the plain one, so inserting in front of the plain one
        // would split the pair.
        before = next.pControlAction != nullptr ? next.pControlAction : next.pAction;
    }
    m_buttons.insert(m_buttons.begin() + nIndex, MakeButton(nID, before));
    RefreshIcons(nIndex);
    AfterChange();
    return TRUE;
}

// Returns how many items went: 0 for a bad index, 2 when a separator went with the button,
// otherwise 1. An unlocked toolbar that ends up empty removes itself.
int CCustomToolBar::RemoveButton(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetButtonCount())
        return 0;
    int removed = 1;
    {
        CUpdatesOff off(GetToolBarCtrl());
        if (m_buttons[nIndex].nID != 0) {
            const QSize size = ImageSize();
            const int slot = GetImageIndex(nIndex);
            if (slot + 1 < m_nImages) {
                const QImage moved = m_imageWell.copy(
                    QRect((slot + 1) * size.width(), 0, (m_nImages - slot - 1) * size.width(), size.height()));
                QPainter painter(&m_imageWell);
                painter.setCompositionMode(QPainter::CompositionMode_Source);
                painter.drawImage(QPoint(slot * size.width(), 0), moved);
            }
            m_nImages = std::max(m_nImages - 1, 0);

            const int count = GetButtonCount();
            const bool first = nIndex == 0;
            const bool last = nIndex == count - 1;
            const bool separatorBefore = !first && m_buttons[nIndex - 1].nID == 0;
            const bool separatorAfter = !last && m_buttons[nIndex + 1].nID == 0;
            int separator = -1;
            // A button that stood alone between separators or ends takes one separator along, so
            // that its removal does not leave two together or one at an end. Removing 102 from
            // 101, 0, 102, 0, 103 in a horizontal bar drops the separator after it and leaves 101,
            // 0, 103; in a vertical bar the one before it goes.
            if (count > 1 && (first || separatorBefore) && (last || separatorAfter))
                separator = !first && (last || IsRowEnd(nIndex + 1)) ? nIndex - 1 : nIndex + 1;
            DestroyButton(m_buttons[nIndex]);
            m_buttons.erase(m_buttons.begin() + nIndex);
            if (separator >= 0) {
                // Erasing the button moved the later items down by one.
                if (separator > nIndex)
                    --separator;
                DestroyButton(m_buttons[separator]);
                m_buttons.erase(m_buttons.begin() + separator);
                removed = 2;
            }
        } else {
            DestroyButton(m_buttons[nIndex]);
            m_buttons.erase(m_buttons.begin() + nIndex);
        }
        RefreshIcons(0);
    }
    AfterChange();

    if (m_buttons.empty() && !m_bLocked) {
        // The toolbar leaves every view and the frame at once, and its window goes from the
        // event loop: this may run inside the toolbar's own mouse handling.
        SetViewMasks(FALSE, TRUE);
        RemoveCustomToolBar(this);
    }
    return removed;
}

// A placeholder left in a dock site would go on naming a removed toolbar, so the four sites are
// cleared as well. Without a CMainFrame the bar is just hidden and deleted.
void RemoveCustomToolBar(CCustomToolBar* pBar)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(pBar->GetDockingFrame())) {
        for (UINT site : {AFX_IDW_DOCKBAR_TOP, AFX_IDW_DOCKBAR_LEFT, AFX_IDW_DOCKBAR_RIGHT, AFX_IDW_DOCKBAR_BOTTOM})
            if (CDockBarEx* dockBar = frame->GetDockBarEx(site))
                dockBar->RemovePlaceholder(pBar->GetBarID());
        frame->RemoveControlBar(pBar);
        frame->DelayRecalcLayout();
    }
    pBar->hide();
    pBar->deleteLater();
}

void CCustomToolBar::SetViewMasks(BOOL bShow, BOOL bAllViews)
{
    if (auto* frame = dynamic_cast<CMainFrame*>(GetDockingFrame()))
        frame->SetBarInViewMasks(this, bShow, bAllViews);
}

// A disabled Qt widget gets no mouse presses, so while the customize dialog is open the buttons
// are enabled even when their commands are not available.
void CCustomToolBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHandler)
{
    if (g_pCustomizeDialog == nullptr) {
        CToolBar::OnUpdateCmdUI(pTarget, bDisableIfNoHandler);
        return;
    }
    for (Button& button : m_buttons) {
        if (button.nID == 0)
            continue;
        button.pAction->setEnabled(true);
        button.pAction->setChecked(false);
        if (button.pControlAction != nullptr)
            button.pControlAction->setEnabled(true);
        if (button.pControl != nullptr)
            button.pControl->setEnabled(true);
    }
}

// Returns null on failure. InsertControlBar comes only after Create and SetButtons have succeeded,
// so a toolbar that failed is deleted before it gets that far.
CCustomToolBar* CreateCustomToolBar(CFrameWnd* pFrame, UINT nID, BOOL bLocked, const std::vector<UINT>& buttons,
                                    const QString& name)
{
    auto* bar = new CCustomToolBar(bLocked);
    const DWORD style = WS_CHILD | WS_VISIBLE | CBRS_ALIGN_TOP | CBRS_BORDER_BOTTOM | CBRS_FLYBY | CBRS_TOOLTIPS
                        | CBRS_SIZE_DYNAMIC;
    if (!bar->Create(pFrame, style, nID) || !bar->SetButtons(buttons)) {
        delete bar;
        return nullptr;
    }
    if (auto* frame = dynamic_cast<CMainFrame*>(pFrame))
        frame->InsertControlBar(bar);
    bar->SetWindowText(name);
    bar->EnableDocking(CBRS_ALIGN_ANY);
    return bar;
}

// BuildImageStrip looks the images up, so they are loaded before the loop and freed after it; the
// strips hold their own copies. A strip that cannot be built keeps its old images.
void RebuildCustomToolBarStrips(CFrameWnd* pFrame)
{
    if (pFrame == nullptr)
        return;
    LoadToolBarImages();
    for (CControlBar* bar : pFrame->GetControlBars())
        if (auto* toolBar = dynamic_cast<CCustomToolBar*>(bar))
            toolBar->BuildImageStrip();
    FreeToolBarImages();
}

// The comparison is exact, case included, and a toolbar already in the frame counts against its
// own name.
BOOL IsToolBarNameUnique(const CFrameWnd* pFrame, const QString& name)
{
    if (pFrame == nullptr)
        return TRUE;
    for (CControlBar* bar : pFrame->GetControlBars())
        if (dynamic_cast<CToolBar*>(bar) != nullptr && bar->HasDockContext() && bar->GetWindowText() == name)
            return FALSE;
    return TRUE;
}

// Gives the lowest free id, or 0 when the 32 are taken, so the caller must check for 0.
UINT GetFreeToolBarID(const CFrameWnd* pFrame)
{
    for (UINT id = kFirstToolBarId; id <= kLastToolBarId; ++id)
        if (pFrame == nullptr || pFrame->GetControlBar(id) == nullptr)
            return id;
    return 0;
}

// Finds the first bar that must stay behind pBar, or the end if there is none. Toolbars with the
// same locked state go by rising id: with 3 and 7 present, 5 goes before 7. pBar itself is not
// counted, so for a custom toolbar the index fits the list without it.
size_t FindToolBarInsertIndex(const std::vector<CControlBar*>& bars, const CControlBar* pBar)
{
    const auto* toolBar = dynamic_cast<const CCustomToolBar*>(pBar);
    if (toolBar == nullptr)
        return bars.size();
    size_t index = 0;
    for (CControlBar* other : bars) {
        if (other == pBar)
            continue;
        const auto* otherToolBar = dynamic_cast<const CCustomToolBar*>(other);
        bool before = !other->HasDockContext();
        if (toolBar->m_bLocked) {
            // A locked toolbar also goes ahead of a bar that is neither a custom toolbar nor a
            // view bar.
            before = before || (otherToolBar != nullptr && otherToolBar->m_bLocked && other->GetBarID() > pBar->GetBarID())
                     || (otherToolBar == nullptr && !other->IsViewBar());
        } else {
            before = before || (otherToolBar != nullptr && !otherToolBar->m_bLocked && other->GetBarID() > pBar->GetBarID());
        }
        if (before)
            return index;
        ++index;
    }
    return index;
}
