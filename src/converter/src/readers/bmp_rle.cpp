#include "readers/bmp_rle.h"

#include <algorithm>

namespace varnel {
namespace {

// The position runs write to; x stops at the right edge so that it never grows unbounded.
class RleCursor {
  public:
    RleCursor(int width, int height, bool fourBit, const std::function<std::uint8_t*(int)>& row)
        : width_(width), height_(height), fourBit_(fourBit), row_(row) {}

    bool done() const { return y_ >= height_; }
    bool rowFull() const { return x_ >= width_; }
    bool lastRow() const { return y_ == height_ - 1; }

    // Writes count pixels; value(i) gives the byte that holds pixel i of the run.
    template <typename Value>
    void Run(int count, Value value) {
        std::uint8_t* out = y_ < height_ ? row_(y_) : nullptr;
        for (int i = 0; i < count && x_ < width_; ++i, ++x_) {
            const std::uint8_t byte = value(i);
            out[x_] =
                fourBit_ ? static_cast<std::uint8_t>(i % 2 == 0 ? byte >> 4 : byte & 15) : byte;
        }
    }
    void EndOfLine() {
        x_ = 0;
        ++y_;
    }
    void Move(int dx, int dy) {
        x_ = std::min(x_ + dx, width_);
        y_ = std::min(y_ + dy, height_);
    }

  private:
    int x_ = 0;
    int y_ = 0;
    int width_;
    int height_;
    bool fourBit_;
    const std::function<std::uint8_t*(int)>& row_;
};

}  // namespace

BmpRleEnd DecodeBmpRle(const std::uint8_t* data, std::size_t size, int width, int height,
                       bool fourBit, const std::function<std::uint8_t*(int)>& row) {
    RleCursor cursor(width, height, fourBit, row);
    std::size_t at = 0;
    while (!cursor.done()) {
        if (size - at < 2) {
            // A last row filled to its end needs no closing escape.
            return cursor.lastRow() && cursor.rowFull() ? BmpRleEnd::Complete
                                                        : BmpRleEnd::EndedEarly;
        }
        const int count = data[at];
        const std::uint8_t value = data[at + 1];
        at += 2;
        if (count > 0) {
            cursor.Run(count, [value](int) { return value; });
        } else if (value == 0) {
            cursor.EndOfLine();
        } else if (value == 1) {
            return BmpRleEnd::Complete;
        } else if (value == 2) {
            if (size - at < 2) return BmpRleEnd::EndedEarly;
            cursor.Move(data[at], data[at + 1]);
            at += 2;
        } else {
            // Absolute run of value pixels, its bytes padded to an even count.
            const std::size_t bytes = fourBit ? (value + 1u) / 2 : value;
            const std::size_t held = std::min(bytes, size - at);
            const std::uint8_t* run = data + at;
            const int pixels =
                static_cast<int>(fourBit ? std::min<std::size_t>(value, 2 * held) : held);
            cursor.Run(pixels, [run, fourBit](int i) { return run[fourBit ? i / 2 : i]; });
            if (held < bytes) return BmpRleEnd::EndedEarly;
            at += std::min(bytes + bytes % 2, size - at);
        }
    }
    return BmpRleEnd::Complete;
}

}  // namespace varnel
