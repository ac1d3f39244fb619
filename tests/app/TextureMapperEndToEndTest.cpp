// The texture mapper through the real main window: a textured wall of a room is opened in the
// mapper, pins are set, a drag and two Transform commands become undo steps, the panel edits the
// face, and a picture of the view is kept for a person to look at.

#include "tests/app/ShellFixture.h"

#include "model/FaceActions.h"
#include "model/FacesetNode.h"
#include "model/PositNode.h"
#include "model/SceneTree.h"
#include "model/TextureLoader.h"
#include "model/UndoManager.h"
#include "res/resource.h"
#include "tests/support/gui/TestArtifacts.h"
#include "texmap/DefaultMapping.h"
#include "texmap/TxmView.h"
#include "renderhost/RenderContext.h"

#include <QtGui/QContextMenuEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QMenu>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenuBar>

#include <cstring>
#include <fstream>

namespace vireon::test {
namespace {

constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF;

// A 3 x 3 checker, red in the corners and the centre, as a 24-bit bitmap file.
void WriteChecker(const std::string& path)
{
    const int w = 3, h = 3, row = 12;
    std::vector<uint8_t> bytes(54 + row * h, 0);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bytes[at], &v, 4); };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put32(2, static_cast<uint32_t>(bytes.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, w);
    put32(22, h);
    bytes[26] = 1;
    bytes[28] = 24;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t rgb = (x + y) % 2 == 0 ? kRed : kBlue;
            uint8_t* p = &bytes[54 + y * row + x * 3];
            p[0] = rgb & 0xFF;
            p[1] = (rgb >> 8) & 0xFF;
            p[2] = (rgb >> 16) & 0xFF;
        }
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// The camera the 3D view's Map Texture gives a wall facing +z: X to the right, Y up, origin at
// the centre of the face's extent.
CFrame WallCamera(const CFace& face)
{
    double minX = 1e30, maxX = -1e30, minY = 1e30, maxY = -1e30;
    for (const CVector3& p : face.m_outer.m_vertices) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return {{(minX + maxX) / 2, (minY + maxY) / 2, face.m_outer.m_vertices[0].z}, kUnitX, kUnitY, kUnitZ};
}

uint32_t Rgb(const QImage& image, int x, int y)
{
    return image.pixel(x, y) & 0xFFFFFF;
}

class TextureMapperEndToEndTest : public ShellTest {
protected:
    CTxmView& View() { return m_app->Frame()->m_wndTxmView; }
    CUndoManager& Log() { return *GetCurrentUndoManager(); }

    // A room whose wall (4 x 3, facing +z) shows the checker once across.
    void BuildRoom()
    {
        const std::string texture = Path("checker.bmp").string();
        WriteChecker(texture);
        auto room = std::make_unique<CPositNode>();
        auto faces = std::make_unique<CFacesetNode>();
        auto face = std::make_unique<CFace>();
        face->m_outer.m_vertices = {{-2, 0, -3}, {2, 0, -3}, {2, 3, -3}, {-2, 3, -3}};
        face->m_appearance.color = {200, 200, 200};
        TextureHandle handle = GetTextureCache().Acquire(texture, std::nullopt);
        face->m_appearance.ExchangeTexture(handle);
        auto mapping = std::make_unique<TextureMapping>();
        mapping->points[0] = {-2, 0, -3, 0.0f, 0.0f};
        mapping->points[1] = {2, 0, -3, 1.0f, 0.0f};
        mapping->points[2] = {2, 3, -3, 1.0f, 1.0f};
        face->m_pMapping = std::move(mapping);
        m_pFace = faces->AddFace(std::move(face));
        m_pFaces = faces.get();
        AppendChildUnrecorded(*room, std::move(faces));
        {
            std::lock_guard lock(m_app->Doc()->GetSceneRoot()->GetLock());  // the render thread's frame lock
            AddChild(m_app->Doc()->GetSceneRoot(), std::move(room));
        }
        Log().Clear();
    }

    void OpenWall()
    {
        CFrame camera = WallCamera(*m_pFace);
        FaceMapRecord record{m_pFaces, 0, &camera, 600 / 0.75, 1};
        m_app->Doc()->UpdateAllViewsEx(nullptr, kHintMapFace, &record);
        QApplication::processEvents();
        CTextureLoader* loader = &m_loader;
        // The first paint asks the loader for the image; its arrival repaints the view.
        View().repaint();
        ASSERT_TRUE(QTest::qWaitFor([&] { return loader->GetState(m_pFace->m_appearance.GetTexture()) == TextureState::kLoaded; }, 5000));
        QTest::qWait(50);
    }

    void Mouse(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers keys = Qt::NoModifier)
    {
        QMouseEvent event(type, p, View().mapToGlobal(p), button, buttons, keys);
        QApplication::sendEvent(&View(), &event);
    }

    QImage Picture() { return View().grab().toImage().convertToFormat(QImage::Format_RGB32); }

    CFacesetNode* m_pFaces = nullptr;
    CFace* m_pFace = nullptr;
    // The real loader in place of the counting cache, for the whole test.
    CTextureLoader m_loader;
    CScopedTextureCache m_cache{&m_loader};
};

TEST_F(TextureMapperEndToEndTest, MapsAWallEditsItAndKeepsEveryStepUndoable)
{
    ASSERT_TRUE(Start({QStringLiteral("/NOLOGO")}));
    CShellFrame& frame = *m_app->Frame();
    frame.resize(1280, 800);
    QApplication::processEvents();
    BuildRoom();
    auto counter = std::make_unique<CHintCounter>();
    m_app->Doc()->AddView(counter.get());
    OpenWall();

    // The mapper is the main view with its Transform popup.
    EXPECT_EQ(frame.GetCurrentView(), 1);
    bool transform = false;
    for (QAction* action : frame.menuBar()->actions())
        transform = transform || action->text() == QStringLiteral("Tran&sform");
    EXPECT_TRUE(transform);
    ASSERT_NE(View().GetRenderContext(), nullptr);
    EXPECT_EQ(View().GetRenderContext()->GetWidth(), View().width());
    EXPECT_EQ(View().GetRenderContext()->GetHeight(), View().height());

    // The face's centre shows the centre texel (red), shaded; outside the face one pixel in four
    // of the 88 22 pattern shows the texture and the rest is white.
    QImage picture = Picture();
    const int w = picture.width(), h = picture.height();
    const uint32_t centre = Rgb(picture, w / 2, h / 2);
    EXPECT_GT(centre >> 16, 0u);
    EXPECT_EQ(centre & 0xFFFF, 0u) << std::hex << centre;
    int shown = 0, white = 0, wrong = 0;
    for (int y = 4; y < 36; ++y)
        for (int x = 4; x < 36; ++x) {
            const bool bit = CTxmView::kBackdropPattern[y % 8] & (0x80 >> (x % 8));
            const uint32_t rgb = Rgb(picture, x, y);
            if (bit)
                shown += rgb != 0xFFFFFF;
            else if (rgb == 0xFFFFFF)
                ++white;
            else
                ++wrong;
        }
    EXPECT_EQ(shown, 32 * 32 / 4);
    EXPECT_EQ(white, 32 * 32 * 3 / 4);
    EXPECT_EQ(wrong, 0);

    // Two double clicks set two pins, drawn with the line between them.
    const QPoint left(w / 2 - 120, h / 2 + 40), right(w / 2 + 120, h / 2 + 40);
    QTest::mouseDClick(&View(), Qt::LeftButton, Qt::NoModifier, left);
    QTest::mouseDClick(&View(), Qt::LeftButton, Qt::NoModifier, right);
    ASSERT_EQ(View().GetPinCount(), 2);
    EXPECT_EQ(Log().GetUndoCount(), 0);
    picture = Picture();
    EXPECT_EQ(Rgb(picture, left.x(), left.y()), 0xFF0000u);
    EXPECT_EQ(Rgb(picture, w / 2, h / 2 + 40), View().palette().color(QPalette::Shadow).rgb() & 0xFFFFFF);

    // The context menu over a pin offers Remove Pin, elsewhere Set Pin, and from the keyboard a
    // disabled Set Pin at the top-left corner.
    struct MenuCase {
        QPoint at;
        QContextMenuEvent::Reason reason;
        QString first;
        bool enabled;
    } const menus[] = {{left, QContextMenuEvent::Mouse, QStringLiteral("Remove Pin"), true},
                       {QPoint(30, 30), QContextMenuEvent::Mouse, QStringLiteral("Set Pin"), false},
                       {QPoint(-1, -1), QContextMenuEvent::Keyboard, QStringLiteral("Set Pin"), false}};
    for (const MenuCase& c : menus) {
        m_prompts.ExpectPopupMenu(0, [&](const CPromptRequest& request) {
            ASSERT_NE(request.pMenu, nullptr);
            QAction* first = request.pMenu->actions().first();
            EXPECT_EQ(first->text(), c.first);
            EXPECT_EQ(request.pMenu->defaultAction(), first);
            // Two pins already: Set Pin stays off even at a free point.
            EXPECT_EQ(first->isEnabled(), c.enabled) << c.first.toStdString();
            if (c.reason == QContextMenuEvent::Keyboard) {
                EXPECT_EQ(request.ptScreen, View().mapToGlobal(QPoint(0, 0)));
            }
        });
        QContextMenuEvent event(c.reason, c.at, View().mapToGlobal(c.at));
        QApplication::sendEvent(&View(), &event);
    }
    EXPECT_EQ(View().GetContextPin(), -1);
    EXPECT_EQ(View().GetContextPoint(), (POINT{-1, -1}));

    // A resize keeps the face filling the window and moves the pins to their texture points.
    const CTxmPin pinBefore = View().GetPin(0);
    frame.resize(1100, 760);
    QApplication::processEvents();
    ASSERT_NE(View().width(), w);
    CUv shownAtPin;
    ASSERT_TRUE(View().PointToUv({View().GetPin(0).x, View().GetPin(0).y}, shownAtPin));
    EXPECT_NEAR(shownAtPin.u, pinBefore.u, 0.01);
    EXPECT_NEAR(shownAtPin.v, pinBefore.v, 0.01);
    EXPECT_NEAR(View().GetCamera().O.z - View().GetSavedOrigin().z, View().CameraDistance(View().width(), View().height()), 1e-9);
    frame.resize(1280, 800);
    QApplication::processEvents();
    // Back at the first size; the docks may settle the view to another width than before.
    const int vw = View().width(), vh = View().height();
    ASSERT_GT(vw, 100);
    ASSERT_GT(vh, 100);

    // A Ctrl-drag across the pin line: one step, a hint 5 at each painted move.
    const TextureMapping before = *m_pFace->m_pMapping;
    const int hintsBefore = counter->Count(kHintFaceAppearance);
    const QPoint start(vw / 2, vh / 2 - 60);
    Mouse(QEvent::MouseButtonPress, start, Qt::LeftButton, Qt::LeftButton, Qt::ControlModifier);
    for (int i = 1; i <= 3; ++i)
        Mouse(QEvent::MouseMove, start + QPoint(10 * i, -20 * i), Qt::NoButton, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(View().GetCursorId(), 196u);
    Mouse(QEvent::MouseButtonRelease, start + QPoint(30, -60), Qt::LeftButton, Qt::NoButton, Qt::ControlModifier);
    EXPECT_EQ(counter->Count(kHintFaceAppearance) - hintsBefore, 3);
    ASSERT_EQ(Log().GetUndoCount(), 1);
    EXPECT_EQ(Log().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_REMAP_TEXTURE));
    EXPECT_FALSE(*m_pFace->m_pMapping == before);

    // One pin left: Rotate and Grow, one step each.
    const QPoint rightNow(View().GetPin(1).x, View().GetPin(1).y);
    QTest::mouseDClick(&View(), Qt::LeftButton, Qt::NoModifier, rightNow);
    ASSERT_EQ(View().GetPinCount(), 1);
    EXPECT_TRUE(Run(ID_TXM_ROTATE));
    EXPECT_TRUE(Run(ID_TXM_GROW));
    ASSERT_EQ(Log().GetUndoCount(), 3);
    EXPECT_EQ(Log().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_REMAP_TEXTURE));
    EXPECT_EQ(Log().GetUndoNameId(1), static_cast<uint32_t>(IDS_UNDO_REMAP_TEXTURE));

    // The picture of the edited mapping, for a person to look at.
    picture = Picture();
    EXPECT_FALSE(WriteTestArtifact(picture, QStringLiteral("texture-mapper.png")).isEmpty());

    // Undo brings the mapping back byte for byte.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(Run(ID_EDIT_UNDO));
    ASSERT_TRUE(m_pFace->m_pMapping);
    EXPECT_EQ(std::memcmp(m_pFace->m_pMapping.get(), &before, sizeof before), 0);

    // Escape, the right button and a lost grab end a drag like a release: kept and recorded.
    for (int ending = 0; ending < 3; ++ending) {
        const int count = Log().GetUndoCount();
        const QPoint from(vw / 2 + 60, vh / 2 - 80);
        Mouse(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
        Mouse(QEvent::MouseMove, from + QPoint(25, 15), Qt::NoButton, Qt::LeftButton);
        if (ending == 0) {
            QTest::keyClick(&View(), Qt::Key_Escape);
        } else if (ending == 1) {
            Mouse(QEvent::MouseButtonPress, from + QPoint(25, 15), Qt::RightButton, Qt::LeftButton | Qt::RightButton);
        } else {
            QEvent lost(QEvent::UngrabMouse);
            QApplication::sendEvent(&View(), &lost);
        }
        EXPECT_EQ(View().GetDragKind(), CTxmView::kDragNone) << ending;
        EXPECT_EQ(Log().GetUndoCount(), count + 1) << ending;
        EXPECT_EQ(Log().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_REMAP_TEXTURE)) << ending;
    }

    // The panel with mask 11, from the bottom up: spin, mask editor, swatch, Start/Stop, dial.
    CTxmPanel& panel = View().m_wndPanel;
    EXPECT_EQ(panel.m_nPanelMask, 11u);
    panel.RecalcLayout();
    const QWidget* order[] = {&panel.m_wndSpin, &panel.m_wndMask, &panel.m_wndColor, &panel.m_wndStartStop,
                              &panel.m_wndMotion};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(order[i]->isVisible()) << i;
        if (i > 0) {
            EXPECT_EQ(order[i]->geometry().bottom() + 1, order[i - 1]->geometry().top()) << i;
        }
    }
    EXPECT_FALSE(panel.m_wndBlank.isVisible());

    // A mask click: one step, and the backdrop follows.
    QTest::mouseClick(&panel.m_wndMask, Qt::LeftButton, Qt::NoModifier, QPoint(2 + 3, 2 + 3));
    EXPECT_EQ(Log().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_SET_MASK));
    EXPECT_EQ(m_pFace->m_appearance.mask[0], 0x7F);
    EXPECT_EQ(View().GetBackdrop()->m_appearance.mask[0], 0x7F & 0x88);

    // The swatch through the scripted colour dialog.
    m_prompts.ExpectColorDialog(RGB(10, 20, 30));
    QTest::mouseClick(&panel.m_wndColor, Qt::LeftButton);
    EXPECT_EQ(Log().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_SET_COLOR));
    EXPECT_EQ(m_pFace->m_appearance.color, (CColorRGB{10, 20, 30}));

    // A dial drag from the knob to 14 pixels left and 7 down of the centre.
    CTxmMotionCtrl& dial = panel.m_wndMotion;
    const QPoint knob = dial.m_knob + QPoint(2, 2);
    QTest::mousePress(&dial, Qt::LeftButton, Qt::NoModifier, knob);
    QMouseEvent move(QEvent::MouseMove, QPointF(knob + QPoint(-14, 7)), dial.mapToGlobal(QPointF(knob + QPoint(-14, 7))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&dial, &move);
    QTest::mouseRelease(&dial, Qt::LeftButton, Qt::NoModifier, knob + QPoint(-14, 7));
    EXPECT_EQ(Log().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_SET_MOVING_TEXTURE));
    EXPECT_FLOAT_EQ(GetFaceMotionU(*m_pFace), static_cast<float>(14 * 0.03 / 28.0));
    EXPECT_FLOAT_EQ(GetFaceMotionV(*m_pFace), static_cast<float>(7 * 0.03 / 28.0));

    // Hiding and showing the Moving Texture row keeps the dial's speeds.
    EXPECT_TRUE(Run(ID_TXM_SHOW_MOTION));
    EXPECT_TRUE(Run(ID_TXM_SHOW_MOTION));
    QApplication::processEvents();
    EXPECT_FLOAT_EQ(dial.m_u, GetFaceMotionU(*m_pFace));
    EXPECT_FLOAT_EQ(dial.m_v, GetFaceMotionV(*m_pFace));

    // Clear leaves the face untextured; a texture dragged from the Textures gallery onto the
    // mapper textures it again in one step, mapped along its first edge.
    EXPECT_TRUE(Run(ID_TXM_CLEAR));
    EXPECT_EQ(Log().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_REMOVE_TEXTURE));
    EXPECT_EQ(m_pFace->m_appearance.GetTexture(), nullptr);
    EXPECT_FALSE(m_pFace->m_pMapping);
    EXPECT_EQ(m_pFace->m_appearance.color, (CColorRGB{10, 20, 30}));
    const int steps = Log().GetUndoCount();
    {
        const QPoint target = View().mapToGlobal(QPoint(vw / 2, vh / 2));
        CDragImage drag(frame.m_wndTextureBar.GetHostedWindow(), kDropTexture, QStringLiteral("checker"),
                        QString::fromStdString(Path("checker.bmp").string()), target + QPoint(40, 0), QImage(), {}, FALSE);
        EXPECT_EQ(drag.Track(target), DROP_COPY);
        drag.Drop();
    }
    EXPECT_EQ(Log().GetUndoCount(), steps + 1);
    EXPECT_EQ(Log().GetUndoNameId(0), static_cast<uint32_t>(IDS_UNDO_SET_TEXTURE));
    EXPECT_NE(m_pFace->m_appearance.GetTexture(), nullptr);
    ASSERT_TRUE(m_pFace->m_pMapping);
    const auto expected = BuildDefaultMapping(*m_pFace, FirstEdgeFrame(m_pFace->m_outer), 5, 5);
    EXPECT_TRUE(*m_pFace->m_pMapping == *expected);

    m_app->Doc()->RemoveView(counter.get());
    Log().Clear();
    EXPECT_EQ(Finish(), 0);
}

} // namespace
} // namespace vireon::test
