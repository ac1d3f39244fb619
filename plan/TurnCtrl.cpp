#include "plan/TurnCtrl.h"

#include "platform/HandlerSlot.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"

#include <QtGui/QPainter>

#include <numbers>

CTurnCtrl::CTurnCtrl(UINT nBitmapId, int nDiv1, int nDiv2, int nDiv3, UINT nCaptionId)
    : m_nBitmapId(nBitmapId), m_nDivisions{nDiv1, nDiv2, nDiv3}
{
    m_dMajorStep = 2 * std::numbers::pi / nDiv1;
    m_dMidStep = m_dMajorStep / nDiv2;
    m_dMinorStep = m_dMidStep / nDiv3;
    m_dSnapStep = m_dMinorStep / 2;
    m_strCaption = LoadString(nCaptionId);
}

BOOL CTurnCtrl::Create(QWidget* pParent, UINT nID)
{
    if (IsCreateFailing(nID))
        return FALSE;
    setParent(pParent);
    SetDlgCtrlID(this, nID);
    setToolTip(m_strCaption);
    show();
    return TRUE;
}

void CTurnCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Button));
}
