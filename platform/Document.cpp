#include "platform/Document.h"

#include "platform/DocManager.h"
#include "platform/FileDialog.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/View.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtCore/QRegularExpression>

#include <algorithm>

IDocumentFrame* GetDocumentFrame()
{
    return dynamic_cast<IDocumentFrame*>(AfxGetMainWnd());
}

CDocument::CDocument() = default;

CDocument::~CDocument()
{
    for (CView* pView : m_views)
        pView->m_pDocument = nullptr;
}

void CDocument::AddView(CView* pView)
{
    if (!pView || pView->m_pDocument == this)
        return;
    if (pView->m_pDocument)
        pView->m_pDocument->RemoveView(pView);
    m_views.push_back(pView);
    pView->m_pDocument = this;
}

void CDocument::RemoveView(CView* pView)
{
    const auto it = std::find(m_views.begin(), m_views.end(), pView);
    if (it == m_views.end())
        return;
    m_views.erase(it);
    pView->m_pDocument = nullptr;
}

void CDocument::UpdateAllViews(CView* pSender, LPARAM lHint, void* pHint)
{
    // A copy, so that a view that adds or removes views while it handles the hint cannot
    // invalidate the walk; a view removed meanwhile is skipped.
    const std::vector<CView*> views = m_views;
    for (CView* pView : views) {
        if (pView == pSender || !HasView(pView))
            continue;
        pView->OnUpdate(pSender, lHint, pHint);
    }
}

bool CDocument::HasView(const CView* pView) const
{
    return std::find(m_views.begin(), m_views.end(), pView) != m_views.end();
}

void CDocument::SendInitialUpdate()
{
    // A view may delete another (a plan pane deletes the row below it): only views still
    // listed are called.
    const std::vector<CView*> views = m_views;
    for (CView* pView : views)
        if (HasView(pView))
            pView->OnInitialUpdate();
}

void CDocument::SetModifiedFlag(BOOL bModified)
{
    m_bModified = bModified ? TRUE : FALSE;
}

BOOL CDocument::IsModified()
{
    return m_bModified;
}

void CDocument::SetTitle(const QString& title)
{
    m_strTitle = title;
    UpdateFrameCounts();
}

void CDocument::SetPathName(const QString& path)
{
    m_strPathName = path;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    SetTitle(slash < 0 ? path : path.mid(slash + 1));
}

BOOL CDocument::NewDocument()
{
    SetTitle(LoadString(AFX_IDS_UNTITLED));
    if (!OnNewDocument())
        return FALSE;
    SendInitialUpdate();
    return TRUE;
}

BOOL CDocument::OpenDocument(const QString& path)
{
    if (!OnOpenDocument(path))
        return FALSE;
    SetModifiedFlag(FALSE);
    SetPathName(path);
    SendInitialUpdate();
    return TRUE;
}

BOOL CDocument::OnNewDocument()
{
    DeleteContents();
    m_strPathName.clear();
    SetModifiedFlag(FALSE);
    return TRUE;
}

BOOL CDocument::OnOpenDocument(const QString&)
{
    DeleteContents();
    return TRUE;
}

BOOL CDocument::OnSaveDocument(const QString&)
{
    SetModifiedFlag(FALSE);
    return TRUE;
}

void CDocument::OnCloseDocument()
{
    for (CView* pView : std::vector<CView*>(m_views))
        pView->OnDocumentClosing();
    DeleteContents();
}

BOOL CDocument::DoSave(const QString& path, BOOL bReplace)
{
    QString newName = path;
    if (newName.isEmpty()) {
        newName = m_strPathName;
        if (bReplace && newName.isEmpty()) {
            // The title up to the first character that cannot stand in a proposed file name.
            newName = m_strTitle;
            const qsizetype cut = newName.indexOf(QRegularExpression(QStringLiteral("[ #%;/\\\\]")));
            if (cut >= 0)
                newName.truncate(cut);
            newName += m_strDefaultExt;
        }
        if (!DoPromptFileName(newName))
            return FALSE;
    }
    // The file is written through a temporary file and a rename, so a failed save leaves the
    // old file as it was: nothing is removed here.
    if (!OnSaveDocument(newName))
        return FALSE;
    if (bReplace) {
        SetPathName(newName);
        // A name the user chose goes to the top of the recent files.
        if (CWinApp* app = AfxGetApp(); app != nullptr && path.isEmpty())
            app->AddToRecentFileList(newName);
    }
    return TRUE;
}

BOOL CDocument::DoFileSave()
{
    return DoSave(m_strPathName.isEmpty() ? QString() : m_strPathName);
}

BOOL CDocument::SaveModified()
{
    if (!IsModified())
        return TRUE;
    QString prompt;
    AfxFormatString1(prompt, AFX_IDP_ASK_TO_SAVE, m_strTitle);
    switch (AfxMessageBox(prompt, MB_YESNOCANCEL | MB_ICONEXCLAMATION)) {
    case IDCANCEL:
        return FALSE;
    case IDYES:
        return DoFileSave();
    default:
        return TRUE;
    }
}

void CDocument::UpdateFrameCounts()
{
    if (IDocumentFrame* pFrame = GetDocumentFrame())
        pFrame->OnUpdateFrameTitle(TRUE);
}

BOOL CDocument::DoPromptFileName(QString& fileName)
{
    // The application's document manager asks when there is one (it knows the file types).
    if (CWinApp* app = AfxGetApp()) {
        CDocManager* manager = app->GetDocManager();
        if (CSingleDocTemplate* pTemplate = manager->FindTemplate(this))
            return manager->DoPromptFileName(fileName, AFX_IDS_SAVEFILE, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, FALSE,
                                             pTemplate);
    }
    CFileDialog dialog(FALSE, m_strDefaultExt.startsWith(QLatin1Char('.')) ? m_strDefaultExt.mid(1) : m_strDefaultExt,
                       fileName, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    fileName = dialog.GetPathName();
    return !fileName.isEmpty();
}
