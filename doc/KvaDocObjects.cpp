// Objects: object files, inserting and moving objects, and object edit mode.
#include "doc/KvaDoc.h"

#include "doc/ObjectFile.h"
#include "doc/ObjectGallery.h"
#include "doc/ReadSceneLocked.h"
#include "doc/SaveObjectDialog.h"
#include "doc/SceneIoLock.h"
#include "doc/WriteSceneFile.h"
#include "model/Bounds.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/SubtreeTransform.h"
#include "model/UndoManager.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "res/resource.h"

#include <QtCore/QFile>
#include <QtWidgets/QWidget>

#include <cmath>

namespace {

// The limit of an edited object's half extent along x and y, from its centre.
constexpr double kMaxObjectHalfExtent = 500.0;

// Clone returns a pointer to the base type, so ownership is released and wrapped again under the
// type the source is known to have.
std::unique_ptr<CPositNode> ClonePosit(const CPositNode* object)
{
    std::unique_ptr<CSceneNode> clone = object->Clone();
    return std::unique_ptr<CPositNode>(static_cast<CPositNode*>(clone.release()));
}

// The centre of the node's bounds in its own coordinates; the origin when it has none.
CVector3 OwnBoundsCentre(const CSceneNode* node)
{
    CVector3 min;
    CVector3 max;
    GetBounds(node, min, max, nullptr);
    // A minimum above the maximum on some axis means that there are no bounds. Otherwise the
    // midpoint is taken: (0, 0, 0) and (4, 2, 6) give (2, 1, 3).
    if (min.x > max.x || min.y > max.y || min.z > max.z)
        return {};
    return (min + max) * 0.5;
}

void ShowStatus(unsigned nID)
{
    if (QWidget* window = AfxGetMainWnd()) {
        if (auto* frame = dynamic_cast<IDocumentFrame*>(window)) {
            frame->SetMessageText(LoadString(nID));
            // repaint draws at once, so the message is visible before a long save holds up the
            // event loop. The idle text can wait for the next ordinary paint.
            if (nID != AFX_IDS_IDLEMESSAGE)
                window->repaint();
        }
    }
}

} // namespace

// The result belongs to the caller and has no parent, so BeginObjectEdit edits it in place. A
// negative result from the reader gives null, and whatever was read so far is destroyed with the
// object.
std::unique_ptr<CPositNode> LoadObjectFile(const QString& path)
{
    auto object = std::make_unique<CPositNode>();
    object->SetFrame(kIdentityFrame);
    object->SetSavedFrame(kIdentityFrame);
    if (ReadSceneLocked(object.get(), QFile::encodeName(path).constData(), nullptr) < 0)
        return nullptr;
    return object;
}

BOOL SaveObjectFile(const CPositNode* object, const QString& path, BOOL bRecentre)
{
    ShowStatus(IDS_SAVING_OBJECT);
    std::unique_ptr<CPositNode> clone;
    if (bRecentre) {
        // The gallery places an object by its origin: the file's content is centred on it.
        clone = ClonePosit(object);
        CenterObjectAt(clone.get(), CVector3{});
        object = clone.get();
    }
    int result;
    {
        // The write holds the shared scene I/O lock, released before the status line is reset.
        std::lock_guard guard(SceneIoLock());
        try {
            result = WriteSceneFile(object, QFile::encodeName(path).constData(), CKvaDoc::s_nZipObjects ? 4u : 0u);
        } catch (...) {
            // An exception becomes a non-zero result, so the caller gets FALSE and the saving
            // message is still cleared.
            result = -10;
        }
    }
    clone.reset();
    ShowStatus(AFX_IDS_IDLEMESSAGE);
    return result == 0;
}

// ---- inserting ---------------------------------------------------------------------------

void CKvaDoc::InsertObject(CPositNode* object, CGroupNode* target, std::optional<std::string_view> name,
                           const CFrame* frame, BOOL bCopy)
{
    if (object == nullptr || target == nullptr)
        return;
    CUndoManager* log = GetCurrentUndoManager();
    // The object already sits in the target, so at most its placement changes. Without a frame
    // there is nothing to do, and returning here avoids an empty undo step.
    if (target == object->GetParent() && !bCopy) {
        if (frame == nullptr)
            return;
        if (log)
            log->BeginGroup(IDS_UNDO_MOVE_OBJECT);
        {
            std::lock_guard lock(object->GetLock());
            object->SetTransformLive(*frame);
            object->CommitTransform();
        }
        if (log)
            log->EndGroup();
        UpdateAllViewsEx(nullptr, kHintPlacement, object);
        return;
    }

    // Read before the tree changes, because afterwards the object has a parent in every case. It
    // decides between moving and adding, and whether the object becomes current.
    const bool hadParent = object->GetParent() != nullptr;
    CGroupNode* viewRoot = GetWorkingRoot();
    CPositNode* inserted = object;
    if (log)
        log->BeginGroup(bCopy ? IDS_UNDO_COPY_OBJECT : IDS_UNDO_MOVE_OBJECT);
    {
        std::unique_lock<std::recursive_mutex> lock;
        if (viewRoot)
            lock = std::unique_lock(viewRoot->GetLock());
        CFrame placement;
        if (frame != nullptr) {
            placement = *frame;
        } else {
            // The object keeps its place in the world. Without rotation or scale, an object at
            // world x = 10 put into a target at x = 4 gets x = 6. An object without a parent is
            // taken to hold its world placement already.
            const CFrame world = hadParent ? GetWorldTransform(object) : object->GetTransform();
            CFrame targetWorld = kIdentityFrame;
            // The root adds no placement, and an object counts with its full world transform. For
            // another kind of group the frame it sits in is used.
            if (target->GetType() != kNodeRoot)
                targetWorld = target->GetType() == kNodePosit ? GetWorldTransform(static_cast<CPositNode*>(target))
                                                              : GetParentTransform(target);
            placement = RelativeFrame(world, targetWorld);
        }
        std::unique_ptr<CPositNode> clone;
        if (bCopy) {
            clone = ClonePosit(object);
            inserted = clone.get();
        }
        inserted->SetTransformLive(placement);
        inserted->CommitTransform();
        if (hadParent && !bCopy) {
            MoveNode(target, inserted);
            // A moved node gets a unique name based on the one given, while an added node below
            // takes the name as it is.
            if (name)
                MakeUniquePositName(inserted, name, nullptr);
        } else {
            if (name)
                inserted->SetName(name);
            // The target owns the node from here on. When no copy was made the pointer is empty
            // and the release does nothing.
            clone.release();
            AddChild(target, inserted);
        }
    }
    if (log)
        log->EndGroup();
    UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    // Only a node new to the tree becomes current; a move leaves the selection alone. The
    // structure hint goes first, so the views know the node before it is selected.
    if (!hadParent || bCopy) {
        m_pCurrentNode = inserted;
        UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    }
}

// ---- object edit mode --------------------------------------------------------------------

BOOL CKvaDoc::EditObjectFile(const QString& path, const QString& name, const QString& category)
{
    std::unique_ptr<CPositNode> object = LoadObjectFile(path);
    if (!object)
        return FALSE;
    const QByteArray utf8 = name.toUtf8();
    object->SetName(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())));
    CPositNode* raw = object.release();
    if (!BeginObjectEdit(raw)) {
        // Refused before the object was taken over.
        if (m_pEditedObject != raw)
            delete raw;
        return FALSE;
    }
    // Set only after BeginObjectEdit, because that may end an earlier edit, and EndObjectEdit
    // clears this string.
    m_strObjectFileName = category;
    return TRUE;
}

// Opens an object under a root, camera and undo log of its own; null means leaving the mode. A
// parentless object is taken over on success, while one in the scene is cloned and stays there
// until EndObjectEdit replaces it. FALSE means that the running edit could not be ended, and the
// object was not taken over.
BOOL CKvaDoc::BeginObjectEdit(CPositNode* object)
{
    if (object == nullptr)
        return EndObjectEdit(TRUE);
    bool fresh = true;
    std::unique_ptr<CPositNode> innerClone;
    if (m_pEditedObject != nullptr) {
        if (object == m_pEditedObject)
            return TRUE;
        // The requested object lies inside the one being edited, and ending that edit could
        // destroy it.
        if (IsDescendantOf(object, m_pEditedObject)) {
            if (IsEditedInPlace()) {
                // An object edited in place may be discarded, so the inner one is cloned first.
                // The clone has no parent and is therefore edited in place too; if ending the edit
                // is refused, innerClone frees it.
                innerClone = ClonePosit(object);
                object = innerClone.get();
            } else {
                // The edited copy goes back into the scene with the inner object in it.
                CDocument::SetModifiedFlag(TRUE);
            }
        }
        // No notification here: the new root hint further down tells the views once about the
        // whole switch.
        if (!EndObjectEdit(FALSE))
            return FALSE;
        fresh = false;
    }

    std::unique_ptr<CRootNode> root = BuildRoot(false);
    CCameraNode* freeCamera = FindFreeCamera(root.get(), nullptr);
    std::unique_ptr<CPositNode> edited;
    if (object->GetParent() == nullptr)
        edited.reset(innerClone ? innerClone.release() : object);
    else
        edited = ClonePosit(object);
    // An object without a parent is edited in place: it is its own source.
    CPositNode* source = object->GetParent() == nullptr ? edited.get() : object;
    // Editing happens in the object's own coordinates. For a clone, the source in the scene still
    // holds the placement that EndObjectEdit restores.
    edited->SetFrame(kIdentityFrame);
    CPositNode* pEdited = AddChild(root.get(), std::move(edited));
    CVector3 min;
    CVector3 max;
    GetBounds(pEdited, min, max, nullptr);
    // The free camera moves to the centre of the content; with empty bounds it stays where
    // BuildRoot put it.
    if (min.x <= max.x && min.y <= max.y && min.z <= max.z) {
        CFrame frame = kIdentityFrame;
        frame.O = (min + max) * 0.5;
        freeCamera->SetFrame(frame);
    }

    // The scene's state is stored before the following lines replace it. EndObjectEdit and
    // AbandonObjectEdit bring it back.
    m_pSourceObject = source;
    m_pSavedCurrentNode = m_pCurrentNode.Get();
    m_pSavedActiveCamera = m_pActiveCamera.Get();
    m_nSavedSceneUndoMarker = m_nSavedUndoMarker;
    m_bSavedSceneChangedOutside = m_bChangedOutside;
    m_pSavedUndoLog = GetCurrentUndoManager();
    m_pActiveCamera = freeCamera;
    m_pCurrentNode = pEdited;

    // Edits in the mode go into a separate log, which is dropped on leaving, so the scene's log
    // receives at most one step for the result.
    m_pObjectUndoLog = std::make_unique<CUndoManager>();
    if (m_pSavedUndoLog)
        m_pObjectUndoLog->SetLimit(m_pSavedUndoLog->GetLimit());
    SetCurrentUndoManager(m_pObjectUndoLog.get());

    root->SetLive(1);
    {
        // Root and edited object change together under the pointer lock, and only once the tree is
        // complete, so LockWorkingRoot does not hand out a half-built root.
        std::lock_guard guard(m_rootPointerLock);
        m_pEditingRoot = root.release();
        m_pEditedObject = pEdited;
    }
    UpdateAllViewsEx(nullptr, kHintNewRoot, HintNumber(fresh ? kNewRootEnterObject : kNewRootScene));

    // The fresh log's state is the saved point, so the object starts out unmodified.
    m_nSavedUndoMarker = m_pObjectUndoLog->GetState();
    m_bChangedOutside = FALSE;
    CDocument::SetModifiedFlag(FALSE);
    UpdateFrameCounts();
    return TRUE;
}

// Every refusal (a cancelled dialog, an object too large, a failed write) comes before the
// teardown, so FALSE leaves the mode as it was. TRUE is also returned when no object is being
// edited.
BOOL CKvaDoc::EndObjectEdit(BOOL bNotify)
{
    if (m_pEditedObject == nullptr || m_pEditingRoot == nullptr)
        return TRUE;
    BOOL changed = IsModified();
    const bool inPlace = IsEditedInPlace();
    int destination = kSaveToScene;
    QString galleryPath;

    // Only a changed object without a place in the scene raises the question of where to put it.
    // Answering No drops the changes, and a clone from the scene goes back without asking.
    if (changed && inPlace) {
        const QString name =
            m_pEditedObject->GetName() ? QString::fromStdString(*m_pEditedObject->GetName()) : QString();
        CSaveObjectDialog dialog(name, m_strObjectFileName, TRUE);
        const int answer = dialog.DoModal();
        if (answer == IDNO) {
            changed = FALSE;
        } else if (answer == IDOK) {
            destination = dialog.m_nDestination;
            galleryPath = dialog.m_strPath;
        } else {
            return FALSE;
        }
    }

    // The size limit concerns only what goes into the scene; the gallery and the clipboard take
    // any size.
    if (changed && (!inPlace || destination == kSaveToScene)) {
        // The edited object's box, centred on the source's origin, in world coordinates.
        const CFrame world = GetWorldTransform(m_pSourceObject);
        const CVector3 centre = TransformVector(OwnBoundsCentre(m_pEditedObject), world);
        // Minimum and maximum start at opposite ends, so a box that nothing has widened fails the
        // test below and is not measured.
        CVector3 min{kBoundsStart, kBoundsStart, kBoundsStart};
        CVector3 max{-kBoundsStart, -kBoundsStart, -kBoundsStart};
        GetBounds(m_pEditedObject, min, max, &world);
        if (min.x <= max.x && min.y <= max.y && min.z <= max.z) {
            min = min - centre;
            max = max - centre;
            // Only x and y: the extent along z is not limited.
            if (std::fabs(min.x) > kMaxObjectHalfExtent || std::fabs(min.y) > kMaxObjectHalfExtent ||
                std::fabs(max.x) > kMaxObjectHalfExtent || std::fabs(max.y) > kMaxObjectHalfExtent) {
                AfxMessageBox(IDS_OBJECT_TOO_LARGE, MB_OK | MB_ICONEXCLAMATION);
                return FALSE;
            }
        }
    }

    if (changed && inPlace && destination == kSaveToGallery) {
        // Written before anything is torn down, so that a failed write loses nothing: the
        // mode, its undo log and the edit stay for another try.
        CWaitCursor wait;
        if (!SaveObjectFile(m_pEditedObject, galleryPath, TRUE)) {
            AfxMessageBox(IDS_CANT_SAVE_OBJECT, MB_OK | MB_ICONEXCLAMATION);
            return FALSE;
        }
        if (IObjectGallery* gallery = GetObjectGallery())
            gallery->SetSelectNew();
    }

    // Kept because the teardown clears m_pEditedObject, and the comparisons below need it to tell
    // whether the object was its own source.
    CPositNode* edited = m_pEditedObject;
    std::unique_ptr<CPositNode> owned = TearDownEditingRoot();

    // A clone is centred where its source is centred and takes the source's transform, so content
    // that drifted during editing goes back to the old place. This must come before the source is
    // removed.
    CenterObjectAt(owned.get(), OwnBoundsCentre(m_pSourceObject == edited ? owned.get() : m_pSourceObject));
    owned->SetFrame(m_pSourceObject == edited ? kIdentityFrame : m_pSourceObject->GetTransform());

    m_nSavedUndoMarker = m_nSavedSceneUndoMarker;
    m_bChangedOutside = m_bSavedSceneChangedOutside;
    CUndoManager* log = m_pSavedUndoLog;
    m_pSavedUndoLog = nullptr;

    CSceneNode* current = m_pSavedCurrentNode.Get();
    if (changed && inPlace && destination == kSaveToScene) {
        CGroupNode* target = InsertTarget(m_pSavedCurrentNode.Get());
        if (target != nullptr) {
            if (log)
                log->BeginGroup(IDS_UNDO_INSERT_OBJECT);
            {
                std::lock_guard lock(target->GetLock());
                current = AddChild(target, std::move(owned));
            }
            if (log)
                log->EndGroup();
        }
    } else if (changed && inPlace && destination == kSaveToClipboard) {
        m_pClipboard = std::move(owned);
    } else if (changed && !inPlace) {
        auto* parent = static_cast<CGroupNode*>(m_pSourceObject->GetParent());
        if (log)
            log->BeginGroup(IDS_UNDO_EDIT_OBJECT);
        {
            std::lock_guard lock(parent->GetLock());
            // Removing the source and adding the edited object share one lock and one undo group,
            // so a single Undo brings the source back.
            RemoveChild(parent, m_pSourceObject, true);
            current = AddChild(parent, std::move(owned));
        }
        if (log)
            log->EndGroup();
    }
    // Destroys the object if nothing took it over: it was unchanged, its changes were dropped, or
    // it went to the gallery as a file.
    owned.reset();
    m_pCurrentNode = current;
    m_pSavedCurrentNode = nullptr;

    // If the saved camera is no longer there, the scene's free camera takes its place.
    m_pActiveCamera = m_pSavedActiveCamera.Get() ? m_pSavedActiveCamera.Get() : FindFreeCamera(m_pRoot, nullptr);
    m_pSavedActiveCamera = nullptr;
    m_pSourceObject = nullptr;
    m_strObjectFileName.clear();

    if (bNotify) {
        UpdateAllViewsEx(nullptr, kHintNewRoot, HintNumber(kNewRootLeaveObject));
        UpdateFrameCounts();
    }
    return TRUE;
}

// The root's lock is taken while the pointer lock is still held, so the root cannot be replaced
// between reading and locking it. The caller keeps only the root's lock; without a root the result
// is empty.
CKvaDoc::CLockedRoot CKvaDoc::LockWorkingRoot()
{
    CLockedRoot locked;
    std::lock_guard guard(m_rootPointerLock);
    if (CRootNode* root = m_pEditingRoot ? m_pEditingRoot : m_pRoot) {
        locked.m_lock = std::unique_lock(root->GetLock());
        locked.m_pRoot = root;
    }
    return locked;
}

// Climbs from the node through its owners to the nearest group, which may be the node itself. With
// no node or no group on the way, the working root is the target.
CGroupNode* CKvaDoc::InsertTarget(CSceneNode* node) const
{
    while (node != nullptr && !node->IsGroup())
        node = GetOwnerNode(node);
    if (node == nullptr)
        return GetWorkingRoot();
    return static_cast<CGroupNode*>(node);
}

std::unique_ptr<CPositNode> CKvaDoc::TearDownEditingRoot()
{
    // A reader that fetched the editing root finishes with it before it goes.
    CPositNode* edited = m_pEditedObject;
    CRootNode* editingRoot = nullptr;
    {
        std::lock_guard guard(m_rootPointerLock);
        m_pEditedObject = nullptr;
        // After the swap LockWorkingRoot hands out the scene's root, so no new reader can reach
        // the editing root.
        std::swap(editingRoot, m_pEditingRoot);
    }
    { std::lock_guard wait(editingRoot->GetLock()); }
    // Live is switched off first, so that taking the object out leaves no undo record.
    editingRoot->SetLive(0);
    {
        std::lock_guard lock(editingRoot->GetLock());
        RemoveChild(editingRoot, edited, false);
    }
    std::unique_ptr<CPositNode> owned(edited);
    // The saved log becomes current before the object's log is destroyed, so the current pointer
    // does not dangle. The root goes last, with the object already out of it.
    SetCurrentUndoManager(m_pSavedUndoLog);
    m_pObjectUndoLog.reset();
    delete editingRoot;
    return owned;
}

void CKvaDoc::AbandonObjectEdit()
{
    if (m_pEditingRoot == nullptr)
        return;
    // The returned owner is dropped at once, which destroys the edited object without any
    // question. The views are not told here. The saved log is cleared only afterwards, because the
    // teardown reads it.
    TearDownEditingRoot();
    m_pSavedUndoLog = nullptr;
    m_nSavedUndoMarker = m_nSavedSceneUndoMarker;
    m_bChangedOutside = m_bSavedSceneChangedOutside;
    m_pCurrentNode = m_pSavedCurrentNode.Get();
    m_pActiveCamera = m_pSavedActiveCamera.Get();
    m_pSavedCurrentNode = nullptr;
    m_pSavedActiveCamera = nullptr;
    m_pSourceObject = nullptr;
    m_strObjectFileName.clear();
}

// Makes the log's present state the saved point. Both values are set before UpdateModifiedFlag, so
// that it works from the new ones.
void CKvaDoc::MarkObjectSaved()
{
    const CUndoManager* log = GetCurrentUndoManager();
    m_nSavedUndoMarker = log ? log->GetState() : 0;
    m_bChangedOutside = FALSE;
    UpdateModifiedFlag();
}
