#include "doc/ReportListDialog.h"

#include "platform/StringTable.h"
#include "platform/WndId.h"
#include "res/resource.h"

#include <QtCore/QEvent>
#include <QtGui/QFontMetrics>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <cmath>

namespace {

QColor ToColor(COLORREF color)
{
    return QColor(GetRValue(color), GetGValue(color), GetBValue(color));
}

struct ReportTemplate {
    UINT nCaption;
    int width;   // dialog units
    int height;
    bool singleSelection;
    bool border;
};

ReportTemplate TemplateOf(UINT nIDTemplate)
{
    if (nIDTemplate == IDD_POLYGON_PROPERTIES)
        return {IDS_POLYGON_PROPERTIES_CAPTION, 146, 86, true, true};
    return {IDS_SHAPE_PROPERTIES_CAPTION, 116, 59, false, false};
}

} // namespace

CReportListDialog::CReportListDialog(QWidget* pParent, UINT nIDTemplate, int nRows, int nColumns,
                                     std::span<const double> widths, std::span<const QString> cells,
                                     std::span<const QString> headings, COLORREF crBackground, COLORREF crText,
                                     COLORREF crTextBackground)
    : CDialog(nIDTemplate, pParent),
      m_nRows(std::max(nRows, 0)),
      m_nColumns(std::max(nColumns, 0)),
      m_widths(widths.begin(), widths.end()),
      m_cells(cells.begin(), cells.end()),
      m_headings(headings.begin(), headings.end()),
      m_crBackground(crBackground),
      m_crText(crText),
      m_crTextBackground(crTextBackground)
{
    const ReportTemplate form = TemplateOf(nIDTemplate);
    setWindowTitle(LoadString(form.nCaption));
    m_pList = new QTreeWidget(this);
    SetDlgCtrlID(m_pList, IDC_REPORT_LIST);
    m_pList->setRootIsDecorated(false);
    m_pList->setItemsExpandable(false);
    m_pList->setUniformRowHeights(true);
    m_pList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pList->setSelectionMode(form.singleSelection ? QAbstractItemView::SingleSelection
                                                   : QAbstractItemView::ExtendedSelection);
    m_pList->setSelectionBehavior(QAbstractItemView::SelectRows);
    if (!form.border)
        m_pList->setFrameShape(QFrame::NoFrame);
    m_pList->header()->setStretchLastSection(false);
    m_pList->header()->setSectionsMovable(false);
    // Dialog units: a quarter of the dialog font's average character width, an eighth of its
    // height.
    const QFontMetrics metrics(font());
    m_pList->setFixedSize(form.width * metrics.averageCharWidth() / 4, form.height * metrics.height() / 8);
    m_pList->viewport()->installEventFilter(this);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_pList);
    auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setDefault(true);
    BindButton(ok, IDOK);
    // No help content exists yet.
    QPushButton* help = buttons->addButton(QStringLiteral("&Help"), QDialogButtonBox::HelpRole);
    SetDlgCtrlID(help, ID_HELP);
    help->setEnabled(false);
    layout->addWidget(buttons, 0, Qt::AlignTop);
}

BOOL CReportListDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    QPalette palette = m_pList->palette();
    palette.setColor(QPalette::Base, ToColor(m_crBackground));
    palette.setColor(QPalette::Text, ToColor(m_crText));
    m_pList->setPalette(palette);

    const bool headings = !m_headings.empty();
    m_pList->setColumnCount(headings ? m_nColumns : 0);
    m_pList->setHeaderHidden(!headings);
    if (headings) {
        QStringList labels;
        for (int c = 0; c < m_nColumns; ++c)
            labels.push_back(c < static_cast<int>(m_headings.size()) ? m_headings[static_cast<size_t>(c)] : QString());
        m_pList->setHeaderLabels(labels);
        for (int c = 0; c < m_nColumns; ++c)
            m_pList->headerItem()->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
    }
    const QBrush textBackground(ToColor(m_crTextBackground));
    QList<QTreeWidgetItem*> items;
    for (int r = 0; r < m_nRows; ++r) {
        auto* item = new QTreeWidgetItem;
        for (int c = 0; c < m_nColumns; ++c) {
            const size_t cell = static_cast<size_t>(r) * static_cast<size_t>(m_nColumns) + static_cast<size_t>(c);
            item->setText(c, cell < m_cells.size() ? m_cells[cell] : QString());
            item->setTextAlignment(c, Qt::AlignLeft | Qt::AlignVCenter);
            item->setBackground(c, textBackground);
        }
        items.push_back(item);
    }
    m_pList->addTopLevelItems(items);
    SizeColumns();
    return TRUE;
}

QString CReportListDialog::GetCellText(int nRow, int nColumn) const
{
    if (nRow < 0 || nRow >= m_pList->topLevelItemCount() || nColumn < 0 || nColumn >= m_nColumns)
        return QString();
    return m_pList->topLevelItem(nRow)->text(nColumn);
}

QString CReportListDialog::GetHeading(int nColumn) const
{
    if (m_pList->isHeaderHidden() || nColumn < 0 || nColumn >= m_pList->columnCount())
        return QString();
    return m_pList->headerItem()->text(nColumn);
}

bool CReportListDialog::eventFilter(QObject* pWatched, QEvent* pEvent)
{
    if (pWatched == m_pList->viewport() && pEvent->type() == QEvent::Resize)
        SizeColumns();
    return CDialog::eventFilter(pWatched, pEvent);
}

void CReportListDialog::SizeColumns()
{
    if (m_headings.empty())
        return;
    const int width = m_pList->viewport()->width();
    for (int c = 0; c < m_nColumns && c < m_pList->columnCount(); ++c) {
        const double fraction = c < static_cast<int>(m_widths.size()) ? m_widths[static_cast<size_t>(c)] : 0.0;
        m_pList->setColumnWidth(c, static_cast<int>(std::floor(fraction * width)));
    }
}
