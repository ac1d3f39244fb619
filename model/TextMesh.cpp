#include "model/TextMesh.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include "model/ListEditAction.h"
#include "model/NodeActions.h"

namespace {

struct OutlineBox {
    double minX = std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void Widen(const OutlinePoint& p)
    {
        minX = std::min(minX, p.x);
        minY = std::min(minY, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    bool Holds(const OutlinePoint& p, double margin) const
    {
        return p.x >= minX - margin && p.x <= maxX + margin && p.y >= minY - margin && p.y <= maxY + margin;
    }
};

// A figure after clean-up, with what the sorting finds out about it.
struct TextFigure {
    OutlineFigure points;
    OutlineBox box;
    double area = 0;               // FanArea of the points
    int depth = 0;                 // how many other figures contain it
    bool hole = false;             // odd depth
    std::vector<int> holes;        // for an outer: its holes, in path order
    std::vector<int> containers;   // the figures that contain it
};

// Twice the signed area in device coordinates (y down), as a fan from the first point:
// positive for the orientation outer figures are built in.
double FanArea(const OutlineFigure& p)
{
    double s = 0;
    for (size_t k = 1; k + 1 < p.size(); ++k)
        s += (p[k].x - p[0].x) * (p[k + 1].y - p[0].y) - (p[k].y - p[0].y) * (p[k + 1].x - p[0].x);
    return s;
}

// Drops every point equal to the one before it, then the closing points that repeat the first:
// each would give a wall of zero width, without a normal.
OutlineFigure CleanFigure(const OutlineFigure& figure)
{
    OutlineFigure out;
    out.reserve(figure.size());
    for (const OutlinePoint& p : figure) {
        if (out.empty() || !(p == out.back()))
            out.push_back(p);
    }
    while (out.size() > 1 && out.back() == out.front())
        out.pop_back();
    return out;
}

enum class EPlace { kOutside, kInside, kOnOutline };

// Where p lies against the closed polygon, by the even-odd rule. A point within a ten-millionth
// of a device unit of an edge counts as on the outline: it says nothing about nesting.
EPlace LocatePoint(const TextFigure& figure, const OutlinePoint& p)
{
    constexpr double kOnEdge = 1e-7;
    if (!figure.box.Holds(p, kOnEdge))
        return EPlace::kOutside;
    const OutlineFigure& poly = figure.points;
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        const OutlinePoint& a = poly[j];
        const OutlinePoint& b = poly[i];
        const double ex = b.x - a.x;
        const double ey = b.y - a.y;
        const double cross = ex * (p.y - a.y) - ey * (p.x - a.x);
        if (std::abs(cross) <= kOnEdge * std::hypot(ex, ey) && p.x >= std::min(a.x, b.x) - kOnEdge &&
            p.x <= std::max(a.x, b.x) + kOnEdge && p.y >= std::min(a.y, b.y) - kOnEdge &&
            p.y <= std::max(a.y, b.y) + kOnEdge)
            return EPlace::kOnOutline;
        if ((a.y > p.y) != (b.y > p.y)) {
            const double xCross = a.x + (p.y - a.y) * ex / ey;
            if (p.x < xCross)
                inside = !inside;
        }
    }
    return inside ? EPlace::kInside : EPlace::kOutside;
}

// Whether outer contains inner: the even-odd test of the first vertex of inner that does not
// lie on outer's outline. A figure lying wholly on the other's outline is not inside it.
bool Contains(const TextFigure& outer, const TextFigure& inner)
{
    for (const OutlinePoint& p : inner.points) {
        const EPlace place = LocatePoint(outer, p);
        if (place != EPlace::kOnOutline)
            return place == EPlace::kInside;
    }
    return false;
}

// Cleans the figures, drops the degenerate ones, sorts the rest into outers and holes by
// nesting, orients them (outers S > 0, holes S < 0) and gives each hole to its smallest
// enclosing outer.
std::vector<TextFigure> SortFigures(const TextOutline& outline)
{
    std::vector<TextFigure> figures;
    figures.reserve(outline.figures.size());
    for (const OutlineFigure& raw : outline.figures) {
        TextFigure figure;
        figure.points = CleanFigure(raw);
        if (figure.points.size() < 3)
            continue;
        figure.area = FanArea(figure.points);
        if (std::abs(figure.area) < 1)
            continue;
        for (const OutlinePoint& p : figure.points)
            figure.box.Widen(p);
        figures.push_back(std::move(figure));
    }

    const int count = static_cast<int>(figures.size());
    for (int i = 0; i < count; ++i) {
        for (int j = 0; j < count; ++j) {
            if (i != j && Contains(figures[j], figures[i]))
                figures[i].containers.push_back(j);
        }
        figures[i].depth = static_cast<int>(figures[i].containers.size());
        figures[i].hole = figures[i].depth % 2 != 0;
    }

    for (TextFigure& figure : figures) {
        if (figure.hole ? figure.area > 0 : figure.area < 0) {
            std::reverse(figure.points.begin(), figure.points.end());
            figure.area = -figure.area;
        }
    }

    // Overlapping figures can give a hole several candidate outers; the deepest is the
    // nearest, and between equals the smaller one wins.
    for (int i = 0; i < count; ++i) {
        if (!figures[i].hole)
            continue;
        int owner = -1;
        for (int j : figures[i].containers) {
            if (figures[j].hole)
                continue;
            if (owner < 0 || figures[j].depth > figures[owner].depth ||
                (figures[j].depth == figures[owner].depth && figures[j].area < figures[owner].area))
                owner = j;
        }
        if (owner >= 0)
            figures[owner].holes.push_back(i);
    }
    return figures;
}

std::unique_ptr<CFace> NewFace(CColorRGB color, std::vector<CVector3> outer)
{
    auto face = std::make_unique<CFace>();
    face->m_appearance.color = color;
    face->m_outer.m_vertices = std::move(outer);
    return face;
}

// Appends through the face list's edit action with keep = the list's live flag.
void AppendFace(CFacesetNode& faceset, std::unique_ptr<CFace> face)
{
    CSceneList<CFace>& faces = faceset.GetFaces();
    const uint16_t live = faces.GetLive();
    SetFaceLiveFlag(*face, live);
    AddUndoActionOf<CFaceListAction>(live != 0, &faces, face.release(), CFaceListAction::kOut);
}

void AppendHole(CFace& face, std::vector<CVector3> vertices)
{
    auto hole = std::make_unique<CHole>();
    hole->m_contour.m_vertices = std::move(vertices);
    const uint16_t live = face.m_holes.GetLive();
    hole->m_contour.m_live = live;
    AddUndoActionOf<CListEditAction<CHole>>(live != 0, &face.m_holes, hole.release(), CListEditAction<CHole>::kOut);
}

class CTextSolidBuilder {
public:
    CTextSolidBuilder(CFacesetNode& faceset, double height, double cellHeight, double centreX, double centreY,
                      CColorRGB color)
        : m_faceset(faceset), m_height(height), m_cellHeight(cellHeight), m_centreX(centreX), m_centreY(centreY),
          m_color(color) {}

    // The contours of one figure: the first with the points reversed at -z, the second in
    // order at z. Appends a wall along every edge of the first, from +|z| down to -|z|, so
    // that its normal points away from the solid for an outer (z < 0) and for a hole (z > 0).
    std::pair<std::vector<CVector3>, std::vector<CVector3>> MakeContoursAndWalls(const OutlineFigure& points, double z)
    {
        const size_t n = points.size();
        std::vector<CVector3> reversed;
        std::vector<CVector3> inOrder;
        reversed.reserve(n);
        inOrder.reserve(n);
        for (size_t i = 0; i < n; ++i) {
            reversed.push_back(ToWorld(points[n - 1 - i], -z));
            inOrder.push_back(ToWorld(points[i], z));
        }
        const double top = std::abs(z);
        for (size_t i = 0; i < n; ++i) {
            const CVector3& vi = reversed[i];
            const CVector3& vj = reversed[i + 1 < n ? i + 1 : 0];
            AppendFace(m_faceset, NewFace(m_color, {CVector3(vi.x, vi.y, top), CVector3(vi.x, vi.y, -top),
                                                    CVector3(vj.x, vj.y, -top), CVector3(vj.x, vj.y, top)}));
        }
        return {std::move(reversed), std::move(inOrder)};
    }

private:
    // Device units (y down) to world units (y up), centred, scaled by height / cell height.
    // Multiplying before dividing keeps a figure that spans the cell exactly height tall.
    CVector3 ToWorld(const OutlinePoint& p, double z) const
    {
        return CVector3((p.x - m_centreX) * m_height / m_cellHeight, -(p.y - m_centreY) * m_height / m_cellHeight, z);
    }

    CFacesetNode& m_faceset;
    double m_height;
    double m_cellHeight;
    double m_centreX;
    double m_centreY;
    CColorRGB m_color;
};

bool IsPositive(double value)
{
    return std::isfinite(value) && value > 0;
}

} // namespace

std::unique_ptr<CFacesetNode> BuildTextFaceset(const TextOutline& outline, double height, double depth,
                                               CColorRGB color)
{
    if (!IsPositive(outline.cellHeight) || !IsPositive(height) || !IsPositive(depth))
        return nullptr;
    const std::vector<TextFigure> figures = SortFigures(outline);

    OutlineBox box;
    bool anyOuter = false;
    for (const TextFigure& figure : figures) {
        if (figure.hole)
            continue;
        anyOuter = true;
        for (const OutlinePoint& p : figure.points)
            box.Widen(p);
        for (int h : figure.holes) {
            for (const OutlinePoint& p : figures[h].points)
                box.Widen(p);
        }
    }
    if (!anyOuter)
        return nullptr;

    auto faceset = std::make_unique<CFacesetNode>();
    CTextSolidBuilder builder(*faceset, height, outline.cellHeight, (box.minX + box.maxX) / 2,
                              (box.minY + box.maxY) / 2, color);
    const double half = depth / 2;
    for (const TextFigure& figure : figures) {
        if (figure.hole)
            continue;
        auto [frontOuter, backOuter] = builder.MakeContoursAndWalls(figure.points, -half);
        auto front = NewFace(color, std::move(frontOuter));
        auto back = NewFace(color, std::move(backOuter));
        for (int h : figure.holes) {
            auto [backHole, frontHole] = builder.MakeContoursAndWalls(figures[h].points, half);
            AppendHole(*front, std::move(frontHole));
            AppendHole(*back, std::move(backHole));
        }
        AppendFace(*faceset, std::move(front));
        AppendFace(*faceset, std::move(back));
    }
    return faceset;
}

TextMeshCounts CountTextMesh(const CFacesetNode& faceset)
{
    TextMeshCounts counts;
    for (const CFace* face : faceset.GetFaces()) {
        ++counts.faces;
        counts.vertices += face->m_outer.GetVertexCount();
        for (const CHole* hole : face->m_holes)
            counts.vertices += hole->m_contour.GetVertexCount();
    }
    return counts;
}

std::string FormatTextMeshCounts(const TextMeshCounts& counts)
{
    return std::to_string(counts.faces) + " faces\n" + std::to_string(counts.vertices) + " vertexes";
}
