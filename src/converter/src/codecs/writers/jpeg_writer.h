// JpegWriter: baseline JPEG through libjpeg with the library defaults, then the optimize flag,
// the smoothing factor and the quality (forced baseline). Colour output is 24-bit RGB input, grey
// output 8-bit grey input.
#pragma once

#include <memory>
#include <string>

#include "codecs/image_writer.h"
#include "converter/picture.h"
#include "converter/raster_image.h"
#include "files/target_file.h"

namespace varnel {

struct JpegCompressor;

class JpegWriter : public ImageWriter {
  public:
    JpegWriter();
    ~JpegWriter() override;

    // quality 1..100, smoothing 0..100, image at least 1 x 1. Creates the target file and starts
    // the compressor with the parameters set.
    bool Prepare(const std::string& target, const RasterImage& image, int quality, bool greyscale,
                 bool optimize, int smoothing);
    // Tags to write as markers before the rows (those that fit JPEG's markers); metadata must
    // outlive Encode. Without it the file has none. Kept across Prepare and Close.
    void SetMetadata(const PictureMetadata& metadata) { metadata_ = &metadata; }
    // Converts to 24 bits (colour) or 8-bit grey when needed and writes the rows top-down.
    bool Encode() override;
    void Close() override;

  private:
    const RasterImage* image_ = nullptr;
    const PictureMetadata* metadata_ = nullptr;
    bool greyscale_ = false;
    RasterImage converted_;
    TargetFile file_;
    std::unique_ptr<JpegCompressor> compressor_;
};

}  // namespace varnel
