#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

class CFacesetNode;
class CReadReport;
class CTextureCache;
struct CVrmlField;
struct CVrmlNode;

// Reading the Shape nodes of worlds written by other programs into our faces: the appearance
// (Material, ImageTexture, MovieTexture, PixelTexture, TextureTransform) and every geometry
// node the scene graph can hold.

// Caps on what one read may build, whatever the file says; reaching one ends the read.
struct CVrmlBuildLimits {
    size_t maxFaces = 4'000'000;
    size_t maxVertices = 16'000'000;
};

// The value of a TRUE/FALSE field; a field holding anything else is reported and fallback used.
bool ReadVrmlBool(CReadReport& report, const CVrmlNode& node, std::string_view name, bool fallback);

class CVrmlShapeReader {
public:
    CVrmlShapeReader(CReadReport& report, CTextureCache& cache, const std::filesystem::path& scenePath,
                     const CVrmlBuildLimits& limits = {})
        : m_report(report), m_cache(cache), m_scenePath(scenePath), m_limits(limits) {}

    // Appends the Shape's faces to faceset. Problems are reported (the shape or its part is
    // then skipped); a cap reached is fatal.
    void AppendShape(const CVrmlNode& shape, CFacesetNode& faceset);

    // The path textures are acquired against from now on (an Inline file's own).
    void SetScenePath(const std::filesystem::path& scenePath) { m_scenePath = scenePath; }
    size_t GetFaceCount() const { return m_faces; }
    size_t GetVertexCount() const { return m_vertices; }

private:
    struct Look;
    struct Built;
    void ReadAppearance(const CVrmlNode* appearance, Look& look);
    // The geometry readers, one per row of AppendShape's table: each builds the mesh, or
    // reports why the geometry is skipped and gives false.
    bool IndexedFaceSet(const CVrmlNode& geo, bool textured, Built& built);
    bool Box(const CVrmlNode& geo, bool textured, Built& built);
    bool ConeOrCylinder(const CVrmlNode& geo, bool textured, Built& built);
    bool Sphere(const CVrmlNode& geo, bool textured, Built& built);
    bool ElevationGrid(const CVrmlNode& geo, bool textured, Built& built);
    bool Extrusion(const CVrmlNode& geo, bool textured, Built& built);
    bool NotShown(const CVrmlNode& geo, bool textured, Built& built);
    void ReadTexture(const CVrmlNode& texture, Look& look);
    const CVrmlNode* NodeOf(const CVrmlNode& node, std::string_view field, std::string_view type);
    bool Numbers(const CVrmlNode& node, std::string_view name, double* out, size_t count);
    bool Bool(const CVrmlNode& node, std::string_view name, bool fallback)
    {
        return ReadVrmlBool(m_report, node, name, fallback);
    }
    double Number(const CVrmlNode& node, std::string_view name, double fallback);
    void Charge(size_t faces, size_t vertices, size_t line);

    CReadReport& m_report;
    CTextureCache& m_cache;
    std::filesystem::path m_scenePath;
    CVrmlBuildLimits m_limits;
    size_t m_faces = 0;
    size_t m_vertices = 0;
};
