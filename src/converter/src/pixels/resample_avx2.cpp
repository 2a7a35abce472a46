// The resampler's loops in AVX2, for processors that have it (BestSimdLevel asks): as the SSE2
// loops with twice the lanes, four taps a group where pshufb lays out the pairs, the colour rows
// two outputs at a time. Every function here carries the target attribute rather than the file a
// compiler flag, so that the program runs on any x86-64 processor: what else this file uses (the
// standard library's inline functions among them) is built for any of them.
#include "pixels/resample_kernels.h"

#if defined(__x86_64__)

#include <immintrin.h>

#include <cstring>

#define VARNEL_AVX2 __attribute__((target("avx2")))

namespace varnel::avx2 {
namespace {

VARNEL_AVX2 __m128i Load128(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}
VARNEL_AVX2 __m256i Load256(const void* p) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(p));
}

// The two halves' sums added.
VARNEL_AVX2 __m128i SumHalves(__m256i v) {
    return _mm_add_epi32(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
}

VARNEL_AVX2 __m128i Narrow8(__m128i sum) {
    sum = _mm_srai_epi32(sum, kWeightBits);
    sum = _mm_packs_epi32(sum, sum);
    return _mm_packus_epi16(sum, sum);
}

VARNEL_AVX2 __m128i Narrow16(__m128i sum) {
    sum = _mm_srai_epi32(sum, kWeightBits);
    sum = _mm_min_epi32(_mm_max_epi32(sum, _mm_setzero_si128()), _mm_set1_epi32(kMax16));
    return _mm_packus_epi32(sum, sum);
}

// A 16-byte group of four pixels as pairs of neighbouring pixels' samples widened to 16 bits
// (-1: a zero byte), lanes of 32 bits: pixels 0 and 1, then 2 and 3, of channel 0, the same of
// channel 1 in the low half, of channels 2 and 3 in the high one (three channels: zero there).
// The group's four weights, repeated, then weigh them as pairs.
#define VARNEL_PAIRS_RGB                                                                          \
    0, -1, 3, -1, 6, -1, 9, -1, 1, -1, 4, -1, 7, -1, 10, -1, 2, -1, 5, -1, 8, -1, 11, -1, -1, -1, \
        -1, -1, -1, -1, -1, -1
#define VARNEL_PAIRS_RGBA                                                                          \
    0, -1, 4, -1, 8, -1, 12, -1, 1, -1, 5, -1, 9, -1, 13, -1, 2, -1, 6, -1, 10, -1, 14, -1, 3, -1, \
        7, -1, 11, -1, 15, -1
// Two 16-bit pixels per half: their samples channel by channel.
#define VARNEL_PAIRS_RGBA16                                                                       \
    0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, \
        6, 7, 14, 15

// The sum of one output's groups of taps, from s on: G of them, or groups when G is 0.
template <int C, int G>
VARNEL_AVX2 __m256i SumGroups(const std::uint8_t* s, const std::int16_t* w, int groups,
                              __m256i pairs) {
    __m256i sum = _mm256_setzero_si256();
    const int count = G > 0 ? G : groups;
#pragma GCC unroll 8
    for (int g = 0; g < count; ++g) {
        const __m256i pixels = _mm256_broadcastsi128_si256(Load128(s + 4 * C * g));
        std::int64_t weights;
        std::memcpy(&weights, w + 4 * g, sizeof weights);
        sum = _mm256_add_epi32(sum, _mm256_madd_epi16(_mm256_shuffle_epi8(pixels, pairs),
                                                      _mm256_set1_epi64x(weights)));
    }
    return sum;
}

// Two outputs at a time: their sums added pairwise leave output a's channels 0 and 1 in lanes
// 0 and 1, b's in 2 and 3, a's channels 2 and 3 in 4 and 5, b's in 6 and 7.
template <int C, int G>
VARNEL_AVX2 void FilterRowBytes(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan) {
    const __m256i pairs =
        C == 3 ? _mm256_setr_epi8(VARNEL_PAIRS_RGB) : _mm256_setr_epi8(VARNEL_PAIRS_RGBA);
    const __m256i order = C == 3 ? _mm256_setr_epi32(0, 1, 4, 2, 3, 6, 5, 7)
                                 : _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7);
    const __m256i half = _mm256_set1_epi32(kHalf);
    const std::size_t stride = static_cast<std::size_t>(plan.groups) * 4;
    const std::int16_t* w = plan.weights.data();
    int x = 0;
    for (; x + 2 <= plan.fast; x += 2, w += 2 * stride) {
        const __m256i a = SumGroups<C, G>(in + static_cast<std::size_t>(plan.first[x]) * C, w,
                                          plan.groups, pairs);
        const __m256i b = SumGroups<C, G>(in + static_cast<std::size_t>(plan.first[x + 1]) * C,
                                          w + stride, plan.groups, pairs);
        __m256i sum = _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(a, b), order);
        sum = _mm256_srai_epi32(_mm256_add_epi32(sum, half), kWeightBits);
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
        const auto bytes =
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
        std::memcpy(out + static_cast<std::size_t>(x) * C, &bytes, 2 * C);
    }
    if (x < plan.fast) {
        const __m256i a = SumGroups<C, G>(in + static_cast<std::size_t>(plan.first[x]) * C, w,
                                          plan.groups, pairs);
        __m256i sum = _mm256_permutevar8x32_epi32(_mm256_hadd_epi32(a, a), order);
        sum = _mm256_srai_epi32(_mm256_add_epi32(sum, half), kWeightBits);
        const __m128i words =
            _mm_packs_epi32(_mm256_castsi256_si128(sum), _mm256_extracti128_si256(sum, 1));
        const auto bytes =
            static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(words, words)));
        std::memcpy(out + static_cast<std::size_t>(x) * C, &bytes, C);
    }
}

// Windows of up to eight groups (reductions by up to about five) with their loops unrolled.
template <int C>
VARNEL_AVX2 void FilterRowUnrolled(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan) {
    switch (plan.groups) {
        case 1:
            return FilterRowBytes<C, 1>(in, out, plan);
        case 2:
            return FilterRowBytes<C, 2>(in, out, plan);
        case 3:
            return FilterRowBytes<C, 3>(in, out, plan);
        case 4:
            return FilterRowBytes<C, 4>(in, out, plan);
        case 5:
            return FilterRowBytes<C, 5>(in, out, plan);
        case 6:
            return FilterRowBytes<C, 6>(in, out, plan);
        case 7:
            return FilterRowBytes<C, 7>(in, out, plan);
        case 8:
            return FilterRowBytes<C, 8>(in, out, plan);
        default:
            return FilterRowBytes<C, 0>(in, out, plan);
    }
}

}  // namespace

VARNEL_AVX2 void FilterRow1(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan) {
    const std::int16_t* w = plan.weights.data();
    for (int x = 0; x < plan.fast; ++x) {
        const std::uint8_t* s = in + plan.first[x];
        __m256i sum = _mm256_setzero_si256();
        for (int g = 0; g < plan.groups; ++g, s += 16, w += 16) {
            const __m256i pixels = _mm256_cvtepu8_epi16(Load128(s));
            sum = _mm256_add_epi32(sum, _mm256_madd_epi16(pixels, Load256(w)));
        }
        __m128i total = SumHalves(sum);
        total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(1, 0, 3, 2)));
        total = _mm_add_epi32(total, _mm_shuffle_epi32(total, _MM_SHUFFLE(2, 3, 0, 1)));
        total = _mm_add_epi32(total, _mm_cvtsi32_si128(plan.bias[x]));
        out[x] = static_cast<std::uint8_t>(_mm_cvtsi128_si32(Narrow8(total)));
    }
}

VARNEL_AVX2 void FilterRow3(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan) {
    FilterRowUnrolled<3>(in, out, plan);
}

VARNEL_AVX2 void FilterRow4(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan) {
    FilterRowUnrolled<4>(in, out, plan);
}

VARNEL_AVX2 void FilterRow4(const std::uint16_t* in, std::uint16_t* out, const RowPlan& plan) {
    const __m256i offset = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i pairs = _mm256_setr_epi8(VARNEL_PAIRS_RGBA16);
    const std::int16_t* w = plan.weights.data();
    for (int x = 0; x < plan.fast; ++x) {
        const std::uint16_t* s = in + static_cast<std::size_t>(plan.first[x]) * 4;
        __m256i sum = _mm256_setzero_si256();
        for (int g = 0; g < plan.groups; ++g, s += 16, w += 16) {
            const __m256i pixels = _mm256_xor_si256(Load256(s), offset);
            sum = _mm256_add_epi32(
                sum, _mm256_madd_epi16(_mm256_shuffle_epi8(pixels, pairs), Load256(w)));
        }
        const __m128i total = _mm_add_epi32(SumHalves(sum), _mm_set1_epi32(plan.bias[x]));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(x) * 4),
                         Narrow16(total));
    }
}

VARNEL_AVX2 void FilterColumns(const std::uint8_t* const* rows, const std::int32_t* weights,
                               int pairs, std::size_t n, std::uint8_t* out) {
    const __m256i zero = _mm256_setzero_si256();
    std::size_t i = 0;
    // Unpacking and packing both work within halves, so the samples come back in order.
    for (; i + 32 <= n; i += 32) {
        __m256i sum[4];
        for (__m256i& s : sum) s = _mm256_set1_epi32(kHalf);
        for (int j = 0; j < pairs; ++j) {
            const __m256i a = Load256(rows[2 * j] + i);
            const __m256i b = Load256(rows[2 * j + 1] + i);
            const __m256i weight = _mm256_set1_epi32(weights[j]);
            const __m256i low = _mm256_unpacklo_epi8(a, b);
            const __m256i high = _mm256_unpackhi_epi8(a, b);
            sum[0] = _mm256_add_epi32(sum[0],
                                      _mm256_madd_epi16(_mm256_unpacklo_epi8(low, zero), weight));
            sum[1] = _mm256_add_epi32(sum[1],
                                      _mm256_madd_epi16(_mm256_unpackhi_epi8(low, zero), weight));
            sum[2] = _mm256_add_epi32(sum[2],
                                      _mm256_madd_epi16(_mm256_unpacklo_epi8(high, zero), weight));
            sum[3] = _mm256_add_epi32(sum[3],
                                      _mm256_madd_epi16(_mm256_unpackhi_epi8(high, zero), weight));
        }
        for (__m256i& s : sum) s = _mm256_srai_epi32(s, kWeightBits);
        const __m256i packed = _mm256_packus_epi16(_mm256_packs_epi32(sum[0], sum[1]),
                                                   _mm256_packs_epi32(sum[2], sum[3]));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
    }
    if (i < n) sse2::FilterColumns(rows, weights, pairs, i, n, out);
}

VARNEL_AVX2 void FilterColumns(const std::uint16_t* const* rows, const std::int32_t* weights,
                               int pairs, std::size_t n, std::uint16_t* out) {
    std::int32_t total = 0;
    for (int j = 0; j < pairs; ++j) {
        const auto pair = static_cast<std::uint32_t>(weights[j]);
        total += static_cast<std::int16_t>(pair & 0xffff) + static_cast<std::int16_t>(pair >> 16);
    }
    const __m256i bias = _mm256_set1_epi32(kHalf + 32768 * total);
    const __m256i offset = _mm256_set1_epi16(static_cast<short>(0x8000));
    const __m256i zero = _mm256_setzero_si256();
    const __m256i max = _mm256_set1_epi32(kMax16);
    std::size_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256i low = bias;
        __m256i high = bias;
        for (int j = 0; j < pairs; ++j) {
            const __m256i a = _mm256_xor_si256(Load256(rows[2 * j] + i), offset);
            const __m256i b = _mm256_xor_si256(Load256(rows[2 * j + 1] + i), offset);
            const __m256i weight = _mm256_set1_epi32(weights[j]);
            low = _mm256_add_epi32(low, _mm256_madd_epi16(_mm256_unpacklo_epi16(a, b), weight));
            high = _mm256_add_epi32(high, _mm256_madd_epi16(_mm256_unpackhi_epi16(a, b), weight));
        }
        low = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(low, kWeightBits), zero), max);
        high = _mm256_min_epi32(_mm256_max_epi32(_mm256_srai_epi32(high, kWeightBits), zero), max);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_packus_epi32(low, high));
    }
    if (i < n) sse2::FilterColumns(rows, weights, pairs, i, n, out);
}

}  // namespace varnel::avx2

#endif
