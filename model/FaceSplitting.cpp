#include "model/FaceSplitting.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "model/Face.h"
#include "model/FacesetNode.h"

namespace {

// The side of a point at signed distance d from a cut plane: 1 in front, -1 behind, 0 on it.
int PlaneSide(double d)
{
    return d > kCutPlaneTolerance ? 1 : d < -kCutPlaneTolerance ? -1 : 0;
}

// The chord position of a point: distance along the chord times the chord's length.
double ChordPosition(const CSolidOpState& state, const CVector3& x)
{
    return Dot(x - state.chordStart, state.chordEnd - state.chordStart);
}

// A piece too short to count, or lying beyond either end of the chord.
bool OutsideChord(const CSolidOpState& state, double t0, double t1)
{
    const double eps = state.chordTolerance;
    return std::fabs(t1 - t0) <= 2 * eps || std::max(t0, t1) < eps ||
           std::min(t0, t1) > state.chordLengthSquared - eps;
}

// A piece, its ends in chord order, that ends before the chord, starts after it or is too short.
bool BadNormalizedPiece(const CSolidOpState& state, const CutInterval& piece)
{
    const double eps = state.chordTolerance;
    return piece.value1 < eps || piece.value0 > state.chordLengthSquared - eps ||
           piece.value1 - piece.value0 <= 2 * eps;
}

CutInterval BoundaryPiece(const CVector3& start, const CVector3& end, int32_t edge)
{
    CutInterval piece;
    piece.start = start;
    piece.end = end;
    piece.pOwner = nullptr;
    piece.onEdge = edge;
    return piece;
}

// Splits the boundary piece of this edge (from position first on) that has p strictly inside.
void SplitBoundaryAt(CSolidOpState& state, size_t first, const CVector3& p)
{
    std::vector<CutInterval>& pieces = state.intervals;
    for (size_t j = first; j < pieces.size(); ++j) {
        const CVector3 d = pieces[j].end - pieces[j].start;
        const double margin = kCutPlaneTolerance * Length(d);
        if (Dot(p - pieces[j].start, d) > margin && Dot(p - pieces[j].end, d) < -margin) {
            const CVector3 oldEnd = pieces[j].end;
            const int32_t edge = pieces[j].onEdge;
            pieces[j].end = p;
            pieces.push_back(BoundaryPiece(p, oldEnd, edge));
            return;
        }
    }
}

bool LoopHasOwnedPiece(const CSolidOpState& state, int loop)
{
    const CutLoop& l = state.loops[static_cast<size_t>(loop)];
    for (int k = l.first; k < l.first + l.count; ++k)
        if (state.intervals[static_cast<size_t>(k)].pOwner)
            return true;
    return false;
}

// The loop (never the skipped one) whose run holds position k, or -1.
int LoopAtPosition(const CSolidOpState& state, int k)
{
    for (size_t l = 0; l < state.loops.size(); ++l) {
        const CutLoop& loop = state.loops[l];
        if (k >= loop.first && k < loop.first + loop.count)
            return static_cast<int>(l) == state.skippedLoop ? -1 : static_cast<int>(l);
    }
    return -1;
}

// The loop takes the owner when it has none; a different one is merged with the loop's.
void GiveLoopOwner(CShapeMesh& mesh, CSolidOpState& state, int loop, CFacesetNode* owner, bool merge)
{
    CutLoop& l = state.loops[static_cast<size_t>(loop)];
    if (!l.pOwner) {
        l.pOwner = owner;
        return;
    }
    if (l.pOwner != owner && merge) {
        CFacesetNode* survivor = MergeFacesets(mesh, l.pOwner, owner, true);
        // The merge retargets every loop of the merged face set; a pair with no common
        // ancestor stays apart and the loop keeps its own.
        state.loops[static_cast<size_t>(loop)].pOwner = survivor;
    }
}

} // namespace

bool PlaneCutSegment(const CShapeMesh& mesh, CSolidOpState& state, int t, const CVector3& n, double c)
{
    const std::vector<CVector3>& vertices = mesh.GetVertices();
    state.entryEdge = -1;
    state.exitEdge = -1;
    state.onPlaneEdge = -1;

    // A convex face passes from front to back of the plane at most once around its boundary;
    // vertices within tolerance of the plane are passed over, so a plane through a vertex or
    // along an edge counts once too.
    const MeshFace& face = mesh.GetFaces()[static_cast<size_t>(t)];
    // The side of the last vertex off the plane, found from the back. (GCC 12's vectoriser at
    // -O3 miscompiles the forward loop that keeps the last such side, a conditional reduction
    // with nothing undefined in it; this loop stops early and is not vectorised.)
    int lastSide = 0;
    for (size_t k = face.vertices.size(); k-- > 0 && lastSide == 0;)
        lastSide = PlaneSide(Dot(n, vertices[static_cast<size_t>(face.vertices[k])]) - c);
    int frontToBack = 0;
    for (int32_t index : face.vertices) {
        const int side = PlaneSide(Dot(n, vertices[static_cast<size_t>(index)]) - c);
        if (side == 0)
            continue;
        if (lastSide == 1 && side == -1)
            ++frontToBack;
        lastSide = side;
    }
    if (frontToBack > 1)
        throw CSolidOpError("a tool face crosses a target plane more than twice");

    const std::vector<MeshEdge>& edges = mesh.GetEdges();
    for (size_t e = 0; e < edges.size(); ++e) {
        const MeshEdge& edge = edges[e];
        if (edge.face0 != t && edge.face1 != t)
            continue;
        const CVector3& p = vertices[static_cast<size_t>(edge.v0)];
        const CVector3& q = vertices[static_cast<size_t>(edge.v1)];
        const double dp = Dot(n, p) - c;
        const double dq = Dot(n, q) - c;
        const int cp = PlaneSide(dp);
        const int cq = PlaneSide(dq);
        if (cp == cq) {
            if (cp == 0)
                state.onPlaneEdge = static_cast<int32_t>(e);
            continue;
        }
        const CVector3 x = p + (q - p) * (dp / (dp - dq));
        // T's boundary passes from front to back here when it runs p -> q with q behind p,
        // or q -> p with p behind q.
        if ((edge.face0 == t) == (dq < dp)) {
            state.chordStart = x;
            state.entryEdge = static_cast<int32_t>(e);
        } else {
            state.chordEnd = x;
            state.exitEdge = static_cast<int32_t>(e);
        }
    }
    if (state.entryEdge < 0 || state.exitEdge < 0)
        return false;
    state.chordLengthSquared = LengthSquared(state.chordEnd - state.chordStart);
    state.chordTolerance = std::sqrt(state.chordLengthSquared) * kChordToleranceFactor;
    // L^2 <= 2 eps means |B - A| <= 1e-5.
    return state.chordLengthSquared > 2 * state.chordTolerance;
}

int ClipSegmentByContour(const CShapeMesh& mesh, CSolidOpState& state, int t, const CContour& contour,
                         CFacesetNode* owner)
{
    const MeshFace& face = mesh.GetFaces()[static_cast<size_t>(t)];
    const CVector3& m = face.normal;
    const double k = face.constant;
    // When collecting, a contour point lying in the tool face's plane counts as in front.
    const double tau = state.Collecting() ? -kCutPlaneTolerance : kCutPlaneTolerance;
    std::vector<CutInterval>& pieces = state.intervals;
    const std::vector<CVector3>& vs = contour.m_vertices;
    const size_t s = pieces.size();
    if (vs.empty())
        return 0;

    enum { kNone, kOpen, kClosed } st = kNone;
    bool reversed = false;
    bool emptyFirst = false;
    // Checks the piece at position i, dropping it when it does not count.
    auto checkPiece = [&](size_t i) {
        const CutInterval& piece = pieces[i];
        if (OutsideChord(state, piece.value0, piece.value1))
            pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(i));
        else if (piece.value1 < piece.value0)
            reversed = true;
    };

    CVector3 prev = vs.back();
    double dp = Dot(m, prev) - k;
    for (const CVector3& v : vs) {
        const double dv = Dot(m, v) - k;
        if (st != kOpen && dp <= tau && dv > tau) {
            const CVector3 x = prev + (v - prev) * (dp / (dp - dv));
            CutInterval piece;
            piece.start = x;
            piece.value0 = ChordPosition(state, x);
            piece.pOwner = owner;
            pieces.push_back(piece);
            st = kOpen;
        } else if (st != kClosed && dp > tau && dv <= tau) {
            const bool wasOpen = st == kOpen;
            if (st == kNone) {
                // The contour began in front: this exit closes the piece that the last entry
                // of the contour opens; its start is filled in at the end.
                CutInterval piece;
                piece.pOwner = owner;
                pieces.push_back(piece);
                emptyFirst = true;
            }
            const CVector3 x = v + (prev - v) * (dv / (dv - dp));
            pieces.back().end = x;
            pieces.back().value1 = ChordPosition(state, x);
            if (wasOpen)
                checkPiece(pieces.size() - 1);
            st = kClosed;
        }
        prev = v;
        dp = dv;
    }

    if (st == kOpen && emptyFirst && pieces.size() > s + 1) {
        CutInterval& first = pieces[s];
        first.start = pieces.back().start;
        first.value0 = pieces.back().value0;
        first.pOwner = pieces.back().pOwner;
        pieces.pop_back();
        checkPiece(s);
    } else if (st == kOpen) {
        // An open piece without a first exit to join cannot happen around a closed contour;
        // it is dropped rather than left without an end.
        pieces.pop_back();
    } else if (emptyFirst) {
        pieces.erase(pieces.begin() + static_cast<std::ptrdiff_t>(s));
    }

    if (reversed)
        NormalizeIntervals(state, static_cast<int>(s));
    return static_cast<int>(pieces.size() - s);
}

void NormalizeIntervals(CSolidOpState& state, int s)
{
    std::vector<CutInterval>& p = state.intervals;
    for (int r = static_cast<int>(p.size()) - 1; r >= s;) {
        CutInterval& rp = p[static_cast<size_t>(r)];
        if (!(rp.value1 < rp.value0)) {
            --r;
            continue;
        }
        int f = -1;
        for (int j = s; j < static_cast<int>(p.size()); ++j) {
            const CutInterval& fp = p[static_cast<size_t>(j)];
            if (fp.value1 > fp.value0 && fp.value1 > rp.value1 && rp.value0 > fp.value0) {
                f = j;
                break;
            }
        }
        if (f < 0) {
            --r;
            continue;
        }
        CutInterval& fp = p[static_cast<size_t>(f)];
        std::swap(fp.end, rp.end);
        std::swap(fp.value1, rp.value1);
        const bool removeF = BadNormalizedPiece(state, fp);
        const bool removeR = BadNormalizedPiece(state, rp);
        const int next = r - 1 - ((removeF && f < r) ? 1 : 0);
        const int hi = std::max(f, r);
        const int lo = std::min(f, r);
        if (hi == f ? removeF : removeR)
            p.erase(p.begin() + hi);
        if (lo == f ? removeF : removeR)
            p.erase(p.begin() + lo);
        r = next;
    }
}

void SubtractHoleIntervals(CSolidOpState& state, int s, int h)
{
    std::vector<CutInterval>& p = state.intervals;
    const double eps = state.chordTolerance;
    const double l2 = state.chordLengthSquared;
    // The hole pieces leave the array at once; the outer pieces are then cut by each of
    // them, from the last one down.
    std::vector<CutInterval> holes(p.begin() + h, p.end());
    p.resize(static_cast<size_t>(h));
    for (auto it = holes.rbegin(); it != holes.rend(); ++it) {
        const CutInterval& hole = *it;
        for (size_t o = static_cast<size_t>(s); o < p.size();) {
            CutInterval& outer = p[o];
            if (!(outer.value0 < hole.value1 - eps && hole.value0 + eps < outer.value1)) {
                ++o;
                continue;
            }
            if (outer.value1 <= hole.value1 + eps || l2 <= hole.value1 + eps) {
                if (hole.value0 - eps <= outer.value0 || hole.value0 - eps <= 0) {
                    p.erase(p.begin() + static_cast<std::ptrdiff_t>(o));
                    continue;
                }
                outer.end = hole.start;
                outer.value1 = hole.value0;
                ++o;
                continue;
            }
            // The outer piece goes on beyond the hole: it keeps the part after the hole, and
            // a copy right after it the part before.
            if (outer.value0 < hole.value0 - eps && hole.value0 - eps > 0) {
                CutInterval before = outer;
                before.end = hole.start;
                before.value1 = hole.value0;
                outer.start = hole.end;
                outer.value0 = hole.value1;
                p.insert(p.begin() + static_cast<std::ptrdiff_t>(o + 1), before);
                o += 2;
                continue;
            }
            outer.start = hole.end;
            outer.value0 = hole.value1;
            ++o;
        }
    }
}

void ClampIntervalsToChord(CSolidOpState& state, int s)
{
    const double eps = state.chordTolerance;
    // A chord along a tool edge that lies in the target plane keeps pieces that end near its
    // ends where they are, unless they reach beyond; they split that edge instead.
    const double lo = (!state.Collecting() && state.onPlaneEdge >= 0) ? -eps : eps;
    const double hi = state.chordLengthSquared - lo;
    for (size_t k = static_cast<size_t>(s); k < state.intervals.size(); ++k) {
        CutInterval& piece = state.intervals[k];
        int32_t startEdge = -1;
        int32_t endEdge = -1;
        if (piece.value0 < lo) {
            piece.start = state.chordStart;
            startEdge = state.entryEdge;
        }
        if (piece.value1 > hi) {
            piece.end = state.chordEnd;
            endEdge = state.exitEdge;
        }
        piece.startEdge = startEdge;
        piece.endEdge = endEdge;
        piece.onEdge = state.onPlaneEdge;
    }
}

void BuildFaceCutGraph(const CShapeMesh& mesh, CSolidOpState& state, int t, int mode)
{
    std::vector<CutInterval>& p = state.intervals;
    const size_t cutCount = p.size();
    const std::vector<CVector3>& vertices = mesh.GetVertices();
    const std::vector<MeshEdge>& edges = mesh.GetEdges();
    for (size_t e = 0; e < edges.size(); ++e) {
        const MeshEdge& edge = edges[e];
        if (edge.face0 != t && edge.face1 != t)
            continue;
        CVector3 a = vertices[static_cast<size_t>(edge.v0)];
        CVector3 b = vertices[static_cast<size_t>(edge.v1)];
        if (edge.face0 != t)
            std::swap(a, b);
        if (mode == 1)
            std::swap(a, b);
        const size_t first = p.size();
        p.push_back(BoundaryPiece(a, b, static_cast<int32_t>(e)));
        const int32_t edgeIndex = static_cast<int32_t>(e);
        for (size_t k = 0; k < cutCount; ++k) {
            // Copied: splitting appends to the array.
            const CutInterval cut = p[k];
            if (cut.startEdge == edgeIndex) {
                SplitBoundaryAt(state, first, cut.start);
            } else if (cut.endEdge == edgeIndex) {
                SplitBoundaryAt(state, first, cut.end);
            } else if (cut.onEdge == edgeIndex) {
                SplitBoundaryAt(state, first, cut.start);
                SplitBoundaryAt(state, first, cut.end);
            }
        }
    }
}

bool ValidateLoopTree(CSolidOpState& state)
{
    state.skippedLoop = -1;
    for (size_t l = 0; l < state.loops.size(); ++l) {
        const int li = static_cast<int>(l);
        if (li == state.skippedLoop)
            continue;
        const CutLoop& loop = state.loops[l];
        if (loop.parent < 0 && loop.clockwise) {
            if (state.skippedLoop >= 0 || LoopHasOwnedPiece(state, li))
                return false;
            state.skippedLoop = li;
        } else if (loop.parent >= 0 && loop.parent != state.skippedLoop && !loop.flat &&
                   loop.clockwise == state.loops[static_cast<size_t>(loop.parent)].clockwise) {
            if (state.skippedLoop >= 0 || LoopHasOwnedPiece(state, loop.parent))
                return false;
            state.skippedLoop = loop.parent;
        }
    }
    return true;
}

bool AssignEdgeStates(CShapeMesh& mesh, CSolidOpState& state, int t)
{
    // Loop owners: counter-clockwise loops first, then clockwise ones, which also hand their
    // owner to the loop around them.
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t l = 0; l < state.loops.size(); ++l) {
            const int li = static_cast<int>(l);
            if (li == state.skippedLoop || state.loops[l].clockwise != pass)
                continue;
            const CutLoop loop = state.loops[l];
            for (int k = loop.first; k < loop.first + loop.count; ++k)
                if (CFacesetNode* owner = state.intervals[static_cast<size_t>(k)].pOwner)
                    GiveLoopOwner(mesh, state, li, owner, true);
            const CutLoop& now = state.loops[l];
            if (pass == 1 && now.parent >= 0 && now.pOwner)
                GiveLoopOwner(mesh, state, now.parent, now.pOwner, !now.flat);
        }
    }

    std::vector<MeshEdge>& edges = mesh.GetEdges();
    for (size_t e = 0; e < edges.size(); ++e) {
        if (edges[e].face0 != t && edges[e].face1 != t)
            continue;
        int s = MeshEdgeState::kDrop;
        CFacesetNode* f = nullptr;
        bool outsideLoops = false;
        for (size_t k = 0; k < state.intervals.size(); ++k) {
            const CutInterval& piece = state.intervals[k];
            if (piece.pOwner || piece.onEdge != static_cast<int32_t>(e))
                continue;
            const int loop = LoopAtPosition(state, static_cast<int>(k));
            if (loop < 0) {
                outsideLoops = true;
            } else if (s == MeshEdgeState::kDrop) {
                f = state.loops[static_cast<size_t>(loop)].pOwner;
                s = state.loops[static_cast<size_t>(loop)].flat ? MeshEdgeState::kKeepFlat : MeshEdgeState::kKeep;
            }
        }
        // Part of the edge in a kept loop and part outside every loop, in whichever order the
        // pieces come: the kept region reaches only part of the edge.
        if (s == MeshEdgeState::kKeep && outsideLoops)
            s = MeshEdgeState::kConflict;

        MeshEdge& edge = edges[e];
        if (s == MeshEdgeState::kKeepFlat) {
            if (edge.state == MeshEdgeState::kUnknown)
                edge.state = MeshEdgeState::kKeepFlat;
            if (!edge.pResult)
                edge.pResult = f;
            continue;
        }
        if (edge.state != MeshEdgeState::kUnknown && edge.state != s && edge.state != MeshEdgeState::kKeepFlat)
            return false;
        edge.state = s;
        if (s == MeshEdgeState::kKeep && f) {
            if (!edge.pResult)
                edge.pResult = f;
            else if (edge.pResult != f)
                MergeFacesets(mesh, edge.pResult, f, true);  // retargets this edge too
        }
    }
    return true;
}

void EmitLoopFaces(CShapeMesh& mesh, CSolidOpState& state, int t, int parent, CFace* host)
{
    for (size_t l = 0; l < state.loops.size(); ++l) {
        const int li = static_cast<int>(l);
        const CutLoop& loop = state.loops[l];
        if (loop.parent != parent)
            continue;
        if (li == state.skippedLoop || loop.flat) {
            EmitLoopFaces(mesh, state, t, li, nullptr);
        } else if (!loop.clockwise) {
            if (!loop.pOwner)
                continue;
            auto face = std::make_unique<CFace>();
            LoopToContour(state, li, face->m_outer, state.Collecting());
            mesh.SetToolAppearance(t, *face);
            state.Touch(loop.pOwner);
            BeforeSolidOpEdit();
            CFace* added = loop.pOwner->AddFace(std::move(face));
            EmitLoopFaces(mesh, state, t, li, added);
        } else if (host) {
            auto hole = std::make_unique<CHole>();
            LoopToContour(state, li, hole->m_contour, !state.Collecting());
            InsertSolidOpHole(*host, std::move(hole));
            EmitLoopFaces(mesh, state, t, li, nullptr);
        }
    }
}

// ---- the mesh's steps ----

int CShapeMesh::SplitToolFace(int t, int mode)
{
    if (!m_pState)
        throw CSolidOpError("no run attached");
    CSolidOpState& state = *m_pState;
    state.intervals.clear();
    for (TargetFaceLink* link = state.GetLinks(); link; link = link->pNext) {
        if (!PlaneCutSegment(*this, state, t, link->normal, link->constant))
            continue;
        const int s = static_cast<int>(state.intervals.size());
        if (ClipSegmentByContour(*this, state, t, link->pFace->m_outer, link->pOwner) == 0)
            continue;
        link->touched = 1;
        const int h = static_cast<int>(state.intervals.size());
        for (const CHole* hole : link->pFace->m_holes)
            ClipSegmentByContour(*this, state, t, hole->m_contour, link->pOwner);
        if (static_cast<int>(state.intervals.size()) > h)
            SubtractHoleIntervals(state, s, h);
        ClampIntervalsToChord(state, s);
    }
    if (state.intervals.empty())
        return 0;

    BuildFaceCutGraph(*this, state, t, mode);
    state.loops.clear();
    state.skippedLoop = -1;
    const MeshFace& face = m_faces[static_cast<size_t>(t)];
    const CVector3 reference = mode == 1 ? face.normal * -1.0 : face.normal;
    for (int i = 0; i < static_cast<int>(state.intervals.size());)
        i += TraceCutLoop(state, i, reference);

    if (state.loops.empty())
        return 0;
    if (state.loops.size() == 1 && !LoopHasOwnedPiece(state, 0))
        return 0;

    ChooseProjectionAxes(state, face.normal);
    BuildLoopTree(state);
    if (!ValidateLoopTree(state))
        throw CSolidOpError("the loops of a cut tool face do not nest");
    if (!AssignEdgeStates(*this, state, t))
        throw CSolidOpError("conflicting edge states on a cut tool face");
    EmitLoopFaces(*this, state, t, -1, nullptr);
    m_faces[static_cast<size_t>(t)].done = 1;
    return 1;
}
