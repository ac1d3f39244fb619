// The 3D view's sight of the scene, end to end through the real main window: a scene of ours
// saved through the scene library and opened with File > Open; a click selects the table and
// its checkered box shows, a click on the background selects the scene; Camera > Go To Object
// flies to the table; a ping-pong movie plays, a striped texture slides, the shape tool's
// preview stands where it is placed, an undone colour changes one face only, and the cursor
// follows the pictures under it. Every road writes a PNG under the test artifacts folder and
// checks pixels at places computed from the projection.

#include "tests/app/ShellFixture.h"
#include "tests/app/WorldViewFrames.h"

#include "doc/UpdateHint.h"
#include "doc/WriteSceneFile.h"
#include "model/Bounds.h"
#include "model/CameraNode.h"
#include "model/FaceActions.h"
#include "model/ShapeDescription.h"
#include "model/TextureLoader.h"
#include "model/UndoManager.h"
#include "platform/Prompt.h"
#include "renderhost/RenderMesh.h"
#include "res/resource.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/gui/WaitFor.h"
#include "view3d/Navigation.h"
#include "view3d/WorldView.h"
#include "view3d/WorldViewBar.h"

#include <QtCore/QDir>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QImage>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <atomic>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>

namespace vireon::test {
namespace {

std::atomic<uint64_t> g_now{2000000};

// A 24-bit BMP of w x h texels, texel(x, y) as 0xRRGGBB with row 0 at the bottom.
void WriteBmp(const std::string& path, int w, int h, const std::function<uint32_t(int, int)>& texel)
{
    const int row = (w * 3 + 3) & ~3;
    std::vector<uint8_t> bytes(54 + size_t(row) * h, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, uint32_t(w));
    put32(22, uint32_t(h));
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t c = texel(x, y);
            uint8_t* p = &bytes[54 + size_t(y) * row + size_t(x) * 3];
            p[0] = c & 0xFF;
            p[1] = (c >> 8) & 0xFF;
            p[2] = (c >> 16) & 0xFF;
        }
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

void GiveTexture(CFace& face, TextureHandle handle, const TextureMapping& mapping)
{
    face.m_appearance.ExchangeTexture(handle);
    face.m_pMapping = std::make_unique<TextureMapping>(mapping);
}

bool IsYellow(QColor c)
{
    return c.blue() < 40 && c.red() > 60 && std::abs(c.red() - c.green()) < 30;
}

// The channel a frame shows: 0 red, 1 green, 2 blue, -1 none clearly.
int Channel(QColor c)
{
    const int v[3] = {c.red(), c.green(), c.blue()};
    for (int i = 0; i < 3; ++i)
        if (v[i] > 100 && v[(i + 1) % 3] < 40 && v[(i + 2) % 3] < 40)
            return i;
    return -1;
}

class CSelectionCounter : public CView {
public:
    void OnInitialUpdate() override {}
    void OnUpdate(CView*, LPARAM lHint, void* pHint) override
    {
        if (lHint == kHintCurrentNode)
            ++selections;
        if (lHint == kHintCamera && pHint != nullptr)
            codes.push_back(static_cast<const CameraHintRecord*>(pHint)->nCode);
    }
    int selections = 0;
    std::vector<int> codes;
};

class WorldViewSceneEndToEndTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        SetNavigationClock([] { return g_now.load(); });
        m_previousBeep = SetMessageBeepRecorder([this](UINT) { ++m_beeps; });
    }
    void TearDown() override
    {
        if (m_app && m_app->Doc())
            m_app->Doc()->RemoveView(&m_counter);
        ShellTest::TearDown();
        SetNavigationClock({});
        SetMessageBeepRecorder(m_previousBeep);
    }

    CWorldView& View() { return *m_app->Frame()->m_wndWorldViewBar.GetWorldView(); }

    // The scene: a room (floor and back wall), the table, a flat and an empty object, the
    // movie (red, green, blue, ping-pong) and a striped panel.
    void WriteWorld()
    {
        const std::string red = Path("red.bmp").string(), green = Path("green.bmp").string(),
                          blue = Path("blue.bmp").string(), stripes = Path("stripes.bmp").string();
        WriteBmp(red, 4, 4, [](int, int) { return 0xFF0000u; });
        WriteBmp(green, 4, 4, [](int, int) { return 0x00FF00u; });
        WriteBmp(blue, 4, 4, [](int, int) { return 0x0000FFu; });
        WriteBmp(stripes, 8, 8, [](int x, int) { return x < 4 ? 0xFFFFFFu : 0x000000u; });
        CGroupNode scene;
        CPositNode* room = Link(&scene, MakeNamedPosit("Room"));
        CFacesetNode* faces = Link(room, std::make_unique<CFacesetNode>());
        AddQuad(*faces, {{-8, 0, 6}, {8, 0, 6}, {8, 0, -12}, {-8, 0, -12}}, {110, 110, 110});
        AddQuad(*faces, {{-8, 0, -10}, {8, 0, -10}, {8, 6, -10}, {-8, 6, -10}}, {90, 90, 90});
        // The striped panel, one repeat per unit along x.
        CFace* panel = AddQuad(*faces, {{-6, 0.5, -9.9}, {-2, 0.5, -9.9}, {-2, 2.5, -9.9}, {-6, 2.5, -9.9}}, {200, 200, 200});
        GiveTexture(*panel, GetTextureCache().Acquire(stripes, std::nullopt),
                    TextureMapping{{{-6, 0.5, -9.9, 0.0f, 0.0f}, {-2, 0.5, -9.9, 4.0f, 0.0f}, {-2, 2.5, -9.9, 4.0f, 2.0f}}});
        // The movie: a 1 x 1 picture on the back wall.
        CPictureNode* movie = Link(room, MakePicture({{-0.5, 1.2, -9.95}, kUnitX, kUnitY, {0, 0, 0.05}}));
        for (const std::string* frame : {&red, &green, &blue})
            movie->AppendFrameHandle(GetTextureCache().Acquire(*frame, std::nullopt));
        movie->SetPlayOrderField(CPictureNode::kPingPong);
        CFacesetNode* square = Link(movie, std::make_unique<CFacesetNode>());
        CFace* picture = AddQuad(*square, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}, {255, 255, 255});
        GiveTexture(*picture, GetTextureCache().Acquire(red, std::nullopt),
                    TextureMapping{{{0, 0, 1, 0.0f, 0.0f}, {1, 0, 1, 1.0f, 0.0f}, {1, 1, 1, 1.0f, 1.0f}}});
        // The table (2 x 1 x 1, blue), the flat object (one square) and the empty object.
        CPositNode* table = Link(room, MakeNamedPosit("Table", {{2, 0, -6}, kUnitX, kUnitY, kUnitZ}));
        CFacesetNode* box = Link(table, MakeBoxFaceset({-1, 0, -0.5}, {1, 1, 0.5}));
        for (CFace* f : box->GetFaces())
            f->m_appearance.color = {40, 40, 200};
        CPositNode* flat = Link(room, MakeNamedPosit("Flat", {{-3, 0, -6}, kUnitX, kUnitY, kUnitZ}));
        Link(flat, BuildFaceset({{0, 0.01, 0}, {1, 0.01, 0}, {1, 0.01, -1}, {0, 0.01, -1}}));
        Link(room, MakeNamedPosit("Empty", {{0, 0, -4}, kUnitX, kUnitY, kUnitZ}));
        ASSERT_EQ(WriteSceneFile(&scene, Path("world.wrl").c_str(), 0u), 0);
    }

    void OpenWorld()
    {
        WriteWorld();
        ASSERT_TRUE(Start());
        m_app->Frame()->resize(1024, 768);
        CWorldViewBar& bar = m_app->Frame()->m_wndWorldViewBar;
        bar.setFloating(true);
        bar.resize(480, 400);
        QApplication::processEvents();
        m_prompts.ExpectFileDialog(PromptKind::FileOpen, QPath("world.wrl"));
        ASSERT_TRUE(Run(ID_FILE_OPEN));
        m_app->Doc()->AddView(&m_counter);
        // The test ticks the animations itself.
        for (QTimer* timer : View().findChildren<QTimer*>())
            timer->stop();
        QApplication::processEvents();
        CGroupNode* root = m_app->Doc()->GetWorkingRoot();
        ASSERT_NE(root, nullptr);
        ForEach(root, [&](CSceneNode* node) {
            if (auto* posit = dynamic_cast<CPositNode*>(node); posit && posit->GetType() == kNodePosit && posit->GetName())
                m_objects[*posit->GetName()] = posit;
            if (node->GetType() == kNodePicture)
                m_movie = static_cast<CPictureNode*>(node);
        });
        ASSERT_EQ(m_objects.size(), 4u);
        ASSERT_NE(m_movie, nullptr);
        m_walls = static_cast<CFacesetNode*>(m_objects["Room"]->GetChildren().GetHead());
    }
    static void ForEach(CSceneNode* node, const std::function<void(CSceneNode*)>& f)
    {
        f(node);
        if (node->IsGroup())
            for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren())
                ForEach(child, f);
    }

    void SetCamera(const CFrame& frame)
    {
        SetViewCamera(View(), frame);
    }
    CFrame Camera() { return View().GetSettings().camera; }

    QImage FreshFrame()
    {
        return FreshViewFrame(View());
    }
    void Save(const QImage& image, const char* name)
    {
        QDir().mkpath(QStringLiteral(VIREON_TEST_ARTIFACTS));
        const QString path = QStringLiteral(VIREON_TEST_ARTIFACTS "/world-view-scene-%1.png").arg(QLatin1String(name));
        EXPECT_TRUE(image.save(path));
        std::printf("artifact: %s\n", path.toStdString().c_str());
    }
    QPoint Project(const CVector3& p)
    {
        QPoint pixel(-1, -1);
        EXPECT_TRUE(View().ProjectPoint(p, pixel));
        return pixel;
    }
    void Click(QPoint p)
    {
        QTest::mouseClick(&View(), Qt::LeftButton, Qt::NoModifier, p);
        QApplication::processEvents();
    }
    // One tick of the animation timer, then a frame.
    QImage Tick()
    {
        {
            std::lock_guard lock(View().GetLock());
            View().StepAnimatedPictures();
            View().StepMovingTextures();
        }
        return FreshFrame();
    }
    // The stripes' edges along the panel's middle row: u of the texel shown (from 0 to 4
    // repeats over the panel), the pixel white when the fraction of u + shift is below 0.5.
    int CheckStripes(const QImage& image, double shift)
    {
        // Which half of a repeat shows white is the plug-in's business: the first picture
        // decides it, the later ones must show it moved by the shift.
        if (m_stripePhase < 0) {
            int votes[2] = {0, 0};
            for (double x = -5.9; x < -2.1; x += 0.02) {
                double frac = (x + 6.0) - std::floor(x + 6.0);
                if (std::fabs(frac - 0.5) < 0.06 || frac < 0.06 || frac > 0.94)
                    continue;
                const bool white = image.pixelColor(Project({x, 1.5, -9.9})).red() > 128;
                ++votes[white == (frac < 0.5) ? 0 : 1];
            }
            m_stripePhase = votes[0] >= votes[1] ? 0.0 : 0.5;
        }
        shift += m_stripePhase;
        int checked = 0;
        for (double x = -5.9; x < -2.1; x += 0.02) {
            double frac = (x + 6.0) + shift;
            frac -= std::floor(frac);
            if (std::fabs(frac - 0.5) < 0.06 || frac < 0.06 || frac > 0.94)
                continue;  // near an edge
            const QPoint p = Project({x, 1.5, -9.9});
            const QColor c = image.pixelColor(p);
            const bool white = frac < 0.5;
            EXPECT_EQ(c.red() > 128, white) << "x " << x << " shift " << shift << " shows " << c.name().toStdString();
            ++checked;
        }
        return checked;
    }

    CSelectionCounter m_counter;
    int m_beeps = 0;
    MessageBeepRecorder m_previousBeep;
    std::map<std::string, CPositNode*> m_objects;
    CPictureNode* m_movie = nullptr;
    CFacesetNode* m_walls = nullptr;
    double m_stripePhase = -1;
    CTextureLoader m_loader;
    CScopedTextureCache m_cache{&m_loader};
};

TEST_F(WorldViewSceneEndToEndTest, ClickSelectsTheTableShowsItsBoxAndGoToObjectFliesThere)
{
    OpenWorld();
    CKvaDoc* doc = m_app->Doc();
    CPositNode* table = m_objects["Table"];
    SetCamera({{1.5, 0.6, -2.0}, kUnitX, kUnitY, kUnitZ});
    FreshFrame();

    // A click on the table's front face selects it: hint 6 once, and the box shows.
    m_counter.selections = 0;
    Click(Project({2.2, 0.5, -5.5}));
    EXPECT_EQ(doc->GetCurrentNode(), table);
    EXPECT_EQ(m_counter.selections, 1);
    EXPECT_EQ(View().GetSettings().pSelected, table);
    QImage image = FreshFrame();
    Save(image, "selected");
    // Along the bottom border of the grown box's near side the pixels follow the checkerboard:
    // the box's yellow on one parity of x + y, the table's blue on the other.
    const CVector3 mn(-1.002, -0.001, -0.5 - 0.001), mx(1.002, 1.001, 0.501);
    const double border = (mx.y - mn.y) / 30.0;
    const double rowY = mn.y + border / 2;
    int yellow[2] = {0, 0}, other[2] = {0, 0};
    for (double x = -0.8; x <= 0.8; x += 0.01) {
        const QPoint p = Project(TransformPoint({x, rowY, mx.z}, table->GetTransform()));
        const int parity = (p.x() + p.y()) & 1;
        (IsYellow(image.pixelColor(p)) ? yellow : other)[parity]++;
    }
    EXPECT_GT(yellow[0] + yellow[1], 40);
    // One parity is all box, the other none of it.
    EXPECT_TRUE((yellow[0] > 0 && yellow[1] == 0 && other[0] == 0) || (yellow[1] > 0 && yellow[0] == 0 && other[1] == 0))
        << yellow[0] << " " << yellow[1] << " " << other[0] << " " << other[1];
    // Inside the border the table shows plainly.
    EXPECT_FALSE(IsYellow(image.pixelColor(Project(TransformPoint({0, 0.5, 0.5}, table->GetTransform())))));

    // The flat object and the empty object get no box.
    for (const char* name : {"Flat", "Empty"}) {
        doc->SetCurrentNode(m_objects[name]);
        doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
        EXPECT_EQ(View().GetSettings().pSelected, m_objects[name]);
        FreshFrame();
        EXPECT_EQ(View().m_renderer.GetSelectionBox().pMesh, nullptr) << name;
    }

    // A click on the background selects the scene once; a second one sends nothing.
    SetCamera({{0, 3, 0}, kUnitX, kUnitY, kUnitZ});
    m_counter.selections = 0;
    Click(QPoint(View().width() / 2, 2));
    EXPECT_EQ(doc->GetCurrentNode(), doc->GetSceneRoot());
    EXPECT_EQ(View().GetSettings().pSelected, nullptr);
    Click(QPoint(View().width() / 2, 2));
    EXPECT_EQ(m_counter.selections, 1);
    // Go To Object without an object is disabled; on the empty object it beeps and nothing
    // moves.
    const CFrame still = Camera();
    EXPECT_FALSE(Run(ID_CAMERA_GO_TO_OBJECT));
    EXPECT_EQ(m_beeps, 0);
    doc->SetCurrentNode(m_objects["Empty"]);
    doc->UpdateAllViewsEx(nullptr, kHintCurrentNode, nullptr);
    EXPECT_TRUE(Run(ID_CAMERA_GO_TO_OBJECT));
    EXPECT_EQ(m_beeps, 1);
    EXPECT_TRUE(Camera() == still);
    EXPECT_FALSE(View().GetMotion() & kMotionTimed);

    // Select the table again and fly to it through the menu's routing.
    SetCamera({{2.0, 0.6, 3.0}, kUnitX, kUnitY, kUnitZ});
    FreshFrame();
    Click(Project({2.2, 0.5, -5.5}));
    ASSERT_EQ(doc->GetCurrentNode(), table);
    // The target, computed here: straight ahead of the camera the level frame faces +z; the
    // table fills the view across (2 units on a w x h view) or up (1 unit).
    const RenderState s = View().GetSettings();
    const CVector3 centre(2, 0.5, -6);
    const double dist0 = std::max(2.0 / s.width * s.height, 1.0) / s.fov;
    const CFrame target{centre + kUnitZ * (0.5 + dist0), kUnitX, kUnitY, kUnitZ};
    m_counter.codes.clear();
    EXPECT_TRUE(Run(ID_CAMERA_GO_TO_OBJECT));
    EXPECT_EQ(m_beeps, 1);
    ASSERT_TRUE(View().GetMotion() & kMotionTimed);
    CFrame flightTarget;
    {
        std::lock_guard lock(View().GetLock());
        flightTarget = View().m_motion.target;
    }
    EXPECT_LT(Length(flightTarget.O - target.O), 1e-9);
    EXPECT_LT(Length(flightTarget.Z - target.Z), 1e-12);
    for (int i = 0; i < 400 && (View().GetMotion() & kMotionTimed); ++i) {
        const uint64_t t = g_now += 50;
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard lock(View().GetLock());
            return View().m_nLastStepTick == t;
        }));
    }
    ASSERT_FALSE(View().GetMotion() & kMotionTimed);
    EXPECT_TRUE(WaitFor([&] { return std::count(m_counter.codes.begin(), m_counter.codes.end(), 5) == 1; }));
    QTest::qWait(50);
    EXPECT_EQ(std::count(m_counter.codes.begin(), m_counter.codes.end(), 5), 1);
    EXPECT_TRUE(Camera() == flightTarget) << Camera().O.x << " " << Camera().O.y << " " << Camera().O.z;
    image = FreshFrame();
    Save(image, "flown");
    // The table's centre at the view's centre within a pixel, all its corners inside the view,
    // and the table's colour there.
    const QPoint c = Project(centre);
    EXPECT_LE(std::abs(c.x() - s.width / 2), 1);
    EXPECT_LE(std::abs(c.y() - s.height / 2), 1);
    for (int i = 0; i < 8; ++i) {
        const QPoint p = Project({i & 1 ? 3.0 : 1.0, i & 2 ? 1.0 : 0.0, i & 4 ? -5.5 : -6.5});
        EXPECT_TRUE(QRect(-1, -1, s.width + 2, s.height + 2).contains(p)) << i;
    }
    EXPECT_GT(image.pixelColor(c).blue(), 2 * image.pixelColor(c).red());
}

TEST_F(WorldViewSceneEndToEndTest, TheMoviePlaysPingPongAndTheStripesSlide)
{
    OpenWorld();
    SetCamera({{-2, 1.6, -4}, kUnitX, kUnitY, kUnitZ});
    FreshFrame();
    ASSERT_EQ(View().m_animatedPictures.size(), 1u);
    // The first tick makes the frames object, which asks for every frame: wait for them all.
    Tick();
    ASSERT_TRUE(QTest::qWaitFor([&] {
        for (TextureHandle h : m_movie->GetFrameHandles())
            if (m_loader.GetState(h) != TextureState::kLoaded)
                return false;
        return true;
    }, 5000));
    {
        std::lock_guard lock(View().GetLock());
        View().m_animatedPictures.front().nFrame = 0;
        View().m_animatedPictures.front().bReverse = 0;
    }
    const QPoint centre = Project({0, 1.7, -9.9});
    std::vector<int> shown;
    QImage image;
    for (int i = 0; i < 9; ++i) {
        image = Tick();
        shown.push_back(Channel(image.pixelColor(centre)));
        if (i == 2)
            Save(image, "movie-frame-2");
    }
    EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 2, 1, 0, 0, 1, 2}));

    // The striped panel: a u motion of 0.05 a tick, through the face changes and hint 5.
    CFace* panel = m_walls->GetFaces().GetAt(2);
    SetCamera({{-4, 1.5, -4}, kUnitX, kUnitY, kUnitZ});
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_loader.GetState(panel->m_appearance.GetTexture()) == TextureState::kLoaded; }, 5000));
    image = FreshFrame();
    Save(image, "stripes");
    EXPECT_GT(CheckStripes(image, 0.0), 50);
    GetCurrentUndoManager()->BeginGroup(61221);
    SetFaceMotionSpeeds(*panel, 0.05f, 0.0f);
    SetFaceMotion2(*panel, 1);
    GetCurrentUndoManager()->EndGroup();
    FaceRef ref{m_walls, 2};
    m_app->Doc()->UpdateAllViewsEx(nullptr, kHintFaceAppearance, &ref);
    ASSERT_EQ(View().m_movingTextures.size(), 1u);
    for (int i = 0; i < 4; ++i)
        image = Tick();
    // The shift shown is that of the earlier ticks: 3 x 0.05 after the fourth tick's mapping.
    Save(image, "stripes-moved");
    EXPECT_GT(CheckStripes(image, 0.15), 50);
    image = Tick();
    EXPECT_GT(CheckStripes(image, 0.2), 50);
    // Off: the entry goes at once; on again, it starts from 0.
    SetFaceMotion2(*panel, 0);
    m_app->Doc()->UpdateAllViewsEx(nullptr, kHintFaceAppearance, &ref);
    EXPECT_TRUE(View().m_movingTextures.empty());
    SetFaceMotion2(*panel, 1);
    m_app->Doc()->UpdateAllViewsEx(nullptr, kHintFaceAppearance, &ref);
    ASSERT_EQ(View().m_movingTextures.size(), 1u);
    EXPECT_EQ(View().m_movingTextures.front().u, 0.0f);
    image = Tick();
    EXPECT_GT(CheckStripes(image, 0.0), 50);
}

TEST_F(WorldViewSceneEndToEndTest, TheShapePreviewStandsWhereThePlacementPutsItAndOneFaceChangesAlone)
{
    OpenWorld();
    CKvaDoc* doc = m_app->Doc();
    SetCamera({{0, 1.5, 2}, kUnitX, kUnitY, kUnitZ});
    QImage before = FreshFrame();
    CShapeDescription* cube = CShapeDescription::GetCube();
    const int count = cube->GetRefCount();
    doc->SetToolShape(cube);
    doc->GetToolPlacement() = CFrame{{-1, 1, -3}, kUnitX, kUnitY, kUnitZ};
    ShapeToolHintRecord created{kShapeToolCreated, nullptr};
    doc->UpdateAllViewsEx(nullptr, kHintShapeTool, &created);
    QImage image = FreshFrame();
    Save(image, "preview");
    // The cube's front face (z = 0 of the unit cube at the placement) is checkered: of a block
    // of pixels at its centre about half show the preview's grey, the others the wall behind.
    const auto checkered = [&](const QImage& picture, const CVector3& point) {
        const QPoint p = Project(point);
        int changed = 0;
        for (int dy = -3; dy <= 3; ++dy)
            for (int dx = -3; dx <= 3; ++dx)
                changed += picture.pixelColor(p + QPoint(dx, dy)) != before.pixelColor(p + QPoint(dx, dy));
        return changed;
    };
    ASSERT_NE(View().m_renderer.GetShapePreview().pNode, nullptr);
    const CGroupNode* previewNode = View().m_renderer.GetShapePreview().pNode;
    const CVector3 frontCentre(-1 + 0.5, 1 + 0.5, -3 + 1.0);
    int changed = checkered(image, frontCentre);
    EXPECT_GE(changed, 15);
    EXPECT_LE(changed, 34);
    // Moving the placement with code 0 moves it without a rebuild.
    doc->GetToolPlacement() = CFrame{{1, 1, -3}, kUnitX, kUnitY, kUnitZ};
    ShapeToolHintRecord moved{kShapeToolMoved, nullptr};
    doc->UpdateAllViewsEx(nullptr, kHintShapeTool, &moved);
    image = FreshFrame();
    Save(image, "preview-moved");
    EXPECT_EQ(View().m_renderer.GetShapePreview().pNode, previewNode);
    EXPECT_GE(checkered(image, {1.5, 1.5, -2.0}), 15);
    EXPECT_EQ(checkered(image, frontCentre), 0);
    // Code 3 removes it; once the tool and the view are gone, the count is back.
    doc->SetToolShape(nullptr);
    ShapeToolHintRecord removed{kShapeToolRemoved, nullptr};
    doc->UpdateAllViewsEx(nullptr, kHintShapeTool, &removed);
    image = FreshFrame();
    EXPECT_EQ(View().m_renderer.GetShapePreview().pNode, nullptr);
    EXPECT_EQ(checkered(image, {1.5, 1.5, -2.0}), 0);
    EXPECT_EQ(cube->GetRefCount(), count);

    // Hint 5 after a face's colour changed in an undo group: only that face's pixels change
    // and the face set keeps its mesh object.
    void* mesh = m_walls->GetRenderData();
    before = FreshFrame();
    GetCurrentUndoManager()->BeginGroup(61221);
    SetFaceColor(*m_walls->GetFaces().GetAt(1), {200, 30, 30});
    GetCurrentUndoManager()->EndGroup();
    FaceRef ref{m_walls, 1};
    doc->UpdateAllViewsEx(nullptr, kHintFaceAppearance, &ref);
    image = FreshFrame();
    Save(image, "wall-colour");
    EXPECT_EQ(m_walls->GetRenderData(), mesh);
    const QPoint wall = Project({4, 4, -10});
    const QPoint floor = Project({0, 0, -2});
    EXPECT_GT(image.pixelColor(wall).red(), 2 * image.pixelColor(wall).green());
    EXPECT_EQ(image.pixelColor(floor), before.pixelColor(floor));
}

TEST_F(WorldViewSceneEndToEndTest, TheCursorShowsMoveAndResizeOverAnUnpinnedPictureOnly)
{
    OpenWorld();
    SetCamera({{0, 1.7, -7}, kUnitX, kUnitY, kUnitZ});
    QImage image = FreshFrame();
    Save(image, "cursor");
    const auto cursorAt = [&](QPoint p) {
        QCursor::setPos(View().mapToGlobal(p));
        QTest::mouseMove(&View(), p);
        QMouseEvent move(QEvent::MouseMove, QPointF(p), View().mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&View(), &move);
        return View().GetCursorId();
    };
    // The picture's square lies at z = -9.9 from (-0.5, 1.2) to (0.5, 2.2).
    const QPoint middle = Project({0, 1.7, -9.9});
    const QPoint corner = Project({0.5, 2.2, -9.9});
    EXPECT_EQ(cursorAt(middle), 150);
    EXPECT_EQ(cursorAt(corner + QPoint(-3, 3)), 151);
    EXPECT_EQ(cursorAt(corner + QPoint(-8, 8)), 150);
    EXPECT_EQ(cursorAt(Project({1.0, 0.8, -10})), 0);
    m_movie->SetPinnedField(1);
    EXPECT_EQ(cursorAt(middle), 0);
    EXPECT_EQ(cursorAt(corner + QPoint(-3, 3)), 0);
    m_movie->SetPinnedField(0);
    EXPECT_EQ(cursorAt(middle), 150);
    EXPECT_EQ(View().cursor().shape(), Qt::BitmapCursor);
}

TEST_F(WorldViewSceneEndToEndTest, AHiddenViewNeverSizedFliesWithAnAspectOfOneAndKeepsTheCameraFinite)
{
    OpenWorld();
    CKvaDoc* doc = m_app->Doc();
    // The bar hidden, and the view in the state of one never sized since start-up.
    m_app->Frame()->ShowBar(&m_app->Frame()->m_wndWorldViewBar, FALSE, FALSE, FALSE);
    QApplication::processEvents();
    {
        std::lock_guard lock(View().GetLock());
        View().m_settings.width = 0;
        View().m_settings.height = 0;
    }
    SetCamera({{2.0, 0.6, 3.0}, kUnitX, kUnitY, kUnitZ});
    m_counter.codes.clear();
    // Hint 17, as the scene tree sends it.
    doc->UpdateAllViewsEx(nullptr, kHintGoToObject, m_objects["Table"]);
    ASSERT_TRUE(View().GetMotion() & kMotionTimed);
    for (int i = 0; i < 400 && (View().GetMotion() & kMotionTimed); ++i) {
        const uint64_t t = g_now += 50;
        ASSERT_TRUE(WaitFor([&] {
            std::lock_guard lock(View().GetLock());
            return View().m_nLastStepTick == t;
        }));
    }
    EXPECT_TRUE(WaitFor([&] { return std::count(m_counter.codes.begin(), m_counter.codes.end(), 5) == 1; }));
    const double fov = View().GetSettings().fov;
    const CVector3 expected(2, 0.5, -6 + 0.5 + std::max(2.0, 1.0) / fov);
    EXPECT_LT(Length(Camera().O - expected), 1e-9);
    const CCameraNode* camera = doc->GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    const CFrame stored = ComposeFrames(camera->GetFrame(), GetParentTransform(camera));
    for (const CVector3& v : {stored.O, stored.X, stored.Y, stored.Z})
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
    EXPECT_LT(Length(stored.O - expected), 1e-9);
    EXPECT_TRUE(std::isfinite(camera->GetViewAngle()));
}

} // namespace
} // namespace vireon::test
