#pragma once

#include "gallery/GalleryPreviewFile.h"
#include "gallery/GallerySettings.h"
#include "platform/DragImage.h"
#include "platform/HandlerSlot.h"
#include "platform/TabStrip.h"
#include "platform/ViewBar.h"
#include "platform/base/Event.h"

#include <QtCore/QPointer>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include <atomic>
#include <chrono>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CDocument;
struct CGalleryWorker;

// What a watch of the folder's entries reports: entries created, deleted or moved, and the
// watched folder itself deleted or moved. The system sets it up without visiting the entries.
inline constexpr uint32_t kGalleryNamesWatchMask = 0x00000040u /*moved from*/ | 0x00000080u /*moved to*/
    | 0x00000100u /*create*/ | 0x00000200u /*delete*/ | 0x00000400u /*delete self*/ | 0x00000800u /*move self*/
    | 0x01000000u /*only folders*/;
// What the worker's watch reports: the above, files written and attribute changes. Asking for
// the entries' own changes makes the system mark every entry of the folder it has in memory.
inline constexpr uint32_t kGalleryWatchMask = kGalleryNamesWatchMask | 0x00000004u /*attrib*/ | 0x00000008u /*close write*/;

// What one scan of a gallery's folders found: per list its folder relative to the gallery's
// folder ("" for the top), its category name, and the accepted names (each followed by "\n") of
// the main and the source folder; the folders to watch; when the listing began.
struct CGalleryScan {
    struct Folder {
        QString name;
        QString folder;
        QString names;
        QString sourceNames;
    };
    std::vector<Folder> folders;
    std::vector<QString> watchFolders;
    std::chrono::system_clock::time_point time{};
    // The files that the watch saw written, created, moved in or changed since the last applied
    // scan: they count as changed whatever their file time says (a file time comes from a
    // coarser clock, and a file saved through a renamed temporary keeps the time it was
    // written, which may lie before the scan that listed its old contents began).
    QSet<QString> touched;
    bool bApplied = false;
};
class CGalleryBox;
class QLabel;
class QPainter;
class QPushButton;
class QTimer;

// What other windows do for the galleries; the main frame fills these in as those windows
// come. Empty: the command does nothing.
struct CGalleryServices {
    // Opens a texture or picture file in the painter: path, texture flag, display name and
    // category (either may be empty).
    std::function<BOOL(const QString&, BOOL, const QString&, const QString&)> openImage;
    // The Options sheet on its Galleries page with the kind chosen.
    std::function<void(int nKind)> editProperties;
};
CGalleryServices& GalleryServices();

// One drawn entry of a gallery list: its preview (null until built; W × 2H in two-state bars,
// never drawn into once stored), its full path, its list and the kind's data.
struct CGalleryItem {
    QImage hPreview;
    QString strPath;
    CGalleryBox* pList = nullptr;
    void* pData = nullptr;
};

// A dockable gallery bar: the files of one folder (with its subfolders as category tabs when
// the settings say so), each drawn as a preview cell with a title. Everything that depends on
// the kind of file is a virtual operation that the six kinds override.
class CGalleryBar : public CViewBar, public CHandlerSlot {
    DECLARE_COMMAND_TABLE()

public:
    explicit CGalleryBar(int nKind);
    ~CGalleryBar() override;

    // The shown list: the hosted window and the item window (File > Choose).
    QWidget* GetHostedWindow() const override;
    QWidget* GetItemWindow() const;
    CGalleryBox* GetItemList() const { return m_pList; }
    // The folder of the shown list (ending with "/"); empty while no list is shown.
    QString GetItemFolder() const;

    // Takes over the bar's settings record; FALSE when the bar is not in the table.
    BOOL ApplySettings();
    // Forgets every preview, asks for a scan that purges preview files and repaints.
    void RefreshPreviews();
    CGallerySettings* FindSettings() const;
    int GetKind() const;
    // Frees an item's preview and data (with m_lock held); with bRemove also drops the item.
    void FreeItem(CGalleryItem* pItem, BOOL bRemove);

    // Main and source folder for a configured path; TRUE when either changed.
    BOOL SetPaths(const QString& path);
    // The main and source folder that a configured path gives (folders are made as needed).
    void ResolvePaths(const QString& path, QString* pMain, QString* pSource) const;
    // Remote (http, ftp, drive letter, network) or read-only; drive letters and network paths
    // set g_bGalleryDriveNotReady. Nothing on disk is changed.
    static BOOL IsRemoteOrReadOnlyPath(const QString& path);

    // The preview file of an item, and reading and writing it (worker side).
    QString MakePreviewPath(const QString& itemPath) const;
    QImage ReadPreviewBitmap(const QString& itemPath, const PreviewItemReader* pItemReader) const;
    int WritePreviewBitmap(const QString& itemPath, const QImage& preview, const PreviewItemWriter* pItemWriter) const;
    // Deletes the unwanted preview files of one folder (both lists are names, each followed by
    // "\n"): all of them without fast load or on a purge, else those that name no item.
    void PurgePreviewFiles(const QString& previewNames, const QString& itemNames, const QString& folder) const;
    CPreviewFormat PreviewFormat() const;

    // Whether the file is an entry of its category's list; the path of a new item (0, or -1 bad
    // name, -2 bad category, -3 the user declined to overwrite).
    BOOL IsItemListed(const QString& path) const;
    // A new item's name: not empty and without \ / : ? * < > | . , or ".
    static BOOL IsValidItemName(const QString& name);
    int MakeItemPath(QString& path, const QString& name, const QString& extension, const QString& category,
                     UINT nPromptId);

    // The window side of the worker's requests.
    void OnAddCategory(const QString* pName, const QString* pFolder);
    void OnRemoveCategory(int nTab);
    void OnSyncItems(CGalleryBox* pList, const QString& names, const QSet<QString>* pTouched = nullptr);
    static bool IsMouseCaptured();
    static UINT AddCategoryMessage();
    static UINT RemoveCategoryMessage();
    static UINT SyncItemsMessage();
    static UINT PreviewReadyMessage();

    // Category tabs: previous (-1) or next (+1) tab, with a beep at the ends.
    void StepCategory(int nDirection);
    void OnCategoryChange();
    void OnCategoryOpen();
    // Whether the tab strip is in use (the gallery shows categories).
    BOOL HasTabs() const { return m_bTabs; }
    // The category tabs' texts in tab order; empty when the gallery shows no categories.
    QStringList GetCategoryNames() const;

    // Cell metrics and layout.
    void CalcItemMetrics();
    void RecalcLayout();
    void SyncScrollBar();
    void FitSizesToContent() override;
    // The snapping rule on one value.
    static int SnapSize(int nValue, int nFrame, int nCell);

    // Draws one cell of a list.
    void DrawItem(QPainter& painter, CGalleryBox* pList, int nIndex, const QRect& cell, bool bSelected, bool bFocus);
    void OnDeleteItem(CGalleryBox* pList, CGalleryItem* pItem);
    void OnListSelChange(CGalleryBox* pList);

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;

    // Commands of the "&Gallery" menu.
    void OnGalleryOpen();
    void OnGalleryExplore();
    void OnGalleryDelete();
    void OnGalleryToolTips();
    void OnGalleryTitles();
    void OnGalleryAnimation();
    void OnGalleryHide();
    void OnGalleryRefresh();
    void OnGalleryProperties();
    void OnUpdateNeedsList(CCmdUI* pCmdUI);
    void OnUpdateNeedsSelection(CCmdUI* pCmdUI);
    void OnUpdateToolTips(CCmdUI* pCmdUI);
    void OnUpdateTitles(CCmdUI* pCmdUI);
    void OnUpdateAnimation(CCmdUI* pCmdUI);
    // The entry's path as drawn (its item's) or as built from its list.
    QString EntryPath(CGalleryBox* pList, int nIndex) const;
    // The tool tip of an entry of the shown list; null when the hit is no entry of it.
    QString ToolTipText(int nHit);
    // The mouse is over the entry (or has left, -1): the message line and the animation wish.
    virtual BOOL SetStatusText(int nHit);
    // The 200 ms check: gives the message line back when the mouse left the list unseen, and
    // has the frame update its busy pane while the worker builds previews.
    void CheckStatus();
    // The drag source: a press over an entry, moves, the release, and a cancel.
    void BeginDrag(CGalleryBox* pList, int nHit, const QPoint& ptScreen);
    void DragTo(const QPoint& ptScreen);
    void DropDrag();
    void EndDrag();

    // The kinds' operations.
    virtual BOOL IsGalleryFile(const QString& fileName);
    virtual void PostScan(QString& names);
    virtual void MakeDisplayName(QString& name);
    virtual void AdjustPath(QString& path);
    virtual void* AllocItemData();
    virtual void FreeItemData(void* pData);
    virtual QImage MakeThumbnail(const QString& path, int nWidth, int nHeight, void* pData, const QImage& old,
                                 BOOL* pWriteFile);
    virtual QString GetItemInfo(void* pData);
    virtual int StartPreview();
    virtual void StopPreview();
    virtual CGalleryItem* NextItemWithoutThumbnail();
    virtual BOOL AnimatePreview(int nFrame, QImage* pFrames, const QRect& rect);
    virtual void SerializeItemData(void* pData, CBinaryReader* pLoad, CBinaryWriter* pStore);
    virtual void SetCurrentItem(CGalleryItem* pItem);
    virtual void ItemChanged(const QString& path);
    virtual void OpenItem(void* pData, const QString& path);
    virtual int QueryDrop(int x, int y, CDragImage* pDrag);
    virtual void DoDrop(int x, int y, CDragImage* pDrag);

    // The worker: one thread per bar that keeps the lists in step with the folders, builds the
    // previews of drawn entries and plays the animation of the hovered one. Starting lists the
    // folders once at once on the window's thread, then starts the thread; stopping asks it to
    // end and waits for it (up to 10 s, then it is left to end by itself).
    virtual void StartWorker();
    virtual void StopWorker();
    // Lists the folders and brings the lists in step, on the window's thread. The folders that
    // scan found to watch go into pWatchFolders (when given), so that the starting worker sets
    // up its watches from them instead of listing everything a second time.
    void ListFolderOnce(std::vector<QString>* pWatchFolders = nullptr);
    // Lists the folders (any thread); FALSE when the worker is being stopped.
    BOOL ScanGalleryFolders(CGalleryScan& scan) const;
    // Brings the lists and tabs in step with a scan (window's thread); FALSE while the mouse is
    // held, which changes nothing.
    BOOL ApplyScan(const CGalleryScan& scan);
    // The names of a folder's entries (files and folders, sorted by their bytes), without
    // hidden and temporary ones and names that do not come back to the same bytes. Links to
    // folders are not listed as folders.
    static void ListGalleryFolder(const QString& folder, QStringList* pFiles, QStringList* pFolders);
    // Worker side.
    void WorkerLoop(const std::shared_ptr<CGalleryWorker>& worker);
    BOOL CallUiThread(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL BuildNextThumbnail();
    BOOL PrepareAnimation();
    void StepAnimation();
    QImage MakePlaceholder(int nWidth, int nHeight, bool bMissing) const;
    bool StopRequested() const;
    bool HasWorker() const { return m_pWorker != nullptr; }
    // The window side of 0x421: a stored preview (flag 1) or an animation frame (flag 0).
    void OnPreviewReady(int nFlag, CGalleryItem* pItem);
    static UINT ApplyScanMessage();
    // The frame clock: the wait until the next frame from now and the due time (0: none yet),
    // never less than 1 ms; due is moved to the next frame.
    static int NextFrameTimeout(int64_t nowMs, int64_t& dueMs, int periodMs);
    // The frame after the current one, going back and forth over the count.
    static void NextFrame(int nFrames, int& nFrame, int& nDirection);

    // The state, named as the design names it.
    CTabStrip m_wndTabs;
    QPushButton* m_btnProperties = nullptr;
    QLabel* m_wndMessage = nullptr;
    CGalleryBox* m_pList = nullptr;
    QString m_strMainFolder;
    QString m_strSourceFolder;
    BOOL m_bSubfolders = FALSE;
    BOOL m_bToolTips = FALSE;
    BOOL m_bTitles = FALSE;
    BOOL m_bAnimation = FALSE;
    BOOL m_bFastLoad = FALSE;
    BOOL m_bTwoState = FALSE;
    int m_nSortBy = 0;
    BOOL m_bSelectNew = FALSE;
    BOOL m_bPurge = FALSE;
    std::chrono::system_clock::time_point m_timeLastScan{};
    CDocument* m_pDocument = nullptr;
    std::list<std::shared_ptr<CGalleryItem>> m_items;
    std::atomic<int> m_nWantedPreview{-1};
    std::atomic<int> m_nCurrentPreview{-1};
    QString m_strPreviewPath;
    QImage m_bmpFrames;
    QSize m_sizeFrame;
    std::atomic<int> m_nFrames{0};
    std::atomic<int> m_nFrame{0};
    int m_nDirection = 0;
    CGalleryItem* m_pWantedItem = nullptr;
    CGalleryItem* m_pAnimatedItem = nullptr;
    int64_t m_dwNextFrame = 0;
    BOOL m_bHoverSelected = FALSE;
    void* m_pPreview = nullptr;
    int m_hChange = -1;  // inotify descriptor watching the main folder
    int m_nMainWatch = -1;  // that watch's descriptor, handed to the starting worker
    std::shared_ptr<CEvent> m_hWake;
    std::shared_ptr<CEvent> m_hReply;
    std::shared_ptr<CGalleryWorker> m_pWorker;
    mutable std::recursive_mutex m_lock;
    std::optional<QFont> m_fontTitle;
    QFont m_fontMessage;
    QSize m_sizePreview{64, 64};
    QSize m_sizeCell;
    int m_nTitleHeight = 0;
    CDragImage* m_pDrag = nullptr;
    int m_nPreviewBudget = 0x40000;
    int m_nMaxPreviews = 1;
    CGalleryItem* m_pCurrentItem = nullptr;
    CGalleryItem* m_pInsertAfter = nullptr;
    CGalleryItem* m_pDragItem = nullptr;
    int m_nFramePeriod = 50;
    QPoint m_ptDragStart;
    BOOL m_bStatusShown = FALSE;
    BOOL m_bBusyShown = FALSE;
    QTimer* m_pStatusTimer = nullptr;
    int m_nLastStatusHit = -1;
    BOOL m_bClosing = FALSE;
    UINT m_nHelpId = 0;

protected:
    BOOL OnCreateBar(CCreateContext* pContext) override;
    bool event(QEvent* event) override;
    BOOL CreateContents();
    void DestroyContents();
    void StoreBookmark();
    // Ends the drag and the worker and destroys the lists. A kind whose items hold data calls it
    // from its own destructor, while its operations still answer for it.
    void ShutDown();
    // The title font candidates' text size; tests put a table of their own in its place.
    virtual QSize MeasureTitleFont(const QFont& font) const;
    // The lists: each tab's in category mode, else the single one.
    std::vector<CGalleryBox*> Lists() const;

    // The palette changed: two-state previews are built again.
    virtual void OnPaletteChange();

private:
    friend class CGalleryContents;
    // Hands the texture loader this gallery's folders (textures, pictures and movies only).
    void SetTextureSearchFolders(bool bExists) const;
    std::list<std::shared_ptr<CGalleryItem>>::iterator FindItem(const CGalleryItem* pItem);

    void OnTabSelChange();
    void OnTabDblClk();

    int m_nKind;
    QWidget* m_pContents = nullptr;
    BOOL m_bTabs = FALSE;
};
