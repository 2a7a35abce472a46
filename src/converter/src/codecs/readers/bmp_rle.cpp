/*
 * Decodes a BMP run-length stream by walking its bytes once and writing pixels through a cursor
 * that clips to the picture. DecodeBmpRle reads each count or escape, checks that its bytes are
 * there, and passes the cursor a lambda that finds the byte for each pixel of the run. The cursor
 * holds the position between runs and asks the row callback for memory only when a run is written.
 */
#include "codecs/readers/bmp_rle.h"

#include <algorithm>

namespace varnel {
namespace {

// Bytes that hold count pixels of the coding.
std::size_t PixelBytes(BmpRleCoding coding, std::size_t count) {
    switch (coding) {
        case BmpRleCoding::Four:
            // Rounds up, since an odd count leaves half a byte unused: 5 pixels take 3 bytes.
            return (count + 1) / 2;
        case BmpRleCoding::TwentyFour:
            return 3 * count;
        case BmpRleCoding::Eight:
            break;
    }
    return count;
}

// The position runs write to; x stops at the right edge so that it never grows unbounded.
class RleCursor {
  public:
    RleCursor(int width, int height, BmpRleCoding coding,
              const std::function<std::uint8_t*(int)>& row)
        : width_(width), height_(height), coding_(coding), row_(row) {}

    bool done() const { return y_ >= height_; }
    bool rowFull() const { return x_ >= width_; }
    bool lastRow() const { return y_ == height_ - 1; }

    // Writes count pixels; pixel(i) gives the first byte that holds pixel i of the run.
    template <typename Pixel>
    void Run(int count, Pixel pixel) {
        // Fetched once per run, as a run never wraps to the next row; rows that are only skipped
        // over are never requested.
        std::uint8_t* out = y_ < height_ ? row_(y_) : nullptr;
        for (int i = 0; i < count && x_ < width_; ++i, ++x_) {
            const std::uint8_t* in = pixel(i);
            switch (coding_) {
                case BmpRleCoding::Eight:
                    out[x_] = in[0];
                    break;
                case BmpRleCoding::Four:
                    // Parity counts from the start of the run, not from the column, so a run
                    // starting at an odd x still takes the high half first.
                    out[x_] = static_cast<std::uint8_t>(i % 2 == 0 ? in[0] >> 4 : in[0] & 15);
                    break;
                case BmpRleCoding::TwentyFour:
                    std::uint8_t* rgb = out + 3 * static_cast<std::size_t>(x_);
                    rgb[0] = in[2];
                    rgb[1] = in[1];
                    rgb[2] = in[0];
                    break;
            }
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
    BmpRleCoding coding_;
    // A reference, so the callback must outlive the cursor.
    const std::function<std::uint8_t*(int)>& row_;
};

}  // namespace

BmpRleEnd DecodeBmpRle(const std::uint8_t* data, std::size_t size, int width, int height,
                       BmpRleCoding coding, const std::function<std::uint8_t*(int)>& row) {
    RleCursor cursor(width, height, coding, row);
    // An encoded run: a count and the bytes of one pixel (both halves for RLE4).
    const std::size_t valueBytes = coding == BmpRleCoding::TwentyFour ? 3 : 1;
    std::size_t at = 0;
    while (!cursor.done()) {
        // at never passes size, so this unsigned subtraction cannot wrap; each advance below keeps
        // to that.
        if (size - at < 2) {
            // A last row filled to its end needs no closing escape.
            return cursor.lastRow() && cursor.rowFull() ? BmpRleEnd::Complete
                                                        : BmpRleEnd::EndedEarly;
        }
        const int count = data[at];
        if (count > 0) {
            if (size - at - 1 < valueBytes) return BmpRleEnd::EndedEarly;
            const std::uint8_t* value = data + at + 1;
            at += 1 + valueBytes;
            // Every i gets the same bytes, so an RLE4 run of 3 with value 0x5A writes 5, 10, 5.
            cursor.Run(count, [value](int) { return value; });
            continue;
        }
        const std::uint8_t escape = data[at + 1];
        at += 2;
        if (escape == 0) {
            cursor.EndOfLine();
        } else if (escape == 1) {
            return BmpRleEnd::Complete;
        } else if (escape == 2) {
            if (size - at < 2) return BmpRleEnd::EndedEarly;
            // Moves right and down from the current position; x is not reset, unlike at
            // end-of-line.
            cursor.Move(data[at], data[at + 1]);
            at += 2;
        } else {
            // Absolute run of escape pixels, its bytes padded to an even count.
            const std::size_t bytes = PixelBytes(coding, escape);
            const std::size_t held = std::min(bytes, size - at);
            const std::uint8_t* run = data + at;
            int pixels = escape;
            if (held < bytes) {
                // Keeps only pixels whose bytes are complete: 5 RLE4 pixels need 3 bytes, so with
                // 2 held 4 are written before the early end is reported.
                pixels = static_cast<int>(coding == BmpRleCoding::Four         ? 2 * held
                                          : coding == BmpRleCoding::TwentyFour ? held / 3
                                                                               : held);
            }
            cursor.Run(pixels, [run, coding](int i) {
                return run + (coding == BmpRleCoding::Four         ? i / 2
                              : coding == BmpRleCoding::TwentyFour ? 3 * i
                                                                   : i);
            });
            if (held < bytes) return BmpRleEnd::EndedEarly;
            // 3 RLE24 pixels take 9 bytes and step 10; the min tolerates a missing pad byte at the
            // end of the data.
            at += std::min(bytes + bytes % 2, size - at);
        }
    }
    return BmpRleEnd::Complete;
}

}  // namespace varnel
