/*
 * Decodes a TIFF through libtiff's RGBA interface: Recognise opens the file and keeps its handle
 * and size, and Decode has libtiff fill a 32-bit raster, which it copies into the caller's image
 * as 24-bit rows. Decode closes the handle at the end, so each decode needs its own Recognise.
 */
#include "converter/readers/tiff_reader.h"

#include "converter/backing_store.h"

namespace varnel {

bool TiffReader::Recognise(const std::string& path, RasterImage& image) {
    Close();
    {
        // Needed only during the open, so the block ends its life there; errors_ is a member and
        // outlasts the handle.
        TiffOptions options(errors_);
        // "m": read through ordinary reads, never through a mapping of a file that may change.
        tif_.reset(TIFFOpenExt(path.c_str(), "rm", options.get()));
    }
    if (tif_ == nullptr || !TIFFGetField(tif_.get(), TIFFTAG_IMAGEWIDTH, &width_) ||
        !TIFFGetField(tif_.get(), TIFFTAG_IMAGELENGTH, &height_) || width_ < 1 || height_ < 1) {
        return false;
    }
    image_ = &image;
    return true;
}

bool TiffReader::Decode() {
    if (image_ == nullptr) return false;
    const std::size_t rasterBytes = PixelBytes(width_, height_, 32);
    BackingStore raster;
    // A size PixelBytes refuses stops the chain before any allocation. The final 0 lets libtiff
    // carry on past read errors instead of stopping at the first.
    bool ok = rasterBytes != 0 &&
              image_->Allocate(static_cast<int>(width_), static_cast<int>(height_), 24, 0) &&
              raster.Allocate(rasterBytes) &&
              TIFFReadRGBAImage(tif_.get(), width_, height_,
                                reinterpret_cast<uint32_t*>(raster.data()), 0) != 0;
    if (ok) {
        const auto* pixels = reinterpret_cast<const uint32_t*>(raster.data());
        // The raster's rows run bottom to top; alpha is dropped without blending.
        for (std::uint32_t y = 0; y < height_; ++y) {
            // With a height of 3, output row 0 comes from raster row 2.
            const uint32_t* in = pixels + std::size_t{height_ - 1 - y} * width_;
            std::uint8_t* out = image_->Row(static_cast<int>(y));
            for (std::uint32_t x = 0; x < width_; ++x, out += 3) {
                out[0] = static_cast<std::uint8_t>(TIFFGetR(in[x]));
                out[1] = static_cast<std::uint8_t>(TIFFGetG(in[x]));
                out[2] = static_cast<std::uint8_t>(TIFFGetB(in[x]));
            }
        }
    }
    Close();
    return ok;
}

void TiffReader::Close() {
    tif_.reset();
    image_ = nullptr;
}

}  // namespace varnel
