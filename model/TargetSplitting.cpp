#include "model/TargetSplitting.h"

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

#include "model/CutLoops.h"
#include "model/Face.h"
#include "model/FacesetNode.h"
#include "model/GroupNode.h"
#include "model/ListEditAction.h"
#include "model/ShapeMesh.h"

namespace {

constexpr double kTol = CShapeMesh::kPlaneTolerance;

std::function<bool()>& RetraceFailHook()
{
    static std::function<bool()> hook;
    return hook;
}

// Whether every piece of the loop comes from the contour.
bool LoopFrom(const CSolidOpState& state, const CutLoop& loop, const CContour* contour)
{
    for (int k = loop.first; k < loop.first + loop.count; ++k)
        if (state.intervals[static_cast<size_t>(k)].pContour != contour)
            return false;
    return true;
}

// Splits piece j at x, at position `at` along the edge it comes from: it ends there and the
// rest is inserted right after it.
void SplitPieceAt(std::vector<CutInterval>& pieces, size_t j, const CVector3& x, double at)
{
    CutInterval rest = pieces[j];
    rest.start = x;
    rest.value0 = at;
    pieces[j].end = x;
    pieces[j].value1 = at;
    pieces.insert(pieces.begin() + static_cast<std::ptrdiff_t>(j) + 1, rest);
}

} // namespace

void SetTargetRetraceFailHook(std::function<bool()> hook)
{
    RetraceFailHook() = std::move(hook);
}

void CopyFaceLook(const CFace& from, CFace& to)
{
    // The copy takes a texture reference of its own.
    to.m_appearance = from.m_appearance;
    to.m_pMapping = from.m_pMapping ? std::make_unique<TextureMapping>(*from.m_pMapping) : nullptr;
    to.m_motion[0] = from.m_motion[0];
    to.m_motion[1] = from.m_motion[1];
    to.m_motion2 = from.m_motion2;
}

int CollectTargetIntervals(CSolidOpState& state, const CContour& contour, bool hole, const CVector3& normal)
{
    std::vector<CutInterval>& pieces = state.intervals;
    const std::vector<CVector3>& vertices = contour.m_vertices;
    const size_t before = pieces.size();
    if (vertices.empty())
        return 0;
    // Pieces of earlier contours lie below k; this contour's are not cut against each other.
    size_t k = before;
    CVector3 prev = vertices.back();
    for (size_t index = 0; index < vertices.size(); ++index) {
        const CVector3& v = vertices[index];
        // Holes are traversed backwards, so that they wind clockwise about the normal.
        const CVector3 start = hole ? v : prev;
        const CVector3 end = hole ? prev : v;
        const double length = Length(end - start);
        // A short edge merges into the next one; the last edge always closes the contour,
        // unless it has no length at all.
        if ((length <= kTargetShortEdge && index + 1 != vertices.size()) || length == 0)
            continue;
        const CVector3 u = (end - start) / length;
        const CVector3 w = Cross(normal, u);

        size_t first = pieces.size();  // this edge's pieces run from here to the end
        CutInterval piece;
        piece.start = start;
        piece.end = end;
        piece.value0 = 0;
        piece.value1 = length;
        piece.pContour = &contour;
        pieces.push_back(piece);

        for (size_t j = 0; j < k; ++j) {
            const CVector3 jStart = pieces[j].start;
            const CVector3 jEnd = pieces[j].end;
            const double s0 = Dot(jStart - start, w);
            const double s1 = Dot(jEnd - start, w);
            if (!((s0 <= kTol && s1 >= -kTol) || (s0 >= -kTol && s1 <= kTol)))
                continue;
            const bool atStart = std::fabs(s0) <= kTol;
            // A piece touching the line with its end only is met again by the piece after it.
            if (!atStart && std::fabs(s1) <= kTol)
                continue;
            const CVector3 x = atStart ? jStart : jStart + (jEnd - jStart) * (s0 / (s0 - s1));
            const double t = Dot(x - start, u);
            if (t < -kTol || t > length + kTol)
                continue;
            if (!atStart) {
                SplitPieceAt(pieces, j, x, pieces[j].value0 + Length(x - jStart));
                ++k;
                ++first;
            }
            for (size_t m = first; m < pieces.size(); ++m) {
                if (pieces[m].value0 + kTol < t && t < pieces[m].value1 - kTol) {
                    SplitPieceAt(pieces, m, x, t);
                    break;
                }
            }
        }
        prev = v;
    }
    return static_cast<int>(pieces.size() - before);
}

void EmitTargetFaces(CSolidOpState& state, TargetFaceLink& link)
{
    CFace* old = link.pFace;
    std::vector<CutLoop>& loops = state.loops;
    const bool collecting = state.Collecting();
    bool reused = false;
    for (int l = static_cast<int>(loops.size()) - 1; l >= 0; --l) {
        const CutLoop& loop = loops[static_cast<size_t>(l)];
        if (loop.clockwise || loop.flat)
            continue;
        // When collecting only the loops nested in an outline are the part inside the tool.
        if (collecting && (loop.parent < 0 || loops[static_cast<size_t>(loop.parent)].clockwise))
            continue;

        CFace* face;
        const bool reuse = !reused && LoopFrom(state, loop, &old->m_outer);
        if (reuse) {
            face = old;
            reused = true;
            // The face keeps the holes that a loop of its own still traces, and loses those the
            // section swallowed.
            CHole* hole = old->m_holes.GetHead();
            while (hole) {
                CHole* next = CSList<CHole>::GetNext(hole);
                int found = -1;
                for (size_t m = 0; m < loops.size() && found < 0; ++m) {
                    const CutLoop& candidate = loops[m];
                    if (candidate.clockwise && !candidate.flat && candidate.parent == l &&
                        LoopFrom(state, candidate, &hole->m_contour))
                        found = static_cast<int>(m);
                }
                if (found >= 0) {
                    loops[static_cast<size_t>(found)].flat = 1;  // done
                } else {
                    BeforeSolidOpEdit();
                    AddUndoActionOf<CListEditAction<CHole>>(old->m_live != 0, &old->m_holes, hole,
                                                            CListEditAction<CHole>::kIn);
                }
                hole = next;
            }
        } else {
            auto piece = std::make_unique<CFace>();
            LoopToContour(state, l, piece->m_outer, false);
            CopyFaceLook(*old, *piece);
            BeforeSolidOpEdit();
            face = link.pOwner->AddFace(std::move(piece));
        }
        for (size_t m = 0; m < loops.size(); ++m) {
            const CutLoop& inner = loops[m];
            if (!inner.clockwise || inner.flat || inner.parent != l)
                continue;
            // Holes keep the outline's winding: the clockwise loop reversed.
            auto hole = std::make_unique<CHole>();
            LoopToContour(state, static_cast<int>(m), hole->m_contour, true);
            InsertSolidOpHole(*face, std::move(hole));
        }
    }
    if (!reused) {
        BeforeSolidOpEdit();
        link.pOwner->RemoveFace(old);
        link.pFace = nullptr;
    }
}

int CShapeMesh::SplitTargetFace(TargetFaceLink& link)
{
    if (!m_pState)
        throw CSolidOpError("no run attached");
    CSolidOpState& state = *m_pState;
    state.intervals.clear();
    state.loops.clear();
    state.skippedLoop = -1;
    CFace* face = link.pFace;
    for (const CHole* hole : face->m_holes)
        CollectTargetIntervals(state, hole->m_contour, true, link.normal);
    CollectTargetIntervals(state, face->m_outer, false, link.normal);

    const bool collecting = state.Collecting();
    const std::function<bool()>& failHook = RetraceFailHook();
    for (int i = 0; i < static_cast<int>(state.intervals.size());) {
        const int r = TraceCutLoop(state, i, link.normal);
        // A face whose outline and section do not close into loops cannot be re-emitted, and
        // keeping it with the section hole would leave a hole crossing its outline.
        if (!collecting && (r < 2 || (failHook && failHook())))
            throw CSolidOpError("a cut scene face does not close into loops");
        i += r;
    }
    ChooseProjectionAxes(state, link.normal);
    BuildLoopTree(state);
    EmitTargetFaces(state, link);
    return 1;
}

void CShapeMesh::SplitTouchedTargets()
{
    if (!m_pState)
        throw CSolidOpError("no run attached");
    CSolidOpState& state = *m_pState;
    const bool collecting = state.Collecting();
    for (TargetFaceLink* link = state.GetLinks(); link; link = link->pNext) {
        CFacesetNode* owner = link->pOwner;
        if (!owner || !link->pFace)
            continue;
        if (!link->pHole || !link->touched) {
            // An untouched copy lies outside the tool: it is not collected.
            if (collecting) {
                BeforeSolidOpEdit();
                owner->RemoveFace(link->pFace);
                link->pFace = nullptr;
            }
        } else {
            CFace* face = link->pFace;
            InsertSolidOpHole(*face, std::move(link->pHole));
            SplitTargetFace(*link);
        }
        if (owner->GetFaces().IsEmpty()) {
            CSceneNode* parent = owner->GetParent();
            if (!parent || !parent->IsGroup())
                throw CSolidOpError("a face set outside any group");
            state.Forget(owner);
            BeforeSolidOpEdit();
            RemoveChild(static_cast<CGroupNode*>(parent), owner, true);
            // Every later link of this face set has lost its face already; none may use it.
            for (TargetFaceLink* later = link->pNext; later; later = later->pNext)
                if (later->pOwner == owner)
                    later->pOwner = nullptr;
        }
    }
}
