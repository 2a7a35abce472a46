// BmpWriter: uncompressed 24-bit BMP with a 40-byte information header, rows bottom-up, each row
// blue-green-red padded with zeros to a multiple of 4 bytes.
#pragma once

#include <string>

#include "codecs/image_writer.h"
#include "converter/raster_image.h"
#include "files/target_file.h"

namespace varnel {

class BmpWriter : public ImageWriter {
  public:
    // Requires a 24-bit image of at least 1 x 1 and bitsPerPixel 24; creates the target file.
    bool Prepare(const std::string& target, const RasterImage& image, int bitsPerPixel);
    bool Encode() override;
    void Close() override;

  private:
    const RasterImage* image_ = nullptr;
    TargetFile file_;
};

}  // namespace varnel
