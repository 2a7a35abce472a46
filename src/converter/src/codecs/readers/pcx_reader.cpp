/*
 * Decodes run-length PCX pictures of one or three 8-bit planes into an 8-bit palette image or a
 * 24-bit one. Recognise checks the header and keeps the open file, its size and the layout; Decode
 * depends on them and fails unless a successful Recognise came first. Decode then allocates the
 * image, fills the palette if there is one, loads the run-length data in one piece and expands it
 * line by line.
 */
#include "codecs/readers/pcx_reader.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "converter/backing_store.h"

namespace varnel {
namespace {

// The most two bytes of run-length data can stand for: a run of 63.
constexpr long long kMaxExpansion = 63;

}  // namespace

bool DecodePcxLine(const std::uint8_t*& in, const std::uint8_t* end, std::uint8_t* line,
                   std::size_t length) {
    std::size_t filled = 0;
    while (filled < length) {
        if (in == end) return false;
        const std::uint8_t b = *in++;
        // A byte below 192 stands for itself; from 192 up its low six bits count repeats of the
        // next byte, so a pixel of 200 has to be stored as the pair 193, 200.
        if (b < 192) {
            line[filled++] = b;
            continue;
        }
        if (in == end) return false;
        const std::uint8_t value = *in++;
        // With 3 bytes of the line missing, the pair 197, 32 writes 3 bytes instead of 5 and drops
        // the rest. A count of 0 (byte 192) uses up two bytes and writes nothing.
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
    const std::uint8_t* red = line;
    const std::uint8_t* green = line + bytesPerLine;
    const std::uint8_t* blue = line + 2 * bytesPerLine;
    for (int x = 0; x < width; ++x, row += 3) {
        row[0] = red[x];
        row[1] = green[x];
        row[2] = blue[x];
    }
}

bool ParsePcxHeader(const std::uint8_t* h, PcxLayout& layout) {
    if (h[0] != 10) return false;
    const int xMin = Le16(&h[4]), yMin = Le16(&h[6]), xMax = Le16(&h[8]), yMax = Le16(&h[10]);
    // The bounds are inclusive: 0 to 639 gives a width of 640. Equal bounds are refused, so a
    // picture one pixel wide or high is not read.
    if (xMax <= xMin || yMax <= yMin) return false;
    // Only whole bytes per plane are decoded: 1 plane of 8 bits (palette) or 3 (red, green, blue).
    // Planes of fewer bits (8 x 1, 4 x 2, ...) would need unpacking; they are refused.
    if (h[3] != 8 || (h[65] != 1 && h[65] != 3)) return false;
    layout.width = xMax - xMin + 1;
    layout.height = yMax - yMin + 1;
    layout.planes = h[65];
    layout.bitsPerPixel = 8 * layout.planes;
    layout.bytesPerLine = Le16(&h[66]);
    return true;
}

// Zero or negative for a file too short to hold more than header and palette; AllocatePcxImage
// refuses that before Decode casts the value to an unsigned size.
long long PcxDataBytes(const PcxLayout& layout, long long fileSize) {
    return fileSize - kPcxHeaderBytes - (layout.bitsPerPixel == 8 ? kPcxPaletteBytes : 0);
}

namespace {

// PcxLineToRow takes width bytes from each plane without a check of its own, so this has to hold
// before a line is converted.
bool LineHoldsRow(const PcxLayout& layout) {
    const long long lineBytes = static_cast<long long>(layout.planes) * layout.bytesPerLine;
    if (layout.bitsPerPixel == 8) return lineBytes >= layout.width;
    return lineBytes >= 3LL * layout.bytesPerLine && layout.bytesPerLine >= layout.width;
}

}  // namespace

bool DecodePcxData(const PcxLayout& layout, const std::uint8_t* data, std::size_t size,
                   RasterImage& image) {
    const std::size_t lineBytes = static_cast<std::size_t>(layout.planes) * layout.bytesPerLine;
    std::vector<std::uint8_t> line(lineBytes);
    // Carries on from line to line; bytes left over after the last line are ignored.
    const std::uint8_t* in = data;
    for (int y = 0; y < layout.height; ++y) {
        if (!DecodePcxLine(in, data + size, line.data(), lineBytes)) return false;
        PcxLineToRow(line.data(), layout.bitsPerPixel, layout.width, layout.bytesPerLine,
                     image.Row(y));
    }
    return true;
}

bool AllocatePcxImage(const PcxLayout& layout, long long dataBytes, RasterImage& image) {
    const long long decodedBytes =
        static_cast<long long>(layout.planes) * layout.bytesPerLine * layout.height;
    // Refuse before taking memory what cannot decode: a line too short for its row, or data too
    // short to fill every line even with the longest runs.
    const bool eightBit = layout.bitsPerPixel == 8;
    // At 8 bits, 640 x 480 with 640 bytes per line decodes to 307200 bytes, so at least 9754 bytes
    // of data are needed (4877 x 63 + 1 = 307252). The 1 allows for an odd last byte that stands
    // for itself.
    return dataBytes > 0 && LineHoldsRow(layout) &&
           dataBytes / 2 * kMaxExpansion + 1 >= decodedBytes &&
           image.Allocate(layout.width, layout.height, eightBit ? 8 : 24, eightBit ? 256 : 0);
}

void SetPcxPalette(const std::uint8_t* entries, RasterImage& image) {
    for (int i = 0; i < 256; ++i) {
        image.palette()[i] = PaletteEntry{entries[3 * i], entries[3 * i + 1], entries[3 * i + 2]};
    }
}

bool PcxReader::Recognise(const std::string& path, RasterImage& image) {
    Close();
    file_ = OpenSource(path);
    std::array<std::uint8_t, kPcxHeaderBytes> h{};
    if (!file_ || std::fread(h.data(), 1, h.size(), file_.get()) != h.size() ||
        !ParsePcxHeader(h.data(), layout_)) {
        return false;
    }
    fileSize_ = FileSize(file_.get());
    if (fileSize_ < 0) return false;
    // Set last, so that Decode refuses to run after a failed check.
    image_ = &image;
    return true;
}

bool PcxReader::ReadPalette() {
    std::array<std::uint8_t, kPcxPaletteBytes> entries{};
    if (!ReadAt(file_.get(), fileSize_ - kPcxPaletteBytes, entries.data(), entries.size())) {
        return false;
    }
    SetPcxPalette(entries.data(), *image_);
    return true;
}

bool PcxReader::Decode() {
    if (image_ == nullptr) return false;
    const long long dataBytes = PcxDataBytes(layout_, fileSize_);
    // The image must be allocated before ReadPalette writes its entries.
    bool ok = AllocatePcxImage(layout_, dataBytes, *image_) &&
              (layout_.bitsPerPixel != 8 || ReadPalette());
    BackingStore data;
    ok = ok && data.Allocate(static_cast<std::size_t>(dataBytes)) &&
         ReadAt(file_.get(), kPcxHeaderBytes, data.data(), data.size()) &&
         DecodePcxData(layout_, data.data(), data.size(), *image_);
    Close();
    return ok;
}

void PcxReader::Close() {
    file_.reset();
    image_ = nullptr;
}

}  // namespace varnel
