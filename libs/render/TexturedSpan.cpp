/*
 * Draws one row run of a textured face, with a scalar loop and an AVX2 loop to choose between. A
 * caller fills a CTexturedSpan, with PowerOfTwoMask giving the wrap masks and MakeShadeTable or
 * ExactShadeMultiplier the shading, and asks ChooseTexturedRun for the loop that fits the face.
 * The run then takes each pixel through pattern mask, depth test, perspective divide, texel wrap,
 * key test, shade and flip, in that order. The loops keep no state between calls; what they change
 * is the colour and depth rows passed in.
 */
#include "libs/render/TexturedSpan.h"

#include <cmath>
#include <cstddef>
#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Only functions marked with the avx2 target use those instructions, so the rest still runs on
// processors without them; WideAvailable decides at run time.
#define VIREON_TEXTURED_AVX2 1
#endif

// Values are stored already shifted, so ShadeTexel needs just three lookups and two ORs. With
// shade 0.5, channel 255 gives 127.5, rounded to 128: entry 255 holds 0x800000, entry 511 holds
// 0x8000 and entry 767 holds 0x80.
void MakeShadeTable(double shade, ShadeTable& table)
{
    for (int c = 0; c < 256; ++c) {
        const uint32_t v = ShadeByte(c * shade);
        table[c] = v << 16;
        table[256 + c] = v << 8;
        table[512 + c] = v;
    }
}

// Takes the shade as a 24-bit fraction and proves it by trying every channel value, with the two
// neighbouring integers as fallbacks. For shade 0.5 the candidate is 8388608, and channel 255
// gives (2139095040 + 8388608) >> 24 = 128, as ShadeByte(127.5) does.
uint32_t ExactShadeMultiplier(double shade)
{
    // The negated test also turns away NaN. Shades of 1 or more get 0 too and so go through the
    // table, where ShadeByte clamps at 255.
    if (!(shade > 0.0 && shade < 1.0))
        return 0;
    const double nearest = std::floor(shade * 16777216.0 + 0.5);
    for (double m : {nearest, nearest - 1, nearest + 1}) {
        // Staying below 2^24 keeps 255 * m + 2^23 under 2^32, so the unsigned arithmetic here and
        // in ShadeEight cannot wrap.
        if (!(m > 0.0 && m < 16777216.0))
            continue;
        const uint32_t multiplier = static_cast<uint32_t>(m);
        bool exact = true;
        // Channel 0 needs no test: 2^23 >> 24 is 0 for every multiplier.
        for (uint32_t c = 1; c < 256 && exact; ++c)
            exact = ((c * multiplier + (1u << 23)) >> 24) == ShadeByte(c * shade);
        if (exact)
            return multiplier;
    }
    return 0;
}

// A power of two shares no bit with the number below it: 8 & 7 is 0, giving mask 7, while 6 & 5 is
// 4, giving -1. Size 1 gives mask 0, and size 0 gives -1.
int PowerOfTwoMask(int size)
{
    return (size & (size - 1)) == 0 ? size - 1 : -1;
}

namespace {

// The texel index of a coordinate in texels, wrapped into 0 .. size - 1 in both directions;
// mask is size - 1 for sizes that are powers of two, else -1. Coordinates too large to be
// meaningful take texel 0.
[[gnu::always_inline]] inline int WrapTexel(double t, int size, int mask)
{
    // Written as a negated range so that NaN and infinities take texel 0 as well, and the cast
    // below stays within 64 bits.
    if (!(t > -1e15 && t < 1e15))
        return 0;
    int64_t i = static_cast<int64_t>(t);
    // The cast cuts towards zero, so negative fractions need one less: -0.25 becomes 0, then -1.
    // That wraps to 7 for size 8 (-1 & 7) and to 5 for size 6 (-1 + 6).
    i -= t < static_cast<double>(i); // floor
    if (mask >= 0)
        return static_cast<int>(i & mask);
    const int64_t m = i % size;
    return static_cast<int>(m < 0 ? m + size : m);
}

// The template flags are constants, so each instantiation drops the tests it does not need from
// its pixel loop.
template <bool kMasked, bool kKeyed, bool kShaded>
void TexturedRun(const CTexturedSpan& s, int y, int x0, int x1, uint32_t* color, float* depth)
{
    const uint32_t maskRow = kMasked ? s.mask[y & 7] : 0xFFu;
    double q = s.q0 + s.dqdv * y + s.dqdu * x0;
    double uq = s.u0 + s.dudy * y + s.dudx * x0;
    double vq = s.v0 + s.dvdy * y + s.dvdx * x0;
    for (int x = x0; x < x1; ++x, q += s.dqdu, uq += s.dudx, vq += s.dvdx) {
        // The pattern is tied to screen columns and rows, not to the run's start, so adjoining
        // runs line up. The highest bit is the leftmost pixel: x = 10 tests 0x80 >> 2 = 0x20.
        if (kMasked && !(maskRow & (0x80u >> (x & 7))))
            continue;
        const float qf = static_cast<float>(q);
        // A larger q is nearer. An equal depth keeps the pixel drawn first, and a NaN depth draws
        // nothing. As stored depths start at 0, a pixel that passes has q above 0, which the
        // reciprocal below relies on.
        if (!(qf > depth[x]))
            continue;
        const double rq = 1.0 / q;
        const int tx = WrapTexel(uq * rq, s.width, s.widthMask);
        const int ty = WrapTexel(vq * rq, s.height, s.heightMask);
        const uint32_t texel = s.texels[size_t(ty) * size_t(s.width) + size_t(tx)];
        // Compared before shading, on the whole 32-bit value, and before the depth is written, so
        // a keyed texel leaves what lies behind it visible and open to later faces.
        if (kKeyed && texel == s.key)
            continue;
        uint32_t rgb = texel;
        if (kShaded)
            rgb = ShadeTexel(s.lut, texel);
        depth[x] = qf;
        color[x] = 0xFF000000u | (rgb ^ s.flip);
    }
}

template <bool kMasked>
TexturedRunFunction ChooseScalarRun(bool keyed, bool shaded)
{
    if (keyed)
        return shaded ? TexturedRun<kMasked, true, true> : TexturedRun<kMasked, true, false>;
    return shaded ? TexturedRun<kMasked, false, true> : TexturedRun<kMasked, false, false>;
}

#ifdef VIREON_TEXTURED_AVX2

// Coordinates below this magnitude wrap in the vector loop; larger ones (never met in a sane
// mapping) take the scalar rule lane by lane.
constexpr double kWideLimit = 1073741824.0; // 2^30

// Four texel coordinates wrapped into 0 .. size - 1: the floor's low bits for a power of two,
// else the floor less the nearest lower multiple of the size. That multiple's quotient may be
// off by one either way from the product with the inverse; the two corrections mend that, so
// the result is exact.
__attribute__((target("avx2"))) inline __m128i WrapFour(__m256d t, __m256d size, __m256d inverse, int isize, int mask)
{
    const __m256d limit = _mm256_set1_pd(kWideLimit);
    const __m256d magnitude = _mm256_andnot_pd(_mm256_set1_pd(-0.0), t);
    // The comparison is false for NaN, so one NaN or huge lane sends all four to the scalar rule.
    // Below 2^30 the floors fit the 32-bit conversions that follow.
    if (_mm256_movemask_pd(_mm256_cmp_pd(magnitude, limit, _CMP_LT_OQ)) != 0xF) {
        alignas(32) double lanes[4];
        _mm256_store_pd(lanes, t);
        return _mm_setr_epi32(WrapTexel(lanes[0], isize, mask), WrapTexel(lanes[1], isize, mask),
                              WrapTexel(lanes[2], isize, mask), WrapTexel(lanes[3], isize, mask));
    }
    const __m256d f = _mm256_floor_pd(t);
    if (mask >= 0) // a power of two: the low bits of the floor
        return _mm_and_si128(_mm256_cvttpd_epi32(f), _mm_set1_epi32(mask));
    // For f = -1 and size 6, k is -1 and r is 5. Should the product for f = 12 fall just short of
    // 2, k is 1 and r is 6, which the second correction takes to 0.
    const __m256d k = _mm256_floor_pd(_mm256_mul_pd(f, inverse));
    __m256d r = _mm256_sub_pd(f, _mm256_mul_pd(k, size));
    const __m256d zero = _mm256_setzero_pd();
    r = _mm256_add_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, zero, _CMP_LT_OQ), size));
    r = _mm256_sub_pd(r, _mm256_and_pd(_mm256_cmp_pd(r, size, _CMP_GE_OQ), size));
    return _mm256_cvttpd_epi32(r);
}

// The texels at eight indexes, 0 where a lane is not active. Eight scalar loads put together
// cost less than the gather instruction on processors where its micro-operations are many.
__attribute__((target("avx2"))) inline __m256i GatherEight(const uint32_t* texels, __m256i index, __m256i active)
{
    // An inactive lane's index becomes 0, so its load reads the first texel, and the final AND
    // clears the result.
    alignas(32) uint32_t at[8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(at), _mm256_and_si256(index, active));
    const __m128i low = _mm_insert_epi32(
        _mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(static_cast<int>(texels[at[0]])),
                                          static_cast<int>(texels[at[1]]), 1),
                         static_cast<int>(texels[at[2]]), 2),
        static_cast<int>(texels[at[3]]), 3);
    const __m128i high = _mm_insert_epi32(
        _mm_insert_epi32(_mm_insert_epi32(_mm_cvtsi32_si128(static_cast<int>(texels[at[4]])),
                                          static_cast<int>(texels[at[5]]), 1),
                         static_cast<int>(texels[at[6]]), 2),
        static_cast<int>(texels[at[7]]), 3);
    return _mm256_and_si256(_mm256_set_m128i(high, low), active);
}

// Each channel of eight texels times the shade multiplier, rounded: exactly ShadeTexel's table.
__attribute__((target("avx2"))) inline __m256i ShadeEight(__m256i texels, __m256i multiplier)
{
    const __m256i byte = _mm256_set1_epi32(0xFF);
    const __m256i half = _mm256_set1_epi32(1 << 23);
    const __m256i r = _mm256_and_si256(_mm256_srli_epi32(texels, 16), byte);
    const __m256i g = _mm256_and_si256(_mm256_srli_epi32(texels, 8), byte);
    const __m256i b = _mm256_and_si256(texels, byte);
    // The shift must be the logical one, since a product can pass 2^31. The multiplier lies below
    // 2^24, so no channel exceeds 255 or spills into its neighbour.
    const __m256i rs = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(r, multiplier), half), 24);
    const __m256i gs = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(g, multiplier), half), 24);
    const __m256i bs = _mm256_srli_epi32(_mm256_add_epi32(_mm256_mullo_epi32(b, multiplier), half), 24);
    return _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(rs, 16), _mm256_slli_epi32(gs, 8)), bs);
}

// The vector loop: eight pixels at a time, each lane doing exactly what the scalar loop does for
// its pixel (depth and texture coordinates in double, one reciprocal a pixel, the same wrap and
// shade), with the tail's missing lanes masked off.
template <bool kMasked, bool kKeyed, bool kShaded>
__attribute__((target("avx2"))) void TexturedRunAvx2(const CTexturedSpan& s, int y, int x0, int x1, uint32_t* color,
                                                     float* depth)
{
    const double q = s.q0 + s.dqdv * y + s.dqdu * x0;
    const double uq = s.u0 + s.dudy * y + s.dudx * x0;
    const double vq = s.v0 + s.dvdy * y + s.dvdx * x0;
    const __m256d qStart = _mm256_set1_pd(q), uStart = _mm256_set1_pd(uq), vStart = _mm256_set1_pd(vq);
    const __m256d dq = _mm256_set1_pd(s.dqdu), du = _mm256_set1_pd(s.dudx), dv = _mm256_set1_pd(s.dvdx);
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d width = _mm256_set1_pd(s.width), height = _mm256_set1_pd(s.height);
    const __m256d widthInverse = _mm256_set1_pd(1.0 / s.width), heightInverse = _mm256_set1_pd(1.0 / s.height);
    const __m256i rowLength = _mm256_set1_epi32(s.width);
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i maskRow = _mm256_set1_epi32(kMasked ? s.mask[y & 7] : 0xFF);
    const __m256i key = _mm256_set1_epi32(static_cast<int>(s.key));
    const __m256i multiplier = _mm256_set1_epi32(static_cast<int>(s.shadeMultiplier));
    const __m256i flip = _mm256_set1_epi32(static_cast<int>(s.flip));
    const __m256i opaque = _mm256_set1_epi32(static_cast<int>(0xFF000000u));
    const int n = x1 - x0;
    uint32_t* rowColor = color + x0;
    float* rowDepth = depth + x0;
    for (int i = 0; i < n; i += 8) {
        const __m256i index = _mm256_add_epi32(_mm256_set1_epi32(i), lanes);
        // Lanes at or past the end start inactive: with n = 11, the second round covers 8 to 15
        // and keeps its first three lanes.
        __m256i active = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), index);
        const bool full = n - i >= 8;
        if (kMasked) {
            const __m256i column = _mm256_and_si256(_mm256_add_epi32(index, _mm256_set1_epi32(x0)), _mm256_set1_epi32(7));
            const __m256i bit = _mm256_srlv_epi32(_mm256_set1_epi32(0x80), column);
            // Holds all ones where the pattern bit is clear, so the andnot below removes those
            // lanes.
            const __m256i set = _mm256_cmpeq_epi32(_mm256_and_si256(bit, maskRow), _mm256_setzero_si256());
            active = _mm256_andnot_si256(set, active);
        }
        // A register holds four doubles, so the eight pixels are worked out in two halves and
        // joined again as floats or 32-bit indexes.
        const __m256d k0 = _mm256_cvtepi32_pd(_mm256_castsi256_si128(index));
        const __m256d k1 = _mm256_cvtepi32_pd(_mm256_extracti128_si256(index, 1));
        const __m256d q0 = _mm256_add_pd(qStart, _mm256_mul_pd(dq, k0));
        const __m256d q1 = _mm256_add_pd(qStart, _mm256_mul_pd(dq, k1));
        const __m256 qf = _mm256_set_m128(_mm256_cvtpd_ps(q1), _mm256_cvtpd_ps(q0));
        // The masked load does not touch depths past the run's end, which may lie outside the row.
        const __m256 stored = full ? _mm256_loadu_ps(rowDepth + i) : _mm256_maskload_ps(rowDepth + i, active);
        active = _mm256_and_si256(active, _mm256_castps_si256(_mm256_cmp_ps(qf, stored, _CMP_GT_OQ)));
        // Skips the divisions and texel loads when all eight pixels are masked or hidden.
        if (_mm256_testz_si256(active, active))
            continue;
        // Inactive lanes may divide by zero here. WrapFour still gives them a valid index, and the
        // active mask keeps them from being stored.
        const __m256d r0 = _mm256_div_pd(one, q0);
        const __m256d r1 = _mm256_div_pd(one, q1);
        const __m256d u0 = _mm256_mul_pd(_mm256_add_pd(uStart, _mm256_mul_pd(du, k0)), r0);
        const __m256d u1 = _mm256_mul_pd(_mm256_add_pd(uStart, _mm256_mul_pd(du, k1)), r1);
        const __m256d v0 = _mm256_mul_pd(_mm256_add_pd(vStart, _mm256_mul_pd(dv, k0)), r0);
        const __m256d v1 = _mm256_mul_pd(_mm256_add_pd(vStart, _mm256_mul_pd(dv, k1)), r1);
        const __m256i tx = _mm256_set_m128i(WrapFour(u1, width, widthInverse, s.width, s.widthMask),
                                            WrapFour(u0, width, widthInverse, s.width, s.widthMask));
        const __m256i ty = _mm256_set_m128i(WrapFour(v1, height, heightInverse, s.height, s.heightMask),
                                            WrapFour(v0, height, heightInverse, s.height, s.heightMask));
        // Products and sums are 32-bit lanes, hence ChooseTexturedRun's limit on the texel count.
        const __m256i texelIndex = _mm256_add_epi32(_mm256_mullo_epi32(ty, rowLength), tx);
        __m256i texel = GatherEight(s.texels, texelIndex, active);
        // Inactive lanes hold 0 and may match a key of 0, which is harmless because this step can
        // only clear lanes.
        if (kKeyed)
            active = _mm256_andnot_si256(_mm256_cmpeq_epi32(texel, key), active);
        if (kShaded)
            texel = ShadeEight(texel, multiplier);
        const __m256i out = _mm256_or_si256(_mm256_xor_si256(texel, flip), opaque);
        if (full) {
            // Eight pixels of this run: blended into whole stores, far cheaper than masked ones.
            const __m256 activeFloat = _mm256_castsi256_ps(active);
            // Undrawn lanes are rewritten with the values just read, so no other thread may write
            // these eight pixels meanwhile.
            _mm256_storeu_ps(rowDepth + i, _mm256_blendv_ps(stored, qf, activeFloat));
            const __m256 old = _mm256_loadu_ps(reinterpret_cast<const float*>(rowColor + i));
            _mm256_storeu_ps(reinterpret_cast<float*>(rowColor + i),
                             _mm256_blendv_ps(old, _mm256_castsi256_ps(out), activeFloat));
        } else {
            // Fewer than eight pixels remain, so the stores are masked to leave everything from x1
            // on untouched.
            _mm256_maskstore_ps(rowDepth + i, active, qf);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(rowColor + i), active, out);
        }
    }
}

template <bool kMasked>
TexturedRunFunction ChooseWideRun(bool keyed, bool shaded)
{
    if (keyed)
        return shaded ? TexturedRunAvx2<kMasked, true, true> : TexturedRunAvx2<kMasked, true, false>;
    return shaded ? TexturedRunAvx2<kMasked, false, true> : TexturedRunAvx2<kMasked, false, false>;
}

bool WideAvailable()
{
    // The processor is asked once, at the first call; later calls read the stored answer.
    static const bool available = __builtin_cpu_supports("avx2");
    return available;
}

#endif

} // namespace

TexturedRunFunction ChooseTexturedRun(const CTexturedSpan& span, bool masked, bool keyed, bool shaded,
                                      uint64_t texelCount)
{
#ifdef VIREON_TEXTURED_AVX2
    // Reads the span's shadeMultiplier, so that must be set before the call. A shaded face with
    // multiplier 0, or a picture of 2^31 texels such as 65536 by 32768, takes the scalar run,
    // which shades through the span's lut.
    if (WideAvailable() && texelCount < (uint64_t(1) << 31) && (!shaded || span.shadeMultiplier != 0))
        return masked ? ChooseWideRun<true>(keyed, shaded) : ChooseWideRun<false>(keyed, shaded);
#else
    (void)span;
    (void)texelCount;
#endif
    return masked ? ChooseScalarRun<true>(keyed, shaded) : ChooseScalarRun<false>(keyed, shaded);
}
