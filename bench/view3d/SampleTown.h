// The sample town the 3D view's benchmarks share: rooms (boxes with inward faces) along
// streets, and box and prism objects between them, built in code. About 10 000 convex faces at
// the default size; `scale` multiplies the number of blocks.
#pragma once

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/PositNode.h"

#include <array>
#include <cmath>
#include <memory>

namespace sampletown {

inline void AddQuad(CFacesetNode& faces, const CVector3& a, const CVector3& b, const CVector3& c, const CVector3& d,
                    CColorRGB color)
{
    auto face = std::make_unique<CFace>();
    face->m_outer.m_vertices = {a, b, c, d};
    face->m_appearance.color = color;
    faces.GetFaces().AddTail(face.release());
}

// A box of w x h x d from the origin corner; inward faces for rooms, outward for objects. Each
// side is split into n x n quads, so that the face count is 6 n^2.
inline void AddBox(CFacesetNode& faces, double w, double h, double d, bool inward, int n, CColorRGB color)
{
    const CVector3 size{w, h, d};
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            for (int i = 0; i < n; ++i)
                for (int j = 0; j < n; ++j) {
                    CVector3 p[4];
                    const double cu[4] = {double(i), double(i + 1), double(i + 1), double(i)};
                    const double cv[4] = {double(j), double(j), double(j + 1), double(j + 1)};
                    for (int k = 0; k < 4; ++k) {
                        double q[3];
                        q[axis] = side * (&size.x)[axis];
                        q[u] = cu[k] / n * (&size.x)[u];
                        q[v] = cv[k] / n * (&size.x)[v];
                        p[k] = {q[0], q[1], q[2]};
                    }
                    // Counter-clockwise seen from outside on the far side, from inside on the
                    // near side; reversed for inward boxes.
                    const bool flip = (side == 0) != inward;
                    const CColorRGB shade{uint8_t(color.r + 20 * axis), color.g, uint8_t(color.b + 30 * side)};
                    if (flip)
                        AddQuad(faces, p[3], p[2], p[1], p[0], shade);
                    else
                        AddQuad(faces, p[0], p[1], p[2], p[3], shade);
                }
        }
}

// A triangular prism of w x h x d: two triangles and three quads (the triangles as degenerate
// quads are avoided: they are faces of three points).
inline void AddPrism(CFacesetNode& faces, double w, double h, double d, CColorRGB color)
{
    const CVector3 a{0, 0, 0}, b{w, 0, 0}, c{w / 2, h, 0};
    const CVector3 a2{0, 0, -d}, b2{w, 0, -d}, c2{w / 2, h, -d};
    for (const auto& tri : {std::array<CVector3, 3>{a, b, c}, std::array<CVector3, 3>{b2, a2, c2}}) {
        auto face = std::make_unique<CFace>();
        face->m_outer.m_vertices = {tri[0], tri[1], tri[2]};
        face->m_appearance.color = color;
        faces.GetFaces().AddTail(face.release());
    }
    AddQuad(faces, a2, b2, b, a, color);
    AddQuad(faces, b, b2, c2, c, color);
    AddQuad(faces, c, c2, a2, a, color);
}

inline CPositNode* AddPosit(CGroupNode& parent, const CVector3& origin)
{
    auto posit = std::make_unique<CPositNode>();
    posit->SetFrame(CFrame{origin, kUnitX, kUnitY, kUnitZ});
    CPositNode* raw = posit.get();
    AppendChildUnrecorded(parent, std::move(posit));
    return raw;
}

// 100 rooms (10 x 10 blocks, 24 m apart, each 16 x 6 x 16 with sides of 3 x 3 quads: 54 faces)
// and 900 objects (9 per block; boxes of 6 faces and prisms of 5), times scale^2 blocks.
// About 10 000 faces at scale 1, 100 000 at about scale 3.2.
inline std::unique_ptr<CRootNode> BuildTown(double scale = 1.0)
{
    auto root = std::make_unique<CRootNode>();
    const int blocks = std::max(1, int(std::lround(10 * scale)));
    for (int bx = 0; bx < blocks; ++bx)
        for (int bz = 0; bz < blocks; ++bz) {
            const CVector3 corner{bx * 24.0, 0, -bz * 24.0};
            CPositNode* room = AddPosit(*root, corner);
            auto roomFaces = std::make_unique<CFacesetNode>();
            AddBox(*roomFaces, 16, 6, 16, true, 3, CColorRGB{120, 110, 90});
            AppendChildUnrecorded(*room, std::move(roomFaces));
            for (int k = 0; k < 9; ++k) {
                CPositNode* object = AddPosit(*root, corner + CVector3{16.5 + (k % 3) * 1.8, 0, -(k / 3) * 7.0 - 2});
                auto faces = std::make_unique<CFacesetNode>();
                if (k % 2 == 0)
                    AddBox(*faces, 1.5, 2 + k * 0.3, 1.5, false, 1, CColorRGB{60, uint8_t(100 + k * 10), 160});
                else
                    AddPrism(*faces, 1.5, 2.5, 1.5, CColorRGB{180, 90, uint8_t(40 + k * 10)});
                AppendChildUnrecorded(*object, std::move(faces));
            }
        }
    return root;
}

// The camera at eye height in the street between the first two columns of blocks, looking down it.
inline CFrame StreetCamera()
{
    return CFrame{{22.8, 1.6, 4.0}, kUnitX, kUnitY, kUnitZ};
}

} // namespace sampletown
