/*
 * Runs a gallery window: it turns a folder setting into a main folder and an optional source
 * folder, shows the items in one list or in one list per category tab, and draws their previews.
 * ApplySettings rebuilds the contents when a folder or the category mode changes and otherwise
 * updates them in place. Item records are made on first draw and shared with a worker under
 * m_lock, which is taken again by code that already holds it. The worker must be stopped before
 * the folders change or the lists go. Messages handled in event() are answered by setting
 * m_hReply.
 */
#include "gallery/GalleryBar.h"

#include "gallery/GalleryBox.h"
#include "gallery/ObjectGalleryLink.h"
#include "model/TextureCache.h"
#include "model/TextureLoader.h"
#include "platform/DesktopOpen.h"
#include "platform/FrameWnd.h"
#include "platform/Messages.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "platform/base/FileIo.h"
#include "platform/base/NoCase.h"
#include "platform/base/ProgramDir.h"
#include "res/resource.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QFontDatabase>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>

#include <sys/inotify.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <system_error>

namespace fs = std::filesystem;

// The bar's widget: lays out the contents whenever its size, font or screen changes, and tells
// the bar about palette changes.
class CGalleryContents : public QWidget {
public:
    // The bar is not owned. It must outlive this widget, whose events call straight into it.
    explicit CGalleryContents(CGalleryBar* pBar) : m_pBar(pBar) {}

protected:
    void resizeEvent(QResizeEvent*) override { m_pBar->RecalcLayout(); }
    void changeEvent(QEvent* event) override
    {
        // A palette change can make cached previews stale, while a font change only moves things,
        // so the two take different paths.
        if (event->type() == QEvent::PaletteChange)
            m_pBar->OnPaletteChange();
        else if (event->type() == QEvent::FontChange)
            m_pBar->RecalcLayout();
        QWidget::changeEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().color(QPalette::Window));
    }

private:
    CGalleryBar* m_pBar;
};

namespace {

const QString kNoFolderText = QStringLiteral(
    "Please, specify path to resources and other window properties.\nClick the button below and enter pathname.");

// Folder names are joined to file names by plain concatenation, so they need the closing slash. An
// empty folder stays empty, because a lone slash would name the root.
QString WithSlash(QString folder)
{
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

bool MakeFolder(const QString& folder)
{
    std::error_code ec;
    const fs::path path(folder.toStdString());
    // The return value is ignored because it is false for a folder that already exists. The
    // directory and write tests on the next line decide instead, and they also cover a failed
    // creation.
    fs::create_directories(path, ec);
    return fs::is_directory(path, ec) && access(path.c_str(), W_OK) == 0;
}

} // namespace

CGalleryBar::CGalleryBar(int nKind) : m_nKind(nKind)
{
    m_nFloatWidth = 300;
    m_nFloatHeight = 200;
    m_nVertDockWidth = 150;
    m_nHorzDockHeight = 100;
    // The slot must point here before ApplySettings runs, since FindSettings looks a bar up by
    // this pointer. A kind outside the table gets no slot, and ApplySettings then returns FALSE.
    if (m_nKind >= 0 && m_nKind < kGalleryKindCount)
        g_GallerySettings[m_nKind].Bar = this;
    m_fontMessage = QApplication::font();
    m_fontMessage.setPointSize(8);
    ApplySettings();
}

CGalleryBar::~CGalleryBar()
{
    // The loader's entry is emptied first, so texture lookups no longer search this gallery's
    // folders.
    SetTextureSearchFolders(false);
    // Shutdown comes before the slot is released because StoreBookmark still has to find the
    // settings through it.
    ShutDown();
    if (CGallerySettings* settings = FindSettings())
        settings->Bar = nullptr;
}

UINT CGalleryBar::AddCategoryMessage()
{
    // The number is registered on the first call and kept, so the sender and event() compare the
    // same value.
    static const UINT message = RegisterPrivateMessage("KVA_GalleryAddCategory");
    return message;
}

UINT CGalleryBar::RemoveCategoryMessage()
{
    static const UINT message = RegisterPrivateMessage("KVA_GalleryRemoveCategory");
    return message;
}

UINT CGalleryBar::SyncItemsMessage()
{
    static const UINT message = RegisterPrivateMessage("KVA_GallerySyncItems");
    return message;
}

UINT CGalleryBar::PreviewReadyMessage()
{
    static const UINT message = RegisterPrivateMessage("KVA_GalleryPreviewReady");
    return message;
}

CGallerySettings* CGalleryBar::FindSettings() const
{
    // Searches by owner and not by m_nKind, so a bar without a slot gets null and callers have to
    // test for it.
    for (CGallerySettings& settings : g_GallerySettings)
        if (settings.Bar == this)
            return &settings;
    return nullptr;
}

int CGalleryBar::GetKind() const
{
    const CGallerySettings* settings = FindSettings();
    // The slot's position in the table is the kind: a bar held by the third slot gives 2. Without
    // a slot the kind given at construction is used.
    return settings != nullptr ? static_cast<int>(settings - g_GallerySettings) : m_nKind;
}

QWidget* CGalleryBar::GetHostedWindow() const
{
    return m_pList;
}

QWidget* CGalleryBar::GetItemWindow() const
{
    return m_pList;
}

QString CGalleryBar::GetItemFolder() const
{
    // Both parts carry their own slash: "/p/Textures/" and "Wood/" give "/p/Textures/Wood/".
    return m_pList != nullptr ? m_strMainFolder + m_pList->Folder : QString();
}

std::vector<CGalleryBox*> CGalleryBar::Lists() const
{
    std::vector<CGalleryBox*> lists;
    if (m_bTabs) {
        // Each tab stores its list as the item's data, which GetItemText returns as an untyped
        // pointer. Null entries are left out, so the result may be shorter than the tab count.
        for (int i = 0; i < m_wndTabs.GetItemCount(); ++i)
            if (auto* list = static_cast<CGalleryBox*>(m_wndTabs.GetItemText(i)))
                lists.push_back(list);
    } else if (m_pList != nullptr) {
        lists.push_back(m_pList);
    }
    return lists;
}

// ---- Settings -------------------------------------------------------------------------------

BOOL CGalleryBar::IsRemoteOrReadOnlyPath(const QString& path)
{
    // An empty path, like one that does not exist further down, counts as local, so ResolvePaths
    // takes it as the main folder unchanged.
    if (path.isEmpty())
        return FALSE;
    if (path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
        || path.startsWith(QLatin1String("ftp://"), Qt::CaseInsensitive))
        return TRUE;
    // Drive letters never exist here, and a network path is never mounted as written.
    const bool driveLetter = path.size() >= 3 && path[1] == QLatin1Char(':') && path[2] == QLatin1Char('\\');
    if (driveLetter || path.startsWith(QLatin1String("\\\\")) || path.startsWith(QLatin1String("//"))) {
        // This flag is only ever set here, never cleared, so a caller that wants the answer for
        // one path has to reset it first.
        g_bGalleryDriveNotReady = TRUE;
        return TRUE;
    }
    const std::string native = path.toStdString();
    std::error_code ec;
    if (!fs::exists(fs::path(native), ec))
        return FALSE;
    // Probe without changing anything on disk.
    if (access(native.c_str(), W_OK) != 0)
        return TRUE;
    struct statvfs info {};
    return statvfs(native.c_str(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
}

// A folder that cannot be written becomes the source, and a writable folder of the program's own
// becomes the main one, so that previews have somewhere to go. A read-only "/mnt/cd/tex" gives the
// source "/mnt/cd/tex/" and a main folder under the program directory. A writable path becomes the
// main folder and leaves the source empty. The call can create folders on disk although it is
// const.
void CGalleryBar::ResolvePaths(const QString& path, QString* pMain, QString* pSource) const
{
    QString main;
    QString source;
    if (IsRemoteOrReadOnlyPath(path)) {
        source = path;
        if (!source.endsWith(QLatin1Char('/')) && !source.endsWith(QLatin1Char('\\')))
            source += QLatin1Char('/');
        const QString name = QLatin1String(GalleryFolderName(m_nKind));
        main = QString::fromStdString(GetProgramDir()) + name;
        // If the program directory refuses the folder, the temporary directory is used. A failure
        // there is not reported here; it shows later, when CreateContents cannot watch the folder.
        if (!MakeFolder(main)) {
            main = WithSlash(QDir::tempPath()) + name;
            MakeFolder(main);
        }
    } else {
        main = path;
    }
    *pMain = WithSlash(main);
    *pSource = source;
}

// Assigns both folders without stopping the worker or taking the lock, so it may be called only
// while no worker is running. The result tells whether either folder changed.
BOOL CGalleryBar::SetPaths(const QString& path)
{
    QString main;
    QString source;
    ResolvePaths(path, &main, &source);
    const BOOL changed = main != m_strMainFolder || source != m_strSourceFolder;
    m_strMainFolder = main;
    m_strSourceFolder = source;
    return changed;
}

BOOL CGalleryBar::ApplySettings()
{
    CGallerySettings* rec = FindSettings();
    if (rec == nullptr)
        return FALSE;
    // Before OnCreateBar there are no contents, and the values are only stored. The constructor
    // relies on this, and OnCreateBar later computes the metrics from them.
    const bool window = m_pContents != nullptr;
    // The worker reads the folders while it runs: they change only once it has stopped.
    QString main;
    QString source;
    // The new folders go into locals, so they can be compared while the worker is still reading
    // the old ones.
    ResolvePaths(rec->Path, &main, &source);
    const bool changed = main != m_strMainFolder || source != m_strSourceFolder;
    const QSize size(rec->PreviewWidth, rec->PreviewHeight);
    // A BOOL may hold any non-zero value for true, so both sides are reduced to true or false.
    // Otherwise 1 and 2 would count as a change and rebuild everything.
    if (changed || (rec->HasSubfolders != FALSE) != (m_bSubfolders != FALSE)) {
        if (window)
            StopWorker();
        m_strMainFolder = main;
        m_strSourceFolder = source;
        m_bSubfolders = rec->HasSubfolders;
        if (window) {
            // Lists and tabs belong to the old folder or mode, so they are all destroyed and made
            // again. The metrics have to be ready before CreateContents starts the worker and
            // RecalcLayout shows a list.
            DestroyContents();
            if (size != m_sizePreview || rec->ShowTitles != m_bTitles) {
                m_sizePreview = size;
                m_bTitles = rec->ShowTitles;
                CalcItemMetrics();
            }
            m_nSortBy = rec->SortBy;
            CreateContents();
            RecalcLayout();
        } else {
            m_sizePreview = size;
            m_bTitles = rec->ShowTitles;
            m_nSortBy = rec->SortBy;
        }
    } else {
        if (rec->SortBy != m_nSortBy) {
            m_nSortBy = rec->SortBy;
            if (window) {
                {
                    std::lock_guard lock(m_lock);
                    for (CGalleryBox* list : Lists())
                        list->ResetContent();
                }
                SyncScrollBar();
                {
                    std::lock_guard lock(m_lock);
                    // Clearing the scan time discards the record of the last scan, since the lists
                    // have just been emptied and need filling again.
                    m_timeLastScan = {};
                }
                if (m_hWake)
                    m_hWake->Set();
                ListFolderOnce();
            }
        }
        if (size != m_sizePreview || rec->ShowTitles != m_bTitles) {
            m_bTitles = rec->ShowTitles;
            if (window) {
                {
                    std::lock_guard lock(m_lock);
                    // Previews are dropped only when their size changes. Switching titles on or
                    // off alters the cell around the image, so existing images stay usable.
                    if (size != m_sizePreview) {
                        for (const auto& item : m_items)
                            FreeItem(item.get(), FALSE);
                        m_sizePreview = size;
                    }
                    // Has to follow the new size and title flag and come before the scroll ranges,
                    // which depend on the cell size.
                    CalcItemMetrics();
                    for (CGalleryBox* list : Lists()) {
                        list->UpdateScrollRange();
                        list->update();
                    }
                }
                SyncScrollBar();
                if (m_hWake)
                    m_hWake->Set();
            } else {
                m_sizePreview = size;
            }
        }
    }
    if ((rec->EnableTooltips != FALSE) != (m_bToolTips != FALSE)) {
        m_bToolTips = rec->EnableTooltips;
        if (window)
            SetBarStyle(m_bToolTips ? (GetBarStyle() | CBRS_TOOLTIPS) : (GetBarStyle() & ~CBRS_TOOLTIPS));
    }
    {
        // The worker reads these while it builds previews.
        std::lock_guard lock(m_lock);
        m_bAnimation = rec->EnableAnimation;
        m_bFastLoad = rec->EnableFastLoad;
    }

    // Runs on every successful call, even when no folder changed, and so also registers the
    // folders the first time, from the constructor.
    SetTextureSearchFolders(true);
    return TRUE;
}

// Drops every image and its data but keeps the item records, so the lists' pointers to them stay
// valid. The worker is woken to build the previews again.
void CGalleryBar::RefreshPreviews()
{
    {
        std::lock_guard lock(m_lock);
        m_timeLastScan = {};
        // Makes PurgePreviewFiles remove preview files that fast loading would otherwise keep.
        m_bPurge = TRUE;
        for (const auto& item : m_items)
            FreeItem(item.get(), FALSE);
    }
    if (m_hWake)
        m_hWake->Set();
    if (m_pList != nullptr)
        m_pList->update();
}

// Takes no lock itself: the caller must hold m_lock both for the search and for as long as it uses
// the iterator.
std::list<std::shared_ptr<CGalleryItem>>::iterator CGalleryBar::FindItem(const CGalleryItem* pItem)
{
    return std::find_if(m_items.begin(), m_items.end(), [pItem](const auto& item) { return item.get() == pItem; });
}

// Without bRemove the item keeps its place in m_items and loses only its image and data, which is
// why callers may use it inside a loop over that list. With bRemove the record itself goes and
// pItem may dangle afterwards.
void CGalleryBar::FreeItem(CGalleryItem* pItem, BOOL bRemove)
{
    if (pItem == nullptr)
        return;
    // RefreshPreviews, ApplySettings and OnDeleteItem already hold this lock when they call, so it
    // has to be one that the same thread can take twice.
    std::lock_guard lock(m_lock);
    pItem->hPreview = QImage();
    if (pItem->pData != nullptr) {
        if (pItem == m_pCurrentItem) {
            // The current item is withdrawn before its data is freed, so that whoever received it
            // can let go in time. During shutdown the call is left out.
            if (!m_bClosing)
                SetCurrentItem(nullptr);
            m_pCurrentItem = nullptr;
        }
        FreeItemData(pItem->pData);
        pItem->pData = nullptr;
    }
    if (bRemove) {
        if (pItem == m_pCurrentItem)
            m_pCurrentItem = nullptr;
        if (pItem == m_pInsertAfter)
            m_pInsertAfter = nullptr;
        // Erasing drops the list's reference. The object lives on only while another shared
        // pointer holds it, so the raw pointers above are cleared first.
        auto it = FindItem(pItem);
        if (it != m_items.end())
            m_items.erase(it);
    }
}

// Only the texture, picture and movie kinds have a place in the search folders; other kinds
// return. With bExists false an empty entry replaces the old one.
void CGalleryBar::SetTextureSearchFolders(bool bExists) const
{
    int index = -1;
    switch (m_nKind) {
    case kGalleryTextures: index = CTextureSearchFolders::kTextures; break;
    case kGalleryPictures: index = CTextureSearchFolders::kPictures; break;
    case kGalleryMovies: index = CTextureSearchFolders::kMovies; break;
    default: return;
    }
    // Another kind of cache may be installed, and it has no search folders to fill.
    auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache());
    if (loader == nullptr)
        return;
    CTextureSearchFolders::Gallery gallery;
    if (bExists)
        gallery = {true, m_strMainFolder.toStdString(), m_strSourceFolder.toStdString()};
    loader->GetSearchFolders().SetGallery(static_cast<CTextureSearchFolders::GalleryKind>(index), gallery);
}

// ---- Window side ----------------------------------------------------------------------------

BOOL CGalleryBar::OnCreateBar(CCreateContext* pContext)
{
    if (pContext != nullptr)
        m_pDocument = pContext->m_pCurrentDoc;
    // Has to exist before the calls below: CreateContents makes its children in it and fails
    // without it.
    m_pContents = new CGalleryContents(this);
    setWidget(m_pContents);
    m_pStatusTimer = new QTimer(this);
    // Five status checks a second on the window's thread, so CheckStatus has to stay short.
    m_pStatusTimer->setInterval(200);
    QObject::connect(m_pStatusTimer, &QTimer::timeout, this, [this] { CheckStatus(); });
    m_pStatusTimer->start();
    SetBarStyle(m_bToolTips ? (GetBarStyle() | CBRS_TOOLTIPS) : (GetBarStyle() & ~CBRS_TOOLTIPS));
    // The constructor stored the preview size and title flag without measuring anything, so the
    // cell size is first worked out here, before any list can draw.
    CalcItemMetrics();
    CreateContents();
    RecalcLayout();
    return TRUE;
}

// Ends in one of two states. If the folder can be watched there is a list or a tab strip, and a
// worker is started. Otherwise there are only a message and a button, no worker runs, and the
// result is still TRUE.
BOOL CGalleryBar::CreateContents()
{
    if (m_pContents == nullptr)
        return FALSE;
    // The watch on the main folder; a folder that cannot be watched gives the no-folder state.
    // Here it watches the folder's names only, which is made at once however large the folder
    // is and is all the first scan needs: no name made after it is missed. The worker widens it
    // to written files before it builds the first preview.
    int watch = -1;
    m_nMainWatch = -1;
    if (!m_strMainFolder.isEmpty()) {
        QString folder = m_strMainFolder;
        // The closing slash is cut off for the watch, except for the root folder, which would
        // become an empty path.
        if (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
            folder.chop(1);
        // Non-blocking, so reading an idle watch returns at once; close-on-exec, so programs
        // started from here do not inherit it.
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch >= 0) {
            m_nMainWatch = inotify_add_watch(watch, folder.toStdString().c_str(), kGalleryNamesWatchMask);
            // The descriptor has no use without a watch and is closed here. Setting it to -1 leads
            // into the no-folder state below.
            if (m_nMainWatch < 0) {
                ::close(watch);
                watch = -1;
            }
        }
    }
    if (watch < 0) {
        m_btnProperties = new QPushButton(QStringLiteral("Properties..."), m_pContents);
        m_btnProperties->setFont(m_fontMessage);
        SetDlgCtrlID(m_btnProperties, ID_GALLERY_PROPERTIES);
        // The button is also the connection's context, so the connection ends when DestroyContents
        // deletes it.
        QObject::connect(m_btnProperties, &QPushButton::clicked, m_btnProperties,
                         [this] { AfxDispatchCommand(this, ID_GALLERY_PROPERTIES); });
        m_wndMessage = new QLabel(kNoFolderText, m_pContents);
        m_wndMessage->setFont(m_fontMessage);
        m_wndMessage->setAlignment(Qt::AlignCenter);
        m_wndMessage->setTextFormat(Qt::PlainText);
        m_wndMessage->setWordWrap(true);
        m_wndMessage->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        SetDlgCtrlID(m_wndMessage, 0xFFFF);
        m_btnProperties->show();
        m_wndMessage->show();
        return TRUE;
    }
    m_hChange = watch;
    if (!m_bSubfolders) {
        auto* list = new CGalleryBox(this, QString());
        if (!list->Create(m_pContents)) {
            delete list;
            return FALSE;
        }
        m_pList = list;
    } else {
        // The strip is made once and kept; out of category mode it is empty and hidden. Its
        // scroll bar drives the shown list.
        if (m_wndTabs.parentWidget() == nullptr) {
            m_wndTabs.Create(TSS_FIXEDHEIGHT | TSS_SCROLLBAR, QRect(), m_pContents, ID_GALLERY_TABS);
            m_wndTabs.SetOwner(this);
            if (QScrollBar* bar = m_wndTabs.GetScrollBarCtrl())
                QObject::connect(bar, &QScrollBar::valueChanged, bar, [this](int value) {
                    // The values are compared because SyncScrollBar copies the other way; without
                    // the test the two bars would keep answering each other.
                    if (m_pList != nullptr && m_pList->GetScrollBar()->value() != value)
                        m_pList->GetScrollBar()->setValue(value);
                });
        }
        // No list is made here. In category mode m_pList stays null until OnAddCategory brings a
        // folder or ends a round by selecting one.
        m_bTabs = TRUE;
    }
    try {
        // Both events are made before StartWorker, and a failure to make either returns before any
        // thread exists.
        m_hWake = std::make_shared<CEvent>(CEvent::ResetMode::kAuto, true);
        m_hReply = std::make_shared<CEvent>(CEvent::ResetMode::kAuto, false);
    } catch (const std::system_error&) {
        return FALSE;
    }
    StartWorker();
    return TRUE;
}

// Needs a stopped worker, which may still be using lists and items. Afterwards CreateContents can
// build either mode from nothing.
void CGalleryBar::DestroyContents()
{
    {
        std::lock_guard lock(m_lock);
        if (m_bTabs) {
            // The pointers are collected while m_bTabs is still set, since Lists() would otherwise
            // look at m_pList alone. The flag is then cleared before the tabs go, so that
            // OnTabSelChange ignores any selection change this causes.
            std::vector<CGalleryBox*> lists = Lists();
            m_bTabs = FALSE;
            m_pList = nullptr;
            m_wndTabs.DeleteAllItems();
            m_wndTabs.hide();
            for (CGalleryBox* list : lists)
                delete list;
        } else if (m_pList != nullptr) {
            CGalleryBox* list = m_pList;
            // Cleared before the delete, so code reached from the list's destructor does not find
            // a half-destroyed list.
            m_pList = nullptr;
            delete list;
        }
        m_items.clear();
        m_pCurrentItem = nullptr;
        m_pInsertAfter = nullptr;
    }
    delete m_btnProperties;
    m_btnProperties = nullptr;
    delete m_wndMessage;
    m_wndMessage = nullptr;
}

// The bookmark is stored first because it needs m_bTabs and m_pList, which DestroyContents clears.
// The worker stops before the lists and items it uses are deleted.
void CGalleryBar::ShutDown()
{
    // The document may be gone already: the current item is not handed on any more.
    m_bClosing = TRUE;
    StoreBookmark();
    EndDrag();
    StopWorker();
    DestroyContents();
}

void CGalleryBar::StoreBookmark()
{
    // Without categories, or with none shown, the bookmark already stored is left as it was.
    if (!m_bTabs)
        return;
    if (CGallerySettings* settings = FindSettings(); settings != nullptr && m_pList != nullptr)
        settings->Bookmark = m_pList->Folder;
}

bool CGalleryBar::IsMouseCaptured()
{
    return QWidget::mouseGrabber() != nullptr || QGuiApplication::mouseButtons() != Qt::NoButton
        || CurrentDragImage != nullptr;
}

void CGalleryBar::OnAddCategory(const QString* pName, const QString* pFolder)
{
    if (IsMouseCaptured() || !m_bTabs)
        return;
    // A null folder adds nothing: it shows the list of the tab that is selected now, for example
    // when no category matched the bookmark.
    if (pFolder == nullptr) {
        m_pList = static_cast<CGalleryBox*>(m_wndTabs.GetItemText(m_wndTabs.GetCurSel()));
        RecalcLayout();
        return;
    }
    auto* list = new CGalleryBox(this, *pFolder);
    if (!list->Create(m_pContents)) {
        delete list;
        return;
    }
    // Only the label changes case: "WOOD" is shown as "Wood", while the list keeps the folder's
    // spelling for file access.
    QString text = pName != nullptr ? pName->toLower() : QString();
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    // The new tab goes right after the last one marked as synced. With two synced tabs followed by
    // an unsynced one, it gets index 2 and pushes the unsynced one back.
    int index = 0;
    for (int i = 0; i < m_wndTabs.GetItemCount(); ++i)
        if (auto* tabList = static_cast<CGalleryBox*>(m_wndTabs.GetItemText(i)); tabList != nullptr && tabList->Synced)
            index = i + 1;
    index = m_wndTabs.InsertItem(index, text, list);
    const CGallerySettings* settings = FindSettings();
    const QString bookmark = settings != nullptr ? settings->Bookmark : QString();
    // The first list becomes the shown one only if no bookmark is stored or it is the bookmarked
    // folder. Others wait in hidden tabs, so the user's last category can still win.
    if (m_pList == nullptr && (bookmark.isEmpty() || bookmark == list->Folder)) {
        m_pList = list;
        m_wndTabs.SetCurSel(index, FALSE);
    }
    RecalcLayout();
}

void CGalleryBar::OnRemoveCategory(int nTab)
{
    if (IsMouseCaptured() || !m_bTabs)
        return;
    auto* list = static_cast<CGalleryBox*>(m_wndTabs.GetItemText(nTab));
    if (list == nullptr)
        return;
    // The strip moves its selection and reports it while the old list still exists, which
    // shows the newly selected list.
    m_wndTabs.DeleteItem(nTab);
    // Still equal when the strip had no other list to show. It is cleared before the delete, and
    // RecalcLayout then hides the strip.
    if (m_pList == list)
        m_pList = nullptr;
    delete list;
    RecalcLayout();
}

void CGalleryBar::OnSyncItems(CGalleryBox* pList, const QString& names, const QSet<QString>* pTouched)
{
    if (IsMouseCaptured() || pList == nullptr)
        return;
    pList->SyncItems(names, this, pTouched);
    // Only the shown list drives the strip's scroll bar; a hidden one is copied over when it is
    // shown.
    if (pList == m_pList)
        SyncScrollBar();
}

// Messages carry raw pointers to strings, lists and scans, which must stay valid until the handler
// returns. The reply is set after the handler, even if it did nothing, so that a sender waiting on
// it is always released.
bool CGalleryBar::event(QEvent* event)
{
    const auto type = static_cast<UINT>(event->type());
    if (type == ApplyScanMessage()) {
        auto* scan = reinterpret_cast<CGalleryScan*>(static_cast<CMessageEvent*>(event)->lParam);
        // The result is stored before the reply is set, so a sender that wakes up reads the
        // finished value.
        if (scan != nullptr)
            scan->bApplied = ApplyScan(*scan) != FALSE;
        if (m_hReply)
            m_hReply->Set();
        return true;
    }
    if (type == AddCategoryMessage() || type == RemoveCategoryMessage() || type == SyncItemsMessage()
        || type == PreviewReadyMessage()) {
        auto* message = static_cast<CMessageEvent*>(event);
        if (type == AddCategoryMessage())
            OnAddCategory(reinterpret_cast<const QString*>(message->wParam), reinterpret_cast<const QString*>(message->lParam));
        else if (type == RemoveCategoryMessage())
            OnRemoveCategory(static_cast<int>(message->wParam));
        else if (type == SyncItemsMessage() && message->lParam != 0)
            OnSyncItems(reinterpret_cast<CGalleryBox*>(message->wParam), *reinterpret_cast<const QString*>(message->lParam));
        else if (type == PreviewReadyMessage())
            OnPreviewReady(static_cast<int>(message->wParam), reinterpret_cast<CGalleryItem*>(message->lParam));
        if (m_hReply)
            m_hReply->Set();
        return true;
    }
    return CViewBar::event(event);
}

void CGalleryBar::OnCategoryChange()
{
    auto* list = static_cast<CGalleryBox*>(m_wndTabs.GetItemText(m_wndTabs.GetCurSel()));
    // With nothing shown yet, a tab that is not synced is not taken. m_pList stays null, and
    // OnAddCategory can still pick the bookmarked category.
    if (list != nullptr && !list->Synced && m_pList == nullptr)
        return;
    m_pList = list;
    if (list != nullptr)
        RecalcLayout();
}

void CGalleryBar::OnCategoryOpen()
{
    if (m_pList == nullptr)
        return;
    // The main folder may hold only previews, so the same category under the source folder is
    // preferred where it exists. For "Wood/" and the source "/cd/tex/" this opens "/cd/tex/Wood/".
    QString folder = m_strMainFolder + m_pList->Folder;
    std::error_code ec;
    if (!m_strSourceFolder.isEmpty() && fs::is_directory(fs::path((m_strSourceFolder + m_pList->Folder).toStdString()), ec))
        folder = m_strSourceFolder + m_pList->Folder;
    OpenDesktopUrl(QUrl::fromLocalFile(folder));
}

void CGalleryBar::StepCategory(int nDirection)
{
    if (!m_bTabs)
        return;
    const int next = m_wndTabs.GetCurSel() + nDirection;
    // Stepping does not wrap: going past the first or last tab beeps and keeps the selection.
    if (next < 0 || next >= m_wndTabs.GetItemCount()) {
        MessageBeep(MB_OK);
        return;
    }
    m_wndTabs.SetCurSel(next, TRUE);
    if (m_pList != nullptr)
        m_pList->setFocus(Qt::OtherFocusReason);
}

// The properties command also comes from the button in the no-folder state, so its handler has to
// work without any list.
BEGIN_COMMAND_TABLE(CGalleryBar, CCmdTarget)
    ON_CONTROL(TSN_SELCHANGE, ID_GALLERY_TABS, OnTabSelChange)
    ON_CONTROL(TSN_DBLCLK, ID_GALLERY_TABS, OnTabDblClk)
    ON_COMMAND(ID_GALLERY_OPEN, OnGalleryOpen)
    ON_UPDATE_COMMAND_UI(ID_GALLERY_OPEN, OnUpdateNeedsSelection)
    ON_COMMAND(ID_GALLERY_EXPLORE, OnGalleryExplore)
    ON_UPDATE_COMMAND_UI(ID_GALLERY_EXPLORE, OnUpdateNeedsList)
    ON_COMMAND(ID_GALLERY_DELETE, OnGalleryDelete)
    ON_UPDATE_COMMAND_UI(ID_GALLERY_DELETE, OnUpdateNeedsSelection)
    ON_COMMAND(ID_GALLERY_TOOLTIPS, OnGalleryToolTips)
    ON_UPDATE_COMMAND_UI(ID_GALLERY_TOOLTIPS, OnUpdateToolTips)
    ON_COMMAND(ID_GALLERY_TITLES, OnGalleryTitles)
    ON_UPDATE_COMMAND_UI(ID_GALLERY_TITLES, OnUpdateTitles)
    ON_COMMAND(ID_GALLERY_ANIMATION, OnGalleryAnimation)
    ON_UPDATE_COMMAND_UI(ID_GALLERY_ANIMATION, OnUpdateAnimation)
    ON_COMMAND(ID_GALLERY_HIDE, OnGalleryHide)
    ON_COMMAND(ID_GALLERY_REFRESH, OnGalleryRefresh)
    ON_UPDATE_COMMAND_UI(ID_GALLERY_REFRESH, OnUpdateNeedsList)
    ON_COMMAND(ID_GALLERY_PROPERTIES, OnGalleryProperties)
END_COMMAND_TABLE()

void CGalleryBar::OnTabSelChange()
{
    if (!m_bTabs)
        return;
    OnCategoryChange();
    SyncScrollBar();
}

void CGalleryBar::OnTabDblClk()
{
    OnCategoryOpen();
}

BOOL CGalleryBar::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Installed handlers are asked first, and the base class sees a command only if none of them
    // took it.
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CViewBar::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CGalleryBar::OnListSelChange(CGalleryBox* pList)
{
    if (pList == m_pList)
        SyncScrollBar();
}

void CGalleryBar::OnPaletteChange()
{
    // Two-state images have the selected background drawn into them, so they must be built again
    // in the new colours. Other images stay as they are, and DrawItem reads the palette for their
    // surroundings each time.
    if (m_bTwoState)
        RefreshPreviews();
}

// ---- Metrics and layout ---------------------------------------------------------------------

QSize CGalleryBar::MeasureTitleFont(const QFont& font) const
{
    const QFontMetrics metrics(font);
    return {metrics.horizontalAdvance(QStringLiteral("Hooooooo")), metrics.height()};
}

// Needs m_sizePreview and m_bTitles set first. It picks the title font, the cell size and the
// number of previews to keep. A 96 by 96 preview without titles gives a cell of 104 by 104: 8 more
// in width, 2 + 6 more in height.
void CGalleryBar::CalcItemMetrics()
{
    std::lock_guard lock(m_lock);
    const int cellWidth = m_sizePreview.width() + 8;
    // If no font fits, this stays empty and DrawItem draws no title, while the cell still keeps 4
    // pixels for it.
    m_fontTitle.reset();
    int titleHeight = 2;
    if (m_bTitles) {
        titleHeight = 4;
        // Tried from large to small: the application's font at 8 and 7 points, then the system's
        // smallest readable font from 6 down to 1. The first whose sample is narrower than the
        // cell wins.
        std::vector<QFont> candidates;
        for (int points : {8, 7}) {
            QFont font = QApplication::font();
            font.setPointSize(points);
            candidates.push_back(font);
        }
        const QString small = QFontDatabase::systemFont(QFontDatabase::SmallestReadableFont).family();
        for (int points = 6; points >= 1; --points) {
            QFont font(small);
            font.setPointSize(points);
            candidates.push_back(font);
        }
        for (const QFont& font : candidates) {
            const QSize text = MeasureTitleFont(font);
            if (text.width() < cellWidth) {
                m_fontTitle = font;
                titleHeight = text.height();
                break;
            }
        }
    }
    m_nTitleHeight = titleHeight;
    // Four bytes a pixel, widened before the multiplication so that it cannot overflow an int. A
    // 96 by 96 preview counts as 36864 + 32 bytes, so a budget of 1000000 would hold 27.
    const int64_t bytes = static_cast<int64_t>(m_sizePreview.width()) * m_sizePreview.height() * 32 / 8;
    const int64_t count = m_nPreviewBudget / (bytes + 32);
    // The limit only grows: going back to larger previews does not lower it again.
    if (count > m_nMaxPreviews)
        m_nMaxPreviews = static_cast<int>(count);
    m_sizeCell = QSize(cellWidth, m_sizePreview.height() + titleHeight + 6);
}

// Rounds the space inside the frame to whole cells, with an exact half going down. For 300 with a
// frame of 4 and cells of 104, (296 + 51) / 104 is 3, which gives 316. Less than about half a cell
// leaves the frame alone.
int CGalleryBar::SnapSize(int nValue, int nFrame, int nCell)
{
    if (nCell <= 0)
        return nValue;
    return ((nValue - nFrame + nCell / 2 - 1) / nCell) * nCell + nFrame;
}

void CGalleryBar::FitSizesToContent()
{
    const int frameX = 2 * CGalleryBox::FrameWidth();
    // Heights also include the scroll bar's row, which lies below the cells and holds the tab
    // strip in category mode.
    const int frameY = frameX + style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_nVertDockWidth = SnapSize(m_nVertDockWidth, frameX, m_sizeCell.width());
    m_nFloatWidth = SnapSize(m_nFloatWidth, frameX, m_sizeCell.width());
    m_nHorzDockHeight = SnapSize(m_nHorzDockHeight, frameY, m_sizeCell.height());
    m_nFloatHeight = SnapSize(m_nFloatHeight, frameY, m_sizeCell.height());
}

// Handles three states: the no-folder message with its button, nothing to show, and a shown list
// with or without the tab strip. It can be called at any time, even before the contents exist.
void CGalleryBar::RecalcLayout()
{
    if (m_pContents == nullptr)
        return;
    const QRect r = m_pContents->rect();
    if (m_btnProperties != nullptr && m_wndMessage != nullptr) {
        // The dialog base units are those of the application's font; the button is never
        // narrower than its text.
        const QFontMetrics metrics(QApplication::font());
        const int baseX = std::max(1, metrics.averageCharWidth());
        const int baseY = std::max(1, metrics.height());
        const int w = std::max(10 * baseX, m_btnProperties->sizeHint().width());
        const int h = 3 * baseY / 2;
        const int left = r.left();
        const int right = r.left() + r.width();
        const int bottom = r.top() + r.height();
        // The button sits at the bottom with the label above it. In an area 100 high with a button
        // of 24, the button starts at 75 and the label covers 1 to 72.
        m_btnProperties->setGeometry((left + right - w) / 2, bottom - h - 1, w, h);
        m_wndMessage->setGeometry(left + 1, r.top() + 1, std::max(0, right - left - 2),
                                  std::max(0, bottom - r.top() - h - 4));
        m_wndMessage->update();
        return;
    }
    if (m_pList == nullptr) {
        if (m_bTabs)
            m_wndTabs.hide();
        return;
    }
    m_pList->setGeometry(r);
    if (m_bTabs) {
        const QRect client = m_pList->ClientArea();
        const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        // The list fills the whole area and the strip is laid over the row below its client area,
        // where the list's own scroll bar would be.
        m_wndTabs.setGeometry(r.left() + client.left(), r.top() + client.top() + client.height(), client.width(), extent);
        if (m_pList->isHidden()) {
            const std::vector<CGalleryBox*> lists = Lists();
            // Noted before any list is hidden, because hiding a focused widget makes it lose the
            // focus. The newly shown list takes it over only if another list had it.
            const bool focusInOther = std::any_of(lists.begin(), lists.end(), [this](CGalleryBox* list) {
                return list != m_pList && list->hasFocus();
            });
            m_pList->show();
            if (focusInOther)
                m_pList->setFocus(Qt::OtherFocusReason);
            for (CGalleryBox* list : lists)
                if (list != m_pList && !list->isHidden())
                    list->hide();
        }
        if (m_wndTabs.isHidden())
            m_wndTabs.show();
        // Strip and list are siblings that overlap, so the strip has to be on top to be seen and
        // clicked.
        m_wndTabs.raise();
    } else if (m_pList->isHidden()) {
        m_pList->show();
    }
    SyncScrollBar();
}

// Copies from the shown list to the strip. The other direction is the valueChanged connection made
// in CreateContents.
void CGalleryBar::SyncScrollBar()
{
    if (!m_bTabs || m_pList == nullptr)
        return;
    QScrollBar* from = m_pList->GetScrollBar();
    QScrollBar* to = m_wndTabs.GetScrollBarCtrl();
    if (from == nullptr || to == nullptr)
        return;
    to->setRange(from->minimum(), from->maximum());
    to->setPageStep(from->pageStep());
    to->setValue(from->value());
    to->setEnabled(from->isEnabled());
    to->update();
}

// ---- Drawing --------------------------------------------------------------------------------

void CGalleryBar::DrawItem(QPainter& painter, CGalleryBox* pList, int nIndex, const QRect& cell, bool bSelected,
                           bool bFocus)
{
    CGalleryItem* item = pList->GetItem(nIndex);
    // Items are made when their cell is first drawn, so entries never scrolled into view cost
    // neither a record nor a preview.
    if (item == nullptr) {
        auto created = std::make_shared<CGalleryItem>();
        created->strPath = pList->GetEntryPath(nIndex);
        created->pList = pList;
        {
            std::lock_guard lock(m_lock);
            auto where = m_items.begin();
            // Each new item goes behind the one made before it, so NextItemWithoutThumbnail meets
            // a run of cells in drawing order. Without a previous item it goes to the front; if
            // that one is no longer in the list, to the end.
            if (m_pInsertAfter != nullptr) {
                where = FindItem(m_pInsertAfter);
                if (where != m_items.end())
                    ++where;
            }
            m_items.insert(where, created);
            m_pInsertAfter = created.get();
        }
        item = created.get();
        pList->SetItem(nIndex, item);
        if (m_hWake)
            m_hWake->Set();
    }
    // The worker takes the data out of an item while it builds it, and stores the preview and
    // the data back under the lock: both are read under it.
    QImage preview;
    QImage frames;
    bool hasData = false;
    {
        std::lock_guard lock(m_lock);
        // QImage shares its pixels and copies them only on writing, so these copies are cheap and
        // stay valid after the lock is released, even if FreeItem clears the originals.
        preview = item->hPreview;
        hasData = item->pData != nullptr;
        if (m_nWantedPreview != -1 && item == m_pAnimatedItem)
            frames = m_bmpFrames;
    }
    // A selected item whose data has not arrived yet is passed over, and a later draw announces
    // it. The pointer is set before the call, so drawing from inside it does not announce the item
    // again.
    if (bSelected && hasData && item != m_pCurrentItem) {
        m_pCurrentItem = item;
        SetCurrentItem(item);
    }
    QSize image = m_sizePreview;
    // A two-state image holds the normal picture above the selected one. An image 96 wide and 192
    // high is therefore shown as 96 by 96.
    if (!preview.isNull())
        image = QSize(preview.width(), m_bTwoState ? preview.height() / 2 : preview.height());
    // Centres the image in the preview area, which starts 4 pixels inside the cell. A 64 by 48
    // image in a 96 by 96 area starts 20 right and 28 down.
    const QRect imageRect(cell.left() + (m_sizePreview.width() - image.width()) / 2 + 4,
                          cell.top() + (m_sizePreview.height() - image.height()) / 2 + 4, image.width(), image.height());
    const QPalette& palette = pList->palette();
    const QColor back = palette.color(bSelected ? QPalette::Highlight : QPalette::Base);
    // These four fills cover the cell around the image; the image's own area is painted further
    // down. QRect::right() and bottom() name the last pixel inside, hence the + 1 for the
    // neighbouring strips.
    painter.fillRect(QRect(cell.left(), imageRect.top(), imageRect.left() - cell.left(), imageRect.height()), back);
    painter.fillRect(QRect(imageRect.right() + 1, imageRect.top(), cell.right() - imageRect.right(), imageRect.height()), back);
    painter.fillRect(QRect(cell.left(), cell.top(), cell.width(), imageRect.top() - cell.top()), back);
    painter.fillRect(QRect(cell.left(), imageRect.bottom() + 1, cell.width(), cell.bottom() - imageRect.bottom()), back);

    const QRect title(cell.left(), imageRect.bottom() + 1, cell.width(), cell.bottom() - imageRect.bottom());
    if (m_fontTitle && title.height() > 0) {
        QString text = pList->GetText(nIndex);
        MakeDisplayName(text);
        painter.setFont(*m_fontTitle);
        EllipsizeText(text, painter.fontMetrics(), title.width());
        painter.setPen(palette.color(bSelected ? QPalette::HighlightedText : QPalette::Text));
        painter.drawText(title, Qt::AlignHCenter | Qt::AlignBottom | Qt::TextSingleLine, text);
    }
    // Items still without a preview get a dotted pattern, so the cell shows its place at full size
    // while the image is being made.
    if (preview.isNull()) {
        painter.fillRect(imageRect, palette.color(QPalette::Base));
        painter.fillRect(imageRect, QBrush(palette.color(QPalette::Text), Qt::Dense4Pattern));
    } else if (!frames.isNull()) {
        // Animation frames lie side by side in one image: with frames 96 wide, frame 3 is cut out
        // at x = 288.
        painter.drawImage(imageRect.topLeft(), frames,
                          QRect(m_nFrame * m_sizeFrame.width(), 0, image.width(), image.height()));
    } else {
        // The selected half starts one picture height down, at 96 for a two-state image of 192.
        const int y = m_bTwoState && bSelected ? image.height() : 0;
        painter.drawImage(imageRect.topLeft(), preview, QRect(0, y, image.width(), image.height()));
    }
    if (bFocus) {
        QPen pen(palette.color(QPalette::Text), 1, Qt::DotLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // A one-pixel pen makes drawRect reach one pixel beyond the rectangle on the right and
        // bottom, so it is shrunk to stay within the cell.
        painter.drawRect(cell.adjusted(0, 0, -1, -1));
    }
}

void CGalleryBar::OnDeleteItem(CGalleryBox*, CGalleryItem* pItem)
{
    // Null stands for an entry that DrawItem never reached, so there is nothing to free.
    if (pItem == nullptr)
        return;
    std::lock_guard lock(m_lock);
    FreeItem(pItem, TRUE);
}

// ---- Preview files --------------------------------------------------------------------------

CPreviewFormat CGalleryBar::PreviewFormat() const
{
    const QPalette palette = m_pList != nullptr ? m_pList->palette() : QApplication::palette();
    return {GetKind(), m_sizePreview, m_bTwoState != FALSE, palette.color(QPalette::Base),
            palette.color(QPalette::Highlight)};
}

// Previews of source items go into the main folder, as the source may be read-only. With source
// "/cd/tex/" and main "/p/Textures/", "/cd/tex/Wood/oak.jpg" gives
// "/p/Textures/Wood/@oak.jpg.gpi". Any other item gets its preview beside it, as "oak.jpg.gpi".
QString CGalleryBar::MakePreviewPath(const QString& itemPath) const
{
    if (!m_strSourceFolder.isEmpty()
        && StartsWithNoCase(itemPath.toStdString(), m_strSourceFolder.toStdString())) {
        const QString rest = itemPath.mid(m_strSourceFolder.size());
        const qsizetype slash = rest.lastIndexOf(QLatin1Char('/'));
        // With no slash left, slash is -1: left(0) is empty and mid(0) is the whole name, so items
        // directly in the source folder work too.
        return m_strMainFolder + rest.left(slash + 1) + QLatin1Char('@') + rest.mid(slash + 1) + QStringLiteral(".gpi");
    }
    return itemPath + QStringLiteral(".gpi");
}

// Returns a null image for each reason not to use the file: missing, older than its item, too
// large, unreadable or not decodable.
QImage CGalleryBar::ReadPreviewBitmap(const QString& itemPath, const PreviewItemReader* pItemReader) const
{
    const QString previewPath = MakePreviewPath(itemPath);
    std::error_code ec;
    const auto previewTime = fs::last_write_time(fs::path(previewPath.toStdString()), ec);
    if (ec)
        return {};
    std::error_code itemError;
    const auto itemTime = fs::last_write_time(fs::path(itemPath.toStdString()), itemError);
    // An item whose time cannot be read does not make its preview stale, and equal times count as
    // current.
    if (!itemError && previewTime < itemTime)
        return {};
    const CPreviewFormat format = PreviewFormat();
    // The largest file the format allows, with room for a kind's record.
    const size_t cap = kPreviewHeaderSize + 12 + static_cast<size_t>(kMaxPreviewSize) * kMaxPreviewSize * 4
                     + static_cast<size_t>(kMaxPreviewSize) * 32 + (16u << 20);
    const std::optional<std::string> bytes = ReadWholeFile(fs::path(previewPath.toStdString()), cap);
    if (!bytes)
        return {};
    return DecodePreviewFile(format,
                             std::span(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size()), pItemReader);
}

// Returns 1 only when the file was saved. A folder that cannot be made, an image that cannot be
// encoded and a failed save all give 0.
int CGalleryBar::WritePreviewBitmap(const QString& itemPath, const QImage& preview,
                                    const PreviewItemWriter* pItemWriter) const
{
    const QString previewPath = MakePreviewPath(itemPath);
    if (!EnsureFolderExists(previewPath))
        return 0;
    const std::optional<std::vector<uint8_t>> bytes = EncodePreviewFile(PreviewFormat(), preview, pItemWriter);
    if (!bytes)
        return 0;
    return SaveFileAtomically(fs::path(previewPath.toStdString()), std::span<const uint8_t>(*bytes)) ? 1 : 0;
}

// Both name lists are separated by line feeds. "oak.jpg.gpi" survives only if fast loading is on,
// no purge is asked for and "oak.jpg" is among the items.
void CGalleryBar::PurgePreviewFiles(const QString& previewNames, const QString& itemNames, const QString& folder) const
{
    const QStringList items = itemNames.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    bool keepNamed = false;
    {
        // The worker purges while the window's thread may apply new settings.
        std::lock_guard lock(m_lock);
        // Only the flags are read under the lock, so the window's thread does not wait for the
        // disk work below.
        keepNamed = m_bFastLoad && !m_bPurge;
    }
    for (const QString& name : previewNames.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        bool keep = false;
        if (keepNamed && name.endsWith(QStringLiteral(".gpi"), Qt::CaseInsensitive)) {
            keep = items.contains(name.left(name.size() - 4), Qt::CaseSensitive);
        }
        if (keep)
            continue;
        const QString path = folder + name;
        // The name alone is not enough to delete a file: it must also be recognised as a preview
        // of this kind. A failed removal is ignored.
        if (IsOwnPreviewFile(path, GetKind())) {
            std::error_code ec;
            fs::remove(fs::path(path.toStdString()), ec);
        }
    }
}

// ---- Lists and new items ---------------------------------------------------------------------

BOOL CGalleryBar::IsItemListed(const QString& path) const
{
    QString rest;
    const std::string native = path.toStdString();
    if (!m_strMainFolder.isEmpty() && StartsWithNoCase(native, m_strMainFolder.toStdString()))
        rest = path.mid(m_strMainFolder.size());
    else if (!m_strSourceFolder.isEmpty() && StartsWithNoCase(native, m_strSourceFolder.toStdString()))
        rest = path.mid(m_strSourceFolder.size());
    else
        return FALSE;
    CGalleryBox* candidate = nullptr;
    if (m_bSubfolders) {
        for (int i = 0; i < m_wndTabs.GetItemCount(); ++i) {
            auto* list = static_cast<CGalleryBox*>(m_wndTabs.GetItemText(i));
            if (list == nullptr)
                continue;
            if (list->Folder.isEmpty()) {
                // The list with an empty folder fits any path, so it is only a fallback while the
                // loop goes on looking for a real match.
                candidate = list;
                continue;
            }
            if (rest.startsWith(list->Folder, Qt::CaseInsensitive)) {
                candidate = list;
                rest = rest.mid(list->Folder.size());
                break;
            }
        }
    } else {
        candidate = m_pList;
    }
    // A slash that is still left means a deeper folder, which none of the lists shows.
    return candidate != nullptr && !rest.contains(QLatin1Char('/')) && candidate->FindStringExact(rest) >= 0;
}

// Dots are refused along with the path characters: "oak.v2" and ".." both fail. MakeItemPath adds
// the extension itself afterwards.
BOOL CGalleryBar::IsValidItemName(const QString& name)
{
    static const QString kBad = QStringLiteral("\\/:?*<>|.,\"");
    return !name.isEmpty() && std::none_of(name.begin(), name.end(), [](QChar c) { return kBad.contains(c); })
        ? TRUE
        : FALSE;
}

// Gives the labels on the tabs, not the folder names. MakeItemPath takes such a label and finds
// the folder that belongs to it.
QStringList CGalleryBar::GetCategoryNames() const
{
    QStringList categories;
    if (!m_bTabs)
        return categories;
    for (int i = 0; i < m_wndTabs.GetItemCount(); ++i) {
        QString text;
        m_wndTabs.GetItemText(i, &text);
        categories.push_back(text);
    }
    return categories;
}

// Returns 0 on success, -1 for a bad name, -2 for a bad category or a folder that cannot be made,
// and -3 if the user keeps the existing file. The path is written only on success.
int CGalleryBar::MakeItemPath(QString& path, const QString& name, const QString& extension, const QString& category,
                              UINT nPromptId)
{
    auto bad = [](const QString& text) { return !IsValidItemName(text); };
    if (bad(name))
        return -1;
    QString result = m_strMainFolder;
    if (m_bTabs) {
        if (bad(category))
            return -2;
        QString folder = category + QLatin1Char('/');
        for (int i = m_wndTabs.GetItemCount() - 1; i >= 0; --i) {
            QString text;
            auto* list = static_cast<CGalleryBox*>(m_wndTabs.GetItemText(i, &text));
            if (list != nullptr && text.compare(category, Qt::CaseInsensitive) == 0) {
                // An existing category's own folder is used, so typing "wood" for a folder "WOOD/"
                // does not make a second one where file names are case-sensitive.
                folder = list->Folder;
                break;
            }
        }
        result += folder;
        // Runs before the question below, so a new category's folder remains even if the user then
        // answers no.
        if (!EnsureFolderExists(result))
            return -2;
    }
    result += name + extension;
    // Ask before replacing a file that is listed or that exists on disk but is not listed yet.
    std::error_code ec;
    if (IsItemListed(result) || fs::exists(fs::path(result.toStdString()), ec)) {
        const QString question = LoadString(nPromptId).replace(QStringLiteral("%1"), name);
        if (AfxMessageBox(question, MB_YESNO | MB_ICONQUESTION) != IDYES)
            return -3;
    }
    path = result;
    return 0;
}

// ---- The kinds' operations: the base behaviour ------------------------------------------------

BOOL CGalleryBar::IsGalleryFile(const QString&)
{
    return TRUE;
}

void CGalleryBar::PostScan(QString&)
{
}

// "OAK.JPG" becomes "Oak" and "oak.v2.jpg" becomes "Oak.v2". A name whose only dot comes first,
// such as ".jpg", is kept whole.
void CGalleryBar::MakeDisplayName(QString& name)
{
    name = name.toLower();
    if (!name.isEmpty())
        name[0] = name[0].toUpper();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
}

void CGalleryBar::AdjustPath(QString&)
{
}

// An item whose data stays null never becomes the current item in DrawItem. A kind that allocates
// data here also has to release it in FreeItemData.
void* CGalleryBar::AllocItemData()
{
    return nullptr;
}

void CGalleryBar::FreeItemData(void*)
{
}

// An item left with a null image keeps its dotted cell and is found again by
// NextItemWithoutThumbnail.
QImage CGalleryBar::MakeThumbnail(const QString&, int, int, void*, const QImage&, BOOL*)
{
    return {};
}

QString CGalleryBar::GetItemInfo(void*)
{
    return {};
}

int CGalleryBar::StartPreview()
{
    return 0;
}

void CGalleryBar::StopPreview()
{
    // DrawItem reads the frames and the animated item under the same lock, so it sees either all
    // of the animation or none of it.
    std::lock_guard lock(m_lock);
    m_bmpFrames = QImage();
    m_nFrames = 0;
    m_nFrame = 0;
    m_pAnimatedItem = nullptr;
    m_nDirection = 0;
    m_pPreview = nullptr;
}

// Takes no lock, so the caller must hold m_lock during the walk and for as long as it uses the raw
// pointer, which FreeItem could otherwise invalidate.
CGalleryItem* CGalleryBar::NextItemWithoutThumbnail()
{
    for (const auto& item : m_items)
        if (item->hPreview.isNull())
            return item.get();
    return nullptr;
}

BOOL CGalleryBar::AnimatePreview(int, QImage*, const QRect&)
{
    return FALSE;
}

void CGalleryBar::SerializeItemData(void*, CBinaryReader*, CBinaryWriter*)
{
}

void CGalleryBar::SetCurrentItem(CGalleryItem*)
{
}

void CGalleryBar::ItemChanged(const QString&)
{
}

void CGalleryBar::OpenItem(void*, const QString& path)
{
    OpenDesktopUrl(QUrl::fromLocalFile(path));
}

int CGalleryBar::QueryDrop(int, int, CDragImage* pDrag)
{
    // Accepts only drags that started in this bar, and as a move. A null drag is refused.
    return pDrag != nullptr && pDrag->GetSource() == this ? DROP_MOVE : DROP_REFUSED;
}

void CGalleryBar::DoDrop(int, int, CDragImage*)
{
}
