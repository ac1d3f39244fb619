#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

#include "model/BlockPool.h"
#include "model/Geometry.h"
#include "model/SList.h"
#include "model/TextureCache.h"

class CSceneStream;

// A planar polygon of a face set: an outer contour with holes, an appearance, an optional
// texture mapping and the moving-texture values. The outer contour of a solid's face runs
// counter-clockwise seen from outside, and holes keep the outer contour's winding.

struct CColorRGB {
    uint8_t r = 0, g = 0, b = 0;
    friend bool operator==(const CColorRGB&, const CColorRGB&) = default;
};

// 8 x 8 one-bit transparency pattern, one byte per row.
using CFaceMask = std::array<uint8_t, 8>;

// Colour, texture, second colour, mask and two values the system carries without computing
// with them. The appearance holds one counted reference to its texture.
class CFaceAppearance {
public:
    CColorRGB color;
    CColorRGB color2;
    CFaceMask mask{};  // meaningless while maskOn is clear; zeroed so that dumps are stable
    uint32_t extra1 = 0;
    uint32_t extra2 = 0;
    uint8_t color2On = 0;
    uint8_t maskOn = 0;

    CFaceAppearance() = default;
    CFaceAppearance(const CFaceAppearance& other);
    // Takes the reference on the new texture before releasing the old one, so assigning an
    // appearance to itself, or from one that shares the handle, never frees a live entry.
    CFaceAppearance& operator=(const CFaceAppearance& other);
    ~CFaceAppearance();

    TextureHandle GetTexture() const { return m_texture; }
    // Swaps the held texture with handle, each side keeping the reference it receives: the
    // undo action's swap, and how a reader hands over a reference it took.
    void ExchangeTexture(TextureHandle& handle) { std::swap(m_texture, handle); }

private:
    TextureHandle m_texture = nullptr;
};

// One point of a texture mapping: a point of the face's plane and its texture coordinates.
struct TextureMapPoint {
    double x, y, z;
    float u, v;
    friend bool operator==(const TextureMapPoint&, const TextureMapPoint&) = default;
};

// Three points of the face's plane with texture coordinates: the affine map between the plane
// and the texture.
struct TextureMapping {
    TextureMapPoint points[3];
    static void* operator new(size_t size) { return AllocatePoolBlock(size); }
    static void operator delete(void* block, size_t size) noexcept { FreePoolBlock(block, size); }
    friend bool operator==(const TextureMapping&, const TextureMapping&) = default;
};

// A contour's vertices in order around it.
class CContour {
public:
    uint16_t m_live = 0;
    std::vector<CVector3> m_vertices;

    CContour() = default;
    CContour(const CContour& other) : m_vertices(other.m_vertices) {}
    // Copies the vertices only; the live flag follows the owner.
    CContour& operator=(const CContour& other)
    {
        m_vertices = other.m_vertices;
        return *this;
    }

    int32_t GetVertexCount() const { return static_cast<int32_t>(m_vertices.size()); }
    const CVector3* GetVertices() const { return m_vertices.empty() ? nullptr : m_vertices.data(); }
    // Replaces the vertices by a copy of count source vertices, reversed when reverse is set
    // (vertex i is then source vertex count - 1 - i).
    void SetVertices(int32_t count, const CVector3* vertices, bool reverse);
};

// A cursor over the vertices of a contour.
class CContourIter {
public:
    explicit CContourIter(const CContour& contour)
        : m_pContour(&contour), m_pCurrent(contour.GetVertices()) {}

    const CVector3* Get() const { return m_pCurrent; }
    int GetIndex() const { return m_index; }
    // Returns the current vertex and advances; null once past the last one.
    const CVector3* Next();

private:
    const CContour* m_pContour;
    const CVector3* m_pCurrent;
    int m_index = 0;
};

class CHole : public CSListLink<CHole> {
public:
    CContour m_contour;

    CHole() = default;
    CHole(const CHole&) = delete;  // a copy would share the list link
    CHole& operator=(const CHole&) = delete;
    // Holes, faces and mappings come by the hundred thousand: from the block pool.
    static void* operator new(size_t size) { return AllocatePoolBlock(size); }
    static void operator delete(void* block, size_t size) noexcept { FreePoolBlock(block, size); }
};

// The small members come first, where they fill the gap the link and the live flag leave: a
// face is then 128 bytes, two cache lines, rather than 136 in a block of 144.
class CFace : public CSListLink<CFace> {
public:
    uint16_t m_live = 0;
    int32_t m_motion[2] = {0, 0};
    int32_t m_motion2 = 0;  // the texture mapper's Start/Stop switch
    CContour m_outer;
    CSceneList<CHole> m_holes;  // owns its holes
    CFaceAppearance m_appearance;
    std::unique_ptr<TextureMapping> m_pMapping;

    CFace() { m_holes.SetOwnsItems(true); }
    CFace(const CFace&) = delete;
    CFace& operator=(const CFace&) = delete;
    ~CFace() = default;
    static void* operator new(size_t size) { return AllocatePoolBlock(size); }
    static void operator delete(void* block, size_t size) noexcept { FreePoolBlock(block, size); }
};

// The moving texture's speeds (texture repeats per frame along u and v) are floats stored bit
// for bit in the two motion words; the switch word is 1 while the texture moves, else 0.
inline float MotionSpeedFromWord(int32_t word) { return std::bit_cast<float>(word); }
inline int32_t MotionWordFromSpeed(float speed) { return std::bit_cast<int32_t>(speed); }
inline float GetFaceMotionU(const CFace& face) { return MotionSpeedFromWord(face.m_motion[0]); }
inline float GetFaceMotionV(const CFace& face) { return MotionSpeedFromWord(face.m_motion[1]); }

// A deep copy, not live: contours, holes, appearance (a texture reference of its own), mapping
// and motion values.
std::unique_ptr<CFace> CloneFace(const CFace& face);

// Sets the live flags of the face, its outer contour, its hole list and every hole.
void SetFaceLiveFlag(CFace& face, uint16_t value);
// The same for a face list and every face in it.
void SetFaceLiveFlag(CSceneList<CFace>& faces, uint16_t value);

// The unit right-handed normal of the outer contour; the result is the plane constant
// normal . vertex 0. Fewer than three vertices, or collinear ones, give a zero normal.
double FaceNormal(const CFace& face, CVector3& normal);
// The same over the vertices taken through the frame.
double FaceNormalTransformed(const CFace& face, CVector3& normal, const CFrame& frame);
// Texture coordinates of the point's projection onto the mapping's plane; false when the face
// has no mapping or its points are collinear.
bool FaceUvFromPoint(const CFace& face, const CVector3& point, float& u, float& v);
// The point of the mapping's plane with texture coordinates (u, v); false without a mapping or
// when the points' texture coordinates are collinear.
bool FacePointFromUv(const CFace& face, float u, float v, CVector3& point);

// The face record: outer contour, holes, the 32 appearance bytes, the optional mapping. The
// texture travels as the stream's identifier; reading takes a reference of its own for the new
// face. ReadFace throws CUserException (leaving nothing behind) on a short record, a count
// larger than the bytes left, or an unknown texture identifier.
void WriteFace(CSceneStream& stream, const CFace& face);
std::unique_ptr<CFace> ReadFace(CSceneStream& stream);

// Bytes of the smallest face record: no vertices, no holes, no mapping.
inline constexpr size_t kMinFaceRecordSize = 4 + 4 + 32 + 1;
