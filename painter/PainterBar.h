#pragma once

#include "platform/ControlBar.h"
#include "platform/HandlerSlot.h"

#include <QtCore/QString>

class QLabel;

// The painter bar, 39013: New Picture, New Texture and Save, and the image's name. The bar
// object is a member of the painter view; the frame creates its window.
class CPainterBar : public CToolBar, public CHandlerSlot {
public:
    CPainterBar();

    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The image's name and category (the gallery it is filed in comes with filing).
    void SetImageInfo(const QString& name, const QString& category);

    QString m_strName;
    QString m_strCategory;

private:
    QLabel* m_pName = nullptr;
};
