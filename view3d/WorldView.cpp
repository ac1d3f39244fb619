/*
 * Runs the user-interface half of a 3D view whose frames are drawn by a separate render thread.
 * Events, hints and commands change the camera, size, colour, motion bits and redraw bits under
 * the view lock, then in most cases set the wake event so the render thread takes the change up.
 * Finished frames come back as an image that paintEvent draws under a second lock. Held keys and
 * mouse drags become motion bits and offsets, which polling messages refresh while the motion
 * runs. Creation sets the document and the kit before the thread starts, and teardown ends drags,
 * timer and listener before stopping it.
 */
#include "view3d/WorldView.h"
#include "doc/OptionsSheetHook.h"

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/Bounds.h"
#include "model/PositNode.h"
#include "model/ShapeDescription.h"
#include "model/TextureLoader.h"
#include "platform/Messages.h"
#include "platform/Profile.h"
#include "platform/WaitCursor.h"
#include "platform/WinApp.h"
#include "platform/ResourceImage.h"
#include "platform/base/NumberText.h"
#include "res/resource.h"
#include "renderhost/RenderKitList.h"
#include "platform/TabStrip.h"
#include "view3d/WorldViewCommandTable.h"

#include <QtCore/QTimer>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QToolTip>

#include <cmath>

namespace {

constexpr const char* kSection = "3D View";
constexpr double kDefaultPpm = 256.0;
// Read as 0x00BBGGRR this is blue 255, green 255 and red 128, a pale cyan.
constexpr COLORREF kDefaultBackground = 0xFFFF80;
constexpr int kTimerPeriodMs = 50;
// Offsets below this many pixels on an axis count as none.
constexpr int kDeadZone = 4;

// A resolution as stored: empty keeps the value held; not a number, not finite or at most 0
// gives the default.
double ReadPpm(const CProfile& profile, const char* entry, double held)
{
    const QByteArray text = profile.GetProfileString(kSection, entry).toLatin1();
    if (text.isEmpty())
        return held;
    double parsed = 0.0;
    // A result of 0 means the text did not parse. Putting 0 into parsed sends that case through
    // the same test as zero and negative values, so "abc" and "-3" both end as 256 while "300"
    // gives 300.
    if (ParseDouble(std::string_view(text.constData(), static_cast<size_t>(text.size())), parsed) == 0)
        parsed = 0.0;
    return std::isfinite(parsed) && parsed > 0.0 ? parsed : kDefaultPpm;
}

// Resource ids of the drag cursors in index order.
constexpr int kDragCursorIds[20] = {300, 305, 303, 304, 301, 302, 306, 307, 308, 309,
                                    312, 313, 310, 311, 316, 315, 317, 318, 319, 320};

// The limit itself counts as movement and is not subtracted: 3 gives 0, 4 gives 4 and -4 gives -4.
// The drag code relies on this to tell a click from a drag.
int Offset(int delta)
{
    return std::abs(delta) < kDeadZone ? 0 : delta;
}

} // namespace

UINT CWorldView::RenderProgressMessage()
{
    // The static local registers the name on the first call only, so later callers, on whichever
    // thread, get the same number that event() compares with.
    static const UINT message = RegisterPrivateMessage("WM_RENDER_PROGRESS");
    return message;
}

UINT CWorldView::RenderPollMessage()
{
    static const UINT message = RegisterPrivateMessage("WM_RENDER_POLL");
    return message;
}

UINT CWorldView::TextureLoadedMessage()
{
    static const UINT message = RegisterPrivateMessage("KVA_TextureLoaded");
    return message;
}

double CWorldView::s_dPictureXppm = kDefaultPpm;
double CWorldView::s_dPictureYppm = kDefaultPpm;
COLORREF CWorldView::s_crBackground = kDefaultBackground;
std::atomic<int> CWorldView::s_nCollider{0};
int CWorldView::s_nLastDragCursor = -1;

QCursor LoadDragCursor(int id)
{
    const QPixmap image(QStringLiteral(":/res/images/cursor%1.xpm").arg(id));
    if (image.isNull())
        return QCursor(Qt::SizeAllCursor);
    // The hot spot is the middle of the image, so a 32 by 32 picture points at (16, 16). The
    // standard size-all cursor stands in when the resource can't be loaded, which keeps the index
    // positions in m_hDragCursors filled.
    return QCursor(image, image.width() / 2, image.height() / 2);
}

BEGIN_COMMAND_TABLE(CWorldView, CCmdTarget)
    ON_CONTROL(TSN_SELCHANGE, IDC_CAMERA_TABS, OnCameraTabSelect)
    ON_CONTROL(TSN_DBLCLK, IDC_CAMERA_TABS, OnCameraRename)
    ON_COMMAND(ID_CAMERA_ALIGN_HORIZONTAL, OnCameraAlignHorizontal)
    ON_COMMAND(ID_CAMERA_ALIGN_VERTICAL, OnCameraAlignVertical)
    ON_COMMAND(ID_CAMERA_GO_TO_OBJECT, OnCameraGoToObject)
    ON_UPDATE_COMMAND_UI(ID_CAMERA_GO_TO_OBJECT, OnUpdateCameraGoToObject)
    ON_COMMAND(ID_WORLD_FULL_SCREEN, OnFullScreen)
    WORLD_VIEW_COMMAND_ENTRIES
END_COMMAND_TABLE()

CWorldView::CWorldView()
    : m_hWakeEvent(CEvent::ResetMode::kAuto, false),
      m_hCursorArrow(Qt::ArrowCursor),
      m_hCursorMovePicture(LoadCursorResource(IDC_WORLD_MOVE_PICTURE, Qt::SizeAllCursor)),
      m_hCursorResizePicture(LoadCursorResource(IDC_WORLD_RESIZE_PICTURE, Qt::SizeBDiagCursor)),
      m_hCursorSpread(LoadCursorResource(IDC_WORLD_SPREAD, Qt::CrossCursor)),
      m_hCursorSpreadNone(LoadCursorResource(IDC_WORLD_SPREAD_NONE, Qt::ForbiddenCursor)),
      m_hCursorFill(LoadCursorResource(IDC_WORLD_FILL, Qt::PointingHandCursor)),
      m_hCursorFillNone(LoadCursorResource(IDC_WORLD_FILL_NONE, Qt::ForbiddenCursor))
{
    setFocusPolicy(Qt::StrongFocus);
    // The cursor follows what lies under the mouse.
    setMouseTracking(true);
    // Both copies of the render state start from the program-wide colour, so comparing them finds
    // no background difference at first.
    m_settings.background = s_crBackground;
    m_render.background = s_crBackground;
    m_hDragCursors.reserve(20);
    for (int id : kDragCursorIds)
        m_hDragCursors.push_back(LoadDragCursor(id));
    // The test reads two atomics and takes no lock, so it can be asked in the middle of a frame.
    // It answers true when the thread is to quit or when m_nFrameRedraw has dropped to 0.
    m_renderer.SetAbandonTest([this] { return m_bQuit.load() || m_nFrameRedraw.load() == 0; });
}

CWorldView::~CWorldView()
{
    // The thread must end before the members it reads go away, and before the shape reference
    // below is given back. After a normal OnDestroy, m_bListening is already false and the
    // listener is not removed twice.
    StopRenderThread();
    if (m_bListening)
        if (auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache()))
            loader->RemoveListener(m_posListener);
    if (m_settings.pShape != nullptr)
        m_settings.pShape->Release();
    m_settings.pShape = nullptr;
}

CKvaDoc* CWorldView::GetDocument() const
{
    // Gives null both when no document is attached and when it is of another class, so callers
    // test the result.
    return dynamic_cast<CKvaDoc*>(CView::GetDocument());
}

int CWorldView::OnCreate(CTabStrip* pCameraTabs)
{
    m_pCameraTabs = pCameraTabs;
    if (m_pCameraTabs != nullptr)
        m_pCameraTabs->SetOwner(this);
    // The document pointer and the kit are set before StartRenderThread because the thread reads
    // them. If the start fails, m_bCreated stays false and the listener stays registered until
    // OnDestroy or the destructor removes it.
    m_pDoc = GetDocument();
    if (auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache())) {
        m_posListener = loader->AddListener(*this);
        m_bListening = true;
    }
    SetRenderKit(GetRenderKitList().GetCurrentKit());
    if (!StartRenderThread())
        return -1;
    m_pTimer = new QTimer(this);
    m_pTimer->setInterval(kTimerPeriodMs);
    connect(m_pTimer, &QTimer::timeout, this, [this] {
        // Tested before locking, so a scene with nothing animated costs neither a lock nor a
        // redraw 20 times a second.
        if (m_animatedPictures.empty() && m_movingTextures.empty())
            return;
        std::lock_guard lock(m_lock);
        StepAnimatedPictures();
        StepMovingTextures();
        // Both lists advance under one hold of the lock, and the redraw bit is set before the
        // wake, so the render thread finds the steps and the request together.
        m_nRedraw |= 0x02;
        Wake();
    });
    m_pTimer->start();
    m_bCreated = true;
    return 0;
}

void CWorldView::OnDestroy()
{
    // Drags end first, while the document, timer and render thread still exist. A picture move is
    // cancelled, whereas spreading keeps the faces it has already changed.
    if (m_nToolDrag == 3)
        EndSpreading();
    else if (m_nToolDrag != 0)
        EndPictureDrag(FALSE);
    OnCancelDrag(nullptr);
    EndNavigationDrag();
    if (m_pTimer != nullptr) {
        m_pTimer->stop();
        delete m_pTimer;
        m_pTimer = nullptr;
    }
    if (m_bListening) {
        if (auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache()))
            loader->RemoveListener(m_posListener);
        m_bListening = false;
    }
    StopRenderThread();
    // The view's colour becomes the default for later views only if creation succeeded. Clearing
    // m_bCreated afterwards keeps a second call from writing it again.
    if (m_bCreated) {
        std::lock_guard lock(m_lock);
        s_crBackground = m_settings.background;
    }
    m_bCreated = false;
    if (m_pCameraTabs != nullptr)
        m_pCameraTabs->SetOwner(nullptr);
    m_pCameraTabs = nullptr;
}

void CWorldView::OnDocumentClosing()
{
    // The render thread reads the document: it ends before the document goes.
    StopRenderThread();
}

void CWorldView::OnInitialUpdate()
{
    // The first fill is the same full rebuild that a new root triggers, so both go through one
    // path.
    OnUpdate(nullptr, kHintNewRoot, nullptr);
}

BOOL CWorldView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The installed handler is asked first. When it takes the command, neither this view's command
    // table nor the base class sees it.
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- Settings --------------------------------------------------------------------------------

void CWorldView::LoadSettingsFrom(const CProfile& profile)
{
    // A missing resolution keeps the value in force, because the current value is passed as the
    // fallback. A missing colour or collider entry instead goes back to its fixed default.
    s_dPictureXppm = ReadPpm(profile, "PictureXppm", s_dPictureXppm);
    s_dPictureYppm = ReadPpm(profile, "PictureYppm", s_dPictureYppm);
    s_crBackground = static_cast<COLORREF>(profile.GetProfileInt(kSection, "Background Color", int(kDefaultBackground)));
    s_nCollider = profile.GetProfileInt(kSection, "Collider", 0);
}

void CWorldView::SaveSettingsTo(CProfile& profile)
{
    // Resolutions are stored as text, the form ReadPpm parses. The colour written is the
    // program-wide one, so a change made in a view reaches the profile only after OnDestroy has
    // copied it there.
    profile.WriteProfileString(kSection, "PictureXppm", QString::fromStdString(FormatG(s_dPictureXppm, 7)));
    profile.WriteProfileString(kSection, "PictureYppm", QString::fromStdString(FormatG(s_dPictureYppm, 7)));
    profile.WriteProfileInt(kSection, "Background Color", static_cast<int>(s_crBackground));
    profile.WriteProfileInt(kSection, "Collider", s_nCollider.load());
}

void CWorldView::LoadSettings()
{
    CWinApp* app = AfxGetApp();
    // Without an application object or an open profile the settings in memory stay as they are.
    if (CProfile* profile = app != nullptr ? app->GetOpenProfile() : nullptr)
        LoadSettingsFrom(*profile);
}

void CWorldView::SaveSettings()
{
    CWinApp* app = AfxGetApp();
    if (CProfile* profile = app != nullptr ? app->GetOpenProfile() : nullptr)
        SaveSettingsTo(*profile);
}

COLORREF CWorldView::GetBackgroundColor()
{
    std::lock_guard lock(m_lock);
    return m_settings.background;
}

void CWorldView::SetBackgroundColor(COLORREF color)
{
    {
        // The lock is released before the wake, so the render thread does not wake only to wait
        // for it. The repaint is needed as well, since paintEvent fills the area outside the frame
        // with this colour.
        std::lock_guard lock(m_lock);
        m_settings.background = color;
    }
    Wake();
    update();
}

RenderState CWorldView::GetSettings()
{
    std::lock_guard lock(m_lock);
    // Returns a copy of the struct. Its pShape is the bare pointer without a reference of its own,
    // so it is valid only as long as the view keeps the shape.
    return m_settings;
}

uint32_t CWorldView::GetMotion()
{
    std::lock_guard lock(m_lock);
    return m_nMotion;
}

// ---- Hints -----------------------------------------------------------------------------------

void CWorldView::OnUpdate(CView* pSender, LPARAM lHint, void* pHint)
{
    (void)pSender;
    uint32_t redraw = 0;
    {
        // The lock is held across the whole hint so the render thread can't see a half-updated
        // scene. It is recursive, which the nested OnUpdate below needs, as do helpers that lock
        // again.
        std::lock_guard lock(m_lock);
        switch (lHint) {
        case kHintNewRoot: {
            CWaitCursor wait;
            // The old entries belong to the former scene, so they go before the list is filled
            // from the new one.
            m_animatedPictures.clear();
            SyncAnimatedPictures();
            SyncMovingTextures(TRUE);
            UpdateRenderMeshes();
            SyncShapeTool(nullptr);
            if (m_pCameraTabs != nullptr) {
                // The flag marks the tab changes as the view's own while the strip is emptied, so
                // its notifications can be told from a user's choice.
                m_bSyncingTabs = TRUE;
                m_pCameraTabs->DeleteAllItems();
                m_bSyncingTabs = FALSE;
            }
            SyncCameras(nullptr);
            // Calls itself for the current-node hint to measure the selection box once the new
            // scene has been taken over.
            OnUpdate(this, kHintCurrentNode, nullptr);
            if (CKvaDoc* doc = GetDocument(); doc != nullptr && doc->GetEditedObject() != nullptr)
                GoToObject(doc->GetEditedObject());
            redraw = 0x02;
            break;
        }
        case kHintStructure:
            SyncAnimatedPictures();
            SyncMovingTextures(FALSE);
            UpdateRenderMeshes();
            SyncCameras(nullptr);
            if (m_settings.pSelected != nullptr)
                ComputeSelectionBox();
            UpdateCursor();
            redraw = 0x02;
            break;
        case kHintPlacement: {
            CameraHintRecord record;
            // The code tells SyncCameras that a camera was moved, which lets it treat this
            // differently from the null record that the structure hints pass.
            record.nCode = kCameraMovedByNavigation;
            SyncCameras(&record);
            redraw = 0x02;
            break;
        }
        case kHintFaceAppearance:
            UpdateFaceAppearance(static_cast<const FaceRef*>(pHint));
            redraw = 0x02;
            break;
        case kHintCurrentNode:
            ComputeSelectionBox();
            break;
        case kHintShapeTool:
            SyncShapeTool(static_cast<const ShapeToolHintRecord*>(pHint));
            break;
        case kHintCamera:
            SyncCameras(static_cast<const CameraHintRecord*>(pHint));
            break;
        case kHintPicture:
            OnPictureChanged(static_cast<const PictureHintRecord*>(pHint));
            redraw = 0x02;
            break;
        case kHintRenderEngine:
            OnRenderKitChanged();
            break;
        case kHintGoToObject:
            // The type is checked before flying there, so a null hint or a node that is not a
            // Posit is ignored.
            if (auto* node = static_cast<CSceneNode*>(pHint); node != nullptr && node->GetType() == kNodePosit)
                GoToObject(node);
            break;
        default:
            break;
        }
        // Bits are added, not assigned, so a request the render thread has not yet taken is kept.
        // The wake that follows is sent for hints without a redraw bit too, because they may have
        // changed m_settings.
        m_nRedraw |= redraw;
    }
    Wake();
}

// ---- Window events ---------------------------------------------------------------------------

bool CWorldView::event(QEvent* e)
{
    // Private messages arrive as Qt events whose type is the registered number. Those numbers are
    // known only at run time, hence comparisons and not switch cases.
    const UINT type = static_cast<UINT>(e->type());
    if (type == RenderProgressMessage()) {
        OnNavigationProgress();
        return true;
    }
    if (type == RenderPollMessage()) {
        OnPollInput();
        return true;
    }
    if (type == TextureLoadedMessage()) {
        {
            std::lock_guard lock(m_lock);
            m_nRedraw |= 0x02;
        }
        Wake();
        return true;
    }
    if (e->type() == QEvent::ToolTip) {
        ShowToolTip(static_cast<QHelpEvent*>(e)->globalPos());
        return true;
    }
    if (e->type() == QEvent::ShortcutOverride && (m_bDragArmed || m_nToolDrag != 0)) {
        // While the navigation drag runs, keys reach the view and no shortcut runs.
        e->accept();
        return true;
    }
    return CView::event(e);
}

void CWorldView::OnTextureLoaded(uintptr_t, uintptr_t)
{
    // Posting moves the work to the user-interface thread, where event() takes the view lock.
    // Taking it here would nest it inside the loader's list lock.
    PostMessage(this, TextureLoadedMessage());
}

QImage CWorldView::GetFrontImage() const
{
    std::lock_guard lock(m_frameLock);
    // An explicit deep copy: an ordinary QImage copy would share pixel memory with the front
    // image.
    return m_frontImage.copy();
}

void CWorldView::paintEvent(QPaintEvent*)
{
    // Cleared before drawing, so a request made during the paint is not wiped out by it.
    m_bPaintPending = false;
    QPainter painter(this);
    COLORREF background;
    {
        // The colour is copied out and the view lock released before the frame lock is taken, so
        // the two are never nested here.
        std::lock_guard lock(m_lock);
        background = m_settings.background;
    }
    const QColor fill(GetRValue(background), GetGValue(background), GetBValue(background));
    std::lock_guard lock(m_frameLock);
    // Before the first frame the window shows its own background.
    if (m_frontImage.isNull())
        return;
    const int w = m_frontImage.width();
    const int h = m_frontImage.height();
    // The frame may lag behind a resize. With a 640 by 480 frame in an 800 by 600 window, the
    // right strip is 160 by 600 and the bottom strip 640 by 120, so they meet without overlapping.
    painter.drawImage(0, 0, m_frontImage);
    if (w < width())
        painter.fillRect(w, 0, width() - w, height(), fill);
    if (h < height())
        painter.fillRect(0, h, w, height() - h, fill);
}

void CWorldView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    OnSize(width(), height());
}

void CWorldView::OnSize(int cx, int cy)
{
    // A collapsed window keeps the last usable size in m_settings.
    if (cx <= 0 || cy <= 0)
        return;
    {
        std::lock_guard lock(m_lock);
        m_settings.width = cx;
        m_settings.height = cy;
    }
    Wake();
}

void CWorldView::showEvent(QShowEvent* event)
{
    CView::showEvent(event);
    m_bVisible = true;
    {
        std::lock_guard lock(m_lock);
        // The visible flag is set before the redraw request and the wake, so the render thread
        // already finds the view visible when it runs.
        m_nRedraw |= 0x01;
    }
    Wake();
}

void CWorldView::hideEvent(QHideEvent* event)
{
    m_bVisible = false;
    CView::hideEvent(event);
}

bool CWorldView::focusNextPrevChild(bool)
{
    // Tab and the arrows are the view's keys, docked or floating.
    return false;
}

// ---- Keys ------------------------------------------------------------------------------------

uint32_t CWorldView::HeldKeyBits() const
{
    uint32_t bits = 0;
    // Bits are combined with OR, so two held keys with the same meaning keep the motion going
    // until both are up.
    for (const auto& [key, keypad] : m_heldKeys)
        bits |= MotionBitOfKey(key, keypad ? Qt::KeypadModifier : 0);
    return bits;
}

void CWorldView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (event->isAutoRepeat()) {
        // Repeats of a motion key are swallowed because the key is already in m_heldKeys. Repeats
        // of other keys go on to the base class.
        if (MotionBitOfKey(key, event->modifiers()) != 0)
            return;
        CView::keyPressEvent(event);
        return;
    }
    // Tested before the motion keys, so with Ctrl these two change the camera tab and do not move
    // the camera.
    if ((event->modifiers() & Qt::ControlModifier) && (key == Qt::Key_PageUp || key == Qt::Key_PageDown)) {
        SelectTabRelative(key == Qt::Key_PageUp ? -1 : 1);
        return;
    }
    if (m_nToolDrag != 0) {
        // Escape cancels a picture drag; spreading keeps what it did and ends.
        if (key == Qt::Key_Escape) {
            if (m_nToolDrag == 3)
                EndSpreading();
            else
                EndPictureDrag(FALSE);
        }
        return;
    }
    if (key == Qt::Key_Escape && m_bDragArmed) {
        EndNavigationDrag();
        return;
    }
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    const uint32_t bit = MotionBitOfKey(key, event->modifiers());
    if (bit == 0) {
        CView::keyPressEvent(event);
        return;
    }
    // The key is stored in its unshifted form with its keypad flag. If Shift changes between press
    // and release, the release still finds the same entry.
    m_heldKeys.insert({UnshiftedKey(key), keypad});
    {
        std::lock_guard lock(m_lock);
        const uint32_t before = m_nMotion & kMotionKeysMask;
        m_nMotion |= bit;
        // Only the change from no motion key to the first one resets the motion record and starts
        // the clock. This stops a timed motion under way and keeps the first step from covering
        // idle time. Further keys join without a reset.
        if (before == 0 && (m_nMotion & kMotionKeysMask) != 0) {
            m_motion.Clear();
            m_nMotion &= ~uint32_t(kMotionTimed);
            m_nLastStepTick = NavigationNow();
            m_bStepClockRunning = true;
        }
    }
    Wake();
}

void CWorldView::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    const uint32_t bit = MotionBitOfKey(key, event->modifiers());
    if (event->isAutoRepeat() || bit == 0) {
        if (bit == 0)
            CView::keyReleaseEvent(event);
        return;
    }
    const bool keypad = (event->modifiers() & Qt::KeypadModifier) != 0;
    m_heldKeys.erase({UnshiftedKey(key), keypad});
    std::lock_guard lock(m_lock);
    const uint32_t before = m_nMotion & kMotionKeysMask;
    m_nMotion &= ~bit;
    // When the last motion key goes up the camera is stored by force. The clock runs on if a mouse
    // drag still needs it.
    if (before != 0 && (m_nMotion & kMotionKeysMask) == 0) {
        if (!(m_nMotion & kMotionDrag))
            m_bStepClockRunning = false;
        StoreCamera(TRUE);
    }
}

void CWorldView::focusOutEvent(QFocusEvent* event)
{
    OnKillFocus();
    CView::focusOutEvent(event);
}

void CWorldView::OnKillFocus()
{
    // Losing the focus ends a tool drag: a picture drag is cancelled, spreading keeps its work.
    if (m_nToolDrag == 3)
        EndSpreading();
    else if (m_nToolDrag != 0)
        EndPictureDrag(FALSE);
    // Ends the drag before the motion bits are zeroed, and stores the camera itself if the drag
    // had started. The store below is for motion by keys.
    EndNavigationDrag();
    // Releases that happen while another window has the focus don't arrive here, so the keys are
    // forgotten now.
    m_heldKeys.clear();
    std::lock_guard lock(m_lock);
    const bool keysHeld = (m_nMotion & kMotionKeysMask) != 0;
    m_nMotion = 0;
    m_bStepClockRunning = false;
    if (keysHeld)
        StoreCamera(TRUE);
}

void CWorldView::OnPollInput()
{
    // Cleared on entry so that another poll can be posted while this one is handled.
    m_bPollPending = false;
    std::lock_guard lock(m_lock);
    if (m_nMotion & kMotionKeysMask) {
        if (hasFocus()) {
            const uint32_t held = HeldKeyBits();
            // Asks the system for the modifiers as they are now, since the stored key events may
            // not show a Shift or Ctrl pressed elsewhere.
            const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers();
            m_nMotion = (m_nMotion & ~kMotionKeysMask) | (held & kMotionKeysMask);
            if ((held & kMotionShift) || (modifiers & Qt::ShiftModifier))
                m_nMotion |= kMotionShift;
            if ((held & kMotionCtrl) || (modifiers & Qt::ControlModifier))
                m_nMotion |= kMotionCtrl;
        } else {
            // Without the focus, key motion can't be trusted to end by a release, so the whole
            // motion word is dropped, drag bit included.
            m_nMotion = 0;
        }
    }
    if (m_nMotion & kMotionDrag) {
        if (m_bDragStarted) {
            // With motion keys held, the modifiers were settled above, where Shift and Ctrl may
            // both be set. For a drag alone at most one is set, and Shift wins.
            if (!(m_nMotion & kMotionKeysMask)) {
                const uint32_t held = HeldKeyBits();
                const Qt::KeyboardModifiers modifiers = QGuiApplication::queryKeyboardModifiers() | m_dragModifiers;
                m_nMotion &= ~uint32_t(kMotionShift | kMotionCtrl);
                if ((held & kMotionShift) || (modifiers & Qt::ShiftModifier))
                    m_nMotion |= kMotionShift;
                else if ((held & kMotionCtrl) || (modifiers & Qt::ControlModifier))
                    m_nMotion |= kMotionCtrl;
            }
            // The offset is measured from the press point, not from the last move, so holding the
            // mouse still away from it keeps the camera moving. A press at (100, 100) with the
            // mouse at (103, 140) gives 0 and 40.
            m_nDragDx = Offset(m_ptDragLast.x() - m_ptDragPress.x());
            m_nDragDy = Offset(m_ptDragLast.y() - m_ptDragPress.y());
        } else {
            m_nMotion &= ~uint32_t(kMotionDrag);
        }
        UpdateDragCursor();
    }
}

// ---- The navigation drag ---------------------------------------------------------------------

void CWorldView::mousePressEvent(QMouseEvent* event)
{
    if (m_nToolDrag != 0) {
        // A right press cancels a picture drag; spreading swallows every other press.
        if (event->button() == Qt::RightButton && m_nToolDrag != 3)
            EndPictureDrag(FALSE);
        return;
    }
    if (event->button() == Qt::LeftButton && !m_bDragArmed && m_nTool != 0) {
        setFocus(Qt::MouseFocusReason);
        const QPoint p = event->position().toPoint();
        if (m_nTool == 1) {
            BeginSpreading(p);
        } else if (PickAt(p.x(), p.y(), FALSE)) {
            if (CFacesetNode* faceset = m_picker.GetHitNode()) {
                // The pick result is copied before the face is filled. The record lives on the
                // stack, so it is valid only during the UpdateAllViewsEx call.
                FaceRef record{faceset, m_picker.GetHitFace()};
                FillFace(GetPickedFace());
                if (CKvaDoc* doc = GetDocument())
                    doc->UpdateAllViewsEx(nullptr, kHintFaceAppearance, &record);
            }
        }
        return;
    }
    if (event->button() == Qt::LeftButton && !m_bDragArmed) {
        // Over an unpinned picture the press moves it, or resizes it by its corner.
        const QPoint p = event->position().toPoint();
        if (PickAt(p.x(), p.y(), TRUE))
            if (CPictureNode* picture = GetPickedPicture(); picture != nullptr && picture->GetPinned() == 0) {
                setFocus(Qt::MouseFocusReason);
                // If the picture drag can't begin, control falls through and the press becomes an
                // ordinary navigation drag or click.
                if (HitResizeHandle(p.x(), p.y()) ? BeginResizePicture(picture) : BeginMovePicture(picture, p))
                    return;
            }
    }
    if (event->button() == Qt::RightButton && m_bDragArmed) {
        // This stops the drag but does not take the camera back: EndNavigationDrag stores where it
        // has got to.
        EndNavigationDrag();
        return;
    }
    if (event->button() != Qt::LeftButton || m_nTool != 0 || m_bDragArmed) {
        CView::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The press picks what a click selects (pictures included; their drags select until they
    // are built).
    const QPoint p = event->position().toPoint();
    PickAt(p.x(), p.y(), TRUE);
    // Armed means the button is down, started means the mouse has left the dead zone. Until then
    // the press can still turn into a click.
    m_bDragArmed = true;
    m_bDragStarted = false;
    m_ptDragPress = event->position().toPoint();
    m_ptDragLast = m_ptDragPress;
    m_ptDragOrigin = event->globalPosition().toPoint();
    m_dragModifiers = event->modifiers();
    // The grabs keep moves and the release coming when the mouse leaves the window, and bring
    // Escape here. EndNavigationDrag gives them back.
    grabMouse();
    grabKeyboard();
}

void CWorldView::mouseMoveEvent(QMouseEvent* event)
{
    if (m_nToolDrag != 0) {
        const QPoint p = event->position().toPoint();
        if (m_nToolDrag == 1)
            TrackPictureMove(p);
        else if (m_nToolDrag == 2)
            TrackPictureResize(p, event->modifiers());
        else
            TrackSpreading(p);
        return;
    }
    if (!m_bDragArmed) {
        CView::mouseMoveEvent(event);
        UpdateCursor();
        m_ptLastMouse = event->position().toPoint();
        SetStatusText();
        return;
    }
    m_ptDragLast = event->position().toPoint();
    m_dragModifiers = event->modifiers();
    const int dx = Offset(m_ptDragLast.x() - m_ptDragPress.x());
    const int dy = Offset(m_ptDragLast.y() - m_ptDragPress.y());
    {
        // The offsets and modifier bits change together under the lock, so the render thread never
        // pairs a new offset with an old modifier.
        std::lock_guard lock(m_lock);
        m_nDragDx = dx;
        m_nDragDy = dy;
        m_nMotion &= ~uint32_t(kMotionShift | kMotionCtrl);
        if (event->modifiers() & Qt::ShiftModifier)
            m_nMotion |= kMotionShift;
        else if (event->modifiers() & Qt::ControlModifier)
            m_nMotion |= kMotionCtrl;
        // One axis at 4 pixels is enough: (3, 3) is still a click, (4, 0) starts the drag. Moving
        // back near the press point then gives offset 0 but does not make it a click again.
        if (!m_bDragStarted && (dx != 0 || dy != 0))
            BeginNavigationDrag();
    }
    Wake();
    UpdateDragCursor();
}

void CWorldView::BeginNavigationDrag()
{
    // With the view lock held.
    m_bDragStarted = true;
    m_motion.Clear();
    m_nMotion &= ~uint32_t(kMotionTimed | kMotionOrbit);
    if (CKvaDoc* doc = GetDocument(); doc != nullptr && doc->GetEditedObject() != nullptr) {
        CPositNode* object = doc->GetEditedObject();
        CVector3 mn, mx;
        // A box whose maximum lies below its minimum is empty and gives no orbit point, so the
        // drag runs without the orbit bit. Otherwise the centre, (2, 1, 3) for corners (0, 0, 0)
        // and (4, 2, 6), is carried through the object's transform.
        if (GetBounds(object, mn, mx, nullptr) && mx.x >= mn.x && mx.y >= mn.y && mx.z >= mn.z) {
            OrbitPoint() = TransformPoint((mn + mx) * 0.5, object->GetTransform());
            m_nMotion |= kMotionOrbit;
        }
    }
    m_nMotion |= kMotionDrag;
    // With keys held the clock is already running, and resetting it would lose the time since the
    // last step.
    if (!(m_nMotion & kMotionKeysMask)) {
        m_nLastStepTick = NavigationNow();
        m_bStepClockRunning = true;
    }
}

void CWorldView::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_nToolDrag != 0) {
        if (event->button() == Qt::LeftButton) {
            if (m_nToolDrag == 3)
                EndSpreading();
            else
                EndPictureDrag(TRUE);
        }
        return;
    }
    if (event->button() == Qt::LeftButton && m_bDragArmed) {
        // A press and release without movement is a click: it selects what the press picked.
        const bool click = !m_bDragStarted;
        EndNavigationDrag();
        if (click)
            SelectPicked();
        return;
    }
    CView::mouseReleaseEvent(event);
}

void CWorldView::EndNavigationDrag()
{
    // Release, Escape, a right press, focus loss and teardown all end up here, so repeated calls
    // have to do nothing.
    if (!m_bDragArmed)
        return;
    m_bDragArmed = false;
    const bool started = m_bDragStarted;
    m_bDragStarted = false;
    {
        std::lock_guard lock(m_lock);
        m_nMotion &= ~uint32_t(kMotionDrag | kMotionOrbit);
        m_nDragDx = m_nDragDy = 0;
        if (started && !(m_nMotion & kMotionKeysMask))
            m_bStepClockRunning = false;
    }
    // Checked first because another widget may have taken the grab in the meantime.
    if (QWidget::mouseGrabber() == this)
        releaseMouse();
    if (QWidget::keyboardGrabber() == this)
        releaseKeyboard();
    // A press without movement has not moved the camera, so only a started drag stores it.
    if (started) {
        UpdateDragCursor();
        std::lock_guard lock(m_lock);
        StoreCamera(TRUE);
    }
    UpdateCursor();
}

void CWorldView::UpdateDragCursor()
{
    int index;
    {
        std::lock_guard lock(m_lock);
        index = DragCursorIndex(m_nMotion, m_nDragDx, m_nDragDy);
    }
    // The last index is shared by the whole program, and an unchanged one skips setCursor. An
    // index below 0 stands for the arrow and must not reach the array.
    if (index == s_nLastDragCursor)
        return;
    s_nLastDragCursor = index;
    setCursor(index < 0 ? m_hCursorArrow : m_hDragCursors[size_t(index)]);
}

// ---- Progress and the camera commands --------------------------------------------------------

void CWorldView::OnNavigationProgress()
{
    std::lock_guard lock(m_lock);
    // A message can still arrive after the motion was cleared, and then there is nothing to store.
    if (m_motion.flags == 0)
        return;
    // A timed motion counts as done once less than 0.0001 remains. The last store is forced,
    // earlier ones are not, and the record is cleared only afterwards.
    const bool finished = (m_motion.flags & MotionRecord::kTimed) && m_motion.remaining < 0.0001;
    StoreCamera(finished ? TRUE : FALSE);
    if (finished)
        m_motion.Clear();
}

void CWorldView::OnCameraAlignHorizontal()
{
    {
        // The camera is turned and stored under one hold of the lock, so no other thread sees or
        // changes the frame in between. The wake follows after the release.
        std::lock_guard lock(m_lock);
        AlignFrameHorizontal(m_settings.camera);
        StoreCamera(TRUE);
    }
    Wake();
}

void CWorldView::OnCameraAlignVertical()
{
    {
        std::lock_guard lock(m_lock);
        AlignFrameVertical(m_settings.camera);
        StoreCamera(TRUE);
    }
    Wake();
}
