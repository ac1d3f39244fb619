/*
 * Shows a fixed grid of texts in a tree widget used as a plain table. The constructor copies the
 * caller's data and builds the controls, and OnInitDialog then sets the colours, headings, widths
 * and rows from those copies. The list therefore has no rows until the dialog is initialised,
 * although the row and column counts can be read at once.
 */
#include "doc/ReportListDialog.h"

#include "platform/WndId.h"
#include "res/resource.h"

#include <QtGui/QPalette>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A COLORREF keeps red in its lowest byte, so 0x000000FF becomes pure red; the macros unpick that
// order for QColor.
QColor ToColor(COLORREF c)
{
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

} // namespace

// Negative counts become 0, and the spans are copied because they may refer to arrays that are
// gone by the time OnInitDialog runs.
CReportListDialog::CReportListDialog(QWidget* pParent, UINT nIDTemplate, int nRows, int nColumns,
                                     std::span<const double> widths, std::span<const QString> cells,
                                     std::span<const QString> headings, COLORREF crBackground, COLORREF crText,
                                     COLORREF crTextBackground)
    : CDialog(nIDTemplate, pParent), m_pList(new QTreeWidget(this)), m_nRows(std::max(nRows, 0)),
      m_nColumns(std::max(nColumns, 0)), m_widths(widths.begin(), widths.end()), m_cells(cells.begin(), cells.end()),
      m_headings(headings.begin(), headings.end()), m_crBackground(crBackground), m_crText(crText),
      m_crTextBackground(crTextBackground)
{
    SetDlgCtrlID(m_pList, IDC_REPORT_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setMinimumSize(232, 118);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    BindButton(ok, IDOK);
    // There is no help content.
    buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole)->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addWidget(buttons);
    // The two templates' captions.
    if (nIDTemplate == IDD_SHAPE_PROPERTIES)
        setWindowTitle(QStringLiteral("Shape Properties"));
    else if (nIDTemplate == IDD_POLYGON_PROPERTIES)
        setWindowTitle(QStringLiteral("Polygon Properties"));
}

BOOL CReportListDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Lays the dialog out first, since the column widths below are taken from the list's actual
    // width.
    adjustSize();
    QPalette palette = m_pList->palette();
    palette.setColor(QPalette::Base, ToColor(m_crBackground));
    palette.setColor(QPalette::Text, ToColor(m_crText));
    palette.setColor(QPalette::AlternateBase, ToColor(m_crTextBackground));
    m_pList->setPalette(palette);
    m_pList->setColumnCount(std::max(m_nColumns, 1));
    if (!m_headings.empty()) {
        QStringList labels;
        // Columns beyond the supplied headings get an empty label.
        for (int c = 0; c < m_nColumns; ++c)
            labels << (c < static_cast<int>(m_headings.size()) ? m_headings[c] : QString());
        m_pList->setHeaderLabels(labels);
        const int width = m_pList->viewport()->width();
        // Rounds down to whole pixels: a fraction of 0.25 in a 230 pixel list gives 57. Widths are
        // applied only when there are headings.
        for (int c = 0; c < m_nColumns && c < static_cast<int>(m_widths.size()); ++c)
            m_pList->setColumnWidth(c, static_cast<int>(std::floor(m_widths[c] * width)));
    } else {
        m_pList->setHeaderHidden(true);
    }
    for (int r = 0; r < m_nRows; ++r) {
        auto* item = new QTreeWidgetItem(m_pList);
        for (int c = 0; c < m_nColumns; ++c) {
            // The cells are stored row by row: with 3 columns, row 2 and column 1 is cell 7. A
            // grid that is too short leaves its remaining cells blank.
            const size_t i = static_cast<size_t>(r) * m_nColumns + c;
            item->setText(c, i < m_cells.size() ? m_cells[i] : QString());
        }
    }
    return TRUE;
}

// A row outside the list gives an empty string.
QString CReportListDialog::GetCellText(int nRow, int nColumn) const
{
    QTreeWidgetItem* item = m_pList->topLevelItem(nRow);
    return item != nullptr ? item->text(nColumn) : QString();
}

QString CReportListDialog::GetHeading(int nColumn) const
{
    return m_pList->headerItem() != nullptr ? m_pList->headerItem()->text(nColumn) : QString();
}
