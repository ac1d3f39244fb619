#pragma once

#include <memory>

#include "model/FacesetNode.h"

// The axis-aligned box between corners a and b as one face set of six outward-wound sides,
// for the fuzz targets' small scenes.
inline std::unique_ptr<CFacesetNode> FuzzBox(const CVector3& a, const CVector3& b)
{
    auto faceset = std::make_unique<CFacesetNode>();
    auto corner = [&](int i) { return CVector3((i & 1) ? b.x : a.x, (i & 2) ? b.y : a.y, (i & 4) ? b.z : a.z); };
    const int sides[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& side : sides) {
        auto* face = new CFace;
        for (int k : side)
            face->m_outer.m_vertices.push_back(corner(k));
        faceset->GetFaces().AddTail(face);
    }
    return faceset;
}
