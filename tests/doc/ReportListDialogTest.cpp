// The report list dialog: columns only with headings, widths as floored fractions of the list's
// viewport, rows filled from the cells row by row, the colours, and the two templates.
#include "doc/ReportListDialog.h"

#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/gui/ScriptedDialogs.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vireon::test {
namespace {

// The widths are fractions of the list's viewport and add up to 1, so the two columns together
// fill it apart from rounding.
const std::vector<double> kWidths = {0.4, 0.6};
const std::vector<QString> kHeadings = {QStringLiteral("Category"), QStringLiteral("Value")};
// The cells are given row by row. With two columns, row r and column c is cell r * 2 + c, so
// "Shapes" at index 2 is row 1, column 0.
const std::vector<QString> kCells = {QStringLiteral("Name"), QStringLiteral("Cube"), QStringLiteral("Shapes"),
                                     QStringLiteral("1")};
constexpr COLORREF kBackground = RGB(250, 240, 200);
constexpr COLORREF kText = RGB(20, 30, 120);

// Shows the dialog as the user sees it, so that the list has its real viewport.
void ShowNow(CDialog& dialog)
{
    dialog.show();
    // Showing only queues part of the layout work. Handling the events now gives the viewport its
    // final width before anything is measured.
    QApplication::processEvents();
}

TEST(ReportListDialogTest, HeadingsGiveLeftAlignedColumnsOfFlooredFractions)
{
    // The two numbers are the rows and then the columns. The heading list has to be as long as the
    // column count for both columns to appear.
    CReportListDialog dialog(nullptr, IDD_SHAPE_PROPERTIES, 2, 2, kWidths, kCells, kHeadings, kBackground, kText,
                             kBackground);
    CScriptedDialogs dialogs;
    // The checks sit in a handler because the dialog can be looked at only while DoModal below is
    // running. The handler is queued first, and its IDOK is what DoModal returns.
    dialogs.ExpectDialog<CReportListDialog>(IDD_SHAPE_PROPERTIES, [](CReportListDialog& shown) {
        ShowNow(shown);
        QTreeWidget* list = shown.GetList();
        // The list is reached in two ways, and both must give the same control.
        EXPECT_EQ(list, shown.GetDlgItem(IDC_REPORT_LIST));
        EXPECT_EQ(shown.windowTitle(), QStringLiteral("Shape Properties"));
        EXPECT_FALSE(list->rootIsDecorated());
        EXPECT_EQ(list->editTriggers(), QAbstractItemView::NoEditTriggers);
        EXPECT_FALSE(IsDlgItemEnabled(shown, ID_HELP));
        EXPECT_TRUE(IsDlgItemEnabled(shown, IDOK));
        EXPECT_EQ(list->columnCount(), 2);
        EXPECT_EQ(shown.GetHeading(0), QStringLiteral("Category"));
        EXPECT_EQ(shown.GetHeading(1), QStringLiteral("Value"));
        const int width = list->viewport()->width();
        EXPECT_GT(width, 50);
        // Each width is rounded down by itself. For a viewport of 113 the products are 45.2 and
        // 67.8, which give 45 and 67.
        EXPECT_EQ(list->columnWidth(0), static_cast<int>(std::floor(0.4 * width)));
        EXPECT_EQ(list->columnWidth(1), static_cast<int>(std::floor(0.6 * width)));
        EXPECT_LE(list->columnWidth(0) + list->columnWidth(1), width);
        // Each rounding loses less than one pixel, so the two together lose less than two. The sum
        // is a whole number, which leaves a gap of at most 1: 45 + 67 is 112 for a viewport of
        // 113.
        EXPECT_GE(list->columnWidth(0) + list->columnWidth(1), width - 1);
        EXPECT_TRUE(list->headerItem()->textAlignment(0) & Qt::AlignLeft);
        EXPECT_EQ(list->topLevelItemCount(), 2);
        EXPECT_EQ(shown.GetCellText(0, 0), QStringLiteral("Name"));
        EXPECT_EQ(shown.GetCellText(0, 1), QStringLiteral("Cube"));
        EXPECT_EQ(shown.GetCellText(1, 0), QStringLiteral("Shapes"));
        EXPECT_EQ(shown.GetCellText(1, 1), QStringLiteral("1"));
        EXPECT_EQ(list->palette().color(QPalette::Base), QColor(250, 240, 200));
        EXPECT_EQ(list->palette().color(QPalette::Text), QColor(20, 30, 120));
        // The cell carries the colour itself, besides the list's palette.
        EXPECT_EQ(list->topLevelItem(0)->background(1).color(), QColor(250, 240, 200));
        // Shape Properties lets several rows be selected.
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        return static_cast<int>(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// Columns come from the headings and not from the column count, which is still 2 here. The rows
// are built from the cells all the same.
TEST(ReportListDialogTest, WithoutHeadingsNoColumnIsInsertedAndRowsAreStillAdded)
{
    CReportListDialog dialog(nullptr, IDD_SHAPE_PROPERTIES, 2, 2, kWidths, kCells, {}, kBackground, kText,
                             kBackground);
    CScriptedDialogs dialogs;
    dialogs.ExpectDialog<CReportListDialog>(IDD_SHAPE_PROPERTIES, [](CReportListDialog& shown) {
        ShowNow(shown);
        EXPECT_EQ(shown.GetList()->columnCount(), 0);
        EXPECT_TRUE(shown.GetList()->isHeaderHidden());
        // Asking for a heading that does not exist gives an empty string.
        EXPECT_EQ(shown.GetHeading(0), QString());
        EXPECT_EQ(shown.GetList()->topLevelItemCount(), 2);
        // The item keeps its text though no column shows it, so it is read from the item itself.
        // The second row starts with the third cell, which shows that the cells were still split
        // by two.
        EXPECT_EQ(shown.GetList()->topLevelItem(1)->text(0), QStringLiteral("Shapes"));
        return static_cast<int>(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// An empty cell list goes with a row count of 0. The headings alone must still make both columns
// and keep the header visible.
TEST(ReportListDialogTest, ZeroRowsShowTheHeadingsOnly)
{
    CReportListDialog dialog(nullptr, IDD_POLYGON_PROPERTIES, 0, 2, kWidths, {}, kHeadings, kBackground, kText,
                             kBackground);
    CScriptedDialogs dialogs;
    dialogs.ExpectDialog<CReportListDialog>(IDD_POLYGON_PROPERTIES, [](CReportListDialog& shown) {
        ShowNow(shown);
        EXPECT_EQ(shown.GetList()->topLevelItemCount(), 0);
        EXPECT_EQ(shown.GetList()->columnCount(), 2);
        EXPECT_FALSE(shown.GetList()->isHeaderHidden());
        // There is no first row, and the text for it must come back empty.
        EXPECT_EQ(shown.GetCellText(0, 0), QString());
        return static_cast<int>(IDOK);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

// The two templates differ in caption, list size, selection and border, so each row of the table
// pins all four. The dialog is built but not shown, because these come from the template alone.
TEST(ReportListDialogTest, TemplatesSizeTheListInDialogUnits)
{
    const struct {
        UINT nIDTemplate;
        const char* caption;
        int width, height;
        QAbstractItemView::SelectionMode selection;
        bool border;
    } cases[] = {
        {IDD_SHAPE_PROPERTIES, "Shape Properties", 116, 59, QAbstractItemView::ExtendedSelection, false},
        {IDD_POLYGON_PROPERTIES, "Polygon Properties", 146, 86, QAbstractItemView::SingleSelection, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.caption);
        CReportListDialog dialog(nullptr, c.nIDTemplate, 2, 2, kWidths, kCells, kHeadings, kBackground, kText,
                                 kBackground);
        const QFontMetrics metrics(dialog.font());
        EXPECT_EQ(dialog.windowTitle(), QString::fromLatin1(c.caption));
        // A horizontal dialog unit is a quarter of the average character width, and a vertical one
        // an eighth of the character height. With a font 7 wide and 17 high, 116 by 59 units give
        // 203 by 125 pixels, the height being cut from 125.375 by the integer division.
        EXPECT_EQ(dialog.GetList()->width(), c.width * metrics.averageCharWidth() / 4);
        EXPECT_EQ(dialog.GetList()->height(), c.height * metrics.height() / 8);
        EXPECT_EQ(dialog.GetList()->selectionMode(), c.selection);
        // Only whether there is a frame is compared, not its shape.
        EXPECT_EQ(dialog.GetList()->frameShape() != QFrame::NoFrame, c.border);
    }
}

} // namespace
} // namespace vireon::test
