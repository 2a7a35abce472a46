#include "pixels/resample.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "pixels/resample_kernels.h"

namespace varnel {
namespace {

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
          outSize_(outSize),
          scale_(static_cast<double>(inSize) / outSize),
          filterScale_(std::max(scale_, 1.0)),
          support_(kSupport * filterScale_),
          count_(std::min(static_cast<int>(std::ceil(support_)) * 2 + 1, inSize)),
          w_(static_cast<std::size_t>(std::min(count_, kKeptWeights))) {}

    int count() const { return count_; }
    int inSize() const { return inSize_; }
    int outSize() const { return outSize_; }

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
    int outSize_;
    double scale_;
    double filterScale_;
    double support_;
    int count_;
    std::vector<double> w_;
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

// Tables of windows made on this thread, the latest last: the pictures of a batch often share
// their sizes, and a table is the same for the same sizes.
struct KeptTaps {
    int inSize;
    int outSize;
    int from;
    int to;
    Taps taps;
};
constexpr std::size_t kKeptTables = 4;
thread_local std::vector<KeptTaps> keptTaps;

// MakeTaps(filter, from, to), made once for the same sizes on this thread.
const Taps& TapsFor(AxisFilter& filter, int from, int to) {
    for (const KeptTaps& kept : keptTaps) {
        if (kept.inSize == filter.inSize() && kept.outSize == filter.outSize() &&
            kept.from == from && kept.to == to) {
            return kept.taps;
        }
    }
    if (keptTaps.size() == kKeptTables) keptTaps.erase(keptTaps.begin());
    keptTaps.push_back({filter.inSize(), filter.outSize(), from, to, MakeTaps(filter, from, to)});
    return keptTaps.back().taps;
}

// The horizontal tables of one stripe of output columns hold at most this many weights (and
// their copies laid out for the vector loops up to four times as many), and a stripe of a picture
// whose width is kept at most kStripeColumns columns: the scratch memory (tables, filtered rows,
// sums) follows the stripe, not the picture's width.
constexpr int kMaxStripeWeights = 1 << 18;
constexpr int kStripeColumns = 1 << 16;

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
    FilteredRows(const RasterImage& source, int in0, int in1, Taps taps, int outWidth, int rows,
                 SimdLevel level)
        : source_(source),
          in0_(in0),
          inWidth_(in1 - in0),
          filter_(std::move(taps), source.bytesPerPixel(), in1 - in0, outWidth, level),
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
        if (filter_.empty()) {
            std::copy(in, in + rowSamples_, out);
        } else {
            filter_.Filter(in, out);
        }
    }

    const RasterImage& source_;
    int in0_;
    int inWidth_;
    RowResampler<T> filter_;
    std::size_t rowSamples_;
    int rows_;
    std::vector<T> ring_;
    std::vector<T> premultiplied_;
    int next_ = 0;
};

// One output row of a stripe: the filtered rows [first, first + count) weighed by weights, those
// of weight 0 left out and the rest in pairs (an odd one out paired with weight 0).
template <typename T>
class ColumnFilter {
  public:
    ColumnFilter(int count, SimdLevel level)
        : loop_(ColumnLoopFor<T>(level)),
          rows_(static_cast<std::size_t>(count + 1)),
          pairs_(static_cast<std::size_t>(count + 1) / 2) {}

    void Filter(FilteredRows<T>& rows, const std::vector<std::int16_t>& weights, int first,
                std::size_t n, T* out) {
        int used = 0;
        std::int16_t pending = 0;
        for (std::size_t k = 0; k < weights.size(); ++k) {
            const T* in = rows.Row(first + static_cast<int>(k));
            if (weights[k] == 0) continue;
            rows_[used] = in;
            if (used % 2 == 0) {
                pending = weights[k];
            } else {
                pairs_[used / 2] = WeightPair(pending, weights[k]);
            }
            ++used;
        }
        if (used % 2 == 1) {
            rows_[used] = rows_[used - 1];
            pairs_[used / 2] = WeightPair(pending, 0);
            ++used;
        }
        loop_(rows_.data(), pairs_.data(), used / 2, n, out);
    }

  private:
    ColumnLoop<T> loop_;
    std::vector<const T*> rows_;
    std::vector<std::int32_t> pairs_;
};

// Output columns [x0, x1) of every row: the source columns their windows read, filtered
// horizontally into a ring, then vertically one output row at a time from the top.
template <typename T>
void ResampleStripe(const RasterImage& source, RasterImage& target, AxisFilter* across,
                    AxisFilter& down, int x0, int x1, bool premultiply, SimdLevel level) {
    const int bytes = source.bytesPerPixel();
    const int width = x1 - x0;
    int in0 = x0;
    int in1 = x1;
    Taps taps;
    if (across != nullptr) {
        taps = TapsFor(*across, x0, x1);
        in0 = taps.first.front();
        in1 = taps.first.back() + taps.count;
        for (int& first : taps.first) first -= in0;
    }
    FilteredRows<T> rows(source, in0, in1, std::move(taps), width, down.count(), level);
    ColumnFilter<T> columns(down.count(), level);
    std::vector<std::int16_t> weights(static_cast<std::size_t>(down.count()));
    const std::size_t samples = static_cast<std::size_t>(width) * bytes;
    std::vector<T> row(premultiply ? samples : 0);
    // The vertical windows as a table too, unless it would grow with a thin picture's height.
    const int height = target.height();
    const bool table = static_cast<long long>(height) * down.count() <= kMaxStripeWeights;
    const Taps* vertical = table ? &TapsFor(down, 0, height) : nullptr;
    for (int y = 0; y < height; ++y) {
        int first = 0;
        if (vertical != nullptr) {
            const auto at =
                vertical->weights.begin() + static_cast<std::ptrdiff_t>(y) * vertical->count;
            std::copy(at, at + vertical->count, weights.begin());
            first = vertical->first[static_cast<std::size_t>(y)];
        } else {
            first = down.Window(y, weights.data());
        }
        std::uint8_t* out = target.Row(y) + static_cast<std::size_t>(x0) * bytes;
        if constexpr (sizeof(T) == 2) {
            columns.Filter(rows, weights, first, samples, row.data());
            Unpremultiply(row.data(), out, width);
        } else {
            columns.Filter(rows, weights, first, samples, out);
        }
    }
}

}  // namespace

bool ResampleImage(const RasterImage& source, RasterImage& target, int width, int height,
                   bool premultiply) {
    return ResampleImage(source, target, width, height, premultiply, BestSimdLevel());
}

bool ResampleImage(const RasterImage& source, RasterImage& target, int width, int height,
                   bool premultiply, SimdLevel level) {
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
            ResampleStripe<std::uint16_t>(source, target, horizontal, down, x0, x1, true, level);
        } else {
            ResampleStripe<std::uint8_t>(source, target, horizontal, down, x0, x1, false, level);
        }
    }
    return true;
}

}  // namespace varnel
