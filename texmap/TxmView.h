#pragma once

#include "platform/HandlerSlot.h"
#include "platform/View.h"
#include "texmap/TxmPanel.h"

#include <cstdint>

// The texture mapper view (stand-in: an empty window that holds the panel, stores the panel
// mask and takes the document's hints without acting on them).
class CTxmView : public CView, public CHandlerSlot {
public:
    CTxmView();

    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The panel's row visibility bits, stored in every layout.
    uint32_t GetPanelMask() const { return m_nPanelMask; }
    void SetPanelMask(uint32_t nMask) { m_nPanelMask = nMask; }

    CTxmPanel m_wndPanel;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    uint32_t m_nPanelMask = 0xB;
};
