#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "model/GroupNode.h"
#include "model/ShapeDescription.h"

class CFace;
class CFacesetNode;

namespace vireon::test {

// The configuration table of the solid operation: scenes, tools and modes with expectations
// computed by hand from the geometry. Shared by the tests of the tool side and of the target
// side. Tool faces are numbered as the tool's part numbers them; the Cube's faces are
// 0 bottom (y = 0), 1 right (x = 1), 2 left (x = 0), 3 top (y = 1), 4 front (z = 1),
// 5 back (z = 0).

// A scene built for one row: the root and its named target face sets, each with one of its
// faces as a marker, so that a test finds the face set holding it after merges.
struct SolidScene {
    std::unique_ptr<CRootNode> root;
    std::vector<CFacesetNode*> facesets;
    std::vector<const CFace*> markers;
};

// One application of a tool part: scaled per axis, then moved to origin.
struct SolidTool {
    CShapePart part;
    CVector3 scale{1, 1, 1};
    CVector3 origin{0, 0, 0};
};

// A kept piece of a tool face in the scene: the corners of its outline in order around it
// (any starting corner), the normal it turns counter-clockwise about (pointing out of the
// result), and the row's face set it lands in (-1: a face set the runs made under the root).
struct ExpectedPiece {
    ExpectedPiece(int t, int set, std::vector<CVector3> corners, const CVector3& normal,
                  std::vector<std::vector<CVector3>> holeCorners = {})
        : toolFace(t), faceset(set), outline(std::move(corners)), outward(normal), holes(std::move(holeCorners))
    {
    }

    int toolFace = 0;
    int faceset = 0;
    std::vector<CVector3> outline;
    CVector3 outward{0, 0, 0};
    // Its holes' corners; holes wind as the outline does.
    std::vector<std::vector<CVector3>> holes;
};

// An edge state after the tool faces were split, the edge named by its two tool faces.
struct ExpectedEdgeState {
    int faceA = 0;
    int faceB = 0;
    int state = 0;
};

struct SolidConfiguration {
    std::string name;
    SolidScene (*build)() = nullptr;
    // Applied one after the other; the expectations are those of the last one, after the
    // earlier ones ran to their end.
    std::vector<SolidTool> tools;
    int mode = 0;

    // The tool faces the target faces split.
    std::vector<int> splitFaces;
    // Every kept piece and every whole face the flood keeps, with where it lands.
    std::vector<ExpectedPiece> pieces;
    // Some edge states after splitting, before the flood.
    std::vector<ExpectedEdgeState> edgeStates;
    // The uncut tool faces the flood keeps; the other uncut ones it drops.
    std::vector<int> floodKept;
    // The row's face sets that a merge joins into a new face set at their lowest common
    // ancestor (empty when none is made).
    std::vector<int> mergedIntoNew;
    // The kept tool area in each of the row's face sets (by the face set holding its marker),
    // and in the face sets the runs made under the root (pieces with face set -1).
    std::vector<double> toolArea;
    double newFacesetArea = 0;
    // Whether the run touches a target face (the target side then has faces to split).
    bool touchesTargets = true;
    // The volume of the row's face sets after the whole operation, both sides cut.
    double finalVolume = 0;
};

const std::vector<SolidConfiguration>& SolidConfigurations();

} // namespace vireon::test
