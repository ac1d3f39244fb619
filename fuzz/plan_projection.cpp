// VRML bytes read into a scene, then projected onto a plan turned by 50 degrees: every outline
// segment must be finite; the extents are computed, a few points hit-tested against every
// outline, and every outline drawn into a small picture through the plan's own conversions.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "fuzz/FuzzTextureCache.h"
#include "libs/sceneio/SceneIoMemory.h"
#include "libs/sceneio/VrmlFiles.h"
#include "model/GroupNode.h"
#include "plan/PlanGeometry.h"
#include "plan/PlanObjPosit.h"
#include "plan/PlanProjector.h"
#include "platform/DC.h"

namespace {

// Reads a scene from memory under a root, lets the projector turn it into a list of plan objects,
// and walks that list with one geometry object that maps plan units to a 64 by 48 pane. The
// texture cache is installed before the first read and kept for later inputs. The projector holds
// a pointer to the root, so the root is declared first and outlives it.
bool Finite(const PlanSegment& s)
{
    return std::isfinite(s.x1) && std::isfinite(s.y1) && std::isfinite(s.x2) && std::isfinite(s.y2);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static CFuzzTextureCache* cache = [] {
        auto* c = new CFuzzTextureCache;
        SetTextureCache(c);
        return c;
    }();
    (void)cache;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    CMemoryFileSource files;
    auto root = std::make_unique<CRootNode>();
    // The result is not checked, so projection also runs on whatever root a failed read leaves
    // behind.
    SIOReadSceneFromMemory(root.get(), bytes, "/fuzz/scene.wrl", nullptr, files);

    const CFrame turned = RotateAboutAxis(kUnitY, 50.0 * 3.14159265358979 / 180.0);
    CPlanProjector projector(root.get(), root.get(), turned, TRUE);
    projector.BuildFromRoot();
    // This refers to the projector's own list, so it must not be used after DeleteList below.
    CPlanObjList& list = *projector.m_pList;

    CBox3 box = kEmptyBox;
    list.GetExtents(nullptr, &box, kAllKinds, TRUE);
    CPlanGeometry geometry;
    geometry.SetPaneSize(kTopPane, 64, 48);
    geometry.CentreTopPaneOnOrigin();
    // Without a positive box the pane keeps the centred origin set above and is not fitted.
    if (IsPositiveBox(box))
        geometry.FitToExtent(box, box);
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(0xFFFFFFFFu);
    CDC dc(image);
    const CPoint2D probes[] = {{0, 0}, {box.minX, box.minZ}, {box.maxX, box.maxZ}, {1, -1}};
    for (CPlanObj* object : list.GetChildren()) {
        // Only objects of this type carry the two outlines; other children are passed over.
        auto* posit = dynamic_cast<CPlanObjPosit*>(object);
        if (posit == nullptr)
            continue;
        for (const auto* outline : {&posit->m_topOutline, &posit->m_sideOutline}) {
            for (const PlanSegment& s : *outline) {
                if (!Finite(s))
                    std::abort();
                for (const CPoint2D& p : probes)
                    (void)IsNearSegment(s, p, 0.5);
            }
            if (outline->empty())
                continue;
            // A segment has two end points, so three segments need six points and the counts 2, 2,
            // 2.
            std::vector<POINT> points(outline->size() * 2);
            std::vector<DWORD> counts(outline->size(), 2);
            geometry.SegmentsToClient(kTopPane, outline->data(), static_cast<int>(outline->size()), 0, 0, points.data());
            dc.PolyPolyline(points.data(), counts.data(), static_cast<int>(counts.size()));
        }
    }
    list.DeleteAll(nullptr, FALSE);
    projector.DeleteList();
    return 0;
}
