/*
 * Keeps one scene document going: it creates, opens, saves and replaces the node tree that the
 * views draw, and loads and stores the program settings that shape it. New and opened scenes take
 * the same path: BuildRoot makes a detached root, content is added, InstallSceneRoot publishes it,
 * and only then is it set live. Reader threads get at the root through LockSceneRoot, which shares
 * two locks with DeleteSceneRoot. Changes pass through UpdateAllViewsEx, which tells the views and
 * then recomputes the modified flag from the undo log's state and the changed-outside mark. The
 * static settings have to be loaded before a document is constructed, because the constructor
 * reads them.
 */
#include "doc/KvaDoc.h"

#include "doc/DocumentHooks.h"
#include "doc/GlyphForgeDialog.h"
#include "doc/ParseErrorPrompt.h"
#include "doc/ReadSceneLocked.h"
#include "doc/SceneIoLock.h"
#include "doc/ShowSaveError.h"
#include "doc/WriteSceneFile.h"
#include "model/SceneTree.h"
#include "model/ShapeDescription.h"
#include "model/UndoManager.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "platform/base/ProgramDir.h"
#include "res/resource.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QWidget>

#include <vector>

namespace {

constexpr const char* kSection = "General";

// The number of parse problems the library reported during the read now running, so that a
// failed open that the library did not report gets exactly one message of ours.
int g_nOpenParseMessages = 0;

// Counts the message before prompting, so whatever the user answers, OnOpenDocument knows that a
// problem was already shown and adds no message of its own.
int OpenParseCallback(const std::string& message, int canContinue)
{
    ++g_nOpenParseMessages;
    return ParseErrorPrompt(message, canContinue);
}

void PlayRootMidi(const char* path)
{
    PlayBackgroundMidi(path);
}

// Appends the folder name directly, so GetProgramDir has to return a path that ends in a
// separator.
QString DefaultGroundPath()
{
    return QString::fromStdString(GetProgramDir()) + QStringLiteral("Ground");
}

} // namespace

QString CKvaDoc::s_strGround;
QString CKvaDoc::s_strGroundPath;
QString CKvaDoc::s_strHtmlTemplate;
// These initial values are also the defaults: LoadSettings passes the current value as the
// fallback for a key that is absent from the profile.
int CKvaDoc::s_nPlayMidi = 1;
int CKvaDoc::s_nRepeatMidi = 1;
int CKvaDoc::s_nTextureMode = 0;
int CKvaDoc::s_nZipNewScenes = 0;
int CKvaDoc::s_nZipObjects = 0;
int CKvaDoc::s_nZipPublishes = 1;
int CKvaDoc::s_nNoviceUser = 1;
int32_t CKvaDoc::s_nBlinkFlag = 0;

CCameraNode* FindFirstCamera(CSceneNode* subtree)
{
    // Pre-order without recursion: scene files decide how deep the tree goes.
    std::vector<CSceneNode*> pending;
    // The start node is tested as well, so a subtree that is itself a camera with a clear free
    // flag is returned at once. A null subtree leaves the stack empty and gives null.
    if (subtree)
        pending.push_back(subtree);
    std::vector<CSceneNode*> children;
    while (!pending.empty()) {
        CSceneNode* node = pending.back();
        pending.pop_back();
        if (node->GetType() == kNodeCamera) {
            auto* camera = static_cast<CCameraNode*>(node);
            if (!camera->IsFree())
                return camera;
            // A free camera is skipped and not descended into.
            continue;
        }
        if (!node->IsGroup())
            continue;
        children.clear();
        for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren())
            children.push_back(child);
        // The stack pops from its end, so the children go on in reverse. For children A, B, C the
        // stack receives C, B, A: A is popped next, and its own children land above B, which keeps
        // parents before children and siblings in file order.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return nullptr;
}

// ---- settings ----------------------------------------------------------------------------

void CKvaDoc::LoadSettings()
{
    CWinApp* app = AfxGetApp();
    // Without an application object there is no profile to read, and the statics keep their
    // present values.
    if (!app)
        return;
    s_strGround = app->GetProfileString(kSection, "Ground", s_strGround);
    s_strGroundPath = app->GetProfileString(kSection, "GroundPath", s_strGroundPath);
    // A stored folder that has since disappeared is replaced as well as an empty one, and
    // SaveSettings later writes the replacement back.
    if (s_strGroundPath.isEmpty() || !QFileInfo::exists(s_strGroundPath))
        s_strGroundPath = DefaultGroundPath();
    s_strHtmlTemplate = app->GetProfileString(kSection, "HTMLTemplate", s_strHtmlTemplate);
    if (s_strHtmlTemplate.isEmpty())
        s_strHtmlTemplate = LoadString(IDS_HTML_TEMPLATE);
    CUndoManager* log = GetCurrentUndoManager();
    // The log's own limit is the fallback, so an absent key compares equal below and the log is
    // left untouched.
    const int limit = log ? log->GetLimit() : CUndoList::kDefaultLimit;
    int undoSize = app->GetProfileInt(kSection, "UndoSize", limit);
    if (undoSize != limit) {
        // Zero and negative values are both stored as 0, so a profile value of -5 never reaches
        // the log as a negative limit.
        if (undoSize < 1)
            undoSize = 0;
        if (log)
            log->SetLimit(undoSize);
    }
    s_nPlayMidi = app->GetProfileInt(kSection, "PlayMIDI", s_nPlayMidi);
    s_nRepeatMidi = app->GetProfileInt(kSection, "RepeatMIDI", s_nRepeatMidi);
    s_nTextureMode = app->GetProfileInt(kSection, "Texture Mode", s_nTextureMode);
    s_nZipNewScenes = app->GetProfileInt(kSection, "ZipNewScenes", s_nZipNewScenes);
    s_nZipObjects = app->GetProfileInt(kSection, "ZipObjects", s_nZipObjects);
    s_nZipPublishes = app->GetProfileInt(kSection, "ZipPublishes", s_nZipPublishes);
    s_nNoviceUser = app->GetProfileInt(kSection, "NoviceUser", s_nNoviceUser);
    LoadUserInfo();
    CGlyphForgeDialog::LoadSettings();
    LoadPublishSettings();
}

void CKvaDoc::SaveSettings()
{
    CWinApp* app = AfxGetApp();
    if (!app)
        return;
    app->WriteProfileString(kSection, "Ground", s_strGround);
    app->WriteProfileString(kSection, "GroundPath", s_strGroundPath);
    // The key names, including the space in "Texture Mode", must stay identical to those in
    // LoadSettings, or a saved value is not found at the next start.
    app->WriteProfileString(kSection, "HTMLTemplate", s_strHtmlTemplate);
    const CUndoManager* log = GetCurrentUndoManager();
    app->WriteProfileInt(kSection, "UndoSize", log ? log->GetLimit() : CUndoList::kDefaultLimit);
    app->WriteProfileInt(kSection, "PlayMIDI", s_nPlayMidi);
    app->WriteProfileInt(kSection, "RepeatMIDI", s_nRepeatMidi);
    app->WriteProfileInt(kSection, "Texture Mode", s_nTextureMode);
    app->WriteProfileInt(kSection, "ZipNewScenes", s_nZipNewScenes);
    app->WriteProfileInt(kSection, "ZipObjects", s_nZipObjects);
    app->WriteProfileInt(kSection, "ZipPublishes", s_nZipPublishes);
    app->WriteProfileInt(kSection, "NoviceUser", s_nNoviceUser);
    SaveUserInfo();
    CGlyphForgeDialog::SaveSettings();
    SavePublishSettings();
}

// ---- construction ------------------------------------------------------------------------

CKvaDoc::CKvaDoc()
{
    m_strDefaultExt = QStringLiteral(".wrl");
    // New documents start with the compression setting; OnOpenDocument later replaces it with the
    // form of the file it read.
    m_bCompress = s_nZipNewScenes;
    SetGalleryShape(CShapeDescription::GetCube());
    // BuildRoot names the free camera from this string, so it has to be loaded before the first
    // scene is made.
    m_strFreeCameraName = LoadString(IDS_FREE_CAMERA);
    ReadGroundScene();
}

CKvaDoc::~CKvaDoc()
{
    // Normally DeleteContents has removed the scene already; the undo log is the
    // application's and stays as it is.
    AbandonObjectEdit();
    DeleteSceneRoot();
    m_pClipboard.reset();
    // The shape pointers are raw and hold a counted reference each, so setting them to null is
    // what gives those references back.
    SetToolShape(nullptr);
    SetGalleryShape(nullptr);
}

CUndoManager* CKvaDoc::GetApplicationUndoLog() const
{
    // A saved log exists while the edited object's log is the current one; outside that mode the
    // current log is the application's.
    return m_pSavedUndoLog != nullptr ? m_pSavedUndoLog : GetCurrentUndoManager();
}

QString CKvaDoc::GetGroundFolder()
{
    return s_strGroundPath.isEmpty() ? DefaultGroundPath() : s_strGroundPath;
}

// Loads the ground into a separate group and hands it to m_pGround only when the read succeeds. An
// empty name, a missing file or a failed read leaves m_pGround as it was, and no parse callback is
// passed, so a bad ground file brings up no prompt from here.
void CKvaDoc::ReadGroundScene()
{
    if (s_strGround.isEmpty())
        return;
    QString folder = s_strGroundPath.isEmpty() ? DefaultGroundPath() : s_strGroundPath;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString fileName = s_strGround + QStringLiteral(".wgr");
    // The exact spelling is tried first. For the setting "Sand" that is "Sand.wgr"; only when it
    // does not exist is the folder listed, sorted by name so that the choice among several
    // spellings does not depend on directory order.
    if (!QFileInfo::exists(folder + fileName)) {
        // The name is kept without its extension and the folder may spell it in any case
        // ("Sand.WGR"): the first file whose name matches without regard to case is read.
        const QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
        for (const QString& name : names)
            if (name.compare(fileName, Qt::CaseInsensitive) == 0) {
                fileName = name;
                break;
            }
    }
    // The encoded bytes need a named variable, because constData points into them for as long as
    // the read runs.
    const QByteArray path = QFile::encodeName(folder + fileName);
    auto ground = std::make_unique<CGroupNode>();
    if (ReadSceneLocked(ground.get(), path.constData(), nullptr) < 0)
        return;
    m_pGround = std::move(ground);
}

std::unique_ptr<CRootNode> CKvaDoc::BuildRoot(bool withMusic)
{
    auto root = std::make_unique<CRootNode>();
    if (withMusic)
        root->SetMidiCallback(PlayRootMidi);
    auto camera = std::make_unique<CCameraNode>();
    camera->SetFrame(kIdentityFrame);
    camera->SetViewAngle(0.75);
    // The free flag is what separates this camera from the scene's own: FindFirstCamera passes it
    // over, and moving it does not mark the document modified.
    camera->SetFree(true);
    const QByteArray name = m_strFreeCameraName.toUtf8();
    camera->SetName(std::string_view(name.constData(), static_cast<size_t>(name.size())));
    AddChild(root.get(), std::move(camera));
    return root;
}

// Expects a root from BuildRoot whose content has already been added, since it copies from the
// first camera found there. Without a free camera it does nothing.
void CKvaDoc::PlaceFreeCamera(CRootNode* root)
{
    CCameraNode* freeCamera = FindFreeCamera(root, nullptr);
    if (!freeCamera)
        return;
    if (const CCameraNode* first = FindFirstCamera(root)) {
        // The scene camera may sit inside nested groups, while the free camera is a direct child
        // of the root. Composing the camera's frame with its parent's transform carries the whole
        // placement over; copying the local frame alone would lose the groups' part.
        freeCamera->SetFrame(ComposeFrames(first->GetFrame(), GetParentTransform(first)));
        freeCamera->SetViewAngle(first->GetViewAngle());
        return;
    }
    CFrame frame = kIdentityFrame;
    frame.O.y += 2.0;
    freeCamera->SetFrame(frame);
}

// ---- the scene's life --------------------------------------------------------------------

void CKvaDoc::DeleteContents()
{
    // The log recorded edits of the scene that goes now; it is cleared here, before the old
    // root is deleted, and on no other path.
    AbandonObjectEdit();
    CUndoManager* log = GetCurrentUndoManager();
    if (log)
        log->Clear();
    // The order matters: the log is fetched once object edit mode has been dropped, and it is
    // emptied while the nodes it recorded still exist.
    DeleteSceneRoot();
    m_pClipboard.reset();
    SetToolShape(nullptr);
    // Read after Clear, so the saved point equals the state of the emptied log and the next scene
    // starts out unmodified.
    m_nSavedUndoMarker = log ? log->GetState() : 0;
    m_startTime = 0;
    m_bChangedOutside = FALSE;
    m_bCompress = s_nZipNewScenes;
}

// Detaches the pointer first, so a later LockSceneRoot finds no root, and a reader that got there
// earlier already holds the root's lock and is waited for. The pointer lock is released before
// that wait; otherwise a reader that holds the root and calls LockSceneRoot again would block
// forever. With no root the call does nothing.
void CKvaDoc::DeleteSceneRoot()
{
    CRootNode* root = nullptr;
    {
        std::lock_guard guard(m_rootPointerLock);
        std::swap(root, m_pRoot);
    }
    if (!root)
        return;
    // A reader that is drawing the scene under the root's lock finishes first.
    { std::lock_guard wait(root->GetLock()); }
    root->SetLive(0);
    delete root;
}

// Overwrites m_pRoot without deleting what it pointed to, so the previous scene must already be
// gone. OnOpenDocument sees to that by calling DeleteContents just before.
void CKvaDoc::InstallSceneRoot(std::unique_ptr<CRootNode> root)
{
    {
        std::lock_guard guard(m_rootPointerLock);
        m_pRoot = root.release();
    }
    m_pCurrentNode = m_pRoot;
}

// Locks are taken in a fixed order, the pointer lock and then the root's. The pointer lock ends
// with this call, while the root's lock lives on in the returned object, so a caller that keeps
// the result holds up DeleteSceneRoot. Without a scene the result tests false and holds no lock.
CKvaDoc::CLockedRoot CKvaDoc::LockSceneRoot()
{
    CLockedRoot locked;
    std::lock_guard guard(m_rootPointerLock);
    if (m_pRoot) {
        locked.m_lock = std::unique_lock(m_pRoot->GetLock());
        locked.m_pRoot = m_pRoot;
    }
    return locked;
}

BOOL CKvaDoc::OnNewDocument()
{
    if (!CDocument::OnNewDocument())
        return FALSE;
    CWaitCursor wait;
    std::unique_ptr<CRootNode> root = BuildRoot(true);
    StampSummaryOnCreate(root.get());
    // The ground's children are cloned, because the same ground serves later new scenes too. A
    // child whose Clone gives null is left out.
    if (m_pGround)
        for (const CSceneNode* child : m_pGround->GetChildren())
            if (std::unique_ptr<CSceneNode> copy = child->Clone())
                AddChild(root.get(), std::move(copy));
    PlaceFreeCamera(root.get());
    m_pActiveCamera = FindFreeCamera(root.get(), nullptr);
    InstallSceneRoot(std::move(root));
    // Set live last: a root that is not live records nothing, so building the scene leaves no undo
    // steps behind.
    m_pRoot->SetLive(1);
    return TRUE;
}

// Reads into a detached root first and touches the open scene only after the read has succeeded.
// From DeleteContents on there is no way back, so each step that can fail has to stay above it.
BOOL CKvaDoc::OnOpenDocument(const QString& path)
{
    SetStatusText(IDS_LOADING_SCENE, TRUE);
    // The root gets its music only once it is installed: until then the open scene's music
    // plays on, and a failed read must not stop it.
    std::unique_ptr<CRootNode> root = BuildRoot(false);
    const QByteArray file = QFile::encodeName(path);
    // Reset for each open, or a message counted in an earlier read would suppress the general
    // failure message of this one.
    g_nOpenParseMessages = 0;
    const int result = ReadSceneLocked(root.get(), file.constData(), OpenParseCallback);
    if (result < 0) {
        // The root was never live and has no music: deleting it touches nothing of the open
        // scene.
        root.reset();
        if (g_nOpenParseMessages == 0) {
            QString message;
            AfxFormatString1(message, AFX_IDP_FAILED_TO_OPEN_DOC, path);
            AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
        }
        SetStatusText(AFX_IDS_IDLEMESSAGE, FALSE);
        return FALSE;
    }
    DeleteContents();
    InstallSceneRoot(std::move(root));
    // A read result of 1 marks a compressed file, and a later save then writes the same form. This
    // must follow DeleteContents, which sets the flag back to the setting for new scenes.
    m_bCompress = result == 1;
    PlaceFreeCamera(m_pRoot);
    m_pActiveCamera = FindFreeCamera(m_pRoot, nullptr);
    m_pRoot->SetMidiCallback(PlayRootMidi);
    // The root had no callback while the file was being read, so the music the file named has not
    // started and is started here by hand.
    const auto& midi = m_pRoot->GetMidiFile();
    PlayBackgroundMidi(midi ? midi->c_str() : nullptr);
    m_pRoot->SetLive(1);
    SetStatusText(AFX_IDS_IDLEMESSAGE, FALSE);
    return TRUE;
}

BOOL CKvaDoc::OnSaveDocument(const QString& path)
{
    if (!m_pRoot)
        return FALSE;
    // Object edit mode has to end first, so that the edited object is back in the scene before it
    // is written. A refusal there cancels the save with nothing written.
    if (!EndObjectEdit(TRUE))
        return FALSE;
    SetStatusText(IDS_SAVING_SCENE, TRUE);
    // The hint record is an untyped, non-const pointer, so the views get a UTF-8 copy that lives
    // until this method returns.
    QByteArray target = path.toUtf8();
    UpdateAllViewsEx(nullptr, kHintSaving, target.data());

    const std::time_t start = m_startTime;
    const std::time_t now = GetCurrentTime();
    // The clock restarts before the write, because the time up to now is handed to the summary at
    // once. With edits since 1000 and a save at 1600, 600 seconds are passed; if that write fails
    // and is retried at 1700, only the further 100 are. A start of 0 means no edit is being timed
    // and passes 0.
    m_startTime = now;
    StampSummaryOnSave(m_pRoot, start == 0 ? 0 : static_cast<int64_t>(now - start));

    int result;
    {
        // The lock covers the write alone and is released before ShowSaveError, so other scene
        // reads and writes do not wait on the user's answer.
        std::lock_guard guard(SceneIoLock());
        try {
            result = WriteSceneFile(m_pRoot, QFile::encodeName(path).constData(), m_bCompress ? 4u : 0u);
        } catch (...) {
            // An exception becomes a negative result, so it is reported like other failures and
            // the status text is still put back.
            result = -10;
        }
    }
    if (result < 0) {
        ShowSaveError(result);
    } else {
        const CUndoManager* log = GetCurrentUndoManager();
        // The log's present state becomes the saved point, and the outside mark is dropped with
        // it; a failed save keeps both, so the document stays modified.
        m_nSavedUndoMarker = log ? log->GetState() : 0;
        m_bChangedOutside = FALSE;
        SetModifiedFlag(FALSE);
    }
    UpdateFrameCounts();
    SetStatusText(AFX_IDS_IDLEMESSAGE, FALSE);
    return result == 0;
}

BOOL CKvaDoc::DoSave(const QString& path, BOOL bReplace)
{
    if (!path.isEmpty() && m_strPathName.endsWith(QStringLiteral(".wrl"), Qt::CaseInsensitive))
        return CDocument::DoSave(path, bReplace);
    // Save As: the proposal is the Scenes gallery's shown folder with the title when the
    // gallery shows its list, else the path without its extension; then ".wrl". Whatever the
    // outcome, a FALSE result leaves the path as it was, so a later Save never writes to a name
    // the user did not choose.
    const QString galleryFolder = s_proposeSaveFolder ? s_proposeSaveFolder() : QString();
    QString proposal = m_strPathName;
    if (!galleryFolder.isEmpty()) {
        proposal = GetTitle();
        // A dot in first place is kept, since cutting there would leave an empty name.
        if (const qsizetype dot = proposal.lastIndexOf(QLatin1Char('.')); dot > 0)
            proposal.truncate(dot);
        proposal.prepend(galleryFolder);
    } else {
        const qsizetype slash = proposal.lastIndexOf(QLatin1Char('/'));
        const qsizetype dot = proposal.lastIndexOf(QLatin1Char('.'));
        // Only a dot after the last slash starts an extension: "/v1.2/house" stays whole, while
        // "/v1.2/house.txt" becomes "/v1.2/house".
        if (dot > slash)
            proposal.truncate(dot);
    }
    if (!proposal.isEmpty())
        proposal += m_strDefaultExt;
    const QString previous = m_strPathName;
    // The path argument below is empty, so the proposal reaches the base class through this
    // member.
    m_strPathName = proposal;
    const BOOL saved = CDocument::DoSave(QString(), bReplace);
    if (!saved)
        m_strPathName = previous;
    return saved;
}

BOOL CKvaDoc::SaveModified()
{
    // Leaving object edit mode may change the scene, so it comes before the base class looks at
    // the modified state. A refusal returns FALSE.
    if (!EndObjectEdit(TRUE))
        return FALSE;
    return CDocument::SaveModified();
}

// ---- change hints and the modified state -------------------------------------------------

CGroupNode* CKvaDoc::GetWorkingRoot() const
{
    if (m_pEditedObject)
        return static_cast<CGroupNode*>(m_pEditedObject->GetParent());
    return m_pRoot;
}

// Works in a fixed order: repair the missing active camera and current node, tell the views, then
// note changes that the undo log does not know of, and finally recompute the modified flag, which
// depends on those notes. The extra notices go to the base class directly, so they do not re-enter
// this method.
void CKvaDoc::UpdateAllViewsEx(CView* pSender, LPARAM lHint, void* pHint)
{
    CGroupNode* viewRoot = GetWorkingRoot();
    if (lHint == kHintStructure && viewRoot) {
        // After a structure change the active camera may be gone; the free camera takes over
        // before the views handle the main hint.
        if (!m_pActiveCamera) {
            m_pActiveCamera = FindFreeCamera(viewRoot, nullptr);
            CameraHintRecord record;
            record.nCode = kCameraActivated;
            CDocument::UpdateAllViews(nullptr, kHintCamera, &record);
        }
        if (!m_pCurrentNode) {
            m_pCurrentNode = viewRoot;
            CDocument::UpdateAllViews(nullptr, kHintCurrentNode, nullptr);
        }
    }
    {
        std::unique_ptr<CWaitCursor> wait;
        if (lHint == kHintNewRoot || lHint == kHintStructure)
            wait = std::make_unique<CWaitCursor>();
        CDocument::UpdateAllViews(pSender, lHint, pHint);
        // The views have consumed the changed marks.
        if (lHint == kHintStructure && viewRoot)
            ClearChanged(viewRoot);
    }
    // The frame title is refreshed when the renamed node is the object being edited.
    if (lHint == kHintRename && m_pEditedObject && pHint == m_pEditedObject)
        UpdateFrameCounts();
    if (lHint == kHintCamera && pHint) {
        const auto* record = static_cast<const CameraHintRecord*>(pHint);
        // Merely activating a camera is no change. Other camera codes count as changes made
        // outside the undo log, except a navigation or command move of the free camera. With no
        // camera in the record and no active one, the move still counts as a change.
        if (record->nCode != kCameraActivated) {
            bool outside = true;
            if (record->nCode == kCameraMovedByNavigation || record->nCode == kCameraMovedByCommand) {
                // The camera named decides; without one the move is the active camera's. Moving
                // the free camera does not modify the document.
                const CCameraNode* moved = record->pCamera ? record->pCamera : m_pActiveCamera.Get();
                outside = !(moved && moved->IsFree());
            }
            if (outside)
                m_bChangedOutside = TRUE;
        }
    }
    if (lHint == kHintShapeTool && pHint && s_nNoviceUser) {
        const auto* record = static_cast<const ShapeToolHintRecord*>(pHint);
        // The flag is nonzero while the blink runs, so a second created hint starts no further
        // timer. Without a frame it stays 0, and the next such hint tries again.
        if (record->nCode == kShapeToolCreated && s_nBlinkFlag == 0) {
            if (IDocumentFrame* frame = GetDocumentFrame()) {
                s_nBlinkFlag = 1;
                frame->SetTimer(kBlinkTimerId, kBlinkTimerPeriod);
            }
        } else if (record->nCode == kShapeToolRemoved) {
            s_nBlinkFlag = 0;
        }
    }
    UpdateModifiedFlag();
}

// Compares the log's state with the one noted at the last save. With a marker of 7, state 7 is
// unmodified and state 8 modified; the outside mark makes even state 7 modified, so undoing alone
// does not clear it.
void CKvaDoc::UpdateModifiedFlag()
{
    const CUndoManager* log = GetCurrentUndoManager();
    const uint32_t state = log ? log->GetState() : 0;
    SetModifiedFlag(!(m_nSavedUndoMarker == state && !m_bChangedOutside));
}

void CKvaDoc::SetModifiedFlag(BOOL bModified)
{
    if (!bModified) {
        CDocument::SetModifiedFlag(FALSE);
        UpdateFrameCounts();
        // In object edit mode the flag speaks for the object, so the scene's editing clock is left
        // alone.
        if (!m_pEditedObject)
            m_startTime = 0;
        return;
    }
    // Only the step from unmodified to modified starts the clock; later edits return here, or each
    // would restart the time that OnSaveDocument measures.
    if (IsModified())
        return;
    CDocument::SetModifiedFlag(TRUE);
    UpdateFrameCounts();
    if (!m_pEditedObject)
        m_startTime = GetCurrentTime();
}

BOOL CKvaDoc::IsModified()
{
    return CDocument::IsModified();
}

void CKvaDoc::SetTitle(const QString& title)
{
    // A path's file name shows without its extension.
    m_strTitle = title;
    // Cuts at the last dot only, so "House.old.wrl" becomes "House.old"; a title without a dot is
    // kept whole.
    const qsizetype dot = m_strTitle.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        m_strTitle.truncate(dot);
    UpdateFrameCounts();
}

void CKvaDoc::UpdateFrameCounts()
{
    CDocument::UpdateFrameCounts();
}

void CKvaDoc::SetStatusText(unsigned nID, BOOL bRepaint)
{
    IDocumentFrame* frame = GetDocumentFrame();
    if (!frame)
        return;
    frame->SetMessageText(LoadString(nID));
    // A blocking read or write usually follows, during which no paint events are handled, so the
    // text has to be painted immediately to be seen.
    if (bRepaint)
        if (QWidget* window = AfxGetMainWnd())
            window->repaint();
}

void CKvaDoc::SetGalleryShape(CShapeDescription* shape)
{
    // Setting the shape already held changes no count. Otherwise the new reference is taken first,
    // and the old one is released only after the member has moved on, so m_pGalleryShape does not
    // point at a shape this document has given up.
    if (shape == m_pGalleryShape)
        return;
    if (shape)
        shape->AddRef();
    CShapeDescription* previous = m_pGalleryShape;
    m_pGalleryShape = shape;
    if (previous)
        previous->Release();
}

void CKvaDoc::SetToolShape(CShapeDescription* shape)
{
    if (shape == m_pToolShape)
        return;
    // Follows the same order as SetGalleryShape; null simply drops the reference held.
    if (shape)
        shape->AddRef();
    CShapeDescription* previous = m_pToolShape;
    m_pToolShape = shape;
    if (previous)
        previous->Release();
}

// The editing clock is read through this virtual method, so a derived class can supply another
// time source. Values are whole seconds, and m_startTime uses 0 to mean not running.
std::time_t CKvaDoc::GetCurrentTime() const
{
    return std::time(nullptr);
}
