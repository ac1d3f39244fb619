#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "model/Face.h"
#include "model/Geometry.h"
#include "model/ShapeMesh.h"

class CFacesetNode;
class CSceneNode;

// The working state of one run of the solid operation (CShapeMesh::ClipSceneBySolid) and the
// records it keeps. Each run owns its own state on the stack, attached to the mesh through a
// CSolidOpRun for the run's duration; runs are still serialised by ShapeOpLock because they
// edit the scene through the one current undo log.

// The operation's own failure: an inconsistent cut, a section walk that does not close, a
// flood meeting conflicting states. ClipSceneBySolid turns it (and anything else thrown) into 0.
class CSolidOpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One scene face that the tool crosses.
struct TargetFaceLink {
    CFace* pFace = nullptr;          // the face to split (when collecting, its copy)
    // The polygon in which the tool's surface crosses the face's plane, or null when it has
    // fewer than 3 points. Owned here until it is inserted into the face.
    std::unique_ptr<CHole> pHole;
    CVector3 normal{0, 0, 0};        // the face's plane
    double constant = 0;
    int32_t touched = 0;             // a tool face's cut produced a piece inside this face
    CFacesetNode* pOwner = nullptr;  // the face set holding the face
    TargetFaceLink* pNext = nullptr; // newest first
};

// A directed straight piece of a cut.
struct CutInterval {
    CVector3 start{0, 0, 0};
    CVector3 end{0, 0, 0};
    // Tool side: the chord positions of start and end; target side: their positions along the
    // contour edge the piece comes from, from 0 to the edge's length.
    double value0 = 0;
    double value1 = 0;
    // Tool side, once clamped to the chord: the tool edges at which the piece starts and ends,
    // or -1 where it ends inside the tool face.
    int32_t startEdge = -1;
    int32_t endEdge = -1;
    // Tool side: the target face set whose face produced the piece, or null for a piece of
    // the tool face's own boundary.
    CFacesetNode* pOwner = nullptr;
    // Target side: the contour (a face's outline or one of its holes) the piece comes from.
    const CContour* pContour = nullptr;
    int32_t onEdge = -1;  // tool side: the tool edge the piece lies on, or -1
};

// A closed loop of consecutive pieces of the interval array.
struct CutLoop {
    int32_t first = 0;
    int32_t count = 0;
    int32_t clockwise = 0;
    int32_t flat = 0;          // at most 2 pieces or no area; also the done mark on the target side
    int32_t parent = -1;       // the smallest loop containing it, or -1
    CFacesetNode* pOwner = nullptr;  // the face set that receives the loop's piece of the tool face
};

class CSolidOpState {
public:
    enum class EStep { kClip, kEnclosure };

    CSolidOpState() = default;
    CSolidOpState(const CSolidOpState&) = delete;
    CSolidOpState& operator=(const CSolidOpState&) = delete;
    ~CSolidOpState() { FreeLinks(); }

    // The face sets the run edits, each with whether it was a closed solid shell
    // (IsClosedSolidShell) before the run first touched it. Touch records a face set before its first edit (a new one with the
    // closedness of the solid it copies from, when collecting); Forget drops one the run has
    // removed or merged away (the survivor of a merge inherits an open mark).
    void Touch(CFacesetNode* faceset);
    void TouchNew(CFacesetNode* faceset, bool closedBefore);
    void Forget(CFacesetNode* faceset, CFacesetNode* survivor = nullptr);
    // Raises the operation's error when a touched face set that was a closed solid before is
    // not now: a run that would leave a hole in a solid, or a solid without volume, fails as a
    // whole instead.
    void RequireTouchedClosed();
    // Whether the run changed the scene: a face set removed or merged away, a new face set
    // that received faces, or a touched face set whose faces (outlines, holes, looks) are not
    // what they were. A run can record edits that cancel (a hole inserted into a face that is
    // then emitted as it was), and an application of nothing but those records no step.
    bool ChangedScene() const;

    // Pushes a new link on the front of the list and returns it.
    TargetFaceLink* PushLink(std::unique_ptr<TargetFaceLink> link);
    // Frees every link and any section hole still held by one.
    void FreeLinks();
    // Whether the run copies into a collector (Copy and Cut) instead of editing in place.
    bool Collecting() const { return pCollector != nullptr; }
    TargetFaceLink* GetLinks() const { return m_pLinks; }
    int GetLinkCount() const;

    CSceneNode* pTargetRoot = nullptr;
    // Whether Touch looks at a face set's closedness before the run edits it (see
    // CShapeMesh::SetCheckInputShells); without, every touched face set counts as closed.
    bool checkInputs = true;
    // Set when RequireTouchedClosed failed the run.
    bool openResult = false;
    EStep step = EStep::kClip;
    int32_t mode = 0;
    CSceneNode* pCollector = nullptr;
    CFacesetNode* pCollectFaceset = nullptr;  // while collecting: receives the copies
    CFacesetNode* pCollectSource = nullptr;   // and the scene face set they came from

    // The face splitting's arrays (tool side and target side).
    std::vector<CutInterval> intervals;
    std::vector<CutLoop> loops;

    // The chord of the tool face being split in the current target plane.
    CVector3 chordStart{0, 0, 0};
    CVector3 chordEnd{0, 0, 0};
    double chordLengthSquared = 0;
    double chordTolerance = 0;
    int32_t entryEdge = -1;
    int32_t exitEdge = -1;
    int32_t onPlaneEdge = -1;

    // The coordinates kept for 2-D tests (0 x, 1 y, 2 z) and the loop the tree skips.
    int32_t axisU = 0;
    int32_t axisV = 1;
    int32_t skippedLoop = -1;

    // The enclosure test. With countEnclosure the clipping walk counts it on the faces it
    // leaves in the scene, so that a run walks the scene once.
    bool countEnclosure = false;
    CVector3 testPoint{0, 0, 0};
    int32_t hitCount = 0;
    CFacesetNode* pNearest = nullptr;
    double nearestDistance = 0;

private:
    struct TouchedFaceset {
        CFacesetNode* faceset;
        bool closedBefore;
        bool created;      // made by this run
        uint64_t content;  // FacesetContent when first touched
    };
    TargetFaceLink* m_pLinks = nullptr;
    std::vector<TouchedFaceset> m_touched;
    bool m_removedFaceset = false;
};

// The closed-shell check of face sets taken together: every directed edge (outer contours as
// wound, hole contours reversed, since holes keep the outer contour's winding) must be
// covered by collinear edges (both ends within tolerance of its line) running the other way.
// Where splitting leaves a T-junction, reverse pieces cover an edge together.
// - kExact: each edge is covered exactly once in reverse and by no other edge in its own
//   direction (one solid per face set, nothing touching).
// - kTouching: edges matched exactly by a reverse edge with the same end points cancel
//   first; each edge left must then be covered as often in reverse as in its own direction,
//   itself included. Solids joined in one face set may so touch along an edge or a side.
enum class EShellRule { kExact, kTouching };
// The first edge that fails, with its reverse cover and its cover in its own direction.
struct ShellEdgeFault {
    CVector3 start, end;
    double reverseCover;
    double sameCover;
};
std::optional<ShellEdgeFault> FindShellFault(const std::vector<const CFacesetNode*>& facesets, EShellRule rule,
                                             double tolerance = 2e-5);
// The face set is a closed shell by the touching rule; an empty face set is closed.
bool IsClosedShell(const CFacesetNode& faceset);
// A closed shell that encloses a positive volume (or no face at all): a solid as the
// operation promises to leave it.
bool IsClosedSolidShell(const CFacesetNode& faceset);

// Attaches a state to a mesh for one run and, on every exit, resets the mesh: every edge
// state, edge face set and face done flag becomes 0, and the mesh's texture is released.
class CSolidOpRun {
public:
    // keepTexture leaves the mesh's texture (and its faces' handles) for a run that follows;
    // the mesh's destructor releases it in the end.
    CSolidOpRun(CShapeMesh& mesh, CSolidOpState& state, bool keepTexture = false);
    ~CSolidOpRun();
    CSolidOpRun(const CSolidOpRun&) = delete;
    CSolidOpRun& operator=(const CSolidOpRun&) = delete;

private:
    CShapeMesh& m_mesh;
    bool m_keepTexture;
};

// A test seam: called before each scene edit the operation records (face added or removed,
// face set added, removed or merged). A hook that throws makes the run fail there. Tests only;
// set it while no operation runs.
void SetSolidOpEditHook(std::function<void()> hook);
// Calls the hook; every recorded edit of a run (here and in the face splitting) calls it first.
void BeforeSolidOpEdit();
// Adds a hole to a face of a run, recorded for undo when the face is in the live scene; the
// hole takes the face's live mark.
void InsertSolidOpHole(CFace& face, std::unique_ptr<CHole> hole);

// Merges face sets a and b, both reached by one kept region of the tool, at their lowest
// common ancestor: a survives when that ancestor is a's parent, b when it is b's, otherwise a
// new face set there takes both. Every tool edge and target-face link, and with
// withSplitArrays every cut interval and loop, that refers to the merged face set then refers
// to the survivor. Returns the survivor; a when the two have no common ancestor (nothing
// happens). Needs a run attached to the mesh.
CFacesetNode* MergeFacesets(CShapeMesh& mesh, CFacesetNode* a, CFacesetNode* b, bool withSplitArrays);
