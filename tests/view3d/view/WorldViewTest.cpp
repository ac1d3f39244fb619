// The 3D view on its own: the settings, the hint table, the size rule, the render thread's
// requests and comparison on the recording kit, the kit switch, the hidden bar, the shape's
// reference in the render copy, and a scene edited by another thread while the view walks.

#include "doc/KvaDoc.h"
#include "doc/UpdateHint.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/ShapeDescription.h"
#include "renderhost/RenderMesh.h"
#include "doc/UpdateHint.h"
#include "platform/Profile.h"
#include "platform/WinApp.h"
#include "tests/support/ScopedModelGlobals.h"
#include "tests/support/TempFolder.h"
#include "tests/support/gui/PrivateProfile.h"
#include "tests/support/gui/WaitFor.h"
#include "tests/view3d/RecordingKit.h"
#include "view3d/Navigation.h"
#include "renderhost/RenderKit.h"
#include "view3d/WorldView.h"

#include <QtCore/QFile>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vireon::test {
namespace {

// The view with its size handler reachable.
class CTestWorldView : public CWorldView {
public:
    using CWorldView::OnSize;
};

int Count(const CRecordingKit& kit, const std::string& prefix)
{
    return static_cast<int>(kit.Lines(prefix).size());
}

TEST(WorldViewSettings, ResolutionsBackgroundAndColliderReadAndWritten)
{
    CTempFolder folder;
    const QString path = QString::fromStdString(folder.Path("Vireon.ini").string());
    const struct {
        const char* text;  // null: the key is missing
        double held, expected;
    } cases[] = {
        {"-5", 100, 256}, {"0", 100, 256}, {"", 100, 100}, {"abc", 100, 256}, {"inf", 100, 256},
        {"1e400", 100, 256}, {"300.5", 100, 300.5}, {nullptr, 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text ? c.text : "(missing)");
        QFile::remove(path);
        CProfile profile(path);
        if (c.text) {
            profile.WriteProfileString("3D View", "PictureXppm", c.text);
            profile.WriteProfileString("3D View", "PictureYppm", c.text);
        }
        CWorldView::s_dPictureXppm = CWorldView::s_dPictureYppm = c.held;
        CWorldView::LoadSettingsFrom(profile);
        EXPECT_EQ(CWorldView::s_dPictureXppm, c.expected);
        EXPECT_EQ(CWorldView::s_dPictureYppm, c.expected);
        EXPECT_EQ(CWorldView::s_crBackground, 0xFFFF80u);
        EXPECT_EQ(CWorldView::s_nCollider.load(), 0);
    }
    QFile::remove(path);
    CProfile profile(path);
    CWorldView::s_dPictureXppm = 1.0 / 3.0;
    CWorldView::s_dPictureYppm = 256;
    CWorldView::s_crBackground = 0x123456;
    CWorldView::s_nCollider = 1;
    CWorldView::SaveSettingsTo(profile);
    EXPECT_EQ(profile.GetProfileString("3D View", "PictureXppm"), QStringLiteral("0.3333333"));
    EXPECT_EQ(profile.GetProfileString("3D View", "PictureYppm"), QStringLiteral("256"));
    EXPECT_EQ(profile.GetProfileInt("3D View", "Background Color", 0), 0x123456);
    EXPECT_EQ(profile.GetProfileInt("3D View", "Collider", 0), 1);
    CWorldView::s_dPictureXppm = CWorldView::s_dPictureYppm = 256;
    CWorldView::s_crBackground = 0xFFFF80;
    CWorldView::s_nCollider = 0;
}

TEST(WorldViewHints, EachRowOrsItsRedrawBitsAndWakes)
{
    // Without a window life there is no thread: the bits and the wake stay for the test to see.
    CTestWorldView view;
    const struct {
        LPARAM hint;
        uint32_t bits;
    } rows[] = {{0, 0x02}, {1, 0x02}, {2, 0}, {3, 0x02}, {4, 0}, {5, 0x02}, {6, 0}, {7, 0}, {8, 0},
                {9, 0}, {10, 0}, {11, 0x02}, {12, 0}, {13, 0}, {14, 0}, {15, 0}, {16, 0}, {17, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hint);
        view.m_nRedraw = 0;
        view.m_hWakeEvent.TryWait();
        view.OnUpdate(nullptr, row.hint, nullptr);
        EXPECT_EQ(view.m_nRedraw, row.bits);
        EXPECT_TRUE(view.m_hWakeEvent.TryWait());
    }
    // A size with a zero dimension stores nothing and wakes nothing.
    view.OnSize(0, 40);
    view.OnSize(30, 0);
    EXPECT_EQ(view.GetSettings().width, 0);
    EXPECT_FALSE(view.m_hWakeEvent.TryWait());
    view.OnSize(30, 20);
    EXPECT_EQ(view.GetSettings().width, 30);
    EXPECT_EQ(view.GetSettings().height, 20);
    EXPECT_TRUE(view.m_hWakeEvent.TryWait());
}

// A document with a new scene, a running view of 4 x 2 pixels on the recording kit.
class WorldViewThreadTest : public testing::Test {
protected:
    void SetUp() override
    {
        m_app = std::make_unique<CWinApp>();
        m_app->SetRegistryKey(QStringLiteral("Morvane"));
        CKvaDoc::s_strGround.clear();
        // A view writes its background back when it goes: each test starts from the default.
        CWorldView::s_crBackground = 0xFFFF80;
        m_doc = std::make_unique<CKvaDoc>();
        ASSERT_TRUE(m_doc->NewDocument());
        m_kit = MakeRecordingRenderKit(m_recorder);
        m_view = new CTestWorldView;
        m_doc->AddView(m_view);
        m_view->resize(4, 2);
        ASSERT_EQ(m_view->OnCreate(nullptr), 0);
        m_view->SetRenderKit(m_kit);
        m_view->show();
        ASSERT_TRUE(WaitFor([&] { return m_view->GetDeliveryCount() > 0; }));
        Settle();
    }
    void TearDown() override
    {
        if (m_view != nullptr) {
            m_view->OnDestroy();
            delete m_view;
        }
        m_doc.reset();
        for (CRenderKit* kit : {m_kit, m_otherKit})
            if (kit != nullptr) {
                kit->Release();
                kit->Release();
            }
        m_app.reset();
    }
    // Waits until the thread has nothing left to do (no delivery for a while).
    void Settle()
    {
        int last = -1;
        while (last != m_view->GetDeliveryCount()) {
            last = m_view->GetDeliveryCount();
            QTest::qWait(60);
        }
    }
    void Request(uint32_t bits)
    {
        {
            std::lock_guard lock(m_view->GetLock());
            m_view->m_nRedraw |= bits;
        }
        m_view->Wake();
    }

    CPrivateProfile m_profile;
    CScopedModelGlobals m_globals;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CKvaDoc> m_doc;
    CRecordingKit m_recorder;
    CRecordingKit m_otherRecorder;
    CRenderKit* m_kit = nullptr;
    CRenderKit* m_otherKit = nullptr;
    CTestWorldView* m_view = nullptr;
};

TEST_F(WorldViewThreadTest, PaintsRenderNothingAndAHintFromAnotherViewRendersOneFrame)
{
    const int renders = m_view->GetRenderCount();
    for (int i = 0; i < 5; ++i)
        m_view->repaint();
    Settle();
    EXPECT_EQ(m_view->GetRenderCount(), renders);

    // Hint 10 from another view: the active camera moved, the view takes it and renders once.
    CCameraNode* camera = m_doc->GetActiveCamera();
    ASSERT_NE(camera, nullptr);
    CFrame moved = camera->GetFrame();
    moved.O.x += 1.0;
    camera->SetFrame(moved);
    m_recorder.Clear();
    CameraHintRecord record;
    record.nCode = kCameraMovedByNavigation;
    CTestWorldView other;
    m_view->OnUpdate(&other, kHintCamera, &record);
    ASSERT_TRUE(WaitFor([&] { return m_view->GetRenderCount() == renders + 1; }));
    Settle();
    EXPECT_EQ(m_view->GetRenderCount(), renders + 1);
    // Only what changed reaches the renderer: the camera, not size, field of view or background.
    EXPECT_EQ(Count(m_recorder, "1.2("), 0);
    EXPECT_EQ(Count(m_recorder, "1.3("), 0);
    EXPECT_EQ(Count(m_recorder, "1.6("), 0);
    EXPECT_EQ(Count(m_recorder, "1.7("), 1);
    m_recorder.Clear();
    const int beforeBackground = m_view->GetRenderCount();
    m_view->SetBackgroundColor(m_view->GetBackgroundColor() ^ 0xFFFFFF);
    ASSERT_TRUE(WaitFor([&] { return m_view->GetRenderCount() > beforeBackground; }));
    Settle();
    EXPECT_EQ(Count(m_recorder, "1.6("), 1);
    EXPECT_EQ(Count(m_recorder, "1.2("), 0);
}

TEST_F(WorldViewThreadTest, AKitSwitchRebuildsOnTheNewKitAndAHiddenViewCollectsRequests)
{
    m_otherKit = MakeRecordingRenderKit(m_otherRecorder);
    m_recorder.Clear();
    const int before = m_view->GetRenderCount();
    m_view->SetRenderKit(m_otherKit);
    // The logs are read only while the thread is idle.
    ASSERT_TRUE(WaitFor([&] { return m_view->GetRenderCount() > before; }));
    Settle();
    // The old context went; the new one got its full set-up once.
    EXPECT_EQ(Count(m_recorder, "1.0()"), 1);
    EXPECT_EQ(Count(m_recorder, "1.7("), 0);
    EXPECT_EQ(Count(m_otherRecorder, "1.2("), 1);
    EXPECT_EQ(Count(m_otherRecorder, "1.6("), 1);

    // Hidden: requests stay; shown again, one frame is rendered and shown.
    m_view->hide();
    const int renders = m_view->GetRenderCount();
    const int deliveries = m_view->GetDeliveryCount();
    for (int i = 0; i < 3; ++i) {
        Request(0x02);
        QTest::qWait(20);
    }
    Settle();
    EXPECT_EQ(m_view->GetDeliveryCount(), deliveries);
    m_view->show();
    ASSERT_TRUE(WaitFor([&] { return m_view->GetDeliveryCount() > deliveries; }));
    Settle();
    EXPECT_EQ(m_view->GetDeliveryCount(), deliveries + 1);
    EXPECT_LE(m_view->GetRenderCount(), renders + 4);
}

TEST_F(WorldViewThreadTest, TheRenderCopyHoldsOneReferenceOfTheShapeWithOrWithoutAContext)
{
    for (bool withContext : {true, false}) {
        SCOPED_TRACE(withContext);
        m_view->SetRenderKit(withContext ? m_kit : nullptr);
        Settle();
        auto* first = new CShapeDescription;   // count 1: the test's
        auto* second = new CShapeDescription;
        const auto setShape = [&](CShapeDescription* shape) {
            {
                std::lock_guard lock(m_view->GetLock());
                if (shape != nullptr)
                    shape->AddRef();
                if (m_view->m_settings.pShape != nullptr)
                    m_view->m_settings.pShape->Release();
                m_view->m_settings.pShape = shape;
            }
            m_view->Wake();
            QTest::qWait(50);
            Settle();
        };
        setShape(first);
        EXPECT_EQ(first->GetRefCount(), 3);  // the test, the settings, the render copy
        setShape(second);
        EXPECT_EQ(first->GetRefCount(), 1);
        EXPECT_EQ(second->GetRefCount(), 3);
        setShape(nullptr);
        EXPECT_EQ(second->GetRefCount(), 1);
        setShape(first);
        first->Release();
        second->Release();
    }
}

TEST_F(WorldViewThreadTest, AKitSwitchShowsTheBoxAndThePreviewAgainAndReplacesTheMoviesFrames)
{
    // A selected object, the Cube as the shape tool and a movie whose mesh is on the first kit.
    // The test steps the movie itself.
    for (QTimer* timer : m_view->findChildren<QTimer*>())
        timer->stop();
    CRootNode* root = m_doc->GetSceneRoot();
    auto table = std::make_unique<CPositNode>();
    table->SetFrame(kIdentityFrame);
    auto box = std::make_unique<CFacesetNode>();
    for (double z : {0.0, 1.0}) {
        auto face = std::make_unique<CFace>();
        face->m_outer.m_vertices = {{0, 0, z}, {2, 0, z}, {2, 1, z}, {0, 1, z}};
        box->GetFaces().AddTail(face.release());
    }
    AppendChildUnrecorded(*table, std::move(box));
    CPositNode* object = table.get();
    auto picture = std::make_unique<CPictureNode>();
    picture->SetFrame(kIdentityFrame);
    picture->AppendFrameHandle(GetTextureCache().Acquire("first.bmp", std::nullopt));
    picture->AppendFrameHandle(GetTextureCache().Acquire("second.bmp", std::nullopt));
    auto square = std::make_unique<CFacesetNode>();
    auto face = std::make_unique<CFace>();
    face->m_outer.m_vertices = {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    square->GetFaces().AddTail(face.release());
    CFacesetNode* movieFaces = square.get();
    AppendChildUnrecorded(*picture, std::move(square));
    {
        std::lock_guard lock(root->GetLock());
        AppendChildUnrecorded(*root, std::move(table));
        AppendChildUnrecorded(*root, std::move(picture));
    }
    CSceneRenderer::UpdateFacesetMesh(*movieFaces, *m_kit);
    m_doc->SetCurrentNode(object);
    m_view->OnUpdate(nullptr, kHintCurrentNode, nullptr);
    CShapeDescription* cube = CShapeDescription::GetCube();
    m_doc->SetToolShape(cube);
    ShapeToolHintRecord created{kShapeToolCreated, nullptr};
    m_view->OnUpdate(nullptr, kHintShapeTool, &created);
    m_view->OnUpdate(nullptr, kHintStructure, nullptr);
    Request(0x02);
    Settle();
    ASSERT_NE(m_view->m_renderer.GetSelectionBox().pMesh, nullptr);
    EXPECT_EQ(&m_view->m_renderer.GetSelectionBox().pMesh->GetKit(), m_kit);
    ASSERT_NE(m_view->m_renderer.GetShapePreview().pNode, nullptr);
    ASSERT_EQ(m_view->m_animatedPictures.size(), 1u);
    m_view->StepAnimatedPictures();
    CRenderFrames* first = m_view->m_animatedPictures.front().pFrames;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(&first->GetKit(), m_kit);

    // The switch: the view takes the second kit and the face sets get meshes on it.
    m_otherKit = MakeRecordingRenderKit(m_otherRecorder);
    const int before = m_view->GetRenderCount();
    m_view->SetRenderKit(m_otherKit);
    ASSERT_TRUE(WaitFor([&] { return m_view->GetRenderCount() > before; }));
    Settle();
    // (The recording kits' logs are written only while the render thread is idle.)
    MarkChanged(movieFaces);
    CSceneRenderer::UpdateFacesetMesh(*movieFaces, *m_otherKit);
    ClearChanged(movieFaces);
    ASSERT_NE(m_view->m_renderer.GetSelectionBox().pMesh, nullptr);
    EXPECT_EQ(&m_view->m_renderer.GetSelectionBox().pMesh->GetKit(), m_otherKit);
    ASSERT_NE(m_view->m_renderer.GetShapePreview().pNode, nullptr);
    // The next timer step replaces the frames object by one of the mesh's kit.
    m_view->StepAnimatedPictures();
    ASSERT_NE(m_view->m_animatedPictures.front().pFrames, nullptr);
    EXPECT_EQ(&m_view->m_animatedPictures.front().pFrames->GetKit(), m_otherKit);
    m_doc->SetToolShape(nullptr);
    ShapeToolHintRecord removed{kShapeToolRemoved, nullptr};
    m_view->OnUpdate(nullptr, kHintShapeTool, &removed);
    Settle();
    m_view->m_animatedPictures.clear();
}

TEST_F(WorldViewThreadTest, AnotherThreadEditsTheSceneWhileTheViewWalksIntoIt)
{
    CWorldView::s_nCollider = 1;
    m_view->window()->activateWindow();
    m_view->setFocus();
    QApplication::processEvents();
    CRootNode* root = m_doc->GetSceneRoot();
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        while (!stop) {
            auto faces = std::make_unique<CFacesetNode>();
            auto face = std::make_unique<CFace>();
            face->m_outer.m_vertices = {{-5, -5, -3}, {5, -5, -3}, {5, 5, -3}, {-5, 5, -3}};
            faces->GetFaces().AddTail(face.release());
            CFacesetNode* raw = faces.get();
            {
                std::lock_guard lock(root->GetLock());
                AppendChildUnrecorded(*root, std::move(faces));
            }
            std::this_thread::yield();
            std::unique_ptr<CSceneNode> removed;
            {
                std::lock_guard lock(root->GetLock());
                std::lock_guard inner(raw->GetLock());
                RemoveChild(root, raw, false);
                removed.reset(raw);
            }
        }
    });
    QTest::keyPress(m_view, Qt::Key_Up);
    QTest::qWait(300);
    QTest::keyRelease(m_view, Qt::Key_Up);
    stop = true;
    editor.join();
    CWorldView::s_nCollider = 0;
    Settle();
    EXPECT_GT(m_view->GetRenderCount(), 1);
}

} // namespace
} // namespace vireon::test
