// Shapes read from a binary shape record, applied to a small private scene: a part that the
// tool mesh cannot trust (open, not convex, warped, indices out of range) is refused with 0
// and the application never hangs, runs out of bounds or leaves the scene inconsistent; a part
// it applies leaves every face set closed and facing out.

#include "fuzz/FuzzScenes.h"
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
                AppendChildUnrecorded(scene, FuzzBox(lo, hi));
            }
            CFrame frame = kIdentityFrame;
            frame.O = CVector3(1, 1, 1);
            const int result = shape->ApplyToNode(&scene, CVector3(4, 4, 4), frame, options, extract);
            if (result != 0 && result != 1)
                std::abort();
            Check(scene);
            if (result == 1)
                RequireClosedOutward(&scene);
        }
    }
    shape->Release();
    return 0;
}
