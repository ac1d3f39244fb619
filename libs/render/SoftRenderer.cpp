#include "libs/render/SoftRenderer.h"

#include "libs/render/SoftImage.h"
#include "libs/render/SoftObjects.h"
#include "libs/render/TexturedSpan.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif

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

// The nearest of the cube levels 0, 50, ..., 250 (ties go up), without a division:
// (byte + 25) * 1311 >> 16 equals (byte + 25) / 50 for every byte, and is at most 5. Worked in
// 16 bits, which the compiler turns into one high multiply for many pixels at once.
[[gnu::always_inline]] inline uint16_t CubeLevel(uint32_t byte)
{
    const uint16_t shifted = static_cast<uint16_t>((byte & 0xFF) + 25);
    return static_cast<uint16_t>((uint32_t(shifted) * 1311u) >> 16);
}

// Writes n pixels of a row as the cube indexes of their colours. Plain arithmetic on each
// pixel, with no table, so that the compiler vectorises it.
[[gnu::always_inline]] inline void CubeIndexRowBody(const uint32_t* __restrict in, uint8_t* __restrict out, int n)
{
    for (int i = 0; i < n; ++i) {
        const uint32_t c = in[i];
        const uint16_t index = static_cast<uint16_t>(10 + 36 * CubeLevel(c >> 16) + 6 * CubeLevel(c >> 8) + CubeLevel(c));
        out[i] = static_cast<uint8_t>(index);
    }
}

void CubeIndexRowBaseline(const uint32_t* in, uint8_t* out, int n)
{
    CubeIndexRowBody(in, out, n);
}

#if defined(__x86_64__) || defined(__i386__)
// The cube indexes less 10 of eight pixels, one in each 32-bit lane. Masks put each pixel's
// blue and red in the two 16-bit halves of its lane, and its green alone in another; a
// rounding high multiply by 656, (656 c + 2^14) >> 15, gives every byte c its level
// (c + 25) / 50: at the half-way points 25 + 50 k between levels it lands just above k + 1/2,
// so ties go up, and both factors are small positive numbers, whose product the instruction
// keeps whole. Multiply-adds then weigh blue, red and green by 1, 36 and 6.
[[gnu::always_inline]] inline __attribute__((target("avx2"))) __m256i CubeIndexesOfEight(const uint32_t* pixels)
{
    const __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels));
    const __m256i levelFactor = _mm256_set1_epi16(656);
    const __m256i blueRed = _mm256_mulhrs_epi16(_mm256_and_si256(c, _mm256_set1_epi32(0x00FF00FF)), levelFactor);
    const __m256i green =
        _mm256_mulhrs_epi16(_mm256_and_si256(_mm256_srli_epi32(c, 8), _mm256_set1_epi32(0xFF)), levelFactor);
    return _mm256_add_epi32(_mm256_madd_epi16(blueRed, _mm256_set1_epi32(36 << 16 | 1)),
                            _mm256_madd_epi16(green, _mm256_set1_epi32(6)));
}

// 32 pixels to a store; the last pixels of a row take the plain loop.
__attribute__((target("avx2"))) void CubeIndexRowAvx2(const uint32_t* in, uint8_t* out, int n)
{
    // The packs work within each 128-bit half: this puts the four groups of four indexes back
    // in pixel order.
    const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
    int i = 0;
    for (; i + 32 <= n; i += 32) {
        const __m256i low = _mm256_packus_epi32(CubeIndexesOfEight(in + i), CubeIndexesOfEight(in + i + 8));
        const __m256i high = _mm256_packus_epi32(CubeIndexesOfEight(in + i + 16), CubeIndexesOfEight(in + i + 24));
        const __m256i indexes = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_add_epi8(indexes, _mm256_set1_epi8(10)));
    }
    CubeIndexRowBody(in + i, out + i, n - i);
}
#endif

using CubeIndexRowFunction = void (*)(const uint32_t* in, uint8_t* out, int n);

CubeIndexRowFunction ChooseCubeIndexRow()
{
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_cpu_supports("avx2"))
        return CubeIndexRowAvx2;
#endif
    return CubeIndexRowBaseline;
}

// The square root of a number known to be positive and finite, as the instruction gives it.
// Where the compiler cannot see that it is not negative, std::sqrt becomes a library call for
// the error it would report (and the face loop then saves and restores its registers around
// it); the value is the same, IEEE square roots being correctly rounded.
inline double SquareRoot(double value)
{
#if defined(__SSE2__)
    return _mm_cvtsd_f64(_mm_sqrt_sd(_mm_setzero_pd(), _mm_set_sd(value)));
#else
    return std::sqrt(value);
#endif
}

// Runs of up to this many pixels are filled without the span function.
constexpr int kShortSpan = 6;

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

void ConvertToCubeIndexes(const uint32_t* colors, uint8_t* indexes, int n)
{
    static const CubeIndexRowFunction row = ChooseCubeIndexRow();
    row(colors, indexes, n);
}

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
    ++m_frameNumber;
    m_draws.Begin();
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
    // Writes every row of the colour frame into m_output through put(row, out), rows padded to
    // 4 bytes; false when there is no room.
    auto convert = [&](int bytesPerPixel, auto put) {
        const int pitch = (bytesPerPixel * w + 3) & ~3;
        // The buffer of the last frame is reused when it has the size: every byte is written
        // below, the rows' padding as zeros.
        try {
            m_output.resize(size_t(pitch) * size_t(h));
        } catch (const std::bad_alloc&) {
            m_output.clear();
            return false;
        }
        const size_t used = size_t(bytesPerPixel) * size_t(w);
        for (int row = 0; row < h; ++row) {
            const uint32_t* in = &m_color[size_t(row) * w];
            uint8_t* out = &m_output[size_t(row) * pitch];
            put(in, out);
            std::fill(out + used, out + pitch, uint8_t(0));
        }
        m_outputBits = 8 * bytesPerPixel;
        m_outputPitch = pitch;
        return true;
    };
    if (depth == 8 && convert(1, [w](const uint32_t* in, uint8_t* out) { ConvertToCubeIndexes(in, out, w); }))
        return;
    if (depth == 16 && convert(2, [w](const uint32_t* in, uint8_t* out) {
            for (int x = 0; x < w; ++x) {
                const uint16_t value = Narrow565(in[x]);
                out[2 * x] = static_cast<uint8_t>(value & 0xFF);
                out[2 * x + 1] = static_cast<uint8_t>(value >> 8);
            }
        }))
        return;
    // Any other depth, or no room for the converted frame: the 32-bit frame stands.
    m_output.clear();
    m_outputBits = 32;
    m_outputPitch = 4 * w;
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

uint64_t CSoftVertexData::NewId()
{
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

void CSoftVertexData::Bound()
{
    radius = -1.0;
    const size_t count = xyz.size() / 3;
    if (count == 0)
        return;
    double low[3] = {xyz[0], xyz[1], xyz[2]};
    double high[3] = {low[0], low[1], low[2]};
    for (size_t i = 0; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            const double value = xyz[3 * i + k];
            if (!std::isfinite(value))
                return;
            low[k] = std::min(low[k], value);
            high[k] = std::max(high[k], value);
        }
    for (int k = 0; k < 3; ++k)
        centre[k] = 0.5 * (low[k] + high[k]);
    double farthest = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double dx = xyz[3 * i] - centre[0], dy = xyz[3 * i + 1] - centre[1], dz = xyz[3 * i + 2] - centre[2];
        farthest = std::max(farthest, dx * dx + dy * dy + dz * dz);
    }
    // Widened a little, so that rounding never leaves a vertex outside it.
    const double r = std::sqrt(farthest);
    radius = r * (1.0 + 1e-6) + 1e-6 * (std::fabs(centre[0]) + std::fabs(centre[1]) + std::fabs(centre[2]));
    if (!std::isfinite(radius))
        radius = -1.0;
}

uint32_t CSoftRenderer::SphereOutsidePlane(const CSoftVertexData& vertices)
{
    if (!(vertices.radius >= 0.0))
        return 0;
    const double* m = m_modelView;
    const double a = vertices.centre[0], b = vertices.centre[1], c = vertices.centre[2];
    const double x = m[0] + m[3] * a + m[6] * b + m[9] * c;
    const double y = m[1] + m[4] * a + m[7] * b + m[10] * c;
    const double z = m[2] + m[5] * a + m[8] * b + m[11] * c;
    // The frame's linear part stretches no length by more than its Frobenius norm.
    double stretch = 0.0;
    for (int i = 3; i < 12; ++i)
        stretch += m[i] * m[i];
    const double r = std::sqrt(stretch) * vertices.radius;
    const double hf = m_height / m_fieldOfView;
    const double w2 = m_width / 2;
    const double h2 = m_height / 2;
    // The side planes bound the view itself, widened by a margin rather than the guard band: a
    // mesh wholly beyond them covers no pixel's centre, whether its faces are clipped or not.
    constexpr double kMargin = 2.0;
    const double left = w2 + kMargin, right = m_width + kMargin - w2;
    const double top = h2 + kMargin, bottom = m_height + kMargin - h2;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || !std::isfinite(r) || !std::isfinite(hf))
        return 0;
    // Each plane's value at the centre and the length of its gradient: a sphere whose every
    // point has a value below zero, with room to spare for the vertices' rounding, has every
    // vertex outside that plane.
    const double spare = 1e-6 * (std::fabs(x) + std::fabs(y) + std::fabs(z) + r + m_frontClip);
    const double s = -z;
    // The side planes' gradient lengths depend on the view only: worked out once per size and
    // field of view (the same calls, so the same values).
    if (m_sideGradientsWidth != m_width || m_sideGradientsHeight != m_height ||
        std::memcmp(&m_sideGradientsFieldOfView, &m_fieldOfView, sizeof(double)) != 0) {
        m_sideGradients[0] = std::hypot(left, hf);
        m_sideGradients[1] = std::hypot(right, hf);
        m_sideGradients[2] = std::hypot(top, hf);
        m_sideGradients[3] = std::hypot(bottom, hf);
        m_sideGradientsWidth = m_width;
        m_sideGradientsHeight = m_height;
        m_sideGradientsFieldOfView = m_fieldOfView;
    }
    const struct {
        double value, gradient;
    } planes[kClipPlanes] = {
        {s - m_frontClip, 1.0},
        {left * s + x * hf, m_sideGradients[0]},
        {right * s - x * hf, m_sideGradients[1]},
        {top * s - y * hf, m_sideGradients[2]},
        {bottom * s + y * hf, m_sideGradients[3]},
    };
    for (int plane = 0; plane < kClipPlanes; ++plane)
        if (planes[plane].value + planes[plane].gradient * (r + spare) < 0.0)
            return 1u << plane;
    return 0;
}

uint32_t ProjectVerticesPlain(const float* in, size_t count, const CSoftProjection& p, CSoftCameraVertex* vertices)
{
    const double* m = p.modelView;
    const double hf = p.hf, left = p.left, right = p.right, top = p.top, bottom = p.bottom;
    const double frontClip = p.frontClip;
    const int halfWidth = p.halfWidth, halfHeight = p.halfHeight;
    uint32_t outsideAll = ~uint32_t(0);
    for (size_t i = 0; i < count; ++i) {
        const double a = in[3 * i], b = in[3 * i + 1], c = in[3 * i + 2];
        CSoftCameraVertex& out = vertices[i];
        out.x = m[0] + m[3] * a + m[6] * b + m[9] * c;
        out.y = m[1] + m[4] * a + m[7] * b + m[10] * c;
        out.z = m[2] + m[5] * a + m[8] * b + m[11] * c;
        if (!p.usable || !std::isfinite(out.x) || !std::isfinite(out.y) || !std::isfinite(out.z)) {
            out.outside = kSoftNonFinite;
            out.u = out.v = 0.0;
            outsideAll &= kSoftNonFinite;
            continue;
        }
        const double s = -out.z;
        uint32_t outside = 0;
        outside |= !(s - frontClip >= 0.0) ? 1u : 0u;
        outside |= !(left * s + out.x * hf >= 0.0) ? 2u : 0u;
        outside |= !(right * s - out.x * hf >= 0.0) ? 4u : 0u;
        outside |= !(top * s - out.y * hf >= 0.0) ? 8u : 0u;
        outside |= !(bottom * s + out.y * hf >= 0.0) ? 16u : 0u;
        out.outside = outside;
        outsideAll &= outside;
        if (outside == 0) {
            const double k = hf / -out.z;
            out.u = halfWidth + out.x * k;
            out.v = halfHeight - out.y * k;
        } else {
            out.u = out.v = 0.0;
        }
    }
    return outsideAll;
}

uint32_t ProjectVertices(const float* in, size_t count, const CSoftProjection& p, CSoftCameraVertex* vertices)
{
#if defined(__SSE2__)
    if (!p.usable)
        return ProjectVerticesPlain(in, count, p, vertices);
    // x and y side by side in the two lanes, z alone: each lane does the plain version's
    // operations in its order (a - b as a + -b, which IEEE arithmetic makes the same number),
    // so every value is the same. No fused multiply-add is used.
    const double* m = p.modelView;
    const __m128d originXY = _mm_set_pd(m[1], m[0]);
    const __m128d axisXXY = _mm_set_pd(m[4], m[3]);
    const __m128d axisYXY = _mm_set_pd(m[7], m[6]);
    const __m128d axisZXY = _mm_set_pd(m[10], m[9]);
    const __m128d leftRight = _mm_set_pd(p.right, p.left);
    const __m128d topBottom = _mm_set_pd(p.bottom, p.top);
    const __m128d hf = _mm_set1_pd(p.hf);
    const __m128d half = _mm_set_pd(double(p.halfHeight), double(p.halfWidth));
    const __m128d zero = _mm_setzero_pd();
    const __m128d negateHigh = _mm_set_pd(-0.0, 0.0);
    const __m128d negateLow = _mm_set_pd(0.0, -0.0);
    const double frontClip = p.frontClip;
    uint32_t outsideAll = ~uint32_t(0);
    for (size_t i = 0; i < count; ++i) {
        const double a = in[3 * i], b = in[3 * i + 1], c = in[3 * i + 2];
        CSoftCameraVertex& out = vertices[i];
        const __m128d xy =
            _mm_add_pd(_mm_add_pd(_mm_add_pd(originXY, _mm_mul_pd(axisXXY, _mm_set1_pd(a))),
                                  _mm_mul_pd(axisYXY, _mm_set1_pd(b))),
                       _mm_mul_pd(axisZXY, _mm_set1_pd(c)));
        const double z = m[2] + m[5] * a + m[8] * b + m[11] * c;
        _mm_storeu_pd(&out.x, xy);
        out.z = z;
        // Finite exactly when v - v is 0 (infinities and NaNs give NaN).
        const int finiteXY = _mm_movemask_pd(_mm_cmpeq_pd(_mm_sub_pd(xy, xy), zero));
        if (finiteXY != 3 || !(z - z == 0.0)) {
            out.outside = kSoftNonFinite;
            out.u = out.v = 0.0;
            outsideAll &= kSoftNonFinite;
            continue;
        }
        const double s = -z;
        const __m128d sv = _mm_set1_pd(s);
        // (left s + x hf, right s - x hf) and (top s - y hf, bottom s + y hf).
        const __m128d xhf = _mm_mul_pd(_mm_unpacklo_pd(xy, xy), hf);
        const __m128d yhf = _mm_mul_pd(_mm_unpackhi_pd(xy, xy), hf);
        const __m128d sidesX = _mm_add_pd(_mm_mul_pd(leftRight, sv), _mm_xor_pd(xhf, negateHigh));
        const __m128d sidesY = _mm_add_pd(_mm_mul_pd(topBottom, sv), _mm_xor_pd(yhf, negateLow));
        const uint32_t insideX = uint32_t(_mm_movemask_pd(_mm_cmpge_pd(sidesX, zero)));
        const uint32_t insideY = uint32_t(_mm_movemask_pd(_mm_cmpge_pd(sidesY, zero)));
        const uint32_t outside = (!(s - frontClip >= 0.0) ? 1u : 0u) | (~insideX & 3u) << 1 | (~insideY & 3u) << 3;
        out.outside = outside;
        outsideAll &= outside;
        if (outside == 0) {
            // (halfWidth + x k, halfHeight - y k).
            const __m128d k = _mm_set1_pd(p.hf / -z);
            _mm_storeu_pd(&out.u, _mm_add_pd(half, _mm_xor_pd(_mm_mul_pd(xy, k), negateHigh)));
        } else {
            out.u = out.v = 0.0;
        }
    }
    return outsideAll;
#else
    return ProjectVerticesPlain(in, count, p, vertices);
#endif
}

void CSoftRenderer::PrepareVertices(const std::shared_ptr<const CSoftVertexData>& vertices)
{
    if (!vertices)
        return;
    // Same data and view as last time: the transformed vertices stand.
    if (m_preparedValid && m_preparedStamp == m_viewStamp && vertices->id != 0 && m_preparedId == vertices->id)
        return;
    const size_t count = vertices->xyz.size() / 3;
    m_preparedValid = false;
    const bool usable = std::isfinite(m_fieldOfView) && m_fieldOfView > 0.0;
    // A mesh whose bounding sphere lies wholly outside the front clip or one side of the view
    // shows no pixel: its faces are skipped as those of a mesh outside one clip plane are, and
    // its vertices need not be transformed (nothing reads them while the planes every vertex
    // lies outside are not none).
    if (usable) {
        if (const uint32_t outside = SphereOutsidePlane(*vertices)) {
            m_preparedOutsideAll = outside;
            m_preparedValid = true;
            m_preparedId = vertices->id;
            m_preparedStamp = m_viewStamp;
            return;
        }
    }
    try {
        m_vertices.resize(count);
    } catch (const std::bad_alloc&) {
        m_vertices.clear();
        return;
    }
    const double* m = m_modelView;
    const float* in = vertices->xyz.data();
    // The vertices of a small mesh are seldom in the cache: their first lines are asked for at
    // once, so that the loads overlap instead of each vertex waiting for its own (the processor
    // streams the rest of a large one by itself).
    constexpr size_t kPrefetchFloats = 4096 / sizeof(float);
    for (size_t offset = 0; offset < std::min(3 * count, kPrefetchFloats); offset += 64 / sizeof(float))
        __builtin_prefetch(in + offset);
    // The clip planes and the projection of PlaneDistance and Project, their factors worked out
    // once (the same operations, so the same values) rather than for every vertex.
    CSoftProjection projection;
    std::copy(m, m + 12, projection.modelView);
    projection.hf = m_height / m_fieldOfView;
    const double w2 = m_width / 2;
    const double h2 = m_height / 2;
    projection.left = w2 + kGuardBand;
    projection.right = m_width + kGuardBand - w2;
    projection.top = h2 + kGuardBand;
    projection.bottom = m_height + kGuardBand - h2;
    projection.frontClip = m_frontClip;
    projection.halfWidth = m_width / 2;
    projection.halfHeight = m_height / 2;
    projection.usable = usable;
    const uint32_t outsideAll = ProjectVertices(in, count, projection, m_vertices.data());
    m_preparedOutsideAll = outsideAll;
    m_preparedValid = true;
    m_preparedId = vertices->id;
    m_preparedStamp = m_viewStamp;
}

void CSoftRenderer::DrawFaces(const CSoftFaceData& faces, const std::shared_ptr<const CSoftVertexData>& vertices,
                              std::span<const std::shared_ptr<CSoftMaterial>> materials,
                              std::span<const CSoftMapping> mappings, bool mayBeTextured)
{
    if (!HasFrame() || !vertices)
        return;
    PrepareVertices(vertices);
    if (!m_preparedValid || m_preparedStamp != m_viewStamp || m_preparedId != vertices->id)
        return;
    NoteDraw(faces, *vertices, materials.data(), m_preparedOutsideAll != 0);
    // Every vertex outside one clip plane and no texture: nothing to draw or ask for, and the
    // materials are not read at all.
    if (m_preparedOutsideAll != 0 && !mayBeTextured)
        return;
    const size_t faceCount = faces.faceContours.size() - 1;
    // A face set's materials lie apart in memory and are seldom in the cache: the first ones are
    // asked for at once, and each later one this many faces ahead, so that their loads overlap
    // instead of each face waiting for its own.
    constexpr size_t kPrefetchAhead = 32;
    const size_t materialCount = std::min(materials.size(), faceCount);
    for (size_t face = 0; face < std::min(materialCount, kPrefetchAhead); ++face)
        if (materials[face])
            materials[face]->Prefetch();
    // Every vertex outside one clip plane: no face shows a pixel. A face that draws nothing
    // still asks for its missing picture, as one drawn does (untextured ones have none).
    if (m_preparedOutsideAll != 0) {
        for (size_t face = 0; face < materialCount; ++face) {
            const uint32_t first = faces.faceContours[face];
            const uint32_t last = faces.faceContours[face + 1];
            if (face + kPrefetchAhead < materialCount && materials[face + kPrefetchAhead])
                materials[face + kPrefetchAhead]->Prefetch();
            if (first < last && last <= faces.contours.size() && materials[face])
                materials[face]->AskForMissingPicture();
        }
        return;
    }
    m_faceMappings.clear();
    if (!mappings.empty()) {
        try {
            m_faceMappings.assign(faceCount, nullptr);
        } catch (const std::bad_alloc&) {
            m_faceMappings.clear(); // no room: the faces show their colours
        }
        if (!m_faceMappings.empty())
            for (const CSoftMapping& mapping : mappings)
                if (mapping.face >= 0 && size_t(mapping.face) < faceCount)
                    m_faceMappings[size_t(mapping.face)] = &mapping;
    }
    // The same operations as each face's own would be, worked out once.
    const CProjection projection{m_height / m_fieldOfView, double(m_width / 2), double(m_height / 2)};
    const bool trusted = faces.indexLimit != CSoftFaceData::kUnchecked && faces.indexLimit <= m_vertices.size();
    for (size_t face = 0; face < faceCount; ++face) {
        if (face + kPrefetchAhead < materialCount && materials[face + kPrefetchAhead])
            materials[face + kPrefetchAhead]->Prefetch();
        CSoftMaterial* material = face < materials.size() ? materials[face].get() : nullptr;
        const uint32_t first = faces.faceContours[face];
        const uint32_t last = faces.faceContours[face + 1];
        if (first >= last || last > faces.contours.size())
            continue;
        CFaceSetup setup;
        const auto contours = std::span(faces.contours);
        const auto faceContours = contours.subspan(first, last - first);
        const bool shows = trusted ? SetUpFace<true>(faces.indexes, faceContours, setup)
                                   : SetUpFace<false>(faces.indexes, faceContours, setup);
        if (!shows) {
            if (material != nullptr && mayBeTextured)
                material->AskForMissingPicture();
            continue;
        }
        const CSoftAppearance look = material != nullptr ? material->GetAppearance() : CSoftAppearance{};
        const CSoftMapping* mapping = face < m_faceMappings.size() ? m_faceMappings[face] : nullptr;
        DrawFace(faces.indexes, faceContours, setup, projection, look, mapping);
    }
}

void CSoftRenderer::NoteDraw(const CSoftFaceData& faces, const CSoftVertexData& vertices, const void* materials,
                             bool culled)
{
    // The face sets of a scene and their vertices lie apart in memory: without these requests
    // each draw waits on several loads one after another. They are made for the draw a few
    // steps ahead, which has time to arrive; the mesh is asked for as the last frame read it.
    constexpr size_t kDrawsAhead = 3;
    constexpr size_t kLine = 64;
    if (!m_draws.Step(kDrawsAhead))
        return;
    // Gathered here first, then appended at once.
    const void* step[10];
    size_t count = 0;
    const auto* data = reinterpret_cast<const char*>(&vertices);
    // The shared count sits before the data it was made with.
    step[count++] = data - kLine / 2;
    step[count++] = data + kLine / 2;
    if (!culled) {
        const auto* xyz = reinterpret_cast<const char*>(vertices.xyz.data());
        const size_t xyzBytes = vertices.xyz.size() * sizeof(float);
        for (size_t offset = 0; offset < std::min<size_t>(xyzBytes, 4 * kLine); offset += kLine)
            step[count++] = xyz + offset;
        step[count++] = faces.indexes.data();
        step[count++] = faces.contours.data();
        step[count++] = faces.faceContours.data();
        step[count++] = materials;
    }
    m_draws.Note(step, count);
}

double CSoftRenderer::ShadeFactor(const double normal[3]) const
{
    if (!m_lightOn)
        return 1.0;
    double cosine = normal[0] * m_light[0] + normal[1] * m_light[1] + normal[2] * m_light[2];
    return kAmbient + (1.0 - kAmbient) * (1.0 + cosine) * 0.5;
}

uint32_t CSoftRenderer::ShadeColor(uint32_t rgb, const double normal[3]) const
{
    if (!m_lightOn)
        return rgb | 0xFF000000u;
    const double shade = ShadeFactor(normal);
    uint32_t r = ShadeByte(((rgb >> 16) & 0xFF) * shade);
    uint32_t g = ShadeByte(((rgb >> 8) & 0xFF) * shade);
    uint32_t b = ShadeByte((rgb & 0xFF) * shade);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

// The mapping's three vertices, in camera coordinates P0, P1, P2 with pairs t0, t1, t2, give the
// affine map of their plane: for P = P0 + a e1 + b e2, t = t0 + a (t1 - t0) + b (t2 - t0), with
// a = (P - P0) . (e2 x n) / |n|^2 and b = (P - P0) . (n x e1) / |n|^2. So u = gu . P + cu. On
// the ray of a pixel, P = r / q with r = ((x - W2) / hf, (H2 - y) / hf, -1), hence
// u q = gu . r + cu q, affine on the screen: interpolating u q and v q and dividing by q is
// perspective-correct.
bool CSoftRenderer::MapTexture(const CSoftMapping& mapping, double q0, double dqdu, double dqdv,
                               CTexturePlane& plane) const
{
    const CCameraVertex* p[3];
    for (int i = 0; i < 3; ++i) {
        const int32_t index = mapping.vertexes[i];
        if (index < 0 || size_t(index) >= m_vertices.size() || (m_vertices[size_t(index)].outside & kNonFinite))
            return false;
        p[i] = &m_vertices[size_t(index)];
    }
    const double e1[3] = {p[1]->x - p[0]->x, p[1]->y - p[0]->y, p[1]->z - p[0]->z};
    const double e2[3] = {p[2]->x - p[0]->x, p[2]->y - p[0]->y, p[2]->z - p[0]->z};
    const double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2], e1[0] * e2[1] - e1[1] * e2[0]};
    const double nn = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (!(nn > 0.0) || !std::isfinite(nn))
        return false; // collinear vertices: no mapping
    const double ga[3] = {(e2[1] * n[2] - e2[2] * n[1]) / nn, (e2[2] * n[0] - e2[0] * n[2]) / nn,
                          (e2[0] * n[1] - e2[1] * n[0]) / nn};
    const double gb[3] = {(n[1] * e1[2] - n[2] * e1[1]) / nn, (n[2] * e1[0] - n[0] * e1[2]) / nn,
                          (n[0] * e1[1] - n[1] * e1[0]) / nn};
    const double hf = m_height / m_fieldOfView;
    const double w2 = m_width / 2;
    const double h2 = m_height / 2;
    auto axis = [&](int k, double& c0, double& cx, double& cy) {
        const double t0 = mapping.uv[k], t1 = mapping.uv[2 + k], t2 = mapping.uv[4 + k];
        double g[3];
        for (int i = 0; i < 3; ++i)
            g[i] = ga[i] * (t1 - t0) + gb[i] * (t2 - t0);
        const double c = t0 - (g[0] * p[0]->x + g[1] * p[0]->y + g[2] * p[0]->z);
        cx = g[0] / hf + c * dqdu;
        cy = -g[1] / hf + c * dqdv;
        c0 = -g[0] * w2 / hf + g[1] * h2 / hf - g[2] + c * q0;
    };
    axis(0, plane.u0, plane.dudx, plane.dudy);
    axis(1, plane.v0, plane.dvdx, plane.dvdy);
    return std::isfinite(plane.u0) && std::isfinite(plane.dudx) && std::isfinite(plane.dudy) &&
           std::isfinite(plane.v0) && std::isfinite(plane.dvdx) && std::isfinite(plane.dvdy);
}

template <bool kTrusted>
bool CSoftRenderer::SetUpFace(std::span<const int32_t> indexes, std::span<const CSoftFaceData::CContour> contours,
                              CFaceSetup& setup) const
{
    const size_t vertexCount = m_vertices.size();
    uint32_t outside = 0;
    uint32_t outsideAll = ~uint32_t(0);
    for (const CSoftFaceData::CContour& contour : contours) {
        if (!kTrusted && (contour.first > indexes.size() || contour.count > indexes.size() - contour.first))
            return false;
        for (uint32_t i = 0; i < contour.count; ++i) {
            int32_t index = indexes[contour.first + i];
            if (!kTrusted && (index < 0 || size_t(index) >= vertexCount))
                return false; // a bad index: the face draws nothing
            const uint32_t mask = m_vertices[size_t(index)].outside;
            outside |= mask;
            outsideAll &= mask;
        }
    }
    if (outside & kNonFinite)
        return false;
    // Every vertex outside one plane: the face shows no pixel. The first plane the clip cuts by
    // keeps nothing of it. By a later plane, what the earlier cuts leave lies within rounding of
    // that plane, which is either the front clip (always cut first) or a side of the guard band,
    // 256 pixels off the view, where no pixel is sampled.
    if (outside != 0 && outsideAll != 0)
        return false;

    // The normal of the outer contour as the eye sees it; the face is drawn only from the side
    // it points to (counter-clockwise seen from the eye).
    const CSoftFaceData::CContour& outer = contours.front();
    if (outer.count < 3)
        return false;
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
        return false;
    // The length is positive and finite exactly when its square is.
    const double squared = n[0] * n[0] + n[1] * n[1] + n[2] * n[2];
    if (!(squared > 0.0) || !std::isfinite(squared))
        return false;
    setup.outside = outside;
    std::copy(n, n + 3, setup.n);
    setup.d = d;
    setup.squared = squared;
    return true;
}

bool CSoftRenderer::FinishSetUp(const CProjection& projection, CFaceSetup& setup) const
{
    const double* n = setup.n;
    const double d = setup.d;
    const double squared = setup.squared;
    // Depth 1 / s is affine on the screen for a plane: with hf = h / f and the projection of
    // PlaneDistance, 1 / s = (nx (u - W2) / hf + ny (H2 - v) / hf - nz) / d, so
    // dq/du = nx / (hf d), dq/dv = -ny / (hf d) and q0 = ((-nx W2) / hf + (ny H2) / hf - nz) / d.
    // The unit normal only shades: unlit faces skip its root and divisions.
    const double hf = projection.hf;
    const double w2 = projection.w2;
    const double h2 = projection.h2;
    setup.unit[0] = setup.unit[1] = setup.unit[2] = 0.0;
#if defined(__SSE2__)
    // The same IEEE divisions two to an instruction, each lane's value the scalar one's. The
    // divider works one instruction after another: a lit face now asks it for four and an
    // unlit one for three, rather than eight and five.
    const __m128d slopes = _mm_div_pd(_mm_set_pd(-n[1], n[0]), _mm_set1_pd(hf * d));
    const __m128d centre = _mm_div_pd(_mm_set_pd(n[1] * h2, -n[0] * w2), _mm_set1_pd(hf));
    setup.dqdu = _mm_cvtsd_f64(slopes);
    setup.dqdv = _mm_cvtsd_f64(_mm_unpackhi_pd(slopes, slopes));
    const double depth = _mm_cvtsd_f64(centre) + _mm_cvtsd_f64(_mm_unpackhi_pd(centre, centre)) - n[2];
    if (m_lightOn) {
        const double length = SquareRoot(squared);
        _mm_storeu_pd(setup.unit, _mm_div_pd(_mm_set_pd(n[1], n[0]), _mm_set1_pd(length)));
        const __m128d last = _mm_div_pd(_mm_set_pd(depth, n[2]), _mm_set_pd(d, length));
        setup.unit[2] = _mm_cvtsd_f64(last);
        setup.q0 = _mm_cvtsd_f64(_mm_unpackhi_pd(last, last));
    } else {
        setup.q0 = depth / d;
    }
#else
    if (m_lightOn) {
        const double length = SquareRoot(squared);
        for (int i = 0; i < 3; ++i)
            setup.unit[i] = n[i] / length;
    }
    setup.dqdu = n[0] / (hf * d);
    setup.dqdv = -n[1] / (hf * d);
    setup.q0 = (-n[0] * w2 / hf + n[1] * h2 / hf - n[2]) / d;
#endif
    return std::isfinite(setup.dqdu) && std::isfinite(setup.dqdv) && std::isfinite(setup.q0);
}

void CSoftRenderer::DrawFace(std::span<const int32_t> indexes, std::span<const CSoftFaceData::CContour> contours,
                             CFaceSetup& setup, const CProjection& projection, const CSoftAppearance& look,
                             const CSoftMapping* mapping)
{
    const uint32_t outside = setup.outside;

    m_fill.Begin(m_width, m_height);
    constexpr uint32_t kFewPoints = 8;
    CScreenPoint fewPoints[kFewPoints];
    for (const CSoftFaceData::CContour& contour : contours) {
        m_screen.clear();
        std::span<const CScreenPoint> points;
        if (outside == 0) {
            double lowU = HUGE_VAL, highU = -HUGE_VAL, lowV = HUGE_VAL, highV = -HUGE_VAL;
            // Most contours have a few points: they are gathered on the stack.
            if (contour.count > kFewPoints)
                m_screen.resize(contour.count);
            CScreenPoint* screen = contour.count > kFewPoints ? m_screen.data() : fewPoints;
            points = std::span<const CScreenPoint>(screen, contour.count);
            for (uint32_t i = 0; i < contour.count; ++i) {
                const CCameraVertex& v = m_vertices[size_t(indexes[contour.first + i])];
                screen[i] = {v.u, v.v};
                lowU = std::min(lowU, v.u);
                highU = std::max(highU, v.u);
                lowV = std::min(lowV, v.v);
                highV = std::max(highV, v.v);
            }
            // A face of one contour in its colour covers no pixel when it lies in the guard band
            // but wholly beside the view, or between two neighbouring rows or columns of pixel
            // centres (a small or thin face far off): the fill samples pixel centres 0 ..
            // width - 1 and 0 .. height - 1, the rows an edge crosses are those of the sample
            // lines from its upper end point's up to its lower one's, and its crossings stay
            // between their end points up to rounding far below a millionth of a pixel. (A
            // textured face goes on, for its picture's bookkeeping.)
            constexpr double kMargin = 1.0, kRounding = 1e-6;
            if (contours.size() == 1 && !look.picture &&
                (highU < -kMargin || lowU > m_width + kMargin || highV < -kMargin || lowV > m_height + kMargin ||
                 CeilSample(lowV) >= CeilSample(highV) ||
                 CeilSample(lowU - kRounding) >= CeilSample(highU + kRounding)))
                return;
        } else {
            m_clip.clear();
            for (uint32_t i = 0; i < contour.count; ++i) {
                const CCameraVertex& v = m_vertices[size_t(indexes[contour.first + i])];
                m_clip.push_back({v.x, v.y, v.z});
            }
            ClipContour(m_clip, outside);
            for (const CClipPoint& p : m_clip)
                m_screen.push_back(Project(p));
            points = m_screen;
        }
        m_fill.AddContour(points);
    }
    if (!FinishSetUp(projection, setup))
        return;
    const double q0 = setup.q0, dqdu = setup.dqdu, dqdv = setup.dqdv;
    const double* unit = setup.unit;

    uint32_t pixel = ShadeColor(look.color, unit);
    CTexturePlane plane;
    const bool textured = look.picture && mapping != nullptr && MapTexture(*mapping, q0, dqdu, dqdv, plane);
    bool masked = look.maskOn;
    if (masked) {
        uint64_t bits;
        std::memcpy(&bits, look.mask, 8);
        if (bits == 0)
            return; // every pixel clear: nothing drawn
        masked = bits != ~uint64_t(0);
    }
    if (!textured && !masked) {
        if (look.highlight)
            pixel ^= kHighlightFlip;
        FillFace(q0, dqdu, dqdv, pixel);
        return;
    }
    FillFaceDetailed(q0, dqdu, dqdv, look, pixel, ShadeFactor(unit), textured ? &plane : nullptr);
}

// Kept out of line so that the scan loop is compiled into it whole.
[[gnu::noinline]] void CSoftRenderer::FillFace(double q0, double dqdu, double dqdv, uint32_t pixel)
{
    const int w = m_width;
    const int h = m_height;
    uint32_t* color = m_color.data();
    float* depth = m_depth.data();
    const float dq = static_cast<float>(dqdu);
    m_fill.Fill([&](int y, int x0, int x1) {
        const size_t row = size_t(h - 1 - y) * size_t(w);
        const float q = static_cast<float>(q0 + dqdv * y + dqdu * x0);
        // Short runs (small triangles) cost less written out here than through the vector loop.
        if (x1 - x0 <= kShortSpan) {
            uint32_t* c = color + row + x0;
            float* d = depth + row + x0;
            for (int i = 0; i < x1 - x0; ++i) {
                const float z = q + dq * static_cast<float>(i);
                if (z > d[i]) {
                    d[i] = z;
                    c[i] = pixel;
                }
            }
            return;
        }
        m_fillSpan(color + row + x0, depth + row + x0, x1 - x0, q, dq, pixel);
    });
}

// Textured or masked faces, pixel by pixel. A pixel the mask clears, or whose texel is the second
// colour, writes neither colour nor depth.
void CSoftRenderer::FillFaceDetailed(double q0, double dqdu, double dqdv, const CSoftAppearance& look, uint32_t pixel,
                                     double shade, const CTexturePlane* plane)
{
    const int w = m_width;
    const int h = m_height;
    uint32_t* color = m_color.data();
    float* depth = m_depth.data();
    const uint32_t flip = look.highlight ? kHighlightFlip : 0;
    const bool masked = look.maskOn;
    const CSoftPicture* picture = plane != nullptr ? look.picture.get() : nullptr;

    if (picture == nullptr) {
        // Masked in its colour.
        pixel ^= flip;
        m_fill.Fill([&](int y, int x0, int x1) {
            const size_t row = size_t(h - 1 - y) * size_t(w);
            const uint32_t maskRow = look.mask[y & 7];
            for (int x = x0; x < x1; ++x) {
                if (!(maskRow & (0x80u >> (x & 7))))
                    continue;
                const float q = static_cast<float>(q0 + dqdv * y + dqdu * x);
                if (!(q > depth[row + x]))
                    continue;
                depth[row + x] = q;
                color[row + x] = pixel;
            }
        });
        return;
    }

    CTexturedSpan span;
    span.q0 = q0;
    span.dqdu = dqdu;
    span.dqdv = dqdv;
    const double texW = picture->width, texH = picture->height;
    span.u0 = plane->u0 * texW;
    span.dudx = plane->dudx * texW;
    span.dudy = plane->dudy * texW;
    span.v0 = plane->v0 * texH;
    span.dvdx = plane->dvdx * texH;
    span.dvdy = plane->dvdy * texH;
    span.texels = picture->texels.data();
    const bool keyed = look.secondColorOn;
    bool shaded = shade != 1.0;
    if (shaded && !keyed) {
        // The texels shaded once for the face's shade, kept for the next frames.
        if (const uint32_t* texels = ShadedTexels(look.picture, shade)) {
            span.texels = texels;
            shaded = false;
        }
    }
    // Otherwise (keyed faces compare the key with unshaded texels, or no room in the cache) each
    // pixel shades its texel.
    ShadeTable lut;
    span.shadeMultiplier = 0;
    if (shaded) {
        MakeShadeTable(shade, lut);
        span.shadeMultiplier = ShadeMultiplier(shade);
    }
    span.width = picture->width;
    span.height = picture->height;
    span.widthMask = PowerOfTwoMask(picture->width);
    span.heightMask = PowerOfTwoMask(picture->height);
    span.mask = look.mask;
    span.key = picture->KeyOf(look.secondColor);
    span.flip = flip;
    span.lut = lut;
    const TexturedRunFunction run = ChooseTexturedRun(span, masked, keyed, shaded, picture->texels.size());
    m_fill.Fill([&](int y, int x0, int x1) {
        const size_t row = size_t(h - 1 - y) * size_t(w);
        run(span, y, x0, x1, color + row, depth + row);
    });
}

uint32_t CSoftRenderer::ShadeMultiplier(double shade)
{
    if (shade != m_multiplierShade) {
        m_multiplierShade = shade;
        m_multiplier = ExactShadeMultiplier(shade);
    }
    return m_multiplier;
}

const uint32_t* CSoftRenderer::ShadedTexels(const std::shared_ptr<const CSoftPicture>& picture, double shade)
{
    ++m_shadedClock;
    for (CShadedPicture& entry : m_shaded)
        if (entry.shade == shade && entry.source == picture) {
            entry.lastUse = m_shadedClock;
            return entry.texels.data();
        }
    // A pair first seen in this frame is drawn pixel by pixel; one seen in an earlier frame is
    // likely to stay (the light and the normals turn together), so it earns a copy.
    auto seen = std::find_if(m_shadesSeen.begin(), m_shadesSeen.end(), [&](const CShadeSeen& entry) {
        return entry.picture == picture.get() && entry.shade == shade;
    });
    if (seen == m_shadesSeen.end()) {
        const CShadeSeen entry{picture.get(), shade, m_frameNumber};
        if (m_shadesSeen.size() < kMaxShadedPictures) {
            try {
                m_shadesSeen.push_back(entry);
            } catch (const std::bad_alloc&) {
            }
        } else {
            *std::min_element(m_shadesSeen.begin(), m_shadesSeen.end(),
                              [](const CShadeSeen& a, const CShadeSeen& b) { return a.frame < b.frame; }) = entry;
        }
        return nullptr;
    }
    if (seen->frame == m_frameNumber)
        return nullptr;
    m_shadesSeen.erase(seen);
    // Copies of pictures nobody else holds any more (replaced or released) go first.
    std::erase_if(m_shaded, [](const CShadedPicture& entry) { return entry.source.use_count() == 1; });
    const size_t size = picture->texels.size();
    if (size > kMaxShadedTexels)
        return nullptr;
    // Room for the new copy: the least recently used ones go.
    auto total = [&] {
        size_t sum = 0;
        for (const CShadedPicture& entry : m_shaded)
            sum += entry.texels.size();
        return sum;
    };
    while (!m_shaded.empty() && (m_shaded.size() >= kMaxShadedPictures || total() + size > kMaxShadedTexels)) {
        auto oldest = std::min_element(m_shaded.begin(), m_shaded.end(),
                                       [](const CShadedPicture& a, const CShadedPicture& b) { return a.lastUse < b.lastUse; });
        m_shaded.erase(oldest);
    }
    try {
        CShadedPicture entry;
        entry.source = picture;
        entry.shade = shade;
        entry.lastUse = m_shadedClock;
        entry.texels.resize(size);
        ShadeTable lut;
        MakeShadeTable(shade, lut);
        const uint32_t* in = picture->texels.data();
        for (size_t i = 0; i < size; ++i)
            entry.texels[i] = ShadeTexel(lut, in[i]);
        m_shaded.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        return nullptr; // shaded pixel by pixel instead
    }
    return m_shaded.back().texels.data();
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
