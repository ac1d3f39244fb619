#pragma once

#include "platform/CmdTarget.h"
#include "platform/WinTypes.h"

#include <QtCore/QString>

#include <vector>

class CView;

// What a document asks of the main window that shows it. The main window implements this next
// to its QWidget base; a document without such a window does without.
class IDocumentFrame {
public:
    virtual ~IDocumentFrame() = default;
    // Rebuilds the window title, with the document's name when bAddToTitle is set.
    virtual void OnUpdateFrameTitle(BOOL bAddToTitle) = 0;
    // Shows a text in the status bar's message pane.
    virtual void SetMessageText(const QString& text) = 0;
    // Starts (or restarts) the window's timer nIDEvent with a period of nElapse milliseconds.
    virtual void SetTimer(UINT nIDEvent, UINT nElapse) = 0;
};

// The main window's frame services, null when there is no main window or it offers none.
IDocumentFrame* GetDocumentFrame();

// A document: the data one or more views show. It keeps its views in the order they were
// added, its title and path, the modified flag, and the framework's New, Open, Save, Save As
// and save-prompt sequences, which derived documents refine through the On... overrides.
class CDocument : public CCmdTarget {
public:
    CDocument();
    ~CDocument() override;
    CDocument(const CDocument&) = delete;
    CDocument& operator=(const CDocument&) = delete;

    // Views. A view belongs to at most one document; adding it elsewhere moves it.
    void AddView(CView* pView);
    void RemoveView(CView* pView);
    const std::vector<CView*>& GetViews() const { return m_views; }
    // Whether the view is still one of the document's views.
    bool HasView(const CView* pView) const;

    // Every view except pSender gets OnUpdate(pSender, lHint, pHint), in the order the views
    // were added. The record is passed as it is: an address, a small number or null.
    void UpdateAllViews(CView* pSender, LPARAM lHint = 0, void* pHint = nullptr);
    // Every view's OnInitialUpdate, in view order.
    void SendInitialUpdate();

    virtual void SetModifiedFlag(BOOL bModified = TRUE);
    virtual BOOL IsModified();

    virtual void SetTitle(const QString& title);
    const QString& GetTitle() const { return m_strTitle; }
    // Stores the path and makes its file name the title.
    virtual void SetPathName(const QString& path);
    const QString& GetPathName() const { return m_strPathName; }

    // The New sequence: the title "Untitled", OnNewDocument, then the views' initial update.
    BOOL NewDocument();
    // The Open sequence: OnOpenDocument; only when it succeeds the modified flag is cleared,
    // the path and title are set and the views get their initial update. A failed open leaves
    // the document as it was.
    BOOL OpenDocument(const QString& path);

    // Clears the contents, the path and the modified flag.
    virtual BOOL OnNewDocument();
    // Default: clears the contents and succeeds.
    virtual BOOL OnOpenDocument(const QString& path);
    // Default: clears the modified flag and succeeds.
    virtual BOOL OnSaveDocument(const QString& path);
    virtual void OnCloseDocument();
    virtual void DeleteContents() {}

    // Saves to path; an empty path is Save As: the user is asked for a name, proposed from the
    // path or, when there is none, from the title. With bReplace the document takes the new
    // name. A failed or cancelled save returns FALSE and leaves the path and every file alone.
    virtual BOOL DoSave(const QString& path, BOOL bReplace = TRUE);
    // Save: to the known path, through Save As when there is none.
    virtual BOOL DoFileSave();
    // The save prompt before New, Open and exit: "Save changes to <title>?" with Yes, No and
    // Cancel. FALSE when the user cancels or the save fails, so the caller does not go on.
    virtual BOOL SaveModified();

    // Asks the main window to rebuild its title with the document's name.
    virtual void UpdateFrameCounts();

protected:
    // The Save As name: the save dialog of the prompt service with fileName proposed; TRUE and
    // fileName set to the choice, FALSE when the user cancels. The document manager puts its
    // own dialog (with the file types) in place.
    virtual BOOL DoPromptFileName(QString& fileName);

    QString m_strTitle;
    QString m_strPathName;
    // Added to a Save As name proposed from the title (".wrl").
    QString m_strDefaultExt;
    BOOL m_bModified = FALSE;

private:
    std::vector<CView*> m_views;
};
