#pragma once

#include "model/ShapeDescription.h"

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace vireon::test {

using ShapePtr = std::unique_ptr<CShapeDescription, CShapeDescriptionDeleter>;

inline ShapePtr MakeShape()
{
    return ShapePtr(new CShapeDescription);
}

inline std::string ShapeFixture(const char* name)
{
    return std::string(VIREON_FIXTURES) + "/shapes/" + name;
}

inline std::string ReadFixtureBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void AddFace(CShapePart& part, std::initializer_list<uint16_t> indices, uint32_t color = 0)
{
    CShapeFace face;
    face.m_indexCount = static_cast<int32_t>(indices.size());
    face.m_firstIndex = static_cast<uint32_t>(part.m_indexPool.size());
    face.m_color = color;
    part.m_indexPool.insert(part.m_indexPool.end(), indices);
    part.m_faces.push_back(face);
}

// A closed tetrahedron on the corner points v0, v0 + X, v0 + Z, v0 + Y (outward faces).
inline void AddTetrahedronFaces(CShapePart& part, uint32_t firstColor)
{
    AddFace(part, {0, 1, 2}, firstColor);
    AddFace(part, {0, 2, 3});
    AddFace(part, {0, 3, 1});
    AddFace(part, {1, 3, 2});
}

// The shape of tests/fixtures/shapes/two_parts.ctd: a plain tetrahedron holding a value that
// is written in exponent form, and an inverted, textured one; keep flag set.
inline ShapePtr MakeTwoPartShape()
{
    ShapePtr shape = MakeShape();
    shape->m_name = "Two parts";
    shape->m_defaultScale = CVector3(2.5, 4, 0.125);
    shape->m_keep = 1;
    shape->m_parts.resize(2);

    CShapePart& plain = shape->m_parts[0];
    plain.m_vertices = {{std::ldexp(1.0, -56), 0, 0}, {1, 0, 0}, {0, 0, 1}, {0, 1, 0}};
    AddTetrahedronFaces(plain, 0x1E140A);

    CShapePart& inner = shape->m_parts[1];
    inner.m_inverted = 1;
    inner.m_texture = "wood.bmp";
    inner.m_vertices = {{0.1, 0.2, 0.3}, {1, 0.2, 0.3}, {0.1, 0.2, 1}, {0.1, 1.0 / 3.0, 0.3}};
    AddTetrahedronFaces(inner, 0);
    inner.m_faces[2].m_color = 0xFF8040;
    inner.m_texCoords = {{0, 0}, {1, 0}, {0.5f, 1}, {0.25f, 0.75f}, {0.125f, 0.2f}, {1.5f, -0.5f}};
    return shape;
}

// Same value to the given number of significant digits.
inline bool SameToDigits(double a, double b, int digits)
{
    if (a == b)
        return true;
    const double scale = std::max(std::fabs(a), std::fabs(b));
    return std::fabs(a - b) <= scale * std::pow(10.0, 1 - digits) / 2;
}

} // namespace vireon::test
