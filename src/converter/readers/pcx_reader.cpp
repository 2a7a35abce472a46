/*
 * Reads a run-length encoded PCX in two steps that must come in order: Recognise checks the header
 * and keeps the open file, the sizes and a pointer to the caller's image, then Decode fills that
 * image. Decode loads the data between header and palette in one block, expands it line by line
 * into a buffer and turns each line into an image row. It closes the reader at the end, so another
 * Decode needs a new Recognise, and the image must live until then.
 */
#include "converter/readers/pcx_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "converter/backing_store.h"

namespace varnel {
namespace {

constexpr long long kHeaderBytes = 128;
constexpr long long kPaletteBytes = 768;
// The most two bytes of run-length data can stand for: a run of 63.
constexpr long long kMaxExpansion = 63;

}  // namespace

bool DecodePcxLine(const std::uint8_t*& in, const std::uint8_t* end, std::uint8_t* line,
                   std::size_t length) {
    std::size_t filled = 0;
    while (filled < length) {
        if (in == end) return false;
        const std::uint8_t b = *in++;
        // Below 192 a byte stands for itself; from 192 up its low six bits are a count and the
        // next byte is the value, so C5 07 gives five bytes of 7.
        if (b < 192) {
            line[filled++] = b;
            continue;
        }
        if (in == end) return false;
        const std::uint8_t value = *in++;
        // A count of 0 uses up its two bytes and writes nothing. With 2 bytes left to fill, a run
        // of 5 writes 2 and drops 3, which keeps memset inside line.
        const std::size_t count = std::min<std::size_t>(b & 63, length - filled);
        std::memset(line + filled, value, count);
        filled += count;
    }
    return true;
}

void PcxLineToRow(const std::uint8_t* line, int bitsPerPixel, int width, int bytesPerLine,
                  std::uint8_t* row) {
    if (bitsPerPixel == 8) {
        std::memcpy(row, line, static_cast<std::size_t>(width));
        return;
    }
    // Planes start bytesPerLine apart, not width apart, since each may carry padding that the loop
    // leaves out.
    const std::uint8_t* red = line;
    const std::uint8_t* green = line + bytesPerLine;
    const std::uint8_t* blue = line + 2 * bytesPerLine;
    for (int x = 0; x < width; ++x, row += 3) {
        row[0] = red[x];
        row[1] = green[x];
        row[2] = blue[x];
    }
}

bool PcxReader::Recognise(const std::string& path, RasterImage& image) {
    Close();
    file_ = OpenSource(path);
    std::array<std::uint8_t, kHeaderBytes> h{};
    if (!file_ || std::fread(h.data(), 1, h.size(), file_.get()) != h.size() || h[0] != 10) {
        return false;
    }
    const int xMin = Le16(&h[4]), yMin = Le16(&h[6]), xMax = Le16(&h[8]), yMax = Le16(&h[10]);
    if (xMax <= xMin || yMax <= yMin) return false;
    // Both bounds belong to the picture: 0 to 639 is 640 pixels.
    width_ = xMax - xMin + 1;
    height_ = yMax - yMin + 1;
    planes_ = h[65];
    bitsPerPixel_ = planes_ * h[3];
    bytesPerLine_ = Le16(&h[66]);
    fileSize_ = FileSize(file_.get());
    // Only whole bytes per plane are decoded: 1 plane of 8 bits (palette) or 3 (red, green, blue).
    // Planes of fewer bits (8 x 1, 4 x 2, ...) would need unpacking; they are refused.
    if (h[3] != 8 || (planes_ != 1 && planes_ != 3) || fileSize_ < 0) return false;
    // Set only after all checks have passed, because Decode takes a non-null image_ to mean that
    // the fields are valid.
    image_ = &image;
    return true;
}

bool PcxReader::ReadPalette() {
    std::array<std::uint8_t, kPaletteBytes> entries{};
    if (!ReadAt(file_.get(), fileSize_ - kPaletteBytes, entries.data(), entries.size())) {
        return false;
    }
    for (int i = 0; i < 256; ++i) {
        image_->palette()[i] = PaletteEntry{entries[3 * i], entries[3 * i + 1], entries[3 * i + 2]};
    }
    return true;
}

bool PcxReader::DecodeLines(const std::uint8_t* data, std::size_t size) {
    const std::size_t lineBytes = static_cast<std::size_t>(planes_) * bytesPerLine_;
    std::vector<std::uint8_t> line(lineBytes);
    const std::uint8_t* in = data;
    for (int y = 0; y < height_; ++y) {
        if (!DecodePcxLine(in, data + size, line.data(), lineBytes)) return false;
        PcxLineToRow(line.data(), bitsPerPixel_, width_, bytesPerLine_, image_->Row(y));
    }
    return true;
}

bool PcxReader::LineHoldsRow() const {
    const long long lineBytes = static_cast<long long>(planes_) * bytesPerLine_;
    if (bitsPerPixel_ == 8) return lineBytes >= width_;
    return lineBytes >= 3LL * bytesPerLine_ && bytesPerLine_ >= width_;
}

bool PcxReader::Decode() {
    if (image_ == nullptr) return false;
    const bool eightBit = bitsPerPixel_ == 8;
    // Zero or negative for a file too short to hold data, so it must be tested before the cast to
    // std::size_t below.
    const long long dataBytes = fileSize_ - kHeaderBytes - (eightBit ? kPaletteBytes : 0);
    // Widened before multiplying, as header values can pass 12 billion here. In the check below, 5
    // data bytes can give at most 2 x 63 + 1 = 127, the odd byte counting as one literal.
    const long long decodedBytes = static_cast<long long>(planes_) * bytesPerLine_ * height_;
    // Refuse before taking memory what cannot decode: a line too short for its row, or data too
    // short to fill every line even with the longest runs.
    bool ok = dataBytes > 0 && LineHoldsRow() &&
              dataBytes / 2 * kMaxExpansion + 1 >= decodedBytes &&
              image_->Allocate(width_, height_, eightBit ? 8 : 24, eightBit ? 256 : 0) &&
              (!eightBit || ReadPalette());
    BackingStore data;
    ok = ok && data.Allocate(static_cast<std::size_t>(dataBytes)) &&
         ReadAt(file_.get(), kHeaderBytes, data.data(), data.size()) &&
         DecodeLines(data.data(), data.size());
    Close();
    return ok;
}

void PcxReader::Close() {
    file_.reset();
    image_ = nullptr;
}

}  // namespace varnel
