#pragma once

#include "platform/Dialog.h"
#include "platform/WinTypes.h"

#include <QtCore/QString>

#include <span>
#include <vector>

class QTreeWidget;

// A small read-only table: a report list (control 1054) with OK, filled from a grid of texts
// given row by row, with column headings, column widths as fractions of the list's width and
// the list's colours. The plan shows the shape tool's and the polygon's properties in it.
class CReportListDialog : public CDialog {
public:
    CReportListDialog(QWidget* pParent, UINT nIDTemplate, int nRows, int nColumns, std::span<const double> widths,
                      std::span<const QString> cells, std::span<const QString> headings, COLORREF crBackground,
                      COLORREF crText, COLORREF crTextBackground);

    BOOL OnInitDialog() override;

    // What the list shows, for the callers' checks.
    int GetRowCount() const { return m_nRows; }
    int GetColumnCount() const { return m_nColumns; }
    QString GetCellText(int nRow, int nColumn) const;
    QString GetHeading(int nColumn) const;
    QTreeWidget* GetList() const { return m_pList; }

private:
    QTreeWidget* m_pList;
    int m_nRows;
    int m_nColumns;
    std::vector<double> m_widths;
    std::vector<QString> m_cells;
    std::vector<QString> m_headings;
    COLORREF m_crBackground;
    COLORREF m_crText;
    COLORREF m_crTextBackground;
};
