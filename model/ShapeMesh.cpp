/*
 * Places a convex solid in space as a mesh of vertices, planar faces and shared edges, then gives
 * its faces colours or a texture. Build has to succeed first, because the other steps work on the
 * face and edge tables it fills, and a failed Build leaves them empty. Texturing fixes a mapping
 * of three points on face 0, then walks the edge table, unfolding one untextured neighbour at a
 * time so the image runs on across each shared edge. The third-corner coordinates used on the way
 * can be recorded and later replayed, which relies on both runs visiting the edges in the same
 * order.
 */
#include "model/ShapeMesh.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

// ---- building ----

bool CShapeMesh::Build(const CShapePart& part, const CVector3& scale, const CFrame& frame)
{
    // Clearing comes before the first check, so a rejected part cannot leave the previous shape's
    // geometry behind.
    m_vertices.clear();
    m_edges.clear();
    m_faces.clear();
    m_distances.clear();
    m_sectionPoints.clear();
    m_texture = nullptr;
    // The edge table pairs each directed edge with its reverse; a part where they do not pair
    // up once each would leave edges with one face, or need more records than there are pairs.
    if (!part.HasValidIndices() || !part.IsClosedAndOriented())
        return false;

    m_boxMin = CVector3(1e30, 1e30, 1e30);
    m_boxMax = CVector3(-1e30, -1e30, -1e30);
    m_vertices.reserve(part.m_vertices.size());
    for (const CVector3& p : part.m_vertices) {
        const CVector3 q = TransformPoint(CVector3(scale.x * p.x, scale.y * p.y, scale.z * p.z), frame);
        m_vertices.push_back(q);
        m_boxMin = CVector3(std::min(m_boxMin.x, q.x), std::min(m_boxMin.y, q.y), std::min(m_boxMin.z, q.z));
        m_boxMax = CVector3(std::max(m_boxMax.x, q.x), std::max(m_boxMax.y, q.y), std::max(m_boxMax.z, q.z));
    }
    // Widening by the plane tolerance keeps a point lying just outside an extreme vertex, yet
    // within tolerance of the surface, inside the box.
    const CVector3 widen(kPlaneTolerance, kPlaneTolerance, kPlaneTolerance);
    m_boxMin = m_boxMin - widen;
    m_boxMax = m_boxMax + widen;

    m_faces.resize(part.m_faces.size());
    for (size_t f = 0; f < part.m_faces.size(); ++f) {
        MeshFace& face = m_faces[f];
        const auto run = part.GetFaceIndices(static_cast<int>(f));
        face.vertices.assign(run.begin(), run.end());
        const CVector3& v0 = m_vertices[static_cast<size_t>(face.vertices[0])];
        CVector3 normal(0, 0, 0);
        // The cross products of the triangle fan add up to twice the face's area vector, so
        // collinear leading corners do no harm. A unit square wound counterclockwise sums to (0,
        // 0, 2) and normalizes to (0, 0, 1).
        for (size_t i = 1; i + 1 < face.vertices.size(); ++i)
            normal += Cross(m_vertices[static_cast<size_t>(face.vertices[i])] - v0,
                            m_vertices[static_cast<size_t>(face.vertices[i + 1])] - v0);
        const double length = Length(normal);
        // A face without area keeps the zero normal, which the convexity loop below rejects.
        if (length != 0)
            normal = normal / length;
        face.normal = normal;
        // Points x of the plane satisfy Dot(normal, x) == constant; a larger product means x is in
        // front of the face, outside the solid.
        face.constant = Dot(normal, v0);
        const uint32_t color = part.m_faces[f].m_color;
        // The lowest byte fills the first channel and the top byte is ignored: 0x332211 gives
        // {0x11, 0x22, 0x33}.
        face.color = CColorRGB{static_cast<uint8_t>(color & 0xFF), static_cast<uint8_t>((color >> 8) & 0xFF),
                               static_cast<uint8_t>((color >> 16) & 0xFF)};
    }

    // Beyond kMaxCoordinate doubles no longer resolve the tolerances.
    for (const CVector3& v : m_vertices)
        if (!(std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate &&
              std::fabs(v.z) <= kMaxCoordinate)) {
            // The negated comparisons bring NaN coordinates here too, since NaN fails every <=.
            m_vertices.clear();
            m_faces.clear();
            return false;
        }
    // A face without area has no plane to classify against, a vertex in front of some face
    // plane makes "behind every plane" a wrong test for "inside", a part thinner than a few
    // plane tolerances across some face (flat, or squashed by its scale) has no inside the
    // tolerances can tell from its surface, and a warped face has no single plane.
    for (const MeshFace& face : m_faces) {
        bool convex = face.normal.x != 0 || face.normal.y != 0 || face.normal.z != 0;
        double depth = 0;
        for (size_t i = 0; convex && i < m_vertices.size(); ++i) {
            const double d = Dot(face.normal, m_vertices[i]) - face.constant;
            convex = d <= kPlaneTolerance;
            // Depth grows to the distance of the vertex farthest behind this plane, which is the
            // part's thickness measured across the face. A cube of side 2 gives 2 for each of its
            // faces.
            depth = std::max(depth, -d);
        }
        convex = convex && depth > kMinThickness;
        // The loop above only bounds distances in front of the plane. A corner of this face that
        // sinks behind it passes there, so flatness needs this two-sided test.
        for (size_t i = 0; convex && i < face.vertices.size(); ++i)
            convex = std::fabs(Dot(face.normal, m_vertices[static_cast<size_t>(face.vertices[i])]) - face.constant) <=
                     kPlaneTolerance;
        if (!convex) {
            m_vertices.clear();
            m_faces.clear();
            return false;
        }
    }

    // Edges in the order of their first appearance; the second of a pair finds the first's
    // record through the directed edges sorted by key (from << 16 | to: indices are 16-bit),
    // in scratch kept per thread, since every application of a shape builds its mesh.
    thread_local std::vector<std::pair<uint32_t, int32_t>> sorted;  // key, directed position
    thread_local std::vector<int32_t> recordOf;                      // record per directed position
    sorted.clear();
    recordOf.clear();
    // The edge 3 to 5 gets the key 3 * 65536 + 5 = 196613, and its reverse 5 to 3 gets a different
    // one. An index above 16 bits would make keys collide.
    auto key = [](int32_t a, int32_t b) { return (static_cast<uint32_t>(a) << 16) | static_cast<uint32_t>(b); };
    for (const MeshFace& face : m_faces) {
        const std::vector<int32_t>& vs = face.vertices;
        for (size_t i = 0; i < vs.size(); ++i)
            sorted.emplace_back(key(vs[i], vs[(i + 1) % vs.size()]), static_cast<int32_t>(sorted.size()));
    }
    std::sort(sorted.begin(), sorted.end());
    m_edges.reserve(sorted.size() / 2);
    recordOf.resize(sorted.size());
    // Position must count directed edges in the same order as the loop that filled the scratch
    // table, because the stored positions are compared with it.
    int32_t position = 0;
    for (size_t f = 0; f < m_faces.size(); ++f) {
        const std::vector<int32_t>& vs = m_faces[f].vertices;
        for (size_t i = 0; i < vs.size(); ++i, ++position) {
            const int32_t a = vs[i];
            const int32_t b = vs[(i + 1) % vs.size()];
            // Searching with position 0 lands on the reverse edge's entry whatever its position.
            // Say 3 to 5 sits at position 1 in face 0 and 5 to 3 at position 9 in face 2. At 1 the
            // reverse is still ahead, so a record with face0 = 0 is created; at 9 the lookup finds
            // position 1, already passed, and sets that record's face1 to 2.
            const auto it = std::lower_bound(sorted.begin(), sorted.end(), std::pair<uint32_t, int32_t>(key(b, a), 0));
            if (it != sorted.end() && it->first == key(b, a) && it->second < position) {
                const int32_t record = recordOf[static_cast<size_t>(it->second)];
                m_edges[static_cast<size_t>(record)].face1 = static_cast<int32_t>(f);
                recordOf[static_cast<size_t>(position)] = record;
            } else {
                MeshEdge edge;
                edge.v0 = a;
                edge.v1 = b;
                edge.face0 = static_cast<int32_t>(f);
                recordOf[static_cast<size_t>(position)] = static_cast<int32_t>(m_edges.size());
                m_edges.push_back(edge);
            }
        }
    }

    m_distances.assign(m_vertices.size(), 0.0);
    m_sectionPoints.assign(m_edges.size(), CVector3(0, 0, 0));
    return true;
}

// ---- appearance ----

void CShapeMesh::RandomFaceColors()
{
    RandomFaceColors(static_cast<uint32_t>(
        std::chrono::system_clock::now().time_since_epoch().count()));
}

// Colours are chosen greedily in face order, each kept away from black, white and the neighbours
// already coloured. The raw generator output is used, so a given seed and mesh give the same
// colours again.
void CShapeMesh::RandomFaceColors(uint32_t seed)
{
    std::mt19937 random(seed);
    auto distance2 = [](const CColorRGB& a, const CColorRGB& b) {
        const int dr = a.r - b.r, dg = a.g - b.g, db = a.b - b.b;
        return dr * dr + dg * dg + db * db;
    };
    // This is a squared distance, so a colour must be more than 64 away in RGB space. {0, 64, 0}
    // is exactly 4096 from black and is not accepted outright.
    constexpr int kMinDistance2 = 4096;
    const CColorRGB black{0, 0, 0};
    const CColorRGB white{255, 255, 255};

    // The neighbours of each face, through the edge table.
    std::vector<std::vector<int32_t>> neighbours(m_faces.size());
    for (const MeshEdge& edge : m_edges) {
        if (edge.face0 < 0 || edge.face1 < 0)
            continue;
        neighbours[static_cast<size_t>(edge.face0)].push_back(edge.face1);
        neighbours[static_cast<size_t>(edge.face1)].push_back(edge.face0);
    }

    for (size_t f = 0; f < m_faces.size(); ++f) {
        CColorRGB best;
        // Scores are never negative, so -1 lets the first draw replace the unset colour.
        int bestScore = -1;
        for (int draw = 0; draw < kMaxColorDraws; ++draw) {
            // The draws are taken in a fixed sequence and the last one fills the first channel;
            // reordering them would change the colours a seed produces.
            const uint32_t first = random();
            const uint32_t second = random();
            const uint32_t third = random();
            const CColorRGB c{static_cast<uint8_t>(third & 0xFF), static_cast<uint8_t>(second & 0xFF),
                              static_cast<uint8_t>(first & 0xFF)};
            // The score is the smallest of the distances the rules bound.
            int score = std::min(distance2(c, black), distance2(c, white));
            // Neighbours with a higher index still hold their old colours, so they are left out;
            // they will measure themselves against this face when their turn comes.
            for (int32_t g : neighbours[f])
                if (static_cast<size_t>(g) < f)
                    score = std::min(score, distance2(c, m_faces[static_cast<size_t>(g)].color));
            if (score > bestScore) {
                bestScore = score;
                best = c;
            }
            if (score > kMinDistance2)
                break;
        }
        // If no draw passed the threshold, this is the one that came nearest to it.
        m_faces[f].color = best;
    }
}

// The cosine between normal and light is mapped linearly from -1..1 to low..high, with 0.5 added
// for rounding. With low 50 and high 250, a face along the light gets 200 + 50 = 250, one at right
// angles 100 + 50 = 150, and one turned away 50.
void CShapeMesh::ShadeFaces(const CVector3& light, int32_t low, int32_t high)
{
    const CVector3 l = Normalize(light);
    for (MeshFace& face : m_faces) {
        const double shade = (Dot(face.normal, l) + 1.0) * (high - low) * 0.5 + 0.5;
        int32_t g = static_cast<int32_t>(shade);
        if (g <= 0)
            g = 0;
        g += low;
        if (g >= high)
            g = high;
        // The caller's limits may lie outside a byte; without the clamp a grey of 300 would wrap
        // to 44.
        const uint8_t grey = static_cast<uint8_t>(std::clamp(g, 0, 255));
        face.color = CColorRGB{grey, grey, grey};
    }
}

void CShapeMesh::SetMask(const CFaceMask& mask)
{
    // Faces point at this mesh's own member, not at the caller's mask, so the pointers hold only
    // while the mesh stays where it is. Faces made by a later Build need SetMask again.
    m_mask = mask;
    for (MeshFace& face : m_faces)
        face.pMask = &m_mask;
}

// ---- texturing ----

void MappingUv(const TextureMapping& mapping, const CVector3& point, float& u, float& v)
{
    const TextureMapPoint* m = mapping.points;
    const CVector3 p0(m[0].x, m[0].y, m[0].z);
    const CVector3 a = CVector3(m[1].x, m[1].y, m[1].z) - p0;
    const CVector3 b = CVector3(m[2].x, m[2].y, m[2].z) - p0;
    const CVector3 d = point - p0;
    double s = 0;
    double t = 0;
    // Solves d = s * a + t * b. Any part of d along n drops out, so a point off the plane gets the
    // coordinates of its projection. With a = (2, 0, 0), b = (0, 4, 0) and d = (1, 1, 0), n is (0,
    // 0, 8) and s = 32 / 64 = 0.5, t = 16 / 64 = 0.25.
    const CVector3 n = Cross(a, b);
    const double nn = LengthSquared(n);
    if (nn > 0) {
        s = Dot(Cross(d, b), n) / nn;
        t = Dot(Cross(a, d), n) / nn;
    } else if (LengthSquared(a) > 0) {
        // The three points lie on one line, so only the position along a counts and t stays 0. If
        // all three coincide, neither fallback runs and the result is the first point's u and v.
        s = Dot(d, a) / LengthSquared(a);
    } else if (LengthSquared(b) > 0) {
        t = Dot(d, b) / LengthSquared(b);
    }
    u = static_cast<float>(m[0].u + s * (m[1].u - m[0].u) + t * (m[2].u - m[0].u));
    v = static_cast<float>(m[0].v + s * (m[1].v - m[0].v) + t * (m[2].v - m[0].v));
}

namespace {

TextureMapPoint MapPointAt(const CVector3& p, float u, float v)
{
    return TextureMapPoint{p.x, p.y, p.z, u, v};
}

CTexCoord UvAt(const TextureMapping& mapping, const CVector3& p)
{
    CTexCoord c;
    MappingUv(mapping, p, c.u, c.v);
    return c;
}

} // namespace

bool CShapeMesh::AcquireTexture(std::string_view name)
{
    if (m_faces.empty())
        return false;
    // A second spread on the same mesh gives back the reference of the first.
    ReleaseTexture(m_texture);
    m_texture = GetTextureCache().Acquire(name, std::nullopt);
    // A null texture marks a face as not yet reached by the spread, so marks from an earlier
    // spread must go or the walk would stop early.
    for (MeshFace& face : m_faces)
        face.texture = nullptr;
    return m_texture != nullptr;
}

// The three optional points are positions in the plane of face 0, measured from its first corner
// along its first edge, not texture coordinates. Start receives (0, 0), first (1, 0) and second
// (0, 1). By default second is first turned a quarter about start: start (1, 2) and first (4, 3)
// give (0, 5). Returns 1 on success and 0 when there is no mesh or texture.
int CShapeMesh::SpreadTexture(std::string_view name, const CTexCoord* start, const CTexCoord* first,
                              const CTexCoord* second, std::span<CTexCoord> recorded)
{
    if (!AcquireTexture(name))
        return 0;
    const CTexCoord s = start ? *start : CTexCoord{0, 0};
    const CTexCoord p1 = first ? *first : CTexCoord{s.u + 4.0f, s.v};
    const CTexCoord p2 = second ? *second : CTexCoord{s.u - (p1.v - s.v), s.v + (p1.u - s.u)};

    MeshFace& f = m_faces[0];
    const CVector3& v0 = m_vertices[static_cast<size_t>(f.vertices[0])];
    const CVector3& v1 = m_vertices[static_cast<size_t>(f.vertices[1])];
    CVector3 x = v1 - v0;
    if (Length(x) != 0)
        x = x / Length(x);
    // The unit normal crossed with the edge direction lies in the face, a quarter turn
    // counterclockwise seen from outside.
    const CVector3 y = Cross(f.normal, x);
    f.texture = m_texture;
    f.mapping.points[0] = MapPointAt(v0 + x * p2.u + y * p2.v, 0, 1);
    f.mapping.points[1] = MapPointAt(v0 + x * s.u + y * s.v, 0, 0);
    f.mapping.points[2] = MapPointAt(v0 + x * p1.u + y * p1.v, 1, 0);
    // The first face takes three entries and each further face one, so a full recording needs the
    // face count plus 2, or 8 for a cube.
    if (recorded.size() >= 3) {
        const size_t n = f.vertices.size();
        recorded[0] = UvAt(f.mapping, v0);
        recorded[1] = UvAt(f.mapping, v1);
        recorded[2] = UvAt(f.mapping, m_vertices[static_cast<size_t>(f.vertices[(n + 1) / 2])]);
    }
    SpreadFromFirstFace(recorded, {});
    return 1;
}

int CShapeMesh::SpreadPartTexture(std::string_view name, std::span<const CTexCoord> coordinates)
{
    // Fewer than the first face's three entries cannot place the texture: the defaults do.
    if (coordinates.size() < 3)
        return SpreadTexture(name, nullptr, nullptr, nullptr);
    if (!AcquireTexture(name))
        return 0;
    MeshFace& f = m_faces[0];
    const size_t n = f.vertices.size();
    const CVector3& v0 = m_vertices[static_cast<size_t>(f.vertices[0])];
    const CVector3& v1 = m_vertices[static_cast<size_t>(f.vertices[1])];
    // This must be the corner SpreadTexture records as its third entry: index 2 for a triangle or
    // a quad, 3 for a pentagon.
    const CVector3& vc = m_vertices[static_cast<size_t>(f.vertices[(n + 1) / 2])];
    f.texture = m_texture;
    f.mapping.points[0] = MapPointAt(v0, coordinates[0].u, coordinates[0].v);
    f.mapping.points[1] = MapPointAt(v1, coordinates[1].u, coordinates[1].v);
    f.mapping.points[2] = MapPointAt(vc, coordinates[2].u, coordinates[2].v);
    SpreadFromFirstFace({}, coordinates);
    return 1;
}

void CShapeMesh::SpreadFromFirstFace(std::span<CTexCoord> recorded, std::span<const CTexCoord> replay)
{
    size_t next = 3;
    // Each step textures one more face, so at most face count - 1 steps follow.
    for (;;) {
        // The scan restarts at the first edge after each step, so the visiting order depends on
        // the edge table alone. Recorded coordinates carry no face number and match up on replay
        // only while this order is kept.
        int found = -1;
        int into = -1;
        for (size_t e = 0; e < m_edges.size(); ++e) {
            const MeshEdge& edge = m_edges[e];
            if (edge.face0 < 0 || edge.face1 < 0)
                continue;
            const bool t0 = m_faces[static_cast<size_t>(edge.face0)].texture != nullptr;
            const bool t1 = m_faces[static_cast<size_t>(edge.face1)].texture != nullptr;
            // Exactly one textured side means the texture can cross here; the step then textures
            // the other side, so the loop must end.
            if (t0 != t1) {
                found = static_cast<int>(e);
                into = t0 ? edge.face1 : edge.face0;
                break;
            }
        }
        if (found < 0)
            return;
        UnfoldInto(found, into, recorded, replay, next);
    }
}

void CShapeMesh::UnfoldInto(int edgeIndex, int g, std::span<CTexCoord> recorded, std::span<const CTexCoord> replay,
                            size_t& next)
{
    const MeshEdge& edge = m_edges[static_cast<size_t>(edgeIndex)];
    MeshFace& G = m_faces[static_cast<size_t>(g)];
    const MeshFace& H = m_faces[static_cast<size_t>(edge.OtherFace(g))];
    // The edge in G's winding.
    const int32_t ia = g == edge.face0 ? edge.v0 : edge.v1;
    const int32_t ib = g == edge.face0 ? edge.v1 : edge.v0;
    const size_t n = G.vertices.size();
    // The shared edge ends at b in G's winding, so counting on from b picks a corner off that
    // edge: the next one for a triangle or quad, two further for a pentagon.
    const size_t i = static_cast<size_t>(std::find(G.vertices.begin(), G.vertices.end(), ib) - G.vertices.begin());
    const size_t ic = (i + (n - 1) / 2) % n;
    const CVector3& a = m_vertices[static_cast<size_t>(ia)];
    const CVector3& b = m_vertices[static_cast<size_t>(ib)];
    const CVector3& c = m_vertices[static_cast<size_t>(G.vertices[ic])];

    // Both ends of the edge take their coordinates from H, even on replay, which keeps the texture
    // continuous across it.
    CTexCoord ca = UvAt(H.mapping, a);
    CTexCoord cb = UvAt(H.mapping, b);
    CTexCoord cc;
    if (!replay.empty()) {
        cc = next < replay.size() ? replay[next] : CTexCoord{};
    } else {
        // Lay G flat beside H: turn c about the edge line by the angle that takes G's normal
        // into H's normal.
        const CVector3 k = Normalize(b - a);
        const double cosine = Dot(G.normal, H.normal);
        const CVector3 offset = c - b;
        // Rodrigues' rotation without computing an angle: the offset lies in G's plane, so the
        // sine term reduces to -G.normal * Dot(H.normal, offset). With H facing +z, G facing +x
        // and an offset of (0, 0, -1), the result is (1, 0, 0), flat beside H.
        const CVector3 turned = offset * cosine - G.normal * Dot(H.normal, offset) + k * (Dot(k, offset) * (1 - cosine));
        cc = UvAt(H.mapping, b + turned);
    }
    if (!recorded.empty() && next < recorded.size())
        recorded[next] = cc;
    // The slot advances whether or not anything was stored, keeping one entry per unfolded face.
    ++next;

    // Setting the texture marks G as done, and its new mapping serves as the source when the walk
    // goes on from G.
    G.texture = H.texture;
    G.mapping.points[0] = MapPointAt(a, ca.u, ca.v);
    G.mapping.points[1] = MapPointAt(b, cb.u, cb.v);
    G.mapping.points[2] = MapPointAt(c, cc.u, cc.v);
}
