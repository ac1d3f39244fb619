// The starter scenes, shapes, objects and ground scenes, built through the model's own
// operations (nodes, faces, the shape makers, shape application to cut openings) and written
// with the scene library and the shape text writer. Textures are named by URLs relative to each
// file's own folder; the generator's own naming cache answers every name as given, so no path
// of the machine that ran it reaches a file.

#include "tools/datagen/DataGen3D.h"

#include "libs/sceneio/SceneIo.h"
#include "model/CameraNode.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"
#include "model/ShapeApply.h"
#include "model/ShapeDescription.h"
#include "model/TextureCache.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Builds small solids and scenes in memory and writes them out as shape files, scenes, objects and
// grounds. Outlines become prisms or pyramids, boxes applied to nodes become rooms and furniture,
// and finished nodes are hung under a root and passed to WriteNode. The naming cache must be
// installed before a texture is acquired, since texture handles here are just pointers to names.
// Shapes are written before scenes because the house takes the door shape over to cut its doorway.
// Texture prefixes have to match the depth of the folder the file goes to.
constexpr double kPi = 3.14159265358979323846;

// Every name stands for itself; entries live for the whole run.
class CNamingCache final : public CTextureCache {
public:
    TextureHandle Acquire(std::string_view name, std::optional<std::string_view>) override
    {
        std::lock_guard lock(m_lock);
        // A handle is the address of the stored string. The string sits in its own allocation that
        // is never replaced or erased, so handles stay valid while the cache lives, and the same
        // name always gives the same handle.
        auto& entry = m_entries[std::string(name)];
        if (!entry)
            entry = std::make_unique<std::string>(name);
        return reinterpret_cast<TextureHandle>(entry.get());
    }
    // Handles need no counting because entries are not freed one by one.
    TextureHandle AddRef(TextureHandle handle) override { return handle; }
    void Release(TextureHandle) override {}
    // The handle must have come from Acquire of this cache; it is turned straight back into a
    // string pointer, with no check for null.
    std::string GetName(TextureHandle handle) override { return *reinterpret_cast<std::string*>(handle); }

private:
    std::mutex m_lock;
    std::map<std::string, std::unique_ptr<std::string>> m_entries;
};

void InstallNamingCache()
{
    // Static, because the pointer handed over is used long after this function returns. Repeated
    // calls install the same cache.
    static CNamingCache cache;
    SetTextureCache(&cache);
}

using ShapePtr = std::unique_ptr<CShapeDescription, CShapeDescriptionDeleter>;

ShapePtr NewShape()
{
    return ShapePtr(new CShapeDescription());
}

std::vector<CPoint2D> Polygon(int sides, double radius, double phase = 0)
{
    std::vector<CPoint2D> points;
    for (int i = 0; i < sides; ++i) {
        // The centre lies at (radius, radius), so the outline starts near zero on both axes. Four
        // sides with radius 1 give (2, 1), (1, 0), (0, 1) and (1, 2).
        const double a = phase - 2 * kPi * i / sides;  // clockwise, as the makers take outlines
        points.push_back({radius + radius * std::cos(a), radius + radius * std::sin(a)});
    }
    return points;
}

std::vector<CPoint2D> Rectangle(double w, double d)
{
    // The corners run clockwise like those of Polygon: up the left side, across, and down the
    // right.
    return {{0, 0}, {0, d}, {w, d}, {w, 0}};
}

ShapePtr Prism(const std::vector<CPoint2D>& outline, double height, const char* name)
{
    // A null result means that the maker refused the outline. Callers must test for it before
    // using the shape.
    ShapePtr shape = NewShape();
    if (!shape->BuildSolidPrism(outline.data(), static_cast<int>(outline.size()), height))
        return nullptr;
    shape->m_name = name;
    return shape;
}

ShapePtr Pyramid(const std::vector<CPoint2D>& outline, double height, const char* name)
{
    ShapePtr shape = NewShape();
    if (!shape->BuildSolidPyramid(outline.data(), static_cast<int>(outline.size()), height))
        return nullptr;
    shape->m_name = name;
    return shape;
}

// Stands a prism built on the floor up into a wall's plane: a quarter turn about x (a proper
// rotation, so the faces keep facing outwards), depth and height exchanged.
void StandUp(CShapeDescription& shape)
{
    for (CShapePart& part : shape.m_parts)
        for (CVector3& v : part.m_vertices)
            v = {v.x, 1.0 - v.z, v.y};
    shape.m_defaultScale = {shape.m_defaultScale.x, shape.m_defaultScale.z, shape.m_defaultScale.y};
}

// A shape of several boxes: each box (min, size) in the shape's own units.
ShapePtr Boxes(const std::vector<std::pair<CVector3, CVector3>>& boxes, const char* name)
{
    // The common box starts at the origin, so minimums must not be negative or vertices would fall
    // outside 0..1.
    CVector3 extent{0, 0, 0};
    for (const auto& [min, size] : boxes)
        extent = {std::max(extent.x, min.x + size.x), std::max(extent.y, min.y + size.y),
                  std::max(extent.z, min.z + size.z)};
    ShapePtr shape = NewShape();
    for (const auto& [min, size] : boxes) {
        ShapePtr box = Prism(Rectangle(size.x, size.z), size.y, name);
        if (!box)
            return nullptr;
        for (CShapePart& part : box->m_parts) {
            // Unit vertices are scaled to their box, moved into place and divided by the whole
            // extent. For the stairs the extent is (1, 1, 1.5), so the first step's depth of 0.3
            // becomes 0.2.
            for (CVector3& v : part.m_vertices)
                v = {(min.x + v.x * size.x) / extent.x, (min.y + v.y * size.y) / extent.y,
                     (min.z + v.z * size.z) / extent.z};
            // The parts are moved out of the temporary box, which is dropped at the end of the
            // loop.
            shape->m_parts.push_back(std::move(part));
        }
    }
    shape->m_defaultScale = extent;
    shape->m_name = name;
    return shape;
}

struct NamedShape {
    const char* path;
    ShapePtr shape;
};

std::vector<NamedShape> StarterShapes()
{
    // An entry may hold a null shape if its maker failed. It stays in the list, so the path is
    // still named and the writer can count the failure.
    std::vector<NamedShape> shapes;
    shapes.push_back({"Shapes/Basic/Box.ctd", Prism(Rectangle(4, 4), 4, "Box")});
    shapes.push_back({"Shapes/Basic/Cylinder.ctd", Prism(Polygon(24, 2), 4, "Cylinder")});
    shapes.push_back({"Shapes/Basic/Cone.ctd", Pyramid(Polygon(24, 2), 4, "Cone")});
    shapes.push_back({"Shapes/Basic/Pyramid.ctd", Pyramid(Rectangle(4, 4), 3, "Pyramid")});
    shapes.push_back({"Shapes/Basic/Wedge.ctd", Prism({{0, 0}, {0, 4}, {4, 0}}, 4, "Wedge")});
    shapes.push_back({"Shapes/Openings/Door.ctd", Prism(Rectangle(0.9, 0.6), 2.1, "Door")});
    shapes.push_back({"Shapes/Openings/Window.ctd", Prism(Rectangle(1.2, 0.6), 1.0, "Window")});
    {
        // Upright: a rectangle with a half circle on top, convex.
        std::vector<CPoint2D> outline{{0, 0}};
        // Thirteen points go from (0, 1.5) over the top at (0.5, 2) to (1, 1.5). With the two
        // floor corners they form a clockwise outline of 15 points.
        for (int i = 0; i <= 12; ++i) {
            const double a = kPi * i / 12;
            outline.push_back({0.5 - 0.5 * std::cos(a), 1.5 + 0.5 * std::sin(a)});
        }
        outline.push_back({1, 0});
        // The outline is drawn in the x-y plane of the wall: build it on the floor, then stand it.
        ShapePtr arch = Prism(outline, 0.6, "Arch");
        if (arch)
            StandUp(*arch);
        shapes.push_back({"Shapes/Openings/Arch.ctd", std::move(arch)});
    }
    shapes.push_back({"Shapes/Architecture/Column.ctd", Prism(Polygon(12, 0.25), 3, "Column")});
    {
        std::vector<std::pair<CVector3, CVector3>> steps;
        // A step starts where the one before it ends, both in height and in depth, so the last
        // reaches 1.0 up and 1.5 back.
        for (int i = 0; i < 5; ++i)
            steps.push_back({{0, 0.2 * i, 0.3 * i}, {1.0, 0.2, 0.3}});
        shapes.push_back({"Shapes/Architecture/Stairs.ctd", Boxes(steps, "Stairs")});
    }
    shapes.push_back({"Shapes/Architecture/Beam.ctd", Prism(Rectangle(4, 0.3), 0.4, "Beam")});
    return shapes;
}

// ---- Scenes ---------------------------------------------------------------------------------

ShapeApplyOptions Textured(const std::string& texture)
{
    ShapeApplyOptions options;
    options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kTexture;
    options.textureName = texture;
    options.light = {0, -1, 0.5};
    options.low = 96;
    options.high = 224;
    return options;
}

CFrame At(double x, double y, double z)
{
    CFrame frame = kIdentityFrame;
    frame.O = {x, y, z};
    return frame;
}

// A box from min to min + size into the node, wearing the texture.
bool AddBox(CSceneNode* node, const CVector3& min, const CVector3& size, const std::string& texture)
{
    // One cube serves all boxes; it is fetched on the first call and scaled to size on each use.
    static CShapeDescription* box = CShapeDescription::GetCube();
    // The node's lock is held while its faces change, here and in CutShape.
    std::lock_guard lock(node->GetLock());
    // The last argument tells the two uses of ApplyToNode apart: 0 adds the solid, and 1 in
    // CutShape takes it away. A result of 1 counts as success.
    return box->ApplyToNode(node, size, At(min.x, min.y, min.z), Textured(texture), 0) == 1;
}

// Cuts the shape, scaled to size, out of the node's solids at min.
bool CutShape(CSceneNode* node, CShapeDescription& shape, const CVector3& min, const CVector3& size)
{
    std::lock_guard lock(node->GetLock());
    return shape.ApplyToNode(node, size, At(min.x, min.y, min.z), Textured(std::string()), 1) == 1;
}

// A camera at eye looking at target, the y axis up.
std::unique_ptr<CCameraNode> Camera(const CVector3& eye, const CVector3& target, const char* name)
{
    auto camera = std::make_unique<CCameraNode>();
    // The camera looks along its negative z axis, so z points from the target back to the eye. The
    // eye must not be straight above or below the target, or the cross product with the y axis is
    // zero and x has no direction.
    const CVector3 z = Normalize(eye - target);
    const CVector3 x = Normalize(Cross(kUnitY, z));
    // No normalizing is needed, as z and x are already unit vectors at right angles.
    const CVector3 y = Cross(z, x);
    camera->SetFrame(CFrame(eye, x, y, z));
    camera->SetViewAngle(0.75);
    camera->SetName(name);
    return camera;
}

std::unique_ptr<CPositNode> Posit(const char* name, const CFrame& frame)
{
    auto posit = std::make_unique<CPositNode>();
    posit->SetName(name);
    posit->SetFrame(frame);
    posit->SetSavedFrame(frame);
    return posit;
}

// One flat, upward or forward facing quad with the texture stretched over it once or tiled.
std::unique_ptr<CFacesetNode> Quad(const CVector3 corners[4], const std::string& texture, float repeatU,
                                   float repeatV)
{
    auto faceset = std::make_unique<CFacesetNode>();
    auto* face = new CFace();
    // The corners must run counter-clockwise as seen from the side that is to face the viewer, as
    // both the floors and the pictures here do.
    face->m_outer.SetVertices(4, corners, false);
    face->m_appearance.color = {200, 200, 200};
    // The name goes in as given, relative to the file to be written, and the installed cache
    // returns it unchanged when the scene is saved.
    TextureHandle handle = GetTextureCache().Acquire(texture, std::nullopt);
    face->m_appearance.ExchangeTexture(handle);
    // Three points fix the mapping: u grows from corner 0 to corner 1 and v from corner 0 to
    // corner 3. Corner 2 follows from these, which is why it is skipped.
    face->m_pMapping.reset(new TextureMapping{{{corners[0].x, corners[0].y, corners[0].z, 0, 0},
                                               {corners[1].x, corners[1].y, corners[1].z, repeatU, 0},
                                               {corners[3].x, corners[3].y, corners[3].z, 0, repeatV}}});
    faceset->GetFaces().AddTail(face);
    return faceset;
}

// A room of width w, depth d and height h at the origin: a floor slab, four walls and no roof.
bool AddRoom(CSceneNode* node, double w, double d, double h, const std::string& floor, const std::string& wall)
{
    const double t = 0.2;
    // The slab lies below zero, so its top is the walking level y = 0 that furniture stands on.
    // The side walls fit between the front and back walls, from 0.2 to 4.8 in a room 5 deep, so
    // that no two solids overlap. The first failure skips the remaining boxes.
    return AddBox(node, {0, -t, 0}, {w, t, d}, floor) && AddBox(node, {0, 0, 0}, {w, h, t}, wall)
        && AddBox(node, {0, 0, d - t}, {w, h, t}, wall) && AddBox(node, {0, 0, t}, {t, h, d - 2 * t}, wall)
        && AddBox(node, {w - t, 0, t}, {t, h, d - 2 * t}, wall);
}

bool AddTable(CSceneNode* node, const std::string& wood)
{
    bool ok = AddBox(node, {0, 0.7, 0}, {1.4, 0.05, 0.8}, wood);
    // The legs end at 0.7, where the top begins, and stand 0.05 in from its edges: 1.27 + 0.08 =
    // 1.35 of 1.4.
    for (const auto& [x, z] : {std::pair{0.05, 0.05}, {1.27, 0.05}, {0.05, 0.67}, {1.27, 0.67}})
        ok = ok && AddBox(node, {x, 0, z}, {0.08, 0.7, 0.08}, wood);
    return ok;
}

bool AddChair(CSceneNode* node, const std::string& wood)
{
    // The seat's top is at 0.47, where the back begins. The back stands at the far z edge, so the
    // chair faces towards negative z.
    bool ok = AddBox(node, {0, 0.42, 0}, {0.45, 0.05, 0.45}, wood) && AddBox(node, {0, 0.47, 0.4}, {0.45, 0.5, 0.05}, wood);
    for (const auto& [x, z] : {std::pair{0.0, 0.0}, {0.4, 0.0}, {0.0, 0.4}, {0.4, 0.4}})
        ok = ok && AddBox(node, {x, 0, z}, {0.05, 0.42, 0.05}, wood);
    return ok;
}

bool AddShelf(CSceneNode* node, const std::string& wood)
{
    bool ok = AddBox(node, {0, 0, 0}, {0.05, 1.8, 0.35}, wood) && AddBox(node, {0.95, 0, 0}, {0.05, 1.8, 0.35}, wood);
    // The boards fit between the two sides, 0.9 wide from 0.05 to 0.95. The fourth has its top at
    // 1.74, just under the sides' 1.8.
    for (int i = 0; i < 4; ++i)
        ok = ok && AddBox(node, {0.05, 0.05 + 0.55 * i, 0}, {0.9, 0.04, 0.35}, wood);
    return ok;
}

bool AddBed(CSceneNode* node, const std::string& wood, const std::string& cover)
{
    // The cover lies on the frame's top at 0.35 and ends at z = 1.95, where the headboard starts.
    return AddBox(node, {0, 0, 0}, {1.0, 0.35, 2.0}, wood) && AddBox(node, {0.05, 0.35, 0.05}, {0.9, 0.15, 1.9}, cover)
        && AddBox(node, {0, 0.35, 1.95}, {1.0, 0.5, 0.05}, wood);
}

bool AddLamp(CSceneNode* node, const std::string& metal, const std::string& shade)
{
    // Base, pole and shade are stacked, with the pole centred at 0.15 and ending at 1.44, where
    // the shade begins.
    return AddBox(node, {0, 0, 0}, {0.3, 0.04, 0.3}, metal) && AddBox(node, {0.13, 0.04, 0.13}, {0.04, 1.4, 0.04}, metal)
        && AddBox(node, {0.0, 1.44, 0.0}, {0.3, 0.25, 0.3}, shade);
}

bool AddTree(CSceneNode* node, const std::string& bark, const std::string& leaves)
{
    // The trunk and both crown boxes share the centre line at 0.5, and each begins at the height
    // where the one below ends.
    return AddBox(node, {0.4, 0, 0.4}, {0.2, 1.5, 0.2}, bark) && AddBox(node, {0, 1.5, 0}, {1.0, 0.8, 1.0}, leaves)
        && AddBox(node, {0.15, 2.3, 0.15}, {0.7, 0.5, 0.7}, leaves);
}

// A furniture piece as an object (a posit node holding its face sets), with textures named from
// the folder the file lies in.
std::unique_ptr<CPositNode> Furniture(const char* name, const CFrame& frame, bool (*build)(CSceneNode*, const std::string&),
                                      const std::string& prefix)
{
    // The pieces are built at the origin in the object's own coordinates, and the frame alone
    // places them. A failed build gives null and drops the half-made object.
    auto object = Posit(name, frame);
    if (!build(object.get(), prefix))
        return nullptr;
    return object;
}

bool TableOf(CSceneNode* node, const std::string& prefix)
{
    return AddTable(node, prefix + "Textures/Wood/Planks.bmp");
}
bool ChairOf(CSceneNode* node, const std::string& prefix)
{
    return AddChair(node, prefix + "Textures/Wood/Parquet.bmp");
}
bool ShelfOf(CSceneNode* node, const std::string& prefix)
{
    return AddShelf(node, prefix + "Textures/Wood/Planks.bmp");
}
bool BedOf(CSceneNode* node, const std::string& prefix)
{
    return AddBed(node, prefix + "Textures/Wood/Planks.bmp", prefix + "Textures/Wall/Plaster.bmp");
}
bool LampOf(CSceneNode* node, const std::string& prefix)
{
    return AddLamp(node, prefix + "Textures/Stone/Marble.bmp", prefix + "Textures/Brick/YellowBrick.bmp");
}
bool TreeOf(CSceneNode* node, const std::string& prefix)
{
    return AddTree(node, prefix + "Textures/Wood/Planks.bmp", prefix + "Textures/Ground/Grass.bmp");
}

bool WriteNode(const CSceneNode& node, const fs::path& path)
{
    std::error_code ec;
    // The folder error is ignored because the write below fails if the folder is not there.
    fs::create_directories(path.parent_path(), ec);
    return SIOWriteScene(&node, path.string().c_str(), 0) == kSceneWriteOk;
}

bool WriteRoom(const fs::path& file)
{
    const std::string up = "../";
    auto root = std::make_unique<CRootNode>();
    auto room = Posit("Room", kIdentityFrame);
    bool ok = AddRoom(room.get(), 6, 5, 3, up + "Textures/Floor/Tiles.bmp", up + "Textures/Wall/Plaster.bmp");
    auto table = Furniture("Table", At(2.3, 0, 2.1), TableOf, up);
    auto chair = Furniture("Chair", At(2.8, 0, 3.1), ChairOf, up);
    auto shelf = Furniture("Shelf", At(0.4, 0, 0.25), ShelfOf, up);
    ok = ok && table && chair && shelf;
    // Everything is checked before the first append, so no null child enters the tree and no
    // partial scene is written.
    if (!ok)
        return false;
    // Ownership passes to the parent here, so the local pointers are empty afterwards. The
    // furniture goes under the room and moves with it.
    AppendChildUnrecorded(*room, std::move(table));
    AppendChildUnrecorded(*room, std::move(chair));
    AppendChildUnrecorded(*room, std::move(shelf));
    AppendChildUnrecorded(*root, Camera({5.3, 2.4, 4.6}, {2.5, 0.6, 1.8}, "View"));
    AppendChildUnrecorded(*root, std::move(room));
    return WriteNode(*root, file);
}

bool WriteHouse(const fs::path& file, CShapeDescription& door)
{
    const std::string up = "../";
    auto root = std::make_unique<CRootNode>();
    auto house = Posit("House", kIdentityFrame);
    const std::string floor = up + "Textures/Wood/Parquet.bmp", wall = up + "Textures/Brick/RedBrick.bmp";
    bool ok = AddRoom(house.get(), 5, 4, 2.8, floor, wall);
    {
        // The second room shares the first one's wall at x = 4.8 .. 5.
        const double t = 0.2;
        // The second room gets no wall at x = 5, as the first one's wall closes that side. Its own
        // solids run from x = 5 to 9.
        ok = ok && AddBox(house.get(), {5, -t, 0}, {4, t, 4}, floor) && AddBox(house.get(), {5, 0, 0}, {4, 2.8, t}, wall)
            && AddBox(house.get(), {5, 0, 4 - t}, {4, 2.8, t}, wall) && AddBox(house.get(), {8.8, 0, t}, {t, 2.8, 4 - 2 * t}, wall);
        // The door through the shared wall.
        ok = ok && CutShape(house.get(), door, {4.7, 0, 1.6}, {0.4, 2.1, 0.9});
    }
    if (!ok)
        return false;
    AppendChildUnrecorded(*root, Camera({9.5, 5.5, 7.5}, {4.5, 0.5, 2.0}, "View"));
    AppendChildUnrecorded(*root, std::move(house));
    return WriteNode(*root, file);
}

std::unique_ptr<CPictureNode> Picture(const char* name, const CFrame& frame, const std::vector<std::string>& frames,
                                      double w, double h)
{
    auto picture = std::make_unique<CPictureNode>();
    picture->SetName(name);
    picture->SetFrame(frame);
    picture->SetSavedFrame(frame);
    // All frames are attached to the node, while the quad shows the first. The list must not be
    // empty because of front().
    for (const std::string& one : frames)
        picture->AppendFrameHandle(GetTextureCache().Acquire(one, std::nullopt));
    const CVector3 corners[4] = {{0, 0, 0}, {w, 0, 0}, {w, h, 0}, {0, h, 0}};
    AppendChildUnrecorded(*picture, Quad(corners, frames.front(), 1, 1));
    return picture;
}

bool WriteGallery(const fs::path& file)
{
    const std::string up = "../";
    auto root = std::make_unique<CRootNode>();
    auto hall = Posit("Hall", kIdentityFrame);
    if (!AddRoom(hall.get(), 10, 6, 3.5, up + "Textures/Stone/Marble.bmp", up + "Textures/Wall/Plaster.bmp"))
        return false;
    // The wall's inner face is at z = 0.2, and hanging the pictures at 0.21 keeps the two surfaces
    // from flickering through each other. Widths and heights keep the bitmaps' proportions, such
    // as 1.6 by 1.2 for 160 by 120.
    AppendChildUnrecorded(*hall, Picture("Evening", At(1.5, 1.0, 0.21), {up + "Pictures/Evening.bmp"}, 1.6, 1.2));
    AppendChildUnrecorded(*hall, Picture("Mountains", At(4.2, 0.8, 0.21), {up + "Pictures/Mountains.bmp"}, 1.2, 1.6));
    std::vector<std::string> flame;
    // The count and the names must match the flame frames that the picture generator writes.
    for (int i = 1; i <= 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "Movies/Flame%02d.bmp", i);
        flame.push_back(up + name);
    }
    AppendChildUnrecorded(*hall, Picture("Flame", At(7.0, 1.0, 0.21), flame, 1.0, 1.0));
    AppendChildUnrecorded(*root, Camera({5, 1.8, 5.6}, {5, 1.5, 0}, "View"));
    AppendChildUnrecorded(*root, std::move(hall));
    return WriteNode(*root, file);
}

bool WriteCourtyard(const fs::path& file)
{
    const std::string up = "../";
    auto root = std::make_unique<CRootNode>();
    // The corners run counter-clockwise seen from above, so the grass faces up. Eight repeats over
    // 20 units make one texture 2.5 units wide.
    const CVector3 ground[4] = {{-10, 0, 10}, {10, 0, 10}, {10, 0, -10}, {-10, 0, -10}};
    AppendChildUnrecorded(*root, Quad(ground, up + "Textures/Ground/Grass.bmp", 8, 8));
    auto yard = Posit("Courtyard", kIdentityFrame);
    // The path is 0.02 thick, which lifts its top clear of the grass quad at y = 0.
    bool ok = AddBox(yard.get(), {-1, 0, -10}, {2, 0.02, 20}, up + "Textures/Stone/Cobble.bmp");
    auto tree = Furniture("Tree", At(3, 0.0, -2), TreeOf, up);
    auto bench = Posit("Bench", At(-3, 0, 1));
    ok = ok && tree && AddBox(bench.get(), {0, 0.4, 0}, {1.6, 0.06, 0.45}, up + "Textures/Wood/Planks.bmp")
        && AddBox(bench.get(), {0.1, 0, 0.1}, {0.08, 0.4, 0.25}, up + "Textures/Stone/Marble.bmp")
        && AddBox(bench.get(), {1.42, 0, 0.1}, {0.08, 0.4, 0.25}, up + "Textures/Stone/Marble.bmp");
    if (!ok)
        return false;
    AppendChildUnrecorded(*yard, std::move(tree));
    AppendChildUnrecorded(*yard, std::move(bench));
    AppendChildUnrecorded(*root, Camera({7, 5, 9}, {0, 0.5, 0}, "View"));
    AppendChildUnrecorded(*root, std::move(yard));
    return WriteNode(*root, file);
}

bool WriteObject(const fs::path& file, const char* name, bool (*build)(CSceneNode*, const std::string&))
{
    // Objects lie two folders deep, so the textures are reached with two steps up. The posit node
    // itself is the top of the file, with no root node around it.
    auto object = Furniture(name, kIdentityFrame, build, "../../");
    return object && WriteNode(*object, file);
}

bool WriteGround(const fs::path& file, const std::string& texture)
{
    auto ground = std::make_unique<CGroupNode>();
    const CVector3 corners[4] = {{-100, 0, 100}, {100, 0, 100}, {100, 0, -100}, {-100, 0, -100}};
    // Forty repeats over 200 units give one texture every 5 units.
    AppendChildUnrecorded(*ground, Quad(corners, texture, 40, 40));
    return WriteNode(*ground, file);
}

// These names serve the file list only; the writer spells out the same paths again, so both places
// must change together.
const char* const kSceneFiles[] = {"Scenes/Courtyard.wrl", "Scenes/Gallery.wrl", "Scenes/House.wrl", "Scenes/Room.wrl"};
const std::pair<const char*, bool (*)(CSceneNode*, const std::string&)> kObjects[] = {
    {"Objects/Furniture/Table.vcd", TableOf}, {"Objects/Furniture/Chair.vcd", ChairOf},
    {"Objects/Furniture/Shelf.vcd", ShelfOf}, {"Objects/Furniture/Bed.vcd", BedOf},
    {"Objects/Lighting/Lamp.vcd", LampOf},    {"Objects/Plants/Tree.vcd", TreeOf}};
const std::pair<const char*, const char*> kGrounds[] = {{"Ground/Grass.wgr", "../Textures/Ground/Grass.bmp"},
                                                        {"Ground/Pavement.wgr", "../Textures/Stone/Cobble.bmp"},
                                                        {"Ground/Sand.wgr", "../Textures/Ground/Sand.bmp"}};

std::string StemOf(const char* path)
{
    return fs::path(path).stem().string();
}

} // namespace

std::vector<std::string> StarterContent3DFiles()
{
    std::vector<std::string> files(std::begin(kSceneFiles), std::end(kSceneFiles));
    // The shapes are built in full just to read their paths, which keeps one list for both uses.
    for (const NamedShape& shape : StarterShapes())
        files.emplace_back(shape.path);
    for (const auto& [path, build] : kObjects)
        files.emplace_back(path);
    for (const auto& [path, texture] : kGrounds)
        files.emplace_back(path);
    return files;
}

bool WriteStarterContent3D(const std::string& folder)
{
    // This has to run before the first scene is built, because faces ask the current cache for
    // their textures.
    InstallNamingCache();
    const fs::path base(folder);
    bool ok = true;
    ShapePtr door;
    for (NamedShape& shape : StarterShapes()) {
        if (!shape.shape) {
            ok = false;
            continue;
        }
        std::error_code ec;
        fs::create_directories((base / shape.path).parent_path(), ec);
        // The write stands on the left of && so that it runs even after an earlier failure.
        ok = shape.shape->Write((base / shape.path).string(), false) == 1 && ok;
        // The door is kept for the house after its file is written. Moving it out leaves the list
        // entry empty, so nothing may use that entry later.
        if (StemOf(shape.path) == "Door")
            door = std::move(shape.shape);
    }
    // Without a door the house is skipped and the result is false, while the remaining files are
    // still written.
    ok = door && WriteHouse(base / "Scenes/House.wrl", *door) && ok;
    ok = WriteRoom(base / "Scenes/Room.wrl") && ok;
    ok = WriteGallery(base / "Scenes/Gallery.wrl") && ok;
    ok = WriteCourtyard(base / "Scenes/Courtyard.wrl") && ok;
    // The object's name is the file name without folder and extension, such as Table. The
    // temporary string lives until the call has returned.
    for (const auto& [path, build] : kObjects)
        ok = WriteObject(base / path, StemOf(path).c_str(), build) && ok;
    for (const auto& [path, texture] : kGrounds)
        ok = WriteGround(base / path, texture) && ok;
    return ok;
}
