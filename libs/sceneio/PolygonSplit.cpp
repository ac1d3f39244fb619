#include "libs/sceneio/PolygonSplit.h"

#include <cmath>

CVector3 NewellNormal(const CVector3* v, size_t count)
{
    CVector3 n = kZeroVector;
    if (count < 3)
        return n;
    // Relative to the first vertex, so that far-off polygons keep their precision.
    const CVector3 p0 = v[0];
    for (size_t i = 1; i + 1 < count; ++i)
        n += Cross(v[i] - p0, v[i + 1] - p0);
    return n;
}

double PlaneDeviation(const CVector3* v, size_t count, const CVector3& unitNormal)
{
    if (count == 0)
        return 0;
    CVector3 centroid = kZeroVector;
    for (size_t i = 0; i < count; ++i)
        centroid += v[i];
    centroid /= static_cast<double>(count);
    double worst = 0;
    for (size_t i = 0; i < count; ++i)
        worst = std::max(worst, std::fabs(Dot(v[i] - centroid, unitNormal)));
    return worst;
}

namespace {

struct Point2 {
    double x, y;
};

double Cross2(const Point2& o, const Point2& a, const Point2& b)
{
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Inside or on the border of the counter-clockwise triangle abc.
bool InTriangle(const Point2& p, const Point2& a, const Point2& b, const Point2& c)
{
    return Cross2(a, b, p) >= 0 && Cross2(b, c, p) >= 0 && Cross2(c, a, p) >= 0;
}

void Fan(const std::vector<uint32_t>& ring, std::vector<std::array<uint32_t, 3>>& out)
{
    for (size_t i = 1; i + 1 < ring.size(); ++i)
        out.push_back({ring[0], ring[i], ring[i + 1]});
}

} // namespace

void SplitIntoTriangles(const CVector3* v, size_t count, const CVector3& normal,
                        std::vector<std::array<uint32_t, 3>>& out)
{
    if (count < 3)
        return;
    std::vector<uint32_t> ring(count);
    for (size_t i = 0; i < count; ++i)
        ring[i] = static_cast<uint32_t>(i);
    if (count == 3 || count > kMaxEarClipVertices) {
        Fan(ring, out);
        return;
    }

    // Project onto the plane: two axes u, w with u x w along the normal, so counter-clockwise
    // about the normal is counter-clockwise in (u, w).
    const CVector3 n = Normalize(normal);
    const CVector3 helper = std::fabs(n.x) < 0.6 ? kUnitX : kUnitY;
    const CVector3 u = Normalize(Cross(helper, n));
    const CVector3 w = Cross(n, u);
    std::vector<Point2> p(count);
    for (size_t i = 0; i < count; ++i)
        p[i] = {Dot(v[i] - v[0], u), Dot(v[i] - v[0], w)};

    // Each pass removes one ear or gives up, so the loop ends after at most count passes.
    while (ring.size() > 3) {
        const size_t m = ring.size();
        bool clipped = false;
        for (size_t i = 0; i < m && !clipped; ++i) {
            const uint32_t a = ring[(i + m - 1) % m], b = ring[i], c = ring[(i + 1) % m];
            if (!(Cross2(p[a], p[b], p[c]) > 0))
                continue;  // reflex or flat corner
            bool empty = true;
            for (size_t k = 0; k < m && empty; ++k) {
                const uint32_t q = ring[k];
                if (q == a || q == b || q == c)
                    continue;
                if (InTriangle(p[q], p[a], p[b], p[c]))
                    empty = false;
            }
            if (!empty)
                continue;
            out.push_back({a, b, c});
            ring.erase(ring.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
        }
        if (!clipped)
            break;
    }
    Fan(ring, out);
}
