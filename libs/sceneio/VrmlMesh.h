#pragma once

#include <cstdint>
#include <vector>

#include "model/Geometry.h"

// The middle stage between a VRML geometry node and our faces: polygons over one point array,
// each corner naming its point and, when the shape is textured, its texture coordinates. Every
// geometry node (IndexedFaceSet, the primitives, ElevationGrid, Extrusion) becomes one of these;
// the face builder then turns it into planar faces.

struct CVrmlColor {
    double r = 0, g = 0, b = 0;
};

struct CVrmlTexPoint {
    double s = 0, t = 0;
};

struct CVrmlCorner {
    int32_t point;      // index into the mesh's points, already checked
    CVrmlTexPoint uv;   // meaningful when the mesh has texture coordinates
};

struct CVrmlPolygon {
    uint32_t first = 0;  // index of the first corner
    uint32_t count = 0;
    bool hasColor = false;  // the face's own colour, else the appearance's
    CVrmlColor color;
};

class CVrmlMesh {
public:
    // The points: either the mesh's own (primitives, grids, extrusions) or a Coordinate node's
    // array, borrowed while the mesh is turned into faces.
    const CVector3* points = nullptr;
    size_t pointCount = 0;
    std::vector<CVector3> ownPoints;

    std::vector<CVrmlCorner> corners;
    std::vector<CVrmlPolygon> polygons;
    bool hasUv = false;
    bool ccw = true;     // false: every polygon is wound clockwise seen from its front
    bool solid = true;   // false: the faces are seen from both sides
    // Polygons dropped while the mesh was built: an index out of range.
    size_t rejected = 0;

    void UseOwnPoints()
    {
        points = ownPoints.data();
        pointCount = ownPoints.size();
    }
    // Appends a polygon over the corners added since first.
    void ClosePolygon(uint32_t first, const CVrmlColor* color = nullptr)
    {
        CVrmlPolygon polygon;
        polygon.first = first;
        polygon.count = static_cast<uint32_t>(corners.size()) - first;
        if (color) {
            polygon.hasColor = true;
            polygon.color = *color;
        }
        polygons.push_back(polygon);
    }
};
