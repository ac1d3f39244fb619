// Scan conversion of polygons with holes into pixel spans.
#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

// A point in screen sample coordinates: pixel (x, y), y counted from the top, is sampled at its
// centre, which lies at (x, y) in these coordinates.
struct CScreenPoint {
    double u;
    double v;
};

// The first row or column of sample points at or after v: the smallest integer not below v for
// the bounded coordinates a contour has (the truncation, one up where it lies below v). Values
// beyond a billion stand for samples that far off, which every view's clamp then treats as the
// exact ceiling would.
inline int CeilSample(double v)
{
    if (v > -1e9 && v < 1e9) {
        const int t = static_cast<int>(v);
        return t + (t < v ? 1 : 0);
    }
    return v > 0.0 ? 1000000000 : -1000000000;
}

// Fills any number of closed contours even-odd. Pixel (x, y) belongs to the fill exactly when its
// sample point lies inside; a sample exactly on an edge belongs to the side to its right (larger
// x), and one exactly on a horizontal edge to the side below it (larger y): the top-left rule.
// Every edge is evaluated from its upper end point whichever contour lists it, so two faces that
// share an edge split its pixels exactly, with no gaps and none drawn twice.
//
// Contour coordinates must be finite and within a few thousand pixels of the view; the renderer
// clips them to a guard band around the view first.
class CPolygonFill {
public:
    // Starts a new fill of a view this size. Written here so that the face loop, which calls
    // it for every face, compiles it in.
    void Begin(int width, int height)
    {
        m_width = width;
        m_height = height;
        m_edges.clear();
    }
    void AddContour(std::span<const CScreenPoint> points);

    // Calls span(y, x0, x1) for every covered run of pixels x0 <= x < x1 in row y, rows from the
    // top.
    template <class SpanFunction>
    void Fill(SpanFunction&& span);

private:
    struct CEdge {
        double uTop;
        double vTop;
        double slope;
        int y0; // first row crossed
        int y1; // one past the last row crossed
    };

    void SortEdges();
    template <class SpanFunction>
    void FillCrossings(int y, double* crossings, size_t count, SpanFunction& span);
    template <class SpanFunction>
    void FillFewEdges(SpanFunction& span);

    // Polygons with up to this many edges (triangles and quads, most faces) are scanned without
    // an active edge list.
    static constexpr size_t kFewEdges = 8;

    int m_width = 0;
    int m_height = 0;
    std::vector<CEdge> m_edges;
    std::vector<const CEdge*> m_active;
    std::vector<double> m_crossings;
};

template <class SpanFunction>
[[gnu::always_inline]] inline void CPolygonFill::FillCrossings(int y, double* crossings, size_t count, SpanFunction& span)
{
    // Insertion sort: a face usually has few edges on a row.
    for (size_t i = 1; i < count; ++i) {
        double value = crossings[i];
        size_t j = i;
        for (; j > 0 && crossings[j - 1] > value; --j)
            crossings[j] = crossings[j - 1];
        crossings[j] = value;
    }
    for (size_t i = 0; i + 1 < count; i += 2) {
        double left = crossings[i] < 0.0 ? 0.0 : crossings[i];
        double right = crossings[i + 1] > m_width ? m_width : crossings[i + 1];
        if (!(left < right))
            continue;
        int x0 = static_cast<int>(left);
        if (x0 < left)
            ++x0;
        int x1 = static_cast<int>(right);
        if (x1 < right)
            ++x1;
        if (x0 < x1)
            span(y, x0, x1);
    }
}

template <class SpanFunction>
void CPolygonFill::FillFewEdges(SpanFunction& span)
{
    int top = m_edges.front().y0;
    int bottom = m_edges.front().y1;
    for (const CEdge& edge : m_edges) {
        top = std::min(top, edge.y0);
        bottom = std::max(bottom, edge.y1);
    }
    double crossings[kFewEdges];
    for (int y = top; y < bottom; ++y) {
        size_t count = 0;
        for (const CEdge& edge : m_edges)
            if (edge.y0 <= y && y < edge.y1)
                crossings[count++] = edge.uTop + (y - edge.vTop) * edge.slope;
        FillCrossings(y, crossings, count, span);
    }
}

template <class SpanFunction>
void CPolygonFill::Fill(SpanFunction&& span)
{
    if (m_edges.empty())
        return;
    if (m_edges.size() <= kFewEdges) {
        FillFewEdges(span);
        return;
    }
    SortEdges();
    m_active.clear();
    size_t next = 0;
    int y = m_edges.front().y0;
    while (next < m_edges.size() || !m_active.empty()) {
        if (m_active.empty() && next < m_edges.size() && m_edges[next].y0 > y)
            y = m_edges[next].y0;
        while (next < m_edges.size() && m_edges[next].y0 == y)
            m_active.push_back(&m_edges[next++]);

        m_crossings.clear();
        for (const CEdge* edge : m_active)
            m_crossings.push_back(edge->uTop + (y - edge->vTop) * edge->slope);
        if (m_crossings.size() > 24)
            std::sort(m_crossings.begin(), m_crossings.end()); // then the insertion sort finds it sorted
        FillCrossings(y, m_crossings.data(), m_crossings.size(), span);

        ++y;
        size_t kept = 0;
        for (const CEdge* edge : m_active)
            if (edge->y1 > y)
                m_active[kept++] = edge;
        m_active.resize(kept);
    }
}
