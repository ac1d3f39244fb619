// Shapes read from a binary shape record, applied to a small private scene: a part that the
// tool mesh cannot trust (open, not convex, warped, indices out of range) is refused with 0
// and the application never hangs, runs out of bounds or leaves the scene inconsistent.

#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/ShapeApply.h"
#include "model/ShapeDescription.h"
#include "platform/base/BinaryIo.h"
#include "platform/base/UserException.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

namespace {

std::unique_ptr<CFacesetNode> Box(const CVector3& a, const CVector3& b)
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

void Check(CGroupNode& group)
{
    for (CSceneNode* child : group.GetChildren()) {
        if (child->GetParent() != &group)
            std::abort();
        if (child->GetType() == kNodeFaceset)
            for (const CFace* face : static_cast<CFacesetNode*>(child)->GetFaces())
                if (face->m_outer.GetVertexCount() < 3)
                    std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CBinaryReader in(std::span<const uint8_t>(data, size));
    CShapeDescription* shape = new CShapeDescription;
    try {
        shape->Serialize(in);
    } catch (const CUserException&) {
        shape->Release();
        return 0;
    }
    // The section walk is quadratic in a part's edges; very large parts only cost time.
    bool small = true;
    for (const CShapePart& part : shape->m_parts)
        small = small && part.GetVertexCount() <= 2000 && part.CountFaceIndices() <= 8000;
    if (small) {
        ShapeApplyOptions options;
        options.flags = ShapeApplyOptions::kShade | ShapeApplyOptions::kPartTexture | ShapeApplyOptions::kRandomColors;
        for (int extract : {0, 1}) {
            CGroupNode scene;
            for (auto [lo, hi] : {std::pair{CVector3(0, 0, 0), CVector3(10, 10, 10)},
                                  std::pair{CVector3(20, 0, 0), CVector3(21, 1, 1)}}) {
                CFacesetNode* box = Box(lo, hi).release();
                scene.GetChildren().AddTail(box);
                box->SetParent(&scene);
            }
            CFrame frame = kIdentityFrame;
            frame.O = CVector3(1, 1, 1);
            const int result = shape->ApplyToNode(&scene, CVector3(4, 4, 4), frame, options, extract);
            if (result != 0 && result != 1)
                std::abort();
            Check(scene);
        }
    }
    shape->Release();
    return 0;
}
