// The scene tree end to end through the real main window: a scene written by the scene
// library is opened and listed with the texts and pictures of the item table; selection runs
// both ways; F2 renames, Delete removes with undo; drags move and copy objects and cameras
// keeping their world placement; Full Tree lists the geometry. The tree bar's picture is
// written under the test artifacts folder and checked at each item's icon.
#include "tests/app/ShellFixture.h"

#include "doc/SoundDialog.h"
#include "doc/WriteSceneFile.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/DragImage.h"
#include "platform/Prompt.h"
#include "platform/StringTable.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/TestArtifacts.h"
#include "view3d/SceneView.h"

#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QTreeWidget>

#include <algorithm>
#include <cmath>
#include <functional>

namespace vireon::test {
namespace {

CFrame At(double x, double y, double z)
{
    CFrame frame = kIdentityFrame;
    frame.O = {x, y, z};
    return frame;
}

bool SameFrame(const CFrame& a, const CFrame& b)
{
    const auto near = [](const CVector3& p, const CVector3& q) {
        return std::abs(p.x - q.x) < 1e-9 && std::abs(p.y - q.y) < 1e-9 && std::abs(p.z - q.z) < 1e-9;
    };
    return near(a.O, b.O) && near(a.X, b.X) && near(a.Y, b.Y) && near(a.Z, b.Z);
}

CFrame WorldFrame(const CCameraNode* camera)
{
    return ComposeFrames(camera->GetFrame(), GetParentTransform(camera));
}

class SceneTreeEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_previousBeep = SetMessageBeepRecorder([this](UINT) { ++m_beeps; });
        WriteTown();
        ASSERT_TRUE(Start());
        m_app->Frame()->resize(1024, 768);
        m_app->Frame()->show();
        QApplication::processEvents();
        m_prompts.ExpectFileDialog(PromptKind::FileOpen, QPath("town.wrl"));
        ASSERT_TRUE(Run(ID_FILE_OPEN));
        m_app->Doc()->AddView(&m_counter);
        QApplication::processEvents();
        ASSERT_NE(View(), nullptr);
    }
    void TearDown() override
    {
        if (m_app && m_app->Doc())
            m_app->Doc()->RemoveView(&m_counter);
        ShellTest::TearDown();
        SetMessageBeepRecorder(m_previousBeep);
    }

    // The scene: a room with face sets holding a nested object and a camera, a room holding
    // only a picture and a camera, objects inside a group, objects with a link, a sound and
    // both, a camera under the root and pictures with and without link and sound.
    void WriteTown()
    {
        CGroupNode scene;
        CPositNode* hall = Link(&scene, MakeNamedPosit("Hall"));
        Link(hall, MakeBoxFaceset({0, 0, 0}, {6, 3, 6}));
        CPositNode* cabinet = Link(hall, MakeNamedPosit("Cabinet", At(1, 0, 1)));
        Link(cabinet, MakeBoxFaceset({0, 0, 0}, {1, 2, 1}));
        Link(cabinet, MakeNamedPosit("Drawer", At(0, 1, 0)));
        Link(hall, MakeCamera("Inside", At(3, 1.6, 5)));
        CPictureNode* poster = Link(hall, MakePicture(At(0, 1, 3)));
        poster->SetName("Poster");
        poster->SetUrl("https://example.org/", "Example");
        poster->SetSound("bell.wav");
        CPositNode* porch = Link(&scene, MakeNamedPosit("Porch", At(10, 0, 0)));
        CPictureNode* sign = Link(porch, MakePicture(At(0, 1, 0)));
        sign->SetName("Sign");
        Link(porch, MakeCamera("PorchCam", At(1, 1.6, 1)));
        CPositNode* garden = Link(&scene, MakeNamedPosit("Garden", At(0, 0, 10)));
        Link(garden, MakeBoxFaceset({0, 0, 0}, {8, 0.1, 8}));
        auto group = std::make_unique<CGroupNode>();
        Link(group.get(), MakeNamedPosit("Bench", At(1, 0, 1)));
        Link(group.get(), MakeNamedPosit("Lamp", At(2, 0, 2)));
        Link(garden, std::move(group));
        CPositNode* linked = Link(&scene, MakeNamedPosit("Kiosk", At(20, 0, 0)));
        Link(linked, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
        linked->SetUrl("https://example.org/kiosk", std::nullopt);
        CPositNode* bell = Link(&scene, MakeNamedPosit("Belfry", At(24, 0, 0)));
        Link(bell, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
        bell->SetSound("bell.wav");
        CPositNode* both = Link(&scene, MakeNamedPosit("Fair", At(28, 0, 0)));
        Link(both, MakeBoxFaceset({0, 0, 0}, {1, 1, 1}));
        both->SetUrl("https://example.org/fair", std::nullopt);
        both->SetSound("bell.wav");
        Link(&scene, MakeCamera("Overview", At(5, 20, 5)));
        ASSERT_EQ(WriteSceneFile(&scene, Path("town.wrl").c_str(), 0), 0);
    }

    CSceneView* View() { return m_app->Frame()->m_wndSceneTreeBar.GetSceneView(); }
    QTreeWidget* Tree() { return View()->GetTreeCtrl(); }
    CKvaDoc* Doc() { return m_app->Doc(); }

    // The item of the top item's descendant with this text, depth first; null when none.
    QTreeWidgetItem* Item(const QString& text)
    {
        for (QTreeWidgetItemIterator it(Tree()); *it != nullptr; ++it)
            if ((*it)->text(0) == text)
                return *it;
        return nullptr;
    }
    int Image(const QString& text) { return CSceneView::GetItemImage(Item(text)); }
    CSceneNode* Node(const QString& text) { return CSceneView::GetItemNode(Item(text)); }
    QString ParentText(const QString& text)
    {
        QTreeWidgetItem* item = Item(text);
        return item != nullptr && item->parent() != nullptr ? item->parent()->text(0) : QString();
    }
    QString UndoName(int i = 0) { return LoadString(GetCurrentUndoManager()->GetUndoNameId(i)); }
    void Select(const QString& text)
    {
        QTreeWidgetItem* item = Item(text);
        ASSERT_NE(item, nullptr) << text.toStdString();
        Tree()->setCurrentItem(item);
        QApplication::processEvents();
    }
    void Expand()
    {
        Tree()->expandAll();
        QApplication::processEvents();
    }
    // A press on the item's label, a move beyond the drag distance and on to the target's
    // label, and a release there (with Ctrl held when asked).
    void DragOnto(const QString& from, const QString& to, bool ctrl = false)
    {
        Expand();
        QWidget* port = Tree()->viewport();
        const auto labelPoint = [&](const QString& text) {
            const QRect row = Tree()->visualItemRect(Item(text));
            return QPoint(row.left() + 24, row.center().y());
        };
        const QPoint start = labelPoint(from);
        const QPoint end = labelPoint(to);
        const Qt::KeyboardModifiers mods = ctrl ? Qt::ControlModifier : Qt::NoModifier;
        QTest::mousePress(port, Qt::LeftButton, Qt::NoModifier, start);
        QMouseEvent move(QEvent::MouseMove, QPointF(start + QPoint(0, 12)), QPointF(port->mapToGlobal(start + QPoint(0, 12))),
                         Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(port, &move);
        if (ctrl)
            QTest::keyPress(Tree(), Qt::Key_Control, Qt::ControlModifier);
        QMouseEvent onto(QEvent::MouseMove, QPointF(end), QPointF(port->mapToGlobal(end)), Qt::NoButton, Qt::LeftButton,
                         mods);
        QApplication::sendEvent(port, &onto);
        // Moving inside one target does not ask it again: the resting drag does, every 50 ms.
        QTest::qWait(3 * CSceneView::kDragRepeatPeriod);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(end), QPointF(port->mapToGlobal(end)), Qt::LeftButton,
                            Qt::NoButton, mods);
        QApplication::sendEvent(port, &release);
        if (ctrl)
            QTest::keyRelease(Tree(), Qt::Key_Control, Qt::NoModifier);
        QApplication::processEvents();
    }
    // Types a new label after F2 and ends the edit with Enter.
    void RenameWithKeys(const QString& item, const QString& text)
    {
        Select(item);
        Tree()->setFocus();
        QTest::keyClick(Tree(), Qt::Key_F2);
        QApplication::processEvents();
        auto* edit = Tree()->findChild<QLineEdit*>();
        ASSERT_NE(edit, nullptr);
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
        QApplication::processEvents();
        QApplication::processEvents();
    }

    CHintCounter m_counter;
    CScriptedDialogs m_dialogs;
    int m_beeps = 0;
    MessageBeepRecorder m_previousBeep;
};

// Whether the icon's opaque pixels stand somewhere along the row in the picture.
bool RowShowsIcon(const QImage& shot, const QRect& row, const QImage& icon)
{
    for (int x = row.left(); x + icon.width() <= row.right() + 1; ++x)
        for (int y = row.top(); y + icon.height() <= row.bottom() + 1; ++y) {
            bool all = true;
            for (int iy = 0; iy < icon.height() && all; ++iy)
                for (int ix = 0; ix < icon.width() && all; ++ix) {
                    const QRgb p = icon.pixel(ix, iy);
                    if (qAlpha(p) == 255 && (shot.pixel(x + ix, y + iy) & 0xFFFFFF) != (p & 0xFFFFFF))
                        all = false;
                }
            if (all)
                return true;
        }
    return false;
}

QImage StripIcon(int image)
{
    return CSceneView::GetImageStrip().copy(image * 16, 0, 16, 14);
}

TEST_F(SceneTreeEndToEndTest, OpenListsEveryItemWithItsTextAndPicture)
{
    Expand();
    ASSERT_GT(Tree()->topLevelItemCount(), 0);
    EXPECT_EQ(Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("The Scene"));
    EXPECT_EQ(CSceneView::GetItemImage(Tree()->topLevelItem(0)), kTreeImageScene);

    // Rooms odd, nested objects even; link, sound and both; face sets.
    const struct {
        const char* text;
        int image;
        const char* parent;
    } rows[] = {
        {"Hall", 3, "The Scene"},      {"Cabinet", 4, "Hall"},          {"Drawer", 2, "Cabinet"},
        {"Inside", 11, "Hall"},        {"Poster", 16, "Hall"},          {"Porch", 1, "The Scene"},
        {"Sign", 13, "Porch"},         {"PorchCam", 11, "Porch"},       {"Garden", 3, "The Scene"},
        {"Bench", 2, "Garden"},        {"Lamp", 2, "Garden"},           {"Kiosk", 5, "The Scene"},
        {"Belfry", 7, "The Scene"},    {"Fair", 9, "The Scene"},        {"Overview", 11, "The Scene"},
    };
    for (const auto& row : rows) {
        const QString text = QString::fromLatin1(row.text);
        EXPECT_EQ(Image(text), row.image) << row.text;
        EXPECT_EQ(ParentText(text), QString::fromLatin1(row.parent)) << row.text;
    }
    // The free camera stands under the scene and is the active camera.
    auto* freeCamera = static_cast<CCameraNode*>(Doc()->GetActiveCamera());
    ASSERT_NE(freeCamera, nullptr);
    ASSERT_TRUE(freeCamera->IsFree());
    QTreeWidgetItem* freeItem = nullptr;
    for (int i = 0; i < Tree()->topLevelItem(0)->childCount(); ++i)
        if (CSceneView::GetItemNode(Tree()->topLevelItem(0)->child(i)) == freeCamera)
            freeItem = Tree()->topLevelItem(0)->child(i);
    ASSERT_NE(freeItem, nullptr);
    EXPECT_EQ(CSceneView::GetItemImage(freeItem), kTreeImageActiveCamera);

    // The picture the user sees: each row shows its icon (the selection, which tints icons, is
    // cleared first).
    Tree()->clearSelection();
    Tree()->setCurrentItem(nullptr);
    QApplication::processEvents();
    CSceneTreeBar& bar = m_app->Frame()->m_wndSceneTreeBar;
    const QImage shot = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_FALSE(WriteTestArtifact(shot, QStringLiteral("scene-tree.png")).isEmpty());
    const QPoint offset = Tree()->viewport()->mapTo(&bar, QPoint(0, 0));
    const auto rowIn = [&](QTreeWidgetItem* item) { return Tree()->visualItemRect(item).translated(offset); };
    for (const auto& row : rows) {
        QTreeWidgetItem* item = Item(QString::fromLatin1(row.text));
        if (!Tree()->viewport()->rect().intersects(Tree()->visualItemRect(item)) ||
            Tree()->visualItemRect(item).bottom() >= Tree()->viewport()->height())
            continue;
        EXPECT_TRUE(RowShowsIcon(shot, rowIn(item), StripIcon(row.image))) << row.text;
    }
    EXPECT_TRUE(RowShowsIcon(shot, rowIn(freeItem), StripIcon(kTreeImageActiveCamera)));
    EXPECT_FALSE(RowShowsIcon(shot, rowIn(freeItem), StripIcon(kTreeImageCamera)));
    EXPECT_TRUE(RowShowsIcon(shot, rowIn(Item(QStringLiteral("Overview"))), StripIcon(kTreeImageCamera)));
    EXPECT_TRUE(RowShowsIcon(shot, rowIn(Tree()->topLevelItem(0)), StripIcon(kTreeImageScene)));
}

TEST_F(SceneTreeEndToEndTest, SelectionRunsBothWays)
{
    Expand();
    m_counter.m_hints.clear();
    Select(QStringLiteral("Cabinet"));
    EXPECT_EQ(Doc()->GetCurrentNode(), Node(QStringLiteral("Cabinet")));
    EXPECT_EQ(m_counter.Count(kHintCurrentNode), 1);

    // A camera or picture makes the object above it current and stays selected.
    Select(QStringLiteral("Inside"));
    EXPECT_EQ(Doc()->GetCurrentNode(), Node(QStringLiteral("Hall")));
    Doc()->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_EQ(Tree()->currentItem(), Item(QStringLiteral("Inside")));

    // The document's current node selects its item.
    Doc()->SetCurrentNode(Node(QStringLiteral("Lamp")));
    m_counter.m_hints.clear();
    Doc()->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_EQ(Tree()->currentItem(), Item(QStringLiteral("Lamp")));
    EXPECT_EQ(m_counter.Count(kHintCurrentNode), 1);  // the tree sent none of its own
}

TEST_F(SceneTreeEndToEndTest, F2RenamesObjectsAndCamerasWithTheirRules)
{
    Expand();
    // A forbidden character: the message, and the label reverts.
    m_prompts.ExpectMessageBox(QStringLiteral("Illegal symbol '.' in object name"), IDOK);
    RenameWithKeys(QStringLiteral("Bench"), QStringLiteral("a.b"));
    EXPECT_EQ(m_prompts.Remaining(), 0u);
    EXPECT_NE(Item(QStringLiteral("Bench")), nullptr);

    // A name used elsewhere becomes unique, and the item shows the result.
    CSceneNode* bench = Node(QStringLiteral("Bench"));
    RenameWithKeys(QStringLiteral("Bench"), QStringLiteral("Lamp"));
    const QString unique = QString::fromStdString(*static_cast<CPositNode*>(bench)->GetName());
    EXPECT_NE(unique, QStringLiteral("Lamp"));
    EXPECT_TRUE(unique.startsWith(QStringLiteral("Lamp")));
    EXPECT_EQ(Item(unique), Tree()->currentItem());
    EXPECT_EQ(UndoName(), QStringLiteral("Rename the Object"));

    // The edit takes at most 64 characters.
    RenameWithKeys(unique, QString(65, QLatin1Char('x')));
    EXPECT_EQ(static_cast<CPositNode*>(bench)->GetName()->size(), 64u);

    // A camera: hint 10 code 4, no undo entry, and the document turns modified.
    const int undoCount = GetCurrentUndoManager()->GetUndoCount();
    m_counter.m_hints.clear();
    RenameWithKeys(QStringLiteral("Overview"), QStringLiteral("Tower"));
    EXPECT_NE(Item(QStringLiteral("Tower")), nullptr);
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), undoCount);
    EXPECT_EQ(m_counter.Count(kHintCamera), 1);
    EXPECT_TRUE(Doc()->IsModified());

    // The free camera is not editable.
    QTreeWidgetItem* freeItem = View()->FindItem(Doc()->GetActiveCamera());
    ASSERT_NE(freeItem, nullptr);
    EXPECT_FALSE(View()->IsEditableItem(freeItem));
    EXPECT_FALSE(View()->CanDeleteItem(Tree()->topLevelItem(0)));
}

TEST_F(SceneTreeEndToEndTest, DeleteRemovesWithUndoAndTheActiveCameraGivesWayFirst)
{
    Expand();
    Select(QStringLiteral("Kiosk"));
    QTest::keyClick(Tree(), Qt::Key_Delete);
    QApplication::processEvents();
    EXPECT_EQ(Item(QStringLiteral("Kiosk")), nullptr);
    EXPECT_EQ(UndoName(), QStringLiteral("Removing the Object"));
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    QApplication::processEvents();
    EXPECT_NE(Item(QStringLiteral("Kiosk")), nullptr);

    // The active camera: the free camera becomes active first, then the camera goes.
    auto* porchCam = static_cast<CCameraNode*>(Node(QStringLiteral("PorchCam")));
    CCameraNode* freeCamera = Doc()->GetActiveCamera();
    Doc()->SetActiveCamera(porchCam);
    CameraHintRecord activated;
    Doc()->UpdateAllViewsEx(nullptr, kHintCamera, &activated);
    EXPECT_EQ(Image(QStringLiteral("PorchCam")), kTreeImageActiveCamera);
    Select(QStringLiteral("PorchCam"));
    ASSERT_TRUE(Run(ID_SCENE_TREE_DELETE));
    QApplication::processEvents();
    EXPECT_EQ(Doc()->GetActiveCamera(), freeCamera);
    EXPECT_EQ(Item(QStringLiteral("PorchCam")), nullptr);
    EXPECT_EQ(UndoName(), QStringLiteral("Remove the Camera"));
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    QApplication::processEvents();
    Expand();
    EXPECT_EQ(Image(QStringLiteral("PorchCam")), kTreeImageCamera);
    EXPECT_EQ(Doc()->GetActiveCamera(), freeCamera);
}

TEST_F(SceneTreeEndToEndTest, DragsMoveAndCopyKeepingTheWorldPlacement)
{
    // An object onto another object: moved under it, in the same place of the world.
    auto* drawer = static_cast<CPositNode*>(Node(QStringLiteral("Drawer")));
    const CFrame drawerWorld = GetWorldTransform(drawer);
    DragOnto(QStringLiteral("Drawer"), QStringLiteral("Kiosk"));
    EXPECT_EQ(ParentText(QStringLiteral("Drawer")), QStringLiteral("Kiosk"));
    EXPECT_TRUE(SameFrame(GetWorldTransform(drawer), drawerWorld));
    EXPECT_EQ(UndoName(), QStringLiteral("Move the Object"));

    // With Ctrl a copy.
    DragOnto(QStringLiteral("Drawer"), QStringLiteral("Belfry"), true);
    EXPECT_EQ(UndoName(), QStringLiteral("Copy the Object"));
    EXPECT_EQ(ParentText(QStringLiteral("Drawer")), QStringLiteral("Kiosk"));

    // Onto itself or its own subtree: refused, nothing happens.
    const int undoCount = GetCurrentUndoManager()->GetUndoCount();
    DragOnto(QStringLiteral("Hall"), QStringLiteral("Cabinet"));
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), undoCount);
    EXPECT_EQ(ParentText(QStringLiteral("Cabinet")), QStringLiteral("Hall"));

    // A camera keeps its world pose, also after undo and redo.
    auto* inside = static_cast<CCameraNode*>(Node(QStringLiteral("Inside")));
    const CFrame insideWorld = WorldFrame(inside);
    DragOnto(QStringLiteral("Inside"), QStringLiteral("Porch"));
    EXPECT_EQ(ParentText(QStringLiteral("Inside")), QStringLiteral("Porch"));
    EXPECT_EQ(UndoName(), QStringLiteral("Change the Camera's Owner"));
    EXPECT_TRUE(SameFrame(WorldFrame(inside), insideWorld));
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(inside->GetParent(), Node(QStringLiteral("Hall")));
    EXPECT_TRUE(SameFrame(WorldFrame(inside), insideWorld));
    ASSERT_TRUE(Run(ID_EDIT_REDO));
    EXPECT_EQ(inside->GetParent(), Node(QStringLiteral("Porch")));
    EXPECT_TRUE(SameFrame(WorldFrame(inside), insideWorld));

    // The free camera always copies, and the copy keeps its world placement.
    CCameraNode* freeCamera = Doc()->GetActiveCamera();
    const QString freeText = View()->FindItem(freeCamera)->text(0);
    const CFrame freeWorld = WorldFrame(freeCamera);
    DragOnto(freeText, QStringLiteral("Garden"));
    EXPECT_EQ(UndoName(), QStringLiteral("Create a Camera"));
    auto* garden = static_cast<CGroupNode*>(Node(QStringLiteral("Garden")));
    CCameraNode* copy = nullptr;
    for (CSceneNode* child : garden->GetChildren())
        if (child->GetType() == kNodeCamera)
            copy = static_cast<CCameraNode*>(child);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(SameFrame(WorldFrame(copy), freeWorld));
    EXPECT_EQ(freeCamera->GetParent(), Doc()->GetSceneRoot());
}

TEST_F(SceneTreeEndToEndTest, FullTreeListsTheGeometryAndTogglesBack)
{
    Run(ID_SCENE_TREE_FULL);
    QApplication::processEvents();
    EXPECT_TRUE(View()->IsFullTree());
    Expand();
    EXPECT_NE(Item(QStringLiteral("Faceset Node")), nullptr);
    EXPECT_NE(Item(QStringLiteral("Group Node")), nullptr);
    EXPECT_EQ(ParentText(QStringLiteral("Bench")), QStringLiteral("Group Node"));
    bool face = false, vertex = false;
    for (QTreeWidgetItemIterator it(Tree()); *it != nullptr; ++it) {
        face = face || (*it)->text(0).startsWith(QStringLiteral("Face: "));
        vertex = vertex || (*it)->text(0) == QStringLiteral("Vertex 0., 0., 0.");
    }
    EXPECT_TRUE(face);
    EXPECT_TRUE(vertex);
    Run(ID_SCENE_TREE_FULL);
    QApplication::processEvents();
    Expand();
    EXPECT_EQ(Item(QStringLiteral("Faceset Node")), nullptr);
    EXPECT_EQ(ParentText(QStringLiteral("Bench")), QStringLiteral("Garden"));
}

TEST_F(SceneTreeEndToEndTest, CommandsSendTheirHintsAndContextMenusRunThem)
{
    Expand();
    Select(QStringLiteral("Cabinet"));
    m_counter.m_hints.clear();
    // The object menu from a right click, its Go To chosen.
    m_prompts.ExpectPopupMenu(ID_SCENE_TREE_GOTO_OBJECT, [](const CPromptRequest& request) {
        ASSERT_NE(request.pMenu, nullptr);
        ASSERT_NE(request.pMenu->defaultAction(), nullptr);
        EXPECT_EQ(GetCommandId(request.pMenu->defaultAction()), static_cast<UINT>(ID_SCENE_TREE_GOTO_OBJECT));
    });
    const QRect row = Tree()->visualItemRect(Item(QStringLiteral("Cabinet")));
    QTest::mouseClick(Tree()->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(row.left() + 24, row.center().y()));
    QApplication::processEvents();
    EXPECT_EQ(m_prompts.Remaining(), 0u);
    EXPECT_EQ(m_counter.Count(kHintGoToObject), 1);

    // Activate on a camera: hint 10 code 3 and the mark moves.
    Select(QStringLiteral("Overview"));
    ASSERT_TRUE(Run(ID_SCENE_TREE_ACTIVATE));
    EXPECT_EQ(Doc()->GetActiveCamera(), Node(QStringLiteral("Overview")));
    EXPECT_EQ(Image(QStringLiteral("Overview")), kTreeImageActiveCamera);

    // Edit Picture on a picture without geometry beeps.
    Select(QStringLiteral("Sign"));
    const int beeps = m_beeps;
    ASSERT_TRUE(Run(ID_SCENE_TREE_PAINT));
    EXPECT_EQ(m_beeps, beeps + 1);

    // Remove URL: hint 7, and the picture's image loses its link mark.
    Select(QStringLiteral("Poster"));
    ASSERT_TRUE(Run(ID_SCENE_TREE_REMOVE_URL));
    EXPECT_EQ(Image(QStringLiteral("Poster")), 15);
    EXPECT_EQ(UndoName(), QStringLiteral("Unlink URL"));

    // Info opens the statistics of the selected object.
    Select(QStringLiteral("Hall"));
    m_dialogs.Expect(IDD_STATISTICS, IDOK);
    ASSERT_TRUE(Run(ID_SCENE_TREE_INFO));
    EXPECT_EQ(m_dialogs.Remaining(), 0u);

    // Attach Sound opens the sound dialog on the picture's file (which is not there); Cancel
    // changes nothing. Detach Sound takes the sound off in one step, and the image follows.
    Select(QStringLiteral("Poster"));
    const int undoCount = GetCurrentUndoManager()->GetUndoCount();
    m_prompts.ExpectMessageBox(QStringLiteral("The file cannot be opened."), IDOK);
    m_dialogs.Expect(IDD_SOUND, [](CDialog& dialog) {
        EXPECT_TRUE(static_cast<CSoundDialog&>(dialog).GetSoundFile().endsWith(QStringLiteral("/bell.wav")));
        return IDCANCEL;
    });
    ASSERT_TRUE(Run(ID_SCENE_TREE_ATTACH_SOUND));
    EXPECT_EQ(GetCurrentUndoManager()->GetUndoCount(), undoCount);
    ASSERT_TRUE(Run(ID_SCENE_TREE_DETACH_SOUND));
    EXPECT_EQ(UndoName(), QStringLiteral("Detach Sound"));
    EXPECT_EQ(Image(QStringLiteral("Poster")), kTreeImagePicture);

    // Edit Object enters object edit mode: the top item is the edited object.
    Select(QStringLiteral("Belfry"));
    ASSERT_TRUE(Run(ID_SCENE_TREE_EDIT_OBJECT));
    QApplication::processEvents();
    ASSERT_NE(Doc()->GetEditedObject(), nullptr);
    EXPECT_EQ(Tree()->topLevelItem(0)->text(0), QStringLiteral("Belfry"));
}

// Names of any length and bytes show without a crash, through a rebuild and the item's text.
TEST_F(SceneTreeEndToEndTest, HostileNamesShowWithoutHarm)
{
    auto* hall = static_cast<CPositNode*>(Node(QStringLiteral("Hall")));
    const std::string huge(1 << 20, 'n');
    const std::string broken("\xff\xfe\x01\x02 \xc3(", 7);
    for (const std::string& name : {huge, broken, std::string()}) {
        hall->SetName(name);
        Doc()->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        ASSERT_NE(View()->FindItem(hall), nullptr);
        EXPECT_EQ(View()->FindItem(hall)->text(0).isEmpty(), false);
    }
    // An empty name: "?" after a rebuild, "Unknown" after hint 4, "?" after the next rebuild.
    EXPECT_EQ(View()->FindItem(hall)->text(0), QStringLiteral("?"));
    Doc()->UpdateAllViewsEx(nullptr, kHintRename, hall);
    EXPECT_EQ(View()->FindItem(hall)->text(0), QStringLiteral("Unknown"));
    Doc()->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    EXPECT_EQ(View()->FindItem(hall)->text(0), QStringLiteral("?"));
}

// The merge keeps unchanged items with their state and replaces changed ones collapsed; the
// hints that change nothing leave every item.
TEST_F(SceneTreeEndToEndTest, RebuildKeepsUnchangedItemsAndReplacesChangedOnes)
{
    Expand();
    std::vector<QTreeWidgetItem*> before;
    for (QTreeWidgetItemIterator it(Tree()); *it != nullptr; ++it)
        before.push_back(*it);
    Doc()->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    std::vector<QTreeWidgetItem*> after;
    for (QTreeWidgetItemIterator it(Tree()); *it != nullptr; ++it)
        after.push_back(*it);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(Item(QStringLiteral("Cabinet"))->isExpanded());

    // Hints that change nothing in the tree.
    for (int code : {kCameraMovedByNavigation, kCameraMovedByCommand}) {
        CameraHintRecord record;
        record.nCode = code;
        Doc()->UpdateAllViewsEx(nullptr, kHintCamera, &record);
    }
    for (int code : {2, 3}) {
        PictureHintRecord record;
        record.nCode = code;
        Doc()->UpdateAllViewsEx(nullptr, kHintPicture, &record);
    }
    after.clear();
    for (QTreeWidgetItemIterator it(Tree()); *it != nullptr; ++it)
        after.push_back(*it);
    EXPECT_EQ(after, before);

    // A renamed object's item is replaced, collapsed; its siblings stay.
    QTreeWidgetItem* hall = Item(QStringLiteral("Hall"));
    QTreeWidgetItem* porch = Item(QStringLiteral("Porch"));
    auto* cabinet = static_cast<CPositNode*>(Node(QStringLiteral("Cabinet")));
    cabinet->SetName("Wardrobe");
    Doc()->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    EXPECT_EQ(Item(QStringLiteral("Hall")), hall);
    EXPECT_EQ(Item(QStringLiteral("Porch")), porch);
    ASSERT_NE(Item(QStringLiteral("Wardrobe")), nullptr);
    EXPECT_FALSE(Item(QStringLiteral("Wardrobe"))->isExpanded());

    // An open room renamed shows closed, with everything below it closed as new items are, and
    // the rows after it come straight below its own row. A room renamed from outside while its
    // label is being edited shows its new name, and the edit ends.
    Expand();
    ASSERT_TRUE(Item(QStringLiteral("Wardrobe"))->isExpanded());
    static_cast<CPositNode*>(Node(QStringLiteral("Hall")))->SetName("Atrium");
    Doc()->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    QApplication::processEvents();
    ASSERT_NE(Item(QStringLiteral("Atrium")), nullptr);
    EXPECT_EQ(Item(QStringLiteral("Hall")), nullptr);
    EXPECT_FALSE(Item(QStringLiteral("Atrium"))->isExpanded());
    EXPECT_FALSE(Item(QStringLiteral("Wardrobe"))->isExpanded());
    EXPECT_EQ(ParentText(QStringLiteral("Drawer")), QStringLiteral("Wardrobe"));
    EXPECT_EQ(Tree()->visualItemRect(Item(QStringLiteral("Porch"))).top(),
              Tree()->visualItemRect(Item(QStringLiteral("Atrium"))).bottom() + 1);
    Tree()->editItem(Item(QStringLiteral("Atrium")));
    const auto editor = [&] {
        auto* line = Tree()->viewport()->findChild<QLineEdit*>();
        return line != nullptr && line->isVisible() ? line : nullptr;
    };
    ASSERT_NE(editor(), nullptr);
    static_cast<CPositNode*>(Node(QStringLiteral("Atrium")))->SetName("Foyer");
    Doc()->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    QApplication::processEvents();
    EXPECT_NE(Item(QStringLiteral("Foyer")), nullptr);
    EXPECT_EQ(Item(QStringLiteral("Atrium")), nullptr);
    EXPECT_EQ(editor(), nullptr);
    static_cast<CPositNode*>(Node(QStringLiteral("Foyer")))->SetName("Hall");
    Doc()->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    QApplication::processEvents();

    // A removed object takes its subtree's items with it.
    GetCurrentUndoManager()->BeginGroup(IDS_UNDO_REMOVE_OBJECT);
    {
        // As the program removes nodes: under the parent's lock, which the render thread takes.
        auto* parent = static_cast<CGroupNode*>(cabinet->GetParent());
        std::lock_guard lock(parent->GetLock());
        RemoveChild(parent, cabinet, true);
    }
    GetCurrentUndoManager()->EndGroup();
    Doc()->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    EXPECT_EQ(Item(QStringLiteral("Wardrobe")), nullptr);
    EXPECT_EQ(Item(QStringLiteral("Drawer")), nullptr);

    // After hint 0 every item is new, and the path to the first inserted item is expanded.
    Doc()->UpdateAllViewsEx(nullptr, kHintNewRoot, nullptr);
    for (QTreeWidgetItemIterator it(Tree()); *it != nullptr; ++it)
        EXPECT_EQ(std::find(before.begin(), before.end(), *it), before.end());
    EXPECT_TRUE(Tree()->topLevelItem(0)->isExpanded());
}

// A rebuild of a tree nothing else has changed since the last one reads its own record of the
// items in their place; a tree changed from outside is merged item by item. Both keep and
// replace the same items with the same texts, pictures and nodes, edit after edit.
TEST_F(SceneTreeEndToEndTest, MergeFromTheRecordKeepsTheSameItemsAsTheItemByItemMerge)
{
    CSceneView second;
    Doc()->AddView(&second);
    second.OnInitialUpdate();
    struct Row {
        QTreeWidgetItem* item;
        int depth;
        QString text;
        int image;
        void* param;
    };
    const auto rows = [](CSceneView& view) {
        std::vector<Row> all;
        for (QTreeWidgetItemIterator it(view.GetTreeCtrl()); *it != nullptr; ++it) {
            int depth = 0;
            for (QTreeWidgetItem* p = (*it)->parent(); p != nullptr; p = p->parent())
                ++depth;
            all.push_back({*it, depth, (*it)->text(0), CSceneView::GetItemImage(*it), CSceneView::GetItemParam(*it)});
        }
        return all;
    };
    // Where each item stood before the rebuild; -1 for a new one.
    const auto kept = [](const std::vector<Row>& before, const std::vector<Row>& after) {
        std::vector<int> index;
        for (const Row& row : after) {
            const auto it = std::find_if(before.begin(), before.end(), [&](const Row& b) { return b.item == row.item; });
            index.push_back(it == before.end() ? -1 : static_cast<int>(it - before.begin()));
        }
        return index;
    };
    auto* root = static_cast<CGroupNode*>(Doc()->GetSceneRoot());
    const auto posit = [&](const char* name) { return static_cast<CPositNode*>(Node(QString::fromLatin1(name))); };
    CPositNode* porch = posit("Porch");
    // Each structural edit holds the root's lock, as the program's own edits do: a move frees
    // the moved nodes' meshes, which the 3D view's render thread may be drawing.
    const auto recorded = [&](const std::function<void()>& edit) {
        GetCurrentUndoManager()->BeginGroup(IDS_UNDO_REMOVE_OBJECT);
        {
            std::lock_guard lock(root->GetLock());
            edit();
        }
        GetCurrentUndoManager()->EndGroup();
    };
    int mark = 0;
    const std::vector<std::pair<const char*, std::function<void()>>> edits = {
        {"nothing", [] {}},
        {"a rename", [&] { posit("Cabinet")->SetName("Wardrobe"); }},
        {"bytes that show the same text", [&] { posit("Porch")->SetName(std::string("\xff", 1)); }},
        {"other bytes with that text", [&] { porch->SetName(std::string("\xfe", 1)); }},
        {"a move between groups", [&] { recorded([&] { MoveNode(posit("Garden"), posit("Lamp")); }); }},
        {"a nested object moved to the top", [&] { recorded([&] { MoveNode(root, posit("Drawer")); }); }},
        {"siblings reordered", [&] { recorded([&] { MoveNode(root, posit("Hall")); }); }},
        {"an object added", [&] { recorded([&] { AddChild(posit("Garden"), MakeNamedPosit("Shed")); }); }},
        {"a sound attached", [&] { posit("Kiosk")->SetSound("bell.wav"); }},
        {"an object removed", [&] {
             recorded([&] { RemoveChild(root, posit("Garden"), true); });
         }},
        {"an item renamed from outside", [&] {
             posit("Kiosk")->SetName("");
             Doc()->UpdateAllViewsEx(nullptr, kHintRename, posit("Kiosk"));
         }},
        {"nothing again", [] {}},
    };
    for (const auto& [what, edit] : edits) {
        SCOPED_TRACE(what);
        // The second view's items are touched from outside, so it merges item by item.
        second.GetTreeCtrl()->topLevelItem(0)->setData(0, Qt::UserRole + 7, ++mark);
        const std::vector<Row> firstBefore = rows(*View());
        const std::vector<Row> secondBefore = rows(second);
        edit();
        Doc()->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
        const std::vector<Row> firstAfter = rows(*View());
        const std::vector<Row> secondAfter = rows(second);
        ASSERT_EQ(firstAfter.size(), secondAfter.size());
        for (size_t i = 0; i < firstAfter.size(); ++i) {
            EXPECT_EQ(firstAfter[i].depth, secondAfter[i].depth) << i;
            EXPECT_EQ(firstAfter[i].text, secondAfter[i].text) << i;
            EXPECT_EQ(firstAfter[i].image, secondAfter[i].image) << i;
            EXPECT_EQ(firstAfter[i].param, secondAfter[i].param) << i;
        }
        EXPECT_EQ(kept(firstBefore, firstAfter), kept(secondBefore, secondAfter));
    }
    // The record follows the active camera's picture.
    auto* porchCam = static_cast<CCameraNode*>(Node(QStringLiteral("PorchCam")));
    ASSERT_NE(porchCam, nullptr);
    Doc()->SetActiveCamera(porchCam);
    CameraHintRecord record;
    record.nCode = kCameraActivated;
    record.pCamera = porchCam;
    Doc()->UpdateAllViewsEx(nullptr, kHintCamera, &record);
    Doc()->UpdateAllViewsEx(nullptr, kHintStructure, nullptr);
    EXPECT_EQ(Image(QStringLiteral("PorchCam")), kTreeImageActiveCamera);
    Doc()->RemoveView(&second);
}

} // namespace
} // namespace vireon::test
