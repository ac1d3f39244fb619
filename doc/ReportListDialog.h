#pragma once

#include "platform/Dialog.h"
#include "platform/WinTypes.h"

#include <QtCore/QString>

#include <span>
#include <vector>

class QTreeWidget;

// A small read-only table: a report list filled from a grid of texts, row by row, with
// optional column headings, each column a fraction of the list's width, and the list's colours.
// The plan shows the shape tool's properties (template IDD_SHAPE_PROPERTIES) and the polygon's
// (IDD_POLYGON_PROPERTIES, single selection, with a border) in it. The dialog keeps copies
// of the caller's arrays.
class CReportListDialog : public CDialog {
public:
    // cells holds nRows × nColumns texts row by row; widths one fraction per column; headings
    // one text per column, or empty for none (then no column is inserted).
    CReportListDialog(QWidget* pParent, UINT nIDTemplate, int nRows, int nColumns, std::span<const double> widths,
                      std::span<const QString> cells, std::span<const QString> headings, COLORREF crBackground,
                      COLORREF crText, COLORREF crTextBackground);

    BOOL OnInitDialog() override;

    // What the list shows, for the callers' checks.
    QTreeWidget* GetList() const { return m_pList; }
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nColumns; }
    // The text of cell (row, column) as the list holds it; empty outside the grid.
    QString GetCellText(int nRow, int nColumn) const;
    // The heading of a column; empty without headings.
    QString GetHeading(int nColumn) const;

protected:
    bool eventFilter(QObject* pWatched, QEvent* pEvent) override;
    // Each inserted column gets floor(fraction × the list's viewport width) pixels.
    void SizeColumns();

    QTreeWidget* m_pList = nullptr;
    int m_nRows;
    int m_nColumns;
    std::vector<double> m_widths;
    std::vector<QString> m_cells;
    std::vector<QString> m_headings;
    COLORREF m_crBackground;
    COLORREF m_crText;
    COLORREF m_crTextBackground;
};
