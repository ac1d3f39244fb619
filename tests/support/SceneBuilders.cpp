/*
 * Small factories that return scene pieces in unique_ptrs, put together from MakeFace, MakeHole
 * and LinkChild. The face set makers fill a new set with faces, while the node makers set a frame
 * and, for posits and pictures, an equal saved frame. MakeLiveRoot takes the tree of MakeRoot and
 * only then switches it to live.
 */
#include "tests/support/SceneBuilders.h"

#include "model/Face.h"

namespace vireon::test {

std::unique_ptr<CFace> BuildFace(std::initializer_list<CVector3> outer,
                                 std::initializer_list<std::initializer_list<CVector3>> holes)
{
    std::unique_ptr<CFace> face(MakeFace(outer));
    for (const std::initializer_list<CVector3>& h : holes)
        face->m_holes.AddTail(MakeHole(h));
    return face;
}

std::unique_ptr<CFacesetNode> BuildFaceset(std::initializer_list<CVector3> outer,
                                           std::initializer_list<std::initializer_list<CVector3>> holes)
{
    auto faceset = std::make_unique<CFacesetNode>();
    // The list takes a raw pointer, so the unique_ptr has to let go of the face here.
    faceset->GetFaces().AddTail(BuildFace(outer, holes).release());
    return faceset;
}

std::unique_ptr<CFacesetNode> MakeBoxFaceset(const CVector3& a, const CVector3& b)
{
    auto faceset = std::make_unique<CFacesetNode>();
    const CVector3 centre = (a + b) / 2.0;
    // The bits of i pick the coordinates: bit 0 for x, bit 1 for y, bit 2 for z, so corner(5) is
    // (b.x, a.y, b.z).
    auto corner = [&](int i) { return CVector3{(i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z}; };
    // Each side as four corner indices in order around it; the winding is then turned so that
    // the right-hand normal points away from the box.
    const int sides[6][4] = {{0, 2, 6, 4}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 1, 3, 2}, {4, 5, 7, 6}};
    for (const auto& side : sides) {
        CVector3 v[4];
        for (int k = 0; k < 4; ++k)
            v[k] = corner(side[k]);
        const CVector3 n = Cross(v[1] - v[0], v[2] - v[0]);
        // Corners 0 and 2 are diagonal, so their midpoint is the centre of the side, and mid -
        // centre points out of the box even if a and b are swapped.
        const CVector3 mid = (v[0] + v[2]) / 2.0;
        auto* face = new CFace;
        // Only the sign of the product counts. For the unit box the side {0, 2, 6, 4} gives n =
        // (1, 0, 0) and mid - centre = (-0.5, 0, 0), so the product is -0.5 and the order is
        // reversed.
        face->m_outer.SetVertices(4, v, Dot(n, mid - centre) < 0);
        faceset->GetFaces().AddTail(face);
    }
    return faceset;
}

std::unique_ptr<CFacesetNode> MakeSquareFaceset(double z)
{
    return BuildFaceset({{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}});
}

std::unique_ptr<CPositNode> MakePosit(const CFrame& frame)
{
    auto posit = std::make_unique<CPositNode>();
    posit->SetFrame(frame);
    posit->SetSavedFrame(frame);
    return posit;
}

std::unique_ptr<CPictureNode> MakePicture(const CFrame& frame)
{
    auto picture = std::make_unique<CPictureNode>();
    picture->SetFrame(frame);
    picture->SetSavedFrame(frame);
    return picture;
}

// A null name leaves the camera unnamed. Unlike the posit and picture makers, this one sets no
// saved frame.
std::unique_ptr<CCameraNode> MakeCamera(const char* name, const CFrame& frame)
{
    auto camera = std::make_unique<CCameraNode>();
    if (name)
        camera->SetName(name);
    camera->SetFrame(frame);
    return camera;
}

std::unique_ptr<CPositNode> MakeNamedPosit(const char* name, const CFrame& frame)
{
    auto posit = MakePosit(frame);
    posit->SetName(name);  // not live: performed at once, unrecorded
    return posit;
}

std::unique_ptr<CRootNode> MakeRoot()
{
    auto root = std::make_unique<CRootNode>();
    auto camera = std::make_unique<CCameraNode>();
    camera->SetFree(true);
    Link(root.get(), std::move(camera));
    return root;
}

std::unique_ptr<CRootNode> MakeLiveRoot()
{
    auto root = MakeRoot();
    root->SetLive(1);
    return root;
}

CFrame MakeFrame(const CVector3& origin, const CVector3& axis, double angle, const CVector3& scale)
{
    CFrame f = RotateAboutAxis(Normalize(axis), angle);
    // Scaling the turned axes means that the scale acts along the node's own axes, before the
    // rotation. With scale.x = 2 and X turned to (0, 1, 0), X becomes (0, 2, 0).
    f.X = f.X * scale.x;
    f.Y = f.Y * scale.y;
    f.Z = f.Z * scale.z;
    // Set last and as given, so the origin is neither turned nor scaled.
    f.O = origin;
    return f;
}

// The vector is a copy of the list but does not own the nodes, so a test can edit the tree while
// it walks the result.
std::vector<CSceneNode*> ChildrenOf(CGroupNode* group)
{
    std::vector<CSceneNode*> out;
    for (CSceneNode* child : group->GetChildren())
        out.push_back(child);
    return out;
}

} // namespace vireon::test
