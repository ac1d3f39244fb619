#include "libs/render/PolygonFill.h"

#include <algorithm>
#include <cmath>

void CPolygonFill::AddContour(std::span<const CScreenPoint> points)
{
    const size_t n = points.size();
    if (n < 3)
        return;
    for (size_t i = 0; i < n; ++i) {
        const CScreenPoint& a = points[i];
        const CScreenPoint& b = points[i + 1 == n ? 0 : i + 1];
        if (a.v == b.v)
            continue; // horizontal edges cross no row centre line
        const CScreenPoint& top = a.v < b.v ? a : b;
        const CScreenPoint& bottom = a.v < b.v ? b : a;
        if (!(top.v == top.v) || !(bottom.v == bottom.v))
            continue; // not a number: no row
        // Rows whose sample line lies in [top, bottom): each end point is counted by one edge.
        const int first = std::max(CeilSample(top.v), 0);
        const int last = std::min(CeilSample(bottom.v), m_height);
        if (!(first < last))
            continue;
        CEdge edge;
        edge.uTop = top.u;
        edge.vTop = top.v;
        edge.slope = (bottom.u - top.u) / (bottom.v - top.v);
        edge.y0 = first;
        edge.y1 = last;
        m_edges.push_back(edge);
    }
}

void CPolygonFill::SortEdges()
{
    if (m_edges.size() > 24) {
        std::sort(m_edges.begin(), m_edges.end(), [](const CEdge& a, const CEdge& b) { return a.y0 < b.y0; });
        return;
    }
    // Insertion sort by first row: faces usually have few edges.
    for (size_t i = 1; i < m_edges.size(); ++i) {
        CEdge edge = m_edges[i];
        size_t j = i;
        for (; j > 0 && m_edges[j - 1].y0 > edge.y0; --j)
            m_edges[j] = m_edges[j - 1];
        m_edges[j] = edge;
    }
}
