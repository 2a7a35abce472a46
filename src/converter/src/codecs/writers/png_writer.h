// PngWriter: 8-bit RGB PNG, Adam7-interlaced, with no palette and no ancillary chunk; zlib level
// and row filters at libpng's defaults. With SetAlpha, a 32-bit image is written as RGBA; with
// SetGrey (varnel-convert), an 8-bit grey image as grey; with SetLayout, rows in order (no
// interlacing) or another zlib level.
#pragma once

#include <string>

#include "codecs/image_writer.h"
#include "converter/picture.h"
#include "converter/raster_image.h"
#include "files/target_file.h"

namespace varnel {

class PngWriter : public ImageWriter {
  public:
    // Requires an image of at least 1 x 1; creates the target file.
    bool Prepare(const std::string& target, const RasterImage& image);
    // Tags to write (eXIf, iCCP, iTXt XMP); metadata must outlive Encode. Without it the file
    // has none.
    void SetMetadata(const PictureMetadata& metadata) { metadata_ = &metadata; }
    // Whether a 32-bit image's alpha is kept (RGBA written); other images stay RGB.
    void SetAlpha(bool alpha) { alpha_ = alpha; }
    // Adam7 interlacing or not, and zlib's level 0..9 (-1: libpng's default).
    void SetLayout(bool interlace, int compressionLevel) {
        interlace_ = interlace;
        compressionLevel_ = compressionLevel;
    }
    // Whether an 8-bit grey image (no palette) is written as grey (colour type 0), so that a grey
    // profile describes it; other images stay RGB.
    void SetGrey(bool grey) { grey_ = grey; }
    // Converts to 24 bits without palette when needed and writes the file.
    bool Encode() override;
    void Close() override;

  private:
    const RasterImage* image_ = nullptr;
    const PictureMetadata* metadata_ = nullptr;
    RasterImage converted_;
    TargetFile file_;
    bool alpha_ = false;
    bool interlace_ = true;
    int compressionLevel_ = -1;
    bool grey_ = false;
};

}  // namespace varnel
