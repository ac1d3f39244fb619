#pragma once

#include <cstdint>
#include <vector>

#include "model/ShapeMesh.h"

// Builds tool meshes that CShapeMesh::Build would refuse (a face that is not convex), so that
// tests can show what the solid operation does with them.
class CShapeMeshTestAccess {
public:
    // Replaces the mesh's geometry: the vertices, one index list per face (in its winding),
    // planes from Newell's sum, edges paired as Build pairs them. No check of any kind.
    static void SetGeometry(CShapeMesh& mesh, const std::vector<CVector3>& vertices,
                            const std::vector<std::vector<int32_t>>& faces);
};
