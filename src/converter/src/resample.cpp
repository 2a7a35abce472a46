#include "resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace varnel {
namespace {

constexpr int kWeightBits = 14;
constexpr std::int32_t kHalf = 1 << (kWeightBits - 1);
constexpr double kSupport = 3.0;
constexpr double kPi = 3.14159265358979323846;

double Sinc(double x) {
    if (x == 0.0) return 1.0;
    x *= kPi;
    return std::sin(x) / x;
}

double Lanczos3(double x) {
    return x > -kSupport && x < kSupport ? Sinc(x) * Sinc(x / kSupport) : 0.0;
}

// The filter along one axis: output i is the sum over k < count of weights[i * count + k] times
// input first[i] + k. Every output has the same count (zero weights where its window is
// shorter), and every window lies inside the input.
struct Taps {
    int count = 0;
    std::vector<int> first;
    std::vector<std::int16_t> weights;
};

// Windows centred on each output pixel's centre mapped into the input, widened by the
// reduction so that a reduction averages every input pixel; cut at the picture's edges and
// normalised there.
Taps MakeTaps(int inSize, int outSize) {
    const double scale = static_cast<double>(inSize) / outSize;
    const double filterScale = std::max(scale, 1.0);
    const double support = kSupport * filterScale;
    Taps taps;
    taps.count = std::min(static_cast<int>(std::ceil(support)) * 2 + 1, inSize);
    taps.first.resize(outSize);
    taps.weights.assign(static_cast<std::size_t>(outSize) * taps.count, 0);
    std::vector<double> w(taps.count);
    for (int i = 0; i < outSize; ++i) {
        const double centre = (i + 0.5) * scale;
        const int low = std::max(static_cast<int>(centre - support + 0.5), 0);
        const int high = std::min(static_cast<int>(centre + support + 0.5), inSize);
        const int n = std::clamp(high - low, 1, taps.count);
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            w[k] = Lanczos3((low + k - centre + 0.5) / filterScale);
            sum += w[k];
        }
        const int start = std::min(low, inSize - taps.count);
        taps.first[i] = start;
        std::int16_t* out = &taps.weights[static_cast<std::size_t>(i) * taps.count + (low - start)];
        int total = 0;
        int largest = 0;
        for (int k = 0; k < n; ++k) {
            out[k] = static_cast<std::int16_t>(
                std::lround(sum != 0.0 ? w[k] / sum * (1 << kWeightBits) : k == 0));
            total += out[k];
            if (std::abs(out[k]) > std::abs(out[largest])) largest = k;
        }
        // Rounding leaves the sum a little off one: the largest weight takes the difference.
        out[largest] = static_cast<std::int16_t>(out[largest] + (1 << kWeightBits) - total);
    }
    return taps;
}

std::uint8_t Clamp8(std::int32_t sum) {
    return static_cast<std::uint8_t>(std::clamp(sum >> kWeightBits, 0, 255));
}

template <int C>
void FilterRow(const std::uint8_t* in, std::uint8_t* out, int outWidth, const Taps& taps) {
    const int count = taps.count;
    const std::int16_t* w = taps.weights.data();
    for (int x = 0; x < outWidth; ++x, w += count) {
        const std::uint8_t* s = in + static_cast<std::size_t>(taps.first[x]) * C;
        std::int32_t sum[C];
        for (int c = 0; c < C; ++c) sum[c] = kHalf;
        for (int k = 0; k < count; ++k) {
            for (int c = 0; c < C; ++c) sum[c] += w[k] * s[k * C + c];
        }
        for (int c = 0; c < C; ++c) out[x * C + c] = Clamp8(sum[c]);
    }
}

using RowFilter = void (*)(const std::uint8_t*, std::uint8_t*, int, const Taps&);

RowFilter RowFilterFor(int bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1:
            return &FilterRow<1>;
        case 3:
            return &FilterRow<3>;
        default:
            return &FilterRow<4>;
    }
}

// Alpha-red-green-blue pixels: each colour times alpha / 255, rounded.
void Premultiply(const std::uint8_t* in, std::uint8_t* out, int width) {
    for (int x = 0; x < width * 4; x += 4) {
        const unsigned a = in[x];
        out[x] = static_cast<std::uint8_t>(a);
        for (int c = 1; c < 4; ++c) {
            const unsigned v = in[x + c] * a + 128;
            out[x + c] = static_cast<std::uint8_t>((v + (v >> 8)) >> 8);
        }
    }
}

// The inverse of Premultiply, through 16-bit reciprocals of alpha; colours of fully transparent
// pixels become 0.
void Unpremultiply(std::uint8_t* row, int width, const std::uint32_t* reciprocal) {
    for (int x = 0; x < width * 4; x += 4) {
        const std::uint32_t r = reciprocal[row[x]];
        for (int c = 1; c < 4; ++c) {
            row[x + c] = static_cast<std::uint8_t>(
                std::min<std::uint32_t>((row[x + c] * r + (1u << 15)) >> 16, 255));
        }
    }
}

// Source rows filtered horizontally on demand into a ring of as many rows as the vertical
// filter spans; as the vertical windows only move down, each source row is filtered once.
class FilteredRows {
  public:
    FilteredRows(const RasterImage& source, int outWidth, int rows, bool premultiply)
        : source_(source),
          taps_(outWidth == source.width() ? Taps{} : MakeTaps(source.width(), outWidth)),
          filter_(RowFilterFor(source.bytesPerPixel())),
          outWidth_(outWidth),
          rowBytes_(static_cast<std::size_t>(outWidth) * source.bytesPerPixel()),
          rows_(rows),
          ring_(rowBytes_ * rows),
          premultiplied_(premultiply ? source.rowBytes() : 0) {}

    const std::uint8_t* Row(int y) {
        while (next_ <= y) Filter(next_++);
        return &ring_[static_cast<std::size_t>(y % rows_) * rowBytes_];
    }

  private:
    void Filter(int y) {
        const std::uint8_t* in = source_.Row(y);
        if (!premultiplied_.empty()) {
            Premultiply(in, premultiplied_.data(), source_.width());
            in = premultiplied_.data();
        }
        std::uint8_t* out = &ring_[static_cast<std::size_t>(y % rows_) * rowBytes_];
        if (taps_.count == 0) {
            std::copy(in, in + rowBytes_, out);
        } else {
            filter_(in, out, outWidth_, taps_);
        }
    }

    const RasterImage& source_;
    Taps taps_;  // no taps: the width is kept
    RowFilter filter_;
    int outWidth_;
    std::size_t rowBytes_;
    int rows_;
    std::vector<std::uint8_t> ring_;
    std::vector<std::uint8_t> premultiplied_;
    int next_ = 0;
};

void FilterColumns(FilteredRows& rows, const Taps& taps, int y, std::vector<std::int32_t>& sum,
                   std::uint8_t* out) {
    std::fill(sum.begin(), sum.end(), kHalf);
    const std::int16_t* w = &taps.weights[static_cast<std::size_t>(y) * taps.count];
    const std::size_t n = sum.size();
    for (int k = 0; k < taps.count; ++k) {
        const std::int32_t weight = w[k];
        const std::uint8_t* in = rows.Row(taps.first[y] + k);
        if (weight == 0) continue;
        std::int32_t* s = sum.data();
        for (std::size_t i = 0; i < n; ++i) s[i] += weight * in[i];
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = Clamp8(sum[i]);
}

}  // namespace

bool ResampleImage(const RasterImage& source, RasterImage& target, int width, int height,
                   bool premultiply) {
    const int depth = source.bitsPerPixel();
    if (source.empty() || source.paletteCount() > 0 || (depth != 8 && depth != 24 && depth != 32) ||
        !target.Allocate(width, height, depth, 0)) {
        return false;
    }
    premultiply = premultiply && depth == 32;
    const Taps taps = MakeTaps(source.height(), height);
    FilteredRows rows(source, width, taps.count, premultiply);
    std::vector<std::int32_t> sum(target.rowBytes());
    std::vector<std::uint32_t> reciprocal(premultiply ? 256 : 0);
    for (std::uint32_t a = 1; a < reciprocal.size(); ++a)
        reciprocal[a] = (255u * 65536 + a / 2) / a;
    for (int y = 0; y < height; ++y) {
        FilterColumns(rows, taps, y, sum, target.Row(y));
        if (premultiply) Unpremultiply(target.Row(y), width, reciprocal.data());
    }
    return true;
}

}  // namespace varnel
