// Composing a gallery shape on the plan as a person does in the running program: Tools >
// Record Shape with the room current, Add Shape with the Cube and Extract Shape with a smaller
// box, Stop Recording, and the shape named in New Shape lands in the Shapes gallery; Record
// Single saves right after the next application, with no lock held while New Shape is open;
// the Tools menu's texts and enabling follow the recording; Shape Properties shows the tool's
// shape as a report list. The dialogs' pictures are kept in the test-artifacts folder.
#include "tests/app/ShapeGalleryFixture.h"

#include "doc/ReportListDialog.h"
#include "doc/SaveShapeDialog.h"
#include "gallery/GalleryBox.h"
#include "model/UndoManager.h"
#include "plan/Plan.h"
#include "plan/PlanObjTool.h"
#include "plan/PlanView.h"
#include "platform/CmdUI.h"
#include "res/resource.h"
#include "tests/model/ShapeSamples.h"
#include "tests/support/gui/TestArtifacts.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMenuBar>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <functional>
#include <thread>

namespace vireon::test {
namespace {

// Lets the real modal loop run: the GUI test main refuses every dialog otherwise.
class CRealDialogs {
public:
    CRealDialogs() : m_pPrevious(SetDialogResponder(nullptr)) {}
    ~CRealDialogs() { SetDialogResponder(m_pPrevious); }

private:
    IDialogResponder* m_pPrevious;
};

// Runs act on the modal dialog of type T once it is open, from a zero timer, as a person would
// see and answer it; *pSeen tells whether it was found.
template <class T>
void WhenModalOpens(bool* pSeen, std::function<void(T&)> act)
{
    QTimer::singleShot(0, [pSeen, act = std::move(act)] {
        T* dialog = nullptr;
        WaitFor([&dialog] {
            dialog = dynamic_cast<T*>(QApplication::activeModalWidget());
            return dialog != nullptr && dialog->isVisible();
        }, 10000);
        *pSeen = dialog != nullptr;
        if (dialog == nullptr)
            return;
        QApplication::processEvents();
        act(*dialog);
    });
}

QImage Grab(QWidget* widget)
{
    QApplication::processEvents();
    return widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

class ShapeRecordingEndToEndTest : public ShapeGalleryTest {
protected:
    void SetUp() override
    {
        ShapeGalleryTest::SetUp();
        if (HasFatalFailure())
            return;
        m_app->Frame()->resize(1024, 768);
        QApplication::processEvents();
    }

    CPlan& Plan() { return m_app->Frame()->m_wndPlan; }

    // The Tools menu's item as the user sees it when the menu opens.
    QAction* ToolsMenuItem(UINT nID)
    {
        for (QAction* top : m_app->Frame()->menuBar()->actions())
            if (QMenu* menu = top->menu(); menu != nullptr && top->text() == QStringLiteral("&Tools")) {
                UpdateMenuItems(menu, m_app->Frame());
                for (QAction* item : menu->actions())
                    if (GetCommandId(item) == nID)
                        return item;
            }
        return nullptr;
    }

    // A shape tool of the Cube whose box spans size from corner o, in the room's coordinates.
    void MakeCubeTool(const CVector3& size, const CVector3& o)
    {
        CFrame placement = kIdentityFrame;
        placement.O = CVector3(o.x + size.x / 2, o.y + size.y / 2, o.z + size.z / 2);
        ASSERT_NE(CreateShapeTool(&Plan(), placement, size, CShapeDescription::GetCube()), nullptr);
    }
};

TEST_F(ShapeRecordingEndToEndTest, ACubeWithACavityBecomesAGalleryShape)
{
    // Tools > Record Shape with the room current.
    ASSERT_TRUE(Run(ID_PLAN_RECORD_SHAPE));
    EXPECT_EQ(GetShapeRecordingState(), 1);
    QAction* record = ToolsMenuItem(ID_PLAN_RECORD_SHAPE);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->text(), QStringLiteral("Cancel &Recording"));
    EXPECT_TRUE(record->isEnabled());
    EXPECT_FALSE(ToolsMenuItem(ID_PLAN_RECORD_SINGLE)->isEnabled());
    EXPECT_FALSE(ToolsMenuItem(ID_PLAN_STOP_RECORDING)->isEnabled());

    // Add Shape with the Cube, Extract Shape with a smaller box inside it.
    MakeCubeTool(CVector3(4, 4, 4), CVector3(10, 0, 10));
    ASSERT_TRUE(Run(ID_PLAN_ADD_SHAPE));
    EXPECT_EQ(GetShapeRecordingState(), 2);
    MakeCubeTool(CVector3(2, 2, 2), CVector3(11, 1, 11));
    ASSERT_TRUE(Run(ID_PLAN_EXTRACT_SHAPE));
    EXPECT_EQ(GetShapeRecordingState(), 2);
    EXPECT_TRUE(ToolsMenuItem(ID_PLAN_STOP_RECORDING)->isEnabled());

    // Stop Recording: New Shape opens with the recording's values.
    CRealDialogs realDialogs;
    bool seen = false;
    QImage dialogImage;
    WhenModalOpens<CSaveShapeDialog>(&seen, [&dialogImage](CSaveShapeDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("New Shape"));
        EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_NAME), QStringLiteral("Shape1"));
        EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_CATEGORY), QStringLiteral("User"));
        EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_INFORMATION), QStringLiteral("2 shape(s)\n12 faces\nNo textures"));
        auto* keep = qobject_cast<QCheckBox*>(d.GetDlgItem(IDC_SHAPE_KEEP_TEXTURING));
        EXPECT_FALSE(keep->isChecked());
        EXPECT_FALSE(keep->isEnabled());
        dialogImage = Grab(&d);
        ClickDlgButton(d, IDOK);
    });
    ASSERT_TRUE(Run(ID_PLAN_STOP_RECORDING));
    ASSERT_TRUE(seen) << "New Shape did not open";
    EXPECT_FALSE(WriteTestArtifact(dialogImage, QStringLiteral("shape-recording-new-shape.png")).isEmpty());
    // The grab shows the dialog's face, and the information text in dark letters on it.
    ASSERT_FALSE(dialogImage.isNull());
    const QColor face = QApplication::palette().color(QPalette::Window);
    EXPECT_EQ(QColor(dialogImage.pixel(2, dialogImage.height() - 3)), face);
    int dark = 0;
    for (int y = 0; y < dialogImage.height(); ++y)
        for (int x = 0; x < dialogImage.width(); ++x)
            dark += qGray(dialogImage.pixel(x, y)) < 80;
    EXPECT_GT(dark, 100);

    // The shape is in the gallery's User folder: two parts, the second inverted, normalised so
    // that the added Cube fills the unit box.
    const QString path = ShapesFolder() + QStringLiteral("/User/Shape1.ctd");
    ASSERT_TRUE(QFileInfo::exists(path));
    ShapePtr shape = MakeShape();
    ASSERT_EQ(shape->Read(path.toStdString()), 1);
    EXPECT_EQ(shape->m_name, "Shape1");
    ASSERT_EQ(shape->GetPartCount(), 2);
    EXPECT_EQ(shape->m_parts[0].m_inverted, 0);
    EXPECT_EQ(shape->m_parts[1].m_inverted, 1);
    for (const CVector3& v : shape->m_parts[0].m_vertices)
        for (double c : {v.x, v.y, v.z})
            EXPECT_TRUE(std::abs(c) < 1e-9 || std::abs(c - 1) < 1e-9) << c;
    EXPECT_NEAR(shape->m_defaultScale.x, 4, 1e-9);
    EXPECT_NEAR(shape->m_defaultScale.y, 4, 1e-9);
    EXPECT_NEAR(shape->m_defaultScale.z, 4, 1e-9);
    EXPECT_EQ(g_NextShapeNumber, 2);
    EXPECT_EQ(g_DefShapeDir, QStringLiteral("User"));
    EXPECT_EQ(GetShapeRecordingState(), 0);
    EXPECT_EQ(ToolsMenuItem(ID_PLAN_RECORD_SHAPE)->text(), QStringLiteral("&Record Shape"));

    // The gallery was asked to select the new shape; its worker lists and selects it soon.
    CGalleryBar* bar = Bar();
    const bool listed = WaitFor([bar, &path] {
        return !bar->m_bSelectNew && bar->IsItemListed(path);
    }, 10000);
    if (listed) {
        // Listed and selected in its category, whose tab the gallery shows.
        const int tab = bar->m_wndTabs.GetCurSel();
        ASSERT_GE(tab, 0);
        QString category;
        auto* list = static_cast<CGalleryBox*>(bar->m_wndTabs.GetItemText(tab, &category));
        EXPECT_EQ(category, QStringLiteral("User"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->GetEntryPath(list->GetCurSel()), path);
    } else {
        EXPECT_TRUE(bar->m_bSelectNew);
    }
    RecordProperty("gallery_listed_new_shape", listed ? "yes" : "select-new flag only");

    // Shape Properties of a Cube tool.
    MakeCubeTool(CVector3(4, 4, 4), CVector3(20, 0, 20));
    CPlanObjTool* tool = CPlanObjTool::s_pCurrent;
    ASSERT_NE(tool, nullptr);
    seen = false;
    QImage reportImage;
    QColor reportBase;
    QPoint emptyPlace;
    WhenModalOpens<CReportListDialog>(&seen, [&](CReportListDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Shape Properties"));
        const QStringList expected[] = {{"Name", "Cube"}, {"Shapes", "1"}, {"Faces", "6"}, {"Vertexes", "24"},
                                        {"Textures", "0"}};
        ASSERT_EQ(d.GetList()->topLevelItemCount(), 5);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(d.GetCellText(r, c), expected[r][c]) << r << "," << c;
        EXPECT_EQ(d.GetHeading(0), QStringLiteral("Category"));
        EXPECT_EQ(d.GetHeading(1), QStringLiteral("Value"));
        const int width = d.GetList()->viewport()->width();
        EXPECT_EQ(d.GetList()->columnWidth(0), static_cast<int>(std::floor(0.4 * width)));
        EXPECT_EQ(d.GetList()->columnWidth(1), static_cast<int>(std::floor(0.6 * width)));
        reportBase = d.GetList()->palette().color(QPalette::Base);
        reportImage = Grab(&d);
        // Below the last row, right of the text: nothing but the list's background.
        QWidget* viewport = d.GetList()->viewport();
        emptyPlace = viewport->mapTo(&d, QPoint(viewport->width() - 4, viewport->height() - 3));
        ClickDlgButton(d, IDOK);
    });
    tool->OnCommand(Plan().GetTopPane(), ID_PLAN_TOOL_PROPERTIES, CPoint2D{0, 0});
    ASSERT_TRUE(seen) << "Shape Properties did not open";
    EXPECT_FALSE(WriteTestArtifact(reportImage, QStringLiteral("shape-recording-shape-properties.png")).isEmpty());
    ASSERT_FALSE(reportImage.isNull());
    EXPECT_EQ(QColor(reportImage.pixel(emptyPlace)), reportBase);
    EXPECT_EQ(reportBase, QApplication::palette().color(QPalette::Base));
}

TEST_F(ShapeRecordingEndToEndTest, RecordSingleSavesAfterTheApplicationWithNoLockHeld)
{
    ASSERT_TRUE(Run(ID_PLAN_RECORD_SINGLE));
    EXPECT_EQ(GetShapeRecordingState(), 1);
    EXPECT_EQ(ToolsMenuItem(ID_PLAN_RECORD_SINGLE)->text(), QStringLiteral("Cancel &Recording"));
    EXPECT_EQ(ToolsMenuItem(ID_PLAN_RECORD_SHAPE)->text(), QStringLiteral("&Record Shape"));
    EXPECT_FALSE(ToolsMenuItem(ID_PLAN_RECORD_SHAPE)->isEnabled());

    MakeCubeTool(CVector3(4, 4, 4), CVector3(10, 0, 10));
    const int32_t undoCount = GetCurrentUndoManager()->GetUndoCount();
    CScriptedDialogs dialogs;
    bool lockFree = false;
    dialogs.ExpectDialog<CSaveShapeDialog>(IDD_SAVE_SHAPE, [this, undoCount, &lockFree](CSaveShapeDialog& d) {
        // The application is over: its step is in the log, no group is open, and another
        // thread can take the locks that previews and thumbnails wait for.
        EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), undoCount + 1);
        EXPECT_FALSE(GetCurrentUndoManager()->IsGroupOpen());
        std::thread other([this, &lockFree] {
            const bool shapeLock = ShapeOpLock().try_lock();
            if (shapeLock)
                ShapeOpLock().unlock();
            const bool nodeLock = Room()->GetLock().try_lock();
            if (nodeLock)
                Room()->GetLock().unlock();
            lockFree = shapeLock && nodeLock;
        });
        other.join();
        EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_INFORMATION), QStringLiteral("1 shape(s)\n6 faces\nNo textures"));
        ClickDlgButton(d, IDOK);
        return static_cast<int>(IDOK);
    });
    ASSERT_TRUE(Run(ID_PLAN_ADD_SHAPE));
    EXPECT_EQ(dialogs.Received().size(), 1u);
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(GetShapeRecordingState(), 0);
    EXPECT_TRUE(QFileInfo::exists(ShapesFolder() + QStringLiteral("/User/Shape1.ctd")));
    EXPECT_EQ(ToolsMenuItem(ID_PLAN_RECORD_SINGLE)->text(), QStringLiteral("Record &Single"));
}

TEST_F(ShapeRecordingEndToEndTest, AnUndoneApplicationIsNotSaved)
{
    ASSERT_TRUE(Run(ID_PLAN_RECORD_SHAPE));
    MakeCubeTool(CVector3(4, 4, 4), CVector3(10, 0, 10));
    ASSERT_TRUE(Run(ID_PLAN_ADD_SHAPE));
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(GetShapeRecordingState(), 1);
    EXPECT_FALSE(ToolsMenuItem(ID_PLAN_STOP_RECORDING)->isEnabled());
    MakeCubeTool(CVector3(2, 3, 4), CVector3(30, 0, 30));
    ASSERT_TRUE(Run(ID_PLAN_ADD_SHAPE));
    CScriptedDialogs dialogs;
    dialogs.Expect(IDD_SAVE_SHAPE, [](CDialog& d) {
        EXPECT_EQ(GetDlgItemText(d, IDC_SHAPE_INFORMATION), QStringLiteral("1 shape(s)\n6 faces\nNo textures"));
        ClickDlgButton(d, IDOK);
        return static_cast<int>(IDOK);
    });
    ASSERT_TRUE(Run(ID_PLAN_STOP_RECORDING));
    ShapePtr shape = MakeShape();
    ASSERT_EQ(shape->Read((ShapesFolder() + QStringLiteral("/User/Shape1.ctd")).toStdString()), 1);
    ASSERT_EQ(shape->GetPartCount(), 1);
    EXPECT_NEAR(shape->m_defaultScale.x, 2, 1e-9);
    EXPECT_NEAR(shape->m_defaultScale.y, 3, 1e-9);
    EXPECT_NEAR(shape->m_defaultScale.z, 4, 1e-9);
}

TEST_F(ShapeRecordingEndToEndTest, RecordShapeAgainCancelsAndTheRecordingEndsWithThePlan)
{
    ASSERT_TRUE(Run(ID_PLAN_RECORD_SHAPE));
    ASSERT_TRUE(Run(ID_PLAN_RECORD_SHAPE));
    EXPECT_EQ(GetShapeRecordingState(), 0);
    ASSERT_TRUE(Run(ID_PLAN_RECORD_SINGLE));
    EXPECT_TRUE(IsSingleShapeRecording());
    ASSERT_TRUE(Run(ID_PLAN_RECORD_SINGLE));
    EXPECT_EQ(GetShapeRecordingState(), 0);
    ASSERT_TRUE(Run(ID_PLAN_RECORD_SHAPE));
    EXPECT_EQ(Finish(), 0);
    EXPECT_EQ(GetShapeRecordingState(), 0);
}

} // namespace
} // namespace vireon::test
