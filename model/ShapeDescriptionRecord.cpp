// The compact binary shape record kept in gallery cache files. Cache files come from disk, so
// the reader checks every count against the bytes left before it allocates, and every index
// before anything can use it.

#include "model/ShapeDescription.h"

#include "platform/base/BinaryIo.h"
#include "platform/base/UserException.h"

#include <algorithm>

namespace {

[[noreturn]] void Fail(const char* reason)
{
    throw CUserException(std::string("shape record: ") + reason);
}

// The smallest part record: inverted, texture name length, coordinate count, vertex count,
// face count and index count.
constexpr size_t kMinPartRecordSize = 6 * 4;
constexpr size_t kFaceRecordSize = 12;

} // namespace

void CShapePart::Serialize(CBinaryWriter& out) const
{
    out.WriteI32(m_inverted);
    out.WriteString(m_texture);
    out.WriteU32(static_cast<uint32_t>(m_texCoords.size()));
    for (const CTexCoord& tc : m_texCoords) {
        out.WriteFloat(tc.u);
        out.WriteFloat(tc.v);
    }
    out.WriteU32(static_cast<uint32_t>(m_vertices.size()));
    for (const CVector3& v : m_vertices) {
        out.WriteDouble(v.x);
        out.WriteDouble(v.y);
        out.WriteDouble(v.z);
    }
    out.WriteU32(static_cast<uint32_t>(m_faces.size()));
    out.WriteU32(static_cast<uint32_t>(CountFaceIndices()));
    for (const CShapeFace& face : m_faces)
        for (uint16_t index : GetFaceIndices(face))
            out.WriteU16(index);
    for (const CShapeFace& face : m_faces) {
        out.WriteI32(face.m_indexCount);
        // The field once held the in-memory run pointer; writing it would leak addresses and
        // make records differ from run to run.
        out.WriteU32(0);
        out.WriteU32(face.m_color);
    }
}

void CShapePart::Serialize(CBinaryReader& in)
{
    m_inverted = in.ReadI32();
    m_texture = in.ReadString();

    const uint32_t texCoordCount = in.ReadCount(8);
    std::vector<CTexCoord> texCoords(texCoordCount);
    for (CTexCoord& tc : texCoords) {
        tc.u = in.ReadFloat();
        tc.v = in.ReadFloat();
    }

    const uint32_t vertexCount = in.ReadCount(24);
    if (vertexCount >= static_cast<uint32_t>(kMaxShapePartVertices))
        Fail("too many vertices in a part");
    std::vector<CVector3> vertices(vertexCount);
    for (CVector3& v : vertices) {
        const double x = in.ReadDouble();
        const double y = in.ReadDouble();
        const double z = in.ReadDouble();
        v = CVector3(x, y, z);
    }

    const uint32_t faceCount = in.ReadU32();
    const uint32_t indexCount = in.ReadCount(2);
    if (texCoordCount != 0 && static_cast<uint64_t>(texCoordCount) != static_cast<uint64_t>(faceCount) + 2)
        Fail("texture coordinate count is neither 0 nor face count + 2");
    std::vector<uint16_t> pool(indexCount);
    for (uint16_t& index : pool) {
        index = in.ReadU16();
        if (index >= vertexCount)
            Fail("index out of range");
    }

    in.RequireElements(faceCount, kFaceRecordSize);
    std::vector<CShapeFace> faces(faceCount);
    uint64_t used = 0;
    for (CShapeFace& face : faces) {
        const int32_t count = in.ReadI32();
        in.ReadU32(); // no meaning in the file
        face.m_color = in.ReadU32();
        if (count < 3)
            Fail("face with fewer than 3 indices");
        face.m_indexCount = count;
        face.m_firstIndex = static_cast<uint32_t>(std::min<uint64_t>(used, indexCount));
        used += static_cast<uint64_t>(count);
        if (used > indexCount)
            Fail("faces use more indices than the pool holds");
    }
    if (used != indexCount)
        Fail("index count differs from the faces' index counts");

    m_texCoords = std::move(texCoords);
    m_vertices = std::move(vertices);
    m_indexPool = std::move(pool);
    m_faces = std::move(faces);
    m_indexCount = static_cast<int32_t>(indexCount);
}

void CShapeDescription::Serialize(CBinaryWriter& out) const
{
    out.WriteString(m_name);
    out.WriteI32(GetPartCount());
    out.WriteDouble(m_defaultScale.x);
    out.WriteDouble(m_defaultScale.y);
    out.WriteDouble(m_defaultScale.z);
    out.WriteI32(m_keep);
    for (const CShapePart& part : m_parts)
        part.Serialize(out);
}

void CShapeDescription::Serialize(CBinaryReader& in)
{
    Empty();
    try {
        std::string name = in.ReadString();
        // The name ends at its first zero byte.
        if (const size_t zero = name.find('\0'); zero != std::string::npos)
            name.resize(zero);
        const int32_t partCount = in.ReadI32();
        if (partCount < 0)
            Fail("negative part count");
        const double x = in.ReadDouble();
        const double y = in.ReadDouble();
        const double z = in.ReadDouble();
        const int32_t keep = in.ReadI32();
        in.RequireElements(static_cast<uint64_t>(partCount), kMinPartRecordSize);

        // Parts are added as they are read, so that a count the bytes could only just hold
        // never allocates part objects (larger than their smallest record) up front.
        std::vector<CShapePart> parts;
        for (int32_t p = 0; p < partCount; ++p)
            parts.emplace_back().Serialize(in);

        m_name = std::move(name);
        m_parts = std::move(parts);
        m_defaultScale = CVector3(x, y, z);
        m_keep = keep;
    } catch (...) {
        // Nothing half-read stays behind; the caller rebuilds the item from its text file.
        Empty();
        throw;
    }
}
