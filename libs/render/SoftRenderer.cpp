#include "libs/render/SoftRenderer.h"

#include "libs/render/SoftObjects.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// The largest frame buffer a renderer allocates, in pixels and per side.
constexpr size_t kMaxPixels = size_t(1) << 25;
constexpr int kMaxSide = 1 << 15;

// Faces are clipped to this many pixels around the view before they are scanned, so screen
// coordinates stay small whatever the scene sends.
constexpr double kGuardBand = 256.0;

// Shade of a face whose normal is at angle a to the light: kAmbient + (1 - kAmbient) *
// (1 + cos a) / 2, so a face turned straight to the light keeps its colour and one turned away
// keeps kAmbient of it.
constexpr double kAmbient = 0.3;

uint8_t ToByte(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<uint8_t>(value + 0.5);
}

// The nearest of the cube levels 0, 50, ..., 250 (ties go up).
int CubeLevel(uint32_t byte)
{
    int level = static_cast<int>((byte + 25) / 50);
    return level > 5 ? 5 : level;
}

// Writes pixels [0, n) of a row where the new depth is nearer than the stored one. Written
// without branches so that the compiler vectorises it.
[[gnu::always_inline]] inline void FillSpanBody(uint32_t* color, float* depth, int n, float q, float dq,
                                                uint32_t pixel)
{
    for (int i = 0; i < n; ++i) {
        float z = q + dq * static_cast<float>(i);
        bool nearer = z > depth[i];
        depth[i] = nearer ? z : depth[i];
        color[i] = nearer ? pixel : color[i];
    }
}

void FillSpanBaseline(uint32_t* color, float* depth, int n, float q, float dq, uint32_t pixel)
{
    FillSpanBody(color, depth, n, q, dq, pixel);
}

#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) void FillSpanAvx2(uint32_t* color, float* depth, int n, float q, float dq,
                                                  uint32_t pixel)
{
    FillSpanBody(color, depth, n, q, dq, pixel);
}
#endif

// Chosen when a renderer is made: the wider version where the processor has it.
CSoftRenderer::SpanFunction ChooseFillSpan()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2"))
        return FillSpanAvx2;
#endif
    return FillSpanBaseline;
}

} // namespace

CSoftRenderer* CSoftRenderer::Create()
{
    CSoftRenderer* renderer = new (std::nothrow) CSoftRenderer;
    if (renderer == nullptr)
        return nullptr;
    renderer->m_fillSpan = ChooseFillSpan();
    int one = 1;
    renderer->SetSize(&one, &one, 0, 0, 0);
    return renderer;
}

void CSoftRenderer::Destroy()
{
    delete this;
}

void CSoftRenderer::SetSize(int* width, int* height, int, int, int)
{
    int w = width != nullptr ? *width : m_width;
    int h = height != nullptr ? *height : m_height;
    w = std::max(w, 1);
    h = std::max(h, 1);
    if (w != m_width || h != m_height || !HasFrame()) {
        m_width = w;
        m_height = h;
        m_color.clear();
        m_depth.clear();
        m_output.clear();
        m_color.shrink_to_fit();
        m_depth.shrink_to_fit();
        m_output.shrink_to_fit();
        m_outputBits = 32;
        m_outputPitch = 0;
        const size_t pixels = size_t(w) * size_t(h);
        if (w <= kMaxSide && h <= kMaxSide && pixels <= kMaxPixels) {
            try {
                m_depth.assign(pixels, 0.0f);
                m_color.assign(pixels, m_background);
            } catch (const std::bad_alloc&) {
                m_color.clear();
                m_depth.clear();
            }
        }
        if (m_color.empty())
            m_depth.clear();
        else
            m_outputPitch = 4 * w;
        ViewChanged();
    }
    if (width != nullptr)
        *width = m_width;
    if (height != nullptr)
        *height = m_height;
}

void CSoftRenderer::SetFieldOfView(float fieldOfView)
{
    m_fieldOfView = fieldOfView;
    ViewChanged();
}

void CSoftRenderer::SetFrontClip(float negativeDistance)
{
    // The distance's magnitude, kept off zero so that the projection stays finite.
    double distance = std::fabs(static_cast<double>(negativeDistance));
    m_frontClip = distance >= 1e-6 ? distance : 1e-6; // NaN takes the minimum too
    ViewChanged();
}

void CSoftRenderer::SetBackground(const float* rgb)
{
    if (rgb != nullptr)
        m_background = PackColor(rgb);
}

void CSoftRenderer::BeginFrame(int)
{
    m_lightOn = false;
}

void CSoftRenderer::StartDrawing()
{
    if (!HasFrame())
        return;
    std::fill(m_color.begin(), m_color.end(), m_background);
    std::fill(m_depth.begin(), m_depth.end(), 0.0f);
    m_outputBits = 32;
    m_outputPitch = 4 * m_width;
}

void CSoftRenderer::EndFrame(int depth)
{
    if (!HasFrame())
        return;
    const int w = m_width;
    const int h = m_height;
    try {
        if (depth == 8) {
            const int pitch = (w + 3) & ~3;
            m_output.assign(size_t(pitch) * size_t(h), 0);
            for (int row = 0; row < h; ++row) {
                const uint32_t* in = &m_color[size_t(row) * w];
                uint8_t* out = &m_output[size_t(row) * pitch];
                for (int x = 0; x < w; ++x) {
                    uint32_t c = in[x];
                    int r = CubeLevel((c >> 16) & 0xFF);
                    int g = CubeLevel((c >> 8) & 0xFF);
                    int b = CubeLevel(c & 0xFF);
                    out[x] = static_cast<uint8_t>(10 + 36 * r + 6 * g + b);
                }
            }
            m_outputBits = 8;
            m_outputPitch = pitch;
        } else if (depth == 16) {
            const int pitch = (2 * w + 3) & ~3;
            m_output.assign(size_t(pitch) * size_t(h), 0);
            for (int row = 0; row < h; ++row) {
                const uint32_t* in = &m_color[size_t(row) * w];
                uint8_t* out = &m_output[size_t(row) * pitch];
                for (int x = 0; x < w; ++x) {
                    uint32_t c = in[x];
                    // Each channel to the nearest of its 32 or 64 levels.
                    uint32_t r = (((c >> 16) & 0xFF) * 31 + 127) / 255;
                    uint32_t g = (((c >> 8) & 0xFF) * 63 + 127) / 255;
                    uint32_t b = ((c & 0xFF) * 31 + 127) / 255;
                    uint16_t value = static_cast<uint16_t>(r << 11 | g << 5 | b);
                    out[2 * x] = static_cast<uint8_t>(value & 0xFF);
                    out[2 * x + 1] = static_cast<uint8_t>(value >> 8);
                }
            }
            m_outputBits = 16;
            m_outputPitch = pitch;
        } else {
            m_output.clear();
            m_outputBits = 32;
            m_outputPitch = 4 * w;
        }
    } catch (const std::bad_alloc&) {
        // No room for the converted frame: the 32-bit frame stands instead.
        m_output.clear();
        m_outputBits = 32;
        m_outputPitch = 4 * w;
    }
}

int CSoftRenderer::LockFrame(void** bits, int* pitch, int* width, int* height, int* bitsPerPixel)
{
    if (!HasFrame())
        return 0;
    if (bits != nullptr)
        *bits = m_outputBits == 32 ? static_cast<void*>(m_color.data()) : static_cast<void*>(m_output.data());
    if (pitch != nullptr)
        *pitch = m_outputPitch;
    if (width != nullptr)
        *width = m_width;
    if (height != nullptr)
        *height = m_height;
    if (bitsPerPixel != nullptr)
        *bitsPerPixel = m_outputBits;
    return 1;
}

void CSoftRenderer::UnlockFrame() {}

void CSoftRenderer::SetModelView(const float* frame)
{
    if (frame == nullptr)
        return;
    for (int i = 0; i < 12; ++i)
        m_modelView[i] = frame[i];
    ViewChanged();
}

void CSoftRenderer::SetLightDirection(const float* worldDirection)
{
    m_lightOn = false;
    if (worldDirection == nullptr)
        return;
    const double* m = m_modelView;
    double d[3];
    for (int i = 0; i < 3; ++i)
        d[i] = m[3 + i] * worldDirection[0] + m[6 + i] * worldDirection[1] + m[9 + i] * worldDirection[2];
    double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // A zero or unusable direction lights nothing: faces keep their colours.
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    for (int i = 0; i < 3; ++i)
        m_light[i] = d[i] / length;
    m_lightOn = true;
}

// Plane 0 is the front clip; 1 to 4 bound the projected x and y to the view widened by the guard
// band. Each is a plane through the eye (or, for plane 0, across the view axis) with the inside
// where the distance is not negative. With s the distance along -Z, a point projects to
// u = W2 + x * (h / f) / s and v = H2 - y * (h / f) / s.
double CSoftRenderer::PlaneDistance(int plane, const CClipPoint& p) const
{
    const double s = -p.z;
    const double hf = m_height / m_fieldOfView;
    const double w2 = m_width / 2;
    const double h2 = m_height / 2;
    switch (plane) {
    case 0:
        return s - m_frontClip;
    case 1:
        return (w2 + kGuardBand) * s + p.x * hf;
    case 2:
        return (m_width + kGuardBand - w2) * s - p.x * hf;
    case 3:
        return (h2 + kGuardBand) * s - p.y * hf;
    default:
        return (m_height + kGuardBand - h2) * s + p.y * hf;
    }
}

uint32_t CSoftRenderer::OutsideMask(const CClipPoint& p) const
{
    uint32_t mask = 0;
    for (int plane = 0; plane < kClipPlanes; ++plane)
        if (!(PlaneDistance(plane, p) >= 0.0))
            mask |= 1u << plane;
    return mask;
}

CScreenPoint CSoftRenderer::Project(const CClipPoint& p) const
{
    const double k = (m_height / m_fieldOfView) / -p.z;
    return {m_width / 2 + p.x * k, m_height / 2 - p.y * k};
}

void CSoftRenderer::PrepareVertices(const std::shared_ptr<const CSoftVertexData>& vertices)
{
    if (!vertices)
        return;
    // Same data and view as last time: the transformed vertices stand.
    if (m_preparedStamp == m_viewStamp && !m_preparedData.expired() && !m_preparedData.owner_before(vertices) &&
        !vertices.owner_before(m_preparedData))
        return;
    const size_t count = vertices->xyz.size() / 3;
    m_preparedData.reset();
    try {
        m_vertices.resize(count);
    } catch (const std::bad_alloc&) {
        m_vertices.clear();
        return;
    }
    const double* m = m_modelView;
    const bool usable = std::isfinite(m_fieldOfView) && m_fieldOfView > 0.0;
    const float* in = vertices->xyz.data();
    for (size_t i = 0; i < count; ++i) {
        const double a = in[3 * i], b = in[3 * i + 1], c = in[3 * i + 2];
        CCameraVertex& out = m_vertices[i];
        out.x = m[0] + m[3] * a + m[6] * b + m[9] * c;
        out.y = m[1] + m[4] * a + m[7] * b + m[10] * c;
        out.z = m[2] + m[5] * a + m[8] * b + m[11] * c;
        if (!usable || !std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z)) {
            out.outside = kNonFinite;
            out.u = out.v = 0.0;
            continue;
        }
        CClipPoint p{out.x, out.y, out.z};
        out.outside = OutsideMask(p);
        if (out.outside == 0) {
            CScreenPoint screen = Project(p);
            out.u = screen.u;
            out.v = screen.v;
        } else {
            out.u = out.v = 0.0;
        }
    }
    m_preparedData = vertices;
    m_preparedStamp = m_viewStamp;
}

void CSoftRenderer::DrawFaces(const CSoftFaceData& faces, const std::shared_ptr<const CSoftVertexData>& vertices,
                              std::span<const std::shared_ptr<CSoftMaterial>> materials)
{
    if (!HasFrame() || !vertices)
        return;
    PrepareVertices(vertices);
    if (m_preparedStamp != m_viewStamp || m_preparedData.expired())
        return;
    const size_t faceCount = faces.faceContours.size() - 1;
    for (size_t face = 0; face < faceCount; ++face) {
        const uint32_t first = faces.faceContours[face];
        const uint32_t last = faces.faceContours[face + 1];
        if (first >= last || last > faces.contours.size())
            continue;
        uint32_t rgb = 0xFFFFFFFFu;
        if (face < materials.size() && materials[face])
            rgb = materials[face]->GetColor();
        DrawFace(faces.indexes, std::span(faces.contours).subspan(first, last - first), rgb);
    }
}

uint32_t CSoftRenderer::ShadeColor(uint32_t rgb, const double normal[3]) const
{
    if (!m_lightOn)
        return rgb | 0xFF000000u;
    double cosine = normal[0] * m_light[0] + normal[1] * m_light[1] + normal[2] * m_light[2];
    double shade = kAmbient + (1.0 - kAmbient) * (1.0 + cosine) * 0.5;
    uint32_t r = ToByte(((rgb >> 16) & 0xFF) * shade);
    uint32_t g = ToByte(((rgb >> 8) & 0xFF) * shade);
    uint32_t b = ToByte((rgb & 0xFF) * shade);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

void CSoftRenderer::DrawFace(std::span<const int32_t> indexes, std::span<const CSoftFaceData::CContour> contours,
                             uint32_t rgb)
{
    const size_t vertexCount = m_vertices.size();
    uint32_t outside = 0;
    for (const CSoftFaceData::CContour& contour : contours) {
        if (contour.first > indexes.size() || contour.count > indexes.size() - contour.first)
            return;
        for (uint32_t i = 0; i < contour.count; ++i) {
            int32_t index = indexes[contour.first + i];
            if (index < 0 || size_t(index) >= vertexCount)
                return; // a bad index: the face draws nothing
            outside |= m_vertices[size_t(index)].outside;
        }
    }
    if (outside & kNonFinite)
        return;

    // The normal of the outer contour as the eye sees it; the face is drawn only from the side
    // it points to (counter-clockwise seen from the eye).
    const CSoftFaceData::CContour& outer = contours.front();
    if (outer.count < 3)
        return;
    const CCameraVertex& p0 = m_vertices[size_t(indexes[outer.first])];
    double n[3] = {0, 0, 0};
    for (uint32_t i = 1; i + 1 < outer.count; ++i) {
        const CCameraVertex& a = m_vertices[size_t(indexes[outer.first + i])];
        const CCameraVertex& b = m_vertices[size_t(indexes[outer.first + i + 1])];
        const double ax = a.x - p0.x, ay = a.y - p0.y, az = a.z - p0.z;
        const double bx = b.x - p0.x, by = b.y - p0.y, bz = b.z - p0.z;
        n[0] += ay * bz - az * by;
        n[1] += az * bx - ax * bz;
        n[2] += ax * by - ay * bx;
    }
    // The plane is n . p = d; the eye (origin) lies on its front side when d < 0.
    const double d = n[0] * p0.x + n[1] * p0.y + n[2] * p0.z;
    if (!(d < 0.0) || !std::isfinite(d))
        return;
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (!(length > 0.0) || !std::isfinite(length))
        return;
    const double unit[3] = {n[0] / length, n[1] / length, n[2] / length};

    // Depth 1 / s is affine on the screen for a plane: with hf = h / f and the projection of
    // PlaneDistance, 1 / s = (nx (u - W2) / hf + ny (H2 - v) / hf - nz) / d.
    const double hf = m_height / m_fieldOfView;
    const double w2 = m_width / 2;
    const double h2 = m_height / 2;
    const double dqdu = n[0] / (hf * d);
    const double dqdv = -n[1] / (hf * d);
    const double q0 = (-n[0] * w2 / hf + n[1] * h2 / hf - n[2]) / d;
    if (!std::isfinite(dqdu) || !std::isfinite(dqdv) || !std::isfinite(q0))
        return;

    m_fill.Begin(m_width, m_height);
    for (const CSoftFaceData::CContour& contour : contours) {
        m_screen.clear();
        if (outside == 0) {
            for (uint32_t i = 0; i < contour.count; ++i) {
                const CCameraVertex& v = m_vertices[size_t(indexes[contour.first + i])];
                m_screen.push_back({v.u, v.v});
            }
        } else {
            m_clip.clear();
            for (uint32_t i = 0; i < contour.count; ++i) {
                const CCameraVertex& v = m_vertices[size_t(indexes[contour.first + i])];
                m_clip.push_back({v.x, v.y, v.z});
            }
            ClipContour(m_clip, outside);
            for (const CClipPoint& p : m_clip)
                m_screen.push_back(Project(p));
        }
        m_fill.AddContour(m_screen);
    }

    const uint32_t pixel = ShadeColor(rgb, unit);
    FillFace(q0, dqdu, dqdv, pixel);
}

void CSoftRenderer::FillFace(double q0, double dqdu, double dqdv, uint32_t pixel)
{
    const int w = m_width;
    const int h = m_height;
    uint32_t* color = m_color.data();
    float* depth = m_depth.data();
    const float dq = static_cast<float>(dqdu);
    m_fill.Fill([&](int y, int x0, int x1) {
        const size_t row = size_t(h - 1 - y) * size_t(w);
        const float q = static_cast<float>(q0 + dqdv * y + dqdu * x0);
        m_fillSpan(color + row + x0, depth + row + x0, x1 - x0, q, dq, pixel);
    });
}

// Sutherland-Hodgman against each plane in the mask. An edge crossing a plane is always cut from
// its inside end point, so the faces on both sides of a shared edge get the same cut point.
void CSoftRenderer::ClipContour(std::vector<CClipPoint>& points, uint32_t planes)
{
    for (int plane = 0; plane < kClipPlanes && points.size() >= 3; ++plane) {
        if (!(planes & (1u << plane)))
            continue;
        m_clipOut.clear();
        const size_t n = points.size();
        for (size_t i = 0; i < n; ++i) {
            const CClipPoint& a = points[i];
            const CClipPoint& b = points[i + 1 == n ? 0 : i + 1];
            const double da = PlaneDistance(plane, a);
            const double db = PlaneDistance(plane, b);
            const bool aIn = da >= 0.0;
            const bool bIn = db >= 0.0;
            if (aIn)
                m_clipOut.push_back(a);
            if (aIn != bIn) {
                const CClipPoint& in = aIn ? a : b;
                const CClipPoint& out = aIn ? b : a;
                const double din = aIn ? da : db;
                const double dout = aIn ? db : da;
                const double t = din / (din - dout);
                m_clipOut.push_back({in.x + (out.x - in.x) * t, in.y + (out.y - in.y) * t, in.z + (out.z - in.z) * t});
            }
        }
        points.swap(m_clipOut);
    }
    if (points.size() < 3)
        points.clear();
}
