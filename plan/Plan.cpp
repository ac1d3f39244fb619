#include "plan/Plan.h"

#include "plan/PlanRuler.h"
#include "plan/PlanView.h"
#include "platform/FrameWnd.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "platform/base/NumberText.h"
#include "res/resource.h"

PlanSettings g_PlanSettings;

namespace {

constexpr const char* kSection = "Plan";

double ReadDouble(CWinApp* app, const char* entry, double dDefault)
{
    const QByteArray text = app->GetProfileString(kSection, entry).toLatin1();
    double value = dDefault;
    if (text.isEmpty() || ParseDouble(std::string_view(text.constData(), static_cast<size_t>(text.size())), value) == 0)
        return dDefault;
    return value;
}

void WriteDouble(CWinApp* app, const char* entry, double value)
{
    app->WriteProfileString(kSection, entry, QString::fromStdString(FormatG(value)));
}

} // namespace

CPlan::CPlan()
{
    setOrientation(Qt::Vertical);
}

CPlan::~CPlan() = default;

BOOL CPlan::Create(QWidget* pParent, int, int, QSize, CCreateContext* pContext, DWORD dwStyle, UINT nID)
{
    if (IsCreateFailing(nID) || pContext == nullptr)
        return FALSE;
    setParent(pParent);
    SetDlgCtrlID(this, nID);
    setVisible((dwStyle & WS_VISIBLE) != 0);
    CView* pane = CreateViewFromContext(*pContext, this, AFX_IDW_PANE_FIRST);
    m_pTopPane = dynamic_cast<CPlanView*>(pane);
    if (m_pTopPane == nullptr) {
        delete pane;
        return FALSE;
    }
    addWidget(m_pTopPane);
    m_pDocument = m_pTopPane->GetDocument();
    return TRUE;
}

BOOL CPlan::CreateHeightRuler(CFrameWnd* pFrame)
{
    auto* ruler = new CPlanRuler(this);
    if (!ruler->Create(pFrame, WS_CHILD | WS_VISIBLE | CBRS_RIGHT | CBRS_TOOLTIPS | CBRS_FLYBY, ID_BAR_HEIGHT_RULER)) {
        delete ruler;
        return FALSE;
    }
    m_pRuler = ruler;
    pFrame->DockControlBar(ruler, AFX_IDW_DOCKBAR_RIGHT);
    return TRUE;
}

void CPlan::LoadSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    PlanSettings& s = g_PlanSettings;
    s.dGridSize = ReadDouble(app, "Grid Size", 1.0);
    s.bGridVisible = app->GetProfileInt(kSection, "Grid Visible", 1);
    s.bGridActive = app->GetProfileInt(kSection, "Grid Active", 0);
    s.nGridSnap = app->GetProfileInt(kSection, "Grid Snap", 1);
    s.dWallThickness = ReadDouble(app, "Wall Thickness", 1.0);
    s.dFloorThickness = ReadDouble(app, "Floor Thickness", 1.0);
    s.dCeilingThickness = ReadDouble(app, "Ceiling Thickness", 1.0);
}

void CPlan::SaveSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    const PlanSettings& s = g_PlanSettings;
    WriteDouble(app, "Grid Size", s.dGridSize);
    app->WriteProfileInt(kSection, "Grid Visible", s.bGridVisible);
    app->WriteProfileInt(kSection, "Grid Active", s.bGridActive);
    app->WriteProfileInt(kSection, "Grid Snap", s.nGridSnap);
    WriteDouble(app, "Wall Thickness", s.dWallThickness);
    WriteDouble(app, "Floor Thickness", s.dFloorThickness);
    WriteDouble(app, "Ceiling Thickness", s.dCeilingThickness);
}

BOOL CPlan::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    return OwnCmdMsg(this, nID, nCode, pExtra, pHandlerInfo);
}
