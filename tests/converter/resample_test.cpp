// The resampler's vector loops against its plain loops: every level gives the same bytes, for
// random samples and weights, rows of every length around the loops' widths and whole pictures
// of every depth, reduced and enlarged. The loops alone run on buffers of exactly the row's size,
// so that a sanitizer sees any read past them.
#include "pixels/resample.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "pixels/resample_kernels.h"

namespace varnel {
namespace {

// Relies on SimdLevel's values rising with capability. A processor whose best level is AVX2 yields
// both entries, so the SSE2 loops are still exercised there. An empty list makes the tests skip.
std::vector<SimdLevel> VectorLevels() {
    std::vector<SimdLevel> levels;
    if (BestSimdLevel() >= SimdLevel::kSse2) levels.push_back(SimdLevel::kSse2);
    if (BestSimdLevel() >= SimdLevel::kAvx2) levels.push_back(SimdLevel::kAvx2);
    return levels;
}

// Any level other than AVX2 is reported as SSE2, which holds because callers pass only what
// VectorLevels returned.
const char* Name(SimdLevel level) {
    return level == SimdLevel::kAvx2 ? "AVX2" : "SSE2";
}

template <typename T>
std::vector<T> RandomSamples(std::mt19937& random, std::size_t n) {
    // One-byte samples span 0 to 255; the wider type takes its upper bound from kMax16 in the
    // kernels header.
    constexpr int kMax = sizeof(T) == 1 ? 255 : kMax16;
    // Drawn as int and cast afterwards, because the standard distribution is not defined for
    // one-byte types.
    std::uniform_int_distribution<int> sample(0, kMax);
    std::vector<T> samples(n);
    for (T& s : samples) s = static_cast<T>(sample(random));
    return samples;
}

// Weights of either sign whose magnitudes add up to at most 1.3, as Lanczos-3's do, so that
// sums reach past both ends of the range and are clamped.
std::vector<std::int16_t> RandomWeights(std::mt19937& random, std::size_t n, int count) {
    // Sharing 21000 between the weights bounds the sum of magnitudes whatever the signs: a count
    // of 13 gives a limit of 1615, at most 20995 in all. Even a count of 1 stays within an
    // int16_t.
    const int limit = 21000 / count;
    std::uniform_int_distribution<int> weight(-limit, limit);
    std::vector<std::int16_t> weights(n);
    for (std::int16_t& w : weights) w = static_cast<std::int16_t>(weight(random));
    return weights;
}

// Needs count no greater than inWidth, or CheckRows would compute window starts before the row.
struct RowCase {
    int inWidth, outWidth, count;
};

// Filters one random row twice with the same taps, once by the plain loops and once at the given
// level, and expects equal samples.
template <typename T>
void CheckRows(int channels, const RowCase& c, SimdLevel level, std::mt19937& random) {
    Taps taps;
    taps.count = c.count;
    // Windows from the row's start to its end, the last ones at the very end.
    for (int x = 0; x < c.outWidth; ++x) {
        // The last start at which a window of count samples still ends inside the row.
        const int room = c.inWidth - c.count;
        // Spreads the starts evenly from 0 to room: 17 -> 5 by 13 has room 4 and starts 0, 1, 2,
        // 3, 4. A single output pixel takes the last start directly, which also avoids dividing by
        // zero.
        taps.first.push_back(c.outWidth == 1 ? room
                                             : static_cast<int>(1LL * x * room / (c.outWidth - 1)));
    }
    // Each output pixel has its own run of count weights, so the table holds outWidth * count of
    // them.
    taps.weights = RandomWeights(random, static_cast<std::size_t>(c.outWidth) * c.count, c.count);
    const std::vector<T> in =
        RandomSamples<T>(random, static_cast<std::size_t>(c.inWidth) * channels);
    // Lengths are in samples, not pixels: each pixel has one sample per channel.
    const std::size_t outSamples = static_cast<std::size_t>(c.outWidth) * channels;
    std::vector<T> expected(outSamples);
    std::vector<T> actual(outSamples);
    RowResampler<T>(taps, channels, c.inWidth, c.outWidth, SimdLevel::kScalar)
        .Filter(in.data(), expected.data());
    RowResampler<T>(taps, channels, c.inWidth, c.outWidth, level).Filter(in.data(), actual.data());
    EXPECT_EQ(actual, expected) << Name(level) << ", " << channels << " channels of "
                                << sizeof(T) * 8 << " bits, " << c.inWidth << " -> " << c.outWidth
                                << " by " << c.count;
}

TEST(ResampleLoopsTest, RowLoopsGiveThePlainLoopsBytes) {
    if (VectorLevels().empty()) GTEST_SKIP() << "this processor has no vector loops";
    // Where count equals inWidth, each window covers the whole row and there is no slack after it.
    // The other cases mix odd and even counts, short rows and long ones, reducing and enlarging.
    const RowCase cases[] = {
        {1, 1, 1},     {2, 9, 2},       {5, 3, 5},    {7, 20, 7},   {13, 13, 13},
        {16, 4, 16},   {17, 5, 13},     {31, 31, 7},  {33, 64, 13}, {64, 3, 61},
        {100, 37, 21}, {1363, 720, 13}, {40, 600, 7}, {9, 2, 9},    {300, 2, 300},
    };
    // A fixed seed, so a failing case comes up again on the next run of the same build.
    std::mt19937 random(29);
    for (const SimdLevel level : VectorLevels()) {
        for (const RowCase& c : cases) {
            for (const int channels : {1, 3, 4})
                CheckRows<std::uint8_t>(channels, c, level, random);
            CheckRows<std::uint16_t>(4, c, level, random);
        }
    }
}

// Blends 2 * pairs random rows of n samples into one, by the plain loop and by the level's loop,
// with the same weights.
template <typename T>
void CheckColumns(int pairs, std::size_t n, SimdLevel level, std::mt19937& random) {
    std::vector<std::vector<T>> rows;
    std::vector<const T*> pointers;
    for (int k = 0; k < 2 * pairs; ++k) {
        rows.push_back(RandomSamples<T>(random, n));
        // The pointer survives later growth of rows: moving the inner vectors keeps their buffers
        // where they are.
        pointers.push_back(rows.back().data());
    }
    const std::vector<std::int16_t> w = RandomWeights(random, 2 * pairs, 2 * pairs);
    std::vector<std::int32_t> weights;
    // The column loops take their weights two rows at a time, so weights 2j and 2j + 1 travel
    // together in one 32-bit value.
    for (int j = 0; j < pairs; ++j) weights.push_back(WeightPair(w[2 * j], w[2 * j + 1]));
    std::vector<T> expected(n);
    std::vector<T> actual(n);
    ColumnLoopFor<T>(SimdLevel::kScalar)(pointers.data(), weights.data(), pairs, n,
                                         expected.data());
    ColumnLoopFor<T>(level)(pointers.data(), weights.data(), pairs, n, actual.data());
    EXPECT_EQ(actual, expected) << Name(level) << ", " << sizeof(T) * 8 << " bits, " << pairs
                                << " pairs of rows of " << n;
}

TEST(ResampleLoopsTest, ColumnLoopsGiveThePlainLoopsBytes) {
    if (VectorLevels().empty()) GTEST_SKIP() << "this processor has no vector loops";
    std::mt19937 random(2029);
    for (const SimdLevel level : VectorLevels()) {
        // From 2 rows up to 80, with odd and even numbers of pairs.
        for (const int pairs : {1, 2, 7, 40}) {
            // Lengths on, just below and just above 8, 16 and 32 samples exercise the hand-over
            // from whole vectors to the leftover samples.
            for (const std::size_t n : {1, 7, 8, 15, 16, 17, 31, 32, 33, 63, 100, 2160}) {
                CheckColumns<std::uint8_t>(pairs, n, level, random);
                CheckColumns<std::uint16_t>(pairs, n, level, random);
            }
        }
    }
}

struct PictureCase {
    int width, height, newWidth, newHeight;
};

// Whole pictures: random samples, or only 0 and 255 (the strongest ringing, clamped at both
// ends), at every depth the resampler takes, premultiplied at 32 bits too.
TEST(ResampleTest, EveryLevelGivesThePlainLoopsBytes) {
    if (VectorLevels().empty()) GTEST_SKIP() << "this processor has no vector loops";
    // Besides plain reductions and enlargements, these cover one-pixel sides, a side that keeps
    // its length (64x64 to 64x20) and pictures that grow one way while shrinking the other (5x5 to
    // 2000x3).
    const PictureCase cases[] = {
        {300, 200, 160, 106}, {100, 80, 300, 240}, {1, 1, 7, 5},     {1, 50, 3, 17},
        {200, 1, 37, 1},      {50, 3, 49, 2},      {64, 64, 64, 20}, {40, 40, 3, 3},
        {1000, 30, 7, 30},    {5, 5, 2000, 3},     {33, 7, 1, 1},    {29, 31, 31, 29},
    };
    struct Depth {
        int bits;
        bool premultiply;
    };
    const Depth depths[] = {{8, false}, {24, false}, {32, false}, {32, true}};
    std::mt19937 random(1729);
    for (const PictureCase& c : cases) {
        for (const Depth& d : depths) {
            for (const bool extremes : {false, true}) {
                RasterImage source;
                ASSERT_TRUE(source.Allocate(c.width, c.height, d.bits, 0));
                std::uniform_int_distribution<int> sample(0, 255);
                for (int y = 0; y < c.height; ++y) {
                    std::uint8_t* row = source.Row(y);
                    for (std::size_t i = 0; i < source.rowBytes(); ++i) {
                        const int s = sample(random);
                        // For extremes the lowest bit decides: 6 becomes 0 and 7 becomes 255.
                        row[i] = static_cast<std::uint8_t>(extremes ? (s & 1) * 255 : s);
                    }
                }
                // The plain result is made once for each source and serves as the reference for
                // each vector level.
                RasterImage expected;
                ASSERT_TRUE(ResampleImage(source, expected, c.newWidth, c.newHeight, d.premultiply,
                                          SimdLevel::kScalar));
                for (const SimdLevel level : VectorLevels()) {
                    SCOPED_TRACE(testing::Message()
                                 << Name(level) << ": " << c.width << "x" << c.height << " -> "
                                 << c.newWidth << "x" << c.newHeight << " at " << d.bits
                                 << (d.premultiply ? " premultiplied" : "")
                                 << (extremes ? ", 0 and 255" : ""));
                    RasterImage actual;
                    ASSERT_TRUE(ResampleImage(source, actual, c.newWidth, c.newHeight,
                                              d.premultiply, level));
                    // Counting the differing bytes reports a broken loop as one failure with its
                    // extent, not as one failure per byte.
                    int different = 0;
                    for (int y = 0; y < c.newHeight; ++y) {
                        const std::uint8_t* a = actual.Row(y);
                        const std::uint8_t* e = expected.Row(y);
                        for (std::size_t i = 0; i < actual.rowBytes(); ++i)
                            different += a[i] != e[i];
                    }
                    EXPECT_EQ(different, 0);
                }
            }
        }
    }
}

}  // namespace
}  // namespace varnel
