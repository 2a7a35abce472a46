// TiffWriter: uncompressed little-endian ("II") TIFF in one image, most significant bit first,
// contiguous samples, top-left orientation, libtiff's default strip size. 24-bit RGB, or 8-bit grey
// levels stored as palette image with a grey-ramp colour map (entry i is i x 256 in all three
// channels). With SetAlpha, a 32-bit image is written as RGB with an unassociated alpha sample;
// with SetCompression, the strips are compressed; with SetGreyLevels (varnel-convert), 8-bit grey
// as grey levels (black is zero).
#pragma once

#include <string>

#include "codecs/image_writer.h"
#include "converter/convert_picture.h"
#include "converter/picture.h"
#include "converter/raster_image.h"
#include "files/target_file.h"

namespace varnel {

class TiffWriter : public ImageWriter {
  public:
    // bitsPerPixel 8 or 24, image at least 1 x 1; creates the target file.
    bool Prepare(const std::string& target, const RasterImage& image, int bitsPerPixel);
    // Tags to write (ICC profile, XMP packet); metadata must outlive Encode. Without it the file
    // has none.
    void SetMetadata(const PictureMetadata& metadata) { metadata_ = &metadata; }
    // Whether a 32-bit image's alpha is kept at 24 bits per pixel requested; else it is dropped.
    void SetAlpha(bool alpha) { alpha_ = alpha; }
    // `jpegQuality` 1..100 for TiffCompression::Jpeg.
    void SetCompression(TiffCompression compression, int jpegQuality) {
        compression_ = compression;
        jpegQuality_ = jpegQuality;
    }
    // Whether 8-bit grey is stored as grey levels (black is zero) rather than as a palette image,
    // so that a grey profile describes it.
    void SetGreyLevels(bool levels) { greyLevels_ = levels; }
    // Converts to 24 bits, or to 8-bit grey, when needed and writes the file.
    bool Encode() override;
    void Close() override;

  private:
    const RasterImage* image_ = nullptr;
    const PictureMetadata* metadata_ = nullptr;
    int bitsPerPixel_ = 0;
    RasterImage converted_;
    TargetFile file_;
    bool alpha_ = false;
    TiffCompression compression_ = TiffCompression::None;
    int jpegQuality_ = 85;
    bool greyLevels_ = false;
};

}  // namespace varnel
