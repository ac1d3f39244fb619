/*
 * Carries out the drag of a toolbar button and decides where it lands. DragToolBarButton runs a
 * nested event loop in CDragLoop, whose application-wide filter turns mouse and key input into a
 * moving screen rectangle and a copy flag. When the loop ends in a drop, the rectangle is matched
 * against the visible toolbars and the Customize dialog, and the outcome is an insertion, a
 * removal or a new floating toolbar. The loop hides its frame before the target is looked up,
 * since the lookup asks which top-level window lies under the rectangle's centre.
 */
#include "app/ToolbarDrag.h"

#include "app/CustomToolBar.h"
#include "app/CustomizeToolbarsDialog.h"
#include "app/MainFrame.h"
#include "platform/ResourceImage.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtCore/QEventLoop>
#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QToolBar>

namespace {

constexpr int kFrameWidth = 3;
constexpr int kDragThreshold = 2;

// The frame of the drag rectangle: a frameless window over the rectangle that takes no input
// and shows only its 3-pixel band.
class CDragFrameWindow : public QWidget {
public:
    CDragFrameWindow()
        : QWidget(nullptr, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowTransparentForInput)
    {
        // Showing the frame must not take activation from the window that holds the mouse and
        // keyboard.
        setAttribute(Qt::WA_ShowWithoutActivating);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

    // Moves the frame to a screen rectangle. The mask cuts out the middle, so what lies under the
    // dragged button stays visible: 23 x 22 leaves a hole of 17 x 16 at (3, 3), while a width of 5
    // gives an inside of negative width and hence no hole.
    void Place(const QRect& rect)
    {
        if (rect.isEmpty()) {
            hide();
            return;
        }
        setGeometry(rect);
        const QRect inside = QRect(QPoint(0, 0), rect.size()).adjusted(kFrameWidth, kFrameWidth, -kFrameWidth, -kFrameWidth);
        setMask(QRegion(QRect(QPoint(0, 0), rect.size())).subtracted(QRegion(inside)));
        show();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        DrawDragFrame(painter, rect());
    }
};

// What the loop watches for: every input event of the application while it runs.
class CDragLoop : public QObject {
public:
    CDragLoop(IToolBarButtonSource* pSource, int nIndex, const QPoint& start)
        : m_pSource(pSource), m_pWindow(pSource->GetDragWindow()), m_nIndex(nIndex), m_start(start)
    {
    }

    // Blocks until End is called or something else quits the loop; true only for a drop. The
    // filter goes in before the grabs, so that grabbed input already finds it, and everything
    // taken here is given back before returning.
    bool Run()
    {
        QWidget* grabber = m_pWindow;
        // Sets the cursor before any event arrives, so a drag begun with Ctrl down shows as a copy
        // from the start.
        UpdateCopy(QGuiApplication::queryKeyboardModifiers());
        qApp->installEventFilter(this);
        grabber->grabMouse();
        grabber->grabKeyboard();
        m_loop.exec();
        qApp->removeEventFilter(this);
        // Events were dispatched in the meantime, so the window may have been destroyed; the
        // QPointer is then null and there is nothing to release.
        if (m_pWindow != nullptr) {
            m_pWindow->releaseKeyboard();
            m_pWindow->releaseMouse();
        }
        if (m_bCursorSet)
            QApplication::restoreOverrideCursor();
        m_frame.hide();
        // Only End sets m_bEnded, so false here means that neither a release, Escape nor the right
        // button finished the loop.
        if (!m_bEnded) {
            // Something else ended the loop (a quit request): a cancel, and the request stands.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
            return false;
        }
        return m_bDropped;
    }

    QRect GetRect() const { return m_rect; }
    bool IsCopy() const { return m_bCopy; }

protected:
    // Sees events for all objects of the application's main thread. Returning true swallows the
    // input so that no widget reacts to it during the drag; paint, timer and other events pass
    // through and the windows keep updating.
    bool eventFilter(QObject*, QEvent* pEvent) override
    {
        switch (pEvent->type()) {
        case QEvent::MouseMove: {
            auto* mouse = static_cast<QMouseEvent*>(pEvent);
            UpdateCopy(mouse->modifiers());
            OnMove(mouse->globalPosition().toPoint());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* mouse = static_cast<QMouseEvent*>(pEvent);
            // An empty rectangle means the threshold was never passed, so the release counts as a
            // click and not as a drop.
            if (mouse->button() == Qt::LeftButton)
                End(!m_rect.isEmpty());
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (static_cast<QMouseEvent*>(pEvent)->button() == Qt::RightButton)
                End(false);
            return true;
        case QEvent::KeyPress: {
            auto* key = static_cast<QKeyEvent*>(pEvent);
            if (key->key() == Qt::Key_Escape)
                End(false);
            // The event of the Ctrl key itself may not report its own modifier correctly, so the
            // bit is added by hand on the press and taken away on the release.
            UpdateCopy(key->modifiers() | (key->key() == Qt::Key_Control ? Qt::ControlModifier : Qt::NoModifier));
            return true;
        }
        case QEvent::KeyRelease: {
            auto* key = static_cast<QKeyEvent*>(pEvent);
            UpdateCopy(key->key() == Qt::Key_Control ? key->modifiers() & ~Qt::ControlModifier : key->modifiers());
            return true;
        }
        // An accepted ShortcutOverride makes Qt deliver the key as a plain KeyPress, so Escape
        // reaches the case above even if it is also a shortcut.
        case QEvent::ShortcutOverride:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
            pEvent->accept();
            return true;
        default:
            return false;
        }
    }

private:
    void UpdateCopy(Qt::KeyboardModifiers modifiers)
    {
        const bool copy = m_pSource->AlwaysCopies() || (modifiers & Qt::ControlModifier) != 0;
        // Mouse moves come here constantly, so the cursor is loaded again only when the mode
        // changes. The first call must go on even if copy equals the initial false, because no
        // cursor is set yet.
        if (copy == m_bCopy && m_bCursorSet)
            return;
        m_bCopy = copy;
        const QCursor cursor = copy ? LoadCursorResource(IDC_DRAG_COPY, Qt::DragCopyCursor) : QCursor(Qt::ArrowCursor);
        // The override cursor is pushed once and then replaced in place, which matches the single
        // restore in Run.
        if (m_bCursorSet)
            QApplication::changeOverrideCursor(cursor);
        else
            QApplication::setOverrideCursor(cursor);
        m_bCursorSet = true;
    }

    // Starts the frame once the mouse has left the threshold, then shifts it by the distance since
    // the last point. From (100, 100) a move to (102, 101) does nothing and leaves m_start alone;
    // a move to (103, 100) fetches the button's rectangle and shifts it by (3, 0), so the grip
    // point within the button is kept.
    void OnMove(const QPoint& point)
    {
        if (m_rect.isEmpty()) {
            if (std::abs(point.x() - m_start.x()) <= kDragThreshold && std::abs(point.y() - m_start.y()) <= kDragThreshold)
                return;
            if (m_pWindow == nullptr)
                return;
            m_rect = m_pSource->GetItemScreenRect(m_nIndex);
        } else if (point == m_start) {
            return;
        }
        m_rect.translate(point - m_start);
        m_start = point;
        m_frame.Place(m_rect);
    }

    void End(bool bDropped)
    {
        m_bDropped = bDropped;
        m_bEnded = true;
        m_loop.quit();
    }

    IToolBarButtonSource* m_pSource;
    QPointer<QWidget> m_pWindow;
    int m_nIndex;
    // The press point until the drag starts, afterwards the last mouse point handled.
    QPoint m_start;
    // Screen coordinates; empty as long as the drag has not started.
    QRect m_rect;
    bool m_bCopy = false;
    bool m_bCursorSet = false;
    bool m_bDropped = false;
    bool m_bEnded = false;
    QEventLoop m_loop;
    CDragFrameWindow m_frame;
};

// The window a bar lies in: the main frame while docked, its own window while floating.
const QWidget* BarFrame(const CCustomToolBar* pBar)
{
    return pBar->window();
}

} // namespace

void DrawDragFrame(QPainter& painter, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    // The tile has an even side, so the checkerboard continues without a seam where the brush
    // repeats.
    QImage pattern(8, 8, QImage::Format_RGB32);
    const QPalette palette = QApplication::palette();
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            pattern.setPixel(x, y, ((x + y) % 2 == 0) ? palette.color(QPalette::Dark).rgb() : palette.color(QPalette::Light).rgb());
    const QBrush brush(pattern);
    const int w = std::min(kFrameWidth, rect.width());
    const int h = std::min(kFrameWidth, rect.height());
    painter.fillRect(QRect(rect.left(), rect.top(), rect.width(), h), brush);
    // QRect::bottom() is the last row inside, hence the + 1: with top 0 and height 22 the band
    // covers rows 19 to 21. The side bands below fill only the 16 rows in between.
    painter.fillRect(QRect(rect.left(), rect.bottom() - h + 1, rect.width(), h), brush);
    painter.fillRect(QRect(rect.left(), rect.top() + h, w, rect.height() - 2 * h), brush);
    painter.fillRect(QRect(rect.right() - w + 1, rect.top() + h, w, rect.height() - 2 * h), brush);
}

// Compares each candidate with the best so far, so the order of GetControlBars matters. Of two
// docked bars overlapping by 200 and 200 pixels the later one wins; a bar in another window
// replaces the best whatever its area, but only if its window is topmost at the centre.
CCustomToolBar* FindDropTarget(const CFrameWnd* pFrame, const QRect& rect)
{
    if (pFrame == nullptr)
        return nullptr;
    CCustomToolBar* best = nullptr;
    int bestArea = -1;
    for (CControlBar* bar : pFrame->GetControlBars()) {
        auto* toolBar = dynamic_cast<CCustomToolBar*>(bar);
        if (toolBar == nullptr || !toolBar->isVisible())
            continue;
        const QRect window(toolBar->mapToGlobal(QPoint(0, 0)), toolBar->size());
        const QRect overlap = window.intersected(rect);
        if (overlap.isEmpty())
            continue;
        const int area = overlap.width() * overlap.height();
        if (best == nullptr) {
            best = toolBar;
            bestArea = area;
        } else if (BarFrame(toolBar) == BarFrame(best)) {
            if (area >= bestArea) {
                best = toolBar;
                bestArea = area;
            }
        } else if (QApplication::topLevelAt(rect.center()) == BarFrame(toolBar)) {
            best = toolBar;
            bestArea = area;
        }
    }
    return best;
}

CCustomToolBar* CreateFloatingToolBar(CMainFrame* pFrame, const QRect& rect)
{
    const UINT id = GetFreeToolBarID(pFrame);
    if (id == 0)
        return nullptr;
    QString name;
    // Ends at the first unused name: with Toolbar1 and Toolbar3 taken, it stops at Toolbar2.
    for (int n = 1;; ++n) {
        name = QStringLiteral("Toolbar%1").arg(n);
        if (IsToolBarNameUnique(pFrame, name))
            break;
    }
    CCustomToolBar* bar = CreateCustomToolBar(pFrame, id, FALSE, {}, name);
    if (bar == nullptr)
        return nullptr;
    pFrame->WatchBar(bar);
    bar->SetViewMasks(TRUE, FALSE);
    if (g_pCustomizeDialog != nullptr)
        SubclassForCustomize(bar->GetToolBarCtrl());
    pFrame->FloatControlBar(bar, rect.topLeft(), CBRS_ALIGN_TOP | CBRS_SIZE_DYNAMIC);
    // The toolbar's inside lands on the rectangle: its offset once the floating title is laid out.
    if (QLayout* layout = bar->layout())
        layout->activate();
    // The offset is valid only after the layout ran. If the inside starts at (4, 22) in the bar
    // and the rectangle at (300, 200), the bar moves to (296, 178).
    const QPoint inside = bar->GetToolBarCtrl()->mapTo(bar, QPoint(0, 0));
    bar->move(rect.topLeft() - inside);
    bar->show();
    return bar;
}

BOOL DragToolBarButton(int x, int y, IToolBarButtonSource* pSource, int nIndex)
{
    if (pSource == nullptr || pSource->GetDragWindow() == nullptr || pSource->GetItemScreenRect(nIndex).isNull())
        return FALSE;
    // Tells after the nested loop whether the source window still exists; if not, pSource is not
    // used again.
    QPointer<QWidget> source = pSource->GetDragWindow();
    CDragLoop loop(pSource, nIndex, QPoint(x, y));
    if (!loop.Run() || source == nullptr)
        return FALSE;
    const QRect rect = loop.GetRect();
    const bool copy = loop.IsCopy();
    auto* frame = dynamic_cast<CMainFrame*>(AfxGetMainWnd());
    CCustomToolBar* target = FindDropTarget(frame, rect);
    // Onto the Customize dialog when it lies over the best toolbar, or there is none.
    QWidget* dialog = GetCustomizeDropWindow();
    // The dialog wins over a toolbar only where it is the topmost window at the centre; without a
    // toolbar, touching it is enough.
    const bool ontoDialog = dialog != nullptr && QRect(dialog->mapToGlobal(QPoint(0, 0)), dialog->size()).intersects(rect)
                            && (target == nullptr || QApplication::topLevelAt(rect.center()) == dialog);
    CCustomizeToolbarsDialog* customizing = g_pCustomizeDialog;
    // The selection is a source and an index, so it is dropped before the drop or removal can
    // shift the indexes.
    if (customizing != nullptr)
        customizing->SelectButton(nullptr, -1);
    if (ontoDialog)
        target = nullptr;
    bool floated = false;
    // Only a copy creates a toolbar; a move that hits nothing falls through to RemoveButton below.
    if (!ontoDialog && target == nullptr && copy && frame != nullptr) {
        target = CreateFloatingToolBar(frame, rect);
        floated = target != nullptr;
    }
    if (target != nullptr) {
        QToolBar* inner = target->GetToolBarCtrl();
        const QRect local(inner->mapFromGlobal(rect.topLeft()), rect.size());
        const int index = target->DropButton(pSource, nIndex, local, copy ? TRUE : FALSE);
        if (floated) {
            // The new toolbar's first button sits where the frame was dropped.
            if (QLayout* layout = target->GetToolBarCtrl()->layout())
                layout->activate();
            // Shifts by the wanted minus the actual corner: wanted (300, 200) and found (306, 203)
            // moves the bar by (-6, -3).
            target->move(target->pos() + rect.topLeft() - target->GetItemScreenRect(index).topLeft());
        }
        if (g_pCustomizeDialog != nullptr)
            g_pCustomizeDialog->SelectButton(target, index);
    } else if (!copy) {
        pSource->RemoveButton(nIndex);
    } else if (g_pCustomizeDialog != nullptr && source != nullptr) {
        // A copy that went nowhere: the source button stays selected.
        g_pCustomizeDialog->SelectButton(pSource, nIndex);
    }
    return TRUE;
}
