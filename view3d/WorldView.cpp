#include "view3d/WorldView.h"

#include "platform/WinApp.h"
#include "platform/base/NumberText.h"

namespace {

constexpr const char* kSection = "3D View";

double ReadPpm(const char* entry)
{
    double value = 256.0;
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return value;
    const QByteArray text = app->GetProfileString(kSection, entry).toLatin1();
    double parsed = 0.0;
    if (!text.isEmpty() && ParseDouble(std::string_view(text.constData(), static_cast<size_t>(text.size())), parsed) > 0
        && parsed > 0.0)
        value = parsed;
    return value;
}

} // namespace

double CWorldView::s_dPictureXppm = 256.0;
double CWorldView::s_dPictureYppm = 256.0;
int CWorldView::s_nCollider = 0;

CWorldView::CWorldView() : m_backgroundColor(128, 255, 255)
{
    setFocusPolicy(Qt::StrongFocus);
}

void CWorldView::OnUpdate(CView*, LPARAM, void*)
{
}

BOOL CWorldView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CWorldView::LoadSettings()
{
    s_dPictureXppm = ReadPpm("PictureXppm");
    s_dPictureYppm = ReadPpm("PictureYppm");
    CWinApp* app = AfxGetApp();
    s_nCollider = app != nullptr ? app->GetProfileInt(kSection, "Collider", 0) : 0;
}

void CWorldView::SaveSettings()
{
    CWinApp* app = AfxGetApp();
    if (app == nullptr)
        return;
    app->WriteProfileString(kSection, "PictureXppm", QString::fromStdString(FormatG(s_dPictureXppm)));
    app->WriteProfileString(kSection, "PictureYppm", QString::fromStdString(FormatG(s_dPictureYppm)));
    app->WriteProfileInt(kSection, "Collider", s_nCollider);
}

void CWorldView::paintEvent(QPaintEvent*)
{
    DrawClassNameFaintly(this, QStringLiteral("CWorldView"));
}
