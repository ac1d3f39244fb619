#pragma once

#include "app/doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "model/Geometry.h"
#include "model/GroupNode.h"
#include "platform/Document.h"

#include <QtCore/QString>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <mutex>

class CCmdUI;
class CShapeDescription;
class CUndoManager;
class CView;

// The first camera in a depth-first, parent-before-children walk whose free-camera flag is
// clear; only groups are descended into. Null when there is none.
CCameraNode* FindFirstCamera(CSceneNode* subtree);

// The one document: it owns the scene that every view shows and edits, the ground scene that
// every new scene starts from, the current node, the active camera, the object clipboard and
// the state of object edit mode, and announces every change to the views (UpdateAllViewsEx).
// A new or opened scene replaces the content of the same document object.
class CKvaDoc : public CDocument {
    DECLARE_COMMAND_TABLE()

public:
    // The longest undo or redo name shown in the undo buttons' lists.
    static constexpr int kMaxUndoNameLength = 78;

    // The settings of section "General": loaded at start-up before the document is made.
    static QString s_strGround;
    static QString s_strGroundPath;
    static QString s_strHtmlTemplate;
    static int s_nPlayMidi;
    static int s_nRepeatMidi;
    static int s_nTextureMode;
    static int s_nZipNewScenes;
    static int s_nZipObjects;
    static int s_nZipPublishes;
    static int s_nNoviceUser;

    static void LoadSettings();
    static void SaveSettings();

    // The folder Save As proposes (the Scenes gallery's shown folder, ending with "/"), empty
    // when there is none; the frame installs it.
    static inline std::function<QString()> s_proposeSaveFolder;

    // The beginner-mode blink: 0 when no blink timer runs, else 1 or 2 as it alternates.
    static int32_t s_nBlinkFlag;
    static constexpr unsigned kBlinkTimerId = 10561;
    static constexpr unsigned kBlinkTimerPeriod = 200;

    // Reads the ground scene named by the settings.
    CKvaDoc();
    ~CKvaDoc() override;

    // Removes the scene: the undo log is cleared, the root deleted once no reader holds its
    // lock, the clipboard object deleted and the tool shape released.
    void DeleteContents() override;
    // An empty scene with the free camera and copies of the ground scene's children.
    BOOL OnNewDocument() override;
    // Reads a scene file into a new root; only when that succeeds the old scene goes. A failed
    // open leaves everything of the open scene as it was and tells the user once.
    BOOL OnOpenDocument(const QString& path) override;
    BOOL OnSaveDocument(const QString& path) override;
    // Save to a known ".wrl" file goes straight through; anything else is Save As with a name
    // ending in ".wrl" proposed. The path is restored whenever the result is FALSE.
    BOOL DoSave(const QString& path, BOOL bReplace = TRUE) override;
    BOOL SaveModified() override;

    // The only way the program announces a change (pHint is the hint's record).
    void UpdateAllViewsEx(CView* pSender, LPARAM lHint, void* pHint);
    // Modified exactly when the undo log left the saved point or a change was made outside it.
    void UpdateModifiedFlag();
    void SetModifiedFlag(BOOL bModified = TRUE) override;
    BOOL IsModified() override;
    // Stores the title cut before its last ".", then refreshes the frame title.
    void SetTitle(const QString& title) override;
    void UpdateFrameCounts() override;

    // Object edit mode: leaving it may be refused; outside the mode it always succeeds.
    BOOL EndObjectEdit(BOOL bNotify);

    // The root the views show: the edited object's parent in object edit mode, else the scene
    // root; either may be null.
    CGroupNode* GetWorkingRoot() const;
    CRootNode* GetSceneRoot() const { return m_pRoot; }
    // The object being edited in object edit mode, null outside the mode.
    CPositNode* GetEditedObject() const { return m_pEditedObject; }

    // A reader on another thread (a render thread) reaches the scene through this: the root's
    // lock is taken under the document's root lock, so DeleteContents cannot delete the root
    // between fetching it and locking it. Holds the root's lock for its lifetime.
    class CLockedRoot {
    public:
        CRootNode* Get() const { return m_pRoot; }
        explicit operator bool() const { return m_pRoot != nullptr; }

    private:
        friend class CKvaDoc;
        CRootNode* m_pRoot = nullptr;
        std::unique_lock<std::recursive_mutex> m_lock;
    };
    CLockedRoot LockSceneRoot();

    CSceneNode* GetCurrentNode() const { return m_pCurrentNode.Get(); }
    void SetCurrentNode(CSceneNode* node) { m_pCurrentNode = node; }
    CCameraNode* GetActiveCamera() const { return m_pActiveCamera.Get(); }
    void SetActiveCamera(CCameraNode* camera) { m_pActiveCamera = camera; }
    CGroupNode* GetGroundScene() const { return m_pGround.get(); }
    BOOL GetCompressFlag() const { return m_bCompress; }
    void SetCompressFlag(BOOL bCompress) { m_bCompress = bCompress; }
    std::time_t GetEditingStartTime() const { return m_startTime; }
    uint32_t GetSavedUndoMarker() const { return m_nSavedUndoMarker; }
    BOOL GetChangedOutside() const { return m_bChangedOutside; }

    CSceneNode* GetClipboardObject() const { return m_pClipboard.get(); }
    void SetClipboardObject(std::unique_ptr<CSceneNode> object) { m_pClipboard = std::move(object); }
    CShapeDescription* GetGalleryShape() const { return m_pGalleryShape; }
    void SetGalleryShape(CShapeDescription* shape) { m_pGalleryShape = shape; }
    CShapeDescription* GetToolShape() const { return m_pToolShape; }
    // Takes one reference of shape and releases the one held before.
    void SetToolShape(CShapeDescription* shape);
    const QString& GetTexturePath() const { return m_strTexturePath; }
    void SetTexturePath(const QString& path) { m_strTexturePath = path; }
    CFrame& GetToolPlacement() { return m_toolPlacement; }

    // Edit > Undo and Redo: n steps from the command's count word (below 2 means 1), clamped
    // to the list, under the view root's lock; then the view root's subtree is marked changed
    // and hint 1 goes out.
    void OnEditUndoRedo(UINT nID);
    // Enabled while the list concerned is not empty; a control changes only when its state
    // differs. A list widget in the sub-menu slot receives the names, newest first.
    void OnUpdateEditUndoRedo(CCmdUI* pCmdUI);
    // File > Save and Save As, always enabled.
    void OnFileSave();
    void OnFileSaveAs();
    void OnUpdateFileSave(CCmdUI* pCmdUI);

protected:
    // The clock of the editing time, in seconds.
    virtual std::time_t GetCurrentTime() const;
    // Shows string nID in the main window's status bar; with bRepaint at once.
    void SetStatusText(unsigned nID, BOOL bRepaint);

    // A new root with the free camera as its first child. withMusic installs the background
    // music player as the root's MIDI callback.
    std::unique_ptr<CRootNode> BuildRoot(bool withMusic);
    // Places the free camera on the first scene camera, or 2.0 above the origin.
    void PlaceFreeCamera(CRootNode* root);
    void ReadGroundScene();

    // Scene.
    CRootNode* m_pRoot = nullptr;  // owned
    BOOL m_bCompress = FALSE;
    // Object edit mode.
    CPositNode* m_pEditedObject = nullptr;
    CSceneNode* m_pSourceObject = nullptr;
    CWatchedNodePtr<CSceneNode> m_pSavedCurrentNode;
    std::unique_ptr<CUndoManager> m_pSavedUndoLog;
    CWatchedNodePtr<CCameraNode> m_pSavedActiveCamera;
    uint32_t m_nSavedSceneUndoMarker = 0;
    BOOL m_bSavedSceneChangedOutside = FALSE;
    QString m_strObjectFileName;
    // Editing state.
    CWatchedNodePtr<CSceneNode> m_pCurrentNode;
    std::unique_ptr<CSceneNode> m_pClipboard;
    CWatchedNodePtr<CCameraNode> m_pActiveCamera;
    std::unique_ptr<CGroupNode> m_pGround;
    // Modified state.
    std::time_t m_startTime = 0;
    uint32_t m_nSavedUndoMarker = 0;
    BOOL m_bChangedOutside = FALSE;
    // Galleries and the plan's shape tool.
    CShapeDescription* m_pGalleryShape = nullptr;  // not counted
    CShapeDescription* m_pToolShape = nullptr;     // one counted reference
    QString m_strTexturePath;
    CFrame m_toolPlacement = kIdentityFrame;

    QString m_strFreeCameraName;

private:
    // Clears the root pointer, waits until no reader holds the root's lock, then deletes the
    // root (not live, so nothing is recorded).
    void DeleteSceneRoot();
    // Makes root the document's scene, under the root pointer's lock so that a reader sees the
    // old root or the new one, and the current node of the tree.
    void InstallSceneRoot(std::unique_ptr<CRootNode> root);

    // Guards m_pRoot between a reader fetching it and taking its lock, and DeleteContents
    // clearing it.
    std::mutex m_rootPointerLock;
};
