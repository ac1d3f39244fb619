// The printed plan: the page routine on a 2400 × 3300 picture (its numbers, frames, texts,
// scale, print forms and the plan's view given back), and the print commands through the
// scripted print dialog writing a PDF file.

#include "tests/plan/PlanFixture.h"

#include "model/SceneTree.h"
#include "plan/PlanObjCamera.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanPrint.h"
#include "platform/CmdUI.h"
#include "platform/DC.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/TempFolder.h"

#include <QtCore/QFileInfo>
#include <QtGui/QPageLayout>
#include <QtPrintSupport/QPrinter>
#include <QtWidgets/QScrollBar>

namespace vireon::test {
namespace {

// Opaque black as pixel() returns it from an RGB32 image, so it can be compared without masking.
constexpr QRgb kInk = 0xFF000000u;

CFrame At(double x, double y, double z)
{
    CFrame f = kIdentityFrame;
    f.O = {x, y, z};
    return f;
}

// The rectangle is half open, x1 and y1 excluded, and is clipped to the image; one wholly outside
// gives false. Everything that isn't pure white counts, so grey edges of smoothed text are ink
// too.
bool AnyInk(const QImage& image, int x0, int y0, int x1, int y1)
{
    for (int y = std::max(0, y0); y < std::min(image.height(), y1); ++y)
        for (int x = std::max(0, x0); x < std::min(image.width(), x1); ++x)
            if ((image.pixel(x, y) & 0xFFFFFFu) != 0xFFFFFFu)
                return true;
    return false;
}

class PlanPrintTest : public PlanWindowTest, protected CTempFolder {
protected:
    void SetUp() override
    {
        PlanWindowTest::SetUp();
        Start();
        // A fixed clock keeps the printed date the same on every run.
        g_planPrintClock = [] { return QDateTime(QDate(2026, 3, 5), QTime(9, 7)); };
        CRootNode* root = m_doc->GetSceneRoot();
        m_pRoom = Link(root, MakeNamedPosit("Room", At(0, 0, 0)));
        // The room is 10 units wide in x and 2 deep in z, the two axes the plan shows; its height
        // of 3 lies along y. The page scale expected below follows from these sizes.
        Link(m_pRoom, MakeBoxFaceset({-5, 0, -1}, {5, 3, 1}));
        m_pCamera = Link(root, MakeCamera("Door", At(2, 1.5, 0.5)));
        // The nodes were linked directly, so the views learn of them only through this hint.
        m_doc->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    }
    void TearDown() override
    {
        // The clock and the responder are globals that outlive the fixture, so both are reset
        // before the next test can meet them.
        g_planPrintClock = [] { return QDateTime::currentDateTime(); };
        SetPrintResponder({});
        PlanWindowTest::TearDown();
    }
    QImage Page(int cx, int cy, BOOL landscape, CPlanPageLayout* layout)
    {
        QImage image(cx, cy, QImage::Format_RGB32);
        // A new QImage holds undefined pixels, and AnyInk needs white paper to tell what was
        // printed.
        image.fill(0xFFFFFFFFu);
        CDC dc(image, TRUE);
        PrintPlanPage(&Plan(), &dc, cx, cy, landscape, layout);
        return image;
    }
    BOOL Enabled(UINT id, void (CPlan::*update)(CCmdUI*))
    {
        CCmdUI ui;
        ui.m_nID = id;
        (Plan().*update)(&ui);
        return ui.m_bEnabled;
    }

    CPositNode* m_pRoom = nullptr;
    CCameraNode* m_pCamera = nullptr;
};

TEST_F(PlanPrintTest, PortraitPageNumbersFramesAndTexts)
{
    CPlanPageLayout l;
    const QImage page = Page(2400, 3300, FALSE, &l);
    // S is 0.9 of the 2400 width. The frame therefore runs from 108 to 108 + 2160 = 2268 across
    // and from 216 to 216 + 2160 = 2376 down, the edges probed below.
    EXPECT_EQ(l.S, 2160u);
    EXPECT_EQ(l.left, 108u);
    EXPECT_EQ(l.top, 216u);
    EXPECT_EQ(l.fontHeight, 45u);
    EXPECT_EQ(l.topH, 2160u);
    // The frame: a 2-pixel black line on its coordinates.
    EXPECT_EQ(page.pixel(1000, 216), kInk);
    EXPECT_EQ(page.pixel(1000, 215), kInk);
    EXPECT_EQ(page.pixel(108, 1000), kInk);
    EXPECT_EQ(page.pixel(2268, 1000), kInk);
    EXPECT_EQ(page.pixel(1000, 2376), kInk);
    EXPECT_NE(page.pixel(1000, 220), kInk);
    // The texts stand on y = 2421: the grid text from the left edge, the date to the right edge.
    EXPECT_TRUE(AnyInk(page, 100, 2421 - 45, 130, 2422));
    EXPECT_TRUE(AnyInk(page, 2240, 2421 - 45, 2272, 2422));
    EXPECT_FALSE(AnyInk(page, 0, 2432, 2400, 3300));
    EXPECT_FALSE(AnyInk(page, 2275, 2380, 2400, 2440));
    // The title above the frame.
    EXPECT_TRUE(AnyInk(page, 108, 216 - 45, 2268, 214));
    // 10 units wide and 2 deep: S / 11 pixels per unit, centred.
    EXPECT_DOUBLE_EQ(l.zoom, 2160.0 / 11);
    EXPECT_NEAR((l.page.minX + l.page.maxX) / 2, 0, 1e-9);
}

TEST_F(PlanPrintTest, ElevationPaneAndLandscape)
{
    Plan().ShowElevationPane();
    ASSERT_NE(Plan().GetElevationPane(), nullptr);
    CPlanPageLayout l;
    const QImage page = Page(2400, 3300, FALSE, &l);
    EXPECT_EQ(l.gap, 30u);
    // The gap comes out of the drawing size: 2160 - 30 = 2130, which the two frames share between
    // them.
    EXPECT_EQ(l.S, 2130u);
    EXPECT_EQ(l.topH + l.gap + l.elevH, 2160u);
    EXPECT_EQ(l.y0, l.top + l.topH + 30);
    EXPECT_EQ(page.pixel(1000, static_cast<int>(l.y0)), kInk);

    // The second row goes before the landscape page, where S is expected at the full 2160 again.
    Plan().DeleteRow(1);
    const QImage wide = Page(3300, 2400, TRUE, &l);
    EXPECT_EQ(l.S, 2160u);
    EXPECT_EQ(l.top, 108u);
    const int x = static_cast<int>(l.left + l.S + 10);
    // In landscape the text stands right of the frame. 2160 / 24 = 90 puts its baseline at row 108
    // + 90 = 198, and the probe covers the 45 rows above it.
    EXPECT_TRUE(AnyInk(wide, x, static_cast<int>(l.top) + 2160 / 24 - 45, x + 30, static_cast<int>(l.top) + 2160 / 24 + 1));
    EXPECT_FALSE(AnyInk(wide, x - 8, 0, x - 2, 400));
}

TEST_F(PlanPrintTest, PrintFormsAndTheViewGivenBack)
{
    CPlanView& pane = Pane();
    // Taken before printing, to compare with the plan's state once the page is done.
    const CBox3 visible = Plan().m_geometry.m_visible;
    const double zoom = Plan().m_geometry.m_dZoom;
    const POINT scroll = pane.GetScrollPosition();
    const QImage before = Picture();
    CPlanPageLayout l;
    const QImage page = Page(2400, 3300, FALSE, &l);
    // The camera's disc prints as an opaque black disc at its page point.
    const double z = l.zoom;
    // A plan coordinate becomes a page pixel by its distance from the page's minimum times the
    // zoom, rounded, plus the frame's corner. One unit is about 196 pixels here. The camera stands
    // at x 2, z 0.5.
    const int cx = static_cast<int>(l.left) + static_cast<int>(std::lround((2 - l.page.minX) * z));
    const int cy = static_cast<int>(l.top) + static_cast<int>(std::lround((0.5 - l.page.minZ) * z));
    int black = 0;
    for (int dy = -5; dy <= 5; ++dy)
        for (int dx = -5; dx <= 5; ++dx)
            black += page.pixel(cx + dx, cy + dy) == kInk ? 1 : 0;
    // The window holds 11 × 11 = 121 pixels; a round disc may leave its corners uncovered, hence
    // 80.
    EXPECT_GE(black, 80);
    // The room's walls in the printed pen (not the screen's colours).
    EXPECT_TRUE(PixelsOf(page, 0xFFFF00FFu).empty());
    EXPECT_TRUE(PixelsOf(page, 0xFFFF0000u).empty());
    EXPECT_TRUE(AnyInk(page, static_cast<int>(l.left + 0.05 * l.S), 300, static_cast<int>(l.left + 0.06 * l.S), 2300));
    // The view is exactly as before.
    EXPECT_EQ(Plan().m_geometry.m_dZoom, zoom);
    EXPECT_EQ(Plan().m_geometry.m_visible.minX, visible.minX);
    EXPECT_EQ(Plan().m_geometry.m_visible.maxZ, visible.maxZ);
    EXPECT_EQ(pane.GetScrollPosition().x, scroll.x);
    EXPECT_EQ(pane.GetScrollPosition().y, scroll.y);
    EXPECT_EQ(pane.GetPictureScroll().x, scroll.x);
    EXPECT_EQ(Picture(), before);
}

TEST_F(PlanPrintTest, GridDotsOnlyAboveEightPixelsPerStep)
{
    g_PlanSettings.bGridVisible = TRUE;
    // One step is about 196 pixels at this zoom, well above the limit of 8.
    g_PlanSettings.dGridSize = 1.0;
    CPlanPageLayout l;
    QImage page = Page(2400, 3300, FALSE, &l);
    // A grid point far from any wall: (−3, 0) lies inside the room's floor outline.
    const int x = static_cast<int>(l.left) + static_cast<int>(std::lround((-3 - l.page.minX) * l.zoom));
    const int y = static_cast<int>(l.top) + static_cast<int>(std::lround((0 - l.page.minZ) * l.zoom));
    EXPECT_TRUE(AnyInk(page, x - 1, y - 1, x + 2, y + 2));
    // Now a step is about 196.4 × 0.01 = 2 pixels, too dense for dots. The probe point stays valid
    // because the scene and page size are unchanged.
    g_PlanSettings.dGridSize = 0.01;
    page = Page(2400, 3300, FALSE, &l);
    EXPECT_FALSE(AnyInk(page, x - 1, y - 1, x + 2, y + 2));
}

TEST_F(PlanPrintTest, EmptyExtentsPrintAtThePlansZoomWithoutDividingByZero)
{
    m_doc->OnNewDocument();
    m_doc->UpdateAllViewsEx(nullptr, kHintNewRoot, nullptr);
    CPlanPageLayout l;
    const QImage page = Page(2400, 3300, FALSE, &l);
    // A division by zero extent would give infinity or NaN, and both fail this check.
    EXPECT_TRUE(std::isfinite(l.zoom));
    EXPECT_GT(l.zoom, 0);
    EXPECT_EQ(page.pixel(1000, 216), kInk);
}

TEST_F(PlanPrintTest, PrintCommandsWriteAPdfCancelWritesNothingDirectIsRefused)
{
    const QString pdf = QString::fromStdString(Path("plan.pdf").string());
    int asked = 0;
    // The lambda holds locals by reference, so it may run only while this test body does; TearDown
    // replaces it.
    SetPrintResponder([&](QPrinter& printer, bool setup) {
        EXPECT_FALSE(setup);
        ++asked;
        // PDF output with a file name keeps the run away from a real printer.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        return IDOK;
    });
    EXPECT_TRUE(Enabled(ID_PLAN_PRINT, &CPlan::OnUpdatePrint));
    Plan().OnPrint();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    EXPECT_GT(QFileInfo(pdf).size(), 100);

    // Object > Print of the room.
    const QString objectPdf = QString::fromStdString(Path("object.pdf").string());
    SetPrintResponder([&](QPrinter& printer, bool) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(objectPdf);
        return IDOK;
    });
    m_doc->SetCurrentNode(m_pRoom);
    // The command acts on the current node, so the views are told of the change before the
    // command's state is asked.
    m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_TRUE(Enabled(ID_PLAN_PRINT_OBJECT, &CPlan::OnUpdatePrintObject));
    Plan().OnPrintObject();
    EXPECT_TRUE(Plan().m_bPrintObject);
    EXPECT_GT(QFileInfo(objectPdf).size(), 100);

    // Cancel prints nothing; direct printing never asks.
    const QString cancelled = QString::fromStdString(Path("cancelled.pdf").string());
    asked = 0;
    SetPrintResponder([&](QPrinter& printer, bool) {
        ++asked;
        // The name is set even though the dialog is cancelled, so printing that went on regardless
        // would leave a file to find.
        printer.setOutputFileName(cancelled);
        return IDCANCEL;
    });
    Plan().OnPrint();
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(QFileInfo::exists(cancelled));
    int marker = 1;
    Pane().OnCmdMsg(ID_FILE_PRINT, CN_COMMAND, &marker, nullptr);
    // The count is still 1 from the cancelled run; another dialog would make it 2.
    EXPECT_EQ(asked, 1);

    // Object > Print is disabled for the working root.
    m_doc->SetCurrentNode(m_doc->GetSceneRoot());
    m_doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_FALSE(Enabled(ID_PLAN_PRINT_OBJECT, &CPlan::OnUpdatePrintObject));
}

} // namespace
} // namespace vireon::test

namespace vireon::test {
namespace {

TEST(PrintServiceTest, PrintSetupChoosesTheOrientationThePrintDialogStartsFrom)
{
    SetPrintResponder([](QPrinter& printer, bool setup) {
        // Only the setup call changes the orientation, so a landscape result below must have been
        // carried over from page setup to the print dialog.
        if (setup)
            printer.setPageOrientation(QPageLayout::Landscape);
        return IDOK;
    });
    EXPECT_TRUE(RunPageSetupDialog());
    CPrintInfo info;
    ASSERT_TRUE(DoPreparePrinting(&info));
    EXPECT_TRUE(info.bLandscape);
    // The device size in pixels must follow the orientation, not just the flag.
    EXPECT_GT(info.deviceSize.width(), info.deviceSize.height());
    EXPECT_EQ(info.pPrinter, &GetAppPrinter());
    // The application's printer is shared, so landscape would otherwise leak into later tests.
    GetAppPrinter().setPageOrientation(QPageLayout::Portrait);
    SetPrintResponder([](QPrinter&, bool) { return IDCANCEL; });
    EXPECT_FALSE(RunPageSetupDialog());
    EXPECT_FALSE(DoPreparePrinting(&info));
    // There is no fixture here to clear the responder.
    SetPrintResponder({});
}

} // namespace
} // namespace vireon::test
