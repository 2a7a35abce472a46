// RasterImage: the converter's in-memory picture. Rows run from top to bottom, each exactly
// width x bytesPerPixel bytes with no padding, in a BackingStore. 24-bit pixels are red, green,
// blue; 32-bit pixels alpha, red, green, blue; 8-bit pixels a grey level (no palette) or a palette
// index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "converter/backing_store.h"

namespace varnel {

struct PaletteEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t reserved = 0;
};

// Byte count of a width x height picture of the given depth, or 0 when the sizes are out of range
// (below 1, or more than kMaxPixels pixels) or the depth is not 8, 24 or 32.
std::size_t PixelBytes(long long width, long long height, int bitsPerPixel);

class RasterImage {
  public:
    // Releases what the image holds, then allocates zeroed pixels and paletteCount zeroed palette
    // entries (8-bit only, 0..256). Fails for sizes refused by PixelBytes or when the store cannot
    // be had; the image is then empty.
    bool Allocate(int width, int height, int bitsPerPixel, int paletteCount);
    // Frees pixels and palette and sets every field to zero.
    void Release();

    int width() const { return width_; }
    int height() const { return height_; }
    int bitsPerPixel() const { return bitsPerPixel_; }
    int bytesPerPixel() const { return bitsPerPixel_ / 8; }
    std::size_t rowBytes() const { return static_cast<std::size_t>(width_) * bytesPerPixel(); }
    bool empty() const { return width_ == 0; }

    std::uint8_t* Row(int y) { return pixels_.data() + static_cast<std::size_t>(y) * rowBytes(); }
    const std::uint8_t* Row(int y) const {
        return pixels_.data() + static_cast<std::size_t>(y) * rowBytes();
    }

    // 0 for grey images; otherwise the number of entries, 1..256.
    int paletteCount() const { return static_cast<int>(palette_.size()); }
    std::vector<PaletteEntry>& palette() { return palette_; }
    const std::vector<PaletteEntry>& palette() const { return palette_; }

  private:
    int width_ = 0;
    int height_ = 0;
    int bitsPerPixel_ = 0;
    std::vector<PaletteEntry> palette_;
    BackingStore pixels_;
};

// Grey level of a colour by the converter's integer weights: (306 R + 601 G + 117 B) >> 10.
inline std::uint8_t GreyOf(unsigned red, unsigned green, unsigned blue) {
    return static_cast<std::uint8_t>((306 * red + 601 * green + 117 * blue) >> 10);
}

// Allocates target with source's size at bitsPerPixel (24, or 8 for grey) without palette and
// fills it:
//   to 24: palette colours, grey levels in all three channels, 24 copied, 32 without its alpha;
//   to 8:  GreyOf the palette colour or pixel, grey copied.
// Fails for any other depth, an empty source or when target cannot be allocated.
bool ConvertDepth(const RasterImage& source, RasterImage& target, int bitsPerPixel);

}  // namespace varnel

namespace varnel {

// The image at a writer's depth (24-bit, or 8-bit grey without palette): image itself when it is
// already so, else its ConvertDepth into scratch. Null when the conversion fails.
const RasterImage* AtDepth(const RasterImage& image, int bitsPerPixel, RasterImage& scratch);

}  // namespace varnel
