/*
 * Builds one fixed scene tree for tests by direct setter calls and list appends. BuildSampleScene
 * creates each node with new, hangs it under its parent through LinkChild, and notes raw pointers
 * to the interesting parts in the returned struct. The struct owns only the root; the raw pointers
 * are good just as long as the root's tree still holds what they point to.
 */
#include "tests/support/SampleScene.h"

#include <cmath>

namespace vireon::test {

// Takes over ownership: the raw pointer goes into a unique_ptr here, so a caller must neither
// delete the child afterwards nor link it a second time.
void LinkChild(CGroupNode& group, CSceneNode* child)
{
    AppendChildUnrecorded(group, std::unique_ptr<CSceneNode>(child));
}

// The caller owns the result until it hands it to a face list. An initializer_list is contiguous,
// so begin() can serve as the vertex array.
CFace* MakeFace(std::initializer_list<CVector3> outer)
{
    auto* face = new CFace;
    face->m_outer.SetVertices(static_cast<int32_t>(outer.size()), outer.begin(), false);
    return face;
}

CHole* MakeHole(std::initializer_list<CVector3> vertices)
{
    auto* hole = new CHole;
    hole->m_contour.SetVertices(static_cast<int32_t>(vertices.size()), vertices.begin(), false);
    return hole;
}

CSampleScene BuildSampleScene()
{
    CSampleScene s;
    s.root = std::make_unique<CRootNode>();
    s.midiCalls = std::make_shared<std::vector<std::optional<std::string>>>();
    std::optional<std::string> midi = "theme.mid";
    s.root->ExchangeMidiFile(midi);
    // The callback holds its own share of the log, so it can still write there after the struct
    // has been moved or destroyed. A null file name is logged as an empty optional, which keeps it
    // apart from an empty string.
    s.root->SetMidiCallback([calls = s.midiCalls](const char* file) {
        calls->push_back(file ? std::optional<std::string>(file) : std::nullopt);
    });
    s.root->SetSummaryText("Author: test");
    s.root->SetTitleText("Sample");

    s.room = new CPositNode;
    s.room->SetFrame({{10, 0, 5}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    // Copied after SetFrame, so that both frames start out equal.
    s.room->SetSavedFrame(s.room->GetTransform());
    s.room->SetName("Room1");
    s.room->SetUrl("http://example.org/room", "The room");
    s.room->SetSound("door.wav");
    LinkChild(*s.root, s.room);

    s.roomFaces = new CFacesetNode;
    s.face0 = MakeFace({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    // The hole lies inside the 4 by 4 square and runs the same way round as the outer contour.
    s.face0->m_holes.AddTail(MakeHole({{1, 1, 0}, {2, 1, 0}, {2, 2, 0}, {1, 2, 0}}));
    CFaceAppearance& a = s.face0->m_appearance;
    a.color = {200, 100, 50};
    a.color2 = {10, 20, 30};
    a.color2On = 1;
    a.mask = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    a.maskOn = 1;
    a.extra1 = 0x01020304;
    a.extra2 = 0xCAFEF00D;
    s.brick = GetTextureCache().Acquire("brick", std::nullopt);
    // The exchange works on a copy, so s.brick keeps the handle whatever the call leaves in h.
    TextureHandle h = s.brick;
    a.ExchangeTexture(h);
    auto mapping = std::make_unique<TextureMapping>();
    mapping->points[0] = {0, 0, 0, 0, 0};
    mapping->points[1] = {4, 0, 0, 2, 0};
    mapping->points[2] = {0, 4, 0, 0, 2};
    s.face0->m_pMapping = std::move(mapping);
    s.face0->m_motion[0] = 5;
    s.face0->m_motion[1] = -3;
    s.face0->m_motion2 = 1;
    s.face1 = MakeFace({{0, 0, 0}, {0, 0, 4}, {0, 4, 4}});
    s.face1->m_appearance.color = {1, 2, 3};
    s.roomFaces->GetFaces().AddTail(s.face0);
    s.roomFaces->GetFaces().AddTail(s.face1);
    LinkChild(*s.room, s.roomFaces);

    s.object = new CPositNode;
    const double c = std::cos(0.5), sn = std::sin(0.5);
    // A turn of 0.5 radian about the y axis: with c about 0.878 and sn about 0.479 the axes stay
    // unit length and perpendicular, as X times Z gives c*sn - sn*c = 0.
    s.object->SetFrame({{1, 0, 1}, {c, 0, -sn}, {0, 1, 0}, {sn, 0, c}});
    s.object->SetSavedFrame(s.object->GetTransform());
    s.object->SetName("Object1");
    LinkChild(*s.room, s.object);
    s.objectFaces = new CFacesetNode;
    s.objectFaces->GetFaces().AddTail(MakeFace({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}));
    LinkChild(*s.object, s.objectFaces);

    s.picture = new CPictureNode;
    s.picture->SetFrame({{0, 2, -3}, {2, 0, 0}, {0, 2, 0}, {0, 0, 1}});
    s.picture->SetSavedFrame(s.picture->GetTransform());
    s.picture->SetName("Sunset");
    s.picture->AppendFrameHandle(GetTextureCache().Acquire("sunset1", std::nullopt));
    s.picture->AppendFrameHandle(GetTextureCache().Acquire("sunset2", std::nullopt));
    s.picture->SetPlayOrderField(CPictureNode::kPingPong);
    s.picture->SetPinnedField(1);
    LinkChild(*s.root, s.picture);

    s.camera = new CCameraNode;
    s.camera->SetFrame({{0, 1.6, 8}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
    s.camera->SetViewAngle(0.9);
    s.camera->SetName("Camera1");
    LinkChild(*s.root, s.camera);
    return s;
}

} // namespace vireon::test
