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

// Samples are 8-bit values, or for premultiplied pictures 16-bit products of two 8-bit values
// (alpha x 255, colour x alpha), at most kMax16. Lanczos-3's normalised weights never add up to
// more than 1.3 in magnitude, so a sum of 16-bit samples times 14-bit weights fits in 32 bits.
constexpr std::int32_t kMax16 = 255 * 255;

template <typename T>
T Clamp(std::int32_t sum) {
    constexpr std::int32_t kMax = sizeof(T) == 1 ? 255 : kMax16;
    return static_cast<T>(std::clamp(sum >> kWeightBits, 0, kMax));
}

template <int C, typename T>
void FilterRow(const T* in, T* out, int outWidth, const Taps& taps) {
    const int count = taps.count;
    const std::int16_t* w = taps.weights.data();
    for (int x = 0; x < outWidth; ++x, w += count) {
        const T* s = in + static_cast<std::size_t>(taps.first[x]) * C;
        std::int32_t sum[C];
        for (int c = 0; c < C; ++c) sum[c] = kHalf;
        for (int k = 0; k < count; ++k) {
            for (int c = 0; c < C; ++c) sum[c] += w[k] * s[k * C + c];
        }
        for (int c = 0; c < C; ++c) out[x * C + c] = Clamp<T>(sum[c]);
    }
}

template <typename T>
using RowFilter = void (*)(const T*, T*, int, const Taps&);

template <typename T>
RowFilter<T> RowFilterFor(int bytesPerPixel) {
    switch (bytesPerPixel) {
        case 1:
            return &FilterRow<1, T>;
        case 3:
            return &FilterRow<3, T>;
        default:
            return &FilterRow<4, T>;
    }
}

// Alpha-red-green-blue pixels into 16-bit samples: alpha x 255 and each colour x alpha, exactly.
void Premultiply(const std::uint8_t* in, std::uint16_t* out, int width) {
    for (int x = 0; x < width * 4; x += 4) {
        const unsigned a = in[x];
        out[x] = static_cast<std::uint16_t>(a * 255);
        for (int c = 1; c < 4; ++c) out[x + c] = static_cast<std::uint16_t>(in[x + c] * a);
    }
}

// The inverse of Premultiply, rounded; colours of fully transparent pixels become 0.
void Unpremultiply(const std::uint16_t* in, std::uint8_t* out, int width) {
    for (int x = 0; x < width * 4; x += 4) {
        const std::uint32_t a = in[x];
        out[x] = static_cast<std::uint8_t>((a + 127) / 255);
        // colour = c x 255 / a, from a 32-bit reciprocal of a.
        const std::uint64_t reciprocal = a == 0 ? 0 : ((255ull << 32) + a / 2) / a;
        for (int c = 1; c < 4; ++c) {
            const std::uint64_t colour = (in[x + c] * reciprocal + (1ull << 31)) >> 32;
            out[x + c] = static_cast<std::uint8_t>(std::min<std::uint64_t>(colour, 255));
        }
    }
}

// Source rows filtered horizontally on demand into a ring of as many rows as the vertical
// filter spans; as the vertical windows only move down, each source row is filtered once.
// Samples are T: 8-bit, or 16-bit premultiplied.
template <typename T>
class FilteredRows {
  public:
    FilteredRows(const RasterImage& source, int outWidth, int rows)
        : source_(source),
          taps_(outWidth == source.width() ? Taps{} : MakeTaps(source.width(), outWidth)),
          filter_(RowFilterFor<T>(source.bytesPerPixel())),
          outWidth_(outWidth),
          rowSamples_(static_cast<std::size_t>(outWidth) * source.bytesPerPixel()),
          rows_(rows),
          ring_(rowSamples_ * rows),
          premultiplied_(sizeof(T) == 2 ? source.rowBytes() : 0) {}

    const T* Row(int y) {
        while (next_ <= y) Filter(next_++);
        return &ring_[static_cast<std::size_t>(y % rows_) * rowSamples_];
    }

  private:
    void Filter(int y) {
        const T* in = nullptr;
        if constexpr (sizeof(T) == 2) {
            Premultiply(source_.Row(y), premultiplied_.data(), source_.width());
            in = premultiplied_.data();
        } else {
            in = source_.Row(y);
        }
        T* out = &ring_[static_cast<std::size_t>(y % rows_) * rowSamples_];
        if (taps_.count == 0) {
            std::copy(in, in + rowSamples_, out);
        } else {
            filter_(in, out, outWidth_, taps_);
        }
    }

    const RasterImage& source_;
    Taps taps_;  // no taps: the width is kept
    RowFilter<T> filter_;
    int outWidth_;
    std::size_t rowSamples_;
    int rows_;
    std::vector<T> ring_;
    std::vector<T> premultiplied_;
    int next_ = 0;
};

template <typename T>
void FilterColumns(FilteredRows<T>& rows, const Taps& taps, int y, std::vector<std::int32_t>& sum,
                   T* out) {
    std::fill(sum.begin(), sum.end(), kHalf);
    const std::int16_t* w = &taps.weights[static_cast<std::size_t>(y) * taps.count];
    const std::size_t n = sum.size();
    for (int k = 0; k < taps.count; ++k) {
        const std::int32_t weight = w[k];
        const T* in = rows.Row(taps.first[y] + k);
        if (weight == 0) continue;
        std::int32_t* s = sum.data();
        for (std::size_t i = 0; i < n; ++i) s[i] += weight * in[i];
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = Clamp<T>(sum[i]);
}

}  // namespace

bool ResampleImage(const RasterImage& source, RasterImage& target, int width, int height,
                   bool premultiply) {
    const int depth = source.bitsPerPixel();
    if (source.empty() || source.paletteCount() > 0 || (depth != 8 && depth != 24 && depth != 32) ||
        !target.Allocate(width, height, depth, 0)) {
        return false;
    }
    const Taps taps = MakeTaps(source.height(), height);
    std::vector<std::int32_t> sum(target.rowBytes());
    if (!premultiply || depth != 32) {
        FilteredRows<std::uint8_t> rows(source, width, taps.count);
        for (int y = 0; y < height; ++y) FilterColumns(rows, taps, y, sum, target.Row(y));
        return true;
    }
    FilteredRows<std::uint16_t> rows(source, width, taps.count);
    std::vector<std::uint16_t> row(target.rowBytes());
    for (int y = 0; y < height; ++y) {
        FilterColumns(rows, taps, y, sum, row.data());
        Unpremultiply(row.data(), target.Row(y), width);
    }
    return true;
}

}  // namespace varnel
