// Shapes made from plan outlines: a solid prism, a room (walls, floor and ceiling), walls and
// a pyramid. Plan (x, y) becomes scene (x, height, y); outlines turn clockwise in (x, y), so
// the faces built are wound counter-clockwise seen from outside.
//
// The solid operation handles only convex tools, so every part made here is convex, closed
// and outward: inward-turning corners are dropped until none remains, and an outline that
// crosses itself is refused.

#include "model/ShapeDescription.h"

#include "model/ModelStrings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// Points within 4e-5 of each other count as one outline point.
constexpr double kSamePointSquared = 1.6e-9;
// A corner whose turn is at most this is straight or turns inwards.
constexpr double kMinTurn = 1.6e-9;

bool IsFinite(const CPoint2D& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool IsSamePoint(const CPoint2D& a, const CPoint2D& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy <= kSamePointSquared;
}

// (next - p) x (p - previous): positive for a clockwise corner.
double Turn(const CPoint2D& previous, const CPoint2D& p, const CPoint2D& next)
{
    const double ax = next.x - p.x;
    const double ay = next.y - p.y;
    const double bx = p.x - previous.x;
    const double by = p.y - previous.y;
    return ax * by - ay * bx;
}

double Orient(const CPoint2D& a, const CPoint2D& b, const CPoint2D& c)
{
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool EdgesCross(const CPoint2D& a, const CPoint2D& b, const CPoint2D& c, const CPoint2D& d)
{
    const double o1 = Orient(a, b, c);
    const double o2 = Orient(a, b, d);
    const double o3 = Orient(c, d, a);
    const double o4 = Orient(c, d, b);
    return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

// True when two edges of the closed outline that share no corner cross each other. Edges are
// swept in order of their smallest x, so only edges whose extents overlap are compared.
bool CrossesItself(const std::vector<CPoint2D>& points)
{
    const size_t n = points.size();
    struct Extent {
        double minX, maxX, minY, maxY;
        size_t edge;
    };
    std::vector<Extent> extents(n);
    for (size_t i = 0; i < n; ++i) {
        const CPoint2D& a = points[i];
        const CPoint2D& b = points[(i + 1) % n];
        extents[i] = {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y), i};
    }
    std::sort(extents.begin(), extents.end(), [](const Extent& a, const Extent& b) { return a.minX < b.minX; });
    for (size_t s = 0; s < n; ++s) {
        const Extent& e = extents[s];
        for (size_t t = s + 1; t < n && extents[t].minX <= e.maxX; ++t) {
            const Extent& f = extents[t];
            if (f.minY > e.maxY || f.maxY < e.minY)
                continue;
            const size_t i = std::min(e.edge, f.edge);
            const size_t j = std::max(e.edge, f.edge);
            if (j == i + 1 || (i == 0 && j == n - 1))
                continue; // neighbours share a corner
            if (EdgesCross(points[i], points[(i + 1) % n], points[j], points[(j + 1) % n]))
                return true;
        }
    }
    return false;
}

// The outline points a part is built from: points within 4e-5 of the last kept one dropped
// (including the wrap from the last point to the first, so a closing click costs no corner),
// then every straight or inward-turning corner dropped, judged against the kept neighbours and
// repeated until no such corner remains, so that the result is convex. False when fewer than 3
// points remain, a point is not finite, or the outline crosses itself.
bool CleanOutline(const CPoint2D* outline, int count, std::vector<CPoint2D>& kept)
{
    kept.clear();
    if (!outline || count < 3)
        return false;
    for (int i = 0; i < count; ++i) {
        if (!IsFinite(outline[i]))
            return false;
        if (kept.empty() || !IsSamePoint(outline[i], kept.back()))
            kept.push_back(outline[i]);
    }
    while (kept.size() > 1 && IsSamePoint(kept.back(), kept.front()))
        kept.pop_back();
    if (kept.size() < 3 || CrossesItself(kept))
        return false;

    const size_t n = kept.size();
    std::vector<size_t> previous(n), next(n);
    std::vector<bool> alive(n, true);
    for (size_t i = 0; i < n; ++i) {
        previous[i] = (i + n - 1) % n;
        next[i] = (i + 1) % n;
    }
    std::vector<size_t> pending(n);
    for (size_t i = 0; i < n; ++i)
        pending[i] = n - 1 - i;
    size_t left = n;
    while (!pending.empty() && left >= 3) {
        const size_t i = pending.back();
        pending.pop_back();
        if (!alive[i])
            continue;
        const size_t a = previous[i];
        const size_t b = next[i];
        if (!IsSamePoint(kept[a], kept[i]) && Turn(kept[a], kept[i], kept[b]) > kMinTurn)
            continue;
        alive[i] = false;
        next[a] = b;
        previous[b] = a;
        --left;
        pending.push_back(b);
        pending.push_back(a);
    }
    if (left < 3)
        return false;

    std::vector<CPoint2D> convex;
    convex.reserve(left);
    for (size_t i = 0; i < n; ++i)
        if (alive[i])
            convex.push_back(kept[i]);
    kept = std::move(convex);

    // Every corner now turns clockwise; an outline that winds round more than once would still
    // not bound one convex region.
    double turning = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        const CPoint2D& a = kept[(i + kept.size() - 1) % kept.size()];
        const CPoint2D& p = kept[i];
        const CPoint2D& b = kept[(i + 1) % kept.size()];
        const double dot = (b.x - p.x) * (p.x - a.x) + (b.y - p.y) * (p.y - a.y);
        turning += std::atan2(Turn(a, p, b), dot);
    }
    return turning < 3 * std::numbers::pi;
}

bool IsUsableHeight(double height) { return std::isfinite(height) && height > 0; }
bool IsUsableThickness(double thickness) { return std::isfinite(thickness) && thickness >= 0; }

void ClearPart(CShapePart& part)
{
    part = CShapePart();
}

uint16_t Index(size_t i) { return static_cast<uint16_t>(i); }

} // namespace

int CShapePart::BuildPrism(const CPoint2D* outline, int count, double bottom, double top)
{
    ClearPart(*this);
    std::vector<CPoint2D> kept;
    if (!std::isfinite(bottom) || !std::isfinite(top) || !(top > bottom) || !CleanOutline(outline, count, kept))
        return 0;
    const size_t k = kept.size();
    if (2 * k >= static_cast<size_t>(kMaxShapePartVertices))
        return 0;

    m_vertices.reserve(2 * k);
    for (const CPoint2D& p : kept) {
        m_vertices.emplace_back(p.x, top, p.y);
        m_vertices.emplace_back(p.x, bottom, p.y);
    }
    // Side face i joins corner i to its kept predecessor.
    for (size_t i = 0; i < k; ++i) {
        const size_t before = (i + k - 1) % k;
        const uint16_t side[] = {Index(2 * i), Index(2 * before), Index(2 * before + 1), Index(2 * i + 1)};
        AddFace(side);
    }
    std::vector<uint16_t> cap;
    cap.reserve(k);
    for (size_t i = 0; i < k; ++i)
        cap.push_back(Index(2 * i));
    AddFace(cap); // the top
    cap.clear();
    for (size_t i = k; i-- > 0;)
        cap.push_back(Index(2 * i + 1));
    AddFace(cap); // the bottom
    m_indexCount = 6 * count;
    return 1;
}

int CShapePart::BuildPyramid(const CPoint2D* outline, int count, double height)
{
    ClearPart(*this);
    std::vector<CPoint2D> kept;
    if (!IsUsableHeight(height) || !CleanOutline(outline, count, kept))
        return 0;
    const size_t k = kept.size();
    if (k + 1 >= static_cast<size_t>(kMaxShapePartVertices))
        return 0;

    double sumX = 0;
    double sumY = 0;
    for (const CPoint2D& p : kept) {
        sumX += p.x;
        sumY += p.y;
    }
    m_vertices.reserve(k + 1);
    m_vertices.emplace_back(sumX / static_cast<double>(k), height, sumY / static_cast<double>(k));
    for (const CPoint2D& p : kept)
        m_vertices.emplace_back(p.x, 0.0, p.y);

    // Side face of base vertex v (1..k) joins it to the apex and its kept predecessor.
    for (size_t v = 1; v <= k; ++v) {
        const uint16_t side[] = {0, Index(v == 1 ? k : v - 1), Index(v)};
        AddFace(side);
    }
    std::vector<uint16_t> base;
    base.reserve(k);
    for (size_t v = k; v >= 1; --v)
        base.push_back(Index(v));
    AddFace(base);
    m_indexCount = 4 * count;
    return 1;
}

int InsetOutline(CPoint2D* out, const CPoint2D* outline, int count, double distance)
{
    if (!out || !outline || count < 3)
        return 0;
    const size_t n = static_cast<size_t>(count);
    // Edge e runs from point e to point e + 1; its inner side is on its right (clockwise
    // outline), and its offset line passes through base[e] along direction[e].
    std::vector<CPoint2D> direction(n), inward(n), base(n);
    for (size_t e = 0; e < n; ++e) {
        const CPoint2D& a = outline[e];
        const CPoint2D& b = outline[(e + 1) % n];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        direction[e] = length > 0 ? CPoint2D{(b.x - a.x) / length, (b.y - a.y) / length} : CPoint2D{0, 0};
        inward[e] = CPoint2D{direction[e].y, -direction[e].x};
        base[e] = CPoint2D{a.x + inward[e].x * distance, a.y + inward[e].y * distance};
    }
    auto insideDistance = [&](const CPoint2D& q, size_t e) {
        return (q.x - outline[e].x) * inward[e].x + (q.y - outline[e].y) * inward[e].y;
    };
    const double slack = 1e-9 * (1 + std::fabs(distance));

    int written = 0;
    size_t i = 0;
    while (i < n) {
        const size_t e1 = (i + n - 1) % n;
        bool accepted = false;
        // E2 starts as the edge leaving p and goes on round the outline until it reaches E1.
        for (size_t step = 0; step + 1 < n; ++step) {
            const size_t e2 = (i + step) % n;
            const double cross = direction[e1].x * direction[e2].y - direction[e1].y * direction[e2].x;
            if (std::fabs(cross) <= 0.0001)
                continue;
            const double dx = base[e2].x - base[e1].x;
            const double dy = base[e2].y - base[e1].y;
            const double t = (dx * direction[e2].y - dy * direction[e2].x) / cross;
            const CPoint2D q{base[e1].x + direction[e1].x * t, base[e1].y + direction[e1].y * t};
            bool inside = true;
            for (size_t e = 0; e < n && inside; ++e)
                if (e != e1 && e != e2 && insideDistance(q, e) < distance - slack)
                    inside = false;
            if (!inside)
                continue;
            out[written++] = q;
            // The corners between p and the start of E2 collapsed.
            i = std::max(i, e2) + 1;
            accepted = true;
            break;
        }
        if (!accepted)
            ++i;
    }
    return written;
}

int CShapeDescription::BuildSolidPrism(const CPoint2D* outline, int count, double height)
{
    Empty();
    m_parts.resize(1);
    if (!IsUsableHeight(height) || !m_parts[0].BuildPrism(outline, count, 0, height) || !Normalize()) {
        Empty();
        return 0;
    }
    m_name = LoadModelString(kStringSolidPrism);
    return 1;
}

int CShapeDescription::BuildRoom(const CPoint2D* outline, int count, double height, double wall,
                                 double floor, double ceiling)
{
    Empty();
    std::vector<CPoint2D> kept;
    if (!IsUsableHeight(height) || !IsUsableThickness(wall) || !IsUsableThickness(floor) ||
        !IsUsableThickness(ceiling) || !CleanOutline(outline, count, kept))
        return 0;
    // The inner part is inset from the outline the outer part is built from, so the walls keep
    // their thickness everywhere.
    std::vector<CPoint2D> inset(kept.size());
    const int insetCount = InsetOutline(inset.data(), kept.data(), static_cast<int>(kept.size()), wall);
    if (insetCount < 3 || !(floor + ceiling < height))
        return BuildSolidPrism(outline, count, height);

    m_parts.resize(2);
    if (!m_parts[0].BuildPrism(outline, count, 0, height) ||
        !m_parts[1].BuildPrism(inset.data(), insetCount, floor, height - ceiling) || !Normalize()) {
        Empty();
        return 0;
    }
    m_parts[1].m_inverted = 1;
    m_name = LoadModelString(kStringRoom);
    return 1;
}

int CShapeDescription::BuildWalls(const CPoint2D* outline, int count, double height, double wall)
{
    return BuildRoom(outline, count, height, wall, 0, 0);
}

int CShapeDescription::BuildSolidPyramid(const CPoint2D* outline, int count, double height)
{
    Empty();
    m_parts.resize(1);
    if (!m_parts[0].BuildPyramid(outline, count, height) || !Normalize()) {
        Empty();
        return 0;
    }
    m_name = LoadModelString(kStringSolidPyramid);
    return 1;
}
