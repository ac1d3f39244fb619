/*
 * Stores shapes as parts whose faces are runs in one shared index pool, and tests whether a part
 * can serve as a solid. HasValidIndices has to pass first, because the closedness and convexity
 * tests read runs and vertices without bounds checks. Closedness looks only at how edges pair up,
 * and convexity only at vertex positions, so a solid needs both. Descriptions are filled from
 * static tables, can be scaled to a unit box, and delete themselves when their count runs out,
 * except for the built-in Cube.
 */
#include "model/ShapeDescription.h"

#include <algorithm>
#include <cmath>
#include <vector>

// ---------------------------------------------------------------------------------------------
// CShapePart

std::span<const uint16_t> CShapePart::GetFaceIndices(const CShapeFace& face) const
{
    return std::span<const uint16_t>(m_indexPool.data() + face.m_firstIndex,
                                     static_cast<size_t>(face.m_indexCount));
}

int64_t CShapePart::CountFaceIndices() const
{
    int64_t total = 0;
    for (const CShapeFace& face : m_faces)
        total += face.m_indexCount;
    return total;
}

// The source keeps its own pool and gaps; only the copy is compacted. Copying a part onto itself
// skips the assignment but still compacts.
void CShapePart::Copy(const CShapePart& source)
{
    if (this != &source)
        *this = source;
    m_indexCount = 0;
    CompactIndexPool();
}

void CShapePart::CompactIndexPool()
{
    // Runs are laid end to end in face order: a run of 4 at 10 and a run of 3 at 2 move to 0 and
    // 4, and indices no face uses disappear. Faces that shared a run each get their own copy.
    std::vector<uint16_t> pool;
    pool.reserve(static_cast<size_t>(CountFaceIndices()));
    for (CShapeFace& face : m_faces) {
        // The run must be fetched before m_firstIndex is overwritten. It still points into the old
        // pool, which therefore stays in place until the loop is done.
        const auto run = GetFaceIndices(face);
        face.m_firstIndex = static_cast<uint32_t>(pool.size());
        pool.insert(pool.end(), run.begin(), run.end());
    }
    m_indexPool = std::move(pool);
}

void CShapePart::AddFace(std::span<const uint16_t> indices, uint32_t color)
{
    CShapeFace face;
    face.m_indexCount = static_cast<int32_t>(indices.size());
    // The start is the pool size before the insertion. The indices must not come from this part's
    // own pool, since growing it can move the storage they point to.
    face.m_firstIndex = static_cast<uint32_t>(m_indexPool.size());
    face.m_color = color;
    m_indexPool.insert(m_indexPool.end(), indices.begin(), indices.end());
    m_faces.push_back(face);
}

bool CShapePart::HasValidIndices() const
{
    if (m_vertices.size() >= static_cast<size_t>(kMaxShapePartVertices))
        return false;
    // Texture coordinates are either absent or exactly two more than the faces, so a part with 6
    // faces needs 8.
    if (!m_texCoords.empty() && m_texCoords.size() != m_faces.size() + 2)
        return false;
    for (const CShapeFace& face : m_faces) {
        if (face.m_indexCount < 3)
            return false;
        // The first test keeps the subtraction from wrapping below zero. In a pool of 24, a run of
        // 4 starting at 22 is refused because only 2 indices remain.
        if (face.m_firstIndex > m_indexPool.size() ||
            static_cast<size_t>(face.m_indexCount) > m_indexPool.size() - face.m_firstIndex)
            return false;
        for (uint16_t index : GetFaceIndices(face))
            if (index >= m_vertices.size())
                return false;
    }
    return true;
}

bool CShapePart::IsClosedAndOriented() const
{
    // A part without faces bounds no solid.
    if (m_faces.empty())
        return false;
    // Directed edges keyed as (from << 16) | to; each must occur once, and its reverse once.
    // The keys are sorted in scratch kept per thread: every application of a shape asks this
    // of each part.
    thread_local std::vector<uint32_t> edges;
    // Clearing keeps the capacity, so later calls on this thread seldom allocate.
    edges.clear();
    for (const CShapeFace& face : m_faces) {
        const auto run = GetFaceIndices(face);
        // The modulo closes the loop: face 0, 1, 5, 4 gives the edges 0-1, 1-5, 5-4 and 4-0. The
        // key of 1-5 is 0x00010005, and a neighbour running 1, 2, 6, 5 supplies its reverse, 5-1.
        for (size_t i = 0; i < run.size(); ++i) {
            const uint32_t a = run[i];
            const uint32_t b = run[(i + 1) % run.size()];
            if (a == b)
                return false;
            edges.push_back((a << 16) | b);
        }
    }
    // Sorting puts equal keys side by side and allows the binary search below. A repeated key
    // means that two faces run along an edge in the same direction, from a flipped face or a third
    // face on that edge.
    std::sort(edges.begin(), edges.end());
    if (std::adjacent_find(edges.begin(), edges.end()) != edges.end())
        return false;
    for (const uint32_t key : edges) {
        const uint32_t reverse = ((key & 0xFFFFu) << 16) | (key >> 16);
        if (!std::binary_search(edges.begin(), edges.end(), reverse))
            return false;
    }
    // Only edges have been compared, so a part turned inside out or made of two separate closed
    // shells passes too; IsConvex turns those away.
    return true;
}

bool CShapePart::IsConvex(double tolerance) const
{
    for (const CShapeFace& face : m_faces) {
        const auto run = GetFaceIndices(face);
        const CVector3& v0 = m_vertices[run[0]];
        CVector3 normal(0, 0, 0);
        // Adding up the whole fan gives a normal of twice the face's area, and it works even when
        // the first three vertices lie on one line. A unit square sums to length 2.
        for (size_t i = 1; i + 1 < run.size(); ++i)
            normal = normal + Cross(m_vertices[run[i]] - v0, m_vertices[run[i + 1]] - v0);
        const double length = Length(normal);
        // Written as a negation so that a NaN length is refused along with zero.
        if (!(length > 0))
            return false;
        normal = normal / length;
        // With a unit normal the product is a distance, so tolerance is in the units of the
        // vertices. Vertices behind the plane may be at any depth.
        for (const CVector3& v : m_vertices)
            if (Dot(normal, v - v0) > tolerance)
                return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// CShapeDescription: data, references and the built-in Cube

CShapeDescription::CShapeDescription() : m_defaultScale(4, 4, 4) {}

void CShapeDescription::FromStaticData(const char* name, const ShapeStaticPart* table, int partCount)
{
    m_name = name;
    m_parts.clear();
    // The parts were cleared first so that each starts with an empty pool, as AddFace only
    // appends. A negative count gives no parts.
    m_parts.resize(static_cast<size_t>(std::max(partCount, 0)));
    for (int p = 0; p < partCount; ++p) {
        const ShapeStaticPart& source = table[p];
        CShapePart& part = m_parts[static_cast<size_t>(p)];
        part.m_vertices.assign(source.vertices, source.vertices + source.vertexCount);
        for (int f = 0; f < source.faceCount; ++f) {
            const ShapeStaticFace& sf = source.faces[f];
            part.AddFace(std::span<const uint16_t>(sf.indices, static_cast<size_t>(sf.indexCount)), sf.color);
        }
    }
    m_defaultScale = CVector3(4, 4, 4);
    m_keep = 0;
}

void CShapeDescription::Empty()
{
    m_parts.clear();
    m_name.clear();
}

bool CShapeDescription::Normalize()
{
    bool any = false;
    CVector3 lo(0, 0, 0);
    CVector3 hi(0, 0, 0);
    for (const CShapePart& part : m_parts) {
        for (const CVector3& v : part.m_vertices) {
            // The first vertex sets both corners; starting from the zeros above would wrongly pull
            // the origin into the box.
            if (!any) {
                lo = hi = v;
                any = true;
                continue;
            }
            lo = CVector3(std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z));
            hi = CVector3(std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z));
        }
    }
    const CVector3 extent = hi - lo;
    // A flat or empty set of parts has no unit box to fill; dividing by its zero extent would
    // fill the vertices with NaN.
    if (!any || !(extent.x > 0) || !(extent.y > 0) || !(extent.z > 0) ||
        !std::isfinite(extent.x) || !std::isfinite(extent.y) || !std::isfinite(extent.z))
        return false;
    // One box serves all parts, so they keep their places relative to each other. With x from 2 to
    // 6, a vertex at 3 moves to 0.25 and the default scale becomes 4, which restores the size but
    // not the old position.
    for (CShapePart& part : m_parts)
        for (CVector3& v : part.m_vertices)
            v = CVector3((v.x - lo.x) / extent.x, (v.y - lo.y) / extent.y, (v.z - lo.z) / extent.z);
    m_defaultScale = extent;
    return true;
}

void CShapeDescription::AddRef()
{
    m_refCount.fetch_add(1);
}

void CShapeDescription::Release()
{
    // fetch_sub returns the count before the change, so the caller that takes it from 1 to 0
    // deletes the object, which must have come from new. The caller must not touch it afterwards.
    if (m_refCount.fetch_sub(1) - 1 <= 0 && !m_builtIn)
        delete this;
}

CShapeDescription* CShapeDescription::GetCube()
{
    static const CVector3 vertices[] = {
        {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1},
    };
    // Neighbouring faces run along their shared edge in opposite directions, as
    // IsClosedAndOriented requires; reordering one face's indices can break that.
    static const uint16_t face0[] = {0, 1, 5, 4};
    static const uint16_t face1[] = {1, 2, 6, 5};
    static const uint16_t face2[] = {3, 0, 4, 7};
    static const uint16_t face3[] = {2, 3, 7, 6};
    static const uint16_t face4[] = {4, 5, 6, 7};
    static const uint16_t face5[] = {3, 2, 1, 0};
    // Colours keep red in the lowest byte and blue in the third, so 0x0000FF is red.
    static const ShapeStaticFace faces[] = {
        {4, face0, 0x0000FF}, // red
        {4, face1, 0x00FF00}, // green
        {4, face2, 0xFF0000}, // blue
        {4, face3, 0xFF00FF}, // magenta
        {4, face4, 0x00FFFF}, // yellow
        {4, face5, 0xFFFF00}, // cyan
    };
    static const ShapeStaticPart parts[] = {{8, vertices, 6, faces}};

    // Built once on first use (thread-safe), destroyed at exit; Release never deletes it.
    static CShapeDescription cube;
    // The constructor leaves the cube without parts, so filling it is tied to a second static: a
    // thread arriving meanwhile waits here until the parts are in place.
    [[maybe_unused]] static const bool built = [] {
        cube.FromStaticData("Cube", parts, 1);
        cube.m_builtIn = true;
        return true;
    }();
    return &cube;
}
