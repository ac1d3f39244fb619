#pragma once

// The default and fitted texture mappings of a face: which three vertices carry the mapping,
// the texture laid along a frame at the tiling settings, and a mapping that carries the look of
// one face's texture over to another face. Free functions, so that tables can test them; the
// texture mapper view calls them.

#include "model/Face.h"
#include "model/Geometry.h"
#include "platform/WinTypes.h"

#include <memory>

// The three reference vertices of a contour: P0; the vertex farthest from P0; among the others
// the one whose offset from P0 spans the largest cross product with the second's (later vertices
// win only when strictly farther or larger). FALSE when no vertex qualifies for the second or
// the third place; that index is then 0. An empty contour gives FALSE and three zeros.
BOOL ChooseMappingVertices(const CContour& contour, int indices[3]);

// The frame of a face's first edge: origin P1, X along P0P1, Z the normal of P0P1 and P1Plast,
// Y = (P1 − P0) × N, each normalised when its length is not zero.
CFrame FirstEdgeFrame(const CContour& contour);

// The mapping that lays the texture along the frame: every vertex in the frame's coordinates
// gives u = x / tileS and v = y / tileT, shifted so that the smallest u and the smallest v are 0.
// Coordinates that would not be finite are 0. Null for a face without vertices.
std::unique_ptr<TextureMapping> BuildDefaultMapping(const CFace& face, const CFrame& frame, double tileS,
                                                    double tileT);

// Gives a face without mapping its default mapping through the undoable SetFaceMapping: along
// the camera when one is given, else along the face's first edge, at the scene tiling settings.
// Returns whether a mapping was made.
BOOL MakeDefaultMapping(CFace& face, const CFrame* pCamera);

// A mapping for target that shows the texture as source's mapping shows it on its face, each
// face seen head-on through its own camera: source's points are taken in sourceCamera, target's
// vertices in targetCamera, and the result is shifted by whole repeats so that its smallest u
// and v lie in [0, 1). Null for a target without vertices.
std::unique_ptr<TextureMapping> BuildFittedMapping(const TextureMapping& source, const CFrame& sourceCamera,
                                                   const CFace& target, const CFrame& targetCamera);
