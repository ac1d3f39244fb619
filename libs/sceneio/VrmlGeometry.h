#pragma once

#include <span>

#include "libs/sceneio/VrmlFrames.h"
#include "libs/sceneio/VrmlMesh.h"

// VRML geometry nodes as meshes, with VRML's texture coordinates when textured is set (before
// any TextureTransform). Every builder checks its counts and indices against the arrays it is
// given, so any field values are safe.

// Segments of the round primitives: around the axis of Cone, Cylinder and Sphere, and from
// pole to pole of Sphere.
inline constexpr int kRoundSegments = 24;
inline constexpr int kSphereBands = 12;

struct CVrmlFaceSetFields {
    std::span<const CVector3> coord;
    std::span<const int32_t> coordIndex;
    bool hasColor = false;  // a Color node is given (it may be empty)
    std::span<const CVrmlColor> color;
    std::span<const int32_t> colorIndex;
    bool colorPerVertex = true;
    bool hasTexCoord = false;
    std::span<const CVrmlTexPoint> texCoord;
    std::span<const int32_t> texCoordIndex;
    bool ccw = true;
    bool solid = true;
};
// An IndexedFaceSet: coordIndex with -1 between faces (the last face may lack it). A face with
// an index out of range (coordinate, colour or texture coordinate) is counted in rejected and
// left out. Per-vertex colours give each face their mean. The mesh borrows fields.coord.
void BuildFaceSetMesh(const CVrmlFaceSetFields& fields, bool textured, CVrmlMesh& mesh);

void BuildBoxMesh(const CVector3& size, bool textured, CVrmlMesh& mesh);
void BuildConeMesh(double bottomRadius, double height, bool side, bool bottom, bool textured, CVrmlMesh& mesh);
void BuildCylinderMesh(double radius, double height, bool side, bool top, bool bottom, bool textured,
                       CVrmlMesh& mesh);
void BuildSphereMesh(double radius, bool textured, CVrmlMesh& mesh);

struct CVrmlElevationGridFields {
    int32_t xDimension = 0;
    int32_t zDimension = 0;
    double xSpacing = 1;
    double zSpacing = 1;
    std::span<const double> height;
    bool hasColor = false;
    std::span<const CVrmlColor> color;
    bool colorPerVertex = true;
    bool hasTexCoord = false;
    std::span<const CVrmlTexPoint> texCoord;
    bool ccw = true;
    bool solid = true;
};
// False (and an empty mesh) for fewer than 2 x 2 points or fewer heights than points. Colours
// or texture coordinates too few for the grid are ignored.
bool BuildElevationGridMesh(const CVrmlElevationGridFields& fields, bool textured, CVrmlMesh& mesh);

struct CVrmlExtrusionFields {
    std::span<const CVrmlTexPoint> crossSection;  // (x, z) points of the section plane
    std::span<const CVector3> spine;
    std::span<const CVrmlTexPoint> scale;         // one value for all, or one per spine point
    std::span<const CVrmlRotation> orientation;   // the same
    bool beginCap = true;
    bool endCap = true;
    bool ccw = true;
    bool solid = true;
};
// The cross-section placed in each spine point's cross-section plane (Y along the spine, Z from
// the bend, a collinear spine turned from +Y), scaled and turned there. A closed spine (first
// and last point equal) has no caps. False for fewer than two spine points or two section
// points; false too, with tooLarge set, when the extrusion would have more than maxPoints
// points (it is built from spine x section points, which no input size bounds).
bool BuildExtrusionMesh(const CVrmlExtrusionFields& fields, bool textured, size_t maxPoints, bool& tooLarge,
                        CVrmlMesh& mesh);
