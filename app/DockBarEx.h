#pragma once

#include "platform/ControlBar.h"

#include <cstdint>
#include <vector>

class CFrameWnd;

// One dock site of the main frame (59419 top, 59420 left, 59421 right, 59422 bottom) over Qt's
// dock area of that side. It is not a window: it keeps the site's content in the layouts' form
// (0 ends a row, a bar id is a bar, 0x10000 | id keeps a bar's place) and builds the side from
// it. A row's first bar enters the area across the site, each further bar is split off the one
// before it along the row. Rows run from the window's edge inward at the top and left, from the
// main view outward at the bottom and right. Qt's separators between bars and along a row are
// the splitters.
class CDockBarEx {
public:
    CDockBarEx(CFrameWnd* pFrame, UINT nID);

    UINT GetDockBarID() const { return m_nID; }
    Qt::DockWidgetArea GetArea() const;
    // The direction of the site's rows (x for top and bottom, y for left and right) and the
    // other one.
    Qt::Orientation Along() const;
    Qt::Orientation Across() const;

    // Builds the side from the list. Bars the frame does not have are dropped; a hidden bar
    // takes its place and stays hidden.
    void SetContent(const std::vector<uint32_t>& list);
    // The content as it is now: visible docked bars grouped into rows by their geometry, rows
    // across and bars along in increasing order; hidden bars and placeholders keep their row and
    // their place among the neighbours the list gave them.
    std::vector<uint32_t> GetContent() const;
    // The content as last built or followed, without looking at the bars.
    const std::vector<uint32_t>& GetList() const { return m_list; }
    // Empties the site's list (the bars themselves are the frame's) and clears the layout marks
    // of the view bars that were laid out in it.
    void ResetBars();

    // Following the user: a bar floated out of the site leaves a placeholder at its place; a
    // bar docked into a site loses its placeholder there and in the site it floated from.
    void OnBarFloated(UINT nBarID);
    void RemovePlaceholder(UINT nBarID);
    // Takes the content as it is now as the list.
    void Refresh() { m_list = GetContent(); }

    // Passes laid out; kept as the design counts them, nothing is steered by it.
    int m_nPass = 0;

private:
    CFrameWnd* m_pFrame;
    UINT m_nID;
    std::vector<uint32_t> m_list;
};

// The rows of a content list, each without its row ends; empty rows are kept.
std::vector<std::vector<uint32_t>> SplitDockRows(const std::vector<uint32_t>& list);
// The list of rows: a leading 0 and a 0 after each row.
std::vector<uint32_t> JoinDockRows(const std::vector<std::vector<uint32_t>>& rows);
