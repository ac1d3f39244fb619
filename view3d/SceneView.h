#pragma once

#include "platform/HandlerSlot.h"
#include "platform/View.h"

// The scene tree view of the document (stand-in: an empty window that takes the document's
// hints and leaves them).
class CSceneView : public CView, public CHandlerSlot {
public:
    CSceneView();

    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Whether the view received its initial update.
    BOOL HasInitialUpdate() const { return m_bInitialUpdate; }
    void OnInitialUpdate() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    BOOL m_bInitialUpdate = FALSE;
};
