// The inner loops of the Lanczos resampler (resample.cpp): one row filtered horizontally, one
// output row from the filtered rows above and below it. Each comes as a plain loop, the reference,
// and as vector loops for x86-64 (SSE2, which every x86-64 processor has, and AVX2, chosen when
// the processor has it). The arithmetic is integer, so every version gives the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel {

// Weights are fixed-point numbers with kWeightBits fraction bits; sums start at kHalf so that
// the final shift rounds.
constexpr int kWeightBits = 14;
constexpr std::int32_t kHalf = 1 << (kWeightBits - 1);

// Samples are 8-bit values, or for premultiplied pictures 16-bit products of two 8-bit values
// (alpha x 255, colour x alpha), at most kMax16. Lanczos-3's normalised weights never add up to
// more than 1.3 in magnitude, so a sum of 16-bit samples times 14-bit weights fits in 32 bits.
constexpr std::int32_t kMax16 = 255 * 255;

// The windows of outputs [from, to) of one axis as a table: output from + i reads inputs
// first[i] + k, k < count, with weights[i * count + k]. Empty (count 0) when the size is kept.
struct Taps {
    int count = 0;
    std::vector<int> first;
    std::vector<std::int16_t> weights;
};

enum class SimdLevel { kScalar, kSse2, kAvx2 };

// The best level this processor runs.
SimdLevel BestSimdLevel();

// The horizontal windows laid out for one vector loop: outputs [0, fast) read their inputs in
// groups of the loop's width from first[x], group g with the vector weights
// weights[(x * groups + g) * slots, + slots) (the window padded with zero weights to whole groups,
// each weight repeated where the loop's lanes want it), and start their sums at bias[x]. The
// reads of every output below fast lie inside the row; the outputs from fast on are left to the
// plain loop.
struct RowPlan {
    int groups = 0;
    int slots = 0;
    int fast = 0;
    std::vector<std::int32_t> first;
    std::vector<std::int16_t> weights;
    std::vector<std::int32_t> bias;
};

// Filters one row of inWidth pixels of channels samples into outWidth pixels by taps, at the level
// given (or the nearest below it that has a loop for these samples).
template <typename T>
class RowResampler {
  public:
    RowResampler(Taps taps, int channels, int inWidth, int outWidth, SimdLevel level);

    bool empty() const { return taps_.count == 0; }
    void Filter(const T* in, T* out) const;

  private:
    using Loop = void (*)(const T* in, T* out, const RowPlan& plan);

    Taps taps_;
    int channels_;
    int outWidth_;
    Loop loop_ = nullptr;
    RowPlan plan_;
};

// One output row from rows[0, 2 x pairs): sample i is the sum over j of rows[2j][i] x the low
// half of weights[j] plus rows[2j + 1][i] x its high half (both signed 16-bit), rounded, shifted
// and clamped. n samples.
template <typename T>
using ColumnLoop = void (*)(const T* const* rows, const std::int32_t* weights, int pairs,
                            std::size_t n, T* out);

template <typename T>
ColumnLoop<T> ColumnLoopFor(SimdLevel level);

// Two weights as one ColumnLoop pair.
inline std::int32_t WeightPair(std::int16_t low, std::int16_t high) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(low)) |
                                     static_cast<std::uint32_t>(static_cast<std::uint16_t>(high))
                                         << 16);
}

// The vector loops, defined in resample_sse2.cpp and resample_avx2.cpp (x86-64 only).
namespace sse2 {
void FilterRow1(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan);
void FilterRow3(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan);
void FilterRow4(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan);
void FilterRow4(const std::uint16_t* in, std::uint16_t* out, const RowPlan& plan);
void FilterColumns(const std::uint8_t* const* rows, const std::int32_t* weights, int pairs,
                   std::size_t n, std::uint8_t* out);
void FilterColumns(const std::uint16_t* const* rows, const std::int32_t* weights, int pairs,
                   std::size_t n, std::uint16_t* out);
// Samples [from, n) alone.
void FilterColumns(const std::uint8_t* const* rows, const std::int32_t* weights, int pairs,
                   std::size_t from, std::size_t n, std::uint8_t* out);
void FilterColumns(const std::uint16_t* const* rows, const std::int32_t* weights, int pairs,
                   std::size_t from, std::size_t n, std::uint16_t* out);
}  // namespace sse2

namespace avx2 {
void FilterRow1(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan);
void FilterRow3(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan);
void FilterRow4(const std::uint8_t* in, std::uint8_t* out, const RowPlan& plan);
void FilterRow4(const std::uint16_t* in, std::uint16_t* out, const RowPlan& plan);
void FilterColumns(const std::uint8_t* const* rows, const std::int32_t* weights, int pairs,
                   std::size_t n, std::uint8_t* out);
void FilterColumns(const std::uint16_t* const* rows, const std::int32_t* weights, int pairs,
                   std::size_t n, std::uint16_t* out);
}  // namespace avx2

}  // namespace varnel
