#pragma once

#include "doc/UpdateHint.h"
#include "model/Face.h"
#include "model/Geometry.h"
#include "model/SceneNode.h"
#include "platform/DragImage.h"
#include "platform/HandlerSlot.h"
#include "platform/View.h"
#include "texmap/TxmOperations.h"
#include "texmap/TxmPanel.h"

#include <QtGui/QCursor>
#include <QtGui/QImage>

#include <cstdint>
#include <memory>
#include <vector>

class CFacesetNode;
class CRenderContext;
class CKvaDoc;

// One pin: a client point and the texture coordinates shown there.
struct CTxmPin {
    int x = 0;
    int y = 0;
    float u = 0.0f;
    float v = 0.0f;
};

// The texture mapper: one face of the scene shown head-on with its texture repeated faintly over
// the whole window, fitted with up to two pins, mouse drags and the Transform commands. The view
// draws a private copy of the face (a face set that is never live: the backdrop first, then the
// face copy) and makes every edit on the document's face as one named undo step, announced with
// hint 5.
class CTxmView : public CView, public CHandlerSlot, public CDropTarget {
    DECLARE_COMMAND_TABLE()

public:
    // Drag kinds.
    static constexpr int kDragNone = 0, kDragMapping = 1, kDragPin = 2;
    // The half size of a pin's 17 x 17 box, and of the square another pin keeps clear.
    static constexpr int kPinHalf = 8, kPinClearance = 25;
    // The faint pattern the backdrop repeats the texture through: one bit in four.
    static constexpr uint8_t kBackdropPattern[8] = {0x88, 0x22, 0x88, 0x22, 0x88, 0x22, 0x88, 0x22};

    CTxmView();
    ~CTxmView() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // The panel's row visibility bits, stored in every layout; setting them does not lay the
    // panel out.
    uint32_t GetPanelMask() const { return m_wndPanel.m_nPanelMask; }
    void SetPanelMask(uint32_t nMask) { m_wndPanel.m_nPanelMask = nMask; }

    // The texture the 3D view's fill takes: the shown face's while the view is visible and shows
    // a textured face, else null.
    TextureHandle GetShownTexture() const;

    // Opening and emptying (hints 13, 0, 1, 5).
    void ShowFace(const FaceMapRecord& record);
    void ResetView();
    void FitCamera(const FaceMapRecord& record);
    void BuildPreview();
    void BuildBackdrop(int cx, int cy);
    void RepositionPins(int cx, int cy);
    void OnRendererChanged();
    // Hint 12: a default mapping for a face textured elsewhere, or (flag set) the shown face's
    // settings and a fitted mapping carried over to it.
    void OnFaceTextured(const FaceMapRecord& record);
    // Repaints the whole view at once.
    void Redraw(BOOL bErase);

    // The panel's edits, each one undo group announced with hint 5.
    void SetFaceColor(COLORREF colour);
    void SetTransparencyMask(const uint8_t mask[8]);
    void SetMovingTexture(float u, float v, BOOL bRunning);

    // The camera's distance from the face for a client size (100 without a face or a size).
    double CameraDistance(int cx, int cy) const;
    // The backdrop's multiples of the face's bounds for a client size.
    static void BackdropFactors(const CVector3& extent, double scale, int cx, int cy, int& kx, int& ky);

    // Drops from the galleries: a texture (kind 2) while a face is shown textures the face in
    // one "Set the Texture" step, with a default mapping along its first edge when it had no
    // texture.
    int OnQueryDrop(const QPoint& pt, CDragImage* pDrag) override;
    void OnDoDrop(const QPoint& pt, CDragImage* pDrag) override;
    void OnTextureDrop(const QString& path);

    // Pins and drags.
    BOOL HitTestPin(POINT point, int& nIndex) const;
    // The texture coordinates shown at a client point, on the backdrop.
    BOOL PointToUv(POINT point, CUv& uv) const;
    void OnDragMove(Qt::KeyboardModifiers keys, int x, int y, BOOL bPaint);
    void EndDrag();
    void DragTranslate(const CUv& m, BOOL bMoveU, BOOL bMoveV);
    void DragAroundPin(const CUv& m, BOOL bTurn, BOOL bScale);
    void DragAcrossPinLine(const CUv& m, BOOL bTurn, BOOL bScale);

    // The Transform commands and the pin commands.
    void OnGrow();
    void OnShrink();
    void OnOrthogonalize();
    void OnInvert();
    void OnRotate();
    void OnMirror();
    void OnAlignHorizontal();
    void OnAlignVertical();
    void ResetMapping();
    void ClearTexture();
    void OnSetPin();
    void OnRemovePin();
    void OnPanelRow(UINT nID);
    void OnProperties();

    // What the view shows.
    CSceneNode* GetShownNode() const { return m_pNode.Get(); }
    int GetShownIndex() const { return m_nFace; }
    CFace* GetShownFace() const { return m_pFace; }
    CFacesetNode* GetPrivateScene() const { return m_pScene.get(); }
    CFace* GetFaceCopy() const { return m_pFaceCopy; }
    CFace* GetBackdrop() const { return m_pBackdrop; }
    CRenderContext* GetRenderContext() const { return m_pContext.get(); }
    const CFrame& GetCamera() const { return m_camera; }
    const CVector3& GetSavedOrigin() const { return m_savedOrigin; }
    double GetViewScale() const { return m_dScale; }
    const CVector3& GetFaceExtent() const { return m_extent; }
    TextureMapping* GetCurrentMapping() const { return m_pMapping; }
    int GetDragKind() const { return m_nDragKind; }
    int GetPinCount() const { return static_cast<int>(m_pins.size()); }
    const CTxmPin& GetPin(int i) const { return m_pins[static_cast<size_t>(i)]; }
    int GetContextPin() const { return m_nContextPin; }
    POINT GetContextPoint() const { return m_ptContext; }
    // The cursor shown now: the arrow, or one of the drag cursors 188-197.
    UINT GetCursorId() const { return m_nCursorId; }

    CTxmPanel m_wndPanel;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    class CLoadedListener;
    CKvaDoc* GetKvaDoc() const;
    // Joins the texture loader's listener list once there is a loader.
    void EnsureListening();
    void OnUpdateCommand(CCmdUI* pCmdUI);
    // Whether a private scene exists and the shown face has a texture.
    BOOL IsShown() const { return m_pScene && m_hTexture != nullptr; }
    float FieldOfView() const;
    void OnDraw(QPainter& painter);
    void DrawPins(QPainter& painter);
    void SetDragCursor(UINT nId);
    // Bounds of the face's outer contour in the camera's coordinates.
    void FaceBounds(CVector3& minimum, CVector3& maximum) const;
    void MakeRenderContext(int cx, int cy, double distance);
    void ClearPins();
    void AddPinAt(POINT point);
    void RemovePin(int nIndex);
    void RefreshFace();
    // Copies the current mapping's coordinates into the two private faces.
    void MirrorToPrivateFaces();
    // Records the current mapping against the drag copy as one "Remapping the Texture" group.
    void CommitMapping(BOOL bAlways);
    // The commit of a transform command: the change on the current mapping, then the step.
    template <class F>
    void RunTransform(F change);
    void SendFaceHint();
    CUv PinUv(int i) const;
    // Align Horizontal and Vertical: the pins take their new texture points.
    void AlignWithPins(BOOL bVertical);
    void TrackContextMenu(POINT client, BOOL bFromMouse);

    int m_nDragKind = kDragNone;
    std::vector<QCursor> m_cursors;  // 188-197
    UINT m_nCursorId = 0;
    std::unique_ptr<CLoadedListener> m_pListener;
    uint64_t m_nListenerToken = 0;
    CWatchedNodePtr<CSceneNode> m_pNode;
    int m_nFace = 0;
    CFace* m_pFace = nullptr;
    std::unique_ptr<CRenderContext> m_pContext;
    std::unique_ptr<CFacesetNode> m_pScene;
    CFace* m_pFaceCopy = nullptr;
    CFace* m_pBackdrop = nullptr;
    TextureHandle m_hTexture = nullptr;
    CFrame m_camera = kIdentityFrame;
    CVector3 m_savedOrigin{0, 0, 0};
    double m_dScale = 300.0;
    CVector3 m_extent{0, 0, 0};
    TextureMapping* m_pMapping = nullptr;
    TextureMapping m_dragCopy{};
    std::vector<CTxmPin> m_pins;
    int m_nSelectedPin = -1;
    int m_nContextPin = -1;
    POINT m_ptContext{-1, -1};
    QImage m_pinImage;
    CUv m_dragStart;
    bool m_bGrabbed = false;
};
