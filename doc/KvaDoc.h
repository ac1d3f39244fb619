#pragma once

#include "doc/UpdateHint.h"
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
#include <optional>
#include <string_view>

class CCmdUI;
class CShapeDescription;
class CPositNode;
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

    // Objects. InsertObject puts object into target as one undo step (a move, or with bCopy a
    // copy); an object without a parent is taken over unless bCopy is set. Without a frame the
    // object keeps its place in the world; a name is made unique.
    void InsertObject(CPositNode* object, CGroupNode* target, std::optional<std::string_view> name,
                      const CFrame* frame, BOOL bCopy);
    // Reads an object file and edits it in place; category is the gallery category it came
    // from (empty when none), offered again when the object is saved on leaving.
    BOOL EditObjectFile(const QString& path, const QString& name, const QString& category);
    // Enters object edit mode on object: a copy of an object in the scene, or the object itself
    // (taken over) when it has no parent. Null leaves the mode.
    BOOL BeginObjectEdit(CPositNode* object);
    // Leaves object edit mode, putting the result back; may be refused (Cancel, too large, a
    // failed gallery save), and then the mode stays. Outside the mode it always succeeds.
    BOOL EndObjectEdit(BOOL bNotify);
    // The object edited came from a file or is new (no source in the scene).
    BOOL IsEditedInPlace() const { return m_pEditedObject != nullptr && m_pSourceObject == m_pEditedObject; }
    const QString& GetObjectFileName() const { return m_strObjectFileName; }
    // The edited object was saved: the current log's state becomes the saved point.
    void MarkObjectSaved();

    // The root the views show: the edited object's parent in object edit mode, else the scene
    // root; either may be null.
    CGroupNode* GetWorkingRoot() const;
    // The application's undo log (the one "UndoSize" is loaded into), also while object edit
    // mode has made its own log current.
    CUndoManager* GetApplicationUndoLog() const;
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
    // The same for the root the views show: the editing root in object edit mode.
    CLockedRoot LockWorkingRoot();

    CSceneNode* GetCurrentNode() const { return m_pCurrentNode.Get(); }
    void SetCurrentNode(CSceneNode* node) { m_pCurrentNode = node; }
    CCameraNode* GetActiveCamera() const { return m_pActiveCamera.Get(); }
    void SetActiveCamera(CCameraNode* camera) { m_pActiveCamera = camera; }
    CGroupNode* GetGroundScene() const { return m_pGround.get(); }
    // The ground scene becomes this one (the document owns it; null: none) and the old one is
    // deleted. The current scene stays as it is; the next new scene starts from the new ground.
    void SetGroundScene(std::unique_ptr<CGroupNode> ground) { m_pGround = std::move(ground); }
    // The folder of the ground scenes: "GroundPath", or the program's default when empty.
    static QString GetGroundFolder();
    BOOL GetCompressFlag() const { return m_bCompress; }
    void SetCompressFlag(BOOL bCompress) { m_bCompress = bCompress; }
    std::time_t GetEditingStartTime() const { return m_startTime; }
    uint32_t GetSavedUndoMarker() const { return m_nSavedUndoMarker; }
    BOOL GetChangedOutside() const { return m_bChangedOutside; }

    CSceneNode* GetClipboardObject() const { return m_pClipboard.get(); }
    void SetClipboardObject(std::unique_ptr<CSceneNode> object) { m_pClipboard = std::move(object); }
    CShapeDescription* GetGalleryShape() const { return m_pGalleryShape; }
    // Takes one reference of shape and releases the one held before (the Cube is never freed):
    // a gallery worker may release its item's reference at any time.
    void SetGalleryShape(CShapeDescription* shape);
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
    // The object commands.
    void OnEditCopy();
    void OnEditCut();
    void OnEditClear();
    void OnEditPaste();
    void OnNewObject();
    void OnObjectSave();
    void OnObjectEdit();
    void OnObjectLinkUrl();
    void OnObjectRemoveUrl();
    void OnUseTexture();
    // Object > Text...: the Add Text dialog's object into the scene ("Insert Text"), onto the
    // clipboard or into the Objects gallery.
    void OnObjectText();
    void OnUpdateObjectCommand(CCmdUI* pCmdUI);
    void OnUpdateEditPaste(CCmdUI* pCmdUI);
    void OnUpdateAlways(CCmdUI* pCmdUI);
    void OnUpdateObjectSave(CCmdUI* pCmdUI);
    void OnUpdateObjectEdit(CCmdUI* pCmdUI);
    void OnUpdateObjectRemoveUrl(CCmdUI* pCmdUI);
    void OnUpdateUseTexture(CCmdUI* pCmdUI);
    // File > Info..., Publish... and Post To Web... (KvaDocPublish.cpp), enabled while a scene
    // exists.
    void OnFileInfo();
    void OnFilePublish();
    void OnFilePostToWeb();
    void OnUpdateSceneCommand(CCmdUI* pCmdUI);
    // Object > Attach Sound... (enabled for an object), Play Sound and Detach Sound (for an
    // object with a sound) (KvaDocSound.cpp).
    void OnObjectAttachSound();
    void OnObjectPlaySound();
    void OnObjectDetachSound();
    void OnUpdateObjectSound(CCmdUI* pCmdUI);
    // The sound and link edits of an object or picture, shared by the Object menu and the scene
    // tree: each runs its dialog where it has one, records one named undo step when something
    // changes and announces it (hint 8 or 7).
    void AttachSoundTo(CPositNode* node);
    void DetachSoundFrom(CPositNode* node);
    // Plays the node's sound asynchronously; silent when it cannot be played.
    static void PlaySoundOf(const CPositNode* node);
    void LinkUrlTo(CPositNode* node);
    void RemoveUrlFrom(CPositNode* node);
    // File > Attach MIDI and Detach MIDI: the scene's background music.
    void OnFileAttachMidi();
    void OnFileDetachMidi();
    void OnUpdateFileAttachMidi(CCmdUI* pCmdUI);
    void OnUpdateFileDetachMidi(CCmdUI* pCmdUI);
    // The current node when it is an object other than the edited one, else null.
    CPositNode* GetCurrentObject() const;
    // The group that Paste, New Object and leaving to the scene add into: the node given, or
    // its owner when it is not a group; the working root when there is none.
    CGroupNode* InsertTarget(CSceneNode* node) const;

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
    CPositNode* m_pSourceObject = nullptr;
    CRootNode* m_pEditingRoot = nullptr;  // owned, guarded like m_pRoot
    CWatchedNodePtr<CSceneNode> m_pSavedCurrentNode;
    CUndoManager* m_pSavedUndoLog = nullptr;  // the application's
    std::unique_ptr<CUndoManager> m_pObjectUndoLog;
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
    CShapeDescription* m_pGalleryShape = nullptr;  // one counted reference
    CShapeDescription* m_pToolShape = nullptr;     // one counted reference
    QString m_strTexturePath;
    CFrame m_toolPlacement = kIdentityFrame;

    QString m_strFreeCameraName;

private:
    // Clears the root pointer, waits until no reader holds the root's lock, then deletes the
    // root (not live, so nothing is recorded).
    void DeleteSceneRoot();
    // Drops object edit mode without putting anything back (the scene goes as a whole).
    void AbandonObjectEdit();
    // Clears the mode's pointers, waits for readers of the editing root, deletes it and the
    // object's log, makes the application log current again and hands back the edited object.
    std::unique_ptr<CPositNode> TearDownEditingRoot();
    // Makes root the document's scene, under the root pointer's lock so that a reader sees the
    // old root or the new one, and the current node of the tree.
    void InstallSceneRoot(std::unique_ptr<CRootNode> root);

    // Guards m_pRoot between a reader fetching it and taking its lock, and DeleteContents
    // clearing it.
    std::mutex m_rootPointerLock;
};
