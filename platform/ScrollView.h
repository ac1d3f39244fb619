#pragma once

#include "platform/View.h"
#include "platform/WinTypes.h"

class QScrollBar;

// The one mapping mode the scroll views use: one logical unit per device pixel.
inline constexpr int MM_TEXT = 1;

// A view that scrolls a document area larger than its window with two scroll bars of its own,
// along the right and bottom edges. Each bar shows only while the area is larger than the
// client area across it. The view keeps the scroll position; the class deriving from it applies
// the offset when it draws and maps points (client = document − scroll position).
class CScrollView : public CView {
public:
    explicit CScrollView(QWidget* parent = nullptr);
    ~CScrollView() override;

    // The document area's size, and the page and line steps of the bars; a zero step takes the
    // default: a tenth of the total for a page, a hundredth for a line (at least 1).
    void SetScrollSizes(int nMapMode, CSize sizeTotal, CSize sizePage = {}, CSize sizeLine = {});
    CSize GetTotalSize() const { return m_totalSize; }
    CSize GetPageSize() const { return m_pageSize; }
    CSize GetLineSize() const { return m_lineSize; }

    // The device scroll position: the document point at the client area's top-left.
    POINT GetScrollPosition() const;
    // Scrolls to the document point, kept within the scrollable range.
    void ScrollToPosition(POINT pt);

    // The client area (the window less the shown scroll bars), at (0, 0).
    CRect GetClientRect() const;
    QScrollBar* GetScrollBarCtrl(int nBar) const;  // 0 horizontal, 1 vertical

protected:
    // The position changed (by a bar, a key or ScrollToPosition); the default repaints the view.
    virtual void OnScrolled();

    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void UpdateBars();

    QScrollBar* m_pHorz;
    QScrollBar* m_pVert;
    CSize m_totalSize;
    CSize m_pageSize;
    CSize m_lineSize;
    bool m_bUpdating = false;
};
