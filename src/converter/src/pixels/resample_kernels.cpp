/*
 * Applies ready-made integer weights to rows of samples, across a row or down a set of rows, with
 * a vector loop where the processor has one. RowResampler picks the horizontal loop once and has
 * MakePlan lay the weights out in the order that loop reads them. Its Filter runs the vector loop
 * over the leading outputs and finishes the row with FilterRowPlain. ColumnLoopFor hands out the
 * vertical loop, which takes its weights two to an integer. All sums start from kHalf and are
 * shifted down by kWeightBits, so the plain and vector loops round alike.
 */
#include "pixels/resample_kernels.h"

#include <algorithm>
#include <cstdint>
#include <utility>

namespace varnel {
namespace {

// The sum already holds kHalf, so the shift rounds to nearest. Negative weights can push a result
// below 0 or above the largest sample, so it is clamped before the cast, which would otherwise
// wrap it.
template <typename T>
T Clamp(std::int32_t sum) {
    constexpr std::int32_t kMax = sizeof(T) == 1 ? 255 : kMax16;
    return static_cast<T>(std::clamp(sum >> kWeightBits, 0, kMax));
}

// The plain loop for outputs [from, to): the reference every vector loop equals.
template <int C, typename T>
void FilterRowPlain(const T* in, T* out, int from, int to, const Taps& taps) {
    const int count = taps.count;
    // Each output owns count weights, so starting at from lets this loop take over where a vector
    // loop stopped.
    const std::int16_t* w = taps.weights.data() + static_cast<std::size_t>(from) * count;
    for (int x = from; x < to; ++x, w += count) {
        const T* s = in + static_cast<std::size_t>(taps.first[x]) * C;
        std::int32_t sum[C];
        for (int c = 0; c < C; ++c) sum[c] = kHalf;
        for (int k = 0; k < count; ++k) {
            for (int c = 0; c < C; ++c) sum[c] += w[k] * s[k * C + c];
        }
        for (int c = 0; c < C; ++c) out[static_cast<std::size_t>(x) * C + c] = Clamp<T>(sum[c]);
    }
}

template <typename T>
void FilterRowPlain(const T* in, T* out, int channels, int from, int to, const Taps& taps) {
    switch (channels) {
        case 1:
            FilterRowPlain<1>(in, out, from, to, taps);
            break;
        case 3:
            FilterRowPlain<3>(in, out, from, to, taps);
            break;
        default:
            FilterRowPlain<4>(in, out, from, to, taps);
            break;
    }
}

// Row by row into a block of sums, which the compiler can vectorise where it knows how.
template <typename T>
void FilterColumnsPlain(const T* const* rows, const std::int32_t* weights, int pairs, std::size_t n,
                        T* out) {
    // Keeps the sums in a fixed buffer however long the row is: 2500 samples go as blocks of 1024,
    // 1024 and 452.
    constexpr std::size_t kBlock = 1024;
    std::int32_t sum[kBlock];
    for (std::size_t from = 0; from < n; from += kBlock) {
        const std::size_t count = std::min(kBlock, n - from);
        std::fill(sum, sum + count, kHalf);
        for (int j = 0; j < pairs; ++j) {
            const auto pair = static_cast<std::uint32_t>(weights[j]);
            // The low half weighs row 2j and the high half row 2j + 1. The casts to 16 bits bring
            // back the sign: 0xffff is -1.
            const std::int32_t low = static_cast<std::int16_t>(pair & 0xffff);
            const std::int32_t high = static_cast<std::int16_t>(pair >> 16);
            const T* a = rows[2 * j] + from;
            const T* b = rows[2 * j + 1] + from;
            for (std::size_t i = 0; i < count; ++i) sum[i] += low * a[i] + high * b[i];
        }
        for (std::size_t i = 0; i < count; ++i) out[from + i] = Clamp<T>(sum[i]);
    }
}

// How a vector loop reads a window: groupTaps inputs at a time, each group's weights a vector
// of slots 16-bit lanes, lane l holding the group's weight pattern[l] (-1: zero), each group
// reading readBytes from its first input.
struct LoopShape {
    int groupTaps;
    int slots;
    signed char pattern[16];
    // May exceed what the group's taps need: two RGB pixels are 6 bytes, but the SSE2 loop loads
    // 8. MakePlan keeps that excess inside the row.
    int readBytes;
};

// Pairs of neighbouring inputs, channel by channel, as pmaddwd wants them.
constexpr LoopShape kSse2Grey{8, 8, {0, 1, 2, 3, 4, 5, 6, 7}, 8};
// The last pair of lanes falls on bytes of the next pixel, so its weights are zero.
constexpr LoopShape kSse2Rgb{2, 8, {0, 1, 0, 1, 0, 1, -1, -1}, 8};
constexpr LoopShape kSse2Rgba{2, 8, {0, 1, 0, 1, 0, 1, 0, 1}, 8};
constexpr LoopShape kSse2Rgba16{2, 8, {0, 1, 0, 1, 0, 1, 0, 1}, 16};
constexpr LoopShape kAvx2Grey{16, 16, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 16};
// Eight-bit colour pictures: a group's four weights, which the loop repeats itself.
constexpr LoopShape kAvx2Rgb{4, 4, {0, 1, 2, 3}, 16};
constexpr LoopShape kAvx2Rgba{4, 4, {0, 1, 2, 3}, 16};
// The low half weighs the group's first two pixels and the high half the other two, each pair of
// weights repeated for the four channels.
constexpr LoopShape kAvx2Rgba16{4, 16, {0, 1, 0, 1, 0, 1, 0, 1, 2, 3, 2, 3, 2, 3, 2, 3}, 32};

// 16-bit samples go into pmaddwd less 32768 (signed); the bias adds back 32768 x the weights.
template <typename T>
RowPlan MakePlan(const Taps& taps, const LoopShape& shape, int channels, int inWidth,
                 int outWidth) {
    RowPlan plan;
    // Rounded up: 7 taps in groups of 2 make 4 groups, and the eighth tap keeps weight 0.
    plan.groups = (taps.count + shape.groupTaps - 1) / shape.groupTaps;
    plan.slots = shape.slots;
    const auto bytes = [&](std::int64_t pixels) {
        return pixels * channels * static_cast<std::int64_t>(sizeof(T));
    };
    const std::int64_t lastGroup = static_cast<std::int64_t>(plan.groups - 1) * shape.groupTaps;
    // Counts the leading outputs whose last group can be loaded without reading past the row. With
    // 7 taps, the SSE2 RGB shape and 100 input pixels, a window starting at 91 ends its load at
    // byte 299 of 300, while one starting at 92 would reach 302. Windows only move right, so the
    // first that fails ends the count.
    while (plan.fast < outWidth &&
           bytes(taps.first[plan.fast] + lastGroup) + shape.readBytes <= bytes(inWidth)) {
        ++plan.fast;
    }
    const auto fast = static_cast<std::size_t>(plan.fast);
    plan.first.assign(taps.first.begin(), taps.first.begin() + plan.fast);
    plan.weights.assign(fast * plan.groups * plan.slots, 0);
    plan.bias.assign(fast, kHalf);
    for (std::size_t x = 0; x < fast; ++x) {
        const std::int16_t* w = &taps.weights[x * taps.count];
        std::int16_t* v = &plan.weights[x * plan.groups * plan.slots];
        std::int32_t total = 0;
        // Summed from taps because plan.weights may hold each weight once per channel, which would
        // count it several times.
        for (int k = 0; k < taps.count; ++k) total += w[k];
        if constexpr (sizeof(T) == 2) plan.bias[x] += 32768 * total;
        for (int g = 0; g < plan.groups; ++g, v += plan.slots) {
            for (int lane = 0; lane < plan.slots; ++lane) {
                const int k = g * shape.groupTaps + shape.pattern[lane];
                // Lanes left out stay at the zero they were assigned above, so padding taps and
                // unused channels add nothing.
                if (shape.pattern[lane] >= 0 && k < taps.count) v[lane] = w[k];
            }
        }
    }
    return plan;
}

}  // namespace

// The processor is asked once and the answer kept. SSE2 needs no test, being part of every x86-64
// processor.
SimdLevel BestSimdLevel() {
#if defined(__x86_64__)
    static const SimdLevel level =
        __builtin_cpu_supports("avx2") ? SimdLevel::kAvx2 : SimdLevel::kSse2;
    return level;
#else
    return SimdLevel::kScalar;
#endif
}

// The level is taken as given, so it must be one the processor supports. From here on the weights
// are read from taps_, as the parameter has been moved from.
template <typename T>
RowResampler<T>::RowResampler(Taps taps, int channels, int inWidth, int outWidth, SimdLevel level)
    : taps_(std::move(taps)), channels_(channels), outWidth_(outWidth) {
    // Without taps there is nothing to weigh; FilteredRows checks empty() and copies the columns
    // instead.
    if (taps_.count == 0) return;
#if defined(__x86_64__)
    const LoopShape* shape = nullptr;
    // Shape and loop are chosen together because a loop can only read weights laid out in its own
    // shape. If none is chosen, as at the scalar level, Filter does the whole row with the plain
    // loop.
    if constexpr (sizeof(T) == 1) {
        if (level == SimdLevel::kAvx2) {
            switch (channels) {
                case 1:
                    shape = &kAvx2Grey, loop_ = &avx2::FilterRow1;
                    break;
                case 3:
                    shape = &kAvx2Rgb, loop_ = &avx2::FilterRow3;
                    break;
                default:
                    shape = &kAvx2Rgba, loop_ = &avx2::FilterRow4;
                    break;
            }
        } else if (level == SimdLevel::kSse2) {
            switch (channels) {
                case 1:
                    shape = &kSse2Grey, loop_ = &sse2::FilterRow1;
                    break;
                case 3:
                    shape = &kSse2Rgb, loop_ = &sse2::FilterRow3;
                    break;
                default:
                    shape = &kSse2Rgba, loop_ = &sse2::FilterRow4;
                    break;
            }
        }
    } else if (channels == 4) {
        // Premultiplied samples come only in four channels.
        if (level == SimdLevel::kAvx2) {
            shape = &kAvx2Rgba16, loop_ = &avx2::FilterRow4;
        } else if (level == SimdLevel::kSse2) {
            shape = &kSse2Rgba16, loop_ = &sse2::FilterRow4;
        }
    }
    if (shape != nullptr) plan_ = MakePlan<T>(taps_, *shape, channels, inWidth, outWidth);
#else
    (void)inWidth;
    (void)level;
#endif
}

// The vector loop covers outputs [0, plan_.fast) and the plain loop the rest, near the right edge,
// where a full vector load would leave the row. Nothing is changed in the object, so one resampler
// serves row after row.
template <typename T>
void RowResampler<T>::Filter(const T* in, T* out) const {
    int from = 0;
    if (loop_ != nullptr) {
        loop_(in, out, plan_);
        from = plan_.fast;
    }
    FilterRowPlain(in, out, channels_, from, outWidth_, taps_);
}

// The loop returned must cope with any n: the AVX2 ones pass their tail to SSE2, and the plain one
// shortens its last block.
template <typename T>
ColumnLoop<T> ColumnLoopFor(SimdLevel level) {
#if defined(__x86_64__)
    if (level == SimdLevel::kAvx2) return &avx2::FilterColumns;
    if (level == SimdLevel::kSse2) return &sse2::FilterColumns;
#else
    (void)level;
#endif
    return &FilterColumnsPlain<T>;
}

// The templates are defined in this file, so the two sample types that the resampler uses are
// instantiated here; another type would need its own lines.
template class RowResampler<std::uint8_t>;
template class RowResampler<std::uint16_t>;
template ColumnLoop<std::uint8_t> ColumnLoopFor(SimdLevel);
template ColumnLoop<std::uint16_t> ColumnLoopFor(SimdLevel);

}  // namespace varnel
