#pragma once

#include <vector>

#include "model/Face.h"
#include "model/SList.h"

// Checks on built faces: closed shells, volumes, areas and planes.
namespace vireon::test {

// True when every directed edge of the faces (by exact position) is matched by exactly one
// edge running the other way: a closed, consistently wound shell.
bool IsClosedAndConsistent(const CSceneList<CFace>& faces);
// The volume the faces enclose: positive when they are wound counter-clockwise seen from
// outside.
double EnclosedVolume(const CSceneList<CFace>& faces);
// The area of the outer contour, and the largest distance of a vertex from the face's plane.
double FaceArea(const CFace& face);
double FacePlaneDeviation(const CFace& face);
// The unit normal of the outer contour (right-handed).
CVector3 UnitNormal(const CFace& face);
// The face's vertices as a list, for comparisons.
std::vector<CVector3> Vertices(const CFace& face);

} // namespace vireon::test
