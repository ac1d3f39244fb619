#pragma once

#include <vector>

#include "model/Geometry.h"
#include "model/ShapeDescription.h"

namespace vireon::test {

// An exact-result arbiter for chains of solid operations on convex solids, independent of the
// operation's own code: the volume of ((S0 op1 S1) op2 S2) ... with each op a union or a
// difference, from the volumes of the convex intersections of the operands by inclusion and
// exclusion. Each intersection is a box clipped by half-spaces, measured in double precision,
// so the answer carries rounding of about 1e-12 of the operands' size, far below the 1e-6
// relative tolerance the results are held to.

// A convex solid as the half-spaces Dot(normal, p) <= constant whose intersection it is.
struct ConvexSolid {
    struct HalfSpace {
        CVector3 normal;
        double constant;
    };
    std::vector<HalfSpace> planes;
    CVector3 min{0, 0, 0}, max{0, 0, 0};  // its bounding box
};

// The convex solid bounded by the planes of the outward-wound faces (each face a list of
// vertices). The faces must bound a convex solid.
ConvexSolid ConvexFromFaces(const std::vector<std::vector<CVector3>>& faces);
// A convex part of a shape as ApplyToNode places it: each vertex scaled per axis, then
// placed by the frame.
ConvexSolid ConvexFromPart(const CShapePart& part, const CVector3& scale, const CFrame& frame);
// An axis-aligned box.
ConvexSolid ConvexBox(const CVector3& min, const CVector3& max);

// The volume of the intersection of the solids.
double IntersectionVolume(const std::vector<const ConvexSolid*>& solids);

// One step of a chain: the solid, added (union) or extracted (difference).
struct ChainStep {
    ConvexSolid solid;
    bool add = true;
};
// The volume of the chain's result, the first step's solid being the start (its add flag is
// not read).
double ChainVolume(const std::vector<ChainStep>& steps);

} // namespace vireon::test
