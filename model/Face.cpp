/*
 * Copies faces, marks them live, works out their plane and texture coordinates, and writes and
 * reads their binary record. CloneFace and ReadFace both start from an empty face and fill it with
 * parts of its own: holes in a list that deletes them, and an appearance holding its own texture
 * reference. The geometry functions only read the outer contour or the three mapping points.
 * WriteFace and ReadFace must keep the same field order and byte offsets, since the record carries
 * no field tags.
 */
#include "model/Face.h"

#include <cstring>

#include "model/ListEditAction.h"
#include "model/SceneStream.h"
#include "platform/base/UserException.h"

// ---- CFaceAppearance ----

CFaceAppearance::CFaceAppearance(const CFaceAppearance& other)
    : color(other.color), color2(other.color2), mask(other.mask), extra1(other.extra1),
      extra2(other.extra2), color2On(other.color2On), maskOn(other.maskOn),
      m_texture(AddTextureRef(other.m_texture))
{
}

CFaceAppearance& CFaceAppearance::operator=(const CFaceAppearance& other)
{
    if (this == &other)
        return *this;
    TextureHandle taken = AddTextureRef(other.m_texture);
    // The old handle is kept aside so that it is released only once every field, the handle
    // included, has its new value.
    TextureHandle old = m_texture;
    color = other.color;
    color2 = other.color2;
    mask = other.mask;
    extra1 = other.extra1;
    extra2 = other.extra2;
    color2On = other.color2On;
    maskOn = other.maskOn;
    m_texture = taken;
    ReleaseTexture(old);
    return *this;
}

CFaceAppearance::~CFaceAppearance()
{
    ReleaseTexture(m_texture);
}

// ---- CContour, CContourIter ----

void CContour::SetVertices(int32_t count, const CVector3* vertices, bool reverse)
{
    // The pointer is not looked at here, so an empty source may pass null.
    if (count <= 0) {
        m_vertices.clear();
        return;
    }
    // assign needs a source outside m_vertices, so the contour's own vertices must not be passed
    // in. Reversing flips the winding: a, b, c becomes c, b, a.
    if (reverse)
        m_vertices.assign(std::make_reverse_iterator(vertices + count), std::make_reverse_iterator(vertices));
    else
        m_vertices.assign(vertices, vertices + count);
}

const CVector3* CContourIter::Next()
{
    const CVector3* current = m_pCurrent;
    if (!current)
        return nullptr;
    // The index stops at the vertex count, because once the pointer is null later calls return
    // above. The pointer goes straight into the contour's vector, so the contour must not be
    // resized during a walk.
    ++m_index;
    m_pCurrent = m_index < m_pContour->GetVertexCount() ? current + 1 : nullptr;
    return current;
}

// ---- records ----

std::unique_ptr<CFace> CloneFace(const CFace& face)
{
    auto copy = std::make_unique<CFace>();
    copy->m_outer = face.m_outer;
    for (const CHole* hole : face.m_holes) {
        auto newHole = new CHole;
        newHole->m_contour = hole->m_contour;
        const uint16_t live = copy->m_holes.GetLive();
        AddUndoActionOf<CListEditAction<CHole>>(live != 0, &copy->m_holes, newHole, CListEditAction<CHole>::kOut);
        // Assigning the contour above copied vertices only, so the flag is set here to match the
        // list that now holds the hole.
        newHole->m_contour.m_live = live;
    }
    copy->m_appearance = face.m_appearance;
    // A second mapping is allocated because each face owns and deletes its own.
    if (face.m_pMapping)
        copy->m_pMapping = std::make_unique<TextureMapping>(*face.m_pMapping);
    copy->m_motion[0] = face.m_motion[0];
    copy->m_motion[1] = face.m_motion[1];
    copy->m_motion2 = face.m_motion2;
    return copy;
}

void SetFaceLiveFlag(CFace& face, uint16_t value)
{
    // The setters in FaceActions pass this flag on as the keep flag of their undo actions.
    face.m_live = value;
    face.m_outer.m_live = value;
    face.m_holes.SetLive(value);
    for (CHole* hole : face.m_holes)
        hole->m_contour.m_live = value;
}

void SetFaceLiveFlag(CSceneList<CFace>& faces, uint16_t value)
{
    faces.SetLive(value);
    for (CFace* face : faces)
        SetFaceLiveFlag(*face, value);
}

// ---- geometry ----

namespace {

// Sums the cross products of a triangle fan around vertex 0; triangles that fold back at a concave
// corner subtract, so the sum still points the right way. Its length is twice the area: for the
// square (0,0), (1,0), (1,1), (0,1) the two triangles add 1 each along z, giving (0,0,2) and, once
// divided by 2, (0,0,1).
template <class Vertex>
double NormalOf(const CContour& contour, CVector3& normal, Vertex vertex)
{
    const int32_t n = contour.GetVertexCount();
    normal = kZeroVector;
    // Returning before the first vertex call matters for an empty contour, whose vertex pointer is
    // null.
    if (n < 3)
        return 0;
    const CVector3 p0 = vertex(0);
    CVector3 prev = vertex(1) - p0;
    for (int32_t i = 1; i + 1 < n; ++i) {
        const CVector3 next = vertex(i + 1) - p0;
        normal += Cross(prev, next);
        prev = next;
    }
    const double len = Length(normal);
    // Collinear vertices sum to zero; skipping the division leaves a zero normal and a constant of
    // 0 instead of NaN.
    if (len != 0)
        normal /= len;
    return Dot(normal, p0);
}

CVector3 MapPoint(const TextureMapPoint& p)
{
    return {p.x, p.y, p.z};
}

} // namespace

double FaceNormal(const CFace& face, CVector3& normal)
{
    const CVector3* v = face.m_outer.GetVertices();
    return NormalOf(face.m_outer, normal, [v](int32_t i) { return v[i]; });
}

double FaceNormalTransformed(const CFace& face, CVector3& normal, const CFrame& frame)
{
    const CVector3* v = face.m_outer.GetVertices();
    // The points are transformed first, so both the normal and the constant belong to the
    // transformed space.
    return NormalOf(face.m_outer, normal, [v, &frame](int32_t i) { return TransformPoint(v[i], frame); });
}

bool FaceUvFromPoint(const CFace& face, const CVector3& point, float& u, float& v)
{
    if (!face.m_pMapping)
        return false;
    const TextureMapPoint* m = face.m_pMapping->points;
    const CVector3 m0 = MapPoint(m[0]);
    const CVector3 a = MapPoint(m[1]) - m0;
    const CVector3 b = MapPoint(m[2]) - m0;
    const CVector3 n = Cross(a, b);
    const double nn = LengthSquared(n);
    if (nn == 0)
        return false;
    const CVector3 d = point - m0;
    // Solves d = s a + t b. The part of d along n drops out of both dot products, which is what
    // projects the point. With a = (2,0,0), b = (0,1,0) and d = (1,0,5), n is (0,0,2) and nn is 4,
    // so s = 2 / 4 = 0.5 and t = 0: half way from point 0 to point 1, whatever the height.
    const double s = Dot(Cross(d, b), n) / nn;
    const double t = Dot(Cross(a, d), n) / nn;
    u = static_cast<float>(m[0].u + s * (m[1].u - m[0].u) + t * (m[2].u - m[0].u));
    v = static_cast<float>(m[0].v + s * (m[1].v - m[0].v) + t * (m[2].v - m[0].v));
    return true;
}

bool FacePointFromUv(const CFace& face, float u, float v, CVector3& point)
{
    if (!face.m_pMapping)
        return false;
    const TextureMapPoint* m = face.m_pMapping->points;
    // Differences of texture coordinates in single precision, as the texture mapper has them.
    const float e1u = m[0].u - m[1].u, e1v = m[0].v - m[1].v;
    const float e2u = m[2].u - m[1].u, e2v = m[2].v - m[1].v;
    const float qu = u - m[1].u, qv = v - m[1].v;
    const double e1e1 = double(e1u) * e1u + double(e1v) * e1v;
    const double e2e2 = double(e2u) * e2u + double(e2v) * e2v;
    const double e1e2 = double(e1u) * e2u + double(e1v) * e2v;
    const double qe1 = double(qu) * e1u + double(qv) * e1v;
    const double qe2 = double(qu) * e2u + double(qv) * e2v;
    // Equals the squared area spanned by the two edges in texture space, zero when they are
    // parallel. Testing for not greater than 0 also turns away NaN and a slightly negative
    // rounding result.
    const double det = e2e2 * e1e1 - e1e2 * e1e2;
    if (!(det > 0))
        return false;
    // Weights of points 0 and 2 as seen from point 1. With texture coordinates (1,0), (0,0), (0,1)
    // and the query (0.25,0.5), det is 1, s is 0.25 and t is 0.5.
    const double s = (e2e2 * qe1 - e1e2 * qe2) / det;
    const double t = (e1e1 * qe2 - e1e2 * qe1) / det;
    const CVector3 m1 = MapPoint(m[1]);
    point = m1 + (MapPoint(m[0]) - m1) * s + (MapPoint(m[2]) - m1) * t;
    return true;
}

// ---- stream form ----

namespace {

void WriteContour(CSceneStream& stream, const CContour& contour)
{
    stream.WriteValue(static_cast<uint32_t>(contour.GetVertexCount()));
    for (const CVector3& p : contour.m_vertices)
        stream.WriteValue(p.x).WriteValue(p.y).WriteValue(p.z);
}

void ReadContour(CSceneStream& stream, CContour& contour)
{
    uint32_t count = 0;
    stream.ReadValue(count);
    // Checked before the resize, at 24 bytes a vertex, so a damaged count is refused rather than
    // turned into a huge allocation.
    stream.RequireElements(count, 3 * sizeof(double));
    contour.m_vertices.resize(count);
    for (CVector3& p : contour.m_vertices)
        stream.ReadValue(p.x).ReadValue(p.y).ReadValue(p.z);
}

// Low byte first on any machine: 0x01020304 is stored as 04 03 02 01.
void PutU32(uint8_t* at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t GetU32(const uint8_t* at)
{
    // Each byte is widened before its shift; as a promoted int, a top byte of 128 or more would
    // reach the sign bit.
    return uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 | uint32_t(at[3]) << 24;
}

// Part of the record format; kMinFaceRecordSize counts the same 32 bytes.
constexpr size_t kAppearanceSize = 32;

} // namespace

void WriteFace(CSceneStream& stream, const CFace& face)
{
    WriteContour(stream, face.m_outer);
    stream.WriteValue(static_cast<uint32_t>(face.m_holes.GetCount()));
    for (const CHole* hole : face.m_holes)
        WriteContour(stream, hole->m_contour);

    // The reserved bytes 3, 11, 30 and 31 stay 0 so that dumps are deterministic.
    const CFaceAppearance& a = face.m_appearance;
    uint8_t bytes[kAppearanceSize] = {};
    bytes[0] = a.color.r;
    bytes[1] = a.color.g;
    bytes[2] = a.color.b;
    PutU32(bytes + 4, stream.GetTextureId(a.GetTexture()));
    bytes[8] = a.color2.r;
    bytes[9] = a.color2.g;
    bytes[10] = a.color2.b;
    std::memcpy(bytes + 12, a.mask.data(), 8);
    PutU32(bytes + 20, a.extra1);
    PutU32(bytes + 24, a.extra2);
    bytes[28] = a.color2On;
    bytes[29] = a.maskOn;
    stream.Write(bytes, sizeof bytes);

    stream.PutByte(face.m_pMapping ? 1 : 0);
    if (face.m_pMapping) {
        for (const TextureMapPoint& p : face.m_pMapping->points)
            stream.WriteValue(p.x).WriteValue(p.y).WriteValue(p.z).WriteValue(p.u).WriteValue(p.v);
    }
}

std::unique_ptr<CFace> ReadFace(CSceneStream& stream)
{
    auto face = std::make_unique<CFace>();
    ReadContour(stream, face->m_outer);
    uint32_t holeCount = 0;
    stream.ReadValue(holeCount);
    // Even an empty hole takes the four bytes of its vertex count, so that is the least each one
    // needs.
    stream.RequireElements(holeCount, sizeof(uint32_t));
    for (uint32_t i = 0; i < holeCount; ++i) {
        // The hole stays in a unique_ptr while its contour is read, so a throw frees it; after the
        // release the face's list owns it.
        auto hole = std::make_unique<CHole>();
        ReadContour(stream, hole->m_contour);
        face->m_holes.AddTail(hole.release());
    }

    uint8_t bytes[kAppearanceSize];
    stream.Read(bytes, sizeof bytes);
    CFaceAppearance& a = face->m_appearance;
    a.color = {bytes[0], bytes[1], bytes[2]};
    a.color2 = {bytes[8], bytes[9], bytes[10]};
    std::memcpy(a.mask.data(), bytes + 12, 8);
    a.extra1 = GetU32(bytes + 20);
    a.extra2 = GetU32(bytes + 24);
    a.color2On = bytes[28];
    a.maskOn = bytes[29];
    // The new face owns a reference of its own, like every other face; from here on its
    // destruction releases it, also when the rest of the record turns out to be short.
    TextureHandle texture = AddTextureRef(stream.GetTextureHandle(GetU32(bytes + 4)));
    // The new face's null handle comes back in the local, so nothing is left to release.
    a.ExchangeTexture(texture);

    uint8_t hasMapping = 0;
    stream.GetByte(hasMapping);
    // Any non-zero byte counts as present. The mapping is filled completely before the face
    // receives it.
    if (hasMapping) {
        auto mapping = std::make_unique<TextureMapping>();
        for (TextureMapPoint& p : mapping->points)
            stream.ReadValue(p.x).ReadValue(p.y).ReadValue(p.z).ReadValue(p.u).ReadValue(p.v);
        face->m_pMapping = std::move(mapping);
    }
    return face;
}
