#include "pixels/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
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

// Windows of up to this many inputs keep their weights in double precision while they are
// normalised.
constexpr int kKeptWeights = 1 << 16;

// The filter along one axis: output i is the sum over k < count() of its weights times input
// first + k. Every output has the same count (zero weights where its window is shorter), and
// every window lies inside the input. Windows are centred on each output pixel's centre mapped
// into the input, widened by the reduction so that a reduction averages every input pixel; cut at
// the picture's edges and normalised there. A window is computed when it is asked for, so that no
// table grows with the input's length (a thin picture's long side).
class AxisFilter {
  public:
    AxisFilter(int inSize, int outSize)
        : inSize_(inSize),
          scale_(static_cast<double>(inSize) / outSize),
          filterScale_(std::max(scale_, 1.0)),
          support_(kSupport * filterScale_),
          count_(std::min(static_cast<int>(std::ceil(support_)) * 2 + 1, inSize)),
          w_(static_cast<std::size_t>(std::min(count_, kKeptWeights))) {}

    int count() const { return count_; }

    // Fills weights[0, count()) for output i; returns the window's first input.
    int Window(int i, std::int16_t* weights) {
        const double centre = (i + 0.5) * scale_;
        const int low = std::max(static_cast<int>(centre - support_ + 0.5), 0);
        const int high = std::min(static_cast<int>(centre + support_ + 0.5), inSize_);
        const int n = std::clamp(high - low, 1, count_);
        // A window longer than kKeptWeights has its weights made twice rather than kept.
        const bool kept = n <= kKeptWeights;
        const auto weight = [&](int k) {
            return kept ? w_[k] : Lanczos3((low + k - centre + 0.5) / filterScale_);
        };
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            const double w = Lanczos3((low + k - centre + 0.5) / filterScale_);
            if (kept) w_[k] = w;
            sum += w;
        }
        const int start = std::min(low, inSize_ - count_);
        std::fill(weights, weights + count_, std::int16_t{0});
        std::int16_t* out = weights + (low - start);
        int total = 0;
        int largest = 0;
        for (int k = 0; k < n; ++k) {
            out[k] = static_cast<std::int16_t>(
                std::lround(sum != 0.0 ? weight(k) / sum * (1 << kWeightBits) : k == 0));
            total += out[k];
            if (std::abs(out[k]) > std::abs(out[largest])) largest = k;
        }
        // Rounding leaves the sum a little off one: the largest weight takes the difference.
        out[largest] = static_cast<std::int16_t>(out[largest] + (1 << kWeightBits) - total);
        return start;
    }

  private:
    int inSize_;
    double scale_;
    double filterScale_;
    double support_;
    int count_;
    std::vector<double> w_;
};

// The windows of outputs [from, to) of one axis as a table: output from + i reads inputs
// first[i] + k, k < count, with weights[i * count + k]. Empty (count 0) when the size is kept.
struct Taps {
    int count = 0;
    std::vector<int> first;
    std::vector<std::int16_t> weights;
};

Taps MakeTaps(AxisFilter& filter, int from, int to) {
    Taps taps;
    taps.count = filter.count();
    taps.first.resize(static_cast<std::size_t>(to - from));
    taps.weights.resize(static_cast<std::size_t>(to - from) * taps.count);
    for (int i = from; i < to; ++i) {
        taps.first[i - from] =
            filter.Window(i, &taps.weights[static_cast<std::size_t>(i - from) * taps.count]);
    }
    return taps;
}

// The horizontal tables of one stripe of output columns hold at most this many weights, and a
// stripe of a picture whose width is kept at most kStripeColumns columns: the scratch memory
// (tables, filtered rows, sums) follows the stripe, not the picture's width.
constexpr int kMaxStripeWeights = 1 << 20;
constexpr int kStripeColumns = 1 << 16;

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

// The source columns [in0, in1) of each row filtered horizontally on demand into one stripe of
// output columns, kept in a ring of as many rows as the vertical filter spans; as the vertical
// windows only move down, each source row is filtered once per stripe. Samples are T: 8-bit, or
// 16-bit premultiplied. taps.first counts from in0; no taps: the columns are copied.
template <typename T>
class FilteredRows {
  public:
    FilteredRows(const RasterImage& source, int in0, int in1, Taps taps, int outWidth, int rows)
        : source_(source),
          in0_(in0),
          inWidth_(in1 - in0),
          taps_(std::move(taps)),
          filter_(RowFilterFor<T>(source.bytesPerPixel())),
          outWidth_(outWidth),
          rowSamples_(static_cast<std::size_t>(outWidth) * source.bytesPerPixel()),
          rows_(rows),
          ring_(rowSamples_ * rows),
          premultiplied_(sizeof(T) == 2 ? static_cast<std::size_t>(inWidth_) * 4 : 0) {}

    const T* Row(int y) {
        while (next_ <= y) Filter(next_++);
        return &ring_[static_cast<std::size_t>(y % rows_) * rowSamples_];
    }

  private:
    void Filter(int y) {
        const std::uint8_t* row =
            source_.Row(y) + static_cast<std::size_t>(in0_) * source_.bytesPerPixel();
        const T* in = nullptr;
        if constexpr (sizeof(T) == 2) {
            Premultiply(row, premultiplied_.data(), inWidth_);
            in = premultiplied_.data();
        } else {
            in = row;
        }
        T* out = &ring_[static_cast<std::size_t>(y % rows_) * rowSamples_];
        if (taps_.count == 0) {
            std::copy(in, in + rowSamples_, out);
        } else {
            filter_(in, out, outWidth_, taps_);
        }
    }

    const RasterImage& source_;
    int in0_;
    int inWidth_;
    Taps taps_;
    RowFilter<T> filter_;
    int outWidth_;
    std::size_t rowSamples_;
    int rows_;
    std::vector<T> ring_;
    std::vector<T> premultiplied_;
    int next_ = 0;
};

// One output row of a stripe: the filtered rows [first, first + count) weighed by weights.
template <typename T>
void FilterColumns(FilteredRows<T>& rows, const std::vector<std::int16_t>& weights, int first,
                   std::vector<std::int32_t>& sum, T* out) {
    std::fill(sum.begin(), sum.end(), kHalf);
    const std::size_t n = sum.size();
    for (std::size_t k = 0; k < weights.size(); ++k) {
        const std::int32_t weight = weights[k];
        const T* in = rows.Row(first + static_cast<int>(k));
        if (weight == 0) continue;
        std::int32_t* s = sum.data();
        for (std::size_t i = 0; i < n; ++i) s[i] += weight * in[i];
    }
    for (std::size_t i = 0; i < n; ++i) out[i] = Clamp<T>(sum[i]);
}

// Output columns [x0, x1) of every row: the source columns their windows read, filtered
// horizontally into a ring, then vertically one output row at a time from the top.
template <typename T>
void ResampleStripe(const RasterImage& source, RasterImage& target, AxisFilter* across,
                    AxisFilter& down, int x0, int x1, bool premultiply) {
    const int bytes = source.bytesPerPixel();
    const int width = x1 - x0;
    int in0 = x0;
    int in1 = x1;
    Taps taps;
    if (across != nullptr) {
        taps = MakeTaps(*across, x0, x1);
        in0 = taps.first.front();
        in1 = taps.first.back() + taps.count;
        for (int& first : taps.first) first -= in0;
    }
    FilteredRows<T> rows(source, in0, in1, std::move(taps), width, down.count());
    std::vector<std::int16_t> weights(static_cast<std::size_t>(down.count()));
    std::vector<std::int32_t> sum(static_cast<std::size_t>(width) * bytes);
    std::vector<T> row(premultiply ? sum.size() : 0);
    for (int y = 0; y < target.height(); ++y) {
        const int first = down.Window(y, weights.data());
        std::uint8_t* out = target.Row(y) + static_cast<std::size_t>(x0) * bytes;
        if constexpr (sizeof(T) == 2) {
            FilterColumns(rows, weights, first, sum, row.data());
            Unpremultiply(row.data(), out, width);
        } else {
            FilterColumns(rows, weights, first, sum, out);
        }
    }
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
    AxisFilter down(source.height(), height);
    std::optional<AxisFilter> across;
    if (width != source.width()) across.emplace(source.width(), width);
    const int stripe = across ? std::max(1, kMaxStripeWeights / across->count()) : kStripeColumns;
    for (int x0 = 0; x0 < width; x0 += std::min(stripe, width - x0)) {
        const int x1 = x0 + std::min(stripe, width - x0);
        AxisFilter* horizontal = across ? &*across : nullptr;
        if (premultiply) {
            ResampleStripe<std::uint16_t>(source, target, horizontal, down, x0, x1, true);
        } else {
            ResampleStripe<std::uint8_t>(source, target, horizontal, down, x0, x1, false);
        }
    }
    return true;
}

}  // namespace varnel
