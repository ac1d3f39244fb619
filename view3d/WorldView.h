#pragma once

#include "model/Geometry.h"
#include "model/PositNode.h"
#include "model/RayPicker.h"
#include "model/TextureListener.h"
#include "platform/HandlerSlot.h"
#include "platform/View.h"
#include "platform/WinTypes.h"
#include "platform/base/Event.h"
#include "platform/DragImage.h"
#include "view3d/Navigation.h"
#include "view3d/SceneRenderer.h"

#include <QtCore/QPoint>
#include <QtGui/QCursor>
#include <QtGui/QImage>

#include <atomic>
#include <functional>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

class CCameraNode;
class CFacesetNode;
class CKvaDoc;
class CPictureNode;
class CProfile;
class CRenderContext;
class CRenderFrames;
class CRenderKit;
class CShapeDescription;
class CTabStrip;
class CGroupNode;
class QMenu;
class CCmdUI;
class CContour;
class CFace;
class QTimer;
struct CameraHintRecord;
struct FaceRef;
struct PictureHintRecord;
struct ShapeToolHintRecord;
struct TextureMapping;

// What the view renders: the user-interface thread's copy (m_settings) and the render thread's
// (m_render). The render thread compares the two and sends the renderer only what differs.
struct RenderState {
    CRenderKit* pKit = nullptr;
    CFrame camera = kIdentityFrame;  // X right, Y up, looking along -Z
    double fov = 0.75;               // height of the visible field at unit distance
    int width = 0;
    int height = 0;
    COLORREF background = 0;
    const CSceneNode* pSelected = nullptr;
    CVector3 selMin = kZeroVector;
    CVector3 selMax = kZeroVector;
    CShapeDescription* pShape = nullptr;  // one counted reference, or null
    CFrame toolFrame = kIdentityFrame;

    bool operator==(const RenderState&) const = default;
};

// A movie shown on a picture: the frame shown at the next step, the ping-pong direction and the
// frames object made by the kit of the picture's mesh (owned).
struct AnimatedPicture {
    CWatchedNodePtr<CPictureNode> pPicture;
    int32_t nFrame = 0;
    int32_t bReverse = 0;
    CRenderFrames* pFrames = nullptr;

    AnimatedPicture() = default;
    explicit AnimatedPicture(CPictureNode* picture) { pPicture = picture; }
    ~AnimatedPicture();
    AnimatedPicture(const AnimatedPicture&) = delete;
    AnimatedPicture& operator=(const AnimatedPicture&) = delete;
};

// A face whose texture slides (filled by the scene synchronisation).
struct MovingTexture {
    CWatchedNodePtr<CFacesetNode> pFaceset;
    int32_t nFace = 0;
    float u = 0.0f;
    float v = 0.0f;

    MovingTexture() = default;
    MovingTexture(CFacesetNode* faceset, int32_t face) : nFace(face) { pFaceset = faceset; }
};

// The 3D perspective view of the document. The user-interface thread keeps what the render
// thread reads (m_settings, the redraw bits, the motion bits and record) under the view lock;
// the render thread renders the scene into its context, copies each finished frame into the
// back image and swaps it with the front image that paintEvent draws.
class CWorldView : public CView, public CHandlerSlot, public CTextureListener, public CDropTarget {
    DECLARE_COMMAND_TABLE()

public:
    CWorldView();
    // Stops the render thread and leaves the texture loader's listeners first, as a guard.
    ~CWorldView() override;

    // Window life: OnCreate registers the texture listener, takes the kit, starts the render
    // thread and the timer (-1 when the thread cannot be started); OnDestroy undoes it all and
    // writes the background back into the program-wide setting. The bar calls both.
    int OnCreate(CTabStrip* pCameraTabs);
    void OnDestroy();

    void OnInitialUpdate() override;
    void OnDocumentClosing() override;
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    CKvaDoc* GetDocument() const;

    // Profile section "3D View": "PictureXppm", "PictureYppm", "Background Color", "Collider".
    static void LoadSettings();
    static void SaveSettings();
    static void LoadSettingsFrom(const CProfile& profile);
    static void SaveSettingsTo(CProfile& profile);

    // Picture resolution, in pixels per metre (always finite and above 0).
    static double s_dPictureXppm;
    static double s_dPictureYppm;
    // The background colour of new views (0x00BBGGRR).
    static COLORREF s_crBackground;
    // The collision switch; the Options sheet sets it while render threads read it.
    static std::atomic<int> s_nCollider;

    // The view's background (under the view lock; setting it wakes the render thread).
    COLORREF GetBackgroundColor();
    void SetBackgroundColor(COLORREF color);

    // The kit the view renders with (under the view lock, then a wake); the render thread
    // switches to it at its next pass.
    void SetRenderKit(CRenderKit* pKit);

    // Render thread control (OnCreate and OnDestroy use them).
    BOOL StartRenderThread();
    void StopRenderThread();
    void Wake() { m_hWakeEvent.Set(); }

    // Hint members.
    void SyncCameras(const CameraHintRecord* pRecord);
    static void CollectCameras(std::vector<CCameraNode*>& cameras, CSceneNode* node);
    BOOL StoreCamera(BOOL bForce);
    void OnRenderKitChanged();
    // Camera > Properties: the Options sheet's Camera page.
    void UpdateRenderMeshes();
    // Scene synchronisation: hints 5, 9 and 11, the two animation lists and their timer steps.
    void SyncAnimatedPictures();
    void SyncMovingTextures(BOOL bAll);
    BOOL SetMovingTexture(CFacesetNode* pFaceset, int nFace, BOOL bOn);
    void SyncShapeTool(const ShapeToolHintRecord* pRecord);
    void UpdateFaceAppearance(const FaceRef* pRecord);
    void OnPictureChanged(const PictureHintRecord* pRecord);
    void StepAnimatedPictures();
    void StepMovingTextures();
    // Hint 6: the selected object is the document's current node when that is a Posit; its
    // box is measured in its own coordinates.
    void ComputeSelectionBox();

    // Picking (user-interface thread). The last pick stays in m_picker until the next one.
    BOOL PickAt(int x, int y, BOOL bIncludePictures);
    // The client pixel of a world point; FALSE when the point is not in front of the eye or
    // its pixel does not fit an int.
    BOOL ProjectPoint(const CVector3& point, QPoint& pixel);
    // Picks under the mouse and chooses the cursor.
    void UpdateCursor();
    BOOL HitResizeHandle(int x, int y);
    // The picked face set's parent when that is a Picture, else null.
    CPictureNode* GetPickedPicture() const;
    // The picked face, or null.
    CFace* GetPickedFace() const;
    // The extent of a contour's vertices in the frame's coordinates: the first vertex sets all
    // three coordinates of both corners, the others widen x and y.
    static void GetContourExtent(const CContour& contour, const CFrame& frame, CVector3& max, CVector3& min);
    // A camera frame looking at the face (face set's world frame given); answers h/f.
    double GetFaceFrame(const CFace& face, const CFrame& world, CFrame& out);
    // World lengths of a picture's three axes; and the live resize keeping origin and directions.
    static void GetPictureSize(double size[3], const CPictureNode* picture);
    static void SetPictureSize(CPictureNode* picture, double width, double height);
    BOOL PlacePictureAtPick(const double grab[2], const double size[2], CFrame& out);
    static void FitPictureToFace(const CFace& face, const CFrame& frame, CVector3& corner, const double grab[2],
                                 double size[2]);
    // The point where the pixel's ray meets the face's plane, in the frame's coordinates;
    // FALSE (out untouched) when the ray runs parallel to the plane.
    BOOL PointOnFacePlane(CVector3& out, int x, int y, const CFace& face, const CFrame& frame);
    BOOL PlaceObjectAtPick(const CPositNode* object, CFrame& out);
    BOOL GetFaceViewpoint(CFrame& out);
    BOOL GoToObject(CSceneNode* object);
    // Starts the flight to the target (or jumps when it is shorter than a step); FALSE for a
    // target with a number that is not finite.
    BOOL FlyTo(const CFrame& target);

    // Camera > Go To Object (40155).
    void OnCameraGoToObject();
    void OnUpdateCameraGoToObject(CCmdUI* pCmdUI);

    // The cursor resource the view shows: 0 the arrow, else 150, 151, 181..184.
    int GetCursorId() const { return m_nCursorId; }

    // Camera tabs.
    void OnCameraTabSelect();
    void OnCameraRename();

    // The commands of the view, its context menus and the double-click (WorldViewCommands.cpp).
    void OnCameraDuplicate();
    void OnCameraDelete();
    void OnUpdateCameraActive(CCmdUI* pCmdUI);
    void OnHide();
    void OnProperties();
    void OnFaceGoTo();
    void OnFaceGoToObject();
    void OnFaceEdit();
    void OnFaceCut();
    void OnFaceCopy();
    void OnFacePaste();
    void OnFaceMapTexture();
    void OnFaceEditTexture();
    void OnFaceSetDefaultHeight();
    void OnUpdateFaceObject(CCmdUI* pCmdUI);
    void OnUpdateFaceCutCopy(CCmdUI* pCmdUI);
    void OnUpdateFaceEdit(CCmdUI* pCmdUI);
    void OnUpdateFacePaste(CCmdUI* pCmdUI);
    void OnUpdateFaceEditTexture(CCmdUI* pCmdUI);
    void OnPictureDelete();
    void OnPictureLinkUrl();
    void OnPictureRemoveUrl();
    void OnPicturePlayOrder(UINT nID);
    void OnPictureAttachSound();
    void OnPicturePlaySound();
    void OnPictureDetachSound();
    void OnPicturePin();
    void OnUpdatePicturePicked(CCmdUI* pCmdUI);
    void OnUpdatePictureRemoveUrl(CCmdUI* pCmdUI);
    void OnUpdatePicturePlayOrder(CCmdUI* pCmdUI);
    void OnUpdatePictureSound(CCmdUI* pCmdUI);
    void OnUpdatePicturePin(CCmdUI* pCmdUI);
    void OnSpread();
    void OnFill();
    void OnUpdateSpread(CCmdUI* pCmdUI);
    void OnUpdateFill(CCmdUI* pCmdUI);
    void ShowColorBarForFill();
    // The menu a context menu or a double-click at the client point uses (182, 183 or 215),
    // after a pick with pictures; bPick FALSE takes the camera menu without a pick.
    UINT ChooseContextMenu(const QPoint& pt, BOOL bPick);
    // Loads the menu's popup and runs the update pass on it (the frame's routing).
    std::unique_ptr<QMenu> PrepareContextMenu(UINT nMenu, QMenu*& pPopup);
    void OpenContextMenu(const QPoint& ptClient, BOOL bKeyboard);
    void RunDefaultItem(const QPoint& ptClient);

    // Seams for the services of windows the view cannot reach, which the program installs.
    // The texture of the face the texture mapper shows while it is visible (one more
    // reference), null when it shows none.
    static inline std::function<TextureHandle()> s_mapperTexture;
    // Whether the painter view exists and is visible; and the colour bar shown for Fill.
    static inline std::function<BOOL()> s_painterVisible;
    static inline std::function<void()> s_showColorBar;
    // The colour bar's active colour (0x00BBGGRR): its value while no colour bar answers.
    static inline std::function<COLORREF()> s_activeColor;
    static inline COLORREF s_crActiveColor = 0xFFFFFF;
    static COLORREF GetActiveColor() { return s_activeColor ? s_activeColor() : s_crActiveColor; }

    // Picture and face tools (WorldViewTools.cpp). The drags run on the mouse handlers with
    // the mouse and keyboard grabbed: BeginMove/ResizePicture start them, a left release
    // completes, a right press, Escape or a lost grab cancels.
    BOOL BeginMovePicture(CPictureNode* picture, const QPoint& pt);
    BOOL BeginResizePicture(CPictureNode* picture);
    void TrackPictureMove(const QPoint& pt);
    void TrackPictureResize(const QPoint& pt, Qt::KeyboardModifiers modifiers);
    BOOL EndPictureDrag(BOOL bComplete);
    void BeginSpreading(const QPoint& pt);
    void TrackSpreading(const QPoint& pt);
    void EndSpreading();
    BOOL SpreadTo(QPoint& last, int x, int y, CFacesetNode*& faceset, CFace*& face);
    BOOL IsToolDragging() const { return m_nToolDrag != 0; }
    void FillFace(CFace* face);
    void FillObject(CSceneNode* object, CFace* start);
    void FillFaceAndObject();
    // Face appearance across shared edges.
    static void CollectObjectFaces(std::vector<CFace*>& faces, CSceneNode* node);
    static BOOL CopyAppearanceAcrossEdge(CFace& target, const CFace& source);
    static BOOL FindSharedEdge(const CContour& a, const CContour& b, CVector3& first, CVector3& second, BOOL bHole);
    static void ContinueMappingAcrossEdge(CFace& target, const CFace& source, const CVector3& A, const CVector3& B);
    static BOOL MappingUvAt(float& u, float& v, const CVector3& point, const TextureMapping& mapping);
    // The order Fill Object gives faces their appearance: (target, source) pairs, the flood of
    // the start face over shared edges.
    static std::vector<std::pair<CFace*, CFace*>> PlanObjectFill(const std::vector<CFace*>& faces, CFace* start);

    // Drops and tooltips (WorldViewDrop.cpp).
    int OnQueryDrop(const QPoint& pt, CDragImage* pDrag) override;
    void OnDoDrop(const QPoint& pt, CDragImage* pDrag) override;
    void OnCancelDrag(CDragImage* pDrag) override;
    void SetDropHighlight(CFacesetNode* faceset, int face);
    // The owner for tooltips and the status line: the first Posit or Picture upward from the
    // picked face set.
    CPositNode* GetPickedOwner() const;
    QString GetPickedUrl() const;
    QString GetToolTipText() const;
    void ShowToolTip(const QPoint& ptGlobal);
    // The status line shows the link under the mouse ("Ready" for none), set when it changes.
    void SetStatusText();
    void RestoreStatusText();
    CFacesetNode* GetDropFaceset() const { return m_pDropFaceset.Get(); }
    int GetDropFace() const { return m_nDropFace; }

    // Command 40132: the Full Screen mode.
    void OnFullScreen();
    // Commands 40129 and 40130.
    void OnCameraAlignHorizontal();
    void OnCameraAlignVertical();

    // The drag cursor for the current drag offset (program-wide last index, -1 the arrow).
    void UpdateDragCursor();
    static int s_nLastDragCursor;

    // Private messages: navigation progress (store the camera), poll the keys and the mouse,
    // and a texture reached the kit. Posted from other threads; none restarts idle processing.
    static UINT RenderProgressMessage();
    static UINT RenderPollMessage();
    static UINT TextureLoadedMessage();
    void OnNavigationProgress();
    void OnPollInput();

    // CTextureListener: loader thread, under its list lock; only posts.
    void OnTextureLoaded(uintptr_t handle, uintptr_t deviceTexture) override;

    // The frame last delivered, as paintEvent draws it (a copy, under the frame lock).
    QImage GetFrontImage() const;
    // How many frames were rendered, and delivered into the front image.
    int GetRenderCount() const { return m_nRenderCount.load(); }
    int GetDeliveryCount() const { return m_nDeliveryCount.load(); }

    // The user-interface copy of the render state (tests read it under the lock).
    RenderState GetSettings();
    uint32_t GetMotion();
    std::recursive_mutex& GetLock() { return m_lock; }
    CTabStrip* GetCameraTabs() const { return m_pCameraTabs; }
    BOOL IsRenderThreadRunning() const { return m_hRenderThread.joinable(); }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    // A click without movement: the picked face's owner (or the current root) becomes the
    // document's current node.
    void SelectPicked();
    void SetViewCursor(int id);

    // Size handling (OnSize): a size with a zero dimension stores nothing.
    void OnSize(int cx, int cy);
    void OnKillFocus();

    // The render thread.
    void RenderThreadProc();
    BOOL SyncRenderState();
    void RenderStep();
    void DeliverFrame();
    void StepNavigation();
    BOOL ResolveCollision(const CFrame& frame);
    // Takes the camera's viewpoint (active camera) into m_settings.
    void TakeViewpoint();

    // The navigation drag (state machine of the mouse handlers).
    void BeginNavigationDrag();
    void EndNavigationDrag();
    // Recomputes the navigation key bits from the held keys.
    uint32_t HeldKeyBits() const;
    void SelectTabRelative(int step);

public:
    // ---- Fields (the view lock guards m_settings, m_nRedraw, m_nMotion, the drag offsets and
    // m_motion).
    std::thread m_hRenderThread;
    CEvent m_hWakeEvent;
    CEvent m_hThreadEndedEvent;
    std::atomic<bool> m_bQuit{false};
    RenderState m_settings;
    uint32_t m_nRedraw = 0;
    uint64_t m_posListener = 0;
    bool m_bListening = false;
    CTabStrip* m_pCameraTabs = nullptr;  // the bar's strip, not owned
    std::list<AnimatedPicture> m_animatedPictures;
    std::list<MovingTexture> m_movingTextures;
    CRayPicker m_picker;
    uint32_t m_nMotion = 0;
    int m_nDragDx = 0;
    int m_nDragDy = 0;
    QPoint m_ptDragOrigin;
    int m_nTool = 0;
    BOOL m_bToolUsed = FALSE;
    std::atomic<bool> m_bPaused{false};
    // The face a texture or colour drag highlights (the face set watched, its face index).
    CWatchedNodePtr<CFacesetNode> m_pDropFaceset;
    int m_nDropFace = -1;
    // A tool drag: 0 none, 1 picture move, 2 picture resize, 3 spreading.
    int m_nToolDrag = 0;
    // The dragged picture and its parent at the start: a move between parents detaches the
    // picture (and so clears watched pointers), and nothing else edits the scene during a drag.
    CPictureNode* m_pDragPicture = nullptr;
    CGroupNode* m_pDragParent = nullptr;
    uint16_t m_nDragRootLive = 0;
    CFrame m_dragFrame = kIdentityFrame;
    double m_dragSize[2] = {0.0, 0.0};
    double m_dragGrab[2] = {0.0, 0.0};
    CWatchedNodePtr<CFacesetNode> m_pSpreadFaceset;
    CFace* m_pSpreadFace = nullptr;
    QPoint m_ptSpreadLast;
    // The status line text last set by the view (empty: the view set none).
    QString m_strStatusText;
    bool m_bStatusSet = false;
    // Where the mouse last moved over the view (client coordinates), for the status line.
    QPoint m_ptLastMouse;
    // The view lock. Rule for every thread: never take m_lock while holding a node lock (the
    // allowed order is the view lock, then node locks parent before child). Hints are sent
    // only after node locks are released.
    std::recursive_mutex m_lock;
    QCursor m_hCursorArrow;
    BOOL m_bSyncingTabs = FALSE;
    std::vector<QCursor> m_hDragCursors;  // 20 cursors, resource ids 300..320 in index order
    QCursor m_hCursorMovePicture;
    QCursor m_hCursorResizePicture;
    QCursor m_hCursorSpread;
    QCursor m_hCursorSpreadNone;
    QCursor m_hCursorFill;
    QCursor m_hCursorFillNone;
    int m_nCursorId = 0;
    // Render thread.
    CRenderContext* m_pContext = nullptr;
    std::atomic<uint32_t> m_nFrameRedraw{0};
    RenderState m_render;
    MotionRecord m_motion;
    uint32_t m_nStepMs = 50;
    uint64_t m_nLastProgressTick = 0;
    uint64_t m_nLastStepTick = 0;
    bool m_bStepClockRunning = false;
    CSceneRenderer m_renderer;

private:
    // Frame delivery: the render thread fills m_backImage and swaps it in under m_frameLock.
    mutable std::mutex m_frameLock;
    QImage m_frontImage;
    QImage m_backImage;
    std::atomic<bool> m_bVisible{false};
    std::atomic<bool> m_bPollPending{false};
    std::atomic<bool> m_bPaintPending{false};
    std::atomic<int> m_nRenderCount{0};
    std::atomic<int> m_nDeliveryCount{0};
    // Held keys (key code, keypad) from the key events, auto-repeat ignored.
    std::set<std::pair<int, bool>> m_heldKeys;
    // The navigation drag: armed by a left press, started past 4 pixels.
    bool m_bDragArmed = false;
    bool m_bDragStarted = false;
    QPoint m_ptDragPress;
    QPoint m_ptDragLast;
    Qt::KeyboardModifiers m_dragModifiers;
    QTimer* m_pTimer = nullptr;
    bool m_bCreated = false;
    // The document the render thread reads, and the kit m_settings names (read by the render
    // step without the view lock).
    CKvaDoc* m_pDoc = nullptr;
    std::atomic<CRenderKit*> m_pSettingsKit{nullptr};
    // The held shape's preview still has to be built (no context when the shape came).
    bool m_bPreviewPending = false;
};

// The cursor images of the drag cursors, by resource id (300..320).
QCursor LoadDragCursor(int id);
