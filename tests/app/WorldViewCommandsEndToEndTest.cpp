// The 3D view's commands, tools and drops end to end through the real main window: the Face,
// Picture and Camera context menus with their items, Copy and Paste of an object onto the
// floor, the double-click that flies to a wall or beeps, the camera commands with their tabs,
// picture moves onto another object, a cancelled move, resizing by the corner, the pinned
// picture that stays, Fill, a colour dropped on a textured face and the tooltip. Every road
// that shows something writes a PNG under the test artifacts folder and checks pixels at
// places computed from the projection.

#include "tests/app/ShellFixture.h"
#include "tests/app/WorldViewFrames.h"

#include "doc/CameraPropertiesDialog.h"
#include "doc/UpdateHint.h"
#include "doc/WriteSceneFile.h"
#include "model/CameraNode.h"
#include "model/Face.h"
#include "model/FacesetNode.h"
#include "model/SceneTree.h"
#include "model/TextureLoader.h"
#include "model/UndoManager.h"
#include "platform/CmdUI.h"
#include "platform/DragImage.h"
#include "platform/Prompt.h"
#include "platform/TabStrip.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/gui/ScriptedDialogs.h"
#include "tests/support/gui/WaitFor.h"
#include "view3d/Navigation.h"
#include "view3d/WorldView.h"
#include "view3d/WorldViewBar.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QContextMenuEvent>
#include <QtGui/QImage>
#include <QtTest/QTest>

#include <optional>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolTip>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

namespace vireon::test {
namespace {

void WriteStripes(const std::string& path)
{
    const int w = 8, h = 8, row = 24;
    std::vector<uint8_t> bytes(54 + size_t(row) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, uint32_t(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            std::memset(&bytes[54 + size_t(y) * row + size_t(x) * 3], x < 4 ? 0xFF : 0x00, 3);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

CFace* AddQuad(CFacesetNode& faces, std::initializer_list<CVector3> outer, CColorRGB colour)
{
    auto face = BuildFace(outer);
    face->m_appearance.color = colour;
    CFace* raw = face.get();
    faces.GetFaces().AddTail(face.release());
    return raw;
}

bool IsRed(QColor c)
{
    return c.red() > 100 && c.green() < 60 && c.blue() < 60;
}
bool IsYellow(QColor c)
{
    return c.red() > 100 && c.green() > 100 && c.blue() < 60;
}

class CHintRecorder : public CView {
public:
    void OnInitialUpdate() override {}
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        if (lHint == kHintCamera && pHint != nullptr)
            cameraCodes.push_back(static_cast<const CameraHintRecord*>(pHint)->nCode);
        if (lHint == kHintPicture && pHint != nullptr)
            pictureCodes.push_back(static_cast<const PictureHintRecord*>(pHint)->nCode);
        if (lHint == kHintFaceTextureDrop && pHint != nullptr)
            textureDrops.push_back(static_cast<const FaceMapRecord*>(pHint)->bApply);
        if (lHint == kHintCurrentNode || lHint == kHintStructure)
            structure.push_back(int(lHint));
    }
    std::vector<int> cameraCodes;
    std::vector<int> pictureCodes;
    std::vector<int> structure;
    std::vector<int> textureDrops;
};

class WorldViewCommandsEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        m_previousBeep = SetMessageBeepRecorder([this](UINT) { ++m_beeps; });
    }
    void TearDown() override
    {
        if (m_app && m_app->Doc())
            m_app->Doc()->RemoveView(&m_hints);
        if (m_crPreviousActive)
            g_ActiveColor = *m_crPreviousActive;
        // The undo log outlives the application and holds texture references of this test's
        // cache: it lets them go while the cache is installed.
        if (CUndoManager* log = GetCurrentUndoManager())
            log->Clear();
        ShellTest::TearDown();
        SetMessageBeepRecorder(m_previousBeep);
    }

    CWorldView& View() { return *m_app->Frame()->m_wndWorldViewBar.GetWorldView(); }
    CTabStrip& Tabs() { return m_app->Frame()->m_wndWorldViewBar.GetCameraTabs(); }

    // The room (floor and back wall at z = -10), Crate (red, linked), Dice (green, one face
    // striped), Shelf (a blue wall-like face at z = -9), Poster (yellow, unpinned, 1.5 x 1 on the
    // back wall), a pinned picture and the scene camera "Door".
    void OpenWorld()
    {
        const std::string stripes = Path("stripes.bmp").string();
        WriteStripes(stripes);
        CGroupNode scene;
        CPositNode* room = Link(&scene, MakeNamedPosit("Room"));
        CFacesetNode* faces = Link(room, std::make_unique<CFacesetNode>());
        AddQuad(*faces, {{-8, 0, 6}, {8, 0, 6}, {8, 0, -12}, {-8, 0, -12}}, {110, 110, 110});
        AddQuad(*faces, {{-8, 0, -10}, {8, 0, -10}, {8, 6, -10}, {-8, 6, -10}}, {90, 90, 90});
        CPositNode* crate = Link(room, MakeNamedPosit("Crate", {{-2, 0, -6}, kUnitX, kUnitY, kUnitZ}));
        for (CFace* f : Link(crate, MakeBoxFaceset({-0.5, 0, -0.5}, {0.5, 1, 0.5}))->GetFaces())
            f->m_appearance.color = {210, 30, 30};
        crate->SetUrl("http://example.org/crate", "the crate's page");
        CPositNode* dice = Link(room, MakeNamedPosit("Dice", {{2, 0, -6}, kUnitX, kUnitY, kUnitZ}));
        CFacesetNode* cube = Link(dice, MakeBoxFaceset({-0.5, 0, -0.5}, {0.5, 1, 0.5}));
        for (CFace* f : cube->GetFaces())
            f->m_appearance.color = {30, 160, 30};
        CFace* striped = cube->GetFaces().GetHead();
        TextureHandle handle = GetTextureCache().Acquire(stripes, std::nullopt);
        striped->m_appearance.ExchangeTexture(handle);
        striped->m_pMapping = std::make_unique<TextureMapping>(
            TextureMapping{{{-0.5, 0, 0.5, 0.0f, 0.0f}, {0.5, 0, 0.5, 1.0f, 0.0f}, {0.5, 1, 0.5, 1.0f, 1.0f}}});
        CPositNode* shelf = Link(room, MakeNamedPosit("Shelf", {{4, 0, -9}, kUnitX, kUnitY, kUnitZ}));
        Link(shelf, BuildFaceset({{-1.5, 0.5, 0}, {1.5, 0.5, 0}, {1.5, 3, 0}, {-1.5, 3, 0}}))
            ->GetFaces()
            .GetHead()
            ->m_appearance.color = {30, 30, 210};
        CPictureNode* poster = Link(room, MakeNamedPicture("Poster", {{-1, 1, -9.95}, {1.5, 0, 0}, kUnitY, {0, 0, 0.05}}));
        AddQuad(*Link(poster, std::make_unique<CFacesetNode>()), {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                {230, 220, 30});
        CPictureNode* pinned = Link(room, MakeNamedPicture("Pinned", {{-6, 1, -9.95}, kUnitX, kUnitY, {0, 0, 0.05}}));
        AddQuad(*Link(pinned, std::make_unique<CFacesetNode>()), {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                {230, 220, 30});
        pinned->SetPinnedField(1);
        auto door = std::make_unique<CCameraNode>();
        door->SetName("Door");
        door->SetFrame({{0, 1.6, 4}, kUnitX, kUnitY, kUnitZ});
        Link(&scene, std::move(door));
        ASSERT_EQ(WriteSceneFile(&scene, Path("world.wrl").c_str(), 0u), 0);

        ASSERT_TRUE(Start());
        m_app->Frame()->resize(1024, 768);
        CWorldViewBar& bar = m_app->Frame()->m_wndWorldViewBar;
        bar.setFloating(true);
        bar.resize(480, 400);
        QApplication::processEvents();
        m_prompts.ExpectFileDialog(PromptKind::FileOpen, QPath("world.wrl"));
        ASSERT_TRUE(Run(ID_FILE_OPEN));
        m_app->Doc()->AddView(&m_hints);
        for (QTimer* timer : View().findChildren<QTimer*>())
            timer->stop();
        QApplication::processEvents();
        std::function<void(CSceneNode*)> walk = [&](CSceneNode* node) {
            if (auto* posit = dynamic_cast<CPositNode*>(node); posit && posit->GetName())
                m_nodes[*posit->GetName()] = posit;
            if (node->IsGroup())
                for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren())
                    walk(child);
        };
        walk(m_app->Doc()->GetWorkingRoot());
        ASSERT_EQ(m_nodes.count("Poster"), 1u);
        ASSERT_EQ(m_nodes.count("Shelf"), 1u);
        if (m_app->Frame()->GetCurrentView() != 0) {
            ASSERT_TRUE(Run(ID_VIEW_PLAN));
        }
    }
    static std::unique_ptr<CPictureNode> MakeNamedPicture(const char* name, const CFrame& frame)
    {
        auto picture = MakePicture(frame);
        picture->SetName(name);
        return picture;
    }

    void SetCamera(const CFrame& frame)
    {
        SetViewCamera(View(), frame);
    }
    QImage FreshFrame()
    {
        return FreshViewFrame(View());
    }
    void Save(const QImage& image, const char* name)
    {
        QDir().mkpath(QStringLiteral(VIREON_TEST_ARTIFACTS));
        const QString path = QStringLiteral(VIREON_TEST_ARTIFACTS "/world-view-commands-%1.png").arg(QLatin1String(name));
        EXPECT_TRUE(image.save(path));
        std::printf("artifact: %s\n", path.toStdString().c_str());
    }
    QPoint Project(const CVector3& p)
    {
        QPoint pixel(-1, -1);
        EXPECT_TRUE(View().ProjectPoint(p, pixel));
        return pixel;
    }
    // A right click: the context menu event the window system sends after it.
    void RightClick(QPoint p)
    {
        QContextMenuEvent event(QContextMenuEvent::Mouse, p, View().mapToGlobal(p));
        QApplication::sendEvent(&View(), &event);
        QApplication::processEvents();
    }
    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(p), View().mapToGlobal(QPointF(p)), type == QEvent::MouseMove ? Qt::NoButton : button,
                          type == QEvent::MouseMove ? Qt::MouseButtons(Qt::LeftButton) : buttons, modifiers);
        QApplication::sendEvent(&View(), &event);
    }
    // Presses at from, moves there in steps and releases (or not).
    void Drag(QPoint from, QPoint to, bool release = true, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, modifiers);
        for (int i = 1; i <= 10; ++i)
            Mouse(QEvent::MouseMove, from + (to - from) * i / 10, Qt::LeftButton, modifiers);
        if (release)
            Mouse(QEvent::MouseButtonRelease, to, Qt::LeftButton, modifiers);
        QApplication::processEvents();
    }
    static std::vector<QString> Texts(const QMenu* menu)
    {
        std::vector<QString> texts;
        for (const QAction* a : menu->actions())
            texts.push_back(a->isSeparator() ? QString() : a->text());
        return texts;
    }
    static QAction* Item(const QMenu* menu, UINT id)
    {
        for (QAction* a : menu->actions())
            if (GetCommandId(a) == id)
                return a;
        return nullptr;
    }
    int UndoCount() { return GetCurrentUndoManager()->GetUndoCount(); }
    uint32_t LastUndoName() { return GetCurrentUndoManager()->GetUndoNameId(0); }

    CHintRecorder m_hints;
    int m_beeps = 0;
    MessageBeepRecorder m_previousBeep;
    std::map<std::string, CPositNode*> m_nodes;
    CTextureLoader m_loader;
    CScopedTextureCache m_cache{&m_loader};
    std::optional<COLORREF> m_crPreviousActive;
    CScriptedDialogs m_dialogs;
};

const CFrame kLookingAtTheWall{{0, 1.5, 2}, kUnitX, kUnitY, kUnitZ};

TEST_F(WorldViewCommandsEndToEndTest, TheFaceMenuCopiesAndPastesTheCrateOntoTheFloorAndOtherMenusFollowThePick)
{
    OpenWorld();
    SetCamera(kLookingAtTheWall);
    FreshFrame();
    CKvaDoc* doc = m_app->Doc();
    const QPoint crate = Project({-2, 0.5, -5.5});

    // The Face menu on the crate: its items, Paste and Edit Texture grey, Go To the default.
    bool seen = false;
    m_prompts.ExpectPopupMenu(0, [&](const CPromptRequest& request) {
        seen = true;
        const std::vector<QString> expected = {"Go To", "Map Texture", "Edit Texture", "Set Default Height", "",
                                               "Go To Object", "Edit Crate", "", "Cut", "Copy", "Paste", "",
                                               "Full Screen", "Hide", "", "Properties"};
        EXPECT_EQ(Texts(request.pMenu), expected);
        EXPECT_FALSE(Item(request.pMenu, ID_FACE_PASTE)->isEnabled());
        EXPECT_FALSE(Item(request.pMenu, ID_FACE_EDIT_TEXTURE)->isEnabled());
        EXPECT_TRUE(Item(request.pMenu, ID_FACE_COPY)->isEnabled());
        EXPECT_EQ(request.pMenu->defaultAction(), Item(request.pMenu, ID_FACE_GO_TO));
    });
    RightClick(crate);
    EXPECT_TRUE(seen);

    // Copy, then Paste on the floor: the copy stands with its base centre under the cursor.
    m_prompts.ExpectPopupMenu(ID_FACE_COPY);
    RightClick(crate);
    ASSERT_NE(doc->GetClipboardObject(), nullptr);
    const int before = UndoCount();
    const QPoint floor = Project({0, 0, -4});
    m_prompts.ExpectPopupMenu(ID_FACE_PASTE, [&](const CPromptRequest& request) {
        EXPECT_TRUE(Item(request.pMenu, ID_FACE_PASTE)->isEnabled());
    });
    RightClick(floor);
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(LastUndoName(), uint32_t(IDS_UNDO_COPY_OBJECT));
    auto* copy = dynamic_cast<CPositNode*>(doc->GetCurrentNode());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, m_nodes["Crate"]);
    const CVector3 base = GetWorldTransform(copy).O;
    EXPECT_NEAR(base.x, 0.0, 0.05);
    EXPECT_NEAR(base.y, 0.0, 1e-6);
    EXPECT_NEAR(base.z, -4.0, 0.05);
    QImage image = FreshFrame();
    Save(image, "pasted");
    EXPECT_TRUE(IsRed(image.pixelColor(Project(base + CVector3(0, 0.3, 0.5)))));
    // A second Paste inserts a second copy; Undo removes them one by one.
    m_prompts.ExpectPopupMenu(ID_FACE_PASTE);
    RightClick(Project({1.5, 0, -3}));
    EXPECT_EQ(UndoCount(), before + 2);
    CSceneNode* second = doc->GetCurrentNode();
    EXPECT_NE(second, copy);
    CGroupNode* room = static_cast<CGroupNode*>(m_nodes["Room"]);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(room->GetChildren().Find(second), -1);
    EXPECT_NE(room->GetChildren().Find(copy), -1);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(room->GetChildren().Find(copy), -1);
    image = FreshFrame();
    EXPECT_FALSE(IsRed(image.pixelColor(Project(base + CVector3(0, 0.3, 0.5)))));

    // The Picture menu on the poster: "Pin" for an unpinned picture, Play Order grey.
    m_prompts.ExpectPopupMenu(0, [&](const CPromptRequest& request) {
        EXPECT_EQ(Texts(request.pMenu).front(), QStringLiteral("Go To"));
        ASSERT_NE(Item(request.pMenu, ID_PICTURE_PIN), nullptr);
        EXPECT_EQ(Item(request.pMenu, ID_PICTURE_PIN)->text(), QStringLiteral("Pin"));
        bool found = false;
        for (QAction* a : request.pMenu->actions())
            if (a->menu() != nullptr) {
                found = true;
                EXPECT_EQ(a->text(), QStringLiteral("Play Order"));
                EXPECT_FALSE(a->isEnabled());
            }
        EXPECT_TRUE(found);
    });
    RightClick(Project({-0.25, 1.5, -9.9}));
    m_prompts.ExpectPopupMenu(0, [&](const CPromptRequest& request) {
        EXPECT_EQ(Item(request.pMenu, ID_PICTURE_PIN)->text(), QStringLiteral("Unpin"));
    });
    RightClick(Project({-5.5, 1.5, -9.9}));

    // Empty space: the Camera menu.
    SetCamera({{0, 1.5, 2}, -kUnitX, kUnitY, -kUnitZ});
    FreshFrame();
    m_prompts.ExpectPopupMenu(0, [&](const CPromptRequest& request) {
        const std::vector<QString> expected = {"Align Horizontal", "Align Vertical", "", "Duplicate", "Rename", "Delete",
                                               "", "Full Screen", "Hide", "", "Properties"};
        EXPECT_EQ(Texts(request.pMenu), expected);
    });
    RightClick(QPoint(240, 20));
}

TEST_F(WorldViewCommandsEndToEndTest, ADoubleClickFliesToTheWallWithThePlanAndBeepsWithThePainter)
{
    OpenWorld();
    SetCamera(kLookingAtTheWall);
    FreshFrame();
    const QPoint wall = Project({-4, 4, -10});
    Mouse(QEvent::MouseButtonDblClick, wall, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, wall, Qt::LeftButton);
    ASSERT_TRUE(View().GetMotion() & kMotionTimed);
    CFrame target;
    {
        std::lock_guard lock(View().GetLock());
        target = View().m_motion.target;
    }
    EXPECT_NEAR(target.O.z, -10 + 7.0, 1e-6);
    EXPECT_NEAR(target.O.x, -4, 0.05);
    EXPECT_NEAR(target.O.y, 4, 0.05);
    EXPECT_EQ(m_beeps, 0);

    // With the painter as main view, a face without a loaded texture has no default item.
    ASSERT_TRUE(Run(ID_VIEW_PAINTER));
    QApplication::processEvents();
    SetCamera(kLookingAtTheWall);
    const QPoint floor = Project({-4, 0, -3});
    Mouse(QEvent::MouseButtonDblClick, floor, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, floor, Qt::LeftButton);
    EXPECT_EQ(m_beeps, 1);
}

TEST_F(WorldViewCommandsEndToEndTest, CameraCommandsAddRenameAndRemoveTabs)
{
    OpenWorld();
    CKvaDoc* doc = m_app->Doc();
    CCameraNode* door = nullptr;
    for (int i = 0; i < Tabs().GetItemCount(); ++i)
        if (auto* c = static_cast<CCameraNode*>(Tabs().GetItemText(i, nullptr, nullptr)); c && !c->IsFree())
            door = c;
    ASSERT_NE(door, nullptr);
    // The free camera: Rename and Delete are disabled.
    EXPECT_FALSE(Run(ID_CAMERA_RENAME));
    EXPECT_FALSE(Run(ID_CAMERA_DELETE));
    const int tabs = Tabs().GetItemCount();
    doc->SetCurrentNode(doc->GetWorkingRoot());
    for (int i = 0; i < tabs; ++i)
        if (Tabs().GetItemText(i, nullptr, nullptr) == door)
            Tabs().SetCurSel(i, TRUE);
    ASSERT_EQ(doc->GetActiveCamera(), door);

    ASSERT_TRUE(Run(ID_CAMERA_DUPLICATE));
    EXPECT_EQ(Tabs().GetItemCount(), tabs + 1);

    // Rename through the Camera Properties dialog.
    m_dialogs.Expect(IDD_CAMERA_PROPERTIES, [](CDialog& dialog) {
        auto& properties = static_cast<CCameraPropertiesDialog&>(dialog);
        EXPECT_EQ(properties.m_strName, QStringLiteral("Door"));
        properties.m_strName = QStringLiteral("Porch");
        return static_cast<int>(IDOK);
    });
    m_hints.cameraCodes.clear();
    ASSERT_TRUE(Run(ID_CAMERA_RENAME));
    EXPECT_EQ(door->GetName(), std::optional<std::string>("Porch"));
    EXPECT_EQ(m_hints.cameraCodes, std::vector<int>{kCameraRenamed});
    // A double-click on the tab renames too; Cancel changes nothing and sends nothing.
    m_dialogs.Expect(IDD_CAMERA_PROPERTIES, [](CDialog& dialog) {
        static_cast<CCameraPropertiesDialog&>(dialog).m_strName = QStringLiteral("Gate");
        return static_cast<int>(IDCANCEL);
    });
    m_hints.cameraCodes.clear();
    EXPECT_TRUE(View().OnCmdMsg(IDC_CAMERA_TABS, TSN_DBLCLK, nullptr, nullptr));
    EXPECT_EQ(door->GetName(), std::optional<std::string>("Porch"));
    EXPECT_TRUE(m_hints.cameraCodes.empty());

    // Delete: the free camera first, then the removal; Undo brings the camera back only.
    m_hints.cameraCodes.clear();
    ASSERT_TRUE(Run(ID_CAMERA_DELETE));
    EXPECT_EQ(m_hints.cameraCodes, (std::vector<int>{kCameraActivated, kCameraRemoved}));
    EXPECT_EQ(Tabs().GetItemCount(), tabs);
    EXPECT_TRUE(doc->GetActiveCamera()->IsFree());
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(Tabs().GetItemCount(), tabs + 1);
    EXPECT_TRUE(doc->GetActiveCamera()->IsFree());
}

TEST_F(WorldViewCommandsEndToEndTest, APictureMovesOntoTheShelfEscapeRestoresAndTheCornerResizes)
{
    OpenWorld();
    SetCamera({{1.5, 1.7, -2}, kUnitX, kUnitY, kUnitZ});
    FreshFrame();
    auto* poster = static_cast<CPictureNode*>(m_nodes["Poster"]);
    CPositNode* shelf = m_nodes["Shelf"];
    CGroupNode* room = static_cast<CGroupNode*>(m_nodes["Room"]);
    const CFrame start = poster->GetTransform();

    // Escape during a move: parent and frame come back, nothing is recorded.
    const int undos = UndoCount();
    Drag(Project({-0.25, 1.5, -9.9}), Project({3.5, 1.5, -9}), false);
    EXPECT_EQ(poster->GetParent(), shelf);
    QTest::keyClick(&View(), Qt::Key_Escape);
    EXPECT_EQ(poster->GetParent(), room);
    EXPECT_TRUE(poster->GetTransform() == start);
    EXPECT_EQ(UndoCount(), undos);

    // Dragged along the wall onto the shelf: the shelf's child, hint 11 codes 2 then 4.
    m_hints.pictureCodes.clear();
    Drag(Project({-0.25, 1.5, -9.9}), Project({3.5, 1.5, -9}));
    EXPECT_EQ(poster->GetParent(), shelf);
    EXPECT_EQ(m_hints.pictureCodes, (std::vector<int>{2, 4}));
    EXPECT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(LastUndoName(), uint32_t(IDS_UNDO_MOVE_PICTURE));
    QImage image = FreshFrame();
    Save(image, "moved");
    // The grab point (a sixth across, half up) lies under the release point: the poster shows
    // there, on the shelf's face.
    const CFrame placed = GetWorldTransform(poster);
    const QPoint middle = Project(TransformPoint({0.5, 0.5, 1}, placed));
    EXPECT_TRUE(IsYellow(image.pixelColor(middle))) << image.pixelColor(middle).name().toStdString();
    EXPECT_NEAR(TransformPoint({0, 0, 1}, placed).z, -9 + 0.0, 0.1);
    ASSERT_TRUE(Run(ID_EDIT_UNDO));
    EXPECT_EQ(poster->GetParent(), room);
    EXPECT_TRUE(poster->GetTransform() == start);
    image = FreshFrame();
    EXPECT_TRUE(IsYellow(image.pixelColor(Project({-0.25, 1.5, -9.9}))));

    // The corner: never below 30 pixels of the picture resolution; with Shift the start's
    // proportions hold.
    const QPoint corner = Project({0.5, 2.0, -9.9}) + QPoint(-2, 2);
    Drag(corner, Project({-0.9, 1.2, -9.9}), true, Qt::ShiftModifier);
    double size[3];
    CWorldView::GetPictureSize(size, poster);
    EXPECT_NEAR(size[0] / size[1], 1.5, 1e-9);
    EXPECT_EQ(LastUndoName(), uint32_t(IDS_UNDO_RESIZE_PICTURE));
    CFrame frame = GetWorldTransform(poster);
    const QPoint small = Project(TransformPoint({1, 1, 1}, frame)) + QPoint(-1, 1);
    Drag(small, Project({-3, 0.2, -9.9}));
    CWorldView::GetPictureSize(size, poster);
    EXPECT_NEAR(size[0], 30.0 / CWorldView::s_dPictureXppm, 1e-9);
    EXPECT_NEAR(size[1], 30.0 / CWorldView::s_dPictureYppm, 1e-9);
    image = FreshFrame();
    Save(image, "resized");
    EXPECT_TRUE(IsYellow(image.pixelColor(Project(TransformPoint({0.5, 0.5, 1}, GetWorldTransform(poster))))));
    EXPECT_FALSE(IsYellow(image.pixelColor(Project({-0.25, 1.8, -9.9}))));

    // The pinned picture does not move.
    auto* pinned = static_cast<CPictureNode*>(m_nodes["Pinned"]);
    SetCamera({{-5, 1.7, -3}, kUnitX, kUnitY, kUnitZ});
    FreshFrame();
    const CFrame pinnedFrame = pinned->GetTransform();
    const int before = UndoCount();
    Drag(Project({-5.5, 1.5, -9.9}), Project({-3, 1.5, -9.9}));
    EXPECT_TRUE(pinned->GetTransform() == pinnedFrame);
    EXPECT_EQ(pinned->GetParent(), room);
    EXPECT_EQ(UndoCount(), before);
}

TEST_F(WorldViewCommandsEndToEndTest, FillPaintsTheCrateAColourDropClearsTheStripesAndTheTooltipNamesTheCrate)
{
    OpenWorld();
    SetCamera({{0, 0.8, 0}, kUnitX, kUnitY, kUnitZ});
    FreshFrame();
    CKvaDoc* doc = m_app->Doc();
    // Fill with colour: the crate's front face becomes the active colour, in one step.
    CKvaDoc::s_nTextureMode = 0;
    // The colour bar's active colour, as a click on one of its slots sets it.
    m_crPreviousActive = g_ActiveColor;
    m_app->Frame()->m_wndColorBar.SetActiveColor(RGB(230, 220, 30), 0);
    ASSERT_TRUE(Run(ID_WORLD_FILL));
    EXPECT_EQ(View().m_nTool, 2);
    const QPoint crate = Project({-2, 0.5, -5.5});
    // The mouse over the view while it clicks: the idle pass keeps the used tool.
    QCursor::setPos(View().mapToGlobal(crate));
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, crate);
    QApplication::processEvents();
    EXPECT_EQ(LastUndoName(), uint32_t(IDS_UNDO_FILL_FACE));
    // The mouse still over the view: the command switches the used tool off. Once the mouse
    // has left the view, the used tool ends by itself.
    ASSERT_TRUE(Run(ID_WORLD_FILL));
    EXPECT_EQ(View().m_nTool, 0);
    ASSERT_TRUE(Run(ID_WORLD_FILL));
    QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, crate);
    EXPECT_EQ(View().m_nTool, 2);
    QCursor::setPos(View().mapToGlobal(QPoint(-20, -20)));
    CCmdUI ui;
    ui.m_nID = ID_WORLD_FILL;
    View().OnUpdateFill(&ui);
    EXPECT_EQ(View().m_nTool, 0);
    EXPECT_EQ(ui.m_nCheck, 0);

    // A colour dropped on the striped face of the dice removes its texture.
    const QPoint dice = Project({2, 0.5, -5.5});
    CDragData data;
    data.crColor = RGB(220, 20, 20);
    {
        // The drag asks the view as its target does (the window under the point in the test's
        // offscreen screen is not reliably the floating bar).
        CDragImage drag(m_app->Frame(), kDropColor, QStringLiteral("Red"), QString(), View().mapToGlobal(dice), QImage(),
                        data, FALSE);
        EXPECT_EQ(View().OnQueryDrop(Project({-2, 0.5, -5.5}), &drag), DROP_COPY);
        CFacesetNode* first = View().GetDropFaceset();
        EXPECT_NE(first, nullptr);
        EXPECT_EQ(View().OnQueryDrop(dice, &drag), DROP_COPY);
        EXPECT_NE(View().GetDropFaceset(), first);
        // One face at a time is highlighted, and the highlight shows in the frame.
        QImage lit = FreshFrame();
        Save(lit, "highlighted");
        EXPECT_TRUE(IsYellow(lit.pixelColor(Project({-2, 0.5, -5.5}))));
        const QColor highlighted = lit.pixelColor(dice);
        EXPECT_FALSE(highlighted.green() > 2 * highlighted.blue()) << highlighted.name().toStdString();
        View().OnDoDrop(dice, &drag);
    }
    EXPECT_EQ(View().GetDropFaceset(), nullptr);
    EXPECT_EQ(LastUndoName(), uint32_t(IDS_UNDO_SET_COLOR));
    QImage image = FreshFrame();
    Save(image, "filled-and-dropped");
    EXPECT_TRUE(IsYellow(image.pixelColor(crate))) << image.pixelColor(crate).name().toStdString();
    // The whole face is red now: no white stripes across it.
    for (double x = -0.4; x <= 0.4; x += 0.1)
        EXPECT_TRUE(IsRed(image.pixelColor(Project({2 + x, 0.5, -5.5})))) << x;

    // A texture dropped on the crate's front: one "Set the Texture" step and hint 12 for the
    // texture mapper, with the face's frame and no request to become the main view.
    {
        m_hints.textureDrops.clear();
        CDragImage drag(m_app->Frame(), kDropTexture, QStringLiteral("Stripes"), QPath("stripes.bmp"),
                        View().mapToGlobal(crate), QImage(), CDragData(), FALSE);
        EXPECT_EQ(View().OnQueryDrop(crate, &drag), DROP_COPY);
        View().OnDoDrop(crate, &drag);
    }
    EXPECT_EQ(LastUndoName(), uint32_t(IDS_UNDO_SET_TEXTURE));
    ASSERT_EQ(m_hints.textureDrops.size(), 1u);
    EXPECT_EQ(m_hints.textureDrops[0], 0);
    EXPECT_EQ(View().GetDropFaceset(), nullptr);

    // The tooltip names the crate and its link.
    QCursor::setPos(View().mapToGlobal(crate));
    QTest::mouseMove(&View(), crate);
    View().PickAt(crate.x(), crate.y(), TRUE);
    EXPECT_EQ(View().GetToolTipText(), QStringLiteral("Crate, link to 'the crate's page'"));
    EXPECT_EQ(View().GetPickedUrl(), QStringLiteral("http://example.org/crate"));
    // The status line shows the link under the mouse, and "Ready" once the mouse left.
    const auto moveTo = [&](QPoint p) {
        QMouseEvent move(QEvent::MouseMove, QPointF(p), View().mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&View(), &move);
    };
    moveTo(crate);
    EXPECT_EQ(m_app->Frame()->m_wndStatusBar.GetPaneText(0), QStringLiteral("http://example.org/crate"));
    moveTo(Project({2, 0.5, -5.5}));
    EXPECT_EQ(m_app->Frame()->m_wndStatusBar.GetPaneText(0), QStringLiteral("Ready"));
    moveTo(crate);
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(&View(), &leave);
    EXPECT_EQ(m_app->Frame()->m_wndStatusBar.GetPaneText(0), QStringLiteral("Ready"));
    (void)doc;
}


TEST_F(WorldViewCommandsEndToEndTest, SpreadCarriesTheFrontsLookOverTheEdgeAndStopsAtTheObjectsBoundary)
{
    OpenWorld();
    SetCamera({{0, 1.6, 0}, kUnitX, kUnitY, kUnitZ});
    FreshFrame();
    auto* dice = m_nodes["Dice"];
    auto* cube = static_cast<CFacesetNode*>(dice->GetChildren().GetHead());
    // The front face (z = 0.5 in the dice's frame) is painted red first.
    CFace* front = nullptr;
    for (CFace* f : cube->GetFaces()) {
        CVector3 n;
        FaceNormal(*f, n);
        if (n.z > 0.5)
            front = f;
    }
    ASSERT_NE(front, nullptr);
    front->m_appearance.color = {220, 20, 20};
    FaceRef ref{cube, cube->GetFaces().Find(front)};
    m_app->Doc()->UpdateAllViewsEx(nullptr, kHintFaceAppearance, &ref);
    ASSERT_TRUE(Run(ID_WORLD_SPREAD));
    ASSERT_EQ(View().m_nTool, 1);
    const int undos = UndoCount();
    const QPoint from = Project({2, 0.5, -5.5});
    QCursor::setPos(View().mapToGlobal(from));
    // Over the front's left edge onto the left face, then on across the floor.
    Drag(from, Project({1.5, 0.5, -6.2}), true);
    EXPECT_EQ(UndoCount(), undos + 1);
    EXPECT_EQ(LastUndoName(), uint32_t(IDS_UNDO_SPREADING));
    Drag(from, Project({1.0, 0.0, -5.0}), true);
    QImage image = FreshFrame();
    Save(image, "spread");
    EXPECT_TRUE(IsRed(image.pixelColor(Project({1.5, 0.5, -6.2}))));
    EXPECT_FALSE(IsRed(image.pixelColor(Project({1.0, 0.0, -4.8}))));
    // A double-click with Spread fills the whole dice: the top turns red too.
    EXPECT_FALSE(IsRed(image.pixelColor(Project({2, 1.0, -6.0}))));
    Mouse(QEvent::MouseButtonDblClick, from, Qt::LeftButton);
    Mouse(QEvent::MouseButtonRelease, from, Qt::LeftButton);
    EXPECT_EQ(LastUndoName(), uint32_t(IDS_UNDO_FILL_OBJECT));
    image = FreshFrame();
    Save(image, "filled-object");
    EXPECT_TRUE(IsRed(image.pixelColor(Project({2, 1.0, -6.0}))));
}


TEST_F(WorldViewCommandsEndToEndTest, CutMakesTheOwnerCurrentAndEditPastePutsTheCrateBackAtItsWorldPlace)
{
    OpenWorld();
    SetCamera(kLookingAtTheWall);
    FreshFrame();
    CKvaDoc* doc = m_app->Doc();
    CPositNode* crate = m_nodes["Crate"];
    CGroupNode* room = static_cast<CGroupNode*>(m_nodes["Room"]);
    const CFrame world = GetWorldTransform(crate);
    doc->SetCurrentNode(crate);
    m_hints.structure.clear();
    m_prompts.ExpectPopupMenu(ID_FACE_CUT);
    RightClick(Project({-2, 0.5, -5.5}));
    EXPECT_EQ(room->GetChildren().Find(crate), -1);
    EXPECT_EQ(doc->GetCurrentNode(), room);
    EXPECT_EQ(m_hints.structure, (std::vector<int>{kHintCurrentNode, kHintStructure}));
    EXPECT_EQ(LastUndoName(), uint32_t(IDS_UNDO_CUT_OBJECT));
    QImage image = FreshFrame();
    EXPECT_FALSE(IsRed(image.pixelColor(Project({-2, 0.5, -5.5}))));
    // Edit > Paste: the crate stands where it stood.
    ASSERT_TRUE(Run(ID_EDIT_PASTE));
    auto* pasted = dynamic_cast<CPositNode*>(doc->GetCurrentNode());
    ASSERT_NE(pasted, nullptr);
    EXPECT_LT(Length(GetWorldTransform(pasted).O - world.O), 1e-9);
    EXPECT_LT(Length(GetWorldTransform(pasted).X - world.X), 1e-9);
    image = FreshFrame();
    Save(image, "cut-and-pasted");
    EXPECT_TRUE(IsRed(image.pixelColor(Project({-2, 0.5, -5.5}))));

    // The keyboard's context menu is the Camera menu, whatever lies at the origin.
    m_prompts.ExpectPopupMenu(0, [&](const CPromptRequest& request) {
        EXPECT_EQ(Texts(request.pMenu).front(), QStringLiteral("Align Horizontal"));
        EXPECT_EQ(request.ptScreen, View().mapToGlobal(QPoint(0, 0)));
    });
    QContextMenuEvent key(QContextMenuEvent::Keyboard, Project({-2, 0.5, -5.5}), View().mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(&View(), &key);
}

} // namespace
} // namespace vireon::test
