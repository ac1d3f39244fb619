/*
 * Builds the scenes that the reading and writing tests use, and the small files those scenes refer
 * to. The helpers each make one kind of part, and the two builders join them into a full scene
 * with many special cases and a small one with a stored text. Both builders write their files
 * first and then attach them by path. Textures come from the shared cache, so the tests create
 * CScopedModelGlobals before calling a builder. Nodes are created with new and belong to the tree
 * once linked.
 */
#include "tests/libs/sceneio/SceneFixture.h"

#include <cmath>
#include <fstream>
#include <sstream>

#include "model/FacesetNode.h"
#include "tests/support/SampleScene.h"

namespace fs = std::filesystem;

namespace vireon::test {

// Creates the folders on the way, so names such as tex/wood.bmp work in an empty folder. The
// stream closes on return, so a reader may open the file at once.
void WriteFileBytes(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Gives an empty string when the file cannot be opened, so two missing files compare as equal.
std::string ReadFileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {

CFrame Translation(double x, double y, double z) { return {{x, y, z}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }

// Turns about the y axis and scales y by half as much as x and z: a scale of 2.0 gives axes of
// length 2, 1 and 2. The uneven scale catches code that assumes one factor for all axes.
CFrame RotatedScaled(double angle, double scale, const CVector3& origin)
{
    const double c = std::cos(angle), s = std::sin(angle);
    return {origin, CVector3{c, 0, -s} * scale, CVector3{0, 1, 0} * (scale * 0.5), CVector3{s, 0, c} * scale};
}

// A null name leaves the node unnamed. The parent owns the node, and the pointer returned is only
// for filling it further.
CPositNode* AddPosit(CGroupNode& parent, const char* name, const CFrame& frame)
{
    auto* posit = new CPositNode;
    posit->SetFrame(frame);
    posit->SetSavedFrame(frame);
    if (name)
        posit->SetName(name);
    LinkChild(parent, posit);
    return posit;
}

// Acquire gives h a reference, and the exchange leaves the face's former handle in h. The release
// therefore drops the old texture and not the new one.
void SetTexture(CFace* face, const fs::path& file)
{
    TextureHandle h = GetTextureCache().Acquire(file.string(), std::nullopt);
    face->m_appearance.ExchangeTexture(h);
    ReleaseTexture(h);
}

// Three points fix the mapping, each with a position on the face followed by its texture
// coordinates.
void SetMapping(CFace* face, const TextureMapPoint& a, const TextureMapPoint& b, const TextureMapPoint& c)
{
    auto mapping = std::make_unique<TextureMapping>();
    mapping->points[0] = a;
    mapping->points[1] = b;
    mapping->points[2] = c;
    face->m_pMapping = std::move(mapping);
}

CPictureNode* AddPicture(CGroupNode& parent, const char* name, const std::vector<fs::path>& frames)
{
    auto* picture = new CPictureNode;
    picture->SetFrame(Translation(0, 1, -3));
    picture->SetSavedFrame(picture->GetTransform());
    picture->SetName(name);
    for (const fs::path& f : frames)
        picture->AppendFrameHandle(GetTextureCache().Acquire(f.string(), std::nullopt));
    auto* faces = new CFacesetNode;
    CFace* face = MakeFace({{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}});
    face->m_appearance.color = {255, 255, 255};
    SetMapping(face, {0, 0, 1, 0, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, 1});
    faces->GetFaces().AddTail(face);
    LinkChild(*picture, faces);
    LinkChild(parent, picture);
    return picture;
}

void MakeFiles(const fs::path& folder, std::initializer_list<const char*> names)
{
    // Not real images or sounds. Each holds its own name, so files mixed up on the way differ in
    // content.
    for (const char* n : names)
        WriteFileBytes(folder / n, std::string("content of ") + n);
}

} // namespace

std::unique_ptr<CRootNode> MakeReadingRoot()
{
    auto root = std::make_unique<CRootNode>();
    auto* free = new CCameraNode;
    free->SetFree(true);
    // Linked first, because tests find the free camera at the head of the list.
    LinkChild(*root, free);
    return root;
}

std::unique_ptr<CPositNode> MakeIdentityPosit()
{
    auto posit = std::make_unique<CPositNode>();
    posit->SetFrame(kIdentityFrame);
    posit->SetSavedFrame(kIdentityFrame);
    return posit;
}

// Tests depend on the order here: the room must stay the first child of the root. Each part adds
// something that a writer or reader could lose, so a removed part means lost coverage with no
// failing test.
std::unique_ptr<CRootNode> BuildFixtureScene(const fs::path& folder)
{
    MakeFiles(folder, {"tex/wood.bmp", "tex/brick.jpg", "pic/sunset.gif", "pic/m1.bmp", "pic/m2.bmp", "pic/m3.bmp",
                       "snd/ding.wav", "music/theme.mid"});
    auto root = std::make_unique<CRootNode>();
    // Quotes and a backslash need escaping in VRML strings, and the other bytes are UTF-8
    // characters of two and three bytes.
    root->SetTitleText("A \"quoted\" \\ title \xC3\x86r\xC3\xB8 \xE2\x80\x93 ok");
    root->SetSummaryText("Title: Fixture\r\nAuthor: Tester\r\nComments: line one\r\nline two\r\n");
    std::optional<std::string> midi = (folder / "music/theme.mid").string();
    root->ExchangeMidiFile(midi);

    CPositNode* room = AddPosit(*root, "Room 1", Translation(10, 0, 5));
    room->SetUrl("http://example.org/a b?x=\"1\"", "The \"room\" link");
    room->SetSound((folder / "snd/ding.wav").string());

    auto* faces = new CFacesetNode;
    const fs::path wood = folder / "tex/wood.bmp", brick = folder / "tex/brick.jpg";
    // A textured quad with everything VRML cannot say.
    CFace* a = MakeFace({{0, 0, 0}, {4, 0, 0}, {4, 3, 0}, {0, 3, 0}});
    a->m_appearance.color = {200, 100, 50};
    a->m_appearance.color2 = {10, 20, 30};
    a->m_appearance.color2On = 1;
    a->m_appearance.mask = {0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
    a->m_appearance.maskOn = 1;
    a->m_appearance.extra1 = 0x01020304;
    a->m_appearance.extra2 = 0xCAFEF00D;
    a->m_motion[0] = 5;
    a->m_motion[1] = -3;
    a->m_motion2 = 1;
    SetTexture(a, wood);
    // The three points lie outside the quad, so its corners get values in between: u grows by 2
    // over 8 units of x, which makes it 0.25 + 2 * 5 / 8 = 1.5 at x = 4. Values above 1 must come
    // through unclipped.
    SetMapping(a, {-1, -1, 0, 0.25f, 0.5f}, {7, -1, 0, 2.25f, 0.5f}, {-1, 5, 0, 0.25f, 1.75f});
    // One hole, textured with the same texture.
    CFace* b = MakeFace({{0, 0, 1}, {6, 0, 1}, {6, 6, 1}, {0, 6, 1}});
    b->m_holes.AddTail(MakeHole({{2, 2, 1}, {4, 2, 1}, {4, 4, 1}, {2, 4, 1}}));
    b->m_appearance.color = {0, 128, 255};
    SetTexture(b, wood);
    SetMapping(b, {0.5, 0.5, 1, 0, 0}, {3, 0.5, 1, 1, 0}, {0.5, 3, 1, 0, 1});
    // Two holes, the second texture.
    CFace* c = MakeFace({{0, 0, 2}, {10, 0, 2}, {10, 4, 2}, {0, 4, 2}});
    c->m_holes.AddTail(MakeHole({{1, 1, 2}, {3, 1, 2}, {3, 3, 2}, {1, 3, 2}}));
    c->m_holes.AddTail(MakeHole({{6, 1, 2}, {8, 1, 2}, {8, 3, 2}, {6, 3, 2}}));
    c->m_appearance.color = {9, 8, 7};
    SetTexture(c, brick);
    SetMapping(c, {0, 0, 2, 0, 0}, {5, 0, 2, 0.5f, 0}, {0, 5, 2, 0, 0.5f});
    // Textured without a mapping.
    CFace* d = MakeFace({{0, 0, 3}, {1, 0, 3}, {0, 1, 3}});
    d->m_appearance.color = {1, 2, 3};
    SetTexture(d, brick);
    // Non-convex, plain colour.
    CFace* e = MakeFace({{0, 0, 4}, {2, 0, 4}, {2, 1, 4}, {1, 1, 4}, {1, 2, 4}, {0, 2, 4}});
    e->m_appearance.color = {255, 0, 127};
    // Brick again, after the others: face order across the shapes.
    CFace* f = MakeFace({{0, 0, 5}, {1, 0, 5}, {1, 1, 5}});
    f->m_appearance.color = {33, 66, 99};
    SetTexture(f, brick);
    SetMapping(f, {0, 0, 5, 0, 0}, {1, 0, 5, 1, 0}, {1, 1, 5, 1, 1});
    // Degenerate: VRML cannot show it.
    CFace* g = MakeFace({{0, 0, 6}, {1, 0, 6}, {2, 0, 6}});
    // The points lie on one line, so the face has no area.
    g->m_appearance.color = {4, 5, 6};
    // Faces of one texture are not all neighbours: brick comes at c and d, then again at f after
    // the plain e. A writer that groups faces by texture has to bring this order back.
    for (CFace* face : {a, b, c, d, e, f, g})
        faces->GetFaces().AddTail(face);
    LinkChild(*room, faces);

    // "3D" starts with a digit and "a.b" has a dot, neither of which a VRML node name allows, so
    // the real names must be kept in another way.
    CPositNode* three = AddPosit(*room, "3D", RotatedScaled(0.7, 2.0, {1, 2, 3}));
    CPositNode* ab = AddPosit(*three, "a.b", RotatedScaled(-0.3, 1.0, {0, 1, 0}));
    CPositNode* deep = AddPosit(*ab, "Deep", Translation(0.5, 0.25, 0.125));
    auto* deepFaces = new CFacesetNode;
    CFace* q = MakeFace({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}});
    q->m_appearance.color = {17, 34, 51};
    deepFaces->GetFaces().AddTail(q);
    LinkChild(*deep, deepFaces);
    auto* camera = new CCameraNode;
    camera->SetName("View \"inside\"");
    camera->SetViewAngle(1.2);
    // The camera is turned about the y axis by 0.4 and its axes keep length 1.
    const double cs = std::cos(0.4), sn = std::sin(0.4);
    camera->SetFrame({{0.5, 1.5, 4}, {cs, 0, -sn}, {0, 1, 0}, {sn, 0, cs}});
    LinkChild(*three, camera);

    // This room and the camera after it share a name, and both must keep it.
    AddPosit(*root, "Camera1", Translation(-2, 0, 0));
    auto* cam1 = new CCameraNode;
    cam1->SetName("Camera1");
    cam1->SetFrame(Translation(0, 1.6, 10));
    LinkChild(*root, cam1);

    AddPicture(*root, "Sunset", {folder / "pic/sunset.gif"});
    // Three frames, against one for Sunset, so the frame order and the play settings matter as
    // well.
    CPictureNode* movie = AddPicture(*root, "Movie", {folder / "pic/m1.bmp", folder / "pic/m2.bmp", folder / "pic/m3.bmp"});
    movie->SetPlayOrderField(CPictureNode::kPingPong);
    movie->SetPinnedField(1);

    LinkChild(*root, new CCallNode);
    auto* group = new CGroupNode;
    AddPosit(*group, "Grouped", Translation(3, 0, 3));
    LinkChild(*root, group);
    return root;
}

// The stored golden text depends on each value and on the order here, so a change means renewing
// that file. It keeps to one room with a link, a sound, a face with a hole, a textured face and a
// camera, so that the text stays short enough to read.
std::unique_ptr<CRootNode> BuildGoldenScene(const fs::path& folder)
{
    MakeFiles(folder, {"tex/wood.bmp", "snd/ding.wav"});
    auto root = std::make_unique<CRootNode>();
    root->SetTitleText("Golden");
    CPositNode* room = AddPosit(*root, "Room1", Translation(1, 0, 2));
    room->SetUrl("http://example.org/", "Example");
    room->SetSound((folder / "snd/ding.wav").string());
    auto* faces = new CFacesetNode;
    CFace* holed = MakeFace({{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}});
    holed->m_holes.AddTail(MakeHole({{1, 1, 0}, {3, 1, 0}, {3, 3, 0}, {1, 3, 0}}));
    holed->m_appearance.color = {255, 0, 0};
    CFace* textured = MakeFace({{0, 0, 1}, {2, 0, 1}, {2, 2, 1}, {0, 2, 1}});
    textured->m_appearance.color = {255, 255, 255};
    SetTexture(textured, folder / "tex/wood.bmp");
    SetMapping(textured, {0, 0, 1, 0, 0}, {2, 0, 1, 1, 0}, {2, 2, 1, 1, 1});
    faces->GetFaces().AddTail(holed);
    faces->GetFaces().AddTail(textured);
    LinkChild(*room, faces);
    auto* camera = new CCameraNode;
    camera->SetName("Camera1");
    camera->SetFrame(Translation(2, 1.5, 8));
    LinkChild(*room, camera);
    return root;
}

} // namespace vireon::test
