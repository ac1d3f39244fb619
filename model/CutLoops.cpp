#include "model/CutLoops.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/Face.h"

namespace {

double Coord(const CVector3& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

// A piece's owner: the target face set on the tool side, the contour it comes from on the
// target side.
const void* OwnerOf(const CutInterval& piece)
{
    if (piece.pOwner)
        return piece.pOwner;
    return piece.pContour;
}

// Whether the tracer, at the end of cur with b as its best next piece so far, takes c instead.
bool PreferCandidate(const CutInterval& cur, const CutInterval& b, const CutInterval& c, const CVector3& normal)
{
    // A piece leading straight back to cur's start closes a two-piece loop at once.
    if (SameCutPoint(b.end, cur.start))
        return false;
    if (SameCutPoint(c.end, cur.start))
        return true;
    if (SameCutPoint(b.end, c.end)) {
        // Two pieces to the same point: a cut piece before a boundary piece, then one of the
        // face set the tracer comes from.
        const bool bOwned = OwnerOf(b) != nullptr;
        const bool cOwned = OwnerOf(c) != nullptr;
        if (bOwned != cOwned)
            return cOwned;
        const bool bSame = OwnerOf(b) == OwnerOf(cur);
        const bool cSame = OwnerOf(c) == OwnerOf(cur);
        if (bSame != cSame)
            return cSame;
    }
    // The leftmost turn about the normal wins; a left turn beats a right one.
    const CVector3 a = cur.end - cur.start;
    const CVector3 db = b.end - b.start;
    const CVector3 dc = c.end - c.start;
    const double sb = Dot(Cross(a, db), normal);
    const double sc = Dot(Cross(a, dc), normal);
    if (sb >= 0 && sc < 0)
        return false;
    if (sc >= 0 && sb < 0)
        return true;
    const CVector3 ub = Normalize(db);
    const CVector3 uc = Normalize(dc);
    return (Dot(uc, a) < Dot(ub, a)) == (sb >= 0);
}

} // namespace

int TraceCutLoop(CSolidOpState& state, int i, const CVector3& normal)
{
    std::vector<CutInterval>& p = state.intervals;
    const int count = static_cast<int>(p.size());
    if (i < 0 || i >= count)
        return 1;
    // Every pass either closes the loop or moves cur one position on, so the trace ends
    // within count - i passes.
    int cur = i;
    for (;;) {
        int best = -1;
        const CVector3 end = p[static_cast<size_t>(cur)].end;
        for (int c = i; c < count; ++c) {
            if (c == cur || !SameCutPoint(p[static_cast<size_t>(c)].start, end))
                continue;
            if (best < 0 ||
                PreferCandidate(p[static_cast<size_t>(cur)], p[static_cast<size_t>(best)], p[static_cast<size_t>(c)],
                                normal))
                best = c;
        }
        if (best < 0)
            return 1;
        if (best > cur) {
            // Moves best to just after cur, the pieces between one place on (a rotation by
            // one, done as one shift rather than std::rotate's swaps).
            const CutInterval next = p[static_cast<size_t>(best)];
            std::move_backward(p.begin() + cur + 1, p.begin() + best, p.begin() + best + 1);
            p[static_cast<size_t>(cur) + 1] = next;
            ++cur;
            continue;
        }
        // Closed at best: the pieces from i up to best lead into the loop without being part
        // of it, and go behind the loop's run.
        std::rotate(p.begin() + i, p.begin() + best, p.begin() + cur + 1);
        const int k = cur - best + 1;
        CutLoop loop;
        loop.first = i;
        loop.count = k;
        loop.clockwise = 0;
        loop.flat = 1;
        loop.parent = -1;
        loop.pOwner = nullptr;
        if (k > 2) {
            // Twice the area, taken about the loop's first point so that far from the origin
            // the sum keeps its precision, and the perimeter.
            const CVector3 o = p[static_cast<size_t>(i)].start;
            CVector3 area(0, 0, 0);
            double perimeter = 0;
            for (int j = i; j < i + k; ++j) {
                const CutInterval& piece = p[static_cast<size_t>(j)];
                area += Cross(piece.start - o, piece.end - o);
                perimeter += Length(piece.end - piece.start);
            }
            const double along = Dot(area, normal);
            if (std::fabs(along) > kCutFlatWidth * perimeter) {
                loop.flat = 0;
                loop.clockwise = along < 0 ? 1 : 0;
            }
        }
        state.loops.push_back(loop);
        return k;
    }
}

void ChooseProjectionAxes(CSolidOpState& state, const CVector3& normal)
{
    const double x = std::fabs(normal.x);
    const double y = std::fabs(normal.y);
    const double z = std::fabs(normal.z);
    int dropped;
    if (z <= x)
        dropped = y < x ? 0 : 1;
    else
        dropped = y < z ? 2 : 1;
    // The kept pair keeps its cyclic order, so turns keep their sense about the dropped axis.
    state.axisU = (dropped + 1) % 3;
    state.axisV = (dropped + 2) % 3;
}

bool LoopInsideLoop(const CSolidOpState& state, int outer, int inner)
{
    const CutLoop& o = state.loops[static_cast<size_t>(outer)];
    const CutLoop& n = state.loops[static_cast<size_t>(inner)];
    if (o.flat || o.count <= 0)
        return false;
    const std::vector<CutInterval>& p = state.intervals;
    const int u = state.axisU;
    const int v = state.axisV;
    constexpr double tol = kCutAreaTolerance;
    // The start points of the inner loop's pieces and their midpoints: an inner loop whose
    // corners all lie on the outer loop's boundary can still run outside it between them.
    for (int q = 0; q < 2 * n.count; ++q) {
        const CutInterval& piece = p[static_cast<size_t>(n.first + q / 2)];
        const CVector3 point = q % 2 == 0 ? piece.start : (piece.start + piece.end) * 0.5;
        const double pu = Coord(point, u);
        const double pv = Coord(point, v);
        bool onBoundary = false;
        bool odd = false;
        for (int j = 0; j < o.count && !onBoundary; ++j) {
            const CVector3& a0 = p[static_cast<size_t>(o.first + j)].start;
            const CVector3& a1 = p[static_cast<size_t>(o.first + (j + 1) % o.count)].start;
            const double dv0 = Coord(a0, v) - pv;
            const double dv1 = Coord(a1, v) - pv;
            const double du0 = Coord(a0, u) - pu;
            const double du1 = Coord(a1, u) - pu;
            if (!((dv0 > -tol && dv1 < tol) || (dv0 < tol && dv1 > -tol)))
                continue;
            if (std::fabs(dv0) <= tol &&
                (std::fabs(du0) <= tol ||
                 (std::fabs(dv1) <= tol && ((du0 <= tol && du1 >= -tol) || (du0 >= -tol && du1 <= tol))))) {
                onBoundary = true;
                break;
            }
            if ((dv0 >= 0 && dv1 < 0) || (dv0 < 0 && dv1 >= 0)) {
                const double x = (du1 - du0) / (dv1 - dv0) * dv0 - du0;
                if (std::fabs(x) <= tol)
                    onBoundary = true;
                else if (x > tol)
                    odd = !odd;
            }
        }
        if (!onBoundary && !odd)
            return false;
    }
    return true;
}

void BuildLoopTree(CSolidOpState& state)
{
    std::vector<CutLoop>& loops = state.loops;
    const int count = static_cast<int>(loops.size());
    for (int l = 0; l < count; ++l) {
        int level = -1;
        // Each restart descends one level into the tree built so far, so there are at most
        // l of them.
        for (int restarts = 0;; ++restarts) {
            bool descended = false;
            for (int m = 0; m < l; ++m) {
                if (loops[static_cast<size_t>(m)].parent != level)
                    continue;
                if (LoopInsideLoop(state, l, m)) {
                    loops[static_cast<size_t>(m)].parent = l;
                } else if (LoopInsideLoop(state, m, l)) {
                    level = m;
                    descended = true;
                    break;
                }
            }
            if (!descended || restarts > l)
                break;
        }
        loops[static_cast<size_t>(l)].parent = level;
    }
}

void LoopToContour(const CSolidOpState& state, int loop, CContour& contour, bool reversed)
{
    const CutLoop& l = state.loops[static_cast<size_t>(loop)];
    std::vector<CVector3> points;
    points.reserve(static_cast<size_t>(l.count));
    for (int k = l.first; k < l.first + l.count; ++k)
        points.push_back(state.intervals[static_cast<size_t>(k)].start);
    contour.SetVertices(static_cast<int32_t>(points.size()), points.data(), reversed);
}
