#include "app/TextureMonitor.h"

#include "model/TextureCache.h"
#include "model/TextureLoader.h"
#include "platform/WndId.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QResizeEvent>
#include <QtGui/QScreen>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <string_view>
#include <functional>

bool g_bTextureMonitorOpen = false;

namespace {

CTextureMonitor* g_pTextureMonitor = nullptr;

const char* const kHeadings[] = {"Given path", "Actual path", "Owner", "RefCnt", "Status", "Data"};
// The samples whose widths size columns 2 to 5.
const char* const kColumnSamples[] = {"HHHHHHHH.wrl", "RefCnt", "Status", "000000"};
constexpr int kColumnPadding = 12;
constexpr int kMinPathColumn = 10;

} // namespace

// The old rows by name: an open-addressed table of each name's first row still to be taken,
// with each row's next row of the same name. Kept by the monitor from one refresh to the next,
// so that its memory is reused.
class CTextureMonitor::CNameIndex {
public:
    // From the rows and their names' hashes.
    void Build(const std::vector<CTextureEntryInfo>& rows, const std::vector<size_t>& hashes)
    {
        size_t size = 16;
        while (size < rows.size() + rows.size() / 2)
            size *= 2;
        m_mask = size - 1;
        m_slots.assign(size, CSlot{});
        m_next.assign(rows.size(), -1);
        // Asks for the slots a few rows ahead from memory (a long list's table is larger than
        // the caches).
        constexpr size_t kSlotAhead = 8;
        for (size_t j = rows.size(); j-- > 0;) {
            if (j >= kSlotAhead)
                __builtin_prefetch(&m_slots[hashes[j - kSlotAhead] & m_mask]);
            const size_t hash = hashes[j];
            for (size_t k = hash & m_mask;; k = (k + 1) & m_mask) {
                CSlot& slot = m_slots[k];
                if (slot.row < 0) {
                    slot = CSlot{hash, static_cast<int>(j), static_cast<int>(j)};
                    break;
                }
                if (slot.hash == hash && rows[static_cast<size_t>(slot.row)].name == rows[j].name) {
                    m_next[j] = slot.row;
                    slot.row = static_cast<int>(j);
                    slot.first = slot.row;
                    break;
                }
            }
        }
    }

    // The first row of the name (whose hash is given) at `from` or after, or -1.
    int Take(const std::vector<CTextureEntryInfo>& rows, const std::string& name, size_t hash, int from)
    {
        for (size_t k = hash & m_mask;; k = (k + 1) & m_mask) {
            CSlot& slot = m_slots[k];
            if (slot.row < 0)
                return -1;
            if (slot.hash == hash && rows[static_cast<size_t>(slot.row)].name == name) {
                // Rows before `from` were taken or went away; a chain's rows keep their names.
                while (slot.first >= 0 && slot.first < from)
                    slot.first = m_next[static_cast<size_t>(slot.first)];
                return slot.first;
            }
        }
    }

private:
    struct CSlot {
        size_t hash = 0;
        int row = -1;    // the name's first old row (-1: a free slot)
        int first = -1;  // the name's first old row not yet passed
    };
    size_t m_mask = 0;
    std::vector<CSlot> m_slots;
    std::vector<int> m_next;
};

CTextureMonitor* CTextureMonitor::Open(QWidget* pOwner)
{
    if (g_bTextureMonitorOpen)
        return g_pTextureMonitor;
    auto* monitor = new CTextureMonitor(pOwner);
    g_pTextureMonitor = monitor;
    g_bTextureMonitorOpen = true;
    monitor->show();
    return monitor;
}

CTextureMonitor::CTextureMonitor(QWidget* pOwner) : QWidget(pOwner, Qt::Tool)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Texture Manager Monitor"));
    m_pList = new QTreeWidget(this);
    SetDlgCtrlID(m_pList, kListId);
    m_pList->setRootIsDecorated(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setColumnCount(6);
    QStringList headings;
    for (const char* heading : kHeadings)
        headings << QString::fromLatin1(heading);
    m_pList->setHeaderLabels(headings);
    m_pList->header()->setStretchLastSection(false);
    m_pList->header()->setMinimumSectionSize(kMinPathColumn);
    for (int column : {2, 3})
        m_pList->headerItem()->setTextAlignment(column, Qt::AlignHCenter);
    m_pList->setGeometry(QRect());

    // From a fifth of the screen's width at its middle height to its right edge and three
    // quarters of its height.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        setGeometry(QRect(QPoint(area.left() + area.width() / 5, area.top() + area.height() / 2),
                          QPoint(area.right(), area.top() + 3 * area.height() / 4)));
    }
    m_nTimer = startTimer(kRefreshPeriod);
    Refresh();
}

CTextureMonitor::~CTextureMonitor()
{
    if (m_nTimer != 0)
        killTimer(m_nTimer);
    g_bTextureMonitorOpen = false;
    g_pTextureMonitor = nullptr;
}

void CTextureMonitor::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    OnSize(event->size().width(), event->size().height());
}

void CTextureMonitor::OnSize(int cx, int cy)
{
    if (cx <= 0 || cy <= 0)
        return;
    m_pList->setGeometry(0, 0, cx, cy);
    int room = cx - style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_pList);
    const QFontMetrics metrics(m_pList->font());
    for (int i = 0; i < 4; ++i) {
        const int width = metrics.horizontalAdvance(QString::fromLatin1(kColumnSamples[i])) + kColumnPadding;
        m_pList->setColumnWidth(2 + i, width);
        room -= width;
    }
    const int first = std::max(kMinPathColumn, room * 2 / 5);
    m_pList->setColumnWidth(0, first);
    m_pList->setColumnWidth(1, std::max(kMinPathColumn, room - room * 2 / 5));
}

void CTextureMonitor::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_nTimer)
        Refresh();
    else
        QWidget::timerEvent(event);
}

QString CTextureMonitor::OwnerText(const std::string& basePath)
{
    // Names from scene files may use either separator.
    const size_t slash = basePath.find_last_of("\\/");
    return QString::fromStdString(slash == std::string::npos ? basePath : basePath.substr(slash + 1));
}

QString CTextureMonitor::StatusText(int state)
{
    switch (state) {
    case 0: return QStringLiteral("NP");
    case 1: return QStringLiteral("Reqst");
    case 2: return QStringLiteral("OK");
    case 3: return QStringLiteral("Failed");
    default: return QStringLiteral("Unknown");
    }
}

QString CTextureMonitor::DataText(uintptr_t deviceTexture)
{
    return QString::number(static_cast<qulonglong>(deviceTexture), 16);
}

void CTextureMonitor::Refresh()
{
    auto* loader = dynamic_cast<CTextureLoader*>(&GetTextureCache());
    // With every entry as the rows show it, there is nothing to bring up to date.
    const bool changed = loader ? loader->ReadEntries(m_entries) : (m_entries.clear(), true);
    if (changed || !m_bRowsShowEntries)
        RefreshRows(m_entries);
    m_bRowsShowEntries = true;
}

namespace {

// The text of one of the columns 1 to 5.
QString CellText(const CTextureEntryInfo& entry, int column)
{
    switch (column) {
    case 1: return QString::fromStdString(entry.resolvedPath);
    case 2: return CTextureMonitor::OwnerText(entry.basePath);
    case 3: return QString::number(entry.refCount);
    case 4: return CTextureMonitor::StatusText(static_cast<int>(entry.state));
    default: return CTextureMonitor::DataText(entry.deviceTexture);
    }
}

// How many entries ahead the refresh asks for the texts it compares from memory: a long list's
// texts are spread over more memory than the caches hold.
constexpr size_t kPrefetchAhead = 8;

void PrefetchTexts(const CTextureEntryInfo& entry)
{
    __builtin_prefetch(entry.name.data());
    __builtin_prefetch(entry.resolvedPath.data());
    __builtin_prefetch(entry.basePath.data());
}

// Whether the row was made from the same entry's texts as they are now (known without reading
// the texts when both were read from one loader entry at one revision).
bool SameTexts(const CTextureEntryInfo& row, const CTextureEntryInfo& entry)
{
    return row.serial != 0 && row.serial == entry.serial && row.textRevision == entry.textRevision;
}

// Prefetches the texts of the entry kPrefetchAhead after i and of the old row as far after
// `row`, unless the two are known to hold the same texts: then neither is read.
void PrefetchPairAhead(const std::vector<CTextureEntryInfo>& rows, size_t row,
                       const std::vector<CTextureEntryInfo>& entries, size_t i)
{
    if (i + kPrefetchAhead >= entries.size())
        return;
    const CTextureEntryInfo& entry = entries[i + kPrefetchAhead];
    if (row + kPrefetchAhead < rows.size()) {
        const CTextureEntryInfo& old = rows[row + kPrefetchAhead];
        if (SameTexts(old, entry))
            return;
        PrefetchTexts(old);
    }
    PrefetchTexts(entry);
}

// Whether the entry's values behind the column differ from those the row was made from.
bool CellDiffers(const CTextureEntryInfo& row, const CTextureEntryInfo& entry, int column, bool sameTexts)
{
    switch (column) {
    case 1: return !sameTexts && row.resolvedPath != entry.resolvedPath;
    case 2: return !sameTexts && row.basePath != entry.basePath;
    case 3: return row.refCount != entry.refCount;
    case 4: return row.state != entry.state;
    default: return row.deviceTexture != entry.deviceTexture;
    }
}

} // namespace

namespace {

size_t NameHash(const std::string& name)
{
    return std::hash<std::string_view>{}(name);
}

} // namespace

void CTextureMonitor::UpdateRow(QTreeWidgetItem* item, CTextureEntryInfo& row, const CTextureEntryInfo& entry)
{
    UpdateCells(item, row, entry, SameTexts(row, entry));
}

void CTextureMonitor::UpdateCells(QTreeWidgetItem* item, CTextureEntryInfo& row, const CTextureEntryInfo& entry, bool sameTexts)
{
    // The row's values are what its cells show, so only the cells whose values changed are
    // read and compared.
    for (int column = 1; column <= 5; ++column) {
        if (CellDiffers(row, entry, column, sameTexts)) {
            const QString text = CellText(entry, column);
            if (item->text(column) != text)
                item->setText(column, text);
        }
    }
    if (!sameTexts) {
        if (row.resolvedPath != entry.resolvedPath)
            row.resolvedPath = entry.resolvedPath;
        if (row.basePath != entry.basePath)
            row.basePath = entry.basePath;
        row.serial = entry.serial;
        row.textRevision = entry.textRevision;
    }
    row.handle = entry.handle;
    row.refCount = entry.refCount;
    row.state = entry.state;
    row.deviceTexture = entry.deviceTexture;
}

void CTextureMonitor::Retitle(QTreeWidgetItem* item, CTextureEntryInfo& row, const CTextureEntryInfo& entry)
{
    const QString name = QString::fromStdString(entry.name);
    if (item->text(0) != name)
        item->setText(0, name);
    UpdateCells(item, row, entry, false);
    row.name = entry.name;
}

void CTextureMonitor::RefreshRows(const std::vector<CTextureEntryInfo>& entries)
{
    // Which old row each entry keeps: the first old row after the last one kept with its name,
    // or none (a new row); the old rows skipped over go away. Rows mostly stay in order, so the
    // next old row is tried first, and the other rows of a name are found through an index
    // made on the first miss: the match costs one pass however long the list is. The buffers
    // are the monitor's own, reused from one refresh to the next.
    m_bRowsShowEntries = false;
    const int oldCount = static_cast<int>(m_rows.size());
    if (!m_index)
        m_index = std::make_unique<CNameIndex>();
    bool indexed = false;
    std::vector<int>& kept = m_kept;
    kept.assign(entries.size(), -1);
    int next = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const CTextureEntryInfo& entry = entries[i];
        PrefetchPairAhead(m_rows, static_cast<size_t>(next), entries, i);
        // Whether old row r has the entry's name.
        auto named = [&](int r) {
            const CTextureEntryInfo& old = m_rows[static_cast<size_t>(r)];
            return SameTexts(old, entry) || old.name == entry.name;
        };
        int found = -1;
        if (next < oldCount && named(next)) {
            found = next;
        } else if (next + 1 < oldCount && named(next + 1)) {
            // One old row went away (or was replaced) here.
            found = next + 1;
        } else {
            if (!indexed) {
                indexed = true;
                m_index->Build(m_rows, m_nameHashes);
            }
            found = m_index->Take(m_rows, entry.name, NameHash(entry.name), next);
        }
        if (found >= 0) {
            next = found + 1;
            // The kept row's cells are brought up to date now, while both records are at hand:
            // the rows are still in their old places, so old row `found` is the list's row
            // `found`. What follows only moves rows and fills the others.
            UpdateRow(m_pList->topLevelItem(found), m_rows[static_cast<size_t>(found)], entry);
        }
        kept[i] = found;
    }
    // For each entry, the old row that the next kept entry from it on takes (oldCount: none).
    std::vector<int>& nextKept = m_nextKept;
    nextKept.assign(entries.size() + 1, oldCount);
    for (size_t i = entries.size(); i-- > 0;)
        nextKept[i] = kept[i] >= 0 ? kept[i] : nextKept[i + 1];

    // A new entry whose place holds an old row that goes away takes that row over: its cells
    // are set as they change, as if the old row were deleted and a new one put in its place.
    // Only the rows left over are inserted or deleted. One row moved in or out of the list costs
    // a move of every row after it, so many of those are made in one go: every row is taken
    // out and the new order put back, with the current and the selected row kept.
    int moves = 0;
    next = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        if (kept[i] >= 0) {
            moves += kept[i] - next;
            next = kept[i] + 1;
        } else if (next < nextKept[i]) {
            ++next;
        } else {
            ++moves;
        }
    }
    moves += oldCount - next;

    // With no row moved in or out, every row stays where it is.
    if (moves == 0) {
        for (size_t i = 0; i < entries.size(); ++i) {
            if (kept[i] >= 0)
                continue;
            QTreeWidgetItem* item = m_pList->topLevelItem(static_cast<int>(i));
            if (item->isSelected())
                item->setSelected(false);
            Retitle(item, m_rows[i], entries[i]);
            m_nameHashes[i] = NameHash(entries[i].name);
        }
        return;
    }

    const bool together = moves > 16 && moves > oldCount / 32;
    std::vector<QTreeWidgetItem*> oldItems;
    QTreeWidgetItem* current = nullptr;
    QTreeWidgetItem* selected = nullptr;
    if (together) {
        current = m_pList->currentItem();
        const QList<QTreeWidgetItem*> selection = m_pList->selectedItems();
        selected = selection.isEmpty() ? nullptr : selection.front();
        const QList<QTreeWidgetItem*> taken = m_pList->invisibleRootItem()->takeChildren();
        oldItems.assign(taken.begin(), taken.end());
    }
    // Deletes a row taken out, forgetting it when it was the current or the selected one.
    auto drop = [&](QTreeWidgetItem* item) {
        if (item == current)
            current = nullptr;
        if (item == selected)
            selected = nullptr;
        delete item;
    };
    QList<QTreeWidgetItem*> items;
    if (together)
        items.reserve(static_cast<qsizetype>(entries.size()));
    std::vector<CTextureEntryInfo>& rows = m_spareRows;
    std::vector<size_t>& hashes = m_spareHashes;
    rows.clear();
    hashes.clear();
    rows.reserve(entries.size());
    hashes.reserve(entries.size());

    int row = 0;
    next = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
        const CTextureEntryInfo& entry = entries[i];
        const int found = kept[i];
        QTreeWidgetItem* item = nullptr;
        if (found >= 0) {
            if (together) {
                for (int j = next; j < found; ++j)
                    drop(oldItems[static_cast<size_t>(j)]);
                item = oldItems[static_cast<size_t>(found)];
            } else {
                for (int j = found - next - 1; j >= 0; --j)
                    delete m_pList->takeTopLevelItem(row + j);
            }
            next = found + 1;
            rows.push_back(std::move(m_rows[static_cast<size_t>(found)]));
            hashes.push_back(m_nameHashes[static_cast<size_t>(found)]);
        } else if (next < nextKept[i]) {
            // The old row here goes away: this entry takes it over.
            item = together ? oldItems[static_cast<size_t>(next)] : m_pList->topLevelItem(row);
            if (together) {
                if (item == current)
                    current = nullptr;
                if (item == selected)
                    selected = nullptr;
            } else if (item->isSelected()) {
                item->setSelected(false);
            }
            CTextureEntryInfo& old = m_rows[static_cast<size_t>(next)];
            Retitle(item, old, entry);
            rows.push_back(std::move(old));
            hashes.push_back(NameHash(entry.name));
            ++next;
        } else {
            // Filled before it joins the list, so its cells are set without a signal each.
            item = new QTreeWidgetItem;
            item->setText(0, QString::fromStdString(entry.name));
            for (int column = 1; column <= 5; ++column)
                item->setText(column, CellText(entry, column));
            for (int column : {2, 3})
                item->setTextAlignment(column, Qt::AlignHCenter);
            if (!together)
                m_pList->insertTopLevelItem(row, item);
            rows.push_back(entry);
            hashes.push_back(NameHash(entry.name));
        }
        if (together)
            items.push_back(item);
        ++row;
    }
    if (together) {
        for (size_t j = static_cast<size_t>(next); j < oldItems.size(); ++j)
            drop(oldItems[j]);
        m_pList->insertTopLevelItems(0, items);
        if (current != nullptr)
            m_pList->setCurrentItem(current, 0, QItemSelectionModel::NoUpdate);
        if (selected != nullptr)
            selected->setSelected(true);
    } else {
        while (m_pList->topLevelItemCount() > row)
            delete m_pList->takeTopLevelItem(m_pList->topLevelItemCount() - 1);
    }
    // The old records (moved from, or of rows gone) stay as the next refresh's spare buffer.
    m_rows.swap(rows);
    m_nameHashes.swap(hashes);
    rows.clear();
}
