// The resampler's loops in SSE2, which every x86-64 processor has: pmaddwd multiplies pairs of
// neighbouring inputs (widened to 16 bits) by pairs of weights and adds each pair.
#include "pixels/resample_kernels.h"

#if defined(__x86_64__)

#include <emmintrin.h>

#include <cstring>

namespace varnel::sse2 {
namespace {

// Both loads accept unaligned addresses; this one reads exactly eight bytes and zeroes the upper
// half.
__m128i Load64(const void* p) {
    return _mm_loadl_epi64(static_cast<const __m128i*>(p));
}
__m128i Load128(const void* p) {
    return _mm_loadu_si128(static_cast<const __m128i*>(p));
}

// Four sums shifted down and clamped to 0..255, in the low four bytes.
__m128i Narrow8(__m128i sum) {
    // The first pack saturates to signed 16 bits and the second to 0..255, so no separate clamp is
    // needed: -3 becomes 0 and 300 becomes 255. The rounding half must already be in the sum.
    sum = _mm_srai_epi32(sum, kWeightBits);
    sum = _mm_packs_epi32(sum, sum);
    return _mm_packus_epi16(sum, sum);
}

// Four sums shifted down and clamped to 0..kMax16, as 16-bit samples in the low eight bytes.
__m128i Narrow16(__m128i sum) {
    sum = _mm_srai_epi32(sum, kWeightBits);
    // SSE2 has neither a 32-bit min or max nor an unsigned pack from 32 to 16 bits, so both limits
    // are applied with masks. Here the sign spread over the lane clears negative sums to 0.
    sum = _mm_andnot_si128(_mm_srai_epi32(sum, 31), sum);
    const __m128i max = _mm_set1_epi32(kMax16);
    const __m128i above = _mm_cmpgt_epi32(sum, max);
    sum = _mm_or_si128(_mm_and_si128(above, max), _mm_andnot_si128(above, sum));
    // 0..65535 through signed saturation: shift down by 32768 and back.
    sum = _mm_sub_epi32(sum, _mm_set1_epi32(32768));
    // For example 65025 - 32768 = 32257 passes the signed pack unchanged, and flipping the top bit
    // (0x7E01 to 0xFE01) gives 65025 again.
    sum = _mm_packs_epi32(sum, sum);
    return _mm_xor_si128(sum, _mm_set1_epi16(static_cast<short>(0x8000)));
}

// Adds the four lanes: the first step leaves v0 + v2 and v1 + v3 side by side, the second adds
// those two, so each lane ends up with the total.
__m128i SumHalves(__m128i v) {
    v = _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2)));
    return _mm_add_epi32(v, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 3, 0, 1)));
}

}  // namespace

void FilterRow1(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan) {
    const __m128i zero = _mm_setzero_si128();
    // w runs on through all outputs and is not reset, so the plan must hold groups x 8 weights for
    // each output, in output order.
    const std::int16_t* w = plan.weights.data();
    for (int x = 0; x < plan.fast; ++x) {
        const std::uint8_t* s = in + plan.first[x];
        __m128i sum = _mm_setzero_si128();
        for (int g = 0; g < plan.groups; ++g, s += 8, w += 8) {
            // All eight bytes are read even where the padded weights are zero, which is why x has
            // to stop at plan.fast. Widening with zeros keeps samples positive for the signed
            // multiply.
            const __m128i pixels = _mm_unpacklo_epi8(Load64(s), zero);
            sum = _mm_add_epi32(sum, _mm_madd_epi16(pixels, Load128(w)));
        }
        // The lanes are partial sums of one sample, so the bias goes in once, after folding, and
        // into the lowest lane alone; only that lane's byte is kept.
        sum = _mm_add_epi32(SumHalves(sum), _mm_cvtsi32_si128(plan.bias[x]));
        out[x] = static_cast<std::uint8_t>(_mm_cvtsi128_si32(Narrow8(sum)));
    }
}

namespace {

// Colour rows of C = 3 or 4 samples a pixel: each group of two neighbouring pixels widened and
// laid out as pairs of the same sample (for 3 samples, r0 g0 b0 r1 g1 b1 r2 g2 -> r0 r1 g0 g1 b0
// b1 r1 r2, the last pair weighing 0).
template <int C>
void FilterColourRow(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan) {
    const __m128i zero = _mm_setzero_si128();
    const std::int16_t* w = plan.weights.data();
    for (int x = 0; x < plan.fast; ++x) {
        const std::uint8_t* s = in + static_cast<std::size_t>(plan.first[x]) * C;
        // Here each lane is a sum for a different sample of the pixel, so every lane starts with
        // the bias and the lanes are not folded.
        __m128i sum = _mm_set1_epi32(plan.bias[x]);
        for (int g = 0; g < plan.groups; ++g, s += 2 * C, w += 8) {
            // For C = 3 this reads eight bytes although the group advances by six, so the last
            // group touches two bytes beyond its own pixels; plan.fast has to leave room for them.
            const __m128i pixels = _mm_unpacklo_epi8(Load64(s), zero);
            // The shift by 2 x C bytes moves the second pixel, now 16 bits a sample, onto the
            // first. For four samples the lanes become s0 s4, s1 s5, s2 s6, s3 s7, each multiplied
            // by the same two weights.
            const __m128i pairs = _mm_unpacklo_epi16(pixels, _mm_srli_si128(pixels, 2 * C));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(pairs, Load128(w)));
        }
        const auto bytes = static_cast<std::uint32_t>(_mm_cvtsi128_si32(Narrow8(sum)));
        // Copies just C bytes: with three samples a four-byte store would run past the end of the
        // row at its last pixel.
        std::memcpy(out + static_cast<std::size_t>(x) * C, &bytes, C);
    }
}

}  // namespace

void FilterRow3(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan) {
    FilterColourRow<3>(in, out, plan);
}

void FilterRow4(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan) {
    FilterColourRow<4>(in, out, plan);
}

void FilterRow4(const std::uint16_t* in, std::uint16_t* out, const RowPlan& plan) {
    // The multiply takes signed 16-bit inputs, but samples reach 65025. Flipping the top bit
    // subtracts 32768 from each, so plan.bias must add back 32768 times the sum of the output's
    // weights besides the rounding half.
    const __m128i offset = _mm_set1_epi16(static_cast<short>(0x8000));
    const std::int16_t* w = plan.weights.data();
    for (int x = 0; x < plan.fast; ++x) {
        const std::uint16_t* s = in + static_cast<std::size_t>(plan.first[x]) * 4;
        __m128i sum = _mm_set1_epi32(plan.bias[x]);
        for (int g = 0; g < plan.groups; ++g, s += 8, w += 8) {
            const __m128i pixels = _mm_xor_si128(Load128(s), offset);
            const __m128i pairs = _mm_unpacklo_epi16(pixels, _mm_srli_si128(pixels, 8));
            sum = _mm_add_epi32(sum, _mm_madd_epi16(pairs, Load128(w)));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + static_cast<std::size_t>(x) * 4),
                         Narrow16(sum));
    }
}

void FilterColumns(const std::uint8_t* const* rows, const std::int32_t* weights, int pairs,
                   std::size_t n, std::uint8_t* out) {
    FilterColumns(rows, weights, pairs, 0, n, out);
}

// Rows are read in twos, so rows[2j + 1] must be readable for n samples even when its weight is
// zero. The block loop and the single-sample loop give equal results, so from may be any position.
void FilterColumns(const std::uint8_t* const* rows, const std::int32_t* weights, int pairs,
                   std::size_t from, std::size_t n, std::uint8_t* out) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = from;
    for (; i + 16 <= n; i += 16) {
        __m128i sum[4];
        for (__m128i& s : sum) s = _mm_set1_epi32(kHalf);
        for (int j = 0; j < pairs; ++j) {
            const __m128i a = Load128(rows[2 * j] + i);
            const __m128i b = Load128(rows[2 * j + 1] + i);
            const __m128i weight = _mm_set1_epi32(weights[j]);
            // Interleaving puts a's sample in the even and b's in the odd 16-bit slots, matching
            // the low and high halves of the weight pair. sum[0] takes samples i to i + 3, and
            // sum[3] takes i + 12 to i + 15.
            const __m128i low = _mm_unpacklo_epi8(a, b);
            const __m128i high = _mm_unpackhi_epi8(a, b);
            sum[0] = _mm_add_epi32(sum[0], _mm_madd_epi16(_mm_unpacklo_epi8(low, zero), weight));
            sum[1] = _mm_add_epi32(sum[1], _mm_madd_epi16(_mm_unpackhi_epi8(low, zero), weight));
            sum[2] = _mm_add_epi32(sum[2], _mm_madd_epi16(_mm_unpacklo_epi8(high, zero), weight));
            sum[3] = _mm_add_epi32(sum[3], _mm_madd_epi16(_mm_unpackhi_epi8(high, zero), weight));
        }
        for (__m128i& s : sum) s = _mm_srai_epi32(s, kWeightBits);
        // Packing the sums in order 0 to 3 keeps the samples in row order, and the saturation does
        // the clamping.
        const __m128i packed =
            _mm_packus_epi16(_mm_packs_epi32(sum[0], sum[1]), _mm_packs_epi32(sum[2], sum[3]));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), packed);
    }
    for (; i < n; ++i) {
        std::int32_t sum = kHalf;
        for (int j = 0; j < pairs; ++j) {
            // The casts bring back the signs: -100 and 50 are stored as 0x0032FF9C, whose halves
            // read as -100 and 50.
            const auto pair = static_cast<std::uint32_t>(weights[j]);
            sum += static_cast<std::int16_t>(pair & 0xffff) * rows[2 * j][i];
            sum += static_cast<std::int16_t>(pair >> 16) * rows[2 * j + 1][i];
        }
        // Samples 10 and 11 with weights of 8192 each give 172032 + 8192 = 180224, shifted to 11,
        // so 10.5 rounds up. Negative weights can push the result outside the sample range, hence
        // the clamp.
        sum >>= kWeightBits;
        out[i] = static_cast<std::uint8_t>(sum < 0 ? 0 : sum > 255 ? 255 : sum);
    }
}

void FilterColumns(const std::uint16_t* const* rows, const std::int32_t* weights, int pairs,
                   std::size_t n, std::uint16_t* out) {
    FilterColumns(rows, weights, pairs, 0, n, out);
}

void FilterColumns(const std::uint16_t* const* rows, const std::int32_t* weights, int pairs,
                   std::size_t from, std::size_t n, std::uint16_t* out) {
    std::int32_t total = 0;
    for (int j = 0; j < pairs; ++j) {
        const auto pair = static_cast<std::uint32_t>(weights[j]);
        total += static_cast<std::int16_t>(pair & 0xffff) + static_cast<std::int16_t>(pair >> 16);
    }
    // Undoes the offset of the samples in one step. With weights adding up to 16384, a sample of
    // 40000 enters as 7232, and 7232 x 16384 + 32768 x 16384 equals 40000 x 16384.
    const __m128i bias = _mm_set1_epi32(kHalf + 32768 * total);
    const __m128i offset = _mm_set1_epi16(static_cast<short>(0x8000));
    std::size_t i = from;
    for (; i + 8 <= n; i += 8) {
        __m128i low = bias;
        __m128i high = bias;
        for (int j = 0; j < pairs; ++j) {
            const __m128i a = _mm_xor_si128(Load128(rows[2 * j] + i), offset);
            const __m128i b = _mm_xor_si128(Load128(rows[2 * j + 1] + i), offset);
            const __m128i weight = _mm_set1_epi32(weights[j]);
            low = _mm_add_epi32(low, _mm_madd_epi16(_mm_unpacklo_epi16(a, b), weight));
            high = _mm_add_epi32(high, _mm_madd_epi16(_mm_unpackhi_epi16(a, b), weight));
        }
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), Narrow16(low));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i + 4), Narrow16(high));
    }
    for (; i < n; ++i) {
        // Plain integers hold the samples without the offset, so this sum starts from kHalf and
        // not from bias.
        std::int32_t sum = kHalf;
        for (int j = 0; j < pairs; ++j) {
            const auto pair = static_cast<std::uint32_t>(weights[j]);
            sum += static_cast<std::int16_t>(pair & 0xffff) * rows[2 * j][i];
            sum += static_cast<std::int16_t>(pair >> 16) * rows[2 * j + 1][i];
        }
        sum >>= kWeightBits;
        out[i] = static_cast<std::uint16_t>(sum < 0 ? 0 : sum > kMax16 ? kMax16 : sum);
    }
}

}  // namespace varnel::sse2

#endif
