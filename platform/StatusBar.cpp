#include "platform/StatusBar.h"

#include "platform/HandlerSlot.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"

#include <QtGui/QFontMetrics>
#include <QtWidgets/QLabel>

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
    for (Pane& pane : m_panes) {
        removeWidget(pane.pLabel);
        delete pane.pLabel;
    }
    m_panes.clear();
    for (int i = 0; i < nIDCount; ++i) {
        Pane pane;
        pane.nID = lpIDArray[i];
        pane.pLabel = new QLabel(this);
        pane.pLabel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        SetDlgCtrlID(pane.pLabel, pane.nID);
        if (pane.nID == 0) {
            pane.nStyle = SBPS_STRETCH;
            addWidget(pane.pLabel, 1);
        } else {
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
