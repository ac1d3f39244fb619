#pragma once

#include "model/Geometry.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class CBinaryReader;
class CBinaryWriter;
class CSceneNode;
struct ShapeApplyOptions;

// Indices are 16-bit and read as signed numbers downstream, so a part stays below this many
// vertices.
constexpr int kMaxShapePartVertices = 32768;

// Largest ".ctd" file the reader accepts; checked before anything is allocated.
constexpr size_t kMaxShapeTextFileSize = 64u * 1024u * 1024u;

// One texture coordinate pair.
struct CTexCoord {
    float u = 0;
    float v = 0;
    bool operator==(const CTexCoord&) const = default;
};

// One face of a part: a run of the part's index pool, given by offset and count so that no
// copy or reader can leave a face pointing into a freed pool.
struct CShapeFace {
    int32_t m_indexCount = 0;    // at least 3 in a usable part
    uint32_t m_firstIndex = 0;   // offset of the run in the part's index pool
    uint32_t m_color = 0;        // COLORREF 0x00BBGGRR; 0 when no colour was given
};

// Constant tables from which built-in shapes are made (FromStaticData).
struct ShapeStaticFace {
    int indexCount;
    const uint16_t* indices;
    uint32_t color;
};

struct ShapeStaticPart {
    int vertexCount;
    const CVector3* vertices;
    int faceCount;
    const ShapeStaticFace* faces;
};

// One closed polyhedron of a composite shape. Faces are wound counter-clockwise seen from
// outside, and every directed edge a -> b is matched by exactly one b -> a in another face.
class CShapePart {
public:
    std::vector<CVector3> m_vertices;
    std::vector<CShapeFace> m_faces;
    int32_t m_inverted = 0;
    // The index runs of all faces, one after the other in face order.
    std::vector<uint16_t> m_indexPool;
    // The part's own texture file name, as the bytes read; empty when it has none.
    std::string m_texture;
    // Either empty (no texture coordinates) or exactly face count + 2 entries: entries 0, 1, 2
    // map the first face, entry k + 2 the third mapping point of the k-th face reached.
    std::vector<CTexCoord> m_texCoords;
    // The number of indices reserved: 0 from FromStaticData and Copy, the text reader's count,
    // or 6n / 4n from the prism and pyramid makers. Code that needs the number of indices in
    // use adds up the faces' index counts instead (CountFaceIndices).
    int32_t m_indexCount = 0;

    int GetVertexCount() const { return static_cast<int>(m_vertices.size()); }
    int GetFaceCount() const { return static_cast<int>(m_faces.size()); }
    bool HasTexCoords() const { return !m_texCoords.empty(); }
    // The face's run of vertex indices. The face must belong to this part.
    std::span<const uint16_t> GetFaceIndices(const CShapeFace& face) const;
    std::span<const uint16_t> GetFaceIndices(int face) const { return GetFaceIndices(m_faces[face]); }
    // Sum of the faces' index counts.
    int64_t CountFaceIndices() const;

    // Deep copy of source into this part; the index pool is rebuilt in face order and the
    // reserved index count is not copied (0).
    void Copy(const CShapePart& source);
    // Rebuilds the index pool as the faces' runs in face order (drops unused entries).
    void CompactIndexPool();
    // Appends a face whose run is indices, placed at the end of the index pool.
    void AddFace(std::span<const uint16_t> indices, uint32_t color = 0);

    // Every face has at least 3 indices inside the pool, every index is below the vertex
    // count, the vertex count is below kMaxShapePartVertices and the texture coordinates are
    // absent or face count + 2.
    bool HasValidIndices() const;
    // The part has faces, and every directed edge a -> b is matched by exactly one b -> a and
    // by no second a -> b. Needs HasValidIndices.
    bool IsClosedAndOriented() const;
    // Every vertex lies behind or on every face plane within tolerance (a face with no area
    // counts as not convex). Needs HasValidIndices.
    bool IsConvex(double tolerance = 5e-6) const;

    // The part makers: each fills an empty part and returns 1, or 0 (part left empty).
    // Outlines are plan points turning clockwise; plan (x, y) becomes scene (x, height, y).
    int BuildPrism(const CPoint2D* outline, int count, double bottom, double top);
    int BuildPyramid(const CPoint2D* outline, int count, double height);

    // The binary part record.
    void Serialize(CBinaryWriter& out) const;
    void Serialize(CBinaryReader& in);
};

// A composite solid: a named list of parts with a default size, shared by reference count.
class CShapeDescription {
public:
    // Empty name, no parts, default scale (4, 4, 4), keep 0, reference count 1.
    CShapeDescription();
    CShapeDescription(const CShapeDescription&) = delete;
    CShapeDescription& operator=(const CShapeDescription&) = delete;

    // The built-in "Cube", built on first use and never destroyed by Release.
    static CShapeDescription* GetCube();

    std::string m_name;
    std::vector<CShapePart> m_parts;
    CVector3 m_defaultScale;
    int32_t m_keep = 0;

    int GetPartCount() const { return static_cast<int>(m_parts.size()); }

    // Builds the description from a constant table of parts (default scale (4, 4, 4), keep 0).
    void FromStaticData(const char* name, const ShapeStaticPart* table, int partCount);
    // Drops every part, sets the part count to 0 and empties the name.
    void Empty();

    // Scales every vertex into [0, 1] per axis and keeps the extent as default scale.
    // Refuses (false, nothing changed) when there is no vertex or some axis has no extent.
    bool Normalize();

    // References. Release destroys a description created with new when its count falls to
    // 0 or below; the built-in Cube survives any number of releases.
    void AddRef();
    void Release();
    int GetRefCount() const { return m_refCount.load(); }

    // The ".ctd" text. Read returns 1, or 0 with an emptied description.
    int Read(const std::string& path);
    int ReadText(std::string_view text);
    // Write returns 1, or 0 when there are no parts, something cannot be stored (a texture
    // name holding a quote or line end, a number that is not finite, a part whose indices are
    // not valid), or writing failed; the previous file then stays exactly as it was.
    int Write(const std::string& path, bool withTextures) const;
    // The text Write stores; false, with the text left partial, when something cannot be
    // stored.
    bool FormatText(std::string& out, bool withTextures) const;

    // The binary record. Reading empties the description first and raises CUserException on
    // short or inconsistent input, leaving the description empty.
    void Serialize(CBinaryWriter& out) const;
    void Serialize(CBinaryReader& in);

    // The makers: fill a description without parts, normalise it and name it; 1 on success,
    // 0 with an emptied description on failure.
    int BuildSolidPrism(const CPoint2D* outline, int count, double height);
    int BuildRoom(const CPoint2D* outline, int count, double height, double wall, double floor,
                  double ceiling);
    int BuildWalls(const CPoint2D* outline, int count, double height, double wall);
    int BuildSolidPyramid(const CPoint2D* outline, int count, double height);

    // Adds the shape to the node's solids (extract 0) or carves it out of them (extract 1):
    // each part, scaled per axis and placed by frame in the node's coordinates, decorated as
    // the options ask, runs the solid operation in its mode (the opposite one for an inverted
    // part). On a live node the whole application is one undo group, "Adding the Shape" or
    // "Extracting the Shape", aborted when any part fails. Returns 1 when every part was
    // applied, 0 when there are no parts, a part is refused or its operation fails. A node
    // that is not live (a preview or thumbnail) is changed directly, so a failure there leaves
    // whatever was done before it: such callers discard the node on 0.
    // The caller holds the node's lock; this takes ShapeOpLock.
    int ApplyToNode(CSceneNode* node, const CVector3& scale, const CFrame& frame,
                    const ShapeApplyOptions& options, int extract);

private:
    ~CShapeDescription() = default;

    std::atomic<int> m_refCount{1};
    bool m_builtIn = false;
};

// For holders that keep a description in a smart pointer or on the stack in tests: releases
// one reference.
struct CShapeDescriptionDeleter {
    void operator()(CShapeDescription* shape) const { shape->Release(); }
};

// The outline offset inwards by distance, with corners that collapse removed; returns the
// number of points written to out (which must hold count points).
int InsetOutline(CPoint2D* out, const CPoint2D* outline, int count, double distance);
