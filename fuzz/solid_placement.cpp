// A tool placement (frame and scale) and a shape from a small fixed set, applied to a small
// fixed scene: a box, a wall, a room and a pair of touching boxes. Every mode is tried: add,
// extract, Copy and Cut into a collector. The application never crashes, hangs or trips a
// sanitizer, a result of 1 leaves every face set (and every collected one) closed and facing
// out, and a result of 0 leaves the scene exactly as it was.

#include "fuzz/FuzzScenes.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/SceneNode.h"
#include "model/ShapeApply.h"
#include "model/ShapeDescription.h"
#include "model/UndoManager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct ShapeRelease {
    void operator()(CShapeDescription* shape) const { shape->Release(); }
};
using ShapeHolder = std::unique_ptr<CShapeDescription, ShapeRelease>;

const std::vector<CPoint2D> kSquare = {{0, 0}, {0, 4}, {4, 4}, {4, 0}};
const std::vector<CPoint2D> kEll = {{0, 0}, {0, 4}, {2, 4}, {2, 2}, {4, 2}, {4, 0}};

ShapeHolder MakeShape(int which)
{
    ShapeHolder shape(new CShapeDescription);
    switch (which % 5) {
    case 0:
        shape->m_parts.resize(1);
        shape->m_parts[0].Copy(CShapeDescription::GetCube()->m_parts[0]);
        shape->m_defaultScale = CVector3(1, 1, 1);
        break;
    case 1:
        shape->BuildRoom(kSquare.data(), 4, 3, 0.5, 0.2, 0.3);
        break;
    case 2:
        shape->BuildWalls(kEll.data(), 6, 2, 0.25);
        break;
    case 3:
        shape->BuildSolidPrism(kEll.data(), 6, 2);
        break;
    default:
        shape->BuildSolidPyramid(kSquare.data(), 4, 3);
        break;
    }
    return shape;
}

// The scene: a box, a wall, a room built with the room shape, two boxes sharing a side.
void BuildScene(CRootNode& root)
{
    AppendChildUnrecorded(root, FuzzBox({0, 0, 0}, {4, 4, 4}));
    AppendChildUnrecorded(root, FuzzBox({6, 0, 0}, {12, 3, 0.5}));
    AppendChildUnrecorded(root, FuzzBox({0, 0, 6}, {2, 2, 8}));
    AppendChildUnrecorded(root, FuzzBox({2, 0, 6}, {4, 2, 8}));
    ShapeHolder room = MakeShape(1);
    ShapeApplyOptions options;
    CFrame frame = kIdentityFrame;
    frame.O = CVector3(6, 0, 4);
    room->ApplyToNode(&root, room->m_defaultScale, frame, options, 0);
}

// Everything that tells two scenes apart: the tree's shape, every vertex and colour.
void Dump(const CSceneNode& node, std::vector<double>& out)
{
    out.push_back(node.GetType());
    if (node.GetType() == kNodeFaceset) {
        for (const CFace* face : static_cast<const CFacesetNode&>(node).GetFaces()) {
            out.push_back(-1);
            for (const CVector3& v : face->m_outer.m_vertices)
                out.insert(out.end(), {v.x, v.y, v.z});
            for (const CHole* hole : face->m_holes) {
                out.push_back(-2);
                for (const CVector3& v : hole->m_contour.m_vertices)
                    out.insert(out.end(), {v.x, v.y, v.z});
            }
            const CColorRGB& c = face->m_appearance.color;
            out.insert(out.end(), {double(c.r), double(c.g), double(c.b)});
        }
    }
    if (node.IsGroup())
        for (const CSceneNode* child : static_cast<const CGroupNode&>(node).GetChildren())
            Dump(*child, out);
    out.push_back(-3);
}

bool SameDump(const std::vector<double>& a, const std::vector<double>& b)
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// A value from two input bytes, spread over lo..hi.
double Take(const uint8_t*& data, size_t& size, double lo, double hi)
{
    uint16_t raw = 0;
    if (size >= 2) {
        raw = static_cast<uint16_t>(data[0] | (data[1] << 8));
        data += 2;
        size -= 2;
    }
    return lo + (hi - lo) * raw / 65535.0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int which = data[0];
    const int mode = data[1] % 4;  // add, extract, Copy, Cut
    data += 2;
    size -= 2;
    CVector3 origin;
    origin.x = Take(data, size, -4, 16);
    origin.y = Take(data, size, -4, 8);
    origin.z = Take(data, size, -4, 12);
    CVector3 axis;
    axis.x = Take(data, size, -1, 1);
    axis.y = Take(data, size, -1, 1);
    axis.z = Take(data, size, -1, 1);
    const double angle = Take(data, size, -M_PI, M_PI);
    CVector3 scale;
    scale.x = Take(data, size, 0.05, 12);
    scale.y = Take(data, size, 0.05, 12);
    scale.z = Take(data, size, 0.05, 12);

    CFrame frame = LengthSquared(axis) > 1e-6 ? RotateAboutAxis(Normalize(axis), angle) : kIdentityFrame;
    frame.O = origin;

    CUndoManager manager;
    CUndoManager* previous = GetCurrentUndoManager();
    SetCurrentUndoManager(&manager);
    {
        CRootNode root;
        BuildScene(root);
        root.SetLive(1);
        std::vector<double> before;
        Dump(root, before);

        ShapeHolder shape = MakeShape(which);
        CGroupNode collector;
        ShapeApplyOptions options;
        options.flags = ShapeApplyOptions::kShade;
        if (mode >= 2) {
            options.flags |= ShapeApplyOptions::kCollect;
            options.collector = &collector;
        }
        const int result = shape->ApplyToNode(&root, scale, frame, options, mode == 1 || mode == 3 ? 1 : 0);
        if (result != 0 && result != 1)
            std::abort();
        std::vector<double> after;
        Dump(root, after);
        if (result == 0 && !SameDump(before, after))
            std::abort();
        if (result == 1) {
            RequireClosedOutward(&root);
            RequireClosedOutward(&collector);
        }
        // Undoing the step puts the scene back.
        if (manager.GetUndoCount() > 0) {
            manager.Undo();
            std::vector<double> undone;
            Dump(root, undone);
            if (!SameDump(before, undone))
                std::abort();
        }
        manager.Clear();
        root.SetLive(0);
    }
    SetCurrentUndoManager(previous);
    return 0;
}
