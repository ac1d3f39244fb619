// A room with objects, face sets, a picture and a camera built, edited, undone and redone on a
// live root through the tree operations, one named group per edit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/FaceActions.h"
#include "model/SceneTree.h"
#include "tests/support/SceneBuilders.h"
#include "tests/support/SceneDump.h"
#include "tests/support/ScopedModelGlobals.h"

using namespace vireon::test;

namespace {

class SceneTreeEndToEnd : public ::testing::Test {
protected:
    // Runs one edit in its own named group and records the scene's state after it.
    template <class Edit>
    void Step(Edit edit)
    {
        m_globals.Undo().BeginGroup(m_nextGroupId++);
        edit();
        m_globals.Undo().EndGroup();
        m_states.push_back(TakeSnapshot(*m_root));
    }

    // Builds the scene of the test, one group per edit, leaving every state in m_states.
    void BuildForward();

    CScopedModelGlobals m_globals;
    std::vector<std::string> m_midiCalls;  // outlives the root, whose destruction calls back
    std::unique_ptr<CRootNode> m_root = MakeLiveRoot();
    std::vector<CSceneSnapshot> m_states;
    uint32_t m_nextGroupId = 61000;

    CPositNode* m_room = nullptr;
    CPositNode* m_room2 = nullptr;
    CPositNode* m_object = nullptr;
    CFacesetNode* m_holed = nullptr;
    CFacesetNode* m_box = nullptr;
    CPictureNode* m_picture = nullptr;
    CCameraNode* m_camera = nullptr;
    CWatchedNodePtr<CPictureNode> m_watchPicture;
    CWatchedNodePtr<CCameraNode> m_watchCamera;
    size_t m_pictureStep = 0;  // the state index right after the picture was added
};

void SceneTreeEndToEnd::BuildForward()
{
    m_root->SetMidiCallback([this](const char* file) { m_midiCalls.push_back(file ? file : "<null>"); });
    m_states.push_back(TakeSnapshot(*m_root));

    Step([&] { m_room = AddChild(m_root.get(), MakePosit()); });
    ASSERT_EQ(m_room->GetName(), "Room1");
    Step([&] { m_room2 = AddChild(m_root.get(), MakePosit(MakeFrame({10, 0, 0}, kUnitY, 0.5, kUnitScale))); });
    ASSERT_EQ(m_room2->GetName(), "Room2");
    Step([&] { m_object = AddChild(m_room, MakePosit(MakeFrame({1, 0, 2}, kUnitY, 0.25, {2, 2, 2}))); });
    ASSERT_EQ(m_object->GetName(), "Object1");

    Step([&] { m_holed = AddChild(m_object, std::make_unique<CFacesetNode>()); });
    Step([&] {
        auto face = BuildFace({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, {{{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}});
        TextureHandle brick = m_globals.Cache().Acquire("brick.bmp", std::nullopt);
        face->m_appearance.ExchangeTexture(brick);  // the face takes the reference
        CFace* added = m_holed->AddFace(std::move(face));
        EXPECT_EQ(added->m_live, 1);
        EXPECT_EQ(added->m_holes.GetCount(), 1);
        EXPECT_EQ(added->m_holes.GetHead()->m_contour.m_live, 1);
    });
    Step([&] { m_box = AddChild(m_object, MakeBoxFaceset({0, 0, 0}, {1, 1, 1})); });

    Step([&] {
        auto picture = MakePicture(MakeFrame({0, 1, 0}, kUnitX, 0.1, {2, 1.5, 1}));
        picture->AddFrame("sunset1.bmp", std::nullopt);
        picture->AddFrame("sunset2.bmp", "gallery/pictures");
        m_picture = AddChild(m_room2, std::move(picture));
        CFace* face = CreatePictureGeometry(m_picture);
        SetFaceColor(*face, {200, 100, 50});
    });
    ASSERT_EQ(m_picture->GetName(), "Picture1");
    ASSERT_EQ(m_picture->GetFrameCount(), 2);
    m_watchPicture = m_picture;
    m_pictureStep = m_states.size() - 1;

    Step([&] { m_camera = AddChild(m_room2, MakeCamera(nullptr, MakeFrame({0, 2, 5}, kUnitY, 1.0, kUnitScale))); });
    ASSERT_EQ(m_camera->GetName(), "Camera1");
    m_watchCamera = m_camera;

    Step([&] {
        m_object->SetName("Table");
        m_object->SetUrl("http://example.org/table", "A table");
        m_object->SetSound("creak.wav");
    });

    const CFrame before = m_object->GetTransform();
    Step([&] {
        CFrame f = before;
        f.O += {0.5, 0, 0};
        m_object->SetTransformLive(f);
        f.O += {0.5, 0, 0.25};
        m_object->SetTransformLive(f);
        m_object->CommitTransform();
    });
    ASSERT_EQ(m_object->GetEditPending(), 0);
    ASSERT_EQ(m_object->GetTransform().O, before.O + CVector3(1, 0, 0.25));

    Step([&] {
        m_picture->SetPlayOrder(CPictureNode::kPingPong);
        m_picture->SetPinned(1);
    });

    // The object is Room1's only (so last) child and the box its last face set, so undoing the
    // move and the merge, which re-append, restores the order exactly.
    Step([&] { MoveNode(m_room2, m_object); });
    ASSERT_EQ(m_object->GetParent(), m_room2);
    Step([&] { MergeIntoGroup(m_holed, m_box); });
    ASSERT_EQ(m_holed->GetFaces().GetCount(), 7);
    ASSERT_EQ(m_object->GetChildren().GetCount(), 1);

    Step([&] { m_root->SetMidi("music.mid"); });
    ASSERT_EQ(m_midiCalls, std::vector<std::string>{"music.mid"});

    Step([&] { RemoveChild(m_room2, m_camera, true); });
    EXPECT_EQ(m_watchCamera.Get(), nullptr);
}

TEST_F(SceneTreeEndToEnd, UndoAndRedoEveryGroupRestoreEveryState)
{
    BuildForward();
    CUndoManager& undo = m_globals.Undo();
    const size_t last = m_states.size() - 1;
    ASSERT_EQ(undo.GetUndoCount(), static_cast<int32_t>(last));
    for (size_t i = 1; i <= last; ++i)
        ASSERT_NE(m_states[i], m_states[i - 1]) << "group " << i << " left no visible change";

    for (size_t i = last; i > 0; --i) {
        undo.Undo();
        EXPECT_EQ(TakeSnapshot(*m_root), m_states[i - 1]) << "after undoing group " << i;
        // The picture stays in the tree until its own AddChild is undone.
        EXPECT_EQ(m_watchPicture.Get() != nullptr, i - 1 >= m_pictureStep) << "after undoing group " << i;
    }
    EXPECT_EQ(m_root->GetChildren().GetCount(), 1);
    EXPECT_EQ(m_midiCalls, (std::vector<std::string>{"music.mid", "<null>"}));
    // Every reference left is held by the undone actions' nodes and faces.
    EXPECT_GT(m_globals.Cache().GetTotalCount(), 0);

    for (size_t i = 1; i <= last; ++i) {
        undo.Redo();
        EXPECT_EQ(TakeSnapshot(*m_root), m_states[i]) << "after redoing group " << i;
    }
    EXPECT_EQ(m_midiCalls, (std::vector<std::string>{"music.mid", "<null>", "music.mid"}));
    EXPECT_EQ(m_picture->GetName(), "Picture1");
    EXPECT_EQ(m_object->GetName(), "Table");
    EXPECT_EQ(m_object->GetParent(), m_room2);
}

TEST_F(SceneTreeEndToEnd, ANewActionAfterUndoingEverythingDropsTheUndoneNodes)
{
    BuildForward();
    CUndoManager& undo = m_globals.Undo();
    while (undo.GetUndoCount() > 0)
        undo.Undo();
    ASSERT_EQ(TakeSnapshot(*m_root), m_states.front());
    ASSERT_GT(undo.GetRedoCount(), 0);

    // Dropping the redo entries deletes the nodes and faces they hold (LeakSanitizer), and
    // with them every texture reference.
    undo.BeginGroup(m_nextGroupId);
    m_root->SetMidi("other.mid");
    undo.EndGroup();
    EXPECT_EQ(undo.GetRedoCount(), 0);
    EXPECT_EQ(undo.GetUndoCount(), 1);
    EXPECT_EQ(m_globals.Cache().GetTotalCount(), 0);
    EXPECT_EQ(m_watchPicture.Get(), nullptr);
    EXPECT_EQ(m_midiCalls.back(), "other.mid");
}

} // namespace
