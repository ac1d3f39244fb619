/*
 * Translates between a dock site's flat, zero-separated id list and the live bars of the frame.
 * SetContent goes from list to windows and stores what it built; GetContent goes back, reading
 * rows from bar geometry and merging in the stored entries that have no geometry. Both split the
 * list into rows, edit those and join them again. GetContent leaves the stored list alone, so a
 * caller that wants the result kept has to go through Refresh.
 */
#include "app/DockBarEx.h"

#include "platform/FrameWnd.h"
#include "platform/ViewBar.h"
#include "res/resource.h"

#include <QtWidgets/QLayout>

#include <algorithm>
#include <map>

namespace {

// A visible bar's extent in site terms, so the grouping need not know the side: across is y for
// top and bottom, x for left and right. acrossEnd is exclusive.
struct CPlaced {
    uint32_t id = 0;
    int acrossStart = 0;
    int acrossEnd = 0;
    int along = 0;
};

// Null both for an id the frame does not know and for a bar of another class.
CDockControlBar* DockBarOf(CFrameWnd* frame, UINT nID)
{
    return dynamic_cast<CDockControlBar*>(frame->GetControlBar(nID));
}

} // namespace

// Zeros only separate: {0, 5, 6, 0, 0, 7} gives {5, 6} and {7}. Doubled zeros make no row, and a
// last row without its closing zero still counts.
std::vector<std::vector<uint32_t>> SplitDockRows(const std::vector<uint32_t>& list)
{
    std::vector<std::vector<uint32_t>> rows;
    std::vector<uint32_t> row;
    for (uint32_t entry : list) {
        if (entry != 0) {
            row.push_back(entry);
            continue;
        }
        if (!row.empty())
            rows.push_back(std::move(row));
        // The moved-from vector has no specified content, so it is cleared before reuse.
        row.clear();
    }
    if (!row.empty())
        rows.push_back(std::move(row));
    return rows;
}

// {5, 6} and {7} give {0, 5, 6, 0, 7, 0}; no rows, or only empty ones, give {0}.
std::vector<uint32_t> JoinDockRows(const std::vector<std::vector<uint32_t>>& rows)
{
    std::vector<uint32_t> list{0};
    for (const std::vector<uint32_t>& row : rows) {
        if (row.empty())
            continue;
        list.insert(list.end(), row.begin(), row.end());
        list.push_back(0);
    }
    return list;
}

// The braces make m_list one element, 0, the form of an empty site.
CDockBarEx::CDockBarEx(CFrameWnd* pFrame, UINT nID) : m_pFrame(pFrame), m_nID(nID), m_list{0}
{
}

Qt::DockWidgetArea CDockBarEx::GetArea() const
{
    return DockAreaFromDockBarId(m_nID);
}

Qt::Orientation CDockBarEx::Along() const
{
    return m_nID == AFX_IDW_DOCKBAR_TOP || m_nID == AFX_IDW_DOCKBAR_BOTTOM ? Qt::Horizontal : Qt::Vertical;
}

Qt::Orientation CDockBarEx::Across() const
{
    return Along() == Qt::Horizontal ? Qt::Vertical : Qt::Horizontal;
}

void CDockBarEx::SetContent(const std::vector<uint32_t>& list)
{
    std::vector<std::vector<uint32_t>> rows = SplitDockRows(list);
    for (std::vector<uint32_t>& row : rows) {
        // Placeholders are tested by the bar they stand for, so one whose bar is unknown goes too.
        row.erase(std::remove_if(row.begin(), row.end(),
                                 [this](uint32_t entry) { return DockBarOf(m_pFrame, PlaceholderBarID(entry)) == nullptr; }),
                  row.end());
        // Null starts a new row. Placeholders are skipped below without touching it, so a bar is
        // docked after the last real bar, not after a gap.
        CDockControlBar* previous = nullptr;
        for (uint32_t entry : row) {
            if (IsPlaceholder(entry))
                continue;
            CDockControlBar* bar = DockBarOf(m_pFrame, entry);
            m_pFrame->DockControlBarInRow(bar, m_nID, previous);
            previous = bar;
        }
    }
    m_list = JoinDockRows(rows);
}

std::vector<uint32_t> CDockBarEx::GetContent() const
{
    if (!m_pFrame->isVisible()) {
        // Without a laid-out frame there is no geometry to read: the list stays, less the bars
        // that have left the site.
        std::vector<std::vector<uint32_t>> rows = SplitDockRows(m_list);
        for (std::vector<uint32_t>& row : rows)
            row.erase(std::remove_if(row.begin(), row.end(),
                                     [this](uint32_t entry) {
                                         if (IsPlaceholder(entry))
                                             return false;
                                         CDockControlBar* bar = DockBarOf(m_pFrame, entry);
                                         return bar == nullptr || !bar->IsInDockBar() || bar->IsFloating()
                                                || m_pFrame->dockWidgetArea(bar) != GetArea();
                                     }),
                      row.end());
        return JoinDockRows(rows);
    }
    // Applies any pending layout first, so the geometry read below is current.
    if (QLayout* layout = m_pFrame->layout())
        layout->activate();

    // The visible bars of the site, grouped into rows by their extents across.
    const bool horizontal = Along() == Qt::Horizontal;
    std::vector<CPlaced> placed;
    for (CControlBar* control : m_pFrame->GetControlBars()) {
        auto* bar = dynamic_cast<CDockControlBar*>(control);
        if (bar == nullptr || !bar->IsInDockBar() || bar->IsFloating() || bar->isHidden()
            || m_pFrame->dockWidgetArea(bar) != GetArea() || !bar->HasDockContext())
            continue;
        const QRect g = bar->geometry();
        // QRect's bottom and right are inclusive, hence the + 1: a bar at top 0 with height 30
        // ends at 30, and one starting at 30 opens a new row.
        placed.push_back({bar->GetBarID(), horizontal ? g.top() : g.left(), horizontal ? g.bottom() + 1 : g.right() + 1,
                          horizontal ? g.left() : g.top()});
    }
    std::sort(placed.begin(), placed.end(), [](const CPlaced& a, const CPlaced& b) {
        return a.acrossStart != b.acrossStart ? a.acrossStart < b.acrossStart : a.along < b.along;
    });
    // A row being rebuilt: its extent across, its measured bars, the ids to return and the key
    // that orders it among the rows.
    struct CRow {
        int start = 0;
        int end = 0;
        std::vector<CPlaced> bars;
        std::vector<uint32_t> entries;
        double key = 0;
    };
    std::vector<CRow> rows;
    for (const CPlaced& bar : placed) {
        if (!rows.empty() && bar.acrossStart < rows.back().end && bar.acrossEnd > rows.back().start) {
            // The row grows with each bar, so overlap chains: 0-30, 10-50 and 40-60 form one row
            // although the first and last do not touch.
            rows.back().end = std::max(rows.back().end, bar.acrossEnd);
            rows.back().bars.push_back(bar);
            continue;
        }
        rows.push_back({bar.acrossStart, bar.acrossEnd, {bar}, {}, 0});
    }
    std::map<uint32_t, size_t> rowOfBar;
    for (size_t r = 0; r < rows.size(); ++r) {
        // The sweep ordered by acrossStart first, so bars a few pixels apart across may be out of
        // order along the row.
        std::sort(rows[r].bars.begin(), rows[r].bars.end(), [](const CPlaced& a, const CPlaced& b) { return a.along < b.along; });
        rows[r].key = static_cast<double>(r);
        for (const CPlaced& bar : rows[r].bars) {
            rows[r].entries.push_back(bar.id);
            rowOfBar[bar.id] = r;
        }
    }

    // The entries the geometry does not give (hidden bars still in the site, placeholders) keep
    // their row and their place after the neighbour before them.
    auto kept = [this, &rowOfBar](uint32_t entry) {
        if (IsPlaceholder(entry))
            return true;
        if (rowOfBar.count(entry) != 0)
            return false;
        CDockControlBar* bar = DockBarOf(m_pFrame, entry);
        return bar != nullptr && bar->IsInDockBar() && !bar->IsFloating() && bar->isHidden()
               && m_pFrame->dockWidgetArea(bar) == GetArea();
    };
    // Starts below row 0's key, so old rows without visible bars that came first stay first.
    double lastKey = -1;
    for (const std::vector<uint32_t>& oldRow : SplitDockRows(m_list)) {
        // The new row that holds the old row's visible bars.
        const CRow* anchor = nullptr;
        size_t anchorIndex = 0;
        for (uint32_t entry : oldRow)
            if (auto found = rowOfBar.find(entry); found != rowOfBar.end()) {
                anchorIndex = found->second;
                anchor = &rows[anchorIndex];
                break;
            }
        if (anchor == nullptr) {
            std::vector<uint32_t> entries;
            for (uint32_t entry : oldRow)
                if (kept(entry))
                    entries.push_back(entry);
            if (entries.empty())
                continue;
            // A fraction places the row just after its old predecessor: after key 2 come 2 +
            // 1/1024 and 2 + 2/1024, both before 3.
            lastKey += 1.0 / 1024;
            rows.push_back({0, 0, {}, entries, lastKey});
            continue;
        }
        lastKey = rows[anchorIndex].key;
        std::vector<uint32_t>& entries = rows[anchorIndex].entries;
        // An insertion point that follows the old row: with old {5, 6, 7}, 6 hidden and {7, 5} on
        // screen, 6 goes after 5, giving {7, 5, 6}. It is renewed from insert's result because
        // inserting can invalidate iterators.
        auto at = entries.begin();
        for (uint32_t entry : oldRow) {
            if (auto found = std::find(entries.begin(), entries.end(), entry); found != entries.end()) {
                at = found + 1;
                continue;
            }
            if (kept(entry))
                at = entries.insert(at, entry) + 1;
        }
    }
    // Sorted only now because rowOfBar holds indexes into rows; stable so that equal keys keep the
    // order in which they were added.
    std::stable_sort(rows.begin(), rows.end(), [](const CRow& a, const CRow& b) { return a.key < b.key; });
    std::vector<std::vector<uint32_t>> lists;
    for (const CRow& row : rows)
        lists.push_back(row.entries);
    return JoinDockRows(lists);
}

void CDockBarEx::ResetBars()
{
    // Only marks naming this site are cleared; view bars laid out elsewhere keep theirs.
    for (CControlBar* control : m_pFrame->GetControlBars())
        if (auto* bar = dynamic_cast<CViewBar*>(control); bar != nullptr && bar->m_nLayoutDockBar == m_nID) {
            bar->m_nLayoutDockBar = 0;
            bar->m_nLayoutPass = 0;
        }
    m_list = {0};
    m_nPass = 0;
}

// Rewrites the entry in place, so its row and neighbours stay; an id not in the list changes
// nothing.
void CDockBarEx::OnBarFloated(UINT nBarID)
{
    for (uint32_t& entry : m_list)
        if (entry == nBarID)
            entry = kPlaceholderFlag | nBarID;
}

// Works on rows so that one holding nothing but the placeholder vanishes together with its closing
// zero.
void CDockBarEx::RemovePlaceholder(UINT nBarID)
{
    std::vector<std::vector<uint32_t>> rows = SplitDockRows(m_list);
    for (std::vector<uint32_t>& row : rows)
        row.erase(std::remove(row.begin(), row.end(), kPlaceholderFlag | nBarID), row.end());
    m_list = JoinDockRows(rows);
}
