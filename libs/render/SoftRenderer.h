// Our renderer: a software rasteriser drawing flat-shaded faces with a depth buffer.
#pragma once

#include "libs/render/PolygonFill.h"
#include "libs/render/RenderPlugin.h"
#include "platform/base/PrefetchWalk.h"

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

class CSoftMaterial;
struct CSoftPicture;

// What a face looks like, as one material answers it for a draw.
struct CSoftAppearance {
    uint32_t color = 0xFFFFFFFFu;             // 0xFFRRGGBB
    std::shared_ptr<const CSoftPicture> picture; // null: drawn in its colour
    uint32_t secondColor = 0;                 // 0x00RRGGBB: texels of this colour are not drawn
    bool secondColorOn = false;
    uint8_t mask[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    bool maskOn = false;
    bool highlight = false;
};

// The texture mapping of one face: three vertex indexes and their (u, v) pairs.
struct CSoftMapping {
    int32_t face;
    int32_t vertexes[3];
    float uv[6];
};

// Vertices as a vertex set publishes them: never changed once shared, so any number of renderers
// read them at once.
struct CSoftVertexData {
    std::vector<float> xyz;
    // A sphere holding every vertex, worked out once by Bound(); a negative radius (no vertices,
    // or one that is not finite) bounds nothing.
    double centre[3] = {0.0, 0.0, 0.0};
    double radius = -1.0;
    // A number no other vertex data of the process has (NewId), by which a renderer knows the
    // data it prepared last; 0 is none, and such data is prepared at every draw.
    uint64_t id = 0;

    void Bound();
    static uint64_t NewId();
};

// The faces of a face set: face i owns contours [faceContours[i], faceContours[i + 1]), the first
// of them its outer contour, each contour a run of indexes.
struct CSoftFaceData {
    struct CContour {
        uint32_t first;
        uint32_t count;
    };
    std::vector<int32_t> indexes;
    std::vector<CContour> contours;
    std::vector<uint32_t> faceContours{0};
    // Unless kUnchecked: every index lies in 0 .. indexLimit - 1 and every contour within
    // indexes, as whoever fills the data keeps it. A draw with at least indexLimit vertices
    // then reads the indexes without checking each one.
    static constexpr uint32_t kUnchecked = ~uint32_t(0);
    uint32_t indexLimit = kUnchecked;
};

// A vertex in camera coordinates with its projection (set where it lies inside every clip
// plane, 0 otherwise) and which clip planes it lies outside: bit i for plane i (0 the front
// clip, 1 to 4 the guard band's left, right, top and bottom), kSoftNonFinite for a vertex that
// is not finite or a view that cannot project.
struct CSoftCameraVertex {
    double x, y, z;
    double u, v;
    uint32_t outside;
};
inline constexpr uint32_t kSoftNonFinite = 0x80;

// What vertices are transformed and projected by: the model-view frame (origin, then the X, Y
// and Z axes), the image plane's distance in pixels hf = h / f, the planes' pixel distances
// from the view's centre, the front clip's distance, the view's half sizes and whether the
// view can project at all.
struct CSoftProjection {
    double modelView[12];
    double hf;
    double left, right, top, bottom;
    double frontClip;
    int halfWidth, halfHeight;
    bool usable;
};

// Transforms and projects n vertices of three floats into out; answers the planes every vertex
// lies outside (all bits for none). A point (x, y, z) lies inside the front clip when
// -z - frontClip >= 0 and inside the sides when left s + x hf, right s - x hf, top s - y hf and
// bottom s + y hf are >= 0, s = -z; it projects to (halfWidth + x k, halfHeight - y k) with
// k = hf / -z. ProjectVertices works two values at once where the processor can; the plain
// version is the reference it answers exactly as.
uint32_t ProjectVertices(const float* xyz, size_t n, const CSoftProjection& projection, CSoftCameraVertex* out);
uint32_t ProjectVerticesPlain(const float* xyz, size_t n, const CSoftProjection& projection, CSoftCameraVertex* out);

// The 8-bit frame's palette indexes of n colours 0x??RRGGBB: 10 + 36 r + 6 g + b, each channel
// taken to the nearest of the levels 0, 50, ..., 250 (ties go up).
void ConvertToCubeIndexes(const uint32_t* colors, uint8_t* indexes, int n);

class CSoftRenderer final : public CPluginRenderer {
public:
    // Null when memory runs out.
    static CSoftRenderer* Create();

    void Destroy() override;
    void SetSize(int* width, int* height, int reserved1, int reserved2, int reserved3) override;
    void SetFieldOfView(float fieldOfView) override;
    void SetFrontClip(float negativeDistance) override;
    void SetBackground(const float* rgb) override;
    void BeginFrame(int flags) override;
    void StartDrawing() override;
    void EndFrame(int depth) override;
    int LockFrame(void** bits, int* pitch, int* width, int* height, int* bitsPerPixel) override;
    void UnlockFrame() override;
    void SetModelView(const float* frame) override;

    using SpanFunction = void (*)(uint32_t* color, float* depth, int n, float q, float dq, uint32_t pixel);

    // Light operation 8: the direction (world coordinates, towards the light) is taken into camera
    // space with the model-view frame last set, which is the world frame at the start of a frame.
    void SetLightDirection(const float* worldDirection);

    // Transforms and projects the vertices for the current model-view frame, unless that was done
    // already for the same vertices and view.
    void PrepareVertices(const std::shared_ptr<const CSoftVertexData>& vertices);

    // Draws every face; face i takes its look from materials[i] (white when there is none) and
    // its texture coordinates from the mapping for face i, if any. mayBeTextured false says that
    // no material has a texture, so faces that show nothing have no picture to ask for.
    void DrawFaces(const CSoftFaceData& faces, const std::shared_ptr<const CSoftVertexData>& vertices,
                   std::span<const std::shared_ptr<CSoftMaterial>> materials,
                   std::span<const CSoftMapping> mappings = {}, bool mayBeTextured = true);

    // A highlighted face shows every colour channel moved by half its range, so it differs
    // clearly from its normal look whatever its colour or texture.
    static constexpr uint32_t kHighlightFlip = 0x808080u;

private:
    CSoftRenderer() = default;
    ~CSoftRenderer() = default;

    // A vertex in camera coordinates with its projection and which clip planes it lies outside.
    using CCameraVertex = CSoftCameraVertex;
    struct CClipPoint {
        double x, y, z;
    };
    static constexpr uint32_t kNonFinite = kSoftNonFinite;
    static constexpr int kClipPlanes = 5;

    bool HasFrame() const { return !m_color.empty(); }
    void ViewChanged() { ++m_viewStamp; }
    double PlaneDistance(int plane, const CClipPoint& p) const;
    uint32_t OutsideMask(const CClipPoint& p) const;
    CScreenPoint Project(const CClipPoint& p) const;
    // A clip plane (as its bit) that the vertices' bounding sphere lies wholly outside under the
    // current model-view frame; 0 when there is none or the sphere bounds nothing.
    uint32_t SphereOutsidePlane(const CSoftVertexData& vertices);
    void ClipContour(std::vector<CClipPoint>& points, uint32_t planes);
    // Texture coordinates times depth, u q and v q, affine on the screen like q itself.
    struct CTexturePlane {
        double u0, dudx, dudy;
        double v0, dvdx, dvdy;
    };

    // What a face's drawing needs of its geometry: which clip planes its vertices lie outside,
    // its normal n and plane n . p = d as the eye sees it, and, once FinishSetUp has run, its
    // unit normal when lit and its depth plane.
    struct CFaceSetup {
        uint32_t outside;
        double n[3];
        double d;
        double squared; // n . n
        double unit[3];
        double q0, dqdu, dqdv;
    };
    // The projection's factors of FinishSetUp, the same for every face of a frame: hf = h / f and
    // the view's half sizes W2 and H2.
    struct CProjection {
        double hf, w2, h2;
    };
    // False when the face shows no pixel: a bad index, a vertex that is not finite, every vertex
    // outside one clip plane, turned away or seen edge on. Compiled into the face loop, its one
    // caller (defined in SoftRenderer.cpp).
    // Trusted: the indexes and contours are known to lie within the vertices and the indexes.
    template <bool kTrusted>
    [[gnu::always_inline]] inline bool SetUpFace(std::span<const int32_t> indexes,
                                                 std::span<const CSoftFaceData::CContour> contours,
                                                 CFaceSetup& setup) const;
    // The depth plane and unit normal of a face SetUpFace let through; false when they are not
    // finite (the face shows no pixel). DrawFace calls it once the outline is gathered, so that
    // a face found to cover no pixel centre skips its divisions.
    bool FinishSetUp(const CProjection& projection, CFaceSetup& setup) const;
    void DrawFace(std::span<const int32_t> indexes, std::span<const CSoftFaceData::CContour> contours,
                  CFaceSetup& setup, const CProjection& projection, const CSoftAppearance& look,
                  const CSoftMapping* mapping);
    double ShadeFactor(const double normal[3]) const;
    uint32_t ShadeColor(uint32_t rgb, const double normal[3]) const;
    bool MapTexture(const CSoftMapping& mapping, double q0, double dqdu, double dqdv, CTexturePlane& plane) const;
    void FillFace(double q0, double dqdu, double dqdv, uint32_t pixel);
    void FillFaceDetailed(double q0, double dqdu, double dqdv, const CSoftAppearance& look, uint32_t pixel,
                          double shade, const CTexturePlane* plane);
    // The picture's texels shaded by the factor, made once and kept for later frames; null when
    // the pair was not seen in an earlier frame (so a shade that changes every frame makes no
    // copy) or the copy does not fit the cache.
    const uint32_t* ShadedTexels(const std::shared_ptr<const CSoftPicture>& picture, double shade);
    // ExactShadeMultiplier of the shade, remembered for the last shade asked.
    uint32_t ShadeMultiplier(double shade);

    // Viewport and projection.
    int m_width = 1;
    int m_height = 1;
    double m_fieldOfView = 0.75;
    double m_frontClip = 0.4;
    uint32_t m_background = 0xFF000000u;
    double m_modelView[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    uint64_t m_viewStamp = 1;

    // The side planes' gradient lengths of SphereOutsidePlane, for the size and field of view
    // they were worked out for (width 0: none yet).
    double m_sideGradients[4] = {0, 0, 0, 0};
    int m_sideGradientsWidth = 0;
    int m_sideGradientsHeight = 0;
    double m_sideGradientsFieldOfView = 0.0;

    // Light for the current frame.
    bool m_lightOn = false;
    double m_light[3] = {0, 0, 0};

    // Frame buffer: colour as B, G, R, 0xFF bytes and depth as 1 / distance (0 = nothing drawn),
    // both bottom row first. m_output holds 8- and 16-bit frames.
    std::vector<uint32_t> m_color;
    std::vector<float> m_depth;
    std::vector<uint8_t> m_output;
    int m_outputBits = 32;
    int m_outputPitch = 0;

    // Per-draw scratch, owned by this renderer so that renderers on different threads share
    // nothing.
    bool m_preparedValid = false; // m_vertices hold the data m_preparedId at m_preparedStamp
    uint64_t m_preparedId = 0;
    uint64_t m_preparedStamp = 0;
    uint32_t m_preparedOutsideAll = 0; // the clip planes every prepared vertex lies outside
    std::vector<CCameraVertex> m_vertices;
    std::vector<CClipPoint> m_clip;
    std::vector<CClipPoint> m_clipOut;
    std::vector<CScreenPoint> m_screen;
    std::vector<const CSoftMapping*> m_faceMappings;

    // Prefetches for a coming draw what it read in the last frame; notes what this one reads.
    void NoteDraw(const CSoftFaceData& faces, const CSoftVertexData& vertices, const void* materials, bool culled);
    // What each face set's draw read, in the order of the frame's draws.
    CPrefetchWalk m_draws;

    // Shaded copies of pictures: a face's shade does not change with the view (the light and
    // the normals turn together), so each textured face shades its picture once.
    struct CShadedPicture {
        std::shared_ptr<const CSoftPicture> source;
        double shade = 1.0;
        uint64_t lastUse = 0;
        std::vector<uint32_t> texels;
    };
    static constexpr size_t kMaxShadedPictures = 32;
    static constexpr size_t kMaxShadedTexels = size_t(1) << 23;
    std::vector<CShadedPicture> m_shaded;
    uint64_t m_shadedClock = 0;
    // Pairs drawn without a copy, with the frame they were first seen in. The picture is only
    // compared, never read: a new picture at a freed one's address at worst gets its copy a
    // frame early.
    struct CShadeSeen {
        const CSoftPicture* picture;
        double shade;
        uint64_t frame;
    };
    std::vector<CShadeSeen> m_shadesSeen;
    uint64_t m_frameNumber = 0;
    double m_multiplierShade = -1.0;
    uint32_t m_multiplier = 0;
    CPolygonFill m_fill;
    SpanFunction m_fillSpan = nullptr;
};
