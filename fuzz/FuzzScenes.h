#pragma once

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "model/FacesetNode.h"
#include "tests/support/SolidMeasures.h"
#include "tests/support/SolidShellCheck.h"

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

// The solid operation's promise for a successful result: every face set under the node is a
// closed shell enclosing a positive volume. Aborts, naming the first fault, otherwise. Solids
// joined in one face set may touch along an edge or a side (see FindOpenEdge).
inline void RequireClosedOutward(CSceneNode* node)
{
    for (CFacesetNode* faceset : vireon::test::CollectFacesets(node)) {
        const std::string fault = vireon::test::FindOpenEdge({faceset}, 2e-5, true);
        if (!fault.empty()) {
            std::fprintf(stderr, "open result: %s\n", fault.c_str());
            std::abort();
        }
        if (!(vireon::test::EnclosedVolume(*faceset) > 0)) {
            std::fprintf(stderr, "result not facing out: volume %.17g\n", vireon::test::EnclosedVolume(*faceset));
            std::abort();
        }
    }
}
