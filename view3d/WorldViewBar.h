#pragma once

#include "platform/ViewBar.h"

class CWorldView;

// The 3D view bar (39000): a view bar hosting the 3D perspective view.
class CWorldViewBar : public CViewBar {
public:
    CWorldViewBar();

    CWorldView* GetWorldView() const { return m_pWorldView; }

protected:
    BOOL OnCreateBar(CCreateContext* pContext) override;

private:
    CWorldView* m_pWorldView = nullptr;  // owned by the bar as its hosted window
};
