#include "tests/support/SolidShellCheck.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "model/GroupNode.h"

namespace vireon::test {

namespace {

struct Segment {
    CVector3 a, b;
};

void AddContour(std::vector<Segment>& out, const CContour& contour, bool reversed)
{
    const std::vector<CVector3>& v = contour.m_vertices;
    const size_t n = v.size();
    for (size_t i = 0; i < n; ++i) {
        const CVector3& p = v[i];
        const CVector3& q = v[(i + 1) % n];
        out.push_back(reversed ? Segment{q, p} : Segment{p, q});
    }
}

// Length of [0, length] along the segment's line covered by pieces running the given way
// (sign +1 the same direction, -1 the reverse) and lying on its line; overlapping pieces
// count twice, so the sum equals the length exactly when they cover it once.
double Coverage(const Segment& s, const std::vector<Segment>& all, size_t self, double sign, double tol)
{
    const CVector3 d = s.b - s.a;
    const double length = Length(d);
    if (length == 0)
        return 0;
    const CVector3 u = d / length;
    double covered = 0;
    for (size_t j = 0; j < all.size(); ++j) {
        if (j == self)
            continue;
        const Segment& o = all[j];
        const CVector3 od = o.b - o.a;
        const double olength = Length(od);
        if (olength == 0 || Dot(od / olength, u) * sign < 1 - 1e-9)
            continue;
        // Both ends on the line.
        auto off = [&](const CVector3& p) {
            const CVector3 r = p - s.a;
            return Length(r - u * Dot(r, u));
        };
        if (off(o.a) > tol || off(o.b) > tol)
            continue;
        double t0 = Dot(o.a - s.a, u);
        double t1 = Dot(o.b - s.a, u);
        if (t0 > t1)
            std::swap(t0, t1);
        const double lo = std::max(t0, 0.0);
        const double hi = std::min(t1, length);
        if (hi > lo + tol)
            covered += hi - lo;
    }
    return covered;
}

void Collect(std::vector<Segment>& segments, const CFacesetNode& faceset)
{
    for (const CFace* face : faceset.GetFaces()) {
        AddContour(segments, face->m_outer, false);
        for (const CHole* hole : face->m_holes)
            AddContour(segments, hole->m_contour, true);
    }
}

} // namespace

std::string FindOpenEdge(const std::vector<const CFacesetNode*>& facesets, double tolerance, bool touching)
{
    std::vector<Segment> segments;
    for (const CFacesetNode* faceset : facesets)
        Collect(segments, *faceset);
    if (segments.empty())
        return "no edges";
    if (touching) {
        // Where solids touch, edges a little apart can lie within the tolerance of each
        // other's line; an edge matched exactly by a reverse one is closed there whatever lies
        // near it, so such pairs leave the check first.
        std::vector<bool> matched(segments.size(), false);
        for (size_t i = 0; i < segments.size(); ++i)
            for (size_t j = i + 1; j < segments.size() && !matched[i]; ++j)
                if (!matched[j] && segments[j].a == segments[i].b && segments[j].b == segments[i].a)
                    matched[i] = matched[j] = true;
        std::vector<Segment> rest;
        for (size_t i = 0; i < segments.size(); ++i)
            if (!matched[i])
                rest.push_back(segments[i]);
        segments = std::move(rest);
    }
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        const double length = Length(s.b - s.a);
        const double reverse = Coverage(s, segments, i, -1, tolerance);
        const double same = Coverage(s, segments, i, +1, tolerance);
        // Where solids touch, an edge balances when its reverse cover equals the cover in
        // its own direction, itself included.
        const bool open = touching ? std::fabs(reverse - (length + same)) > tolerance
                                   : std::fabs(reverse - length) > tolerance || same > tolerance;
        if (open) {
            std::ostringstream text;
            text.precision(17);
            text << "edge " << i << " (" << s.a.x << ',' << s.a.y << ',' << s.a.z << ") -> (" << s.b.x << ','
                 << s.b.y << ',' << s.b.z << ") of length " << length << ": reverse cover " << reverse
                 << ", same-direction cover " << same;
            return text.str();
        }
    }
    return {};
}

std::vector<CFacesetNode*> CollectFacesets(CSceneNode* node)
{
    std::vector<CFacesetNode*> out;
    if (node->GetType() == kNodeFaceset)
        out.push_back(static_cast<CFacesetNode*>(node));
    if (node->IsGroup())
        for (CSceneNode* child : static_cast<CGroupNode*>(node)->GetChildren()) {
            std::vector<CFacesetNode*> below = CollectFacesets(child);
            out.insert(out.end(), below.begin(), below.end());
        }
    return out;
}

} // namespace vireon::test
