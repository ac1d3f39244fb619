#pragma once

#include "platform/ViewBar.h"

class CSceneView;

// The scene tree bar (39001): a view bar hosting the document's scene tree view.
class CSceneTreeBar : public CViewBar {
public:
    CSceneTreeBar();
    ~CSceneTreeBar() override;

    CSceneView* GetSceneView() const { return m_pSceneView; }

protected:
    // Creates the CSceneView with the context's document as the hosted window and sends it its
    // initial update; FALSE when the view cannot be made.
    BOOL OnCreateBar(CCreateContext* pContext) override;

private:
    CSceneView* m_pSceneView = nullptr;  // owned by the bar as its hosted window
};
