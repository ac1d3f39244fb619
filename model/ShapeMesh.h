#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "model/Face.h"
#include "model/Geometry.h"
#include "model/ShapeDescription.h"
#include "model/TextureCache.h"

class CFacesetNode;
class CSceneNode;
class CSolidOpState;
struct TargetFaceLink;

// One edge of the tool mesh with the two faces that share it. Vertices and faces are indices
// into the mesh's arrays.
struct MeshEdge {
    int32_t v0 = -1;      // first vertex
    int32_t v1 = -1;      // second vertex
    int32_t face0 = -1;   // the face in whose winding the edge runs first -> second
    int32_t face1 = -1;   // the face in whose winding it runs second -> first
    // 0 unknown, 1 keep, 2 keep (decided from a flat loop), 3 drop, 4 conflict. Written by the
    // solid operation; 0 after building and after every operation.
    int32_t state = 0;
    // The scene face set that receives the kept tool faces next to this edge; null after
    // building and after every operation.
    CFacesetNode* pResult = nullptr;

    // The edge's other face as seen from face f (which must be one of its two).
    int32_t OtherFace(int32_t f) const { return f == face0 ? face1 : face0; }
};

struct MeshEdgeState {
    static constexpr int32_t kUnknown = 0;
    static constexpr int32_t kKeep = 1;
    static constexpr int32_t kKeepFlat = 2;
    static constexpr int32_t kDrop = 3;
    static constexpr int32_t kConflict = 4;
};

// One face of the tool mesh: vertex indices in the face's winding, its plane, appearance and
// texture mapping.
struct MeshFace {
    std::vector<int32_t> vertices;
    CVector3 normal{0, 0, 0};   // unit length; zero for a degenerate face
    double constant = 0;        // normal . vertex 0; p lies in front when normal . p > constant
    CColorRGB color;
    // Not a reference of its own: every textured face shows the one texture the mesh acquired.
    TextureHandle texture = nullptr;
    TextureMapping mapping{};
    const CFaceMask* pMask = nullptr;  // the mesh's mask, or null
    int32_t done = 0;  // set by the solid operation once the face is split or decided
};

// One part of a shape description made ready for the solid operation: placed in the target
// node's coordinates, with face planes, appearance, texture mapping and an edge table pairing
// every edge with its two faces.
//
// A mesh belongs to one application of a shape and is used only under ShapeOpLock on the
// thread that applies the shape.
class CShapeMesh {
public:
    // Tolerance of a point against a plane, and of the box around the tool.
    static constexpr double kPlaneTolerance = 5e-6;
    // The thinnest tool Build accepts (across every face plane), and the largest coordinate
    // of a placed tool vertex.
    static constexpr double kMinThickness = 4 * kPlaneTolerance;
    static constexpr double kMaxCoordinate = 1e8;
    // Draws RandomFaceColors makes for one face before it settles for the best one drawn.
    static constexpr int kMaxColorDraws = 1000;

    CShapeMesh() = default;
    CShapeMesh(const CShapeMesh&) = delete;
    CShapeMesh& operator=(const CShapeMesh&) = delete;
    // The solid operation releases the mesh's texture; a mesh destroyed before it ran releases
    // the texture itself.
    ~CShapeMesh() { ReleaseTexture(m_texture); }

    // Builds the mesh from one part, each vertex scaled per axis and then placed by the frame.
    // Refuses (false, the mesh left empty) a part whose indices are not valid, whose directed
    // edges do not pair exactly once with their reverse, that has a face without area, or that
    // is not convex once placed (a vertex more than kPlaneTolerance in front of a face plane,
    // or a face's own vertex that far off its plane), that is no thicker than kMinThickness
    // across some face plane, or that has a placed vertex beyond kMaxCoordinate.
    // The solid operation relies on all of these: the edge table holds one record per pair,
    // and "behind every tool plane" means "inside" only for a convex closed tool.
    bool Build(const CShapePart& part, const CVector3& scale, const CFrame& frame);

    // A random colour for every face: away from black, white and every neighbour that comes
    // earlier in the face array (squared distance above 4096 each). The clock seeds the
    // generator; a test passes its own seed. After kMaxColorDraws draws a face takes the draw
    // that lay farthest from all of them.
    void RandomFaceColors();
    void RandomFaceColors(uint32_t seed);

    // A grey for every face from the angle between its normal and the light: high when the
    // normal points along the light, low when it points away.
    void ShadeFaces(const CVector3& light, int32_t low, int32_t high);

    // Gives every face the 8-byte transparency mask.
    void SetMask(const CFaceMask& mask);

    // Textures the mesh from its first face outwards across the edge table. start, first and
    // second are where the texture's origin, (1, 0) and (0, 1) corners lie on the first face,
    // in world units along its first edge and across it; null takes the defaults (origin at
    // (0, 0), one repeat per 4 world units). When recorded is not empty it receives the
    // coordinates that replay this texturing: entries 0..2 for the first face, then one per
    // face reached (face count + 2 entries hold them all; a shorter span keeps what fits).
    // Returns 1, or 0 when the texture cannot be acquired.
    int SpreadTexture(std::string_view name, const CTexCoord* start, const CTexCoord* first,
                      const CTexCoord* second, std::span<CTexCoord> recorded = {});
    // Textures the mesh from a part's stored coordinates (face count + 2 entries), or as
    // SpreadTexture with the defaults when there are none (or fewer than 3). Faces reached
    // beyond the last entry take (0, 0) for their third point. Returns 1 or 0 as above.
    int SpreadPartTexture(std::string_view name, std::span<const CTexCoord> coordinates);

    // ---- the solid operation (a run's working state lives in a CSolidOpState) ----

    // Combines the tool with the face sets of the target's subtree: mode 0 adds the tool's
    // volume, 1 carves it out. Returns 1 when the operation ran to its end (whether or not
    // anything changed), 0 when it failed; the caller then undoes the actions already recorded
    // (ApplyToNode aborts its group). On every return the edge states, edge face sets and done
    // flags are 0 and the mesh's texture is released. Call under ShapeOpLock.
    int ClipSceneBySolid(CSceneNode* target, int mode);
    // The collecting variant of Cut and Copy: copies the part of the target's subtree that
    // lies inside the tool into new face sets under the collector, one per source face set,
    // leaving the scene alone; when mode is not 0 (Cut) it then carves the same region out of
    // the scene. Returns 1, or 0 when a run failed (or there is no collector).
    int ClipSceneBySolidCollect(CSceneNode* target, CSceneNode* collector, int mode);
    // Whether the last run that returned 1 changed the scene (CSolidOpState::ChangedScene).
    bool ChangedScene() const { return m_changedScene; }
    // A run fails when it would leave open a face set it touched that was closed before. With
    // checkInputs false it takes every touched face set for closed before without looking,
    // which saves a shell check per face set; a run that then fails so (OpenResult) must be
    // repeated with the check to know whether an open input caused it.
    void SetCheckInputShells(bool checkInputs) { m_checkInputShells = checkInputs; }
    bool OpenResult() const { return m_openResult; }

    // The accessors.
    int GetVertexCount() const { return static_cast<int>(m_vertices.size()); }
    int GetEdgeCount() const { return static_cast<int>(m_edges.size()); }
    int GetFaceCount() const { return static_cast<int>(m_faces.size()); }
    const std::vector<CVector3>& GetVertices() const { return m_vertices; }
    const std::vector<MeshEdge>& GetEdges() const { return m_edges; }
    std::vector<MeshEdge>& GetEdges() { return m_edges; }
    const std::vector<MeshFace>& GetFaces() const { return m_faces; }
    std::vector<MeshFace>& GetFaces() { return m_faces; }
    const CVector3& GetBoxMin() const { return m_boxMin; }
    const CVector3& GetBoxMax() const { return m_boxMax; }
    TextureHandle GetTexture() const { return m_texture; }
    const CFaceMask& GetMask() const { return m_mask; }
    const std::vector<double>& GetVertexDistances() const { return m_distances; }
    const std::vector<CVector3>& GetSectionPoints() const { return m_sectionPoints; }

    // ---- steps of the solid operation, each called with a run's state attached ----

    // Classifies a contour against the tool: -1 inside (behind or within tolerance of every
    // tool plane), 0 crossing, 1 outside. tolerance is kPlaneTolerance, or its negative when
    // collecting, so that faces on the tool's surface do not count as inside.
    int ClassifyContour(const CContour& contour, double tolerance) const;
    // Stores every vertex's signed distance to the plane; true when the tool has vertices on
    // both sides, or on one side and in it (not all in one class of below, on, above).
    bool TestPlane(const CVector3& normal, double constant);
    // The polygon in which the tool's surface crosses the plane last given to TestPlane,
    // counter-clockwise about the plane's normal, in the section points; returns its size.
    // Raises CSolidOpError when the walk around the tool does not close.
    int ComputeSection(const CVector3& normal);
    // Walks the target with the clipping step: faces inside the tool are removed (with face
    // sets left empty), faces whose plane the tool crosses get a target-face link.
    void CollectTargetFaces(CSceneNode* target);
    // Whether the tool lies inside a closed solid of the target's subtree (1) or not (0), by
    // the parity of the faces above a test point inside the tool; nearest receives the face
    // set of the lowest upward-facing one.
    int EnclosureTest(CSceneNode* target, CFacesetNode*& nearest);
    // Adds a copy of tool face t, reversed when reversed is set, to the face set.
    void AddToolFace(int t, CFacesetNode* faceset, bool reversed) const;
    // Gives a new face (not yet in the scene) tool face t's colour, texture (a reference of
    // its own), mapping and mask.
    void SetToolAppearance(int t, CFace& face) const;
    // Cuts tool face t along the target faces of the run's links and adds its pieces on the
    // kept side to their face sets; returns 1 when the face was split (and marks it done),
    // 0 when it was not. Raises CSolidOpError when the cut's loops or edge states are
    // inconsistent, or the face is not convex.
    int SplitToolFace(int t, int mode);
    // One flood step at tool face t, which is not done: when its edges decide it, adds it to
    // the face set of the kept region next to it (or drops it), passes its state on to its
    // undecided edges, marks it done and returns 1; returns 0 when nothing is known yet.
    // Raises CSolidOpError when its edges disagree.
    int FloodStep(int t, int mode);
    // Runs flood steps over the faces not done, rescanning from the first after each, until a
    // whole scan makes none.
    void FloodToolFaces(int mode);
    // Inserts the section hole of every touched target face and replaces the face by its
    // pieces outside the tool (inside when collecting); untouched copies leave the collector.
    // Raises CSolidOpError when a face cannot be re-traced.
    void SplitTouchedTargets();
    // Re-traces one target face with its section hole already inserted and re-emits it.
    // Returns 1; raises CSolidOpError when a piece closes no loop (not when collecting).
    int SplitTargetFace(TargetFaceLink& link);

    // The state of the run in progress, or null.
    CSolidOpState* GetState() const { return m_pState; }

private:
    friend class CSolidOpRun;

    // One run of the operation; keepTexture leaves the mesh's texture for a run that follows.
    int RunSolidOperation(CSceneNode* target, int mode, CSceneNode* collector, bool keepTexture);
    friend class CShapeMeshTestAccess;  // tests build meshes the part checks would refuse

    // Spreads from the first face, which is already mapped; replay, when not empty, supplies
    // every reached face's third coordinates from entry 3 on.
    void SpreadFromFirstFace(std::span<CTexCoord> recorded, std::span<const CTexCoord> replay);
    void UnfoldInto(int edge, int g, std::span<CTexCoord> recorded, std::span<const CTexCoord> replay,
                    size_t& next);
    bool AcquireTexture(std::string_view name);

    int OnPlaneSection(const CVector3& normal);

    std::vector<CVector3> m_vertices;
    std::vector<MeshEdge> m_edges;
    std::vector<MeshFace> m_faces;
    CVector3 m_boxMin{0, 0, 0};
    CVector3 m_boxMax{0, 0, 0};
    TextureHandle m_texture = nullptr;  // one reference, released by the solid operation
    CFaceMask m_mask{};
    std::vector<double> m_distances;       // scratch: one signed distance per vertex
    std::vector<CVector3> m_sectionPoints; // scratch: one point per edge
    CSolidOpState* m_pState = nullptr;
    bool m_changedScene = false;
    bool m_checkInputShells = true;
    bool m_openResult = false;
};

// Texture coordinates of a point under the affine map of a mapping's three points. A mapping
// whose points are collinear maps along the line they span, or everything to point 0's
// coordinates when they coincide.
void MappingUv(const TextureMapping& mapping, const CVector3& point, float& u, float& v);
