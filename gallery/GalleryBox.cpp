#include "gallery/GalleryBox.h"

#include "gallery/GalleryBar.h"
#include "platform/MenuResource.h"
#include "platform/Prompt.h"
#include "platform/WinApp.h"
#include "platform/WndId.h"
#include "platform/base/NoCase.h"
#include "res/resource.h"

#include <QtCore/QHash>
#include <QtGui/QFontMetrics>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtWidgets/QMenu>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QToolTip>
#include <QtWidgets/QStyle>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

using TimePoint = std::chrono::system_clock::time_point;

// A file's modification time at full precision; zero when it cannot be read.
TimePoint FileTime(const QString& path)
{
    std::error_code ec;
    const auto time = fs::last_write_time(fs::path(path.toStdString()), ec);
    if (ec)
        return {};
    return std::chrono::file_clock::to_sys(time);
}

// The modification times of one folder's files, looked up by name relative to the folder, so
// that a list of thousands of entries does not resolve the whole path for each.
class CFolderTimes {
public:
    explicit CFolderTimes(const QString& folder)
        : m_fd(folder.isEmpty() ? -1 : ::open(folder.toStdString().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
          m_folder(folder)
    {
    }
    ~CFolderTimes()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    CFolderTimes(const CFolderTimes&) = delete;
    CFolderTimes& operator=(const CFolderTimes&) = delete;

    TimePoint Time(const QString& name) const
    {
        if (m_fd < 0)
            return FileTime(m_folder + name);
        struct stat info {};
        if (::fstatat(m_fd, name.toStdString().c_str(), &info, 0) != 0)
            return {};
        return TimePoint(std::chrono::duration_cast<TimePoint::duration>(std::chrono::seconds(info.st_mtim.tv_sec)
                                                                         + std::chrono::nanoseconds(info.st_mtim.tv_nsec)));
    }

private:
    int m_fd;
    QString m_folder;
};

bool LessNoCase(const QString& a, const QString& b)
{
    // Plain ASCII names (nearly all) are compared here with ASCII letters folded to lower case,
    // which is what the full comparison does to them; anything else goes to the full one.
    const qsizetype common = std::min(a.size(), b.size());
    const QChar* pa = a.constData();
    const QChar* pb = b.constData();
    // Characters alike fold alike, in the full comparison too: the comparison starts where the
    // names first differ (names of one folder often share a long start).
    qsizetype i = 0;
    while (i + 4 <= common && std::memcmp(pa + i, pb + i, 4 * sizeof(QChar)) == 0)
        i += 4;
    for (; i < common; ++i) {
        char16_t ca = pa[i].unicode();
        char16_t cb = pb[i].unicode();
        if (ca >= 0x80 || cb >= 0x80)
            return QString::compare(a, b, Qt::CaseInsensitive) < 0;
        if (ca >= u'A' && ca <= u'Z')
            ca += u'a' - u'A';
        if (cb >= u'A' && cb <= u'Z')
            cb += u'a' - u'A';
        if (ca != cb)
            return ca < cb;
    }
    return a.size() < b.size();
}

} // namespace

CGalleryBox::CGalleryBox(CGalleryBar* pBar, const QString& folder) : Folder(folder), m_pBar(pBar)
{
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    m_pScrollBar = new QScrollBar(Qt::Horizontal, this);
    m_pScrollBar->setFocusPolicy(Qt::NoFocus);
    QObject::connect(m_pScrollBar, &QScrollBar::valueChanged, this, [this] {
        update();
        if (m_pBar != nullptr)
            m_pBar->OnListSelChange(this);
    });
    hide();
}

CGalleryBox::~CGalleryBox()
{
    ResetContent();
}

BOOL CGalleryBox::Create(QWidget* pParent)
{
    if (IsCreateFailing(AFX_IDW_PANE_FIRST))
        return FALSE;
    setParent(pParent);
    SetDlgCtrlID(this, AFX_IDW_PANE_FIRST);
    resize(64, 64);
    hide();
    return TRUE;
}

QString CGalleryBox::GetText(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_entries[static_cast<size_t>(nIndex)].text : QString();
}

CGalleryItem* CGalleryBox::GetItem(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() ? m_entries[static_cast<size_t>(nIndex)].pItem : nullptr;
}

void CGalleryBox::SetItem(int nIndex, CGalleryItem* pItem)
{
    if (nIndex >= 0 && nIndex < GetCount())
        m_entries[static_cast<size_t>(nIndex)].pItem = pItem;
}

bool CGalleryBox::IsSourceEntry(int nIndex) const
{
    return nIndex >= 0 && nIndex < GetCount() && m_entries[static_cast<size_t>(nIndex)].bSource;
}

QString CGalleryBox::GetEntryPath(int nIndex) const
{
    if (CGalleryItem* item = GetItem(nIndex))
        return item->strPath;
    const bool source = IsSourceEntry(nIndex) && !m_pBar->m_strSourceFolder.isEmpty();
    return (source ? m_pBar->m_strSourceFolder : m_pBar->m_strMainFolder) + Folder + GetText(nIndex);
}

int CGalleryBox::FindStringExact(const QString& text) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (m_entries[static_cast<size_t>(i)].text == text)
            return i;
    for (int i = 0; i < GetCount(); ++i)
        if (m_entries[static_cast<size_t>(i)].text.compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CGalleryBox::AddString(const QString& text, bool bSource)
{
    auto where = std::upper_bound(m_entries.begin(), m_entries.end(), text,
                                  [](const QString& t, const Entry& e) { return LessNoCase(t, e.text); });
    return InsertString(static_cast<int>(where - m_entries.begin()), text, bSource);
}

int CGalleryBox::InsertString(int nIndex, const QString& text, bool bSource)
{
    nIndex = std::clamp(nIndex < 0 ? GetCount() : nIndex, 0, GetCount());
    m_entries.insert(m_entries.begin() + nIndex, Entry{text, nullptr, bSource});
    if (m_nSelection >= nIndex)
        ++m_nSelection;
    UpdateScrollRange();
    update();
    return nIndex;
}

void CGalleryBox::DeleteString(int nIndex)
{
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    CGalleryItem* item = m_entries[static_cast<size_t>(nIndex)].pItem;
    m_entries.erase(m_entries.begin() + nIndex);
    if (m_nSelection == nIndex)
        m_nSelection = -1;
    else if (m_nSelection > nIndex)
        --m_nSelection;
    if (m_pBar != nullptr)
        m_pBar->OnDeleteItem(this, item);
    UpdateScrollRange();
    update();
}

void CGalleryBox::ResetContent()
{
    std::vector<Entry> entries;
    entries.swap(m_entries);
    m_nSelection = -1;
    if (m_pBar != nullptr)
        for (const Entry& entry : entries)
            m_pBar->OnDeleteItem(this, entry.pItem);
    UpdateScrollRange();
    update();
}

void CGalleryBox::SetCurSel(int nIndex)
{
    if (nIndex < -1 || nIndex >= GetCount())
        return;
    m_nSelection = nIndex;
    EnsureVisible(nIndex);
    update();
}

void CGalleryBox::SyncItems(const QString& names, CGalleryBar* pBar, const QSet<QString>* pTouched)
{
    // The names, in the order listed, with a lookup by text.
    std::vector<QString> listed;
    {
        const std::u16string_view text(reinterpret_cast<const char16_t*>(names.constData()), static_cast<size_t>(names.size()));
        listed.reserve(static_cast<size_t>(std::count(text.begin(), text.end(), u'\n')) + 1);
        for (size_t from = 0; from < text.size();) {
            const size_t to = std::min(text.find(u'\n', from), text.size());
            if (to > from)
                listed.emplace_back(names.constData() + from, static_cast<qsizetype>(to - from));
            from = to + 1;
        }
    }
    std::vector<bool> taken(listed.size(), false);
    // The lookup finds the kept entries among the names and the first listing of a name listed
    // twice. Names in strictly rising order, ignoring case (a folder's listing mostly), are all
    // different and already in the list's name order: a first fill of them needs no lookup and,
    // sorted by name, no sort.
    const bool risingNoCase = std::adjacent_find(listed.begin(), listed.end(), [](const QString& a, const QString& b) {
                                  return !LessNoCase(a, b);
                              }) == listed.end();
    const bool needLookup = !m_entries.empty() || !risingNoCase;
    QHash<QString, size_t> lookup;
    if (needLookup) {
        lookup.reserve(static_cast<qsizetype>(listed.size()));
        for (size_t i = listed.size(); i-- > 0;)
            lookup.insert(listed[i], i);
    }

    const bool byDate = pBar->m_nSortBy == 1 || pBar->m_nSortBy == 2;
    const bool descending = pBar->m_nSortBy == 2;
    const QString mainBase = pBar->m_strMainFolder + Folder;
    const bool hasSource = !pBar->m_strSourceFolder.isEmpty();
    const QString sourceBase = hasSource ? pBar->m_strSourceFolder + Folder : QString();
    const bool listingSource = SourceItems != FALSE;
    const TimePoint now = std::chrono::system_clock::now();

    const CFolderTimes mainTimes(mainBase);
    const CFolderTimes sourceTimes(sourceBase);
    const int selectedBefore = m_nSelection;
    std::vector<Entry> kept;
    std::vector<TimePoint> times;
    kept.reserve(m_entries.size());
    int selection = -1;
    std::vector<QString> changedPaths;
    std::vector<CGalleryItem*> deleted;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        Entry& entry = m_entries[i];
        QString path;
        bool fromSource = false;
        TimePoint time;
        if (entry.pItem != nullptr) {
            path = entry.pItem->strPath;
            fromSource = hasSource && StartsWithNoCase(path.toStdString(), sourceBase.toStdString());
            time = FileTime(path);
        } else if (entry.bSource && hasSource) {
            path = sourceBase + entry.text;
            fromSource = true;
            time = sourceTimes.Time(entry.text);
        } else {
            path = mainBase + entry.text;
            time = mainTimes.Time(entry.text);
        }
        const auto found = lookup.constFind(entry.text);
        const bool among = found != lookup.constEnd() && !taken[found.value()];
        bool keep = true;
        if (!among) {
            if (fromSource == listingSource) {
                keep = false;
                changedPaths.push_back(path);
            }
        } else {
            const bool changed = (!listingSource && fromSource) || (time > pBar->m_timeLastScan && time <= now)
                || (pTouched != nullptr && pTouched->contains(path));
            if (changed) {
                if (entry.pItem != nullptr)
                    pBar->FreeItem(entry.pItem, FALSE);
                changedPaths.push_back(path);
                if (byDate || fromSource != listingSource)
                    keep = false;
            }
            if (keep)
                taken[found.value()] = true;
        }
        if (keep) {
            if (static_cast<int>(i) == selectedBefore)
                selection = static_cast<int>(kept.size());
            kept.push_back(std::move(entry));
            if (byDate)
                times.push_back(time);
        } else {
            deleted.push_back(entry.pItem);
        }
    }
    m_entries.swap(kept);
    m_nSelection = selection;
    for (CGalleryItem* item : deleted)
        pBar->OnDeleteItem(this, item);
    for (const QString& path : changedPaths)
        pBar->ItemChanged(path);

    // The new entries, merged in one pass: sorted by name or by time, each after the entries
    // that compare equal, so equal ones keep the order in which they were found.
    const bool newInSource = listingSource && hasSource;
    // A new entry is its place among the listed names, whose text it takes when merged.
    struct NewEntry {
        TimePoint time;
        size_t order;
    };
    std::vector<NewEntry> added;
    added.reserve(listed.size());
    for (size_t i = 0; i < listed.size(); ++i) {
        if (taken[i])
            continue;
        // A name listed twice is added once.
        if (needLookup && lookup.value(listed[i]) != i)
            continue;
        added.push_back({byDate ? (newInSource ? sourceTimes : mainTimes).Time(listed[i]) : TimePoint{}, i});
    }
    auto before = [&](const NewEntry& a, const NewEntry& b) {
        if (!byDate)
            return LessNoCase(listed[a.order], listed[b.order]);
        return descending ? a.time > b.time : a.time < b.time;
    };
    // A folder's listing mostly comes in name order already: checking costs one comparison per
    // name where sorting costs a dozen.
    const bool sorted = !byDate && risingNoCase;
    if (!sorted && !std::is_sorted(added.begin(), added.end(), before))
        std::stable_sort(added.begin(), added.end(), before);
    std::vector<Entry> merged;
    merged.reserve(m_entries.size() + added.size());
    std::vector<TimePoint> mergedTimes;
    int firstNewIndex = -1;
    size_t firstNewOrder = SIZE_MAX;
    size_t a = 0;
    for (size_t e = 0; e <= m_entries.size(); ++e) {
        // Every new entry that goes before the existing entry e (strictly).
        while (a < added.size()) {
            bool goesBefore = true;
            if (e < m_entries.size()) {
                if (!byDate)
                    goesBefore = LessNoCase(listed[added[a].order], m_entries[e].text);
                else
                    goesBefore = descending ? added[a].time > times[e] : added[a].time < times[e];
            }
            if (!goesBefore)
                break;
            if (added[a].order < firstNewOrder) {
                firstNewOrder = added[a].order;
                firstNewIndex = static_cast<int>(merged.size());
            }
            merged.push_back(Entry{std::move(listed[added[a].order]), nullptr, newInSource});
            if (byDate)
                mergedTimes.push_back(added[a].time);
            ++a;
        }
        if (e < m_entries.size()) {
            if (static_cast<int>(e) == m_nSelection)
                selection = static_cast<int>(merged.size());
            merged.push_back(std::move(m_entries[e]));
            if (byDate)
                mergedTimes.push_back(times[e]);
        }
    }
    if (m_nSelection < 0)
        selection = -1;
    m_entries.swap(merged);
    m_nSelection = selection;
    if (!added.empty())
        SourceItems = listingSource ? TRUE : SourceItems;
    if (pBar->m_bSelectNew && firstNewIndex >= 0) {
        pBar->m_bSelectNew = FALSE;
        m_nSelection = firstNewIndex;
        if (pBar->HasTabs())
            for (int i = 0; i < pBar->m_wndTabs.GetItemCount(); ++i)
                if (pBar->m_wndTabs.GetItemText(i) == this)
                    pBar->m_wndTabs.SetCurSel(i, TRUE);
    }
    if (m_nSelection < 0 && !m_entries.empty())
        m_nSelection = 0;
    Synced = TRUE;
    UpdateScrollRange();
    EnsureVisible(m_nSelection);
    update();
}

// ---- Geometry -------------------------------------------------------------------------------

QRect CGalleryBox::ClientArea() const
{
    const int frame = FrameWidth();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    return QRect(frame, frame, std::max(0, width() - 2 * frame), std::max(0, height() - 2 * frame - extent));
}

int CGalleryBox::GetRowCount() const
{
    const int cellHeight = m_pBar != nullptr ? m_pBar->m_sizeCell.height() : 0;
    return cellHeight > 0 ? std::max(1, ClientArea().height() / cellHeight) : 1;
}

int CGalleryBox::FirstVisibleColumn() const
{
    return m_pScrollBar->value();
}

QRect CGalleryBox::GetItemRect(int nIndex) const
{
    if (m_pBar == nullptr || nIndex < 0)
        return {};
    const QSize cell = m_pBar->m_sizeCell;
    const int rows = GetRowCount();
    const int column = nIndex / rows - FirstVisibleColumn();
    const QRect client = ClientArea();
    return QRect(client.left() + column * cell.width(), client.top() + (nIndex % rows) * cell.height(), cell.width(),
                 cell.height());
}

int CGalleryBox::ItemFromPoint(const QPoint& pt) const
{
    if (m_pBar == nullptr || !ClientArea().contains(pt) || m_pBar->m_sizeCell.isEmpty())
        return -1;
    const QRect client = ClientArea();
    const int row = (pt.y() - client.top()) / m_pBar->m_sizeCell.height();
    const int column = (pt.x() - client.left()) / m_pBar->m_sizeCell.width() + FirstVisibleColumn();
    const int rows = GetRowCount();
    if (row >= rows)
        return -1;
    const int index = column * rows + row;
    return index < GetCount() ? index : -1;
}

void CGalleryBox::UpdateScrollRange()
{
    if (m_pBar == nullptr || m_pBar->m_sizeCell.isEmpty())
        return;
    const int rows = GetRowCount();
    const int columns = (GetCount() + rows - 1) / rows;
    const int visible = std::max(1, ClientArea().width() / m_pBar->m_sizeCell.width());
    m_pScrollBar->setRange(0, std::max(0, columns - visible));
    m_pScrollBar->setPageStep(visible);
    m_pScrollBar->setEnabled(columns > visible);
}

void CGalleryBox::EnsureVisible(int nIndex)
{
    if (nIndex < 0 || m_pBar == nullptr || m_pBar->m_sizeCell.isEmpty())
        return;
    const int column = nIndex / GetRowCount();
    const int visible = std::max(1, ClientArea().width() / m_pBar->m_sizeCell.width());
    if (column < m_pScrollBar->value())
        m_pScrollBar->setValue(column);
    else if (column >= m_pScrollBar->value() + visible)
        m_pScrollBar->setValue(column - visible + 1);
}

void CGalleryBox::resizeEvent(QResizeEvent*)
{
    const int frame = FrameWidth();
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_pScrollBar->setGeometry(frame, height() - frame - extent, std::max(0, width() - 2 * frame), extent);
    UpdateScrollRange();
}

// ---- Painting and input ---------------------------------------------------------------------

void CGalleryBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QPalette& pal = palette();
    // The sunken frame.
    painter.fillRect(rect(), pal.color(QPalette::Mid));
    painter.fillRect(rect().adjusted(1, 1, -1, -1), pal.color(QPalette::Dark));
    const QRect client = ClientArea();
    painter.setClipRect(client);
    if (m_pBar == nullptr || m_pBar->m_sizeCell.isEmpty() || m_entries.empty()) {
        painter.fillRect(client, pal.color(QPalette::Base));
        return;
    }
    m_pBar->m_pInsertAfter = nullptr;
    const int rows = GetRowCount();
    const QSize cell = m_pBar->m_sizeCell;
    const int first = FirstVisibleColumn() * rows;
    const int visibleColumns = client.width() / cell.width() + 1;
    const int last = std::min(GetCount(), first + visibleColumns * rows);
    // What no cell covers: below the last whole row, and right of the last column.
    painter.fillRect(QRect(client.left(), client.top() + rows * cell.height(), client.width(), client.height()),
                     pal.color(QPalette::Base));
    for (int i = first; i < last; ++i) {
        const QRect r = GetItemRect(i);
        m_pBar->DrawItem(painter, this, i, r, i == m_nSelection, hasFocus() && i == m_nSelection);
    }
    if (last > 0) {
        const QRect lastCell = GetItemRect(last - 1);
        painter.fillRect(QRect(lastCell.left(), lastCell.bottom() + 1, cell.width(),
                               client.top() + rows * cell.height() - lastCell.bottom() - 1),
                         pal.color(QPalette::Base));
        painter.fillRect(QRect(lastCell.right() + 1, client.top(), client.right() - lastCell.right(), rows * cell.height()),
                         pal.color(QPalette::Base));
    }
    m_pBar->m_pInsertAfter = nullptr;
}

void CGalleryBox::SelectAndNotify(int nIndex)
{
    if (nIndex == m_nSelection || nIndex < 0)
        return;
    SetCurSel(nIndex);
    if (m_pBar != nullptr)
        m_pBar->OnListSelChange(this);
}

void CGalleryBox::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    const int hit = ItemFromPoint(event->position().toPoint());
    if (event->button() == Qt::RightButton) {
        // The right button cancels a drag under way.
        if (m_pBar != nullptr && m_pBar->m_pDragItem != nullptr) {
            m_pBar->EndDrag();
            return;
        }
        if (QWidget::mouseGrabber() == nullptr && CurrentDragImage == nullptr && hit >= 0)
            SelectAndNotify(hit);
        return;
    }
    if (event->button() == Qt::LeftButton && hit >= 0) {
        SelectAndNotify(hit);
        if (m_pBar != nullptr)
            m_pBar->BeginDrag(this, hit, event->globalPosition().toPoint());
    }
}

void CGalleryBox::mouseMoveEvent(QMouseEvent* event)
{
    if (m_pBar == nullptr)
        return;
    if ((event->buttons() & Qt::LeftButton) != 0 && m_pBar->m_pDragItem != nullptr) {
        m_pBar->DragTo(event->globalPosition().toPoint());
        return;
    }
    m_pBar->SetStatusText(ItemFromPoint(event->position().toPoint()));
}

void CGalleryBox::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_pBar != nullptr)
        m_pBar->DropDrag();
}

void CGalleryBox::leaveEvent(QEvent* event)
{
    if (m_pBar != nullptr && m_pBar->m_pDrag == nullptr)
        m_pBar->SetStatusText(-1);
    CView::leaveEvent(event);
}

bool CGalleryBox::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip && m_pBar != nullptr) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (!m_pBar->m_bToolTips || m_pBar->m_pList != this)
            return true;
        const int hit = ItemFromPoint(help->pos());
        const QString text = m_pBar->ToolTipText(hit);
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this, GetItemRect(hit));
        return true;
    }
    if (event->type() == QEvent::UngrabMouse && m_pBar != nullptr)
        m_pBar->EndDrag();
    return CView::event(event);
}

void CGalleryBox::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && ItemFromPoint(event->position().toPoint()) >= 0 && m_pBar != nullptr)
        AfxDispatchCommand(m_pBar, ID_GALLERY_OPEN);
}

void CGalleryBox::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && m_pBar != nullptr && m_pBar->m_pDragItem != nullptr) {
        m_pBar->EndDrag();
        return;
    }
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (ctrl && (event->key() == Qt::Key_PageUp || event->key() == Qt::Key_PageDown)) {
        if (m_pBar != nullptr && m_pBar->HasTabs())
            m_pBar->StepCategory(event->key() == Qt::Key_PageUp ? -1 : 1);
        return;
    }
    const int rows = GetRowCount();
    int next = m_nSelection;
    switch (event->key()) {
    case Qt::Key_Up: next = m_nSelection - 1; break;
    case Qt::Key_Down: next = m_nSelection + 1; break;
    case Qt::Key_Left: next = m_nSelection - rows; break;
    case Qt::Key_Right: next = m_nSelection + rows; break;
    case Qt::Key_Home: next = 0; break;
    case Qt::Key_End: next = GetCount() - 1; break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (m_pBar != nullptr)
            AfxDispatchCommand(m_pBar, ID_GALLERY_OPEN);
        return;
    default: CView::keyPressEvent(event); return;
    }
    if (GetCount() > 0)
        SelectAndNotify(std::clamp(next, 0, GetCount() - 1));
}

void CGalleryBox::contextMenuEvent(QContextMenuEvent* event)
{
    if (CGalleryBar::IsMouseCaptured())
        return;
    std::unique_ptr<QMenu> menu = LoadMenu(IDR_MENU_GALLERY);
    if (!menu || menu->actions().isEmpty() || menu->actions().first()->menu() == nullptr)
        return;
    QMenu* popup = menu->actions().first()->menu();
    const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(0, 0)) : event->globalPos();
    popup->setDefaultAction(popup->actions().isEmpty() ? nullptr : popup->actions().first());
    // The items are updated through the bar's routing, and the chosen command runs there.
    TrackPopupMenu(popup, at, m_pBar);
}

void CGalleryBox::wheelEvent(QWheelEvent* event)
{
    const int steps = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    m_pScrollBar->setValue(m_pScrollBar->value() - steps / 120);
}

int CGalleryBox::OnQueryDrop(const QPoint& pt, CDragImage* pDrag)
{
    return m_pBar != nullptr ? m_pBar->QueryDrop(pt.x(), pt.y(), pDrag) : DROP_REFUSED;
}

void CGalleryBox::OnDoDrop(const QPoint& pt, CDragImage* pDrag)
{
    if (m_pBar != nullptr)
        m_pBar->DoDrop(pt.x(), pt.y(), pDrag);
}

BOOL CGalleryBox::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (InstalledCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ---- Titles ---------------------------------------------------------------------------------

void EllipsizeText(QString& text, const QFontMetrics& metrics, int width)
{
    const int measured = metrics.horizontalAdvance(text);
    if (measured <= width)
        return;
    if (width <= 0) {
        text = QStringLiteral("...");
        return;
    }
    const int n = static_cast<int>(static_cast<int64_t>(text.size()) * width / measured);
    int lead = std::max(n - 2, 0);
    const int tail = std::min<int>(n - lead, static_cast<int>(text.size()));
    const QString end = text.right(tail);
    QString result = text.left(lead) + QStringLiteral("...") + end;
    while (metrics.horizontalAdvance(result) > width && lead > 0) {
        --lead;
        result = text.left(lead) + QStringLiteral("...") + end;
    }
    text = result;
}
