/*
 * Works out how many bytes a picture needs, gives an image its pixels and palette, and copies
 * pictures to 8-bit grey or 24-bit colour. Allocate asks PixelBytes for the size, and ConvertDepth
 * gets its target through Allocate, so both obey the same limits. ConvertDepth then goes row by
 * row through RowTo24 or RowTo8, which look palette indexes up with Colour. AtDepth spares the
 * copy when the picture already holds plain samples of the wanted depth.
 */
#include "converter/raster_image.h"

#include <cstring>

#include "converter/converter.h"

namespace varnel {

// Returns 0 for a refused size or depth. Each side is held to kMaxPixels before the two are
// multiplied, which bounds the product. Rows have no padding: 5 x 2 at 24 bits gives 30 bytes.
std::size_t PixelBytes(long long width, long long height, int bitsPerPixel) {
    if (bitsPerPixel != 8 && bitsPerPixel != 24 && bitsPerPixel != 32) return 0;
    if (width < 1 || height < 1 || width > kMaxPixels || height > kMaxPixels) return 0;
    if (width * height > kMaxPixels) return 0;
    return static_cast<std::size_t>(width * height * (bitsPerPixel / 8));
}

// The old contents go first, so a refusal leaves the image empty. A palette is accepted at 8 bits
// only; a count of 0 there means grey.
bool RasterImage::Allocate(int width, int height, int bitsPerPixel, int paletteCount) {
    Release();
    const std::size_t bytes = PixelBytes(width, height, bitsPerPixel);
    if (bytes == 0 || paletteCount < 0 || paletteCount > 256) return false;
    if (paletteCount > 0 && bitsPerPixel != 8) return false;
    if (!pixels_.Allocate(bytes)) return false;
    palette_.assign(static_cast<std::size_t>(paletteCount), PaletteEntry{});
    width_ = width;
    height_ = height;
    bitsPerPixel_ = bitsPerPixel;
    return true;
}

void RasterImage::Release() {
    pixels_.Release();
    palette_.clear();
    width_ = height_ = bitsPerPixel_ = 0;
}

namespace {

// An index beyond the palette's end reads as black.
PaletteEntry Colour(const RasterImage& image, std::uint8_t index) {
    return index < image.paletteCount() ? image.palette()[index] : PaletteEntry{};
}

void RowTo24(const RasterImage& source, const std::uint8_t* in, std::uint8_t* out) {
    const int width = source.width();
    switch (source.bitsPerPixel()) {
        case 8:
            for (int x = 0; x < width; ++x, out += 3) {
                if (source.paletteCount() > 0) {
                    const PaletteEntry e = Colour(source, in[x]);
                    out[0] = e.red;
                    out[1] = e.green;
                    out[2] = e.blue;
                } else {
                    out[0] = out[1] = out[2] = in[x];
                }
            }
            break;
        case 24:
            std::memcpy(out, in, static_cast<std::size_t>(width) * 3);
            break;
        case 32:
            // Alpha is the first byte of each pixel; it is dropped, not blended in.
            for (int x = 0; x < width; ++x, in += 4, out += 3) std::memcpy(out, in + 1, 3);
            break;
    }
}

void RowTo8(const RasterImage& source, const std::uint8_t* in, std::uint8_t* out) {
    const int width = source.width();
    switch (source.bitsPerPixel()) {
        case 8:
            if (source.paletteCount() == 0) {
                std::memcpy(out, in, static_cast<std::size_t>(width));
                break;
            }
            for (int x = 0; x < width; ++x) {
                const PaletteEntry e = Colour(source, in[x]);
                out[x] = GreyOf(e.red, e.green, e.blue);
            }
            break;
        case 24:
        case 32: {
            const int step = source.bytesPerPixel();
            // 0 for 24-bit pixels, 1 for 32-bit ones, where it steps over alpha.
            const int skip = step - 3;
            for (int x = 0; x < width; ++x, in += step) {
                out[x] = GreyOf(in[skip], in[skip + 1], in[skip + 2]);
            }
            break;
        }
    }
}

}  // namespace

// target must be another image than source, as Allocate releases its pixels before the first row
// is read.
bool ConvertDepth(const RasterImage& source, RasterImage& target, int bitsPerPixel) {
    if (bitsPerPixel != 8 && bitsPerPixel != 24) return false;
    if (source.empty() || !target.Allocate(source.width(), source.height(), bitsPerPixel, 0)) {
        return false;
    }
    for (int y = 0; y < source.height(); ++y) {
        if (bitsPerPixel == 24) {
            RowTo24(source, source.Row(y), target.Row(y));
        } else {
            RowTo8(source, source.Row(y), target.Row(y));
        }
    }
    return true;
}

}  // namespace varnel

namespace varnel {

const RasterImage* AtDepth(const RasterImage& image, int bitsPerPixel, RasterImage& scratch) {
    // Palette pictures are converted even at 8 bits, since their bytes are indexes and not grey
    // values. The result points to image or scratch and is valid only while that one is.
    if (image.bitsPerPixel() == bitsPerPixel && image.paletteCount() == 0) return &image;
    return ConvertDepth(image, scratch, bitsPerPixel) ? &scratch : nullptr;
}

}  // namespace varnel
