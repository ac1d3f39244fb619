#include "libs/paint/PaintTool.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <immintrin.h>
#include <iterator>
#include <memory>

namespace {

// Quarter coordinates beyond this are clamped, so that positions stay exact in doubles.
constexpr int kQuarterLimit = 1 << 26;

// The shared lookup table: the representative colour's channels of every 5-6-5 value, packed
// as red | green << 8 | blue << 16.
std::unique_ptr<uint32_t[]> g_pRepresentative;

const uint32_t* RepresentativeTable()
{
    if (!g_pRepresentative) {
        g_pRepresentative = std::make_unique<uint32_t[]>(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            g_pRepresentative[v] = ColorFromRgb565(static_cast<uint16_t>(v));
    }
    return g_pRepresentative.get();
}

int Channel(uint32_t rgb, int i) { return static_cast<int>((rgb >> (8 * i)) & 0xFF); }

// a + (b - a) * w / scale, rounded to the nearest, halves away from zero.
int Mix(int a, int b, int64_t w, int64_t scale)
{
    const int64_t num = static_cast<int64_t>(b - a) * w;
    const int64_t q = num >= 0 ? (num + scale / 2) / scale : -((-num + scale / 2) / scale);
    return a + static_cast<int>(q);
}

// Mix (a, b, w, 255 * 255) for channel values 0-255 and weights up to 255 * 255: the same
// rounding in 32-bit arithmetic, where the division by a constant is a multiplication.
inline int Mix65025(int a, int b, int w)
{
    const int num = (b - a) * w;
    const auto magnitude = static_cast<uint32_t>(num < 0 ? -num : num);
    const auto q = static_cast<int>((magnitude + 32512u) / 65025u);
    return a + (num < 0 ? -q : q);
}

int MaxChannelDifference(uint32_t a, uint32_t b)
{
    int d = 0;
    for (int i = 0; i < 3; ++i)
        d = std::max(d, std::abs(Channel(a, i) - Channel(b, i)));
    return d;
}

// Ceiling and floor of values well within the range of int.
inline int CeilInt(double v)
{
    const int i = static_cast<int>(v);
    return i + (i < v);
}
inline int FloorInt(double v)
{
    const int i = static_cast<int>(v);
    return i - (i > v);
}

int FloorDiv(int64_t a, int64_t b)
{
    // Most often a lies on the surface: no division.
    if (b > 0 && a >= 0 && a < b)
        return 0;
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return static_cast<int>(q);
}

inline __attribute__((always_inline)) int Wrap(int64_t v, int n)
{
    // A segment's rows and columns lie within a few surfaces of the surface: a step or two
    // instead of a division.
    if (v >= 0 && v < n)
        return static_cast<int>(v);
    if (v < 0 && v >= -static_cast<int64_t>(n))
        return static_cast<int>(v + n);
    if (v >= n && v < 2 * static_cast<int64_t>(n))
        return static_cast<int>(v - n);
    const int64_t m = v % n;
    return static_cast<int>(m < 0 ? m + n : m);
}

bool Valid565(const BITMAPINFOHEADER* h)
{
    return h != nullptr && DibIs565(h) && h->biWidth >= 1 && h->biHeight >= 1 && h->biWidth <= 65536
           && h->biHeight <= 65536;
}

CDibRect Union(const CDibRect& a, const CDibRect& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Lays n source pixels over n target pixels through their mask bytes: each channel of the
// representative colours mixed as (s m + t (255 - m) + 127) / 255 and rounded back to 5-6-5.
// A mask of 0 leaves the target as it is and one of 255 gives the source, by the same
// arithmetic. Every sum stays below 2^16 and x / 255 is (x + 1 + (x >> 8)) >> 8 there, so the
// loop runs in 16-bit lanes without branches or tables, which the compiler vectorises.
__attribute__((target_clones("avx2", "default"))) void MixRow565(uint16_t* __restrict dst, const uint16_t* __restrict src, const uint8_t* __restrict mask, int n)
{
    using u16 = uint16_t;
    const auto div255 = [](u16 x) { return static_cast<u16>(static_cast<u16>(x + 1 + (x >> 8)) >> 8); };
    const auto mix = [](u16 s, u16 t, u16 m, u16 k) { return static_cast<u16>(static_cast<u16>(s * m) + static_cast<u16>(t * k) + 127); };
    for (int i = 0; i < n; ++i) {
        const u16 m = mask[i], k = static_cast<u16>(255 - m);
        const u16 s = src[i], t = dst[i];
        const u16 red = div255(mix(static_cast<u16>((s >> 11) << 3), static_cast<u16>((t >> 11) << 3), m, k));
        const u16 green = div255(mix(static_cast<u16>((s >> 3) & 0xFC), static_cast<u16>((t >> 3) & 0xFC), m, k));
        const u16 blue = div255(mix(static_cast<u16>((s & 0x1F) << 3), static_cast<u16>((t & 0x1F) << 3), m, k));
        dst[i] = static_cast<u16>(static_cast<u16>(((red + 4) >> 3) << 11) | static_cast<u16>(((green + 2) >> 2) << 5)
                                  | static_cast<u16>((blue + 4) >> 3));
    }
}

} // namespace

CPaintTool::CPaintTool() = default;
CPaintTool::~CPaintTool() = default;

int CPaintTool::Init(void*, void* pContext, RedrawProc pRedraw, MessageProc pMessage, void*, void*)
{
    m_pContext = pContext;
    m_pRedraw = pRedraw;
    m_pMessage = pMessage;
    return 1;
}

int CPaintTool::AttachSurface(const BITMAPINFOHEADER* pHeader, uint8_t* pBits)
{
    DropStroke();
    m_pBits = nullptr;
    m_nWidth = m_nHeight = 0;
    m_coverage.clear();
    m_before.clear();
    m_mean.clear();
    if (pBits == nullptr || !Valid565(pHeader))
        return 0;
    m_pBits = pBits;
    m_nWidth = pHeader->biWidth;
    m_nHeight = pHeader->biHeight;
    m_nStride = DibRowLength(16, static_cast<uint64_t>(m_nWidth)) / 2;
    return 1;
}

int CPaintTool::SetToolStyle(int nStyle)
{
    m_nStyle = nStyle == 1 || nStyle == 2 ? nStyle : 0;
    return 1;
}

void CPaintTool::SetToolWidth(int nWidth, int)
{
    m_nWidthValue = std::clamp(nWidth, 0, 10000);
}

int CPaintTool::GetTipDiameter() const
{
    const int factor = m_nStyle == 1 ? 2 : m_nStyle == 2 ? 4 : 1;
    return std::clamp(factor * m_nWidthValue / 10, 1, 64);
}

void CPaintTool::SetColor(uint32_t color)
{
    m_color565 = Rgb565FromColor(color);
    m_color = ColorFromRgb565(m_color565);
}

void CPaintTool::SetTransparency(int nOpacity) { m_nOpacity = std::clamp(nOpacity, 0, 255); }
void CPaintTool::SetWater(int nWater) { m_nWater = std::clamp(nWater, 0, 255); }
void CPaintTool::SetTolerance(int nTolerance) { m_nTolerance = std::clamp(nTolerance, 0, 255); }

uint16_t& CPaintTool::Pixel(int x, int y) const
{
    auto* row = reinterpret_cast<uint16_t*>(m_pBits) + static_cast<size_t>(m_nHeight - 1 - y) * m_nStride;
    return row[x];
}

CPaintTool::Point CPaintTool::ToPosition(int qx, int qy) const
{
    qx = std::clamp(qx, -kQuarterLimit, kQuarterLimit);
    qy = std::clamp(qy, -kQuarterLimit, kQuarterLimit);
    return {(qx + 2) / 4.0, (qy + 2) / 4.0};
}

void CPaintTool::DropStroke()
{
    // Clears the coverage where the stroke may have touched, row by row.
    const size_t rows = std::min(m_rowFirst.size(), static_cast<size_t>(m_nHeight));
    if (m_coverage.size() == static_cast<size_t>(m_nWidth) * m_nHeight) {
        for (size_t y = 0; y < rows; ++y) {
            const int first = std::max(m_rowFirst[y], 0), last = std::min(m_rowLast[y], m_nWidth - 1);
            if (first <= last)
                std::memset(&m_coverage[y * m_nWidth + first], 0, static_cast<size_t>(last - first + 1));
        }
    }
    std::fill(m_rowFirst.begin(), m_rowFirst.end(), INT_MAX);
    std::fill(m_rowLast.begin(), m_rowLast.end(), -1);
    m_bStroke = false;
    m_bHaveSegment = false;
    m_prev.valid = false;
}

void CPaintTool::BeginStroke(const CDibRect& clip)
{
    DropStroke();
    const size_t n = static_cast<size_t>(m_nWidth) * m_nHeight;
    if (m_coverage.size() != n) {
        m_coverage.assign(n, 0);
        m_before.assign(n, 0);
    }
    if (m_rowFirst.size() != static_cast<size_t>(m_nHeight)) {
        m_rowFirst.assign(static_cast<size_t>(m_nHeight), INT_MAX);
        m_rowLast.assign(static_cast<size_t>(m_nHeight), -1);
    }
    // A watery stroke keeps each touched pixel's 3 x 3 mean: it comes from values before the
    // stroke, so it is the same every time the pixel is recomputed.
    m_bMeans = m_nWater > 0;
    if (m_bMeans && m_mean.size() != n)
        m_mean.assign(n, 0);
    m_clip.left = std::max(clip.left, 0);
    m_clip.top = std::max(clip.top, 0);
    m_clip.right = std::min(clip.right, m_nWidth);
    m_clip.bottom = std::min(clip.bottom, m_nHeight);
    m_bStroke = true;
}

uint32_t CPaintTool::Mean3x3(int x, int y) const
{
    // A neighbour the stroke has touched gives its value from before the stroke; any other
    // still holds it. Inside a picture, and always in texture mode, all nine are there: the
    // channels are summed as they are and shifted up once.
    const int w = m_nWidth, h = m_nHeight;
    const bool stroke = !m_coverage.empty();
    if (stroke && (IsTexture() || (x >= 1 && x + 1 < w && y >= 1 && y + 1 < h))) {
        const int columns[3] = {x == 0 ? w - 1 : x - 1, x, x + 1 == w ? 0 : x + 1};
        const int rows[3] = {y == 0 ? h - 1 : y - 1, y, y + 1 == h ? 0 : y + 1};
        uint32_t red = 0, green = 0, blue = 0;
        for (const int ny : rows) {
            const uint16_t* const row = reinterpret_cast<const uint16_t*>(m_pBits) + static_cast<size_t>(h - 1 - ny) * m_nStride;
            const uint8_t* const coverage = &m_coverage[static_cast<size_t>(ny) * w];
            const uint16_t* const before = &m_before[static_cast<size_t>(ny) * w];
            for (const int nx : columns) {
                const uint16_t v = coverage[nx] != 0 ? before[nx] : row[nx];
                red += v >> 11;
                green += (v >> 5) & 0x3Fu;
                blue += v & 0x1Fu;
            }
        }
        return (8 * red + 4) / 9 | ((4 * green + 4) / 9) << 8 | ((8 * blue + 4) / 9) << 16;
    }
    // At the edges of a picture the neighbours off it are left out.
    int xs[3], ys[3];
    int nx = 0, ny = 0;
    if (IsTexture()) {
        xs[nx++] = x == 0 ? w - 1 : x - 1;
        xs[nx++] = x;
        xs[nx++] = x + 1 == w ? 0 : x + 1;
        ys[ny++] = y == 0 ? h - 1 : y - 1;
        ys[ny++] = y;
        ys[ny++] = y + 1 == h ? 0 : y + 1;
    } else {
        for (int d = -1; d <= 1; ++d) {
            if (x + d >= 0 && x + d < m_nWidth)
                xs[nx++] = x + d;
            if (y + d >= 0 && y + d < m_nHeight)
                ys[ny++] = y + d;
        }
    }
    uint32_t red = 0, green = 0, blue = 0;
    for (int j = 0; j < ny; ++j) {
        const uint16_t* row = reinterpret_cast<const uint16_t*>(m_pBits) + static_cast<size_t>(m_nHeight - 1 - ys[j]) * m_nStride;
        const size_t base = static_cast<size_t>(ys[j]) * m_nWidth;
        for (int i = 0; i < nx; ++i) {
            const size_t k = base + xs[i];
            const uint16_t v = stroke && m_coverage[k] != 0 ? m_before[k] : row[xs[i]];
            red += (v >> 11) << 3;
            green += ((v >> 5) & 0x3Fu) << 2;
            blue += (v & 0x1Fu) << 3;
        }
    }
    const uint32_t count = static_cast<uint32_t>(nx * ny);
    return (red + count / 2) / count | ((green + count / 2) / count) << 8 | ((blue + count / 2) / count) << 16;
}

void CPaintTool::PrepareMix()
{
    // The watery table's rows depend on the water too.
    if (m_waterFor != m_nWater) {
        std::fill(std::begin(m_waterReady), std::end(m_waterReady), false);
        m_waterFor = m_nWater;
    }
    // The table depends on the colour and the opacity only; it is built whole when they change.
    if (m_mixColor == m_color && m_mixOpacity == m_nOpacity && !m_mix.empty())
        return;
    m_mix.assign(256 * 128, 0);
    for (int coverage = 0; coverage < 256; ++coverage)
        BuildMixRow(coverage);
    std::fill(std::begin(m_waterReady), std::end(m_waterReady), false);
    m_mixColor = m_color;
    m_mixOpacity = m_nOpacity;
}

void CPaintTool::BuildMixRow(int coverage)
{
    uint16_t* row = &m_mix[static_cast<size_t>(coverage) * 128];
    const int alpha = m_nOpacity * coverage;
    const int red = Channel(m_color, 0), green = Channel(m_color, 1), blue = Channel(m_color, 2);
    for (int v = 0; v < 32; ++v) {
        row[v] = Rgb565FromColor(static_cast<uint32_t>(Mix65025(v << 3, red, alpha)));
        row[96 + v] = Rgb565FromColor(static_cast<uint32_t>(Mix65025(v << 3, blue, alpha)) << 16);
    }
    for (int v = 0; v < 64; ++v)
        row[32 + v] = Rgb565FromColor(static_cast<uint32_t>(Mix65025(v << 2, green, alpha)) << 8);
}

inline uint16_t CPaintTool::RecomputeWatery(uint16_t before, size_t i, int x, int y, uint8_t coverage)
{
    // The representative colour is a few shifts: cheaper here than the shared table.
    const uint32_t rgb = ColorFromRgb565(before);
    const uint32_t mean = m_bMeans ? m_mean[i] : Mean3x3(x, y);
    // Each channel moves towards the mean by the row's step for their difference, and the
    // colour is then laid on it through the row's table.
    if (!m_waterReady[coverage])
        BuildWaterRow(coverage);
    const uint16_t* const row = &m_waterMix[static_cast<size_t>(coverage) * kWaterRow];
    const int16_t* const step = &m_waterStep[static_cast<size_t>(coverage) * 511 + 255];
    uint16_t value = 0;
    for (int c = 0; c < 3; ++c) {
        const int channel = Channel(rgb, c);
        value |= row[c * 256 + channel + step[Channel(mean, c) - channel]];
    }
    return value;
}

void CPaintTool::BuildWaterRow(int coverage)
{
    if (m_waterMix.empty()) {
        m_waterMix.assign(256 * kWaterRow, 0);
        m_waterStep.assign(256 * 511, 0);
    }
    uint16_t* const row = &m_waterMix[static_cast<size_t>(coverage) * kWaterRow];
    const int alpha = m_nOpacity * coverage;
    for (int c = 0; c < 3; ++c)
        for (int base = 0; base < 256; ++base)
            row[c * 256 + base] =
                Rgb565FromColor(static_cast<uint32_t>(Mix65025(base, Channel(m_color, c), alpha)) << (8 * c));
    // Mix65025 (a, b, water x coverage) - a depends on b - a only.
    int16_t* const step = &m_waterStep[static_cast<size_t>(coverage) * 511];
    const int water = m_nWater * coverage;
    for (int d = -255; d <= 255; ++d)
        step[d + 255] = static_cast<int16_t>(Mix65025(d < 0 ? -d : 0, d < 0 ? 0 : d, water) - (d < 0 ? -d : 0));
    m_waterReady[coverage] = true;
}

// Without water each channel of the result depends on that channel only: one row of the mix
// table holds all three for a coverage.
static inline uint16_t MixedValue(const uint16_t* mix, uint16_t before)
{
    return static_cast<uint16_t>(mix[before >> 11] | mix[32 + ((before >> 5) & 0x3F)] | mix[96 + (before & 0x1F)]);
}

void CPaintTool::Report(const CDibRect& rect, bool bReport)
{
    if (rect.IsEmpty())
        return;
    // In texture mode the rectangle is in unwrapped pixels: split it at the surface's edges,
    // into at most two spans each way.
    CDibRect parts[4];
    int count = 0;
    if (IsTexture()) {
        struct Span {
            int lo, hi;
        };
        auto spans = [](int lo, int hi, int n, Span* out) {
            if (hi - lo >= n) {
                out[0] = {0, n};
                return 1;
            }
            const int a = Wrap(lo, n), b = a + (hi - lo);
            if (b <= n) {
                out[0] = {a, b};
                return 1;
            }
            out[0] = {a, n};
            out[1] = {0, b - n};
            return 2;
        };
        Span xs[2], ys[2];
        const int nx = spans(rect.left, rect.right, m_nWidth, xs);
        const int ny = spans(rect.top, rect.bottom, m_nHeight, ys);
        for (int j = 0; j < ny; ++j)
            for (int i = 0; i < nx; ++i)
                parts[count++] = {xs[i].lo, ys[j].lo, xs[i].hi, ys[j].hi};
    } else {
        parts[count++] = rect;
    }
    for (int k = 0; k < count; ++k) {
        const CDibRect& part = parts[k];
        m_rectUpdated = Union(m_rectUpdated, part);
        if (bReport && m_pRedraw != nullptr)
            m_pRedraw(m_pContext, part);
    }
}

namespace {

// The tip's values a row of a segment needs for its coverage.
struct RowTip {
    double ax, ay, sx, sy, invLen2, cy, dySy, reach2, pen2, rimR, invR;
    bool skipStart;
};

// The tip's coverage for n pixels from x on one row (out holds n rounded up to 4), by the tip
// rule: the nearest point of the segment, clamped to its ends, and the distance to it, in
// doubles in vector lanes. Each lane does the same operations in the same order as the rule
// for one pixel, with no fused operations, so it gives the same bits. Pixels out of reach, and
// with the start skipped those nearest the start, get 0.
using CoverageProc = void (*)(const RowTip& g, int x, int n, int32_t* out);

template <int kStyle>
void TipCoverageSse2(const RowTip& g, int x, int n, int32_t* out)
{
    const __m128d ax = _mm_set1_pd(g.ax), ay = _mm_set1_pd(g.ay), sx = _mm_set1_pd(g.sx), sy = _mm_set1_pd(g.sy);
    const __m128d invLen2 = _mm_set1_pd(g.invLen2), cy = _mm_set1_pd(g.cy), dySy = _mm_set1_pd(g.dySy);
    const __m128d reach2 = _mm_set1_pd(g.reach2), pen2 = _mm_set1_pd(g.pen2), rimR = _mm_set1_pd(g.rimR);
    const __m128d invR = _mm_set1_pd(g.invR), zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    const __m128d skip = g.skipStart ? _mm_castsi128_pd(_mm_set1_epi32(-1)) : zero;
    const __m128d k255 = _mm_set1_pd(255.0), half = _mm_set1_pd(0.5), two = _mm_set1_pd(2.0), three = _mm_set1_pd(3.0);
    __m128d cx = _mm_add_pd(_mm_set_pd(1.0, 0.0), _mm_set1_pd(static_cast<double>(x) + 0.5));
    const __m128d step = _mm_set1_pd(2.0);
    // v < 0 ? 0 : (1 < v ? 1 : v), keeping the sign of a zero as the rule does.
    auto clamp01 = [&](__m128d v) {
        const __m128d low = _mm_cmplt_pd(v, zero), high = _mm_cmplt_pd(one, v);
        const __m128d t = _mm_andnot_pd(low, v);
        return _mm_or_pd(_mm_andnot_pd(high, t), _mm_and_pd(high, one));
    };
    for (int i = 0; i < n; i += 2, cx = _mm_add_pd(cx, step)) {
        const __m128d raw = _mm_mul_pd(_mm_add_pd(_mm_mul_pd(_mm_sub_pd(cx, ax), sx), dySy), invLen2);
        const __m128d t = clamp01(raw);
        const __m128d ex = _mm_sub_pd(_mm_add_pd(ax, _mm_mul_pd(t, sx)), cx);
        const __m128d ey = _mm_sub_pd(_mm_add_pd(ay, _mm_mul_pd(t, sy)), cy);
        const __m128d d2 = _mm_add_pd(_mm_mul_pd(ex, ex), _mm_mul_pd(ey, ey));
        const __m128d keep = _mm_andnot_pd(_mm_and_pd(skip, _mm_cmple_pd(raw, zero)), _mm_cmple_pd(d2, reach2));
        __m128d value;
        if constexpr (kStyle == 0) {
            value = _mm_and_pd(_mm_cmple_pd(d2, pen2), k255);
        } else if constexpr (kStyle == 1) {
            const __m128d v = clamp01(_mm_sub_pd(rimR, _mm_sqrt_pd(d2)));
            value = _mm_add_pd(_mm_mul_pd(v, k255), half);
        } else {
            const __m128d u = _mm_mul_pd(_mm_sqrt_pd(d2), invR);
            const __m128d inside = _mm_cmplt_pd(u, one);
            // Beyond the rim the polynomial is taken at 1, where it is 0, to keep it in range.
            const __m128d w = _mm_or_pd(_mm_and_pd(inside, u), _mm_andnot_pd(inside, one));
            const __m128d poly = _mm_mul_pd(_mm_mul_pd(w, w), _mm_sub_pd(three, _mm_mul_pd(two, w)));
            value = _mm_and_pd(inside, _mm_add_pd(_mm_mul_pd(_mm_sub_pd(one, poly), k255), half));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_cvttpd_epi32(_mm_and_pd(keep, value)));
    }
}

// v < 0 ? 0 : (1 < v ? 1 : v) in four lanes.
__attribute__((target("avx"), always_inline)) inline __m256d Clamp01Avx(__m256d v)
{
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    const __m256d low = _mm256_cmp_pd(v, zero, _CMP_LT_OQ), high = _mm256_cmp_pd(one, v, _CMP_LT_OQ);
    const __m256d t = _mm256_andnot_pd(low, v);
    return _mm256_or_pd(_mm256_andnot_pd(high, t), _mm256_and_pd(high, one));
}

// The tip's values in four lanes each.
struct TipLanes {
    __m256d ax, ay, sx, sy, invLen2, cy, dySy, reach2, pen2, rimR, invR, skip;
    // For the blocks' distances in single precision, where single is set (see CoverageBlock):
    // the segment's offsets and 1 / len2, the row's height above the start and its product with
    // sy, and the start's X.
    __m256 sxf, syf, invLen2f, skipf, dyf, dySyf;
    double axs;
    bool single;
};

__attribute__((target("avx"), always_inline)) inline TipLanes TipLanesOf(const RowTip& g)
{
    return {_mm256_set1_pd(g.ax),     _mm256_set1_pd(g.ay),     _mm256_set1_pd(g.sx),   _mm256_set1_pd(g.sy),
            _mm256_set1_pd(g.invLen2), _mm256_set1_pd(g.cy),     _mm256_set1_pd(g.dySy), _mm256_set1_pd(g.reach2),
            _mm256_set1_pd(g.pen2),   _mm256_set1_pd(g.rimR),   _mm256_set1_pd(g.invR),
            g.skipStart ? _mm256_castsi256_pd(_mm256_set1_epi32(-1)) : _mm256_setzero_pd(),
            _mm256_setzero_ps(),      _mm256_setzero_ps(),      _mm256_setzero_ps(),    _mm256_setzero_ps(),
            _mm256_setzero_ps(),      _mm256_setzero_ps(),      g.ax,                   false};
}

// The coverage of the four pixels whose centres are at cx.
template <int kStyle>
__attribute__((target("avx"), always_inline)) inline __m128i CoverageLanes(const TipLanes& g, __m256d cx)
{
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), k255 = _mm256_set1_pd(255.0);
    const __m256d half = _mm256_set1_pd(0.5), two = _mm256_set1_pd(2.0), three = _mm256_set1_pd(3.0);
    const __m256d raw = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(cx, g.ax), g.sx), g.dySy), g.invLen2);
    const __m256d t = Clamp01Avx(raw);
    const __m256d ex = _mm256_sub_pd(_mm256_add_pd(g.ax, _mm256_mul_pd(t, g.sx)), cx);
    const __m256d ey = _mm256_sub_pd(_mm256_add_pd(g.ay, _mm256_mul_pd(t, g.sy)), g.cy);
    const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey));
    // Beyond the reach every style's value below is 0 already (the pen's radius, the stylus's
    // rim and the brush's rim lie within it): only the skipped start needs a mask.
    const __m256d keep = _mm256_andnot_pd(_mm256_and_pd(g.skip, _mm256_cmp_pd(raw, zero, _CMP_LE_OQ)),
                                          _mm256_castsi256_pd(_mm256_set1_epi32(-1)));
    __m256d value;
    if constexpr (kStyle == 0) {
        value = _mm256_and_pd(_mm256_cmp_pd(d2, g.pen2, _CMP_LE_OQ), k255);
    } else if constexpr (kStyle == 1) {
        const __m256d v = Clamp01Avx(_mm256_sub_pd(g.rimR, _mm256_sqrt_pd(d2)));
        value = _mm256_add_pd(_mm256_mul_pd(v, k255), half);
    } else {
        const __m256d u = _mm256_mul_pd(_mm256_sqrt_pd(d2), g.invR);
        const __m256d inside = _mm256_cmp_pd(u, one, _CMP_LT_OQ);
        // Beyond the rim the polynomial is taken at 1, where it is 0, to keep it in range.
        const __m256d w = _mm256_blendv_pd(one, u, inside);
        const __m256d poly = _mm256_mul_pd(_mm256_mul_pd(w, w), _mm256_sub_pd(three, _mm256_mul_pd(two, w)));
        value = _mm256_and_pd(inside, _mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(one, poly), k255), half));
    }
    return _mm256_cvttpd_epi32(_mm256_and_pd(keep, value));
}

// The squared distance from the tip's path of the four pixels whose centres are at cx, as in
// CoverageLanes; a pixel before the start that is skipped gets a distance beyond every rim.
__attribute__((target("avx"), always_inline)) inline __m256d DistanceLanes(const TipLanes& g, __m256d cx)
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d raw = _mm256_mul_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_sub_pd(cx, g.ax), g.sx), g.dySy), g.invLen2);
    // The sign of a zero t does not change the distance: a plain clamp does.
    const __m256d t = _mm256_min_pd(_mm256_max_pd(raw, zero), _mm256_set1_pd(1.0));
    const __m256d ex = _mm256_sub_pd(_mm256_add_pd(g.ax, _mm256_mul_pd(t, g.sx)), cx);
    const __m256d ey = _mm256_sub_pd(_mm256_add_pd(g.ay, _mm256_mul_pd(t, g.sy)), g.cy);
    const __m256d d2 = _mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey));
    const __m256d skipped = _mm256_and_pd(g.skip, _mm256_cmp_pd(raw, zero, _CMP_LE_OQ));
    return _mm256_blendv_pd(d2, _mm256_set1_pd(1e30), skipped);
}

// The coverage of the eight pixels whose centres are at cx0 and cx1 (four each). For the
// stylus and the brush the distance's square root and the tip's profile are taken in single
// precision, eight lanes at once: the result before truncation, v, lies within 1e-3 of the one
// in doubles (the stylus: the root's relative error 1.5 2^-24 at up to 33 pixels, times 255;
// the brush: below 1e-6 before the factor 255), so where every lane's v lies further than 1/256
// from a whole number both truncate alike. Otherwise the block is computed in doubles.
//
// Where single is set the squared distance, too, is taken in single precision, from the pixel's
// offsets dx, dy from the start (exact: multiples of 1/4 below 128): dx sx + dy sy is then exact
// (the same as in doubles, so the start is skipped alike), t differs by at most 2^-23 and the
// distance by at most 2e-7 len + 1e-7 (S + R + 1) + 2e-7 (R + 1) (S the larger offset of the
// segment, R the rim); single is set where that keeps v within 1/512 of the one in doubles.
template <int kStyle>
__attribute__((target("avx2"), always_inline)) inline __m256i CoverageBlock(const TipLanes& g, __m256d cx0, __m256d cx1,
                                                                          double originX)
{
    if constexpr (kStyle != 0) {
        __m256 d2;
        if (g.single) {
            const __m256 dx = _mm256_add_ps(_mm256_set1_ps(static_cast<float>(originX - g.axs)),
                                            _mm256_set_ps(7.5f, 6.5f, 5.5f, 4.5f, 3.5f, 2.5f, 1.5f, 0.5f));
            const __m256 raw = _mm256_mul_ps(_mm256_add_ps(_mm256_mul_ps(dx, g.sxf), g.dySyf), g.invLen2f);
            const __m256 zero = _mm256_setzero_ps();
            const __m256 t = _mm256_min_ps(_mm256_max_ps(raw, zero), _mm256_set1_ps(1.0f));
            const __m256 ex = _mm256_sub_ps(_mm256_mul_ps(t, g.sxf), dx);
            const __m256 ey = _mm256_sub_ps(_mm256_mul_ps(t, g.syf), g.dyf);
            const __m256 skipped = _mm256_and_ps(g.skipf, _mm256_cmp_ps(raw, zero, _CMP_LE_OQ));
            d2 = _mm256_blendv_ps(_mm256_add_ps(_mm256_mul_ps(ex, ex), _mm256_mul_ps(ey, ey)), _mm256_set1_ps(1e30f), skipped);
        } else {
            const __m256d d0 = DistanceLanes(g, cx0), d1 = DistanceLanes(g, cx1);
            d2 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(d0)), _mm256_cvtpd_ps(d1), 1);
        }
        const __m256 s = _mm256_sqrt_ps(d2);
        const __m256 one = _mm256_set1_ps(1.0f), k255 = _mm256_set1_ps(255.0f), half = _mm256_set1_ps(0.5f);
        __m256 v;
        if constexpr (kStyle == 1) {
            const __m256 rim = _mm256_sub_ps(_mm256_set1_ps(static_cast<float>(_mm256_cvtsd_f64(g.rimR))), s);
            v = _mm256_add_ps(_mm256_mul_ps(_mm256_min_ps(_mm256_max_ps(rim, _mm256_setzero_ps()), one), k255), half);
        } else {
            const __m256 u = _mm256_min_ps(_mm256_mul_ps(s, _mm256_set1_ps(static_cast<float>(_mm256_cvtsd_f64(g.invR)))), one);
            const __m256 poly = _mm256_mul_ps(_mm256_mul_ps(u, u), _mm256_sub_ps(_mm256_set1_ps(3.0f), _mm256_add_ps(u, u)));
            v = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(one, poly), k255), half);
        }
        const __m256 off = _mm256_sub_ps(v, _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC));
        const __m256 margin = _mm256_set1_ps(1.0f / 256);
        const __m256 near = _mm256_and_ps(_mm256_cmp_ps(off, margin, _CMP_LT_OQ),
                                          _mm256_cmp_ps(off, _mm256_sub_ps(_mm256_setzero_ps(), margin), _CMP_GT_OQ));
        if (_mm256_testz_ps(near, near))
            return _mm256_cvttps_epi32(v);
    }
    const __m128i lo = CoverageLanes<kStyle>(g, cx0), hi = CoverageLanes<kStyle>(g, cx1);
    return _mm256_inserti128_si256(_mm256_castsi128_si256(lo), hi, 1);
}

template <int kStyle>
__attribute__((target("avx"))) void TipCoverageAvx(const RowTip& g, int x, int n, int32_t* out)
{
    const TipLanes lanes = TipLanesOf(g);
    __m256d cx = _mm256_add_pd(_mm256_set_pd(3.0, 2.0, 1.0, 0.0), _mm256_set1_pd(static_cast<double>(x) + 0.5));
    const __m256d step = _mm256_set1_pd(4.0);
    for (int i = 0; i < n; i += 4, cx = _mm256_add_pd(cx, step))
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), CoverageLanes<kStyle>(lanes, cx));
}

// Laying the colour on: each channel c of the representative colour of the value before the
// stroke becomes Mix65025 (c, colour, opacity x coverage), rounded to 5-6-5; with water it is
// first Mix65025 (c, mean, water x coverage), with the channel of the 3 x 3 mean.
struct MixLanes {
    int opacity;
    int red, green, blue;
    int water;
    int solid;  // the colour's own 5-6-5 value
};

// Mix65025 in eight lanes: a + (b - a) w / 65025 rounded, halves away from zero. |b - a| w +
// 32512 stays below 2^24, so it and the quotient's estimate in floats are exact to one; the
// remainder corrects the estimate.
__attribute__((target("avx2"), always_inline)) inline __m256i MixLanes65025(__m256i a, __m256i b, __m256i w)
{
    const __m256i num = _mm256_mullo_epi32(_mm256_sub_epi32(b, a), w);
    const __m256i magnitude = _mm256_add_epi32(_mm256_abs_epi32(num), _mm256_set1_epi32(32512));
    const __m256i k65025 = _mm256_set1_epi32(65025);
    __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(magnitude), _mm256_set1_ps(1.0f / 65025.0f)));
    const __m256i r = _mm256_sub_epi32(magnitude, _mm256_mullo_epi32(q, k65025));
    q = _mm256_add_epi32(q, _mm256_srai_epi32(r, 31));  // r < 0: one less
    q = _mm256_sub_epi32(q, _mm256_cmpgt_epi32(r, _mm256_set1_epi32(65024)));  // r >= 65025: one more
    return _mm256_add_epi32(a, _mm256_sign_epi32(q, num));
}

// Mix65025 (a, b, 255 c) in sixteen 16-bit lanes, for channel values and coverages 0-255: the
// same as a + (b - a) c / 255 rounded, halves away from zero, where |b - a| c + 128 + 254 stays
// below 2^16 and x / 255 is (x + 1 + (x >> 8)) >> 8.
__attribute__((target("avx2"), always_inline)) inline __m256i Mix255Lanes16(__m256i a, __m256i b, __m256i c)
{
    const __m256i d = _mm256_sub_epi16(b, a);
    const __m256i m = _mm256_mullo_epi16(_mm256_abs_epi16(d), c);
    const __m256i q = _mm256_srli_epi16(
        _mm256_add_epi16(_mm256_add_epi16(m, _mm256_set1_epi16(128)), _mm256_srli_epi16(_mm256_add_epi16(m, _mm256_set1_epi16(127)), 8)),
        8);
    return _mm256_add_epi16(a, _mm256_sign_epi16(q, d));
}

// One channel mixed and then cut to bits bits as Rgb565FromColor does.
template <int kBits>
__attribute__((target("avx2"), always_inline)) inline __m256i MixChannel(__m256i a, __m256i b, __m256i w)
{
    const __m256i mixed = MixLanes65025(a, b, w);
    const int round = kBits == 5 ? 4 : 2;
    return _mm256_srli_epi32(_mm256_min_epi32(_mm256_add_epi32(mixed, _mm256_set1_epi32(round)), _mm256_set1_epi32(255)),
                             8 - kBits);
}

// What the runs painter needs of the surface and the stroke.
struct LaneSurface {
    uint16_t* bits;
    size_t stride;
    int height, width;
    uint8_t* coverage;
    uint16_t* before;
    uint32_t* means;
    int* rowFirst;
    int* rowLast;
};

// The 3 x 3 means (as Mean3x3) of the eight pixels from px on row py, none of them at an edge
// of the surface, stored for the lanes of mask: each neighbour gives its value from before the
// stroke, kept in before where the stroke has touched it.
__attribute__((target("avx2"), always_inline)) inline void MeansAvx2(const LaneSurface& s, int px, int py, uint32_t* out,
                                                                      __m256i mask)
{
    __m128i red = _mm_setzero_si128(), green = red, blue = red;
    const __m128i zero = _mm_setzero_si128(), green6 = _mm_set1_epi16(0x3F), blue5 = _mm_set1_epi16(0x1F);
    for (int ny = py - 1; ny <= py + 1; ++ny) {
        const uint16_t* const pixels = s.bits + static_cast<size_t>(s.height - 1 - ny) * s.stride + px;
        const size_t row = static_cast<size_t>(ny) * s.width + px;
        for (int dx = -1; dx <= 1; ++dx) {
            const __m128i value = _mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + dx));
            const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s.before + row + dx));
            const __m128i covered = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(s.coverage + row + dx));
            const __m128i untouched = _mm_cmpeq_epi8(covered, zero);
            const __m128i v = _mm_blendv_epi8(kept, value, _mm_unpacklo_epi8(untouched, untouched));
            red = _mm_add_epi16(red, _mm_srli_epi16(v, 11));
            green = _mm_add_epi16(green, _mm_and_si128(_mm_srli_epi16(v, 5), green6));
            blue = _mm_add_epi16(blue, _mm_and_si128(v, blue5));
        }
    }
    // (8 red + 4) / 9 and the like: the sums stay below 2300, where x / 9 is (x 7282) >> 16.
    const __m128i ninth = _mm_set1_epi16(7282), four = _mm_set1_epi16(4);
    red = _mm_mulhi_epu16(_mm_add_epi16(_mm_slli_epi16(red, 3), four), ninth);
    green = _mm_mulhi_epu16(_mm_add_epi16(_mm_slli_epi16(green, 2), four), ninth);
    blue = _mm_mulhi_epu16(_mm_add_epi16(_mm_slli_epi16(blue, 3), four), ninth);
    const __m256i mean = _mm256_or_si256(
        _mm256_or_si256(_mm256_cvtepu16_epi32(red), _mm256_slli_epi32(_mm256_cvtepu16_epi32(green), 8)),
        _mm256_slli_epi32(_mm256_cvtepu16_epi32(blue), 16));
    _mm256_maskstore_epi32(reinterpret_cast<int*>(out), mask, mean);
}

// Stores a block of eight 5-6-5 values (one per 32-bit lane) at pixels + i, widening the span
// first .. last of changed pixels by those that differ from the old values.
__attribute__((target("avx2"), always_inline)) inline void StoreBlockAvx2(uint16_t* pixels, int i, __m256i value,
                                                                         __m256i old, int& first, int& last)
{
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(value, value), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(pixels + i), _mm256_castsi256_si128(packed));
    const auto changed = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpeq_epi32(value, old)))) ^ 0xFFu;
    if (changed != 0) {
        first = std::min(first, i + __builtin_ctz(changed));
        last = std::max(last, i + 31 - __builtin_clz(changed));
    }
}

// The 5-6-5 values of eight pixels (in 32-bit lanes) whose values before the stroke are base8 with
// the colour laid on at coverages c8 (both in 16-bit lanes).
__attribute__((target("avx2"), always_inline)) inline __m256i MixOpacityLanes(__m128i base8, __m128i c8, const MixLanes& mix)
{
    const __m256i b32 = _mm256_cvtepu16_epi32(base8);
    const __m256i w = _mm256_mullo_epi32(_mm256_cvtepu16_epi32(c8), _mm256_set1_epi32(mix.opacity));
    const __m256i r0 = _mm256_slli_epi32(_mm256_srli_epi32(b32, 11), 3);
    const __m256i g0 = _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(b32, 5), _mm256_set1_epi32(0x3F)), 2);
    const __m256i b0 = _mm256_slli_epi32(_mm256_and_si256(b32, _mm256_set1_epi32(0x1F)), 3);
    const __m256i r = MixChannel<5>(r0, _mm256_set1_epi32(mix.red), w);
    const __m256i g = MixChannel<6>(g0, _mm256_set1_epi32(mix.green), w);
    const __m256i b = MixChannel<5>(b0, _mm256_set1_epi32(mix.blue), w);
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 11), _mm256_slli_epi32(g, 5)), b);
}

// Paints the sixteen pixels from i of a row without water, as the blocks of eight below do, in
// 16-bit lanes: the coverage, the value before the stroke and, for an opaque colour, the mix of
// sixteen pixels at once.
template <int kStyle>
__attribute__((target("avx2"), always_inline)) inline void PaintBlock16Avx2(const TipLanes& lanes, int x, int i,
                                                                             uint16_t* pixels, uint16_t* before,
                                                                             uint8_t* coverage, const MixLanes& mix,
                                                                             int& first, int& last)
{
    const __m256d origin = _mm256_set1_pd(static_cast<double>(x + i));
    const __m256i c0 = CoverageBlock<kStyle>(lanes, _mm256_add_pd(origin, _mm256_set_pd(3.5, 2.5, 1.5, 0.5)),
                                             _mm256_add_pd(origin, _mm256_set_pd(7.5, 6.5, 5.5, 4.5)), x + i);
    const __m256i c1 = CoverageBlock<kStyle>(lanes, _mm256_add_pd(origin, _mm256_set_pd(11.5, 10.5, 9.5, 8.5)),
                                             _mm256_add_pd(origin, _mm256_set_pd(15.5, 14.5, 13.5, 12.5)), x + i + 8);
    const __m256i c = _mm256_permute4x64_epi64(_mm256_packus_epi32(c0, c1), 0xD8);
    const __m256i old = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(coverage + i)));
    const __m256i raise = _mm256_cmpgt_epi16(c, old);
    if (_mm256_testz_si256(raise, raise))
        return;
    const __m256i pixel = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(pixels + i));
    __m256i base = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(before + i));
    const __m256i fresh = _mm256_and_si256(raise, _mm256_cmpeq_epi16(old, _mm256_setzero_si256()));
    if (!_mm256_testz_si256(fresh, fresh)) {
        base = _mm256_blendv_epi8(base, pixel, fresh);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(before + i), base);
    }
    const __m256i top = _mm256_max_epi16(c, old);
    const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(top, top), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(coverage + i), _mm256_castsi256_si128(bytes));
    __m256i value;
    if (mix.opacity != 255) {
        // The mix in 32-bit lanes, eight pixels at a time.
        const __m256i lo = MixOpacityLanes(_mm256_castsi256_si128(base), _mm256_castsi256_si128(c), mix);
        const __m256i hi = MixOpacityLanes(_mm256_extracti128_si256(base, 1), _mm256_extracti128_si256(c, 1), mix);
        value = _mm256_blendv_epi8(pixel, _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8), raise);
    } else if (_mm256_testc_si256(_mm256_cmpeq_epi16(c, _mm256_set1_epi16(255)), raise)) {
        // Every pixel that rises is fully covered: each becomes the colour itself.
        value = _mm256_blendv_epi8(pixel, _mm256_set1_epi16(static_cast<short>(mix.solid)), raise);
    } else {
        const __m256i r0 = _mm256_slli_epi16(_mm256_srli_epi16(base, 11), 3);
        const __m256i g0 = _mm256_slli_epi16(_mm256_and_si256(_mm256_srli_epi16(base, 5), _mm256_set1_epi16(0x3F)), 2);
        const __m256i b0 = _mm256_slli_epi16(_mm256_and_si256(base, _mm256_set1_epi16(0x1F)), 3);
        const __m256i k255 = _mm256_set1_epi16(255), four = _mm256_set1_epi16(4);
        const __m256i r = _mm256_srli_epi16(
            _mm256_min_epi16(_mm256_add_epi16(Mix255Lanes16(r0, _mm256_set1_epi16(static_cast<short>(mix.red)), c), four), k255), 3);
        const __m256i g = _mm256_srli_epi16(
            _mm256_min_epi16(_mm256_add_epi16(Mix255Lanes16(g0, _mm256_set1_epi16(static_cast<short>(mix.green)), c),
                                              _mm256_set1_epi16(2)),
                             k255),
            2);
        const __m256i b = _mm256_srli_epi16(
            _mm256_min_epi16(_mm256_add_epi16(Mix255Lanes16(b0, _mm256_set1_epi16(static_cast<short>(mix.blue)), c), four), k255), 3);
        const __m256i mixed = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi16(r, 11), _mm256_slli_epi16(g, 5)), b);
        value = _mm256_blendv_epi8(pixel, mixed, raise);
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixels + i), value);
    const auto changed = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(value, pixel))) ^ 0xFFFFFFFFu;
    if (changed != 0) {
        first = std::min(first, i + __builtin_ctz(changed) / 2);
        last = std::max(last, i + (31 - __builtin_clz(changed)) / 2);
    }
}

// Paints n >= 8 pixels of a row at full intensity: the coverage of eight pixels at once, then,
// for those whose coverage rises, the value before the stroke saved at the first touch (with
// water also the 3 x 3 mean, from meanOf (i), before any pixel of the block changes) and the
// colour laid on it, all in lanes. The arrays are indexed from the first pixel; first and last
// take the first and last pixel (from 0) whose value changed.
template <int kStyle, bool kWater, class MeanOf>
__attribute__((target("avx2"), always_inline)) inline void PaintBlocksAvx2(const TipLanes& lanes, int x, int n,
                                                                            uint16_t* pixels, uint16_t* before,
                                                                            uint8_t* coverage, uint32_t* means,
                                                                            const MixLanes& mix, MeanOf meanOf,
                                                                            const LaneSurface& surface, int px, int py,
                                                                            int& first, int& last)
{
    const __m256d lanes0 = _mm256_set_pd(3.5, 2.5, 1.5, 0.5), lanes1 = _mm256_set_pd(7.5, 6.5, 5.5, 4.5);
    const __m256i opacity = _mm256_set1_epi32(mix.opacity), zero = _mm256_setzero_si256();
    const __m256i red = _mm256_set1_epi32(mix.red), green = _mm256_set1_epi32(mix.green), blue = _mm256_set1_epi32(mix.blue);
    // Blocks from the first pixel on, the last one ending at the last pixel; where it overlaps
    // the block before, those pixels already have their coverage and do not rise again. Without
    // water, sixteen pixels at a time first.
    int start = 0;
    if constexpr (!kWater) {
        for (; start + 16 <= n; start += 16)
            PaintBlock16Avx2<kStyle>(lanes, x, start, pixels, before, coverage, mix, first, last);
    }
    for (int i = start;; i += 8) {
        if (i > n - 8) {
            if (i >= n)
                break;
            i = n - 8;
        }
        const __m256d origin = _mm256_set1_pd(static_cast<double>(x + i));
        const __m256i c = CoverageBlock<kStyle>(lanes, _mm256_add_pd(origin, lanes0), _mm256_add_pd(origin, lanes1), x + i);
        const __m256i old = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(coverage + i)));
        const __m256i raise = _mm256_cmpgt_epi32(c, old);
        if (_mm256_testz_si256(raise, raise))
            continue;
        const __m256i pixel = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pixels + i)));
        __m256i base = _mm256_cvtepu16_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(before + i)));
        const __m256i fresh = _mm256_and_si256(raise, _mm256_cmpeq_epi32(old, zero));
        if (!_mm256_testz_si256(fresh, fresh)) {
            base = _mm256_blendv_epi8(base, pixel, fresh);
            const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi32(base, base), 0x08);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(before + i), _mm256_castsi256_si128(packed));
            if constexpr (kWater) {
                if (px + i >= 1 && px + i + 8 < surface.width && py >= 1 && py + 1 < surface.height) {
                    MeansAvx2(surface, px + i, py, means + i, fresh);
                } else {
                    for (auto lanesFresh = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(fresh)));
                         lanesFresh != 0; lanesFresh &= lanesFresh - 1) {
                        const int j = i + __builtin_ctz(lanesFresh);
                        means[j] = meanOf(j);
                    }
                }
            }
        }
        const __m256i top = _mm256_max_epi32(c, old);
        const __m256i bytes = _mm256_packus_epi16(_mm256_packus_epi32(top, top), zero);
        const __m128i kept = _mm_unpacklo_epi32(_mm256_castsi256_si128(bytes), _mm256_extracti128_si256(bytes, 1));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(coverage + i), kept);
        if (!kWater && mix.opacity == 255 && _mm256_testc_si256(_mm256_cmpeq_epi32(c, _mm256_set1_epi32(255)), raise)) {
            // Every pixel that rises is fully covered and the colour opaque: each becomes the
            // colour itself, as the mix below would give.
            const __m256i value = _mm256_blendv_epi8(pixel, _mm256_set1_epi32(mix.solid), raise);
            StoreBlockAvx2(pixels, i, value, pixel, first, last);
            continue;
        }
        if constexpr (!kWater) {
            if (mix.opacity == 255) {
                // An opaque colour: the mix in 16-bit lanes, red and blue together.
                const __m128i c16 = _mm_packus_epi32(_mm256_castsi256_si128(c), _mm256_extracti128_si256(c, 1));
                const __m128i b16 = _mm_packus_epi32(_mm256_castsi256_si128(base), _mm256_extracti128_si256(base, 1));
                const __m256i cc = _mm256_broadcastsi128_si256(c16);
                const __m256i rb0 = _mm256_inserti128_si256(
                    _mm256_castsi128_si256(_mm_slli_epi16(_mm_srli_epi16(b16, 11), 3)),
                    _mm_slli_epi16(_mm_and_si128(b16, _mm_set1_epi16(0x1F)), 3), 1);
                const __m256i g0 = _mm256_broadcastsi128_si256(
                    _mm_slli_epi16(_mm_and_si128(_mm_srli_epi16(b16, 5), _mm_set1_epi16(0x3F)), 2));
                const __m256i rb = Mix255Lanes16(rb0, _mm256_set_m128i(_mm_set1_epi16(static_cast<short>(mix.blue)),
                                                                        _mm_set1_epi16(static_cast<short>(mix.red))),
                                                 cc);
                const __m256i gm = Mix255Lanes16(g0, _mm256_set1_epi16(static_cast<short>(mix.green)), cc);
                const __m256i k255 = _mm256_set1_epi16(255);
                const __m256i rb5 = _mm256_srli_epi16(_mm256_min_epi16(_mm256_add_epi16(rb, _mm256_set1_epi16(4)), k255), 3);
                const __m128i g6 = _mm_srli_epi16(
                    _mm_min_epi16(_mm_add_epi16(_mm256_castsi256_si128(gm), _mm_set1_epi16(2)), _mm_set1_epi16(255)), 2);
                const __m128i packed = _mm_or_si128(_mm_or_si128(_mm_slli_epi16(_mm256_castsi256_si128(rb5), 11),
                                                                 _mm_slli_epi16(g6, 5)),
                                                    _mm256_extracti128_si256(rb5, 1));
                const __m256i value = _mm256_blendv_epi8(pixel, _mm256_cvtepu16_epi32(packed), raise);
                StoreBlockAvx2(pixels, i, value, pixel, first, last);
                continue;
            }
        }
        const __m256i w = _mm256_mullo_epi32(c, opacity);
        __m256i r0 = _mm256_slli_epi32(_mm256_srli_epi32(base, 11), 3);
        __m256i g0 = _mm256_slli_epi32(_mm256_and_si256(_mm256_srli_epi32(base, 5), _mm256_set1_epi32(0x3F)), 2);
        __m256i b0 = _mm256_slli_epi32(_mm256_and_si256(base, _mm256_set1_epi32(0x1F)), 3);
        if constexpr (kWater) {
            const __m256i mean = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(means + i));
            const __m256i channel = _mm256_set1_epi32(0xFF);
            const __m256i ww = _mm256_mullo_epi32(c, _mm256_set1_epi32(mix.water));
            r0 = MixLanes65025(r0, _mm256_and_si256(mean, channel), ww);
            g0 = MixLanes65025(g0, _mm256_and_si256(_mm256_srli_epi32(mean, 8), channel), ww);
            b0 = MixLanes65025(b0, _mm256_and_si256(_mm256_srli_epi32(mean, 16), channel), ww);
        }
        const __m256i r = MixChannel<5>(r0, red, w);
        const __m256i gr = MixChannel<6>(g0, green, w);
        const __m256i b = MixChannel<5>(b0, blue, w);
        const __m256i mixed = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(r, 11), _mm256_slli_epi32(gr, 5)), b);
        const __m256i value = _mm256_blendv_epi8(pixel, mixed, raise);
        StoreBlockAvx2(pixels, i, value, pixel, first, last);
    }
}

// The coverage routine for a style: four lanes where the processor has them, else two.
// Paints a segment's runs (see CPaintTool::Run) at full intensity in lanes: the tip's values are
// spread over the lanes once for them all. meanOf (x, y) is the 3 x 3 mean of the values before
// the stroke for a watery stroke. A run grows to whole blocks within its lo-hi (the clip, or
// the piece of the surface's row): the pixels it gains lie beyond the tip's reach, or before
// the start that is skipped, where the tip rule gives them nothing. changed takes the bounds of
// the changed pixels (min x, min y, max x, max y).
template <int kStyle, bool kWater, class Run, class MeanOf>
__attribute__((target("avx2"))) void PaintRunsAvx2(const RowTip& tip, const Run* runs, size_t count,
                                                    const LaneSurface& s, const MixLanes& mix, MeanOf meanOf,
                                                    int* changed)
{
    TipLanes lanes = TipLanesOf(tip);
    if constexpr (kStyle != 0) {
        // Distances in single precision where their error bound (see CoverageBlock) allows.
        const double span = std::max(std::abs(tip.sx), std::abs(tip.sy)), len = std::sqrt(tip.sx * tip.sx + tip.sy * tip.sy);
        const double r = tip.rimR - 0.5, rim = kStyle == 1 ? tip.rimR : r;
        const double dd = 2e-7 * len + 1e-7 * (span + rim + 1) + 2e-7 * (rim + 1);
        const double bound = (kStyle == 1 ? 255 * dd : 255 * 1.5 * dd / r) + 4e-4;
        lanes.single = span <= 64 && bound <= 1.0 / 512;
        lanes.sxf = _mm256_set1_ps(static_cast<float>(tip.sx));
        lanes.syf = _mm256_set1_ps(static_cast<float>(tip.sy));
        lanes.invLen2f = _mm256_set1_ps(static_cast<float>(tip.invLen2));
        lanes.skipf = _mm256_castpd_ps(lanes.skip);
        lanes.axs = tip.ax;
    }
    // The bounds as locals: the coverage bytes written could otherwise alias them.
    int minX = changed[0], minY = changed[1], maxX = changed[2], maxY = changed[3];
    for (size_t k = 0; k < count; ++k) {
        const Run& run = runs[k];
        const double cy = run.y + 0.5;
        const double dyA = cy - tip.ay;
        lanes.cy = _mm256_set1_pd(cy);
        lanes.dySy = _mm256_set1_pd(dyA * tip.sy);
        if constexpr (kStyle != 0) {
            lanes.dyf = _mm256_set1_ps(static_cast<float>(dyA));
            lanes.dySyf = _mm256_set1_ps(static_cast<float>(dyA * tip.sy));
        }
        // Whole blocks, grown to the right or else to the left within the room; only where
        // neither fits does the last block overlap the one before (a load of pixels just
        // stored in part waits for the store).
        int xs = run.x0, xe = run.x1;
        const int width = (xe - xs + 8) & ~7;
        if (xs + width - 1 <= run.hi) {
            xe = xs + width - 1;
        } else if (xe - width + 1 >= run.lo) {
            xs = xe - width + 1;
        } else if (xe - xs + 1 < 8) {
            xe = std::min(run.hi, xs + 7);
            xs = xe - 7;
        }
        const int p0 = xs - run.shift, py = run.py;
        s.rowFirst[py] = std::min(s.rowFirst[py], p0);
        s.rowLast[py] = std::max(s.rowLast[py], xe - run.shift);
        const size_t rowStart = static_cast<size_t>(py) * s.width + p0;
        uint16_t* const pixels = s.bits + static_cast<size_t>(s.height - 1 - py) * s.stride + p0;
        int first = INT_MAX, last = INT_MIN;
        auto meanAt = [&](int j) { return meanOf(p0 + j, py); };
        PaintBlocksAvx2<kStyle, kWater>(lanes, xs, xe - xs + 1, pixels, s.before + rowStart, s.coverage + rowStart,
                                        kWater ? s.means + rowStart : nullptr, mix, meanAt, s, p0, py, first, last);
        if (first <= last) {
            minX = std::min(minX, xs + first);
            minY = std::min(minY, run.y);
            maxX = std::max(maxX, xs + last);
            maxY = std::max(maxY, run.y);
        }
    }
    changed[0] = minX;
    changed[1] = minY;
    changed[2] = maxX;
    changed[3] = maxY;
}

bool HasAvx()
{
    static const bool avx = (__builtin_cpu_init(), __builtin_cpu_supports("avx"));
    return avx;
}

bool HasAvx2()
{
    static const bool avx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return avx2;
}

CoverageProc TipCoverageFor(int style)
{
    const bool avx = HasAvx();
    static constexpr CoverageProc kAvx[3] = {&TipCoverageAvx<0>, &TipCoverageAvx<1>, &TipCoverageAvx<2>};
    static constexpr CoverageProc kSse2[3] = {&TipCoverageSse2<0>, &TipCoverageSse2<1>, &TipCoverageSse2<2>};
    return avx ? kAvx[style] : kSse2[style];
}

// The pixels of a row whose coverage is computed at once.
constexpr int kCoverageRun = 256;

} // namespace

void CPaintTool::PaintSegment(Point a, Point b, int nIntensity, bool bReport)
{
    if (!m_pBits)
        return;
    const bool texture = IsTexture();
    // When the previous segment of the stroke ended where this one starts, with the same tip
    // and at least this intensity, every pixel nearest this segment's start (t <= 0 below) has
    // already had at least the coverage this segment could give it: it is skipped.
    const int diameter = GetTipDiameter();
    const bool skipStart = m_prev.valid && m_prev.end.x == a.x && m_prev.end.y == a.y && m_prev.intensity >= nIntensity
                           && m_prev.style == m_nStyle && m_prev.diameter == diameter && m_prev.mode == m_nMode;
    m_prev = {true, b, std::clamp(nIntensity, 0, 255), m_nStyle, diameter, m_nMode};
    if (texture) {
        // Shift the segment by whole surfaces so that it starts on the surface, and keep its
        // extent within a few surfaces: the pixels it could touch are then bounded.
        // The positions lie well within the range of int (ToPosition clamps them).
        const int sx = FloorDiv(FloorInt(a.x), m_nWidth) * m_nWidth;
        const int sy = FloorDiv(FloorInt(a.y), m_nHeight) * m_nHeight;
        a.x -= sx;
        b.x -= sx;
        a.y -= sy;
        b.y -= sy;
        const double cx = std::clamp(b.x, a.x - 4.0 * m_nWidth, a.x + 4.0 * m_nWidth);
        const double cy = std::clamp(b.y, a.y - 4.0 * m_nHeight, a.y + 4.0 * m_nHeight);
        if (cx != b.x || cy != b.y)
            m_prev.valid = false;  // the segment painted does not end at the point
        b = {cx, cy};
    }
    const double r = diameter / 2.0;
    const double reach = r + 1.0;
    int y0 = FloorInt(std::min(a.y, b.y) - reach);
    int y1 = CeilInt(std::max(a.y, b.y) + reach);
    if (!texture) {
        y0 = std::max(y0, m_clip.top);
        y1 = std::min(y1, m_clip.bottom - 1);
    }
    nIntensity = std::clamp(nIntensity, 0, 255);
    const double sx = b.x - a.x, sy = b.y - a.y;
    const double len2 = sx * sx + sy * sy;
    if (len2 == 0 && skipStart)
        return;  // a dot where the stroke already is
    const double invLen2 = len2 > 0 ? 1 / len2 : 0;
    // Beyond this distance from the path no tip gives any coverage: the pen paints up to r, the
    // stylus's rim ends at r + 0.5 and the brush's falls to 0 at r. The margin keeps every pixel
    // the tip could reach despite rounding in the row bounds below.
    const double radius = (m_nStyle == 1 ? r + 0.5 : r) + 1e-3;
    // The row bounds are computed from the capsule around the segment while its coordinates are
    // small enough for them to be exact to far better than the margin; else from the band of
    // rows, as wide as the reach.
    const double extent = std::max({std::abs(a.x), std::abs(a.y), std::abs(b.x), std::abs(b.y)});
    const bool capsule = extent <= 131072.0;
    const double len = std::sqrt(len2);
    // Along a row: the X where t = 0 moves by slopeT per unit of height and t = 1 lies spanT
    // further; the band's centre moves by slopeB.
    const double slopeT = sx != 0 ? sy / sx : 0, spanT = sx != 0 ? len2 / sx : 0;
    const double slopeB = sy != 0 ? sx / sy : 0;
    const double bandHalf = sy != 0 ? radius * len / std::abs(sy) : 0;
    const double radius2 = radius * radius;
    if (capsule) {
        // Rows whose centres lie beyond the radius above or below the segment get nothing.
        y0 = std::max(y0, CeilInt(std::min(a.y, b.y) - radius - 0.5));
        y1 = std::min(y1, FloorInt(std::max(a.y, b.y) + radius - 0.5));
    }

    SegmentTip tip{a,  sx, sy, len2, invLen2, r, 1 / r, (r + 1e-9) * (r + 1e-9), reach * reach, nIntensity,
                   skipStart};
    PrepareMix();
    Changed changed;
    const RowGeometry rows{a,      b,      y0,     y1,     capsule, texture, skipStart, radius, radius2, len2,
                           slopeT, spanT,  slopeB, bandHalf, reach};
    const bool water = m_nWater > 0;
    switch (m_nStyle * 2 + water) {
    case 1:
        PaintRows<0, true>(rows, tip, changed);
        break;
    case 2:
        PaintRows<1, false>(rows, tip, changed);
        break;
    case 3:
        PaintRows<1, true>(rows, tip, changed);
        break;
    case 4:
        PaintRows<2, false>(rows, tip, changed);
        break;
    case 5:
        PaintRows<2, true>(rows, tip, changed);
        break;
    default:
        PaintRows<0, false>(rows, tip, changed);
        break;
    }
    if (changed.maxX >= changed.minX)
        Report({changed.minX, changed.minY, changed.maxX + 1, changed.maxY + 1}, bReport);
}

void CPaintTool::PrefetchRows(int y0, int y1, double xlo, double xhi) const
{
    // The rows of a segment lie a row's length apart in each of the picture, the coverage and
    // the values before the stroke, and a brush's front reaches pixels not seen before: their
    // cache lines are asked for all at once here, so that the misses overlap instead of each
    // holding up its pixel. Only the addresses are touched, inside the arrays.
    if (y0 > y1 || !(xlo <= xhi) || xhi - xlo > 4096 || y1 - y0 > 4096)
        return;
    const int w = m_nWidth, h = m_nHeight;
    const bool texture = IsTexture();
    const int lo = FloorInt(xlo), hi = CeilInt(xhi);
    int px0 = lo, px1 = hi;
    if (texture) {
        px0 = Wrap(lo, w);
        px1 = std::min(w - 1, px0 + (hi - lo));
    } else {
        // Rows off the picture are not painted: nothing to ask for.
        px0 = std::clamp(px0, 0, w - 1);
        px1 = std::clamp(px1, 0, w - 1);
        y0 = std::max(y0, 0);
        y1 = std::min(y1, h - 1);
        if (y0 > y1)
            return;
    }
    // The rows' addresses go from one to the next, wrapping at the bottom in texture mode.
    int py = texture ? Wrap(y0, h) : y0;
    const uint16_t* const bits = reinterpret_cast<const uint16_t*>(m_pBits);
    const uint16_t* pixels = bits + static_cast<size_t>(h - 1 - py) * m_nStride;
    const uint16_t* before = m_before.data() + static_cast<size_t>(py) * w;
    const uint8_t* coverage = m_coverage.data() + static_cast<size_t>(py) * w;
    // Up to 32 pixels wide (a line holds 32 pixels or 64 coverage bytes), the lines of the
    // span's two ends are all its lines.
    const bool narrow = px1 - px0 <= 32;
    for (int y = y0; y <= y1; ++y) {
        if (narrow) {
            __builtin_prefetch(pixels + px0, 1);
            __builtin_prefetch(before + px0, 1);
            __builtin_prefetch(coverage + px0, 1);
        } else {
            for (int x = px0; x < px1; x += 32) {
                __builtin_prefetch(pixels + x, 1);
                __builtin_prefetch(before + x, 1);
            }
            for (int x = px0; x < px1; x += 64)
                __builtin_prefetch(coverage + x, 1);
        }
        __builtin_prefetch(pixels + px1, 1);
        __builtin_prefetch(before + px1, 1);
        __builtin_prefetch(coverage + px1, 1);
        if (y == y1)
            break;
        if (++py == h) {
            py = 0;
            pixels = bits + static_cast<size_t>(h - 1) * m_nStride;
            before = m_before.data();
            coverage = m_coverage.data();
        } else {
            pixels -= m_nStride;
            before += w;
            coverage += w;
        }
    }
}

template <int kStyle, bool kWater>
void CPaintTool::PaintRows(const RowGeometry& g, const SegmentTip& tip, Changed& changed)
{
    const Point a = g.a, b = g.b;
    const int y0 = g.y0, y1 = g.y1;
    const bool capsule = g.capsule, texture = g.texture, skipStart = g.skipStart;
    const double radius = g.radius, radius2 = g.radius2, len2 = g.len2, slopeT = g.slopeT, spanT = g.spanT;
    const double slopeB = g.slopeB, bandHalf = g.bandHalf, reach = g.reach;
    const double sx = tip.sx, sy = tip.sy;
    // A segment that goes on from the one before had its rows asked for by it (below); any
    // other asks for them now.
    if (!skipStart)
        PrefetchRows(y0, y1, std::min(a.x, b.x) - reach, std::max(a.x, b.x) + reach);
    // The next segment most likely goes on the same way: its rows are asked for now, so that
    // they arrive while this one is painted. A short one adds only the tip at its far end to
    // what this one touches.
    if (capsule) {
        const double nx = b.x + (b.x - a.x), ny = b.y + (b.y - a.y);
        if (len2 <= reach * reach)
            PrefetchRows(FloorInt(ny - reach), CeilInt(ny + reach), nx - reach, nx + reach);
        else
            PrefetchRows(FloorInt(std::min(b.y, ny) - reach), CeilInt(std::max(b.y, ny) + reach),
                         std::min(b.x, nx) - reach, std::max(b.x, nx) + reach);
    }
    // At full intensity (with water: with the means kept), runs at least a block wide (with
    // their room) are painted in lanes where the processor has them, together after the rows'
    // bounds; any other run is painted on its own, after those found before it, so that the
    // order stays.
    const bool lanes = tip.intensity == 255 && HasAvx2() && (!kWater || m_bMeans);
    m_runs.clear();
    auto flush = [&] {
        if (m_runs.empty())
            return;
        const RowTip rowTip{tip.a.x, tip.a.y, tip.sx, tip.sy, tip.invLen2, 0, 0, tip.reach2, tip.pen2,
                            tip.r + 0.5, tip.invR, tip.skipStart};
        const LaneSurface surface{reinterpret_cast<uint16_t*>(m_pBits), m_nStride,         m_nHeight,
                                  m_nWidth,                              m_coverage.data(), m_before.data(),
                                  kWater ? m_mean.data() : nullptr,      m_rowFirst.data(), m_rowLast.data()};
        const MixLanes mix{m_nOpacity, Channel(m_color, 0), Channel(m_color, 1), Channel(m_color, 2), m_nWater, m_color565};
        int bounds[4] = {changed.minX, changed.minY, changed.maxX, changed.maxY};
        auto meanOf = [this](int x, int y) { return Mean3x3(x, y); };
        PaintRunsAvx2<kStyle, kWater>(rowTip, m_runs.data(), m_runs.size(), surface, mix, meanOf, bounds);
        changed = {bounds[0], bounds[1], bounds[2], bounds[3]};
        m_runs.clear();
    };
    auto paint = [&](const Run& run) {
        if (lanes && run.hi - run.lo + 1 >= 8) {
            m_runs.push_back(run);
            return;
        }
        flush();
        PaintRunStyle<kStyle, kWater>(tip, run.x0, run.x1, run.shift, run.y, run.py, changed);
    };
    // The run x0 - x1 of row y: clipped in picture mode; in texture mode in pieces that each lie
    // on the surface once wrapped, in order.
    auto emit = [&](int y, int x0, int x1) __attribute__((always_inline)) {
        if (!texture) {
            x0 = std::max(x0, m_clip.left);
            x1 = std::min(x1, m_clip.right - 1);
            if (x0 <= x1)
                paint({x0, x1, 0, y, y, m_clip.left, m_clip.right - 1});
            return;
        }
        const int py = Wrap(y, m_nHeight);
        for (int x = x0; x <= x1;) {
            const int px = Wrap(x, m_nWidth);
            const int end = std::min(x1, x + (m_nWidth - 1 - px));
            paint({x, end, x - px, y, py, x - px, x - px + m_nWidth - 1});
            x = end + 1;
        }
    };
    if (capsule && skipStart && len2 > 0 && sx != 0 && sy != 0) {
        // The usual case of a stroke going on at a slant: the rows' bounds below with the
        // branches that do not depend on the row taken out; the same operations in the same
        // order, so the same bounds.
        const double bx = b.x, ax = a.x, ay = a.y, by = b.y;
        const bool forward = sx > 0;
        for (int y = y0; y <= y1; ++y) {
            const double cy = y + 0.5;
            double lo = HUGE_VAL, hi = -HUGE_VAL;
            const double dyA = cy - ay, dyB = cy - by;
            if (const double q = radius2 - dyB * dyB; q >= 0) {
                const double half = std::sqrt(q);
                lo = bx - half;
                hi = bx + half;
            }
            const double u0 = ax - dyA * slopeT;
            const double u1 = u0 + spanT;
            const double c = ax + dyA * slopeB;
            const double blo = std::max(std::min(u0, u1), c - bandHalf);
            const double bhi = std::min(std::max(u0, u1), c + bandHalf);
            if (blo <= bhi) {
                lo = std::min(lo, blo);
                hi = std::max(hi, bhi);
            }
            if (forward)
                lo = std::max(lo, u0 - 1e-3);
            else
                hi = std::min(hi, u0 + 1e-3);
            if (!(lo <= hi))
                continue;
            emit(y, CeilInt(std::max(lo, -1e9) - 0.5 - 1e-3), FloorInt(std::min(hi, 1e9) - 0.5 + 1e-3));
        }
        flush();
        return;
    }
    for (int y = y0; y <= y1; ++y) {
        const double cy = y + 0.5;
        int x0, x1;
        if (capsule) {
            // The run of the row within the radius of the segment: the chords of the discs at
            // its ends and the part of the band along it; with the start skipped, only the part
            // after the start (t > 0), where the disc at the start lies within the band. The
            // bounds need only hold every pixel that can be painted: each pixel makes the exact
            // tests itself.
            double lo = HUGE_VAL, hi = -HUGE_VAL;
            const double dyA = cy - a.y, dyB = cy - b.y;
            if (const double q = radius2 - dyB * dyB; q >= 0) {
                const double half = std::sqrt(q);
                lo = b.x - half;
                hi = b.x + half;
            }
            if (!skipStart) {
                if (const double q = radius2 - dyA * dyA; q >= 0) {
                    const double half = std::sqrt(q);
                    lo = std::min(lo, a.x - half);
                    hi = std::max(hi, a.x + half);
                }
            }
            if (len2 > 0) {
                double blo = -HUGE_VAL, bhi = HUGE_VAL;
                const double u0 = a.x - dyA * slopeT;  // where t = 0, when sx != 0
                bool band = true;
                if (sx != 0) {
                    const double u1 = u0 + spanT;
                    blo = std::min(u0, u1);
                    bhi = std::max(u0, u1);
                } else {
                    band = dyA * sy >= -1e-3 && dyA * sy <= len2 + 1e-3;
                }
                if (sy != 0) {
                    const double c = a.x + dyA * slopeB;
                    blo = std::max(blo, c - bandHalf);
                    bhi = std::min(bhi, c + bandHalf);
                } else {
                    band = band && std::abs(dyA) <= radius;
                }
                if (band && blo <= bhi) {
                    lo = std::min(lo, blo);
                    hi = std::max(hi, bhi);
                }
                if (skipStart) {
                    if (sx > 0)
                        lo = std::max(lo, u0 - 1e-3);
                    else if (sx < 0)
                        hi = std::min(hi, u0 + 1e-3);
                    else if (dyA * sy < -1e-3)
                        continue;
                }
            }
            if (!(lo <= hi))
                continue;
            x0 = CeilInt(std::max(lo, -1e9) - 0.5 - 1e-3);
            x1 = FloorInt(std::min(hi, 1e9) - 0.5 + 1e-3);
        } else {
            double t0 = 0, t1 = 1;
            if (a.y == b.y) {
                if (std::abs(a.y - cy) > reach)
                    continue;
            } else {
                double u0 = (cy - reach - a.y) / (b.y - a.y), u1 = (cy + reach - a.y) / (b.y - a.y);
                if (u0 > u1)
                    std::swap(u0, u1);
                t0 = std::max(0.0, u0);
                t1 = std::min(1.0, u1);
                if (t0 > t1)
                    continue;
            }
            const double xa = a.x + t0 * (b.x - a.x), xb = a.x + t1 * (b.x - a.x);
            x0 = static_cast<int>(std::ceil(std::min(xa, xb) - reach - 0.5));
            x1 = static_cast<int>(std::floor(std::max(xa, xb) + reach - 0.5));
        }
        emit(y, x0, x1);
    }
    flush();
}

template <int kStyle, bool kWater>
void CPaintTool::PaintRunStyle(const SegmentTip& tip, int x0, int x1, int shift, int y, int py, Changed& changed)
{
    const size_t rowStart = static_cast<size_t>(py) * m_nWidth;
    uint8_t* const coverageRow = &m_coverage[rowStart];
    uint16_t* const beforeRow = &m_before[rowStart];
    uint16_t* const pixelRow = reinterpret_cast<uint16_t*>(m_pBits) + static_cast<size_t>(m_nHeight - 1 - py) * m_nStride;
    const double cy = y + 0.5;
    const double dyA = cy - tip.a.y;
    const RowTip row{tip.a.x, tip.a.y, tip.sx, tip.sy, tip.invLen2, cy, dyA * tip.sy, tip.reach2, tip.pen2,
                     tip.r + 0.5, tip.invR, tip.skipStart};
    // The tip's values as locals: the coverage bytes written below could otherwise alias them.
    const int intensity = tip.intensity;
    const bool means = m_bMeans;
    const CoverageProc coverageOf = TipCoverageFor(kStyle);
    int first = INT_MAX, last = INT_MIN;
    // The mix table, complete for the segment (PrepareMix came first).
    const uint16_t* const mixTable = m_mix.data();

    // In two passes: the coverage of a run of the row's pixels in vector lanes, then each pixel
    // whose coverage rises is recomputed from its value before the stroke.
    m_rowFirst[static_cast<size_t>(py)] = std::min(m_rowFirst[static_cast<size_t>(py)], x0 - shift);
    m_rowLast[static_cast<size_t>(py)] = std::max(m_rowLast[static_cast<size_t>(py)], x1 - shift);
    const int start = x0;
    alignas(32) int32_t coverage[kCoverageRun];
    for (int xs = start; xs <= x1; xs += kCoverageRun) {
        const int n = std::min(kCoverageRun, x1 - xs + 1);
        coverageOf(row, xs, n, coverage);
        for (int i = 0; i < n; ++i) {
            int c = coverage[i];
            if (intensity != 255)
                c = (c * intensity + 127) / 255;
            const int x = xs + i, px = x - shift;
            const uint8_t old = coverageRow[px];
            if (c <= old)
                continue;
            uint16_t& pixel = pixelRow[px];
            if (old == 0) {
                beforeRow[px] = pixel;
                if (means)
                    m_mean[rowStart + px] = Mean3x3(px, py);
            }
            coverageRow[px] = static_cast<uint8_t>(c);
            uint16_t value;
            if constexpr (kWater) {
                value = RecomputeWatery(beforeRow[px], rowStart + px, px, py, static_cast<uint8_t>(c));
            } else {
                value = MixedValue(mixTable + static_cast<size_t>(c) * 128, beforeRow[px]);
            }
            // Only a pixel whose value changes counts as changed: a stroke that changes nothing
            // reports nothing.
            if (pixel != value) {
                pixel = value;
                first = std::min(first, x);
                last = x;
            }
        }
    }
    if (first <= last) {
        changed.minX = std::min(changed.minX, first);
        changed.maxX = std::max(changed.maxX, last);
        changed.minY = std::min(changed.minY, y);
        changed.maxY = std::max(changed.maxY, y);
    }
}

void CPaintTool::PaintingLoop(int qx, int qy, const CDibRect& clip)
{
    if (!m_pBits)
        return;
    BeginStroke(IsTexture() ? CDibRect{0, 0, m_nWidth, m_nHeight} : clip);
    m_last = ToPosition(qx, qy);
    m_bHaveSegment = true;
    PaintSegment(m_last, m_last, 255, true);
}

void CPaintTool::PaintingMove(int qx, int qy)
{
    if (!m_pBits || !m_bStroke)
        return;
    const Point p = ToPosition(qx, qy);
    PaintSegment(m_last, p, 255, true);
    m_last = p;
    if (m_pMessage != nullptr)
        m_pMessage(m_pContext, 0, 0);
}

void CPaintTool::PaintingEnd()
{
    DropStroke();
}

void CPaintTool::MoveTo(int qx, int qy, int)
{
    if (!m_pBits)
        return;
    BeginStroke({0, 0, m_nWidth, m_nHeight});
    m_last = ToPosition(qx, qy);
    m_bHaveSegment = true;
}

void CPaintTool::LineTo(int qx, int qy, int nIntensity)
{
    if (!m_pBits)
        return;
    const Point p = ToPosition(qx, qy);
    if (!m_bStroke) {
        BeginStroke({0, 0, m_nWidth, m_nHeight});
        m_last = p;
    }
    PaintSegment(m_last, p, nIntensity, false);
    m_last = p;
}

uint32_t CPaintTool::PickColor(int x, int y) const
{
    if (!m_pBits || x < 0 || y < 0 || x >= m_nWidth || y >= m_nHeight)
        return 0;
    return RepresentativeTable()[Pixel(x, y)];
}

void CPaintTool::FloodFill(int qx, int qy)
{
    if (!m_pBits)
        return;
    DropStroke();
    qx = std::clamp(qx, -kQuarterLimit, kQuarterLimit);
    qy = std::clamp(qy, -kQuarterLimit, kQuarterLimit);
    int sx = FloorDiv(static_cast<int64_t>(qx) + 2, 4), sy = FloorDiv(static_cast<int64_t>(qy) + 2, 4);
    const bool texture = IsTexture();
    if (texture) {
        sx = Wrap(sx, m_nWidth);
        sy = Wrap(sy, m_nHeight);
    } else if (sx < 0 || sy < 0 || sx >= m_nWidth || sy >= m_nHeight) {
        return;
    }
    const uint32_t* rep = RepresentativeTable();
    const int w = m_nWidth, h = m_nHeight;
    auto rowOf = [&](int y) { return reinterpret_cast<uint16_t*>(m_pBits) + static_cast<size_t>(h - 1 - y) * m_nStride; };
    const uint16_t seed = rowOf(sy)[sx];
    const uint32_t seedColor = rep[seed];
    // Which values lie within the tolerance of the seed's, for every 5-6-5 value at once.
    std::vector<uint8_t> within;
    if (m_nTolerance > 0) {
        // A value is within when each of its channels is: the channels are tested once each.
        uint8_t red[32], green[64], blue[32];
        for (int v = 0; v < 64; ++v) {
            if (v < 32) {
                red[v] = std::abs((v << 3) - Channel(seedColor, 0)) <= m_nTolerance;
                blue[v] = std::abs((v << 3) - Channel(seedColor, 2)) <= m_nTolerance;
            }
            green[v] = std::abs((v << 2) - Channel(seedColor, 1)) <= m_nTolerance;
        }
        within.resize(65536);
        for (uint32_t v = 0; v < 65536; ++v)
            within[v] = red[v >> 11] & green[(v >> 5) & 0x3F] & blue[v & 0x1F];
    }
    const uint8_t* const withinTable = within.empty() ? nullptr : within.data();
    auto matches = [seed, withinTable](uint16_t v) { return withinTable == nullptr ? v == seed : withinTable[v] != 0; };
    // The result for a value from before the fill: the colour itself when opaque, else the
    // blend, remembered for the last few values met.
    const int opacity = m_nOpacity;
    const uint16_t opaque = m_color565;
    const uint32_t color = m_color;
    uint32_t memoKey[256];
    uint16_t memoValue[256];
    std::fill(std::begin(memoKey), std::end(memoKey), 0xFFFFFFFFu);
    auto blend = [&](uint16_t v) -> uint16_t {
        const unsigned slot = (v ^ (v >> 8)) & 0xFFu;
        if (memoKey[slot] == v)
            return memoValue[slot];
        const uint32_t before = rep[v];
        uint32_t mixed = 0;
        for (int c = 0; c < 3; ++c)
            mixed |= static_cast<uint32_t>(std::clamp(Mix(Channel(before, c), Channel(color, c), opacity, 255), 0, 255))
                     << (8 * c);
        memoKey[slot] = v;
        memoValue[slot] = Rgb565FromColor(mixed);
        return memoValue[slot];
    };

    // When no filled pixel can match afterwards, the pixels' values alone tell which are still to
    // be filled, and every filled pixel changes to one value: with tolerance 0 all of them had
    // the seed's value, and with an opaque colour outside the tolerance they all take the colour.
    if (withinTable == nullptr || (opacity == 255 && !withinTable[opaque])) {
        const uint16_t paint = opacity == 255 ? opaque : blend(seed);
        if (paint == seed)
            return;  // nothing would change
        CDibRect box;
        if (withinTable == nullptr) {
            auto open = [seed](uint16_t v) { return v == seed; };
            box = texture ? FillRegion<true>(sx, sy, paint, open) : FillRegion<false>(sx, sy, paint, open);
        } else {
            auto open = [withinTable](uint16_t v) { return withinTable[v] != 0; };
            box = texture ? FillRegion<true>(sx, sy, paint, open) : FillRegion<false>(sx, sy, paint, open);
        }
        m_rectUpdated = Union(m_rectUpdated, box);
        if (m_pRedraw != nullptr)
            m_pRedraw(m_pContext, box);
        return;
    }

    // Otherwise a scanline fill with marks: a span is grown left and right from a seed, painted,
    // and each run of matching pixels above and below it becomes a seed. A pixel is marked when it is painted,
    // and only unmarked pixels are tested, so every test sees the value from before the fill.
    // In texture mode a span may run across the right edge into the left: it is handled as its
    // two parts.
    std::vector<uint8_t> visited(static_cast<size_t>(w) * h, 0);
    struct Seed {
        int x, y;
    };
    std::vector<Seed> stack;
    stack.push_back({sx, sy});
    int minX = w, minY = h, maxX = -1, maxY = -1;
    while (!stack.empty()) {
        const Seed at = stack.back();
        stack.pop_back();
        uint8_t* const marks = &visited[static_cast<size_t>(at.y) * w];
        if (marks[at.x])
            continue;
        uint16_t* const row = rowOf(at.y);
        int left = at.x, length = 1;
        if (texture) {
            for (int x = left == 0 ? w - 1 : left - 1; length < w && !marks[x] && matches(row[x]);
                 x = x == 0 ? w - 1 : x - 1) {
                left = x;
                ++length;
            }
            for (int x = at.x + 1 == w ? 0 : at.x + 1; length < w && !marks[x] && matches(row[x]);
                 x = x + 1 == w ? 0 : x + 1)
                ++length;
        } else {
            while (left > 0 && !marks[left - 1] && matches(row[left - 1])) {
                --left;
                ++length;
            }
            while (left + length < w && !marks[left + length] && matches(row[left + length]))
                ++length;
        }
        const int parts[2][2] = {{left, std::min(w, left + length)}, {0, left + length > w ? left + length - w : 0}};
        bool rowChanged = false;
        for (const auto& part : parts) {
            const int x0 = part[0], x1 = part[1];
            if (x0 >= x1)
                continue;
            std::memset(marks + x0, 1, static_cast<size_t>(x1 - x0));
            int first = -1, last = -1;
            if (opacity == 255) {
                for (int x = x0; x < x1; ++x)
                    if (row[x] != opaque) {
                        row[x] = opaque;
                        last = x;
                        if (first < 0)
                            first = x;
                    }
            } else {
                for (int x = x0; x < x1; ++x) {
                    const uint16_t value = blend(row[x]);
                    if (value != row[x]) {
                        row[x] = value;
                        last = x;
                        if (first < 0)
                            first = x;
                    }
                }
            }
            if (first >= 0) {
                minX = std::min(minX, first);
                maxX = std::max(maxX, last);
                rowChanged = true;
            }
        }
        if (rowChanged) {
            minY = std::min(minY, at.y);
            maxY = std::max(maxY, at.y);
        }
        for (int dy = -1; dy <= 1; dy += 2) {
            int ny = at.y + dy;
            if (ny < 0 || ny >= h) {
                if (!texture)
                    continue;
                ny = ny < 0 ? h - 1 : 0;
            }
            const uint8_t* const nmarks = &visited[static_cast<size_t>(ny) * w];
            const uint16_t* const nrow = rowOf(ny);
            for (const auto& part : parts) {
                bool run = false;
                for (int x = part[0]; x < part[1]; ++x) {
                    const bool open = !nmarks[x] && matches(nrow[x]);
                    if (open && !run)
                        stack.push_back({x, ny});
                    run = open;
                }
            }
        }
    }
    if (maxX >= 0) {
        const CDibRect changed{minX, minY, maxX + 1, maxY + 1};
        m_rectUpdated = Union(m_rectUpdated, changed);
        if (m_pRedraw != nullptr)
            m_pRedraw(m_pContext, changed);
    }
}

// Kept out of line: on its own the loop keeps its state in registers.
template <bool kTexture, class Open>
__attribute__((noinline)) CDibRect CPaintTool::FillRegion(int sx, int sy, uint16_t paint, Open open)
{
    // A scanline fill in which a pixel still to be filled is one that is open: a span is grown
    // left and right from a seed and painted, and each open run next to it in the rows above and
    // below becomes a seed. A seed remembers the span it came from, in the row it came from, so
    // that the part of that row the span covered, filled already, is not looked at again. In
    // texture mode a span may run across the right edge into the left, up to the whole row, and
    // the rows wrap; the seeds of a span across the edge look at all of their rows.
    const int w = m_nWidth, h = m_nHeight;
    const size_t stride = m_nStride;
    uint16_t* const bits = reinterpret_cast<uint16_t*>(m_pBits);
    auto rowOf = [bits, stride, h](int y) { return bits + static_cast<size_t>(h - 1 - y) * stride; };
    struct Seed {
        int x, y;
        int dir;       // the row it came from is y - dir; 0 when none is known
        int from, to;  // the span there, [from, to)
    };
    std::vector<Seed> stack;
    int minX = w, minY = h, maxX = -1, maxY = -1;
    // The seed taken next: the last open run found next to the span just painted goes on
    // without a trip through the stack; its first pixel is known to be open.
    Seed at{sx, sy, 0, 0, 0};
    bool next = true;
    bool haveRun = false;
    Seed run{};
    // Finds the open runs of pixels x0 to x1 - 1 of row ny: each becomes a seed, the last one
    // found held back as the next seed.
    auto scanRow = [&](const uint16_t* row, int ny, int x0, int x1, int dir, int from, int to) {
        for (int x = x0; x < x1;) {
            while (x < x1 && !open(row[x]))
                ++x;
            if (x >= x1)
                break;
            if (haveRun)
                stack.push_back(run);
            run = {x, ny, dir, from, to};
            haveRun = true;
            while (x < x1 && open(row[x]))
                ++x;
        }
    };
    if constexpr (!kTexture) {
        // The picture's own loop, the common case: no wrapping, rows reached by a step.
        const auto step = static_cast<ptrdiff_t>(stride);
        for (;;) {
            if (!next) {
                if (stack.empty())
                    break;
                at = stack.back();
                stack.pop_back();
                if (!open(rowOf(at.y)[at.x]))
                    continue;
            }
            uint16_t* const row = rowOf(at.y);
            int left = at.x, right = at.x + 1;
            while (left > 0 && open(row[left - 1]))
                --left;
            while (right < w && open(row[right]))
                ++right;
            if (right - left == 1 && at.dir != 0 && at.from == left && at.to == right) {
                // A corridor one pixel wide, under the one pixel the seed came from: walked row
                // by row while it stays one pixel wide, the row it came from being filled there.
                const int d = at.dir;
                uint16_t* r = row;
                int y = at.y;
                next = false;
                for (;;) {
                    r[left] = paint;
                    const int ny = y + d;
                    if (ny < 0 || ny >= h)
                        break;
                    uint16_t* const nr = r - d * step;
                    if (!open(nr[left]))
                        break;
                    if ((left > 0 && open(nr[left - 1])) || (left + 1 < w && open(nr[left + 1]))) {
                        // Wider there: the loop below takes the row on.
                        run = {left, ny, d, left, right};
                        next = true;
                        break;
                    }
                    y = ny;
                    r = nr;
                }
                minX = std::min(minX, left);
                maxX = std::max(maxX, left);
                minY = std::min({minY, at.y, y});
                maxY = std::max({maxY, at.y, y});
                if (next)
                    at = run;
                continue;
            }
            for (int x = left; x < right; ++x)
                row[x] = paint;
            minX = std::min(minX, left);
            maxX = std::max(maxX, right - 1);
            minY = std::min(minY, at.y);
            maxY = std::max(maxY, at.y);
            haveRun = false;
            // Back towards the row the seed came from first, only beyond the span there; then
            // on. Row y + 1 lies a row's length lower in memory.
            const int back = at.dir != 0 ? -at.dir : -1;
            if (const int by = at.y + back; by >= 0 && by < h) {
                const uint16_t* const backRow = row - back * step;
                if (at.dir != 0) {
                    scanRow(backRow, by, left, std::min(right, at.from), back, left, right);
                    scanRow(backRow, by, std::max(left, at.to), right, back, left, right);
                } else {
                    scanRow(backRow, by, left, right, back, left, right);
                }
            }
            if (const int fy = at.y - back; fy >= 0 && fy < h)
                scanRow(row + back * step, fy, left, right, -back, left, right);
            next = haveRun;
            if (next)
                at = run;
        }
        return {minX, minY, maxX + 1, maxY + 1};
    }
    for (;;) {
        if (!next) {
            if (stack.empty())
                break;
            at = stack.back();
            stack.pop_back();
            if (!open(rowOf(at.y)[at.x]))
                continue;
        }
        uint16_t* const row = rowOf(at.y);
        int left = at.x, right = at.x + 1;
        while (left > 0 && open(row[left - 1]))
            --left;
        while (right < w && open(row[right]))
            ++right;
        if constexpr (kTexture) {
            // At an edge the span goes on at the other, up to the whole row: it is then kept as
            // its leftmost pixel and its end past the right edge.
            if (left == 0 && right < w) {
                int x = w;
                while (x - 1 > right && open(row[x - 1]))
                    --x;
                if (x < w) {
                    left = x;
                    right += w;
                }
            } else if (right == w && left > 0) {
                int x = 0;
                while (x < left - 1 && open(row[x]))
                    ++x;
                right += x;
            }
        }
        if (right - left == 1 && at.dir != 0 && at.from == left && at.to == right) {
            // A corridor one pixel wide, under the one pixel the seed came from, as in a picture;
            // the rows and the pixels beside wrap.
            const int d = at.dir;
            const int besideLeft = left == 0 ? w - 1 : left - 1, besideRight = left + 1 == w ? 0 : left + 1;
            uint16_t* r = row;
            int y = at.y;
            next = false;
            for (;;) {
                r[left] = paint;
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
                const int ny = y + d < 0 ? h - 1 : y + d >= h ? 0 : y + d;
                uint16_t* const nr = rowOf(ny);
                if (!open(nr[left]))
                    break;
                if (open(nr[besideLeft]) || open(nr[besideRight])) {
                    run = {left, ny, d, left, right};
                    next = true;
                    break;
                }
                y = ny;
                r = nr;
            }
            minX = std::min(minX, left);
            maxX = std::max(maxX, left);
            if (next)
                at = run;
            continue;
        }
        const bool across = right > w;
        if (!across) {
            for (int x = left; x < right; ++x)
                row[x] = paint;
            minX = std::min(minX, left);
            maxX = std::max(maxX, right - 1);
        } else {
            std::fill(row + left, row + w, paint);
            std::fill(row, row + (right - w), paint);
            minX = 0;
            maxX = w - 1;
        }
        minY = std::min(minY, at.y);
        maxY = std::max(maxY, at.y);
        haveRun = false;
        // Back towards the row the seed came from first, only beyond the span there; then on.
        // The seeds of a span across the edge look at all of their rows.
        const int back = at.dir != 0 ? -at.dir : -1;
        for (int side = 0; side < 2; ++side) {
            const int dir = side == 0 ? back : -back;
            int ny = at.y + dir;
            if (ny < 0 || ny >= h) {
                if constexpr (!kTexture)
                    continue;
                ny = ny < 0 ? h - 1 : 0;
            }
            const uint16_t* const nrow = rowOf(ny);
            if (across) {
                scanRow(nrow, ny, left, w, 0, 0, 0);
                scanRow(nrow, ny, 0, right - w, 0, 0, 0);
            } else if (side == 0 && at.dir != 0) {
                scanRow(nrow, ny, left, std::min(right, at.from), dir, left, right);
                scanRow(nrow, ny, std::max(left, at.to), right, dir, left, right);
            } else {
                scanRow(nrow, ny, left, right, dir, left, right);
            }
        }
        next = haveRun;
        if (next)
            at = run;
    }
    return {minX, minY, maxX + 1, maxY + 1};
}

void CPaintTool::FillMixMask(uint8_t* pMask, const uint8_t* pBits, const BITMAPINFOHEADER* pHeader, int nMode) const
{
    if (pMask == nullptr || pBits == nullptr || !Valid565(pHeader))
        return;
    const int w = pHeader->biWidth, h = pHeader->biHeight;
    const size_t stride = DibRowLength(16, static_cast<uint64_t>(w)) / 2;
    const uint32_t* rep = RepresentativeTable();
    const auto opacity = static_cast<uint8_t>(m_nOpacity);
    for (int y = 0; y < h; ++y) {
        const auto* row = reinterpret_cast<const uint16_t*>(pBits) + static_cast<size_t>(h - 1 - y) * stride;
        uint8_t* out = pMask + static_cast<size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            bool clear = false;
            if (nMode == 0)
                clear = m_nTolerance == 0 ? row[x] == m_color565
                                          : MaxChannelDifference(rep[row[x]], m_color) <= m_nTolerance;
            out[x] = clear ? 0 : opacity;
        }
    }
}

void CPaintTool::MixDIBWithMask(const CDibRect& rect, const uint8_t* pMask, const uint8_t* pBits,
                                const BITMAPINFOHEADER* pHeader)
{
    if (!m_pBits || pMask == nullptr || pBits == nullptr || !Valid565(pHeader))
        return;
    const int sw = pHeader->biWidth, sh = pHeader->biHeight;
    const size_t stride = DibRowLength(16, static_cast<uint64_t>(sw)) / 2;
    const int w = std::clamp(rect.Width(), 0, sw), h = std::clamp(rect.Height(), 0, sh);
    const int64_t left = rect.left, top = rect.top;
    const int x0 = static_cast<int>(std::max<int64_t>(0, -left)), x1 = static_cast<int>(std::min<int64_t>(w, m_nWidth - left));
    const int y0 = static_cast<int>(std::max<int64_t>(0, -top)), y1 = static_cast<int>(std::min<int64_t>(h, m_nHeight - top));
    if (x0 >= x1)
        return;
    for (int j = y0; j < y1; ++j) {
        const auto* const src = reinterpret_cast<const uint16_t*>(pBits) + static_cast<size_t>(sh - 1 - j) * stride + x0;
        const uint8_t* const mask = pMask + static_cast<size_t>(j) * sw + x0;
        uint16_t* const dst = &Pixel(static_cast<int>(left + x0), static_cast<int>(top + j));
        MixRow565(dst, src, mask, x1 - x0);
    }
}

void CPaintTool::FreeStaticData()
{
    g_pRepresentative.reset();
}
