#pragma once

#include "gallery/GalleryPreviewFile.h"
#include "gallery/GallerySettings.h"
#include "platform/DragImage.h"
#include "platform/HandlerSlot.h"
#include "platform/TabStrip.h"
#include "platform/ViewBar.h"
#include "platform/base/Event.h"

#include <QtCore/QPointer>
#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtGui/QImage>

#include <chrono>
#include <list>
#include <memory>
#include <mutex>
#include <optional>

class CDocument;
class CGalleryBox;
class QLabel;
class QPainter;
class QPushButton;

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
    int MakeItemPath(QString& path, const QString& name, const QString& extension, const QString& category,
                     UINT nPromptId);

    // The window side of the worker's requests.
    void OnAddCategory(const QString* pName, const QString* pFolder);
    void OnRemoveCategory(int nTab);
    void OnSyncItems(CGalleryBox* pList, const QString& names);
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
    virtual BOOL AnimatePreview(int nFrame, QPainter* pDC, const QRect& rect);
    virtual void SerializeItemData(void* pData, CBinaryReader* pLoad, CBinaryWriter* pStore);
    virtual void SetCurrentItem(CGalleryItem* pItem);
    virtual void ItemChanged(const QString& path);
    virtual void OpenItem(void* pData, const QString& path);
    virtual int QueryDrop(int x, int y, CDragImage* pDrag);
    virtual void DoDrop(int x, int y, CDragImage* pDrag);

    // The worker: scans the folder and builds previews. Until it runs its own thread, starting
    // lists the main folder once through the request handlers.
    virtual void StartWorker();
    virtual void StopWorker();
    void ListFolderOnce();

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
    BOOL m_bStop = FALSE;
    std::chrono::system_clock::time_point m_timeLastScan{};
    CDocument* m_pDocument = nullptr;
    std::list<std::shared_ptr<CGalleryItem>> m_items;
    int m_nWantedPreview = -1;
    int m_nCurrentPreview = -1;
    QString m_strPreviewPath;
    QImage m_bmpFrames;
    QSize m_sizeFrame;
    int m_nFrames = 0;
    int m_nFrame = 0;
    int m_nDirection = 0;
    CGalleryItem* m_pWantedItem = nullptr;
    CGalleryItem* m_pAnimatedItem = nullptr;
    uint32_t m_dwNextFrame = 0;
    BOOL m_bHoverSelected = FALSE;
    void* m_pPreview = nullptr;
    int m_hChange = -1;  // inotify descriptor watching the main folder
    std::unique_ptr<CEvent> m_hWake;
    std::unique_ptr<CEvent> m_hReply;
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
    UINT m_nHelpId = 0;

protected:
    BOOL OnCreateBar(CCreateContext* pContext) override;
    bool event(QEvent* event) override;
    BOOL CreateContents();
    void DestroyContents();
    void StoreBookmark();
    // The title font candidates' text size; tests put a table of their own in its place.
    virtual QSize MeasureTitleFont(const QFont& font) const;
    // The lists: each tab's in category mode, else the single one.
    std::vector<CGalleryBox*> Lists() const;

private:
    friend class CGalleryContents;
    void OnPaletteChange();
    // Hands the texture loader this gallery's folders (textures, pictures and movies only).
    void SetTextureSearchFolders(bool bExists) const;
    std::list<std::shared_ptr<CGalleryItem>>::iterator FindItem(const CGalleryItem* pItem);

    void OnTabSelChange();
    void OnTabDblClk();

    int m_nKind;
    QWidget* m_pContents = nullptr;
    BOOL m_bTabs = FALSE;
};

class CScenesBar : public CGalleryBar {
public:
    explicit CScenesBar(int nKind = kGalleryScenes);
};

class CPictureBar : public CGalleryBar {
public:
    explicit CPictureBar(int nKind = kGalleryPictures);
};

class CTextureBar : public CPictureBar {
public:
    CTextureBar();
};

class CMoviesBar : public CPictureBar {
public:
    CMoviesBar();
    // The movie's frame file names.
    QStringList m_frameNames;
};

class CShapesBar : public CScenesBar {
public:
    CShapesBar();
};

class CObjectsBar : public CScenesBar {
public:
    CObjectsBar();
};
