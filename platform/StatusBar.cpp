/*
 * Lays out a row of label panes from a list of ids and keeps their texts current. SetIndicators
 * builds the panes and must run before the accessors have anything to work on; an index outside
 * the row gives an empty result or does nothing. Painting starts in the pane, which returns to the
 * bar for owner-drawn content. A posted idle update makes the bar offer each pane with a nonzero
 * id to the frame as a command element.
 */
#include "platform/StatusBar.h"

#include "platform/CmdUI.h"
#include "platform/FrameWnd.h"
#include "platform/HandlerSlot.h"
#include "platform/Messages.h"
#include "platform/WinApp.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"

#include <QtGui/QFontMetrics>
#include <QtGui/QPainter>
#include <QtWidgets/QLabel>

namespace {

// A pane: a label that, while its pane is owner-drawn, lets the bar's handler paint it.
class CStatusPane : public QLabel {
public:
    CStatusPane(CStatusBar* bar, int index) : QLabel(bar), m_pBar(bar), m_nIndex(index) {}

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // The style is looked up at each paint, so a change by SetPaneStyle needs no new label.
        if (!(m_pBar->GetPaneStyle(m_nIndex) & SBPS_OWNERDRAW)) {
            QLabel::paintEvent(event);
            return;
        }
        QPainter painter(this);
        drawFrame(&painter);
        m_pBar->DrawOwnerPane(m_nIndex, painter);
    }

private:
    CStatusBar* m_pBar;
    int m_nIndex;
};

} // namespace

CStatusBar::CStatusBar()
{
    setSizeGripEnabled(false);
}

BOOL CStatusBar::Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID)
{
    if (IsCreateFailing(nID))
        return FALSE;
    InitBar(pParent, dwStyle, nID);
    return TRUE;
}

BOOL CStatusBar::SetIndicators(const UINT* lpIDArray, int nIDCount)
{
    // Each label carries its index for painting, so the whole row is rebuilt instead of being
    // patched.
    for (Pane& pane : m_panes) {
        removeWidget(pane.pLabel);
        delete pane.pLabel;
    }
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        Pane pane;
        pane.nID = lpIDArray[i];
        pane.pLabel = new CStatusPane(this, i);
        pane.pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        SetDlgCtrlID(pane.pLabel, pane.nID);
        if (pane.nID == 0) {
            pane.nStyle = SBPS_STRETCH;
            addWidget(pane.pLabel, 1);
        } else {
            // Frame and margin count on both sides, plus 4 spare pixels: a frame width of 1 and no
            // margin add 6 to the text's width.
            const int frame = 2 * pane.pLabel->frameWidth() + 2 * pane.pLabel->margin() + 4;
            pane.pLabel->setFixedWidth(MeasurePaneText(LoadString(pane.nID)) + frame);
            addPermanentWidget(pane.pLabel);
        }
        m_panes.push_back(pane);
    }
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT nID) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].nID == nID)
            return static_cast<int>(i);
    return -1;
}

UINT CStatusBar::GetItemID(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].nID : 0;
}

QLabel* CStatusBar::GetPane(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].pLabel : nullptr;
}

UINT CStatusBar::GetPaneStyle(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_panes[nIndex].nStyle : 0;
}

// Stores the style only: the stretch was given to the layout in SetIndicators, and a new
// owner-draw setting shows at the next paint.
void CStatusBar::SetPaneStyle(int nIndex, UINT nStyle)
{
    if (nIndex >= 0 && nIndex < GetCount())
        m_panes[nIndex].nStyle = nStyle;
}

QString CStatusBar::GetPaneText(int nIndex) const
{
    QLabel* label = GetPane(nIndex);
    return label != nullptr ? label->text() : QString();
}

void CStatusBar::SetPaneText(int nIndex, const QString& text)
{
    if (QLabel* label = GetPane(nIndex))
        label->setText(text);
}

int CStatusBar::MeasurePaneText(const QString& text) const
{
    // horizontalAdvance counts trailing blanks, which belong to the pane texts.
    return QFontMetrics(font()).horizontalAdvance(text);
}

void CStatusBar::DrawOwnerPane(int nIndex, QPainter& painter)
{
    QLabel* label = GetPane(nIndex);
    // Without a handler an owner-drawn pane shows just its frame, as the label's own text painting
    // has been bypassed.
    if (label == nullptr || !m_drawItem)
        return;
    painter.save();
    // The clip keeps the handler off the frame; save and restore undo it along with any pen or
    // font the handler sets.
    painter.setClipRect(label->contentsRect());
    m_drawItem(GetItemID(nIndex), painter, label->contentsRect(), label->text());
    painter.restore();
}

bool CStatusBar::event(QEvent* event)
{
    // The type is tested first, because the cast is valid only for a message event.
    if (static_cast<UINT>(event->type()) == GetIdleUpdateMessage() &&
        static_cast<CMessageEvent*>(event)->m_bPosted) {
        CFrameWnd* frame = GetDockingFrame();
        // A bar without a docking frame falls back on its top-level window, if that is a frame.
        if (frame == nullptr)
            frame = dynamic_cast<CFrameWnd*>(window());
        if (frame != nullptr) {
            for (int i = 0; i < GetCount(); ++i) {
                // The message pane has no command id to route.
                if (GetItemID(i) == 0)
                    continue;
                CCmdUI ui = CCmdUI::ForStatusPane(GetPane(i), GetItemID(i));
                ui.DoUpdate(frame, TRUE);
            }
        }
        return true;
    }
    return QStatusBar::event(event);
}
