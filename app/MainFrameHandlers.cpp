// The main frame's handlers of window events: the owner-drawn status panes and the busy
// animation, the frame timers, the bar menu, activation, display and colour changes, context
// help, the background music's notifications, the sounds' stop and the texture monitor.
#include "app/MainFrame.h"

#include "app/CustomToolBar.h"
#include "app/CustomizeToolbarsDialog.h"

#include "app/KvaApp.h"
#include "app/SplashWnd.h"
#include "app/TextureMonitor.h"
#include "doc/BackgroundMusic.h"
#include "doc/KvaDoc.h"
#include "gallery/GallerySettings.h"
#include "model/TextureCache.h"
#include "model/TextureLoader.h"
#include "platform/CmdUI.h"
#include "platform/MenuResource.h"
#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/Sound.h"
#include "platform/ViewBar.h"
#include "platform/WinApp.h"
#include "renderhost/RenderKitList.h"
#include "res/resource.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>

// Kept in step with the timer by OnUpdateBusyPane, so that the timer is started once and not again
// at each idle update.
int g_bBusyTimer = 0;
// Set by the Customize Toolbars dialog while it is open.

namespace {

// In milliseconds, so the animation moves ten frames a second.
constexpr UINT kBusyPeriod = 100;
// The strips hold their frames side by side, so frame 3 of the loading strip is cut from x = 42.
constexpr int kLoadingFrameWidth = 14;
constexpr int kGalleryFrameWidth = 15;
// Added to a command id to give the help topic of a menu item: command 0x65 asks for topic
// 0x10065.
constexpr UINT kMenuHelpBase = 0x10000;
// A dynamic property that marks a menu as already connected.
const char* const kTrackedProperty = "vireonHoverTracked";

bool IsBarId(UINT nID)
{
    return nID >= ID_BAR_FIRST && nID <= ID_BAR_LAST;
}

// The bars' right clicks and the frame's open menus, seen on their way through the
// application: a context menu on a bar's window opens the bar menu, and the hovered item of a
// menu of the frame is kept for context help.
class CFrameEventFilter : public QObject {
public:
    explicit CFrameEventFilter(CMainFrame* frame) : QObject(frame), m_pFrame(frame) {}

    // Must be set before the filter is installed, since calling an empty std::function throws.
    // WireHandlers keeps that order.
    std::function<void(UINT)> m_track;

protected:
    // Sees the events of the whole application, so it returns true only for a context menu it has
    // handled; the rest go on to their receivers.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The isWidgetType test is what makes the static_cast below valid.
        if (event->type() == QEvent::ContextMenu && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            for (CControlBar* bar : m_pFrame->GetControlBars()) {
                if (bar->GetBarWindow() == widget) {
                    m_pFrame->OnContextMenu(widget, static_cast<QContextMenuEvent*>(event)->globalPos());
                    // Stops the event here, so the bar does not answer the same right click a
                    // second time.
                    return true;
                }
            }
        } else if (event->type() == QEvent::Show) {
            if (auto* menu = qobject_cast<QMenu*>(watched); menu != nullptr && BelongsToFrame(menu) &&
                                                           !menu->property(kTrackedProperty).toBool()) {
                // A menu can be shown many times. Without the mark each showing would add another
                // pair of connections.
                menu->setProperty(kTrackedProperty, true);
                QObject::connect(menu, &QMenu::hovered, m_pFrame, [this](QAction* action) { m_track(GetCommandId(action)); });
                // Zero once the menu closes, so that context help does not answer for an item no
                // longer on screen.
                QObject::connect(menu, &QMenu::aboutToHide, m_pFrame, [this] { m_track(0); });
            }
        }
        return false;
    }

private:
    // Climbs from the menu's parent to the top, so submenus count as well and menus of other
    // windows do not.
    bool BelongsToFrame(const QWidget* widget) const
    {
        for (const QWidget* w = widget->parentWidget(); w != nullptr; w = w->parentWidget())
            if (w == m_pFrame)
                return true;
        return false;
    }

    CMainFrame* m_pFrame;
};

} // namespace

void CMainFrame::WireHandlers()
{
    // A second run would install another filter and double the screen connections.
    if (m_bHandlersWired)
        return;
    m_bHandlersWired = true;
    m_wndStatusBar.SetDrawItemHandler([this](UINT nID, QPainter& painter, const QRect& rect, const QString& text) {
        OnDrawItem(nID, painter, rect, text);
    });

    // A loader pass that ends updates the panes at once, so that the animation stops without
    // waiting for input.
    if (auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache())) {
        // The receiver holds only the status bar and posts its message, so the panes are updated
        // from the event loop and not inside the loader's call.
        QObject* bar = &m_wndStatusBar;
        loader->SetPassEndedReceiver([bar] { PostMessage(bar, GetIdleUpdateMessage(), TRUE, 0); });
        m_pWiredLoader = loader;
    }

    auto* filter = new CFrameEventFilter(this);
    filter->m_track = [this](UINT nID) { m_nTrackedCommand = nID; };
    m_pBarMenuFilter = filter;
    // Installed on the application because the bars and menus it watches are many separate
    // objects.
    qApp->installEventFilter(filter);

    auto watchScreen = [this](QScreen* screen) {
        if (screen != nullptr)
            connect(screen, &QScreen::geometryChanged, this, [this] { OnDisplayChange(); });
    };
    watchScreen(QGuiApplication::primaryScreen());
    // Geometry signals belong to one screen, so a new primary screen has to be watched in its
    // turn. The switch itself also counts as a display change.
    connect(qApp, &QGuiApplication::primaryScreenChanged, this, [this, watchScreen](QScreen* screen) {
        watchScreen(screen);
        OnDisplayChange();
    });
}

// Works on a frame that was never wired, too, as the pointers are null then. The stored loader is
// used only if it is still the current texture cache; otherwise it may no longer exist.
void CMainFrame::UnwireHandlers()
{
    // The receiver goes before the status bar; once the call returns it is never called again.
    if (m_pWiredLoader != nullptr && dynamic_cast<CTextureLoader*>(&GetTextureCache()) == m_pWiredLoader)
        m_pWiredLoader->SetPassEndedReceiver({});
    m_pWiredLoader = nullptr;
    m_wndStatusBar.SetDrawItemHandler({});
    // Deleting the filter also removes it from the application and from the frame's children, so
    // it is not deleted again with the frame.
    delete m_pBarMenuFilter;
    m_pBarMenuFilter = nullptr;
    // The flag is global and outlives the frame. Left at 1, it would keep a later frame from
    // starting its own timer.
    if (g_bBusyTimer)
        g_bBusyTimer = 0;
}

void CMainFrame::OnDrawItem(UINT nID, QPainter& painter, const QRect& rect, const QString& text)
{
    if (nID == ID_INDICATOR_BUSY) {
        const QImage* strip = nullptr;
        int frameWidth = 0;
        // The loader comes first: when both are busy, its strip is the one shown.
        if (TextureLoaderBusy.load() != 0) {
            strip = &m_bmpLoading;
            frameWidth = kLoadingFrameWidth;
        } else if (g_nGalleryBusy.load() != 0) {
            strip = &m_bmpGalleryBusy;
            frameWidth = kGalleryFrameWidth;
        }
        // With neither busy there is no strip, and the pane stays blank.
        if (strip == nullptr || strip->isNull())
            return;
        // OnTimer only counts up, so the wrap happens here, where the strip is known. A loading
        // strip 56 pixels wide has 56 / 14 = 4 frames, and a counter of 4 returns to 0. This also
        // covers a switch to a strip with fewer frames.
        if (m_nBusyFrame >= strip->width() / frameWidth)
            m_nBusyFrame = 0;
        // The frame is cropped to a low pane, not scaled, and centred: a pane 30 wide puts a 14
        // wide frame 8 pixels in.
        const int height = std::min(rect.height(), strip->height());
        const QPoint at(rect.left() + (rect.width() - frameWidth) / 2, rect.top() + (rect.height() - height) / 2);
        painter.drawImage(at, *strip, QRect(m_nBusyFrame * frameWidth, 0, frameWidth, height));
        return;
    }
    int icon = -1;
    if (nID == ID_INDICATOR_POSITION)
        icon = 0;
    else if (nID == ID_INDICATOR_SIZE)
        icon = 1;
    else if (nID == ID_INDICATOR_ANGLE)
        icon = 2;
    if (icon < 0)
        return;
    QRect area = rect;
    area.setLeft(area.left() + 1);
    // The picture holds three icons of equal width in the order of the numbers chosen above.
    const int iconWidth = m_bmpPaneIcons.width() / 3;
    const int iconHeight = std::min(area.height(), m_bmpPaneIcons.height());
    if (iconWidth > 0 && iconHeight > 0) {
        // The icon is combined with the pane's background by AND, in a picture of the pane.
        QImage pane(iconWidth, iconHeight, QImage::Format_RGB32);
        pane.fill(m_wndStatusBar.palette().color(QPalette::Window));
        QPainter combine(&pane);
        // White icon pixels let the background through, as 0xFF AND 0xF0 gives 0xF0, while black
        // ones stay black.
        combine.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
        combine.drawImage(QPoint(0, 0), m_bmpPaneIcons, QRect(icon * iconWidth, 0, iconWidth, iconHeight));
        // The painter has to finish with the picture before it is drawn into the pane.
        combine.end();
        painter.drawImage(area.topLeft(), pane);
    }
    // If the icons could not be loaded the width is 0, and the text simply starts at the left.
    area.setLeft(area.left() + iconWidth);
    if (!text.isEmpty())
        painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text);
}

void CMainFrame::OnUpdateCoordPane(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(FALSE);
}

void CMainFrame::OnUpdateBusyPane(CCmdUI* pCmdUI)
{
    // Read once, so the timer, the flag and the pane's state agree even if the work ends while
    // this runs.
    const bool busy = TextureLoaderBusy.load() != 0 || g_nGalleryBusy.load() != 0;
    if (busy && !g_bBusyTimer)
        SetTimer(IDT_BUSY_ANIMATION, kBusyPeriod);
    else if (!busy && g_bBusyTimer)
        KillTimer(IDT_BUSY_ANIMATION);
    // Compared before the flag takes its new value. The update at a change also wipes the last
    // frame once the work is over.
    const bool changed = (g_bBusyTimer != 0) != busy;
    g_bBusyTimer = busy ? 1 : 0;
    pCmdUI->Enable(busy);
    if (changed) {
        const int index = m_wndStatusBar.CommandToIndex(ID_INDICATOR_BUSY);
        if (QLabel* pane = m_wndStatusBar.GetPane(index))
            pane->update();
    }
}

void CMainFrame::OnTimer(UINT nIDEvent)
{
    if (nIDEvent == IDT_BUSY_ANIMATION) {
        ++m_nBusyFrame;
        // Repaints at once, inside the pane's one-pixel edge.
        const int index = m_wndStatusBar.CommandToIndex(ID_INDICATOR_BUSY);
        if (QLabel* pane = m_wndStatusBar.GetPane(index))
            pane->repaint(pane->rect().adjusted(1, 1, -1, -1));
    } else if (nIDEvent == IDT_BEGINNER_BLINK) {
        // The flag alternates between 1 and 2 while blinking. Starting from 0 it becomes 1 for
        // just the one update below, then returns to 0 and the timer ends.
        const int32_t was = CKvaDoc::s_nBlinkFlag;
        CKvaDoc::s_nBlinkFlag = was == 1 ? 2 : 1;
        // The framework's idle update only: command states, no idle task.
        if (CWinApp* app = AfxGetApp())
            app->CWinApp::OnIdle(-1);
        if (was == 0) {
            CKvaDoc::s_nBlinkFlag = 0;
            KillTimer(IDT_BEGINNER_BLINK);
        }
    }
    // The base class receives each timer id, including the two handled here.
    CFrameWnd::OnTimer(nIDEvent);
}

void CMainFrame::OnContextMenu(QWidget* pWnd, const QPoint& point)
{
    bool isBar = false;
    for (CControlBar* bar : GetControlBars())
        isBar = isBar || (pWnd != nullptr && bar->GetBarWindow() == pWnd);
    if (!isBar)
        return;
    // Owns the popup used below, so it has to live until TrackPopupMenu has returned.
    std::unique_ptr<QMenu> resource = LoadMenu(IDR_BAR_CONTEXT_MENU);
    if (!resource || resource->actions().isEmpty() || resource->actions().first()->menu() == nullptr)
        return;
    QMenu* popup = resource->actions().first()->menu();
    // A position past the end passes null, which makes Qt append the action.
    const auto insertAt = [popup](int position, QAction* action) {
        const QList<QAction*> actions = popup->actions();
        popup->insertAction(position < actions.size() ? actions[position] : nullptr, action);
    };
    // Two separators go above the menu's own items. The finished order is view bars, separator,
    // other bars, separator, own items.
    insertAt(0, new QAction(popup));
    popup->actions().first()->setSeparator(true);
    insertAt(0, new QAction(popup));
    popup->actions().first()->setSeparator(true);

    // The view bars from the top, the other bars after the first separator.
    const uint32_t allowed = m_nCurrentView >= 0 ? m_viewTable[m_nCurrentView].dwAllowedBars : 0;
    // Counts the entries of both kinds. After two view bars the first separator is at index 2, so
    // the first other bar goes to 2 + 1 = 3 and the next to 4, whichever kind came before.
    int taken = 0;
    int viewBars = 0;
    for (CControlBar* bar : GetControlBars()) {
        if (!bar->HasDockContext())
            continue;
        const UINT id = bar->GetBarID();
        // The range is tested first because the offset is a bit number only inside it. With no
        // current view the mask is 0, and none of the bars in that range is listed.
        if (IsBarId(id) && (allowed & (uint32_t{1} << (id - ID_BAR_FIRST))) == 0)
            continue;
        auto* action = new QAction(bar->GetWindowText(), popup);
        SetCommandId(action, id);
        if (dynamic_cast<CViewBar*>(bar) != nullptr)
            insertAt(viewBars++, action);
        else
            insertAt(taken + 1, action);
        ++taken;
    }
    TrackPopupMenu(popup, point, this);
}

void CMainFrame::OnActivate(UINT nState, QWidget* pWndOther)
{
    if (nState == WA_INACTIVE)
        CloseSplashUnlessActive(pWndOther);
    // When the frame becomes active again, an open Customize Toolbars dialog is raised and takes
    // the activation over.
    if (g_pCustomizeDialog != nullptr && nState != WA_INACTIVE) {
        g_pCustomizeDialog->raise();
        g_pCustomizeDialog->activateWindow();
    }
}

void CMainFrame::OnDisplayChange()
{
    RefreshGalleryPreviews();
    GetRenderKitList().ProbeDisplay();
}

void CMainFrame::OnSysColorChange()
{
    // The strips have the old button colour in their pixels, so they are made anew before the
    // status bar is redrawn.
    SetupStatusBar();
    m_wndStatusBar.update();
    RebuildCustomToolBarStrips(this);
}

BOOL CMainFrame::OnCommandHelp(UINT nHelpId)
{
    auto* app = dynamic_cast<CKvaApp*>(AfxGetApp());
    if (app == nullptr)
        return TRUE;
    // An explicit topic wins, then the menu item under the pointer, then the help finder. The
    // result is TRUE in each case, even without the application object.
    if (nHelpId != 0)
        app->WinHelp(nHelpId, HELP_CONTEXT);
    else if (m_nTrackedCommand != 0)
        app->WinHelp(kMenuHelpBase + m_nTrackedCommand, HELP_CONTEXT);
    else
        app->WinHelp(0, HELP_FINDER);
    return TRUE;
}

LRESULT CMainFrame::OnMciNotify(WPARAM flags, LPARAM device)
{
    OnBackgroundMidiEnded(flags, device);
    return 0;
}

void CMainFrame::OnTextureMonitor()
{
    CTextureMonitor::Open(this);
}

void CMainFrame::StopSounds()
{
    // OnClose calls this only after the painter has agreed, so a close refused there leaves the
    // sounds playing.
    PlaySound(nullptr, SND_PURGE);
}

bool CMainFrame::event(QEvent* event)
{
    const auto type = static_cast<UINT>(event->type());
    // The result goes back to the sender inside the event, and the base class does not see this
    // message.
    if (type == GetMciNotifyMessage()) {
        auto* message = static_cast<CMessageEvent*>(event);
        message->m_lResult = OnMciNotify(message->wParam, message->lParam);
        return true;
    }
    // These cases act first and then let the event go on to the base class, which still does its
    // own part.
    switch (event->type()) {
    case QEvent::WindowActivate:
        OnActivate(WA_ACTIVE, QApplication::activeWindow());
        break;
    case QEvent::WindowDeactivate:
        OnActivate(WA_INACTIVE, QApplication::activeWindow());
        break;
    case QEvent::PaletteChange:
    case QEvent::ApplicationPaletteChange:
        OnSysColorChange();
        break;
    case QEvent::MouseButtonPress:
        // The dialog stays in front while it is open.
        if (g_pCustomizeDialog != nullptr)
            g_pCustomizeDialog->raise();
        break;
    default:
        break;
    }
    return CFrameWnd::event(event);
}
