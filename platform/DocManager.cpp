/*
 * Makes and reuses one document and one frame per template, and passes the application's New,
 * Open, save and close requests on to the templates. CDocManager owns the templates in the order
 * they were added: New and Open go to the first, while closing and save prompts walk the list. A
 * template owns its document but only watches its frame through a QPointer, which turns null when
 * the frame is deleted elsewhere; the next open then makes a new frame for the document already
 * there.
 */
#include "platform/DocManager.h"

#include "platform/Document.h"
#include "platform/FileDialog.h"
#include "platform/FrameWnd.h"
#include "platform/StringTable.h"
#include "platform/View.h"
#include "platform/WinApp.h"
#include "res/resource.h"

CSingleDocTemplate::CSingleDocTemplate(UINT nIDResource, std::function<CDocument*()> newDocument,
                                       std::function<CFrameWnd*()> newFrame, std::function<CView*()> newView)
    : m_nIDResource(nIDResource), m_newDocument(std::move(newDocument)), m_newFrame(std::move(newFrame)),
      m_newView(std::move(newView)), m_strDocStrings(LoadString(nIDResource))
{
}

CSingleDocTemplate::~CSingleDocTemplate()
{
    // A frame still there goes first (its views leave the document), then the document.
    delete m_pFrame.data();
    m_pOnlyDoc.reset();
}

BOOL CSingleDocTemplate::GetDocString(QString& out, DocStringIndex index) const
{
    // With "App\n\nDoc", windowTitle gives "App", docName is present but empty, and filterName (3)
    // lies past the three parts; the last two both answer FALSE.
    const QStringList parts = m_strDocStrings.split(QLatin1Char('\n'));
    out = index < parts.size() ? parts[index] : QString();
    return out.isEmpty() ? FALSE : TRUE;
}

void CSingleDocTemplate::DestroyNewFrame(CFrameWnd* pFrame)
{
    // The application lets go of the frame before it is deleted, so code that runs during the
    // deletion does not find it as the main window.
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == pFrame)
        app->m_pMainWnd = nullptr;
    delete pFrame;
}

CDocument* CSingleDocTemplate::OpenDocumentFile(const QString& path)
{
    CDocument* doc = m_pOnlyDoc.get();
    if (doc != nullptr && !doc->SaveModified())
        return nullptr;

    // These two flags record what this call made, so that a failure destroys nothing that was
    // there before.
    bool madeDocument = false;
    if (doc == nullptr) {
        if (!m_newDocument)
            return nullptr;
        m_pOnlyDoc.reset(m_newDocument());
        doc = m_pOnlyDoc.get();
        if (doc == nullptr)
            return nullptr;
        madeDocument = true;
    }

    CFrameWnd* frame = m_pFrame.data();
    bool madeFrame = false;
    if (frame == nullptr) {
        frame = m_newFrame ? m_newFrame() : nullptr;
        CCreateContext context;
        context.m_pCurrentDoc = doc;
        context.m_pNewViewClass = m_newView;
        if (frame == nullptr || !frame->LoadFrame(m_nIDResource, &context)) {
            delete frame;
            if (madeDocument)
                m_pOnlyDoc.reset();
            return nullptr;
        }
        m_pFrame = frame;
        madeFrame = true;
        // The document's title and status texts reach the frame from here on.
        if (CWinApp* app = AfxGetApp(); app != nullptr && app->m_pMainWnd == nullptr)
            app->m_pMainWnd = frame;
    }

    const BOOL done = path.isEmpty() ? doc->NewDocument() : doc->OpenDocument(path);
    if (!done) {
        // The frame goes before the document, as in the destructor. A frame from an earlier call
        // stays, and so does its document.
        if (madeFrame) {
            DestroyNewFrame(frame);
            if (madeDocument)
                m_pOnlyDoc.reset();
        }
        return nullptr;
    }
    frame->InitialUpdateFrame(doc, TRUE);
    return doc;
}

void CSingleDocTemplate::CloseAllDocuments()
{
    if (!m_pOnlyDoc)
        return;
    // Called while the document is still whole: the base destructor could no longer reach a
    // derived DeleteContents.
    m_pOnlyDoc->OnCloseDocument();
    m_pOnlyDoc.reset();
}

BOOL CSingleDocTemplate::SaveAllModified()
{
    return m_pOnlyDoc ? m_pOnlyDoc->SaveModified() : TRUE;
}

CDocManager::CDocManager() = default;

CDocManager::~CDocManager() = default;

void CDocManager::AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate)
{
    // Null templates are dropped here, so the loops over the list need no check.
    if (pTemplate)
        m_templates.push_back(std::move(pTemplate));
}

CSingleDocTemplate* CDocManager::GetFirstTemplate() const
{
    return m_templates.empty() ? nullptr : m_templates.front().get();
}

CSingleDocTemplate* CDocManager::FindTemplate(const CDocument* pDoc) const
{
    // Without the null test, a null pDoc would match a template that has no document yet.
    for (const auto& pTemplate : m_templates)
        if (pDoc != nullptr && pTemplate->GetFirstDoc() == pDoc)
            return pTemplate.get();
    return nullptr;
}

void CDocManager::OnFileNew()
{
    if (CSingleDocTemplate* pTemplate = GetFirstTemplate())
        pTemplate->OpenDocumentFile(QString());
}

CDocument* CDocManager::OpenDocumentFile(const QString& path)
{
    CSingleDocTemplate* pTemplate = GetFirstTemplate();
    return pTemplate != nullptr ? pTemplate->OpenDocumentFile(path) : nullptr;
}

BOOL CDocManager::DoPromptFileName(QString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                   CSingleDocTemplate* pTemplate)
{
    QString filter;
    QString ext;
    const CSingleDocTemplate* filterSource = pTemplate != nullptr ? pTemplate : GetFirstTemplate();
    if (filterSource != nullptr) {
        QString text;
        // A filter text "Worlds" with the extension ".wrl" gives "Worlds|*.wrl|", and the
        // all-files entry follows with the double bar that ends the list. If either part is
        // missing, only the all-files entry remains.
        if (filterSource->GetDocString(text, CSingleDocTemplate::filterName)
            && filterSource->GetDocString(ext, CSingleDocTemplate::filterExt))
            filter = text + QLatin1Char('|') + QLatin1Char('*') + ext + QLatin1Char('|');
        filter += LoadString(AFX_IDS_ALLFILTER) + QStringLiteral("|*.*||");
    }
    // Done after the filter is built, since the pattern needs the dot: ".wrl" becomes "wrl" for
    // the dialog.
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    CFileDialog dialog(bOpenFileDialog, ext, fileName, lFlags, filter);
    dialog.m_ofn.lpstrTitle = LoadString(nIDSTitle);
    if (dialog.DoModal() != IDOK)
        return FALSE;
    fileName = dialog.GetPathName();
    return fileName.isEmpty() ? FALSE : TRUE;
}

void CDocManager::CloseAllDocuments()
{
    for (const auto& pTemplate : m_templates)
        pTemplate->CloseAllDocuments();
}

BOOL CDocManager::SaveAllModified()
{
    // The first refusal stops the walk: later templates are not asked, and documents saved before
    // it stay saved.
    for (const auto& pTemplate : m_templates)
        if (!pTemplate->SaveAllModified())
            return FALSE;
    return TRUE;
}
