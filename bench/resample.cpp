// The Lanczos resampler alone on the picture of sharp's benchmark task as the JPEG reader hands
// it over (2725 x 2225 decoded at 1/2: 1363 x 1113) fitted into 720 x 588, at each level of its
// inner loops, for every depth it takes:
//   varnel-bench-resample [RUNS [LOOPS [DEPTH]]]
// RUNS: 21 unless given; LOOPS plain, SSE2 or AVX2 and DEPTH 8, 24, 32 or 32p (premultiplied):
// time those alone, as for a profile.
// Prints the median milliseconds of one resample per level and depth, its speed-up over the plain
// loops, and whether the bytes are those of the plain loops. Exits with 1 when they are not.
#include "pixels/resample.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

#include "pixels/resample_kernels.h"

namespace {

using varnel::RasterImage;
using varnel::SimdLevel;

constexpr int kWidth = 1363;
constexpr int kHeight = 1113;
constexpr int kNewWidth = 720;
constexpr int kNewHeight = 588;

bool Same(const RasterImage& a, const RasterImage& b) {
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.Row(y), b.Row(y), a.rowBytes()) != 0) return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 21;
    const char* only = argc > 2 ? argv[2] : nullptr;
    const char* onlyDepth = argc > 3 ? argv[3] : nullptr;
    struct Depth {
        const char* name;
        const char* code;
        int bits;
        bool premultiply;
    };
    const Depth depths[] = {{"24-bit", "24", 24, false},
                            {"8-bit grey", "8", 8, false},
                            {"32-bit", "32", 32, false},
                            {"32-bit premultiplied", "32p", 32, true}};
    struct Level {
        const char* name;
        SimdLevel level;
    };
    std::vector<Level> levels{{"plain", SimdLevel::kScalar}};
    if (varnel::BestSimdLevel() >= SimdLevel::kSse2) levels.push_back({"SSE2", SimdLevel::kSse2});
    if (varnel::BestSimdLevel() >= SimdLevel::kAvx2) levels.push_back({"AVX2", SimdLevel::kAvx2});
    std::printf("%d x %d -> %d x %d, median of %d runs\n", kWidth, kHeight, kNewWidth, kNewHeight,
                runs);
    std::printf("%-22s %-6s %9s %9s  %s\n", "depth", "loops", "ms", "speed-up", "bytes");
    bool allSame = true;
    std::mt19937 random(29);
    for (const Depth& d : depths) {
        if (onlyDepth != nullptr && std::strcmp(onlyDepth, d.code) != 0) continue;
        RasterImage source;
        if (!source.Allocate(kWidth, kHeight, d.bits, 0)) return 2;
        std::uniform_int_distribution<int> sample(0, 255);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* row = source.Row(y);
            for (std::size_t i = 0; i < source.rowBytes(); ++i) {
                row[i] = static_cast<std::uint8_t>(sample(random));
            }
        }
        RasterImage reference;
        double plain = 0.0;
        for (const Level& l : levels) {
            if (only != nullptr && std::strcmp(only, l.name) != 0) {
                if (l.level == SimdLevel::kScalar) {
                    if (!varnel::ResampleImage(source, reference, kNewWidth, kNewHeight,
                                               d.premultiply, l.level)) {
                        return 2;
                    }
                }
                continue;
            }
            std::vector<double> times;
            RasterImage target;
            for (int r = 0; r < runs; ++r) {
                const auto start = std::chrono::steady_clock::now();
                if (!varnel::ResampleImage(source, target, kNewWidth, kNewHeight, d.premultiply,
                                           l.level)) {
                    return 2;
                }
                times.push_back(std::chrono::duration<double, std::milli>(
                                    std::chrono::steady_clock::now() - start)
                                    .count());
            }
            std::nth_element(times.begin(), times.begin() + runs / 2, times.end());
            const double ms = times[static_cast<std::size_t>(runs / 2)];
            bool same = true;
            if (l.level == SimdLevel::kScalar) {
                plain = ms;
                reference = std::move(target);
            } else {
                same = Same(target, reference);
                allSame = allSame && same;
            }
            std::printf("%-22s %-6s %9.2f %8.2fx  %s\n", d.name, l.name, ms,
                        plain > 0.0 ? plain / ms : 0.0,
                        l.level == SimdLevel::kScalar ? "reference"
                        : same                        ? "same"
                                                      : "DIFFERENT");
        }
    }
    return allSame ? 0 : 1;
}
