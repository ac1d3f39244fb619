#pragma once

#include "platform/CmdTarget.h"
#include "platform/HandlerSlot.h"

#include <QtCore/QSize>
#include <QtWidgets/QSplitter>

#include <cstdint>

class CDocument;
class CFrameWnd;
class CPlanRuler;
class CPlanView;
struct CCreateContext;

// The plan settings, read and written with profile section "Plan".
struct PlanSettings {
    double dGridSize = 1.0;
    BOOL bGridVisible = TRUE;
    BOOL bGridActive = FALSE;
    int32_t nGridSnap = 1;
    double dWallThickness = 1.0;
    double dFloorThickness = 1.0;
    double dCeilingThickness = 1.0;
    // Not stored.
    double dSplineTension = 0.0;
    int32_t nSplineSubdivisions = 10;
};
extern PlanSettings g_PlanSettings;

// The plan window (stand-in): a splitter holding the top plan pane. It takes the plan commands
// 40000-40127 whether it is shown or not.
class CPlan : public QSplitter, public CCmdTarget, public CHandlerSlot {
public:
    CPlan();
    ~CPlan() override;

    // Creates the splitter with id nID as a child of pParent, and its top pane (a CPlanView
    // with the context's document, id 59648 inside the splitter). FALSE when either fails.
    BOOL Create(QWidget* pParent, int nMaxRows, int nMaxCols, QSize sizeMin, CCreateContext* pContext, DWORD dwStyle,
                UINT nID);
    // Creates the height ruler as bar 39011 of the frame, docked at the right.
    BOOL CreateHeightRuler(CFrameWnd* pFrame);

    // The document of the top pane.
    CDocument* GetDocument() const { return m_pDocument; }
    CPlanView* GetTopPane() const { return m_pTopPane; }
    CPlanRuler* GetHeightRuler() const { return m_pRuler; }

    // The split word stored in every layout.
    uint32_t GetSplitState() const { return m_nSplitState; }
    void SetSplitState(uint32_t nState) { m_nSplitState = nState; }

    // Profile section "Plan", third in the settings order.
    static void LoadSettings();
    static void SaveSettings();

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

private:
    CDocument* m_pDocument = nullptr;
    CPlanView* m_pTopPane = nullptr;  // owned by the splitter
    CPlanRuler* m_pRuler = nullptr;   // owned by the frame
    uint32_t m_nSplitState = 0;
};
