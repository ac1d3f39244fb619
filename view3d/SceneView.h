#pragma once

#include "model/Geometry.h"
#include "platform/DragImage.h"
#include "platform/HandlerSlot.h"
#include "platform/View.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtGui/QIcon>
#include <QtWidgets/QTreeWidget>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class CCameraNode;
class CCmdUI;
class CGroupNode;
class CKvaDoc;
class CPictureNode;
class CPositNode;
class CSceneNode;
class CSceneView;
class QTimer;

// The kinds of the tree's items, by their image in the strip.
enum SceneTreeImage : int {
    kTreeImageScene = 0,
    kTreeImageRoom = 1,            // odd images 1..9: rooms, even 2..10: nested objects
    kTreeImageRoomShapes = 3,
    kTreeImageRoomLink = 5,
    kTreeImageRoomSound = 7,
    kTreeImageRoomLinkSound = 9,
    kTreeImageCamera = 11,
    kTreeImageActiveCamera = 12,
    kTreeImagePicture = 13,        // 14 link, 15 sound, 16 both
    kTreeImageGroup = 17,
    kTreeImageCall = 18,
    kTreeImageFaceset = 19,
    kTreeImageFace = 20,
    kTreeImageHole = 21,
    kTreeImageVertex = 22,
    kTreeImageCount = 23,
};

// The tree control inside the scene tree view: a QTreeWidget whose mouse, keys and drops the
// view handles. It is the drop target of drags between windows (its viewport is the client).
class CSceneTreeCtrl : public QTreeWidget, public CDropTarget {
public:
    explicit CSceneTreeCtrl(CSceneView* pView);

    int OnQueryDrop(const QPoint& pt, CDragImage* pDrag) override;
    void OnDoDrop(const QPoint& pt, CDragImage* pDrag) override;
    void OnCancelDrag(CDragImage* pDrag) override;

    // The item drawn with the drop highlight, null for none.
    QTreeWidgetItem* GetDropHilightItem() const { return m_pDropHilight; }
    void SetDropHilightItem(QTreeWidgetItem* pItem);
    // The item under a client point when the point lies on its icon or label; null otherwise.
    QTreeWidgetItem* HitTestItem(const QPoint& pt) const;
    QRect ItemRect(QTreeWidgetItem* pItem) const { return visualItemRect(pItem); }
    QTreeWidgetItem* ItemAbove(QTreeWidgetItem* pItem) const { return itemAbove(pItem); }
    QTreeWidgetItem* ItemBelow(QTreeWidgetItem* pItem) const { return itemBelow(pItem); }
    // Whether a label edit box is open.
    BOOL IsEditing() const { return state() == QAbstractItemView::EditingState; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool event(QEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    friend class CSceneView;
    CSceneView* m_pView;
    QTreeWidgetItem* m_pDropHilight = nullptr;
    // A left press on a draggable item, waiting for the move that starts the drag.
    QTreeWidgetItem* m_pPressItem = nullptr;
    QPoint m_ptPress;
};

// The scene tree: the scene's rooms and objects with their cameras and pictures (and in Full
// Tree mode groups, calls, face sets, faces, holes and vertices), kept in step with the
// document through the hints, its selection in step with the current node, and the place where
// the user renames, removes, activates and drags them.
class CSceneView : public CView, public CHandlerSlot {
    DECLARE_COMMAND_TABLE()

public:
    CSceneView();
    ~CSceneView() override;

    CKvaDoc* GetDocument() const;
    CSceneTreeCtrl* GetTreeCtrl() const { return m_pTree; }

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, void* pHint) override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Whether the view received its initial update.
    BOOL HasInitialUpdate() const { return m_bInitialUpdate; }
    // The bar and the layouts size the view; the tree inside asks for no size of its own.
    QSize sizeHint() const override { return {}; }
    QSize minimumSizeHint() const override { return {}; }

    // ---- The items --------------------------------------------------------------------------
    void RebuildTree();
    void BuildItems(CSceneNode* pNode, QTreeWidgetItem* pParent);
    QTreeWidgetItem* InsertOrUpdateItem(QTreeWidgetItem* pParent, int nImage, const QString& text, const void* pParam);
    // The same for an item labelled with a name ("?" for a missing or empty one).
    QTreeWidgetItem* InsertOrUpdateNamedItem(QTreeWidgetItem* pParent, int nImage, const std::optional<std::string>& name,
                                             const void* pParam);
    void SetInsertCursor(QTreeWidgetItem* pItem) { m_pCursor = pItem; }
    void DeleteRemainingItems(QTreeWidgetItem* pParent);
    QTreeWidgetItem* FindItem(const CSceneNode* pNode) const;
    BOOL SetItemText(CSceneNode* pNode);
    void SelectCurrentNode();
    void SetActiveCameraItem(CCameraNode* pCamera);
    BOOL UpdateItemImage(CSceneNode* pNode);
    void OnSelChanged();
    void OnFullTree();
    BOOL IsFullTree() const { return m_bFullTree; }

    // What an item shows, and its kind.
    static int GetItemImage(const QTreeWidgetItem* pItem);
    static void* GetItemParam(const QTreeWidgetItem* pItem);
    // The node of an item whose parameter is a node (every item outside the Full Tree faces,
    // holes and vertices); null otherwise.
    static CSceneNode* GetItemNode(const QTreeWidgetItem* pItem);
    // The image an object, picture or camera gets by the table's rule.
    int ComputeNodeImage(const CSceneNode* pNode) const;
    // The icon of an image of the strip (bitmap 187, magenta transparent).
    static const QIcon& GetImageIcon(int nImage);
    static const QImage& GetImageStrip();

    // ---- Editing ----------------------------------------------------------------------------
    BOOL IsEditableItem(QTreeWidgetItem* pItem) const;
    BOOL CanDeleteItem(QTreeWidgetItem* pItem) const;
    BOOL RemoveSelected(QTreeWidgetItem* pItem);
    // Starts the in-place edit of the selected item's label when it may be renamed.
    void BeginLabelEdit();
    // The rename typed into the label edit (bCancelled for Escape or a lost focus that
    // refused it): applied to the node, and the item then shows the node's resulting name.
    void OnEndLabelEdit(QTreeWidgetItem* pItem, const QString& text, BOOL bCancelled);
    // The context menu chosen by the selected item, at a screen point; both coordinates
    // negative open it at the tree's top-left corner.
    void OpenContextMenu(QPoint ptScreen);
    void OnItemDoubleClick(QTreeWidgetItem* pItem);
    BOOL MoveCamera(CCameraNode* pCamera, CGroupNode* pOwner, BOOL bCopy);

    // ---- Drag source and drop target ----------------------------------------------------------
    BOOL DragItem(QTreeWidgetItem* pItem, const QPoint& ptScreen);
    QImage MakeDragBitmap(int nImage) const;
    // The drag this tree runs, null when none.
    CDragImage* GetDrag() const { return m_pDrag.get(); }
    void TrackDrag(const QPoint& ptScreen);
    void EndDrag(BOOL bDrop);
    int OnQueryDrop(const QPoint& pt, CDragImage* pDrag);
    void OnDoDrop(const QPoint& pt, CDragImage* pDrag);
    void OnCancelDrag(CDragImage* pDrag);
    // The time a drop scroll step waits, in milliseconds.
    static constexpr int kDragScrollDelay = 300;
    // The period at which a resting drag asks its target again, in milliseconds.
    static constexpr int kDragRepeatPeriod = 50;

    // Commands 40256-40269.
    void OnHide();
    void OnSave();
    void OnGoToObject();
    void OnActivate();
    void OnRename();
    void OnDelete();
    void OnInfo();
    void OnPaint();
    void OnSetUrl();
    void OnRemoveUrl();
    void OnAttachSound();
    void OnPlaySound();
    void OnDetachSound();
    void OnEditObject();
    void OnUpdateSave(CCmdUI* pCmdUI);
    void OnUpdateGoToObject(CCmdUI* pCmdUI);
    void OnUpdateRename(CCmdUI* pCmdUI);
    void OnUpdateDelete(CCmdUI* pCmdUI);
    void OnUpdatePaint(CCmdUI* pCmdUI);
    void OnUpdateSetUrl(CCmdUI* pCmdUI);
    void OnUpdateRemoveUrl(CCmdUI* pCmdUI);
    void OnUpdateHasSound(CCmdUI* pCmdUI);
    void OnUpdateEditObject(CCmdUI* pCmdUI);

private:
    friend class CSceneTreeCtrl;
    // The selected item, null when none.
    QTreeWidgetItem* SelectedItem() const;
    // The insertion cursor's index under pParent; -1 when the cursor is pParent itself.
    int CursorIndex(QTreeWidgetItem* pParent) const;
    // The child of pParent whose parameter is pParam; null when none.
    QTreeWidgetItem* FindChildItem(QTreeWidgetItem* pParent, const void* pParam) const;
    void SetItemImage(QTreeWidgetItem* pItem, int nImage);
    // Ends an insertion: the item found at found (deleting the unmatched ones before it), or,
    // when found is negative, the item at expected renewed (ItemToRenew) or a new item there;
    // the cursor moves onto it.
    QTreeWidgetItem* PlaceItem(QTreeWidgetItem* pParent, int expected, int found, int nImage, const QString& text,
                               quintptr param, size_t nRecord);
    // The guided merge goes on past record nRecord, whose item was placed: the next record at
    // its depth comes next, and its first child record, if any, is where the item's children are
    // looked for.
    void StepPastRecord(size_t nRecord);
    // The cursor onto pItem, new or renewed at expected under pParent, and its record; the first
    // such item below the top level is the one made visible.
    QTreeWidgetItem* TakeNewItem(QTreeWidgetItem* pParent, QTreeWidgetItem* pItem, int expected, int nImage,
                                 quintptr param);
    // Clears what the view remembers of pItem and the items below it (the active camera, the
    // first inserted, the drop highlight and the pressed item), as their deletion must.
    void ForgetSubtree(const QTreeWidgetItem* pItem);
    void DeleteItem(QTreeWidgetItem* pItem);
    // The item at the expected place when it shows param (with another label or picture, as
    // no item matched), so that it can be renewed rather than replaced; null when none.
    QTreeWidgetItem* ItemToRenew(QTreeWidgetItem* pParent, int expected, quintptr param) const;
    // Makes pItem a new item in place: label, picture, and its subtree collapsed and unselected.
    void RenewItem(QTreeWidgetItem* pItem, int nImage, const QString& text);
    // The text an item shows for a name: "?" for a missing or empty one.
    static QString NameText(const std::optional<std::string>& name);
    void BuildFaceItems(CSceneNode* pFaceset, QTreeWidgetItem* pItem);
    // The picture of the selected picture item, null when it is not one.
    CPictureNode* SelectedPicture() const;
    CSceneNode* SelectedObjectOrScene() const;

    CSceneTreeCtrl* m_pTree = nullptr;
    BOOL m_bInitialUpdate = FALSE;
    BOOL m_bFullTree = FALSE;
    BOOL m_bRebuilding = FALSE;
    QTreeWidgetItem* m_pActiveCameraItem = nullptr;
    // The insertion cursor (the parent item itself when the next item is its first child, null
    // for the top level's start) and the first item inserted below the top level in a rebuild.
    QTreeWidgetItem* m_pCursor = nullptr;
    int m_nCursorIndex = -1;  // the cursor's index among its siblings, when known
    BOOL m_bCursorIsParent = TRUE;
    QTreeWidgetItem* m_pFirstInserted = nullptr;

    // The nodes and items a rebuild reads, in the order it read them. The next rebuild, which
    // mostly reads the same ones in the same order, asks for them from memory a few steps ahead
    // of its walk: a large scene and its tree are spread over more memory than the caches hold.
    // The addresses are only hints for the processor, never read through.
    struct TrailEntry {
        const char* pAddress;
        uint32_t nBytes;
    };
    void Touch(const void* pAddress, size_t nBytes);
    void TouchNode(const CSceneNode* pNode);
    std::vector<TrailEntry> m_lastTrail;
    std::vector<TrailEntry> m_trail;

    // The items as the last rebuild left them, in tree order with their depth, kept while
    // nothing else has changed the tree since. A rebuild first compares the scene with this
    // record alone; only when they differ does it walk and merge the items themselves.
    struct ItemRecord {
        const void* pParam;
        QTreeWidgetItem* pItem;
        int nImage;
        int nDepth;
        uint32_t nKeyOffset;    // the label's UTF-8 bytes in the keys; kNoKey for none
        uint32_t nKeyLength;
        uint32_t nNextSibling;  // the record of the next item under the same parent
    };
    static constexpr size_t kNoRecord = UINT32_MAX;
    static constexpr uint32_t kNoKey = UINT32_MAX;
    void RecordItem(QTreeWidgetItem* pItem, int nImage, quintptr param);
    void AppendRecord(QTreeWidgetItem* pItem, int nImage, quintptr param, bool bKey, std::string_view key);
    BOOL TreeMatchesRecord(CSceneNode* pTop);
    BOOL NodeMatchesRecord(CSceneNode* pNode, int nDepth, size_t& nNext);
    // The row of the first recorded item from the level's next one on that shows the image,
    // parameter and label (its record in nRecord); -1 when none does.
    template <class MakeText>
    int FindRecordedItem(int expected, int nImage, quintptr param, const std::string_view* key,
                         const MakeText& makeText, size_t& nRecord) const;
    BOOL m_bRecordValid = FALSE;
    QObject m_recordWatch;  // the context of the connections that make the record stale
    BOOL m_bInRebuild = FALSE;
    BOOL m_bGuided = FALSE;
    int m_nDepth = 0;
    std::vector<ItemRecord> m_itemRecord;
    std::string m_itemKeys;
    // During a merge against the record: the record it reads, the level's next recorded item
    // not yet placed, the first recorded child of the item just placed, and the last record
    // written at each depth.
    std::vector<ItemRecord> m_lastRecord;
    std::string m_lastKeys;
    size_t m_nRecordNext = kNoRecord;
    size_t m_nPlacedChildRecord = kNoRecord;
    std::vector<size_t> m_lastAtDepth;

    // The drag this tree runs.
    std::unique_ptr<CDragImage> m_pDrag;
    QTimer* m_pDragTimer = nullptr;
    QPoint m_ptDragLast;
    QElapsedTimer m_dropScrollTime;
};
