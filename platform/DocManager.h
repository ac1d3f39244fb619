#pragma once

#include "platform/FrameWnd.h"
#include "platform/WinTypes.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

class CDocument;
class CView;

// The single-document template: one document and one frame for the whole run. The resource id
// names the frame's menu and accelerators and the document string, whose parts separated by
// "\n" are the window title, the document name, the name of new files, the filter text, the
// extension and the two type names.
class CSingleDocTemplate {
public:
    enum DocStringIndex {
        windowTitle,
        docName,
        fileNewName,
        filterName,
        filterExt,
        regFileTypeId,
        regFileTypeName,
    };

    CSingleDocTemplate(UINT nIDResource, std::function<CDocument*()> newDocument, std::function<CFrameWnd*()> newFrame,
                       std::function<CView*()> newView);
    // Destroys the frame it made when that still exists, then the document.
    virtual ~CSingleDocTemplate();
    CSingleDocTemplate(const CSingleDocTemplate&) = delete;
    CSingleDocTemplate& operator=(const CSingleDocTemplate&) = delete;

    UINT GetResourceId() const { return m_nIDResource; }
    // FALSE (and out empty) when the part is missing or empty.
    BOOL GetDocString(QString& out, DocStringIndex index) const;

    // The one document, null before the first New or Open.
    CDocument* GetFirstDoc() const { return m_pOnlyDoc.get(); }
    CFrameWnd* GetFrame() const { return m_pFrame.data(); }

    // New (empty path) or Open. The first call makes the document and the frame (create
    // context {document, view class}), runs the document's New or Open sequence and shows the
    // frame as the application's main window; when that first New or Open fails, the frame and
    // the document made for it go again. Later calls ask the document to save first and then
    // reuse both. Null when the user cancelled or the document failed.
    virtual CDocument* OpenDocumentFile(const QString& path);

    // Closes the document (DeleteContents) and deletes it; the frame stays.
    void CloseAllDocuments();
    BOOL SaveAllModified();

private:
    // Destroys a frame made for a first New or Open that failed.
    void DestroyNewFrame(CFrameWnd* pFrame);

    UINT m_nIDResource;
    std::function<CDocument*()> m_newDocument;
    std::function<CFrameWnd*()> m_newFrame;
    std::function<CView*()> m_newView;
    QString m_strDocStrings;
    std::unique_ptr<CDocument> m_pOnlyDoc;
    QPointer<CFrameWnd> m_pFrame;
};

// The application's document templates and its file prompts.
class CDocManager {
public:
    CDocManager();
    virtual ~CDocManager();
    CDocManager(const CDocManager&) = delete;
    CDocManager& operator=(const CDocManager&) = delete;

    void AddDocTemplate(std::unique_ptr<CSingleDocTemplate> pTemplate);
    CSingleDocTemplate* GetFirstTemplate() const;
    // The template whose document is pDoc, null for none.
    CSingleDocTemplate* FindTemplate(const CDocument* pDoc) const;

    // File > New: a new document through the first template.
    virtual void OnFileNew();
    virtual CDocument* OpenDocumentFile(const QString& path);

    // The file dialog of Open and Save As: the prompt service's plain dialog, titled with
    // string nIDSTitle (when it exists), with the template's filter when there is one. TRUE and
    // fileName set to the choice; FALSE when the user cancels.
    virtual BOOL DoPromptFileName(QString& fileName, UINT nIDSTitle, DWORD lFlags, BOOL bOpenFileDialog,
                                  CSingleDocTemplate* pTemplate);

    void CloseAllDocuments();
    BOOL SaveAllModified();

private:
    std::vector<std::unique_ptr<CSingleDocTemplate>> m_templates;
};
