#pragma once

#include "platform/ControlBar.h"
#include "platform/DragImage.h"
#include "platform/WinTypes.h"

#include <QtCore/QPoint>
#include <QtGui/QCursor>

#include <array>
#include <memory>

// The "Colors" bar, 39008: the program-wide palette of 24 colours and the active colour, which
// the painter paints with and the 3D view's face tools apply. A click on a cell makes its
// colour active, a double click edits a slot with the colour dialog, and a drag from the bar
// carries the active colour to another window (a kind-8 drag).
class CColorBar : public CDockControlBar, public CDropTarget {
public:
    static constexpr int kPaletteSize = 24;
    static constexpr int kSlot = 16;
    static constexpr int kMinColumns = 4, kMaxColumns = 28;
    // The bar's borders: left and right, top and bottom.
    static constexpr int kBorderX = 5, kBorderY = 4;

    static const std::array<COLORREF, kPaletteSize> kDefaultPalette;
    static constexpr COLORREF kDefaultActive = RGB(0, 0, 255);

    CColorBar();
    ~CColorBar() override;

    BOOL Create(CFrameWnd* pParent, DWORD dwStyle, UINT nID) override;

    // Index 0 sets the active colour and tells the frame (32877); 1-24 set palette cell
    // index - 1.
    void SetActiveColor(COLORREF color, int nIndex);
    static COLORREF GetActiveColor();

    // -1 outside the grid, 0 on the active colour, 1-24 on a palette cell; the point is in the
    // inside window's coordinates.
    int HitTest(const QPoint& point) const;
    // The slot rectangle of index 0 (the active colour, 64 x 16) or 1-24.
    CRect GetCellRect(int nIndex) const;
    // The grid's number of columns (4-28), from the bar's width.
    int GetColumns() const { return m_nColumns; }
    // Columns for a grid width, and the bar's inside size for a column count.
    static int ColumnsForWidth(int nWidth);
    static QSize SizeForColumns(int nColumns);
    void SetColumns(int nColumns);
    // The window that shows the grid and takes the mouse.
    QWidget* GetGridWindow() const;

    // Profile section "Color Bar": "Colors" (96 bytes) and "Active Color".
    static void LoadSettings();
    static void SaveSettings();

    int OnQueryDrop(const QPoint& pt, CDragImage* pDrag) override;

    // The colour drag under way, null for none.
    CDragImage* GetDrag() const { return m_pDrag.get(); }

private:
    class CGrid;
    friend class CGrid;

    CRect GridRect() const;
    void Paint(QPainter& painter);
    void OnLButtonDown(const QPoint& point, const QPoint& screen);
    void OnLButtonDblClk(const QPoint& point);
    void OnMouseMove(const QPoint& point, const QPoint& screen);
    void OnLButtonUp();
    void EndDrag();
    CCmdTarget* Owner() const;

    CGrid* m_pGrid;
    int m_nColumns = kMinColumns;
    QCursor m_hCursorPick;
    // The colour drag: armed by a press on a slot, started after a move of 4 pixels.
    bool m_bDragArmed = false;
    QPoint m_ptDragStart;
    std::unique_ptr<CDragImage> m_pDrag;
};

// The program-wide palette and active colour: the painter paints with the active colour and the
// 3D view's face tools apply it. Colours are 0x00BBGGRR.
extern std::array<COLORREF, CColorBar::kPaletteSize> g_ColorBarPalette;
extern COLORREF g_ActiveColor;

inline COLORREF CColorBar::GetActiveColor() { return g_ActiveColor; }
