#pragma once

#include "libs/paint/PaintTool.h"
#include "model/Dib.h"
#include "model/SceneNode.h"
#include "model/TextureCache.h"
#include "model/UndoManager.h"
#include "painter/PaintSelTracker.h"
#include "painter/PainterBar.h"
#include "platform/DragImage.h"
#include "platform/HandlerSlot.h"
#include "platform/ScrollView.h"

#include <QtGui/QCursor>

#include <memory>
#include <vector>

class CColorBar;
class CCmdUI;
class CFace;
class CImageAreaAction;
class CTextureLoader;
class IObjectGallery;
class CPaintBar;
class QPainter;

// The kind of the painter's image.
enum PaintImageKind : int { kPaintPicture = 0, kPaintTexture = 1 };

// The painter: one picture or texture at an integer zoom, painted with the nine tools of the
// paint bar through the painting library, with an undo history of its own. The image is drawn
// 6 pixels in from the scroll origin, each image pixel as a zoom x zoom block, framed by the
// tracker whose right, bottom and corner handles resize the image.
//
// Two images: the working image, which the library paints into, and the committed image, a copy
// of it as of the last recorded change. Every recorded change is one undo group holding an area
// record (the pixels before it) or, for a resize, strips and a size record.
class CPaintView : public CScrollView, public CHandlerSlot, public CDropTarget {
    DECLARE_COMMAND_TABLE()

public:
    static constexpr int kMargin = 6;
    static constexpr int kUndoLimit = 25;
    static constexpr int kNewImageSize = 256;
    // The largest image side the painter makes, by resizing or otherwise.
    static constexpr int kMaxImageSide = 4096;

    CPaintView();
    ~CPaintView() override;

    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Coordinates (truncating division, as the view has always mapped them).
    POINT ClientToImage(POINT client) const;
    CDibRect ClientToImageRect(const CRect& client) const;
    CRect ImageToClientRect(const CDibRect& image) const;
    // A client point as the painting library's quarter point: 4x is the centre of pixel x.
    POINT ClientToQuarter(POINT client) const;

    // Zoom: the scroll sizes follow, and the magnifier's choice shows 1, 2, 6 or 8.
    void SetZoom(int nZoom);
    // Zooms with the image point under the client point in the middle of the view.
    void ZoomAt(int nZoom, POINT client);
    int GetZoom() const { return m_nZoom; }
    int GetLastZoom() const { return m_nLastZoom; }

    // One use of the current tool at a client point; TRUE when it recorded an undo group at
    // once (a fill). Strokes and shapes are recorded when they end.
    BOOL OnToolDown(POINT client);

    // The image (see the class comment).
    void NewImage(int nKind, const QString* pName = nullptr, const QString* pCategory = nullptr);
    void AttachImage();
    // Replaces the working image by a new white picture of the kind (commands 40240, 40241).
    void NewBlankImage(int nKind);
    // Loads and converts a file into the working image, as a drop or a gallery's Open does;
    // FALSE, leaving the image as it was, when either step fails or the picture is larger than
    // the painter's largest side.
    BOOL LoadImageFile(const QString& path, int nKind, const QString* pName, const QString* pCategory);
    // A gallery's Open: the painter comes forward, asks to save changes and loads the file.
    BOOL OpenImageFile(const QString& path, int nKind, const QString* pName, const QString* pCategory);
    // Asks before discarding painted work; FALSE when the user cancelled (or a save failed).
    // Then the painter's history is empty, the face link ended and no cache entry shows the
    // painter's image.
    BOOL SaveModified();
    // Files the image into its gallery as a 24-bit bitmap; FALSE when nothing was written.
    BOOL SaveImage();
    // Writes the working image as a 24-bit bitmap file.
    BOOL WriteBitmap(const QString& path) const;
    BOOL IsModified() const { return m_nSavedUndoState != m_undo.GetState(); }
    void ResizeImage(int nWidth, int nHeight);
    // The undo records' exchanges.
    std::vector<uint8_t> SwapArea(std::vector<uint8_t> saved, const CDibRect& rect);
    CSize SwapSize(int nWidth, int nHeight);

    // The link to the 3D view. A face's texture opened in the painter; the first recorded change
    // gives the face a duplicate entry that shows the committed image ("Paint" in the scene's
    // log). Without a face link a bound entry is asked to load again.
    BOOL OpenFaceTexture(CSceneNode* pNode, int nFace);
    void PushToFace();
    BOOL IsFaceShown(CSceneNode* pNode, int nFace);
    void SaveIfInScene();
    // The entry whose in-memory image is the committed image, unbound (with request it loads its
    // file again); none without a loader or an entry.
    TextureHandle UnbindCacheEntry(bool bRequest);
    void BindCacheEntry(TextureHandle entry);
    // The entry that shows the committed image, or none.
    TextureHandle FindCacheEntry() const;
    CSceneNode* GetFaceNode() const { return m_pFaceNode.Get(); }
    int GetFaceIndex() const { return m_nFaceIndex; }
    // The gallery of the image's kind (none when no gallery is registered).
    IObjectGallery* GetGallery() const;
    BOOL IsDefaultCategory() const { return m_bDefaultCategory; }

    // The floating selection (see PaintSelection.cpp).
    void ClearSelection();
    void TrackSelection(POINT client);
    void RemixSelection();
    void MoveSelection(POINT client);
    void ClearArea(BOOL bDrop);
    BOOL PasteImage(const CDib& bitmap);
    BOOL HasSelection() const { return m_tracker.m_bSelection && !m_rectSel.IsEmpty(); }
    const CDibRect& GetSelectionRect() const { return m_rectSel; }
    const CDib& GetSelectionImage() const { return m_dibSelection; }
    BOOL HasPendingArea() const { return m_pPendingArea != nullptr; }
    int GetMaskMode() const;

    // Library callbacks.
    static int PaintToolRedrawRect(void* pContext, const CDibRect& rect);
    static int PaintToolIdle(void* pContext, unsigned nMessage, int nNumber);

    // Widens an image rectangle as DrawArea does: clamped to the image, its width a multiple of
    // 4 pixels, to the right or, at the right edge, to the left.
    CDibRect WidenDrawRect(const CDibRect& rect) const;
    // Draws that rectangle of the working image at the zoom (from paintEvent).
    void DrawArea(QPainter& painter, const CDibRect& rect);
    // Asks for a repaint of the image rectangle (widened as DrawArea widens it).
    void RedrawImageRect(const CDibRect& rect);

    // The drop target.
    int OnQueryDrop(const QPoint& pt, CDragImage* pDrag) override;
    void OnDoDrop(const QPoint& pt, CDragImage* pDrag) override;

    // What the tests and the bars look at.
    const CDib& GetWorkImage() const { return m_dibWork; }
    const CDib& GetCommittedImage() const { return m_dibCommitted; }
    CUndoManager& GetUndo() { return m_undo; }
    CPaintTool& GetPaintTool() { return *m_pPaintTool; }
    int GetKind() const { return m_nKind; }
    const QString& GetImageName() const { return m_wndPainterBar.m_strName; }
    CPaintSelTracker& GetTracker() { return m_tracker; }
    // The frame tracker's rectangle in client coordinates: the image plus one pixel.
    CRect GetFrameRect() const;
    // The image in client coordinates.
    CRect GetImageClientRect() const;
    // The current tool (the paint bar's), the tool the picker shows, and the drawing colour.
    int GetCurrentTool() const;
    int GetPickerTool() const;
    void SetCurrentTool(int nTool);
    COLORREF GetDrawingColor() const;
    void SetDrawingColor(COLORREF color);
    BOOL IsStroking() const { return m_bStroke; }
    BOOL IsTrackingShape() const { return m_nShapeTool != 0; }

    CPainterBar m_wndPainterBar;

    // Commands of the selection and the clipboard.
    void OnEditCopy();
    void OnEditCut(UINT nID);
    void OnEditPaste();
    void OnFlip(UINT nID);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool event(QEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CPaintBar* GetPaintBar() const;
    CColorBar* GetColorBar() const;
    CCmdTarget* GetCommandFrame() const;
    void UpdateCursor(POINT client);

    // Strokes, shapes and the frame, each a state machine on press, move and release.
    void EndStroke();
    void BeginShape(POINT client, int nTool);
    void MoveShape(POINT client);
    void EndShape(BOOL bCommit);
    void CancelTracking();
    // Ends whatever the mouse is doing (a stroke is kept and recorded, a shape or a frame drag
    // cancelled), so that a command that changes the image or its history finds none under way.
    void EndMouseWork();
    void RecordDirty(int nTool);
    void CopyCommittedToWork(const CDibRect& rect);
    void UniteDirty(const CDibRect& rect);

    // Commands.
    void OnNewPicture();
    void OnNewTexture();
    void OnSave();
    void OnSaveAs();
    void OnAdjustColor();
    void OnEditUndoRedo(UINT nID);
    void OnToolChosen();
    void OnChoiceClicked();
    void OnColorChanged();
    void OnAttributeChanged();
    void OnUpdateSave(CCmdUI* pCmdUI);
    void OnUpdateAlways(CCmdUI* pCmdUI);
    void OnUpdateEditUndoRedo(CCmdUI* pCmdUI);
    void OnUpdatePositionPane(CCmdUI* pCmdUI);
    void OnUpdateSizePane(CCmdUI* pCmdUI);
    void OnUpdateEditPaste(CCmdUI* pCmdUI);
    // Selection helpers.
    void FreeSelection();
    void MixSelectionAt(const CDibRect& rect);
    void ExchangePending();
    void BeginSelectionDrag(POINT client);
    void MoveSelectionDrag(POINT client);
    void EndSelectionDrag(BOOL bCommit);
    void BeginRubberBand(POINT client);
    void MoveRubberBand(POINT client);
    void EndRubberBand(BOOL bCommit);
    CTextureLoader* GetLoader() const;
    void ForgetFace();

    std::unique_ptr<CPaintTool> m_pPaintTool;
    CDib m_dibWork;
    CDib m_dibCommitted;
    int m_nZoom = 1;
    int m_nLastZoom = 6;
    int m_nPrevTool = 1;
    int m_nKind = kPaintPicture;
    uint32_t m_nSavedUndoState = 0;
    int m_nNewCount = 0;
    BOOL m_bDefaultCategory = FALSE;
    CWatchedNodePtr<CSceneNode> m_pFaceNode;
    int m_nFaceIndex = 0;
    CFace* m_pFace = nullptr;
    CPaintSelTracker m_tracker;
    CDibRect m_rectSel;
    CDib m_dibSelection;
    CImageAreaAction* m_pPendingArea = nullptr;
    std::vector<uint8_t> m_selMask;
    CUndoManager m_undo;
    CDibRect m_rectDirty;
    QCursor m_hCursorPaint, m_hCursorLine, m_hCursorFill, m_hCursorPick, m_hCursorZoom;

    // The operation under way.
    BOOL m_bStroke = FALSE;
    int m_nStrokeTool = 0;
    int m_nShapeTool = 0;
    POINT m_ptShapeStart;
    BOOL m_bFrameTracking = FALSE;
    POINT m_ptLastMouse{-1, -1};
    BOOL m_bMouseInside = FALSE;
    // The selection's drags: a rubber band, or a move (Ctrl: a copy) from a place.
    BOOL m_bRubberBand = FALSE;
    POINT m_ptBandStart{0, 0};
    CRect m_rectBand;
    BOOL m_bSelDrag = FALSE;
    Qt::KeyboardModifiers m_nPressModifiers;
    BOOL m_bSelCopy = FALSE;
    POINT m_ptDragStart{0, 0};
    CDibRect m_rectDragStart;
    // The tool used when no paint bar is found (a view outside the main frame).
    int m_nOwnTool = 1;
};
